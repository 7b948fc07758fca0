/*
 * Labels a packet as CEA-708 and leaves its payload bytes untouched. Parsing just confirms that
 * there is a payload, and generating stamps the identifiers and checksum, so the caller must put
 * the caption bytes in place with the payload setters before calling GeneratePayloadData.
 */
#include "captions/ZAVAncillaryData_Cea708.h"

#include <new>

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708()
{
    type = ZAVAncDataType::Cea708;
}

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708(const ZAVAncillaryData_Cea708& other) : ZAVAncillaryData(other)
{
}

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708(const ZAVAncillaryData_Cea708* other)
    : ZAVAncillaryData(static_cast<const ZAVAncillaryData*>(other))
{
    type = ZAVAncDataType::Cea708;
}

ZAVAncillaryData_Cea708::ZAVAncillaryData_Cea708(const ZAVAncillaryData* other) : ZAVAncillaryData(other)
{
    // Set after the base copy, so the type is Cea708 whatever the source packet said.
    type = ZAVAncDataType::Cea708;
}

void ZAVAncillaryData_Cea708::Clear()
{
    ZAVAncillaryData::Clear();
    type = ZAVAncDataType::Cea708;
}

ZAVAncillaryData* ZAVAncillaryData_Cea708::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData_Cea708(*this);
}

ZAVStatus ZAVAncillaryData_Cea708::ParsePayloadData()
{
    if (payload && dc >= 1)
    {
        // One byte is enough: receivedValid says that data is present, not that it is well formed.
        receivedValid = true;
        return ZAV_STATUS_SUCCESS;
    }
    type = ZAVAncDataType::Cea708;
    receivedValid = false;
    return ZAV_STATUS_FAIL;
}

ZAVStatus ZAVAncillaryData_Cea708::GeneratePayloadData()
{
    did = 0x61;
    sid = 0x01;
    checksum = CalculateChecksum();
    return ZAV_STATUS_SUCCESS;
}

ZAVAncillaryData_Cea708& ZAVAncillaryData_Cea708::operator=(const ZAVAncillaryData_Cea708& other)
{
    ZAVAncillaryData::operator=(other);
    return *this;
}

ZAVAncDataType ZAVAncillaryData_Cea708::RecognizeThisAncillaryData(const ZAVAncillaryData* p)
{
    // Neither coding nor length is checked.
    if (p && p->GetDID() == 0x61 && p->GetSID() == 0x01)
        return ZAVAncDataType::Cea708;
    return ZAVAncDataType::Unknown;
}
