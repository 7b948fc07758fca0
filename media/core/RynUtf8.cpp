/*
 * Converts between UTF-8 and 16-bit text by decoding one character at a time to a code point and
 * encoding that in the other form. The decoding loops validate the input, and two appenders in the
 * unnamed namespace do the encoding. Null input gives an empty string. A separate helper finds
 * where a byte limit can cut UTF-8 text between characters.
 */
#include "media/core/RynUtf8.h"

#include <cstdint>
#include <cstring>

namespace {

const char16_t kReplacement = 0xFFFD;

// Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// and lower ten bits give 0xD83D and 0xDE00.
void AppendCodePoint(std::u16string& out, uint32_t cp)
{
    if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = kReplacement;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else if (cp <= 0x10FFFF) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(kReplacement);
    }
}

// Expects a code point up to 0x10FFFF that is no surrogate, which FromUtf16 ensures. 0x20AC takes
// the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

namespace RynUtf8 {

std::u16string ToUtf16(const char* text)
{
    return text ? ToUtf16(text, strlen(text)) : std::u16string();
}

std::u16string ToUtf16(const char* text, size_t length)
{
    std::u16string out;
    if (!text)
        return out;
    // A UTF-8 byte yields at most one 16-bit unit (four bytes make two units), so this reservation
    // suffices.
    out.reserve(length);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        uint32_t min;
        // Leads 0xC0 and 0xC1 could only spell values below 0x80 in two bytes, so they fall
        // through to the replacement branch.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1; cp = c & 0x1F; min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2; cp = c & 0x0F; min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3; cp = c & 0x07; min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= length || (s[j] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800. One replacement
        // stands for the whole failed sequence.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i = j;   // resume at the byte that broke the sequence
            continue;
        }
        AppendCodePoint(out, cp);
        i = j;
    }
    return out;
}

std::u16string FromWide(const wchar_t* text)
{
    std::u16string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        // Two-byte wchar_t text is already in 16-bit units and is copied as it is; wider
        // characters are code points and may need a pair.
        if (sizeof(wchar_t) == 2)
            out.push_back(static_cast<char16_t>(*text));
        else
            AppendCodePoint(out, static_cast<uint32_t>(*text));
    }
    return out;
}

std::string FromUtf16(const char16_t* text, size_t length)
{
    std::string out;
    if (!text)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = text[i];
        // The length test comes before the look at the next unit, so a high surrogate at the end
        // is replaced without reading further.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string FromUtf16(const std::u16string& text)
{
    return FromUtf16(text.data(), text.size());
}

size_t BoundaryAtOrBefore(const std::string& text, size_t limit)
{
    if (limit >= text.size())
        return text.size();
    // The limit is below the size here, so text[n] exists. For C3 A9 with limit 1, A9 is a
    // continuation byte and the result is 0.
    size_t n = limit;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace RynUtf8
