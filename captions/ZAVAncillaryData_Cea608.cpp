/*
 * Holds a CEA-608 byte pair and converts it between bytes with parity and 7-bit characters. Both
 * kinds of accessor share char1 and char2, which hold the parity form. Nothing here reads or
 * writes the payload; subclasses override parsing and generating to move the pair in and out of
 * it.
 */
#include "captions/ZAVAncillaryData_Cea608.h"

#include <new>

ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608() = default;

ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608(const ZAVAncillaryData_Cea608& other) : ZAVAncillaryData(other)
{
    char1 = other.char1;
    char2 = other.char2;
}

ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608(const ZAVAncillaryData_Cea608* other)
    : ZAVAncillaryData(static_cast<const ZAVAncillaryData*>(other))
{
    if (other)
    {
        char1 = other->char1;
        char2 = other->char2;
    }
}

// The pair stays at 0x80, 0x80 until a subclass's ParsePayloadData reads it from the copied
// packet.
ZAVAncillaryData_Cea608::ZAVAncillaryData_Cea608(const ZAVAncillaryData* other) : ZAVAncillaryData(other)
{
}

void ZAVAncillaryData_Cea608::Clear()
{
    ZAVAncillaryData::Clear();
    char1 = char2 = 0x80;
}

ZAVAncillaryData* ZAVAncillaryData_Cea608::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData_Cea608(*this);
}

ZAVStatus ZAVAncillaryData_Cea608::ParsePayloadData()
{
    // With no format to read this cannot fail, but the pair must not pass as received.
    receivedValid = false;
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
        char1 = other.char1;
        char2 = other.char2;
    }
    return *this;
}

// Stores the bytes unchanged, so the caller supplies the parity bits.
ZAVStatus ZAVAncillaryData_Cea608::SetCEA608Bytes(uint8_t byte1, uint8_t byte2)
{
    char1 = byte1;
    char2 = byte2;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608::GetCEA608Bytes(uint8_t& outByte1, uint8_t& outByte2, bool& outValid) const
{
    outByte1 = char1;
    outByte2 = char2;
    outValid = receivedValid;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608::SetCEA608Characters(uint8_t character1, uint8_t character2)
{
    char1 = AddOddParity(character1);
    char2 = AddOddParity(character2);
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608::GetCEA608Characters(uint8_t& outChar1, uint8_t& outChar2, bool& outValid) const
{
    // Parity is stripped, not checked.
    outChar1 = char1 & 0x7F;
    outChar2 = char2 & 0x7F;
    outValid = receivedValid;
    return ZAV_STATUS_SUCCESS;
}

// Counts the ones in bits 0 to 6, ignoring bit 7 of the input. 0x41 has two, so bit 7 is set and
// the result is 0xC1; 0x43 has three and stays 0x43.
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
