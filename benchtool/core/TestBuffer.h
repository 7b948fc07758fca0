// TestBuffer: a 4096-byte aligned host buffer filled with one 32-bit word, as
// the disk and device testers move it (aligned for unbuffered I/O and DMA).
#pragma once

#include <cstddef>
#include <cstdint>

class TestBuffer
{
public:
    TestBuffer() = default;
    ~TestBuffer();
    TestBuffer(const TestBuffer &) = delete;
    TestBuffer &operator=(const TestBuffer &) = delete;

    bool allocate(uint32_t bytes, uint32_t alignment = 4096);
    // Fills bytes / 4 words with `word` in machine byte order.
    void fill(uint32_t word);
    void release();

    void *data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    void *m_data = nullptr;
    uint32_t m_size = 0;
};
