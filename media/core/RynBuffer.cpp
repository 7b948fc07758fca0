#include "media/core/RynBuffer.h"

#include "base/system/ZAVMemory.h"

RynBuffer::RynBuffer() : data(nullptr), size(0), capacity(0), alignment(kAlignment) {}

RynBuffer::RynBuffer(uint32_t bytes) : data(nullptr), size(0), capacity(0), alignment(kAlignment)
{
    Allocate(bytes);
}

RynBuffer::~RynBuffer()
{
    Free();
}

void RynBuffer::Free()
{
    if (data)
        ZAVMemory::FreeAligned(data);
    data = nullptr;
    capacity = 0;
}

void RynBuffer::Allocate(uint32_t bytes)
{
    Free();
    // A frame-sized block sits on large pages: DMA and direct file reads pin
    // a few of them instead of a page every 4 KiB, and copies through it
    // miss the TLB less.
    constexpr uint32_t kLargePage = 2u << 20;
    if (bytes >= kLargePage) {
        data = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(bytes, kLargePage));
        if (data)
            ZAVMemory::PreferLargePages(data, bytes);
    } else if (bytes > 0) {
        data = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(bytes, kAlignment));
    }
    // A failed allocation leaves no bytes claimed, so nobody trusts a size
    // over a null pointer and the next Resize tries again.
    size = data ? bytes : 0;
    capacity = size;
}

void RynBuffer::Resize(uint32_t bytes)
{
    if (capacity < bytes)
        Allocate(bytes);
    else
        size = bytes;
}

void RynBuffer::Resize(uint32_t bytes, uint32_t)
{
    Resize(bytes);
}

void RynBuffer::Reallocate(uint32_t bytes)
{
    Allocate(bytes);
}
