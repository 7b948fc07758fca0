#include "captions/ZAVAncillaryData_Cea708.h"

#include <new>

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708()
{
    mType = ZAVAncDataType::Cea708;
}

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708(const ZAVAncillaryData_Cea708& other) : ZAVAncillaryData(other)
{
}

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708(const ZAVAncillaryData_Cea708* other)
    : ZAVAncillaryData(static_cast<const ZAVAncillaryData*>(other))
{
    mType = ZAVAncDataType::Cea708;
}

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708(const ZAVAncillaryData* other) : ZAVAncillaryData(other)
{
    mType = ZAVAncDataType::Cea708;
}

void ZAVAncillaryData_Cea708::Clear()
{
    ZAVAncillaryData::Clear();
    mType = ZAVAncDataType::Cea708;
}

ZAVAncillaryData* ZAVAncillaryData_Cea708::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData_Cea708(*this);
}

ZAVStatus ZAVAncillaryData_Cea708::ParsePayloadData()
{
    if (mPayload && mDC >= 1)
    {
        mReceivedValid = true;
        return ZAV_STATUS_SUCCESS;
    }
    mType = ZAVAncDataType::Cea708;
    mReceivedValid = false;
    return ZAV_STATUS_FAIL;
}

ZAVStatus ZAVAncillaryData_Cea708::GeneratePayloadData()
{
    mDID = 0x61;
    mSID = 0x01;
    mChecksum = CalculateChecksum();
    return ZAV_STATUS_SUCCESS;
}

ZAVAncillaryData_Cea708& ZAVAncillaryData_Cea708::operator=(const ZAVAncillaryData_Cea708& other)
{
    ZAVAncillaryData::operator=(other);
    return *this;
}

ZAVAncDataType ZAVAncillaryData_Cea708::RecognizeThisAncillaryData(const ZAVAncillaryData* p)
{
    if (p && p->GetDID() == 0x61 && p->GetSID() == 0x01)
        return ZAVAncDataType::Cea708;
    return ZAVAncDataType::Unknown;
}
