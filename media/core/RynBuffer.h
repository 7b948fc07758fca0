// An owned block of bytes aligned to 4,096 bytes, the alignment that
// unbuffered file I/O and device DMA need (blocks of 2 MiB or more to
// 2 MiB, so that large pages the system gives unasked cover them whole).
// An allocation failure leaves a null data pointer; owners check it.
#pragma once

#include <cstdint>

class RynBuffer {
public:
    static constexpr uint32_t kAlignment = 4096;
    static constexpr uint32_t kLargePage = 2u << 20;

    RynBuffer();
    explicit RynBuffer(uint32_t size);
    RynBuffer(const RynBuffer&) = delete;
    RynBuffer& operator=(const RynBuffer&) = delete;
    virtual ~RynBuffer();

    // Grows (without keeping the contents) only when the capacity is short.
    void Resize(uint32_t size);
    void Resize(uint32_t size, uint32_t ignored);
    // Always replaces the block by one of exactly size bytes.
    void Reallocate(uint32_t size);
    // Exchanges the two blocks (no bytes copied).
    void Swap(RynBuffer& other);

    uint8_t* data;
    uint32_t size;        // bytes in use
    uint32_t capacity;    // bytes allocated
    uint32_t alignment;

private:
    void Allocate(uint32_t bytes);
    void Free();
};
