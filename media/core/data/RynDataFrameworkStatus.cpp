// Engine status: a table of values that reports whether a set changed one.
#include "media/core/data/RynDataFrameworkStatus.h"

namespace {

enum class Kind { None, Signed64, Unsigned32, Flag };

Kind KindOf(int key)
{
    switch (key) {
    case 9: case 11: case 12: case 13: return Kind::Unsigned32;
    case 10: case 16: return Kind::Flag;
    case 14: return Kind::None;
    default: return (key >= 0 && key <= 16) ? Kind::Signed64 : Kind::None;
    }
}

} // namespace

RynDataFrameworkStatus::RynDataFrameworkStatus()
{
    SetName("RynDataFrameworkStatus");
    Restamp();
}

int RynDataFrameworkStatus::Restamp()
{
    for (int64_t& v : m_values)
        v = 0;
    m_values[9] = 1;
    m_values[15] = -1;
    return kRynOk;
}

int RynDataFrameworkStatus::SetType64(int key, int64_t value)
{
    int64_t stored = 0;
    switch (KindOf(key)) {
    case Kind::None: return kRynNotSupported;
    case Kind::Signed64: stored = value; break;
    // The engine state is 32-bit signed, kept as stored and read back
    // zero-extended like the other 32-bit values.
    case Kind::Unsigned32: stored = static_cast<uint32_t>(value); break;
    case Kind::Flag: stored = value != 0; break;
    }
    if (m_values[key] == stored)
        return kRynUnchanged;
    m_values[key] = stored;
    return kRynOk;
}

int RynDataFrameworkStatus::QueryType64(int key, int64_t* value)
{
    if (!value || KindOf(key) == Kind::None)
        return kRynNotSupported;
    *value = m_values[key];
    return kRynOk;
}

int RynDataFrameworkStatus::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataFrameworkStatus*>(source);
    auto* to = dynamic_cast<RynDataFrameworkStatus*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    for (int i = 0; i < 17; ++i)
        to->m_values[i] = from->m_values[i];
    return kRynOk;
}
