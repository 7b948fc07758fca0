/*
 * Translates the caption vocabulary between numbers and names, and supplies colour values, stored
 * character codes and parity helpers. Number-to-name functions share the bounds check in NameOf.
 * Name-to-number functions ignore case and answer 0 for unknown text. Apart from the field parser,
 * they fill their maps from the shared name tables on the first call and keep them, so those
 * tables must be built before then.
 */
#include "captions/Line21Types.h"

#include "captions/CaptionSdkBridge.h"
#include "captions/CaptionStaticTables.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace
{
std::string ToLower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes above 0x7F become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// N is deduced from the array, so the bounds check follows the table size. The returned reference
// points to a global string and needs no copy.
template <size_t N>
const std::string& NameOf(const std::string (&names)[N], uint32_t value)
{
    return value < N ? names[value] : gEmptyText;
}
}  // namespace

const std::string& Line21FieldToString(uint32_t field)
{
    return NameOf(gFieldNames, field);
}

Line21Field StringToLine21Field(const std::string& text)
{
    static const std::map<std::string, uint32_t> map = {{"f1", 1}, {"f2", 2}};
    const auto it = map.find(ToLower(text));
    return Line21Field(it == map.end() ? 0 : it->second);
}

const std::string& Line21ChannelToString(uint32_t channel)
{
    return NameOf(gCaptionChannelNames, channel);
}

Line21Channel StringToLine21Channel(const std::string& text)
{
    static const std::map<std::string, uint32_t> map = [] {
        std::map<std::string, uint32_t> m;
        for (uint32_t i = 0; i < 9; ++i)
            m.emplace(ToLower(gCaptionChannelNames[i]), i);
        return m;
    }();
    const auto it = map.find(ToLower(text));
    // Unknown text also gives 0, which is CC1, so a caller that must detect bad names has to check
    // the text itself.
    return Line21Channel(it == map.end() ? 0 : it->second);
}

const std::string& Line21ModeToString(uint32_t mode)
{
    return NameOf(gCaptionModeNames, mode);
}

Line21Mode StringToLine21Mode(const std::string& text)
{
    static const std::map<std::string, uint32_t> map = [] {
        std::map<std::string, uint32_t> m;
        // Starts at 1 because entry 0 is the empty name; empty and unknown text both end up as
        // kLine21ModeNone.
        for (uint32_t i = 1; i < 6; ++i)
            m.emplace(ToLower(gCaptionModeNames[i]), i);
        return m;
    }();
    const auto it = map.find(ToLower(text));
    return Line21Mode(it == map.end() ? 0 : it->second);
}

const std::string& Line21ColorToString(uint32_t color)
{
    return NameOf(gColorNames, color);
}

Line21Color StringToLine21Color(const std::string& text)
{
    static const std::map<std::string, uint32_t> map = [] {
        std::map<std::string, uint32_t> m;
        for (uint32_t i = 0; i < 8; ++i)
            m.emplace(ToLower(gColorNames[i]), i);
        return m;
    }();
    const auto it = map.find(ToLower(text));
    // The fallback 0 is white, which Line21AttributesFromString relies on for unknown names.
    return Line21Color(it == map.end() ? 0 : it->second);
}

const std::string& Line21OpacityToString(uint32_t opacity)
{
    return NameOf(gOpacityNames, opacity);
}

Line21Opacity StringToLine21Opacity(const std::string& text)
{
    static const std::map<std::string, uint32_t> map = [] {
        std::map<std::string, uint32_t> m;
        for (uint32_t i = 0; i < 3; ++i)
            m.emplace(ToLower(gOpacityNames[i]), i);
        return m;
    }();
    const auto it = map.find(ToLower(text));
    return Line21Opacity(it == map.end() ? 0 : it->second);
}

const std::string& Line21CharacterSetToString(uint32_t characterSet)
{
    // kLine21 values end at 6 here, so VRD_CC608_InvalidCharacterSet (7) gives the empty text.
    return NameOf(gCharacterSetNames, characterSet);
}

Line21CharacterSet StringToLine21CharacterSet(const std::string& text)
{
    static const std::map<std::string, uint32_t> map = [] {
        std::map<std::string, uint32_t> m;
        for (uint32_t i = 0; i < 7; ++i)
            m.emplace(ToLower(gCharacterSetNames[i]), i);
        return m;
    }();
    const auto it = map.find(ToLower(text));
    return Line21CharacterSet(it == map.end() ? 0 : it->second);
}

namespace
{
struct ColorValues
{
    uint8_t y, cb, cr;
};
// Rows are indexed by Line21Color, so their order must follow that enumeration.
const ColorValues kColorValues[8] = {
    {180, 128, 128}, {112, 72, 58}, {41, 240, 110}, {131, 156, 44},
    {81, 90, 240},   {162, 44, 142}, {84, 184, 198}, {10, 128, 128},
};
}  // namespace

bool Line21ColorToYCbCr(uint32_t color, uint8_t& outY, uint8_t& outCb, uint8_t& outCr)
{
    // On failure the outputs are left untouched.
    if (color > 7)
        return false;
    outY = kColorValues[color].y;
    outCb = kColorValues[color].cb;
    outCr = kColorValues[color].cr;
    return true;
}

// Derives RGB from the YCbCr row, so both forms of a colour come from one table and a changed row
// affects both.
bool Line21ColorToRGB(uint32_t color, uint8_t& outR, uint8_t& outG, uint8_t& outB)
{
    uint8_t y = 0, cb = 0, cr = 0;
    if (!Line21ColorToYCbCr(color, y, cb, cr))
        return false;
    const uint8_t in[4] = {0, cr, y, cb};  // alpha, Cr, Y, Cb
    VRDRGB8Pixel out{};
    YCbCr8ToRGB8Pixel(in, &out);
    outB = out.blue;
    outG = out.green;
    outR = out.red;
    return true;
}

Line21CharCode MakeLine21CharCode(uint8_t firstByte, uint8_t secondByte, uint32_t characterSet)
{
    // Bits 16-23 stay zero: set 1 with bytes 0x41 0x42 gives 0x01004142. Only the low 8 bits of
    // characterSet survive the shift.
    return (characterSet << 24) | (uint32_t(firstByte) << 8) | secondByte;
}

uint16_t AsciiToLine21CharCode(char ascii)
{
    switch (ascii)
    {
    case '*': return 0x1228;
    case '\\': return 0x132B;
    case '^': return 0x132C;
    case '_': return 0x132D;
    case '`': return 0x1226;
    case '{': return 0x1329;
    case '|': return 0x132E;
    case '}': return 0x132A;
    case '~': return 0x132F;
    // An ordinary character takes the first-byte position with a zero second byte: 'A' gives
    // 0x4100. The uint8_t cast prevents sign extension.
    default: return uint16_t(uint8_t(ascii) << 8);
    }
}

bool HasOddParity608(uint8_t byte)
{
    int ones = 0;
    for (int i = 0; i < 8; ++i)
        ones += (byte >> i) & 1;
    return (ones & 1) != 0;
}

uint8_t AddOddParity608(uint8_t byte)
{
    const uint8_t low = byte & 0x7F;
    // Bit 7 is set only when the low seven bits hold an even number of ones: 0x20 stays 0x20, 0x41
    // becomes 0xC1. An incoming bit 7 is dropped first, so a second call changes nothing.
    return HasOddParity608(low) ? low : uint8_t(low | 0x80);
}

// Both bytes must have odd parity, so a 0x00 byte fails while 0x80 passes. outMessage is written
// only on failure.
bool Check608Parity(uint8_t firstByte, uint8_t secondByte, std::string& outMessage)
{
    const bool good1 = HasOddParity608(firstByte);
    const bool good2 = HasOddParity608(secondByte);
    if (good1 && good2)
        return true;
    if (!good1 && !good2)
        outMessage = "Char1 and Char2 parity bad!";
    else if (!good1)
        outMessage = "Char1 parity bad!";
    else
        outMessage = "Char2 parity bad!";
    return false;
}

std::string Line21CharCodeSetToString(const std::set<Line21CharCode>& codes)
{
    std::string text;
    // The set iterates in ascending code order, which groups entries by character set. Code
    // 0x00001228 becomes Default|12|28, and an empty set gives an empty text.
    for (Line21CharCode code : codes)
    {
        if (!text.empty())
            text += ", ";
        text += Line21CharacterSetToString(code >> 24);
        text += "|";
        text += gByteHexTexts[(code >> 8) & 0xFF];
        text += "|";
        text += gByteHexTexts[code & 0xFF];
    }
    return text;
}

std::ostream& operator<<(std::ostream& stream, const std::set<Line21CharCode>& codes)
{
    return stream << Line21CharCodeSetToString(codes);
}
