// Preview window description: six values and two flags.
#include "media/core/data/RynDataWindow.h"

// Stores six numbers in one array and two flags beside it, all set and read by key without range
// checks. The time stamp goes through the base class, in Copy as well.
RynDataWindow::RynDataWindow()
{
    SetName("RynDataWindow");
}

int RynDataWindow::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    if (key >= kWindow && key <= kValue6) {
        // Keys 1 to 6 map to elements 0 to 5, so the enum values must stay consecutive and match
        // the array size.
        m_values[key - 1] = value;
        return kRynOk;
    }
    // A nonzero value sets the flag, so 5 reads back as 1.
    if (key == kFlag7 || key == kFlag8) {
        (key == kFlag7 ? m_flag7 : m_flag8) = value != 0;
        return kRynOk;
    }
    return kRynNotSupported;
}

int RynDataWindow::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kTimeStamp)
        return RynData::QueryType64(key, value);
    if (key >= kWindow && key <= kValue6) {
        *value = m_values[key - 1];
        return kRynOk;
    }
    if (key == kFlag7 || key == kFlag8) {
        *value = (key == kFlag7 ? m_flag7 : m_flag8) ? 1 : 0;
        return kRynOk;
    }
    return kRynNotSupported;
}

int RynDataWindow::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataWindow*>(source);
    auto* to = dynamic_cast<RynDataWindow*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    for (int i = 0; i < 6; ++i)
        to->m_values[i] = from->m_values[i];
    to->m_flag7 = from->m_flag7;
    to->m_flag8 = from->m_flag8;
    return kRynOk;
}
