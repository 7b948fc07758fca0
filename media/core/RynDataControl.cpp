/*
 * Stores a command and its arguments in a heap-allocated Payload, reached by key. Numbers go
 * through the 64-bit setter and query, while the path and the time base have their own typed
 * pairs. Both convenience constructors first build a default record and then set keys on it, and
 * Init can return an object to that state. Copy duplicates the whole payload, so sender and
 * receiver can each change their own record.
 */
#include "media/core/RynDataControl.h"

RynDataControl::RynDataControl() : m_payload(nullptr)
{
    Init();
}

RynDataControl::RynDataControl(int key, int64_t value) : RynDataControl()
{
    // The delegated constructor has already created the payload that SetType64 writes into. Keys
    // not named here keep their defaults, such as speed 100.
    SetType64(key, value);
}

RynDataControl::RynDataControl(int key1, int64_t value1, int key2, int64_t value2) : RynDataControl()
{
    SetType64(key1, value1);
    // Applied second, so if both keys are the same, this value wins.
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
            // Clears the old command, so a receiver that reads the record after a refused code,
            // say 43, finds 0 and not the previous command.
            p.command = 0;
            return kRynOutOfRange;
        }
        p.command = value;
        return kRynOk;
    case kArgument: p.arg1 = value; return kRynOk;
    case kArgument2: p.arg2 = value; return kRynOk;
    case kSpeed: p.speed = value; return kRynOk;
    // Clamps while the value is still 64-bit, then narrows: -1 becomes 0 and 9 becomes 6.
    // Narrowing first could wrap a large value into the valid range.
    case kMode: p.mode = static_cast<int32_t>(value < 0 ? 0 : (value > 6 ? 6 : value)); return kRynOk;
    case kArgument8: p.arg8 = value; return kRynOk;
    case kArgument32: p.arg32 = static_cast<int32_t>(value); return kRynOk;
    case kArgument10: p.arg10 = value; return kRynOk;
    // Stored modulo 2^32, so -1 reads back through QueryType64 as 4294967295.
    case kArgumentU32: p.argU32 = static_cast<uint32_t>(value); return kRynOk;
    case kArgument12: p.arg12 = value; return kRynOk;
    case kArgument13: p.arg13 = value; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataControl::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kCommand: *value = p.command; return kRynOk;
    case kArgument: *value = p.arg1; return kRynOk;
    case kArgument2: *value = p.arg2; return kRynOk;
    case kSpeed: *value = p.speed; return kRynOk;
    case kMode: *value = p.mode; return kRynOk;
    case kArgument8: *value = p.arg8; return kRynOk;
    case kArgument32: *value = p.arg32; return kRynOk;
    case kArgument10: *value = p.arg10; return kRynOk;
    case kArgumentU32: *value = p.argU32; return kRynOk;
    case kArgument12: *value = p.arg12; return kRynOk;
    case kArgument13: *value = p.arg13; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataControl::QueryValue64(int key, int64_t* value)
{
    return QueryType64(key, value);
}

int RynDataControl::SetTypePath(int key, const RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    // Skips the assignment when the caller passes this object's own stored path.
    if (value != &m_payload->path)
        m_payload->path = *value;
    return kRynOk;
}

int RynDataControl::QueryTypePath(int key, RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    *value = m_payload->path;
    return kRynOk;
}

int RynDataControl::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kTimeBase || !value)
        return kRynNotSupported;
    *value = m_payload->timeBase;
    return kRynOk;
}

int RynDataControl::SetTimeBase(int key, const ZAVTimeBase* value)
{
    if (key != kTimeBase || !value)
        return kRynNotSupported;
    m_payload->timeBase = *value;
    return kRynOk;
}

int RynDataControl::Copy(RynData* source, RynData* target)
{
    // The casts yield null for a null pointer or another type, so both objects are checked before
    // either is changed.
    auto* from = dynamic_cast<RynDataControl*>(source);
    auto* to = dynamic_cast<RynDataControl*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
