// Heap blocks and a plain word-then-byte copy for non-overlapping blocks.
#include "deckcontrol/kqOSMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void* kqOSAlloc(size_t size)
{
    if (size == SIZE_MAX)
        return nullptr;
    return std::malloc(size + 1);
}

void kqOSFree(void* block)
{
    std::free(block);
}

void kqOSMemCopy(void* destination, const void* source, size_t count)
{
    if (!destination || !source || count == 0)
        return;
    // Words first, then the last one to three bytes; memcpy keeps this free of
    // alignment faults whatever the addresses.
    size_t words = count / 4;
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    std::memcpy(d, s, words * 4);
    std::memcpy(d + words * 4, s + words * 4, count - words * 4);
}
