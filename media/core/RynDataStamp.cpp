/*
 * Holds one frame stamp and one state code in a heap Payload that the object owns, reached by key
 * through 64-bit setters and getters. The time stamp key is passed on to the base class.
 */
#include "media/core/RynDataStamp.h"

RynDataStamp::RynDataStamp() : m_payload(nullptr)
{
    Init();
}

RynDataStamp::~RynDataStamp()
{
    delete m_payload;
}

void RynDataStamp::Init()
{
    SetName("RynDataStamp");
    delete m_payload;
    m_payload = new Payload;
}

int RynDataStamp::SetType64(int key, int64_t value)
{
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    // Keeps the low 32 bits, so -1 is stored as 4294967295 and a query returns that positive
    // number.
    case kStamp: m_payload->stamp = static_cast<uint32_t>(value); return kRynOk;
    case kState: m_payload->state = static_cast<int32_t>(value); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataStamp::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kStamp: *value = m_payload->stamp; return kRynOk;
    case kState: *value = m_payload->state; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataStamp::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataStamp*>(source);
    auto* to = dynamic_cast<RynDataStamp*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Copies the values into the target's own payload, so the two objects do not share memory.
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
