/*
 * Builds the caption byte pairs of one frame and prints them as one diagnostic line. The stream
 * operator passes each present pair to PrintPair, which also places the commas.
 */
#include "captions/CaptionData.h"

#include "captions/CaptionStaticTables.h"

CaptionData::CaptionData(uint8_t f1Byte1, uint8_t f1Byte2)
    : f1_got608CaptionData(true), f1_char1(f1Byte1), f1_char2(f1Byte2)
{
}

CaptionData::CaptionData(uint8_t f1Byte1, uint8_t f1Byte2, uint8_t f2Byte1, uint8_t f2Byte2)
    : f1_got608CaptionData(true), f1_char1(f1Byte1), f1_char2(f1Byte2), f2_got608CaptionData(true),
      f2_char1(f2Byte1), f2_char2(f2Byte2)
{
}

// Assigning a default-built value resets flags and bytes together, so no stale byte survives
// behind a cleared flag.
void CaptionData::SetAllAbsent()
{
    *this = CaptionData();
}

namespace
{
void PrintPair(std::ostream& stream, bool& first, const char* label, uint8_t b1, uint8_t b2)
{
    if (!first)
        stream << ", ";
    first = false;
    // Each byte appears raw and then without bit 7, the parity bit: 0x94 0x2C is followed by (0x14
    // 0x2C).
    stream << label << " 0x" << gByteHexTexts[b1] << " 0x" << gByteHexTexts[b2] << " (0x" << gByteHexTexts[b1 & 0x7F]
           << " 0x" << gByteHexTexts[b2 & 0x7F] << ")";
}
}  // namespace

std::ostream& operator<<(std::ostream& stream, const CaptionData& data)
{
    bool first = true;
    stream << "CaptionData[";
    if (data.f1_got608CaptionData)
        PrintPair(stream, first, "F1", data.f1_char1, data.f1_char2);
    if (data.f2_got608CaptionData)
        PrintPair(stream, first, "F2", data.f2_char1, data.f2_char2);
    if (data.got30to24Data)
        PrintPair(stream, first, "30:24fps", data.char30to24_1, data.char30to24_2);
    return stream << "]";
}
