// Constant texts of the caption library: byte-to-text tables used by every
// diagnostic line and dump, the names of the 608 vocabulary and the
// box-drawing pieces of the screen and glyph dumps.  All are complete before
// main() runs and are only read afterwards.
#pragma once

#include <string>

// 256 fixed-length texts indexed by a byte value; built at compile time so
// that no start-up order can find them empty.
template <int kLength>
struct ByteTextTable
{
    char text[256][kLength + 1];
    const char* operator[](unsigned value) const { return text[value & 0xFF]; }
};

extern const ByteTextTable<2> gByteHexTexts;     // "A5"
extern const ByteTextTable<8> gByteBinaryTexts;  // "10100101"
extern const ByteTextTable<3> gByteOctalTexts;   // "245"

// Name tables of the 608 vocabulary, indexed by the enumeration value.
extern const std::string gCaptionChannelNames[9];
extern const std::string gCharacterSetNames[7];
extern const std::string gColorNames[8];
extern const std::string gFieldNames[3];        // index 0 is the empty text
extern const std::string gCaptionModeNames[6];  // index 0 is the empty text
extern const std::string gOpacityNames[3];
extern const std::string gEmptyText;

// Box-drawing pieces (one UTF-8 character each).
struct BoxDrawingSet
{
    const char* upperLeft;
    const char* upperTee;
    const char* upperRight;
    const char* leftTee;
    const char* rightTee;
    const char* lowerLeft;
    const char* lowerTee;
    const char* lowerRight;
    const char* vertical;
    const char* horizontal;
    const char* cross;
};
extern const BoxDrawingSet gSingleLineBox;
extern const BoxDrawingSet gDoubleLineBox;
