// Interlocked counters, safe between threads and, for counters in shared
// memory, between processes.
#pragma once

#include <cstdint>

class ZAVAtomic {
 public:
  // Add or subtract 1 and answer the new value (0 for a null pointer).
  static int32_t Increment(int32_t* value);
  static int32_t Decrement(int32_t* value);
};
