/*
 * Converts between a caller's typed variable and the form the store keeps. FromCaller makes text,
 * or a byte copy for a blob, and TextToCaller and BytesToCaller lead back. The void pointers are
 * cast by the type code alone, so the code must match the caller's real variable. Unreadable
 * number text becomes 0 and is not reported as an error.
 */
#include "base/persistence/ZAVPersistenceValue.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Type codes (ZAVPersistence::ValueType).
enum
{
    kInt32 = 0,
    kBool = 1,
    kDouble = 2,
    kString = 3,
    kBlob = 4
};

// printf "%d"- and "%f"-like texts and atoi/atof-like readings that ignore
// the locale.
std::string DoubleText(double v)
{
    // The longest finite double has 309 digits before the point; with sign, point and six decimals
    // it needs 317 characters.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.000000");
}

const char* SkipSpace(const char* s)
{
    while (*s && std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    return s;
}

double TextToDouble(const char* s)
{
    // from_chars accepts neither leading white space nor a plus sign, so both are passed over
    // first.
    s = SkipSpace(s);
    if (*s == '+')
        ++s;
    double v = 0.0;
    const auto res = std::from_chars(s, s + std::strlen(s), v);
    return res.ec == std::errc() ? v : 0.0;
}
} // namespace

int32_t ZAVPersistenceValue::TextToInt(const char* s)
{
    s = SkipSpace(s);
    // strtoll stops at the 64-bit limits and the clamp does the same for 32 bits: "3000000000"
    // gives 2147483647.
    const long long v = std::strtoll(s, nullptr, 10);
    return int32_t(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

bool ZAVPersistenceValue::FromCaller(const char* name, const void* value, int type, int length,
                                     ZAVPersistenceValue* out)
{
    if (!name || !value || !out || type < kInt32 || type > kBlob || (type == kBlob && length < 0))
        return false;
    // The device fields of *out are left as they were; clearing text and bytes keeps a reused
    // object from carrying its old value along.
    out->name = name;
    out->type = type;
    out->text.clear();
    out->bytes.clear();
    switch (type)
    {
    case kInt32: out->text = std::to_string(*static_cast<const int32_t*>(value)); break;
    case kBool: out->text = *static_cast<const bool*>(value) ? "1" : "0"; break;
    case kDouble: out->text = DoubleText(*static_cast<const double*>(value)); break;
    case kString: out->text = *static_cast<const std::string*>(value); break;
    default:
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(value);
        out->bytes.assign(bytes, bytes + length);
        break;
    }
    }
    return true;
}

bool ZAVPersistenceValue::TextToCaller(const std::string& text, void* value, int type)
{
    switch (type)
    {
    case kInt32: *static_cast<int32_t*>(value) = TextToInt(text.c_str()); return true;
    // Just the number 1 is true; "2" and "true" both read as false.
    case kBool: *static_cast<bool*>(value) = TextToInt(text.c_str()) == 1; return true;
    case kDouble: *static_cast<double*>(value) = TextToDouble(text.c_str()); return true;
    case kString: *static_cast<std::string*>(value) = text; return true;
    default: return false;
    }
}

bool ZAVPersistenceValue::BytesToCaller(const void* bytes, int size, void* value, int capacity)
{
    if (size < 1 || size > capacity || !bytes)
        return false;
    // The caller is not told the size; its buffer keeps its old contents past the copied bytes.
    std::memcpy(value, bytes, size_t(size));
    return true;
}
