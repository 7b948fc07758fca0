#include "media/core/RynBuffer.h"

#include "base/system/ZAVMemory.h"

#include <utility>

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
    if (bytes >= kLargePage) {
        // A frame-sized block starts on a large page and its memory runs to
        // the end of its last one, so that where the kernel backs memory
        // with large pages on its own (transparent huge pages "always") the
        // whole frame gets them: DMA and direct file I/O then pin a few pages
        // instead of one every 4 KiB. It does not ask for them (madvise):
        // with the kernel's default defrag setting that makes the first touch
        // of each page wait for memory compaction, and on a machine whose
        // memory the page cache has fragmented the capture's DMA thread,
        // touching a new frame, stalled for seconds and the board dropped
        // frames.
        const uint64_t whole = (uint64_t(bytes) + kLargePage - 1) / kLargePage * kLargePage;
        data = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(static_cast<size_t>(whole), kLargePage));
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

void RynBuffer::Swap(RynBuffer& other)
{
    std::swap(data, other.data);
    std::swap(size, other.size);
    std::swap(capacity, other.capacity);
    std::swap(alignment, other.alignment);
}
