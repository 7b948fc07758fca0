// The two read-only character tables of the caption library, keyed by the
// stored form of a decoded 608 character: its code in the caption glyph font
// and its UTF-8 text; with the conversions built on them.
#pragma once

#include "captions/Line21Types.h"

#include <cstdint>
#include <map>
#include <string>

// code point -> font code (0x20-0xCE); 512 entries after start-up.
extern std::map<Line21CharCode, uint16_t> gCCFontCharCodes;
// code point -> UTF-8 text of one character; the same 512 keys.
extern std::map<Line21CharCode, std::string> gCCFontUtf8Texts;

// One row of the special and extended character sets (data-channel-1 form).
struct CaptionCharacterRow
{
    uint8_t firstByte;   // 0x11 special, 0x12 or 0x13 extended
    uint8_t secondByte;
    uint8_t fontCode;
    uint32_t unicode;
};
extern const CaptionCharacterRow kCaptionSpecialAndExtendedRows[];
extern const size_t kCaptionSpecialAndExtendedRowCount;

// Standard positions whose text is not the ASCII character of their byte.
struct CaptionReplacedStandardRow
{
    uint8_t byte;
    uint32_t unicode;
};
extern const CaptionReplacedStandardRow kCaptionReplacedStandardRows[10];

std::string UnicodeToUtf8(uint32_t unicode);
std::string CodePointToUtf8(Line21CharCode codePoint);
uint8_t UnicodeToCCFontCharCode(uint32_t unicode);
std::string Utf8ToCCFontByteArray(const std::string& utf8);
