// Narrow text in the framework is UTF-8 whatever the process locale, while
// RynPath keeps 16-bit text; these two conversions join them. Malformed input
// becomes U+FFFD rather than being dropped or read past its end.
#pragma once

#include <cstddef>
#include <string>

namespace RynUtf8 {

std::u16string ToUtf16(const char* text);
std::u16string ToUtf16(const char* text, size_t length);
std::u16string FromWide(const wchar_t* text);
std::string FromUtf16(const char16_t* text, size_t length);
std::string FromUtf16(const std::u16string& text);

// Length of the longest prefix of text (at most limit bytes) that ends on a
// character boundary, so that a cut never splits a character.
size_t BoundaryAtOrBefore(const std::string& text, size_t limit);

} // namespace RynUtf8
