// One video frame's CEA-608 data: the field-1 pair, the field-2 pair and an
// extra pair (labelled "30:24fps", for frame-rate conversion), each with a
// present flag; an absent pair holds 0xFF 0xFF.
#pragma once

#include <cstdint>
#include <ostream>

struct CaptionData
{
    bool f1_got608CaptionData = false;
    uint8_t f1_char1 = 0xFF;
    uint8_t f1_char2 = 0xFF;
    bool f2_got608CaptionData = false;
    uint8_t f2_char1 = 0xFF;
    uint8_t f2_char2 = 0xFF;
    bool got30to24Data = false;
    uint8_t char30to24_1 = 0xFF;
    uint8_t char30to24_2 = 0xFF;

    CaptionData() = default;
    // Field 1 present with the two bytes; field 2 and extra absent.
    CaptionData(uint8_t f1Byte1, uint8_t f1Byte2);
    // Fields 1 and 2 present; extra absent.
    CaptionData(uint8_t f1Byte1, uint8_t f1Byte2, uint8_t f2Byte1, uint8_t f2Byte2);

    void SetAllAbsent();
};

std::ostream& operator<<(std::ostream& stream, const CaptionData& data);
