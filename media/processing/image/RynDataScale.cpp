// The scaling request: six flags and two rectangles.
#include "media/processing/image/RynDataScale.h"

RynDataScale::RynDataScale()
{
    SetName("RynDataScale");
}

int RynDataScale::FlagIndex(int key)
{
    switch (key) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 5: return 3;
    case 7: return 4;
    case 8: return 5;
    default: return -1;
    }
}

int RynDataScale::SetTypeRect(int key, RynRect value)
{
    if (key == 4) {
        m_source = value;
        return 0;
    }
    if (key == 6) {
        m_target = value;
        return 0;
    }
    return 3;
}

int RynDataScale::QueryTypeRect(int key, RynRect* value)
{
    if (!value || (key != 4 && key != 6))
        return 3;
    *value = key == 4 ? m_source : m_target;
    return 0;
}

int RynDataScale::SetType64(int key, int64_t value)
{
    if (key == 0)
        return RynData::SetType64(key, value);
    const int i = FlagIndex(key);
    if (i < 0)
        return 3;
    m_flags[i] = value != 0;
    return 0;
}

int RynDataScale::QueryType64(int key, int64_t* value)
{
    if (key == 0)
        return RynData::QueryType64(key, value);
    const int i = FlagIndex(key);
    if (i < 0 || !value)
        return 3;
    *value = m_flags[i] ? 1 : 0;
    return 0;
}

int RynDataScale::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataScale*>(source);
    auto* to = dynamic_cast<RynDataScale*>(target);
    if (!from || !to)
        return 3;
    if (from == to)
        return 0;
    for (int i = 0; i < 6; ++i)
        to->m_flags[i] = from->m_flags[i];
    to->m_source = from->m_source;
    to->m_target = from->m_target;
    return 0;
}

void RynDataScale::Reset()
{
    SetName("RynDataScale");
    for (bool& f : m_flags)
        f = false;
}
