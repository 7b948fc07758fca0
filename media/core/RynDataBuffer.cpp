/*
 * Carries a pointer, a size and a transferred count between modules through 64-bit keys. The
 * object owns the small Payload record but not the bytes its pointer refers to, so the bytes'
 * owner must keep them alive while they are in use.
 */
#include "media/core/RynDataBuffer.h"

#include <cstring>

RynDataBuffer::RynDataBuffer() : m_payload(nullptr)
{
    Init();
}

RynDataBuffer::~RynDataBuffer()
{
    delete m_payload;
}

void RynDataBuffer::Init()
{
    SetName("RynDataBuffer");
    // Deleting null does nothing, which covers the call from the constructor; a later Init drops
    // the old record and starts from defaults.
    delete m_payload;
    m_payload = new Payload;
}

int RynDataBuffer::SetType64(int key, int64_t value)
{
    switch (key) {
    case kTimeStamp:
        return RynData::SetType64(key, value);
    case kFill:
        // Set the pointer and size first: without them the fill writes nothing, yet still answers
        // kRynOk. Only the low byte counts, so 0x1FF fills with 0xFF.
        if (m_payload->data && m_payload->size > 0)
            memset(m_payload->data, static_cast<int>(value & 0xFF), static_cast<size_t>(m_payload->size));
        return kRynOk;
    case kData:
        m_payload->data = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(value));
        return kRynOk;
    case kSize:
        m_payload->size = value;
        return kRynOk;
    case kTransferred:
        m_payload->transferred = value;
        return kRynOk;
    default:
        return kRynNotSupported;
    }
}

int RynDataBuffer::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp:
        return RynData::QueryType64(key, value);
    case kData:
        *value = static_cast<int64_t>(reinterpret_cast<intptr_t>(m_payload->data));
        return kRynOk;
    case kSize:
        *value = m_payload->size;
        return kRynOk;
    case kTransferred:
        *value = m_payload->transferred;
        return kRynOk;
    default:
        return kRynNotSupported;
    }
}

int RynDataBuffer::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataBuffer*>(source);
    auto* to = dynamic_cast<RynDataBuffer*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Copies the pointer, not the bytes, so both objects then refer to the same block.
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
