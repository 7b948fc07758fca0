/*
 * Packs a CEA-608 pair into a three-byte payload and unpacks it again. The first byte joins the
 * field bit and line offset, and the next two are char1 and char2 with their parity bits.
 * SetFieldAndLine and the inherited setters change members only, so GeneratePayloadData must
 * follow them before the packet is sent, just as ParsePayloadData must run before the getters
 * reflect a received payload.
 */
#include "captions/ZAVAncillaryData_Cea608_Vanc.h"

#include <new>

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc()
{
    SetIdentity();
}

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData_Cea608_Vanc& other)
    : ZAVAncillaryData_Cea608(other), fieldBit(other.fieldBit), lineOffset(other.lineOffset)
{
}

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData_Cea608_Vanc* other)
    : ZAVAncillaryData_Cea608(static_cast<const ZAVAncillaryData_Cea608*>(other))
{
    if (other)
    {
        fieldBit = other->fieldBit;
        lineOffset = other->lineOffset;
    }
    else
        SetIdentity();
}

ZAVAncillaryData_Cea608_Vanc::ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData* other)
    : ZAVAncillaryData_Cea608(other)
{
    SetIdentity();
}

// Runs after a generic packet is copied in, so the identifiers, field and line are the defaults
// here until ParsePayloadData reads the payload.
void ZAVAncillaryData_Cea608_Vanc::SetIdentity()
{
    type = ZAVAncDataType::Cea608Vanc;
    coding = ZAVAncDataCoding::Digital;
    did = 0x61;
    sid = 0x02;
    fieldBit = 0;
    lineOffset = 12;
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
    if (payload && dc > 2)
    {
        // Bit 7 is the field and bits 0 to 4 the line offset; bits 5 and 6 are ignored. 0x8C gives
        // field bit 1 and offset 12.
        fieldBit = uint8_t(payload[0] >> 7);
        lineOffset = uint8_t(payload[0] & 0x1F);
        char1 = payload[1];
        char2 = payload[2];
        receivedValid = true;
        return ZAV_STATUS_SUCCESS;
    }
    // A short or absent payload resets everything to defaults, so no values from an earlier parse
    // remain.
    fieldBit = 0;
    lineOffset = 12;
    char1 = char2 = 0x80;
    receivedValid = false;
    return ZAV_STATUS_FAIL;
}

ZAVStatus ZAVAncillaryData_Cea608_Vanc::GeneratePayloadData()
{
    did = 0x61;
    sid = 0x02;
    const uint8_t payload[3] = {uint8_t((lineOffset & 0x1F) | (fieldBit << 7)), char1, char2};
    const ZAVStatus result = SetPayloadData(payload, 3);
    // Comes last so that it is computed after the identifiers and payload are set.
    checksum = CalculateChecksum();
    return result;
}

ZAVAncillaryData_Cea608_Vanc& ZAVAncillaryData_Cea608_Vanc::operator=(const ZAVAncillaryData_Cea608_Vanc& other)
{
    if (this != &other)
    {
        ZAVAncillaryData_Cea608::operator=(other);
        fieldBit = other.fieldBit;
        lineOffset = other.lineOffset;
    }
    return *this;
}

ZAVStatus ZAVAncillaryData_Cea608_Vanc::SetFieldAndLine(uint8_t field, uint8_t offset)
{
    // Masked to the widths the first payload byte has room for: an offset of 33 becomes 1.
    fieldBit = field & 1;
    lineOffset = offset & 0x1F;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608_Vanc::GetFieldAndLine(uint8_t& outFieldBit, uint8_t& outLineOffset) const
{
    outFieldBit = fieldBit;
    outLineOffset = lineOffset;
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataType ZAVAncillaryData_Cea608_Vanc::RecognizeThisAncillaryData(const ZAVAncillaryData* p)
{
    // Needs exactly three payload bytes, while ParsePayloadData also accepts longer payloads.
    if (p && p->GetDataCoding() == ZAVAncDataCoding::Digital && p->GetDID() == 0x61 && p->GetSID() == 0x02 &&
        p->GetDC() == 3)
        return ZAVAncDataType::Cea608Vanc;
    return ZAVAncDataType::Unknown;
}
