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
    case 0:
        return RynData::SetType64(key, value);
    case 1:
        if (value > kMaxCommand) {
            p.command = 0;
            return 8;
        }
        p.command = value;
        return 0;
    case 2: p.arg1 = value; return 0;
    case 3: p.arg2 = value; return 0;
    case 4: p.speed = value; return 0;
    case 6: p.mode = static_cast<int32_t>(value < 0 ? 0 : (value > 6 ? 6 : value)); return 0;
    case 8: p.arg8 = value; return 0;
    case 9: p.arg32 = static_cast<int32_t>(value); return 0;
    case 10: p.arg10 = value; return 0;
    case 11: p.argU32 = static_cast<uint32_t>(value); return 0;
    case 12: p.arg12 = value; return 0;
    case 13: p.arg13 = value; return 0;
    default: return 3;
    }
}

int RynDataControl::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case 0: return RynData::QueryType64(key, value);
    case 1: *value = p.command; return 0;
    case 2: *value = p.arg1; return 0;
    case 3: *value = p.arg2; return 0;
    case 4: *value = p.speed; return 0;
    case 6: *value = p.mode; return 0;
    case 8: *value = p.arg8; return 0;
    case 9: *value = p.arg32; return 0;
    case 10: *value = p.arg10; return 0;
    case 11: *value = p.argU32; return 0;
    case 12: *value = p.arg12; return 0;
    case 13: *value = p.arg13; return 0;
    default: return 3;
    }
}

int RynDataControl::QueryValue64(int key, int64_t* value)
{
    return QueryType64(key, value);
}

int RynDataControl::SetTypePath(int key, const RynPath* value)
{
    if (key != 7 || !value)
        return 3;
    if (value != &m_payload->path)
        m_payload->path = *value;
    return 0;
}

int RynDataControl::QueryTypePath(int key, RynPath* value)
{
    if (key != 7 || !value)
        return 3;
    *value = m_payload->path;
    return 0;
}

int RynDataControl::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != 5 || !value)
        return 3;
    *value = m_payload->timeBase;
    return 0;
}

int RynDataControl::SetTimeBase(int key, const ZAVTimeBase* value)
{
    if (key != 5 || !value)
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
