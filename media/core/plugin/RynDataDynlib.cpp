// The plug-in library path value.
#include "media/core/plugin/RynDataDynlib.h"

RynDataDynlib::RynDataDynlib()
{
    Init();
}

RynDataDynlib::~RynDataDynlib() = default;

void RynDataDynlib::Init()
{
    SetName("RynDataDynlib");
    m_path.Clear();
}

// Only kPath with a non-null value is taken; key 0, kTimeStamp, is refused here as well and leaves
// the stored path as it was.
int RynDataDynlib::SetTypePath(int key, const RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    m_path = *value;
    return kRynOk;
}

int RynDataDynlib::QueryTypePath(int key, RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    *value = m_path;
    return kRynOk;
}

int RynDataDynlib::Copy(RynData* source, RynData* target)
{
    // The cast gives null both for a null pointer and for an object of another class, so one test
    // refuses either before anything is copied.
    auto* from = dynamic_cast<RynDataDynlib*>(source);
    auto* to = dynamic_cast<RynDataDynlib*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from != to)
        to->m_path = from->m_path;
    return kRynOk;
}
