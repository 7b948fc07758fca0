// Json::Lexer: bytes to tokens. Strings are decoded as UTF-8; a byte that does
// not start a valid UTF-8 sequence is taken as one ISO 8859-1 character, so
// files written by older versions (one byte per character) still load.
#include "ingestdesk/json/JsonLexer.h"

#include <QString>

#include <charconv>
#include <climits>
#include <cstring>

namespace Json {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A pair of bytes read as one hexadecimal number; anything else counts as 0.
int hexPair(char a, char b)
{
    const int hi = hexDigit(a);
    const int lo = hexDigit(b);
    return (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
}

bool isNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Length of the well-formed UTF-8 sequence at s[0..n), or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are not well-formed).
int utf8SequenceLength(const unsigned char *s, int n, uint *codePoint)
{
    const unsigned char b0 = s[0];
    int len = 0;
    uint cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (len > n)
        return 0;
    for (int i = 1; i < len; ++i) {
        const unsigned char b = s[i];
        if (b < lo || b > hi)
            return 0;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    *codePoint = cp;
    return len;
}

} // namespace

Lexer::Lexer(const QByteArray &input)
    : m_input(input)
{
    // Editors and some tools put a byte-order mark before UTF-8 text.
    if (m_input.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
}

const char *Lexer::tokenName(int token)
{
    static const char *const names[TokenCount] = {
        "end of file", "string", "number", "{", "}", "[", "]", ":", ",", "false", "true", "null", "error"};
    return (token >= 0 && token < TokenCount) ? names[token] : "";
}

void Lexer::materialize() const
{
    m_value = QString::fromLatin1(m_input.constData() + m_plainStart, m_plainLength);
    m_plainLength = -1;
}

QString Lexer::takeName()
{
    if (m_plainLength < 0 || m_plainLength > 64)
        return takeValue().toString();
    const char *name = m_input.constData() + m_plainStart;
    const int length = m_plainLength;
    m_plainLength = -1;
    unsigned hash = 2166136261u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
    QString &cached = m_names[hash % NameCacheSize];
    if (cached.size() != length || cached != QLatin1String(name, length))
        cached = QString::fromLatin1(name, length);
    return cached;
}

int Lexer::lex()
{
    m_plainLength = -1;
    if (m_value.isValid())
        m_value = QVariant();
    const int size = m_input.size();
    const char *data = m_input.constData();
    while (m_pos < size) {
        const char c = data[m_pos];
        switch (c) {
        case '\t':
        case '\r':
        case ' ':
            ++m_pos;
            continue;
        case '\n':
            ++m_line;
            ++m_pos;
            continue;
        case '"':
            return readString();
        case '{':
            ++m_pos;
            return BeginObject;
        case '}':
            ++m_pos;
            return EndObject;
        case '[':
            ++m_pos;
            return BeginArray;
        case ']':
            ++m_pos;
            return EndArray;
        case ':':
            ++m_pos;
            return NameSeparator;
        case ',':
            ++m_pos;
            return ValueSeparator;
        default:
            break;
        }
        if (c == '+' || c == '-' || (c >= '0' && c <= '9'))
            return readNumber();
        if (c >= 'a' && c <= 'z')
            return readWord();
        return Error; // pos stays on the byte that starts no token
    }
    return EndOfFile;
}

// Appends the character(s) starting at m_pos and leaves m_pos on the last byte
// used: a whole UTF-8 sequence when one starts here, else one Latin-1 byte.
void Lexer::appendUtf8OrLatin1(QString &out)
{
    const auto *s = reinterpret_cast<const unsigned char *>(m_input.constData()) + m_pos;
    const unsigned char b = s[0];
    if (b < 0x80) {
        out.append(QChar(b));
        return;
    }
    uint cp = 0;
    const int len = utf8SequenceLength(s, m_input.size() - m_pos, &cp);
    if (len == 0) {
        out.append(QChar(b));
        return;
    }
    if (cp > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(ushort(cp)));
    }
    m_pos += len - 1;
}

int Lexer::readString()
{
    const int size = m_input.size();
    const char *data = m_input.constData();
    ++m_pos; // past the opening quote
    if (m_pos >= size)
        return Error;
    // Most strings are plain ASCII: one scan, one copy.
    int end = m_pos;
    while (end < size) {
        const unsigned char d = static_cast<unsigned char>(data[end]);
        if (d == '"' || d == '\\' || d >= 0x80)
            break;
        ++end;
    }
    if (end < size && data[end] == '"') {
        m_plainStart = m_pos;
        m_plainLength = end - m_pos;
        m_pos = end + 1;
        return String;
    }
    QString text;
    text.reserve(end - m_pos + 16);
    text.append(QLatin1String(data + m_pos, end - m_pos));
    m_pos = end;
    bool escape = false;
    while (m_pos < size) {
        const char c = data[m_pos];
        if (escape) {
            escape = false;
            switch (c) {
            case 'b': text.append(QChar(0x08)); break;
            case 'f': text.append(QChar(0x0C)); break;
            case 'n': text.append(QChar(0x0A)); break;
            case 'r': text.append(QChar(0x0D)); break;
            case 't': text.append(QChar(0x09)); break;
            case '\\': text.append(QChar('\\')); break;
            case '"': text.append(QChar('"')); break;
            case 'u':
                if (m_pos + 4 < size - 1) {
                    const int code = hexPair(data[m_pos + 1], data[m_pos + 2]) * 256
                                     + hexPair(data[m_pos + 3], data[m_pos + 4]);
                    text.append(QChar(ushort(code)));
                    m_pos += 4;
                } else {
                    text.append(QChar('u'));
                }
                break;
            default:
                appendUtf8OrLatin1(text);
                break;
            }
        } else if (c == '\\') {
            escape = true;
        } else if (c == '"') {
            ++m_pos;
            m_value = text;
            return String;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            appendUtf8OrLatin1(text);
        } else {
            // Plain ASCII runs are copied in one go.
            int end = m_pos + 1;
            while (end < size) {
                const unsigned char d = static_cast<unsigned char>(data[end]);
                if (d == '"' || d == '\\' || d >= 0x80)
                    break;
                ++end;
            }
            text.append(QLatin1String(data + m_pos, end - m_pos));
            m_pos = end;
            continue;
        }
        ++m_pos;
    }
    return Error; // unterminated
}

// The common forms: digits with at most one leading sign (an integer), or a
// number as JSON writes it (a fraction). Gives false for every other run,
// which then converts as QByteArray does.
bool Lexer::readPlainNumber(const char *run, int length, bool fractional)
{
    const char *p = run;
    const char *const end = run + length;
    if (!fractional) {
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        // Up to 18 digits cannot overflow a 64-bit sum.
        if (p == end || end - p > 18)
            return false;
        qlonglong v = 0;
        for (; p < end; ++p) {
            if (*p < '0' || *p > '9')
                return false;
            v = v * 10 + (*p - '0');
        }
        if (negative)
            v = -v;
        if (v >= INT_MIN && v <= INT_MAX)
            m_value = int(v);
        else
            m_value = v;
        return true;
    }
    // -? digits (. digits)? ([eE] [+-]? digits)?
    auto digits = [&p, end] {
        const char *const from = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > from;
    };
    if (p < end && *p == '-')
        ++p;
    if (!digits())
        return false;
    if (p < end && *p == '.') {
        ++p;
        if (!digits())
            return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (!digits())
            return false;
    }
    if (p != end)
        return false;
    // Both conversions round correctly, so they agree wherever this one
    // answers; out of range goes the other way.
    double d = 0;
    const std::from_chars_result r = std::from_chars(run, end, d);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    m_value = d;
    return true;
}

int Lexer::readNumber()
{
    const int size = m_input.size();
    const char *data = m_input.constData();
    const int start = m_pos;
    bool fractional = false;
    while (m_pos < size && isNumberByte(data[m_pos])) {
        const char c = data[m_pos];
        if (c == '.' || c == 'e' || c == 'E')
            fractional = true;
        ++m_pos;
    }
    if (readPlainNumber(data + start, m_pos - start, fractional))
        return Number;
    const QByteArray run(data + start, m_pos - start);
    bool ok = false;
    if (!fractional) {
        const int i = run.toInt(&ok, 10);
        if (ok) {
            m_value = i;
            return Number;
        }
        const qlonglong ll = run.toLongLong(&ok, 10);
        if (ok) {
            m_value = ll;
            return Number;
        }
    }
    const double d = run.toDouble(&ok);
    m_value = ok ? d : 0.0;
    return Number;
}

int Lexer::readWord()
{
    const int size = m_input.size();
    const char *data = m_input.constData();
    const int start = m_pos;
    while (m_pos < size && data[m_pos] >= 'a' && data[m_pos] <= 'z')
        ++m_pos;
    const char *word = data + start;
    switch (m_pos - start) {
    case 4:
        if (std::memcmp(word, "true", 4) == 0)
            return True;
        if (std::memcmp(word, "null", 4) == 0)
            return Null;
        break;
    case 5:
        if (std::memcmp(word, "false", 5) == 0)
            return False;
        break;
    }
    return Error;
}

} // namespace Json
