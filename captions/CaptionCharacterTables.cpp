/*
 * Caption text is converted here between Unicode, UTF-8 and the one-byte codes of the caption
 * font. Two constant tables hold the characters whose font code differs from ASCII, and
 * UnicodeToCCFontCharCode searches them before it falls back to the ASCII value.
 * Utf8ToCCFontByteArray decodes a UTF-8 string, passes each well-formed character through that
 * lookup and appends one byte for it. Malformed input is reported on stderr and skipped, and a
 * sequence cut off by the end of the string stops the conversion.
 */
#include "captions/CaptionCharacterTables.h"

#include "captions/CaptionStaticTables.h"

#include <iostream>

// ASCII positions where the font shows another character: byte 0x5C draws U+00E9, not a backslash.
// The lookup uses the rows both ways, to find the byte for such a character and to refuse the
// ASCII character it displaced.
const CaptionReplacedStandardRow kCaptionReplacedStandardRows[10] = {
    {0x2A, 0x00E1}, {0x5C, 0x00E9}, {0x5E, 0x00ED}, {0x5F, 0x00F3}, {0x60, 0x00FA},
    {0x7B, 0x00E7}, {0x7C, 0x00F7}, {0x7D, 0x00D1}, {0x7E, 0x00F1}, {0x7F, 0x2588},
};

// The last two columns are the font code and the Unicode value. Font codes are not unique, so they
// cannot be mapped back without choosing: 0x80 serves both U+00AE and U+2120, and U+007C is drawn
// with 0x6C, the code of the letter l.
const CaptionCharacterRow kCaptionSpecialAndExtendedRows[] = {
    // special characters
    {0x11, 0x30, 0x80, 0x00AE}, {0x11, 0x31, 0x81, 0x00B0}, {0x11, 0x32, 0x82, 0x00BD}, {0x11, 0x33, 0x83, 0x00BF},
    {0x11, 0x34, 0x84, 0x2122}, {0x11, 0x35, 0x85, 0x00A2}, {0x11, 0x36, 0x86, 0x00A3}, {0x11, 0x37, 0x87, 0x266A},
    {0x11, 0x38, 0x88, 0x00E0}, {0x11, 0x39, 0x89, 0x00A0}, {0x11, 0x3A, 0x8A, 0x00E8}, {0x11, 0x3B, 0x8B, 0x00E2},
    {0x11, 0x3C, 0x8C, 0x00EA}, {0x11, 0x3D, 0x8D, 0x00EE}, {0x11, 0x3E, 0x8E, 0x00F4}, {0x11, 0x3F, 0x8F, 0x00FB},
    // extended characters, first byte 0x12
    {0x12, 0x20, 0x93, 0x00C1}, {0x12, 0x21, 0x94, 0x00C9}, {0x12, 0x22, 0x96, 0x00D3}, {0x12, 0x23, 0x97, 0x00DA},
    {0x12, 0x24, 0xA6, 0x00DC}, {0x12, 0x25, 0xAB, 0x00FC}, {0x12, 0x26, 0xAC, 0x2018}, {0x12, 0x27, 0xB0, 0x00A1},
    {0x12, 0x28, 0xC1, 0x002A}, {0x12, 0x29, 0xAD, 0x2019}, {0x12, 0x2A, 0xC3, 0x2014}, {0x12, 0x2B, 0xC4, 0x00A9},
    {0x12, 0x2C, 0x80, 0x2120}, {0x12, 0x2D, 0xC2, 0x2022}, {0x12, 0x2E, 0xAE, 0x201C}, {0x12, 0x2F, 0xAF, 0x201D},
    {0x12, 0x30, 0x98, 0x00C0}, {0x12, 0x31, 0x9D, 0x00C2}, {0x12, 0x32, 0xB1, 0x00C7}, {0x12, 0x33, 0x99, 0x00C8},
    {0x12, 0x34, 0x9E, 0x00CA}, {0x12, 0x35, 0xA3, 0x00CB}, {0x12, 0x36, 0xA8, 0x00EB}, {0x12, 0x37, 0x9F, 0x00CE},
    {0x12, 0x38, 0xA4, 0x00CF}, {0x12, 0x39, 0xA9, 0x00EF}, {0x12, 0x3A, 0xA0, 0x00D4}, {0x12, 0x3B, 0x9C, 0x00D9},
    {0x12, 0x3C, 0x92, 0x00F9}, {0x12, 0x3D, 0xA1, 0x00DB}, {0x12, 0x3E, 0xB2, 0x00AB}, {0x12, 0x3F, 0xB3, 0x00BB},
    // extended characters, first byte 0x13
    {0x13, 0x20, 0xB4, 0x00C3}, {0x13, 0x21, 0xB5, 0x00E3}, {0x13, 0x22, 0x95, 0x00CD}, {0x13, 0x23, 0x9A, 0x00CC},
    {0x13, 0x24, 0x90, 0x00EC}, {0x13, 0x25, 0x9B, 0x00D2}, {0x13, 0x26, 0x91, 0x00F2}, {0x13, 0x27, 0xB6, 0x00D5},
    {0x13, 0x28, 0xB7, 0x00F5}, {0x13, 0x29, 0xBF, 0x007B}, {0x13, 0x2A, 0xC0, 0x007D}, {0x13, 0x2B, 0xC5, 0x005C},
    {0x13, 0x2C, 0xC6, 0x005E}, {0x13, 0x2D, 0xC7, 0x005F}, {0x13, 0x2E, 0x6C, 0x007C}, {0x13, 0x2F, 0xC8, 0x007E},
    {0x13, 0x30, 0xA2, 0x00C4}, {0x13, 0x31, 0xA7, 0x00E4}, {0x13, 0x32, 0xA5, 0x00D6}, {0x13, 0x33, 0xAA, 0x00F6},
    {0x13, 0x34, 0xBE, 0x00DF}, {0x13, 0x35, 0xC9, 0x00A5}, {0x13, 0x36, 0xCA, 0x00A4}, {0x13, 0x37, 0x6C, 0x007C},
    {0x13, 0x38, 0xB8, 0x00C5}, {0x13, 0x39, 0xB9, 0x00E5}, {0x13, 0x3A, 0xBC, 0x00D8}, {0x13, 0x3B, 0xBD, 0x00F8},
    {0x13, 0x3C, 0xCB, 0x250C}, {0x13, 0x3D, 0xCC, 0x2510}, {0x13, 0x3E, 0xCD, 0x2514}, {0x13, 0x3F, 0xCE, 0x2518},
};
const size_t kCaptionSpecialAndExtendedRowCount =
    sizeof(kCaptionSpecialAndExtendedRows) / sizeof(kCaptionSpecialAndExtendedRows[0]);

// Encodes by magnitude into one to four bytes: U+00E9 becomes C3 A9 and U+266A becomes E2 99 AA.
// The value is not range checked, so the caller must pass no more than 0x10FFFF.
std::string UnicodeToUtf8(uint32_t u)
{
    std::string s;
    if (u < 0x80)
        s += char(u);
    else if (u < 0x800)
    {
        s += char(0xC0 | (u >> 6));
        s += char(0x80 | (u & 0x3F));
    }
    else if (u < 0x10000)
    {
        s += char(0xE0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    }
    else
    {
        s += char(0xF0 | (u >> 18));
        s += char(0x80 | ((u >> 12) & 0x3F));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    }
    return s;
}

// Looks the text up instead of encoding it, so a code point without an entry gives an empty
// string.
std::string CodePointToUtf8(Line21CharCode codePoint)
{
    const auto it = gCCFontUtf8Texts.find(codePoint);
    return it == gCCFontUtf8Texts.end() ? std::string() : it->second;
}

// Returns 0 when the font has no glyph for the character. The tables must come before the ASCII
// fallback: an asterisk, U+002A, gets 0xC1 from the second table, while the plain value 0x2A would
// draw U+00E1.
uint8_t UnicodeToCCFontCharCode(uint32_t unicode)
{
    // Tested first because the tables give position 0x60 to U+00FA, and the ASCII fallback would
    // therefore return 0 for the grave accent.
    if (unicode == 0x0060)
        return 0x60;  // grave accent: drawn with the glyph at its ASCII place
    if (unicode == 0x2120)
        return 0x80;  // service mark: drawn as the registered sign
    for (const auto& row : kCaptionReplacedStandardRows)
        if (row.unicode == unicode)
            return row.byte;
    for (size_t i = 0; i < kCaptionSpecialAndExtendedRowCount; ++i)
        if (kCaptionSpecialAndExtendedRows[i].unicode == unicode)
            return kCaptionSpecialAndExtendedRows[i].fontCode;
    if (unicode >= 0x20 && unicode <= 0x7E)
    {
        for (const auto& row : kCaptionReplacedStandardRows)
            if (row.byte == unicode)
                return 0;  // that position shows another character
        return uint8_t(unicode);
    }
    return 0;
}

namespace
{
void Warn(const std::string& text)
{
    std::cerr << "## WARNING:  Utf8ToCCFontByteArray:  " << text << std::endl;
}

std::string Hex(unsigned v)
{
    return gByteHexTexts[v & 0xFF];
}

bool IsContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}
}  // namespace

// The result has one byte per decoded character, and that byte is 0 when the font has no glyph, as
// for a line feed. Use its size and not a terminating zero to find its end. After a bad sequence
// the scan resumes past the byte that failed the test: C3 41 42 yields only the code for B.
std::string Utf8ToCCFontByteArray(const std::string& utf8)
{
    std::string out;
    const size_t n = utf8.size();
    size_t i = 0;
    auto at = [&](size_t k) { return uint8_t(utf8[k]); };
    while (i < n)
    {
        const uint8_t c = at(i);
        if (c < 0x80)
        {
            out += char(UnicodeToCCFontCharCode(c));
            ++i;
        }
        else if (c <= 0xC1)
        {
            Warn("Continuation or overlong 2-byte sequence at character position " + std::to_string(i));
            ++i;
        }
        else if (c <= 0xDF)
        {
            // A cut-off character at the end stops the loop, and what was converted so far is
            // still returned.
            if (i + 1 >= n)
            {
                Warn("EOF before reading 2nd byte 2-byte UTF8 character");
                break;
            }
            const uint8_t b = at(i + 1);
            if (!IsContinuation(b))
            {
                Warn("Upper two bits of 2nd byte of 2-byte UTF8 character not 0x80, instead got " + Hex(b & 0xC0) +
                     ", at offset " + std::to_string(i + 1));
                i += 2;
                continue;
            }
            // C3 A9 gives (3 << 6) | 0x29 = U+00E9, which the font holds at 0x5C.
            out += char(UnicodeToCCFontCharCode(((c & 0x1Fu) << 6) | (b & 0x3Fu)));
            i += 2;
        }
        else if (c <= 0xEF)
        {
            if (i + 1 >= n)
            {
                Warn("EOF before reading 2nd byte of 3-byte UTF8 character");
                break;
            }
            if (i + 2 >= n)
            {
                Warn("EOF before reading 3rd byte of 3-byte UTF8 character");
                break;
            }
            const uint8_t b = at(i + 1);
            if (!IsContinuation(b))
            {
                Warn("Upper two bits of 2nd byte of 3-byte UTF8 character not 0x80, instead got " + Hex(b & 0xC0) +
                     ", at offset " + std::to_string(i + 1));
                i += 2;
                continue;
            }
            // After E0 a second byte below 0xA0 would encode a value under 0x800, which belongs in
            // two bytes. Only two bytes are skipped, so a continuation byte that follows is
            // reported again as a stray one.
            if (c == 0xE0 && b < 0xA0)
            {
                Warn("Overlong condition at offset " + std::to_string(i + 1) + ":  " + Hex(0xE0) + ", " + Hex(b));
                i += 2;
                continue;
            }
            const uint8_t b3 = at(i + 2);
            if (!IsContinuation(b3))
            {
                Warn("Upper two bits of 3rd byte of 3-byte UTF8 character not 0x80, instead got " + Hex(b3 & 0xC0) +
                     ", at offset " + std::to_string(i + 2));
                i += 3;
                continue;
            }
            // E2 99 AA gives U+266A, font code 0x87.
            out += char(UnicodeToCCFontCharCode(((c & 0x0Fu) << 12) | ((b & 0x3Fu) << 6) | (b3 & 0x3Fu)));
            i += 3;
        }
        else if (c <= 0xF4)
        {
            if (i + 1 >= n)
            {
                Warn("EOF before reading 2nd byte of 4-byte UTF8 character");
                break;
            }
            if (i + 2 >= n)
            {
                Warn("EOF before reading 3rd byte of 4-byte UTF8 character");
                break;
            }
            const uint8_t b = at(i + 1);
            if (!IsContinuation(b))
            {
                Warn("Upper two bits of 2nd byte of 4-byte UTF8 character not 0x80, instead got " + Hex(b & 0xC0) +
                     ", at offset " + std::to_string(i + 1));
                i += 2;
                continue;
            }
            // After F0 a second byte below 0x90 would encode a value under 0x10000, which fits in
            // three bytes.
            if (c == 0xF0 && b < 0x90)
            {
                Warn("Overlong condition at offset " + std::to_string(i + 1) + ":  " + Hex(0xF0) + ", " + Hex(b));
                i += 2;
                continue;
            }
            // F4 90 would start at 0x100000 + 0x10000 = 0x110000, just past the last code point.
            if (c == 0xF4 && b >= 0x90)
            {
                Warn("Unicode codepoint exceeds U+10FFFF at offset " + std::to_string(i + 1) +
                     " in 4-byte sequence:  " + Hex(0xF4) + ", " + Hex(b));
                i += 2;
                continue;
            }
            // Checked after the second byte, so a cut-off sequence that is also overlong or out of
            // range gets the more specific warning.
            if (i + 3 >= n)
            {
                Warn("EOF before reading 4th byte of 4-byte UTF8 character");
                break;
            }
            const uint8_t b3 = at(i + 2);
            if (!IsContinuation(b3))
            {
                Warn("Upper two bits of 3rd byte of 4-byte UTF8 character not 0x80, instead got " + Hex(b3 & 0xC0) +
                     ", at offset " + std::to_string(i + 2));
                i += 3;
                continue;
            }
            const uint8_t b4 = at(i + 3);
            if (!IsContinuation(b4))
            {
                Warn("Upper two bits of 4th byte of 4-byte UTF8 character not 0x80, instead got " + Hex(b4 & 0xC0) +
                     ", at offset " + std::to_string(i + 3));
                i += 4;
                continue;
            }
            // The value is at least 0x10000 here and the tables hold nothing that high, so a
            // four-byte character adds a single zero byte.
            out += char(UnicodeToCCFontCharCode(((c & 0x07u) << 18) | ((b & 0x3Fu) << 12) | ((b3 & 0x3Fu) << 6) |
                                                (b4 & 0x3Fu)));
            i += 4;
        }
        else
        {
            // Lead bytes from 0xF5 up have no valid sequence, so one byte is skipped and any
            // continuation bytes after it are each reported in turn.
            Warn("Unicode codepoint exceeds U+10FFFF at offset " + std::to_string(i) + ", " + Hex(c));
            ++i;
        }
    }
    return out;
}
