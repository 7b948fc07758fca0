// Aligned heap blocks for frame and audio buffers, and named shared sections
// that several processes map at once (the debug ring is one).
#pragma once

#include <cstddef>

class ZAVMemory {
 public:
  // alignment is a power of two; null (and a report) on failure.
  static void* AllocateAligned(size_t size, size_t alignment);
  static void FreeAligned(void* address);
  // Maps the section "Global\<name>", created zero-filled when new. size is
  // rounded up to whole 4,096-byte pages; on success it is replaced by the
  // size of the view. A name already mapped by this process is shared (and
  // counted) whatever size is asked.
  static void* AllocateShared(size_t* size, const char* name);
  // Gives back one reference; the last one unmaps the view.
  static void FreeShared(void* address);
};
