// The test-pattern request.
#include "media/processing/image/RynDataPattern.h"

// Keeps a pattern request's settings behind integer keys: each method maps the keys it takes to
// members and answers kRynNotSupported for others. Colours are written through SetTypeColor and
// read back by value with GetColor, while the pattern id and the two parameters go both ways
// through SetType64 and QueryType64. The time stamp is left to RynData.
RynDataPattern::RynDataPattern()
{
    SetName("RynDataPattern");
}

int RynDataPattern::SetTypeColor(int key, RynColor value)
{
    if (key == kColor1) {
        m_first = value;
        return kRynOk;
    }
    if (key == kColor2) {
        m_second = value;
        return kRynOk;
    }
    return kRynNotSupported;
}

int RynDataPattern::QueryTypeColor(int, RynColor*)
{
    return kRynNotSupported;
}

RynColor RynDataPattern::GetColor(int key) const
{
    if (key == kColor1)
        return m_first;
    if (key == kColor2)
        return m_second;
    return RynColor();
}

int RynDataPattern::SetType64(int key, int64_t value)
{
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    // Only the low 32 bits survive the cast: 0x100000010 is stored as 16.
    case kPattern: m_pattern = static_cast<int32_t>(value); return kRynOk;
    case kParam1: m_param1 = value; return kRynOk;
    case kParam2: m_param2 = value; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataPattern::QueryType64(int key, int64_t* value)
{
    // Handled before the null check, so a null value under this key goes to the base class.
    if (key == kTimeStamp)
        return RynData::QueryType64(key, value);
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kPattern: *value = m_pattern; return kRynOk;
    case kParam1: *value = m_param1; return kRynOk;
    case kParam2: *value = m_param2; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataPattern::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataPattern*>(source);
    auto* to = dynamic_cast<RynDataPattern*>(target);
    // A null pointer or an object of another type fails its cast, and the target is then left
    // untouched.
    if (!from || !to)
        return kRynNotSupported;
    to->m_pattern = from->m_pattern;
    to->m_first = from->m_first;
    to->m_second = from->m_second;
    to->m_param1 = from->m_param1;
    to->m_param2 = from->m_param2;
    return kRynOk;
}
