/*
 * Stores text as UTF-16 and edits it as a path: folder, name, extension and the digit run that
 * ends the name. Narrow input is converted on entry; narrow output is made by GetUtf8 and then
 * fitted to the caller's buffer. Extension serves the extension getters and comparisons, while
 * SplitParts serves Split and RemoveSequenceNumber. Each object owns its own string, so copies are
 * independent.
 */
#include "media/core/RynPath.h"

#include "media/core/RynUtf8.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const std::u16string::size_type npos = std::u16string::npos;

// Only A to Z are folded; accented and other letters must match exactly in the comparisons built
// on this.
char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

void RemoveTrailingDigits(std::u16string& s)
{
    size_t n = s.size();
    while (n > 0 && IsDigit(s[n - 1]))
        --n;
    s.resize(n);
}

size_t LastSeparator(const std::u16string& s)
{
    size_t a = s.rfind(u'/');
    size_t b = s.rfind(u'\\');
    // npos is the largest size_t, so without these two checks the maximum below would pick the
    // separator that is absent.
    if (a == npos)
        return b;
    if (b == npos)
        return a;
    return a > b ? a : b;
}

bool CopyNarrow(const std::string& text, char* buffer, int size)
{
    if (!buffer || size < 1)
        return true;
    // The limit of size - 1 leaves room for the terminator. Text that does not fit is cut, and the
    // caller still gets true.
    size_t n = RynUtf8::BoundaryAtOrBefore(text, static_cast<size_t>(size - 1));
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

} // namespace

bool FindLastDot(const char16_t* text, unsigned* index)
{
    if (!text || !*text || !index)
        return false;
    *index = 0;
    bool found = false;
    for (unsigned i = 0; text[i]; ++i) {
        if (text[i] == u'.') {
            *index = i;
            found = true;
        }
    }
    return found;
}

RynPath::RynPath() : m_text(new std::u16string) {}

RynPath::RynPath(const char* narrow) : m_text(new std::u16string(RynUtf8::ToUtf16(narrow))) {}

RynPath::RynPath(const RynPath& other) : m_text(new std::u16string(*other.m_text)) {}

RynPath& RynPath::operator=(const RynPath& other)
{
    if (this != &other)
        *m_text = *other.m_text;
    return *this;
}

RynPath::~RynPath()
{
    delete m_text;
}

bool RynPath::SetWide(const wchar_t* text)
{
    *m_text = RynUtf8::FromWide(text);
    return true;
}

bool RynPath::SetUtf16(const char16_t* text)
{
    if (text)
        m_text->assign(text);
    else
        m_text->clear();
    return true;
}

bool RynPath::SetNarrow(const char* text)
{
    *m_text = RynUtf8::ToUtf16(text);
    return true;
}

void RynPath::Clear() { m_text->clear(); }
bool RynPath::IsEmpty() const { return m_text->empty(); }
bool RynPath::IsNotEmpty() const { return !m_text->empty(); }
unsigned RynPath::GetLength() const { return static_cast<unsigned>(m_text->size()); }

std::string RynPath::GetUtf8() const
{
    return RynUtf8::FromUtf16(*m_text);
}

bool RynPath::GetNarrow(char* buffer, int size) const
{
    return CopyNarrow(GetUtf8(), buffer, size);
}

bool RynPath::GetNarrowBackslash(char* buffer, int size) const
{
    std::string s = GetUtf8();
    for (char& c : s) {
        if (c == '/')
            c = '\\';
    }
    return CopyNarrow(s, buffer, size);
}

// Returns the text after the last dot, without the dot: "clip.tar.gz" gives "gz". A text with no
// dot and one ending in a dot both give an empty result.
std::u16string RynPath::Extension() const
{
    size_t dot = m_text->rfind(u'.');
    if (dot == npos)
        return std::u16string();
    return m_text->substr(dot + 1);
}

bool RynPath::GetExtension(char16_t* buffer) const
{
    if (!buffer)
        return true;
    std::u16string ext = Extension();
    // An extension that does not fit with its terminator is returned as empty, not cut, since a
    // shortened extension could match another format.
    if (ext.size() >= kWorkSize)
        ext.clear();
    memcpy(buffer, ext.data(), ext.size() * sizeof(char16_t));
    buffer[ext.size()] = 0;
    return true;
}

// Unlike GetNarrow this never cuts: an extension that does not fit leaves an empty buffer and
// returns false. The size counts UTF-8 bytes plus the terminator, so "mov" needs 4.
bool RynPath::GetExtensionNarrow(char* buffer, int size) const
{
    if (!buffer || size < 1)
        return false;
    std::string ext = RynUtf8::FromUtf16(Extension());
    if (ext.size() >= static_cast<size_t>(size)) {
        buffer[0] = '\0';
        return false;
    }
    memcpy(buffer, ext.c_str(), ext.size() + 1);
    return true;
}

void RynPath::GetExtensionPath(RynPath* out) const
{
    // The extension is built as a separate string first, so out may be this same path.
    if (out)
        *out->m_text = Extension();
}

bool RynPath::IsSameExtension(const RynPath& other) const
{
    return EqualNoCase(Extension(), other.Extension());
}

// The other path's whole text is taken as the extension, so "mov" matches "clip.MOV" but ".mov"
// does not.
bool RynPath::HasExtension(const RynPath& other) const
{
    if (other.m_text->size() >= kWorkSize)
        return false;
    return EqualNoCase(Extension(), *other.m_text);
}

bool RynPath::ContainsChar(char16_t c) const
{
    return m_text->find(c) != npos;
}

bool RynPath::Contains(const char16_t* text) const
{
    return text != nullptr && m_text->find(text) != npos;
}

bool RynPath::ContainsNarrow(const char* text) const
{
    return text != nullptr && m_text->find(RynUtf8::ToUtf16(text)) != npos;
}

bool RynPath::operator==(const RynPath& other) const { return *m_text == *other.m_text; }
bool RynPath::operator!=(const RynPath& other) const { return *m_text != *other.m_text; }

bool RynPath::EqualsNarrow(const char* text) const
{
    return text != nullptr && *m_text == RynUtf8::ToUtf16(text);
}

// Reads the digits that stand directly before the last dot, or at the end when there is no dot.
// "shot0042.dpx" gives number 42 and 4 digits, so the zero padding can be reproduced. A name
// without digits still returns true, with both values 0; false means that nothing precedes the dot
// or the text is empty.
bool RynPath::GetSequenceNumber(int* number, int* digits) const
{
    int dummyNumber;
    int dummyDigits;
    if (!number)
        number = &dummyNumber;
    if (!digits)
        digits = &dummyDigits;
    *number = 0;
    *digits = 0;
    size_t e = m_text->rfind(u'.');
    if (e == npos)
        e = m_text->size();
    if (e == 0)
        return false;
    // Unsigned arithmetic: an absurdly long digit run wraps instead of
    // overflowing a signed value.
    uint32_t value = 0;
    uint32_t scale = 1;
    int count = 0;
    // Goes from the last digit to the first with a growing scale: for "0042" it adds 2 * 1, 4 *
    // 10, 0 * 100 and 0 * 1000.
    for (size_t i = e; i > 0 && IsDigit((*m_text)[i - 1]); --i) {
        value += static_cast<uint32_t>((*m_text)[i - 1] - u'0') * scale;
        scale *= 10;
        ++count;
    }
    *number = static_cast<int>(value);
    *digits = count;
    return true;
}

void RynPath::Print(bool newline) const
{
    std::string s = GetUtf8();
    fwrite(s.data(), 1, s.size(), stdout);
    if (newline)
        fputc('\n', stdout);
}

void RynPath::Append(const RynPath& other)
{
    if (&other == this)
        m_text->append(std::u16string(*other.m_text));
    else
        m_text->append(*other.m_text);
}

void RynPath::Prepend(const char16_t* text)
{
    if (text)
        m_text->insert(0, text);
}

void RynPath::PrependNarrow(const char* text)
{
    m_text->insert(0, RynUtf8::ToUtf16(text));
}

void RynPath::PrependDirectory(const RynPath& folder)
{
    std::u16string dir = *folder.m_text;   // copy: folder may be this path
    // An empty folder adds no separator, which would otherwise turn a relative path into one at
    // the root.
    if (dir.empty())
        return;
    char16_t last = dir.back();
    // Follows the folder's own style: a folder containing a backslash gets a backslash, others get
    // a slash. A folder that already ends in either gets nothing more.
    if (last != u'\\' && last != u'/')
        dir.push_back(dir.find(u'\\') != npos ? u'\\' : u'/');
    m_text->insert(0, dir);
}

void RynPath::PrependDirectoryNarrow(const char* folder)
{
    PrependDirectory(RynPath(folder));
}

void RynPath::SetExtension(const char16_t* ext)
{
    // Copied before the path changes, because ext may point into this path's own text.
    std::u16string e = ext ? std::u16string(ext) : std::u16string();
    size_t dot = m_text->rfind(u'.');
    if (dot != npos)
        m_text->resize(dot + 1);
    else
        m_text->push_back(u'.');
    m_text->append(e);
}

void RynPath::SetExtensionNarrow(const char* ext)
{
    if (ext && strlen(ext) >= kWorkSize)
        return;
    std::u16string e = RynUtf8::ToUtf16(ext);
    SetExtension(e.c_str());
}

// Writes the number, zero-padded to the given digits, before the last dot. With number 7 and 4
// digits, "shot0042.dpx" becomes "shot0007.dpx" when replacing and "shot00420007.dpx" when not.
// False means the number or digit count was refused and the path is unchanged.
bool RynPath::SetSequenceNumber(int number, int digits, bool replace)
{
    if (digits > 11 || digits < 0)
        return false;
    if (!replace && digits == 0)
        return true;
    // Eleven digits give a limit of 100,000,000,000, which needs 64 bits. With 4 digits the limit
    // is 10,000, so 9999 is the largest number accepted.
    int64_t limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    if (digits == 0)
        limit = 10;
    if (static_cast<int64_t>(number) >= limit)
        return false;
    char formatted[32];
    snprintf(formatted, sizeof formatted, "%.*d", digits, number);
    std::u16string num = RynUtf8::ToUtf16(formatted);

    size_t p = m_text->rfind(u'.');
    // A leading dot does not start an extension here, so ".cfg" gets its number at the end.
    if (p != npos && p > 0) {
        std::u16string ext = m_text->substr(p + 1);
        m_text->resize(p);
        if (replace)
            RemoveTrailingDigits(*m_text);
        m_text->append(num);
        m_text->push_back(u'.');
        m_text->append(ext);
    } else {
        if (replace)
            RemoveTrailingDigits(*m_text);
        m_text->append(num);
    }
    return true;
}

// Cuts the text at the last separator and the last dot, neither of which ends up in a part:
// "a/shot.dpx" gives "a", "shot", "dpx" and '/'. Parts that are not found are left untouched, so
// callers pass empty strings. For "/x" the folder is empty and only the separator tells it from
// "x".
void RynPath::SplitParts(std::u16string* folder, std::u16string* name, std::u16string* ext,
                         char16_t* separator) const
{
    const std::u16string& t = *m_text;
    size_t s = LastSeparator(t);
    size_t start = 0;
    *separator = 0;
    if (s != npos) {
        folder->assign(t, 0, s);
        *separator = t[s];
        start = s + 1;
    }
    size_t d = t.rfind(u'.');
    // A dot before the last separator belongs to a folder, so "reel.v2/clip" has no extension.
    if (d == npos || d < start) {
        name->assign(t, start, npos);
    } else {
        name->assign(t, start, d - start);
        ext->assign(t, d + 1, npos);
    }
}

// Appends each part to what its target already holds, so a caller wanting the bare part passes an
// empty path. All parts are cut before any target changes, which lets a target be this path.
void RynPath::Split(RynPath* folder, RynPath* name, RynPath* ext) const
{
    if (m_text->empty())
        return;
    std::u16string f, n, e;
    char16_t sep;
    SplitParts(&f, &n, &e, &sep);
    if (folder)
        folder->m_text->append(f);
    if (name)
        name->m_text->append(n);
    if (ext)
        ext->m_text->append(e);
}

void RynPath::RemoveSequenceNumber()
{
    std::u16string f, n, e;
    char16_t sep = 0;
    if (!m_text->empty())
        SplitParts(&f, &n, &e, &sep);
    // Only the name loses digits: "reel2/shot0042.mp4" becomes "reel2/shot.mp4".
    RemoveTrailingDigits(n);
    // Keep the path's own separator; a bare name gets none, so it stays
    // relative instead of turning into a path at the root.
    std::u16string out = f;
    if (sep)
        out.push_back(sep);
    out.append(n);
    out.push_back(u'.');
    out.append(e);
    *m_text = out;
}

void RynPath::ReplaceSpaces()
{
    for (char16_t& c : *m_text) {
        if (c == u' ')
            c = u'_';
    }
}
