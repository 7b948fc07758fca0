#include "captions/ZAVAncillaryData_Cea608.h"

#include <new>

ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608() = default;

ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608(const ZAVAncillaryData_Cea608& other) : ZAVAncillaryData(other)
{
    mChar1 = other.mChar1;
    mChar2 = other.mChar2;
}

ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608(const ZAVAncillaryData_Cea608* other)
    : ZAVAncillaryData(static_cast<const ZAVAncillaryData*>(other))
{
    if (other)
    {
        mChar1 = other->mChar1;
        mChar2 = other->mChar2;
    }
}

ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608(const ZAVAncillaryData* other) : ZAVAncillaryData(other)
{
}

void ZAVAncillaryData_Cea608::Clear()
{
    ZAVAncillaryData::Clear();
    mChar1 = mChar2 = 0x80;
}

ZAVAncillaryData* ZAVAncillaryData_Cea608::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData_Cea608(*this);
}

ZAVStatus ZAVAncillaryData_Cea608::ParsePayloadData()
{
    mReceivedValid = false;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608::GeneratePayloadData()
{
    return ZAV_STATUS_SUCCESS;
}

ZAVAncillaryData_Cea608& ZAVAncillaryData_Cea608::operator=(const ZAVAncillaryData_Cea608& other)
{
    if (this != &other)
    {
        ZAVAncillaryData::operator=(other);
        mChar1 = other.mChar1;
        mChar2 = other.mChar2;
    }
    return *this;
}

ZAVStatus ZAVAncillaryData_Cea608::SetCEA608Bytes(uint8_t byte1, uint8_t byte2)
{
    mChar1 = byte1;
    mChar2 = byte2;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608::GetCEA608Bytes(uint8_t& outByte1, uint8_t& outByte2, bool& outValid) const
{
    outByte1 = mChar1;
    outByte2 = mChar2;
    outValid = mReceivedValid;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608::SetCEA608Characters(uint8_t char1, uint8_t char2)
{
    mChar1 = AddOddParity(char1);
    mChar2 = AddOddParity(char2);
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608::GetCEA608Characters(uint8_t& outChar1, uint8_t& outChar2, bool& outValid) const
{
    outChar1 = mChar1 & 0x7F;
    outChar2 = mChar2 & 0x7F;
    outValid = mReceivedValid;
    return ZAV_STATUS_SUCCESS;
}

uint8_t ZAVAncillaryData_Cea608::AddOddParity(uint8_t byte) const
{
    int ones = 0;
    for (int i = 0; i < 7; ++i)
        ones += (byte >> i) & 1;
    return (ones & 1) ? uint8_t(byte & 0x7F) : uint8_t(byte | 0x80);
}

ZAVAncDataType ZAVAncillaryData_Cea608::RecognizeThisAncillaryData(const ZAVAncillaryData*)
{
    return ZAVAncDataType::Unknown;
}
