// Heap blocks of the deck-control library: one spare byte beyond each request
// so that texts copied into a block of their length always have room for a
// terminating zero.
#pragma once

#include <cstddef>

void* kqOSAlloc(size_t size);
void kqOSFree(void* block);
void kqOSMemCopy(void* destination, const void* source, size_t count);
