// TestBuffer: aligned allocation through the base library.
#include "benchtool/core/TestBuffer.h"

#include "base/system/ZAVMemory.h"

#include <cstring>

TestBuffer::~TestBuffer()
{
    release();
}

bool TestBuffer::allocate(uint32_t bytes, uint32_t alignment)
{
    release();
    if (bytes == 0)
        return false;
    m_data = ZAVMemory::AllocateAligned(bytes, alignment);
    if (!m_data)
        return false;
    m_size = bytes;
    return true;
}

void TestBuffer::fill(uint32_t word)
{
    auto *p = static_cast<uint32_t *>(m_data);
    for (uint32_t i = 0; i < m_size / 4; ++i)
        p[i] = word;
    // A frame size that is not a whole number of words ends in zero bytes.
    std::memset(static_cast<uint8_t *>(m_data) + (m_size & ~3u), 0, m_size & 3u);
}

void TestBuffer::release()
{
    if (m_data)
        ZAVMemory::FreeAligned(m_data);
    m_data = nullptr;
    m_size = 0;
}
