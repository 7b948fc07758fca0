#include "media/core/RynDataControl.h"

RynDataControl::RynDataControl() : m_payload(nullptr)
{
    Init();
}

RynDataControl::RynDataControl(int key, int64_t value) : RynDataControl()
{
    SetType64(key, value);
}

RynDataControl::RynDataControl(int key1, int64_t value1, int key2, int64_t value2) : RynDataControl()
{
    SetType64(key1, value1);
    SetType64(key2, value2);
}

RynDataControl::~RynDataControl()
{
    delete m_payload;
}

void RynDataControl::Init()
{
    SetName("RynDataControl");
    delete m_payload;
    m_payload = new Payload;
}

int RynDataControl::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp:
        return RynData::SetType64(key, value);
    case kCommand:
        if (value > kMaxCommand) {
            p.command = 0;
            return 8;
        }
        p.command = value;
        return 0;
    case kArgument: p.arg1 = value; return 0;
    case kArgument2: p.arg2 = value; return 0;
    case kSpeed: p.speed = value; return 0;
    case kMode: p.mode = static_cast<int32_t>(value < 0 ? 0 : (value > 6 ? 6 : value)); return 0;
    case kArgument8: p.arg8 = value; return 0;
    case kArgument32: p.arg32 = static_cast<int32_t>(value); return 0;
    case kArgument10: p.arg10 = value; return 0;
    case kArgumentU32: p.argU32 = static_cast<uint32_t>(value); return 0;
    case kArgument12: p.arg12 = value; return 0;
    case kArgument13: p.arg13 = value; return 0;
    default: return 3;
    }
}

int RynDataControl::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kCommand: *value = p.command; return 0;
    case kArgument: *value = p.arg1; return 0;
    case kArgument2: *value = p.arg2; return 0;
    case kSpeed: *value = p.speed; return 0;
    case kMode: *value = p.mode; return 0;
    case kArgument8: *value = p.arg8; return 0;
    case kArgument32: *value = p.arg32; return 0;
    case kArgument10: *value = p.arg10; return 0;
    case kArgumentU32: *value = p.argU32; return 0;
    case kArgument12: *value = p.arg12; return 0;
    case kArgument13: *value = p.arg13; return 0;
    default: return 3;
    }
}

int RynDataControl::QueryValue64(int key, int64_t* value)
{
    return QueryType64(key, value);
}

int RynDataControl::SetTypePath(int key, const RynPath* value)
{
    if (key != kPath || !value)
        return 3;
    if (value != &m_payload->path)
        m_payload->path = *value;
    return 0;
}

int RynDataControl::QueryTypePath(int key, RynPath* value)
{
    if (key != kPath || !value)
        return 3;
    *value = m_payload->path;
    return 0;
}

int RynDataControl::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kTimeBase || !value)
        return 3;
    *value = m_payload->timeBase;
    return 0;
}

int RynDataControl::SetTimeBase(int key, const ZAVTimeBase* value)
{
    if (key != kTimeBase || !value)
        return 3;
    m_payload->timeBase = *value;
    return 0;
}

int RynDataControl::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataControl*>(source);
    auto* to = dynamic_cast<RynDataControl*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return 0;
}
