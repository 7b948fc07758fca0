// The scaling request: six flags and two rectangles.
#include "media/processing/image/RynDataScale.h"

// Stores a scaling request as six booleans in one array plus two rectangles, all reached by key.
// SetType64 and QueryType64 share FlagIndex to find a flag's slot, and the rectangle methods
// choose between the two members directly. The time stamp goes to RynData. Setting a rectangle
// does not switch on the flag for its use; that is a separate key.
RynDataScale::RynDataScale()
{
    SetName("RynDataScale");
}

int RynDataScale::FlagIndex(int key)
{
    // The rectangle keys 4 and 6 sit among the flag keys, so slots cannot be had by subtraction:
    // key 5 is slot 3, key 7 is slot 4.
    switch (key) {
    case kKeepFieldMode: return 0;
    case kKeepBottomUp: return 1;
    case kUseSourceRect: return 2;
    case kUseTargetRect: return 3;
    case kSingleField: return 4;
    case kCarried: return 5;
    default: return -1;
    }
}

int RynDataScale::SetTypeRect(int key, RynRect value)
{
    if (key == kSourceRect) {
        m_source = value;
        return kRynOk;
    }
    if (key == kTargetRect) {
        m_target = value;
        return kRynOk;
    }
    return kRynNotSupported;
}

int RynDataScale::QueryTypeRect(int key, RynRect* value)
{
    if (!value || (key != kSourceRect && key != kTargetRect))
        return kRynNotSupported;
    *value = key == kSourceRect ? m_source : m_target;
    return kRynOk;
}

int RynDataScale::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    const int i = FlagIndex(key);
    if (i < 0)
        return kRynNotSupported;
    m_flags[i] = value != 0;
    return kRynOk;
}

int RynDataScale::QueryType64(int key, int64_t* value)
{
    if (key == kTimeStamp)
        return RynData::QueryType64(key, value);
    const int i = FlagIndex(key);
    if (i < 0 || !value)
        return kRynNotSupported;
    *value = m_flags[i] ? 1 : 0;
    return kRynOk;
}

int RynDataScale::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataScale*>(source);
    auto* to = dynamic_cast<RynDataScale*>(target);
    if (!from || !to)
        return kRynNotSupported;
    if (from == to)
        return kRynOk;
    // The count must match the size of m_flags and the slots FlagIndex hands out.
    for (int i = 0; i < 6; ++i)
        to->m_flags[i] = from->m_flags[i];
    to->m_source = from->m_source;
    to->m_target = from->m_target;
    return kRynOk;
}

void RynDataScale::Reset()
{
    SetName("RynDataScale");
    for (bool& f : m_flags)
        f = false;
}
