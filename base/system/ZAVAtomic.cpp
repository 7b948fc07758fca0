#include "base/system/ZAVAtomic.h"

// Wrapping past INT32_MAX is expected (the debug ring's counter does), so the
// arithmetic is done on the unsigned representation.
int32_t ZAVAtomic::Increment(int32_t* value) {
  if (value == nullptr) return 0;
  auto* u = reinterpret_cast<uint32_t*>(value);
  return static_cast<int32_t>(__atomic_add_fetch(u, 1u, __ATOMIC_SEQ_CST));
}

int32_t ZAVAtomic::Decrement(int32_t* value) {
  if (value == nullptr) return 0;
  auto* u = reinterpret_cast<uint32_t*>(value);
  return static_cast<int32_t>(__atomic_sub_fetch(u, 1u, __ATOMIC_SEQ_CST));
}
