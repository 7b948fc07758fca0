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
    delete m_payload;
    m_payload = new Payload;
}

int RynDataBuffer::SetType64(int key, int64_t value)
{
    switch (key) {
    case kTimeStamp:
        return RynData::SetType64(key, value);
    case kFill:
        if (m_payload->data && m_payload->size > 0)
            memset(m_payload->data, static_cast<int>(value & 0xFF), static_cast<size_t>(m_payload->size));
        return 0;
    case kData:
        m_payload->data = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(value));
        return 0;
    case kSize:
        m_payload->size = value;
        return 0;
    case kTransferred:
        m_payload->transferred = value;
        return 0;
    default:
        return 3;
    }
}

int RynDataBuffer::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    switch (key) {
    case kTimeStamp:
        return RynData::QueryType64(key, value);
    case kData:
        *value = static_cast<int64_t>(reinterpret_cast<intptr_t>(m_payload->data));
        return 0;
    case kSize:
        *value = m_payload->size;
        return 0;
    case kTransferred:
        *value = m_payload->transferred;
        return 0;
    default:
        return 3;
    }
}

int RynDataBuffer::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataBuffer*>(source);
    auto* to = dynamic_cast<RynDataBuffer*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return 0;
}
