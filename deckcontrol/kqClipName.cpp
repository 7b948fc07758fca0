// 8-character clip names.
#include "deckcontrol/kqClipName.h"

#include <strings.h>

namespace {

// Checks, cleans, compares and copies clip names that are padded with blanks to 8 characters.
// Control characters are the codes 1 to 31; 0 is left out because it ends a text. Functions that
// write a name also write a terminator after it, so an 8-character name needs a 9-byte buffer.
bool isControl(unsigned char c)
{
    return c >= 1 && c <= 31;
}

} // namespace

int32_t kqIsSpecialClipName(const char* text)
{
    if (!text)
        return 0;
    static const char* const kSpecial[] = {"::Test", "::VTR_TC", "::Black", "::Bars", "::Film", "::Edit", "::Specia"};
    for (const char* s : kSpecial) {
        size_t n = 0;
        while (s[n])
            ++n;
        // Only the prefix counts, in any case: "::testing" matches "::Test".
        if (strncasecmp(text, s, n) == 0)
            return 1;
    }
    return 0;
}

int32_t kqSanitizeName(char* buffer, int32_t length)
{
    if (!buffer)
        return -1;
    if (length <= 0)
        length = 8;
    for (int32_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c == 0)
            break;
        if (!isControl(c))
            continue;
        // A leading control character becomes '?' and the scan goes on; a later one blanks
        // everything from there to length. With length 8, "AB", code 5, "CD" becomes "AB" and six
        // blanks.
        if (i == 0) {
            buffer[i] = '?';
            continue;
        }
        for (int32_t j = i; j < length; ++j)
            buffer[j] = ' ';
        break;
    }
    buffer[length] = 0;
    return 0;
}

// Case matters. "AB" equals "AB  "; "AB" against "ABC" gives -11, and "ABC" against "AB" gives 1.
int32_t kqCompareName8(const char* name, const char* text)
{
    if (!name)
        return -1;
    if (!text)
        return -2;
    for (int i = 0; i < 8; ++i) {
        char a = name[i];
        char b = text[i];
        if (a == 0 || b == 0) {
            // The shorter side matches when the other's rest is blank.
            const char* rest = a == 0 ? text : name;
            for (int j = i; j < 8 && rest[j]; ++j)
                if (rest[j] != ' ')
                    return a == 0 ? -11 : 1;
            return 0;
        }
        if (a != b)
            return 1;
    }
    return 0;
}

int32_t kqCopyName8(char* destination, const char* source)
{
    if (!destination)
        return -1;
    if (!source)
        return -2;
    bool ended = false;
    for (int i = 0; i < 8; ++i) {
        // Once the terminator is seen, source is not read again and the rest is filled with
        // blanks.
        char c = ended ? 0 : source[i];
        if (c == 0) {
            ended = true;
            destination[i] = ' ';
        } else {
            destination[i] = isControl(static_cast<unsigned char>(c)) ? ' ' : c;
        }
    }
    destination[8] = 0;
    return 0;
}

int32_t kqTrimNameEnd(char* buffer, int32_t n)
{
    if (!buffer)
        return -1;
    if (n < 0)
        return 0;
    // The buffer must hold n + 1 bytes. With n = 4, "AB  " becomes "AB"; a terminator before n
    // stops the trimming at once.
    buffer[n] = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c != ' ' && !isControl(c))
            break;
        buffer[i] = 0;
    }
    return 0;
}

int32_t kqSanitizeNameAlt(char* buffer, int32_t length)
{
    return kqSanitizeName(buffer, length);
}

int32_t kqCompareName8Alt(const char* name, const char* text)
{
    return kqCompareName8(name, text);
}

int32_t kqCopyName8Alt(char* destination, const char* source)
{
    return kqCopyName8(destination, source);
}
