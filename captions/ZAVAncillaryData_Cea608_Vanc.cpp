#include "captions/ZAVAncillaryData_Cea608_Vanc.h"

#include <new>

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc()
{
    SetIdentity();
}

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData_Cea608_Vanc& other)
    : ZAVAncillaryData_Cea608(other), mFieldBit(other.mFieldBit), mLineOffset(other.mLineOffset)
{
}

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData_Cea608_Vanc* other)
    : ZAVAncillaryData_Cea608(static_cast<const ZAVAncillaryData_Cea608*>(other))
{
    if (other)
    {
        mFieldBit = other->mFieldBit;
        mLineOffset = other->mLineOffset;
    }
    else
        SetIdentity();
}

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData* other)
    : ZAVAncillaryData_Cea608(other)
{
    SetIdentity();
}

void ZAVAncillaryData_Cea608_Vanc::SetIdentity()
{
    mType = ZAVAncDataType::Cea608Vanc;
    mCoding = ZAVAncDataCoding::Digital;
    mDID = 0x61;
    mSID = 0x02;
    mFieldBit = 0;
    mLineOffset = 12;
}

void ZAVAncillaryData_Cea608_Vanc::Clear()
{
    ZAVAncillaryData_Cea608::Clear();
    SetIdentity();
}

ZAVAncillaryData* ZAVAncillaryData_Cea608_Vanc::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData_Cea608_Vanc(*this);
}

ZAVStatus ZAVAncillaryData_Cea608_Vanc::ParsePayloadData()
{
    if (mPayload && mDC > 2)
    {
        mFieldBit = uint8_t(mPayload[0] >> 7);
        mLineOffset = uint8_t(mPayload[0] & 0x1F);
        mChar1 = mPayload[1];
        mChar2 = mPayload[2];
        mReceivedValid = true;
        return ZAV_STATUS_SUCCESS;
    }
    mFieldBit = 0;
    mLineOffset = 12;
    mChar1 = mChar2 = 0x80;
    mReceivedValid = false;
    return ZAV_STATUS_FAIL;
}

ZAVStatus ZAVAncillaryData_Cea608_Vanc::GeneratePayloadData()
{
    mDID = 0x61;
    mSID = 0x02;
    const uint8_t payload[3] = {uint8_t((mLineOffset & 0x1F) | (mFieldBit << 7)), mChar1, mChar2};
    const ZAVStatus result = SetPayloadData(payload, 3);
    mChecksum = CalculateChecksum();
    return result;
}

ZAVAncillaryData_Cea608_Vanc& ZAVAncillaryData_Cea608_Vanc::operator=(const ZAVAncillaryData_Cea608_Vanc& other)
{
    if (this != &other)
    {
        ZAVAncillaryData_Cea608::operator=(other);
        mFieldBit = other.mFieldBit;
        mLineOffset = other.mLineOffset;
    }
    return *this;
}

ZAVStatus ZAVAncillaryData_Cea608_Vanc::SetFieldAndLine(uint8_t fieldBit, uint8_t lineOffset)
{
    mFieldBit = fieldBit & 1;
    mLineOffset = lineOffset & 0x1F;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608_Vanc::GetFieldAndLine(uint8_t& outFieldBit, uint8_t& outLineOffset) const
{
    outFieldBit = mFieldBit;
    outLineOffset = mLineOffset;
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataType ZAVAncillaryData_Cea608_Vanc::RecognizeThisAncillaryData(const ZAVAncillaryData* p)
{
    if (p && p->GetDataCoding() == ZAVAncDataCoding::Digital && p->GetDID() == 0x61 && p->GetSID() == 0x02 &&
        p->GetDC() == 3)
        return ZAVAncDataType::Cea608Vanc;
    return ZAVAncDataType::Unknown;
}
