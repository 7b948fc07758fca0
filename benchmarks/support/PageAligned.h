// Frame buffers that start on a page, as the system's own do (RynBuffer):
// every benchmark row, ours and the peers', reads and writes frames placed
// alike.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

template <class T>
struct PageAligned {
  using value_type = T;
  PageAligned() = default;
  template <class U>
  PageAligned(const PageAligned<U>&) {}
  T* allocate(size_t n) {
    const size_t bytes = (n * sizeof(T) + 4095) / 4096 * 4096;
    void* p = std::aligned_alloc(4096, bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
};
template <class T, class U>
bool operator==(const PageAligned<T>&, const PageAligned<U>&) {
  return true;
}
template <class T, class U>
bool operator!=(const PageAligned<T>&, const PageAligned<U>&) {
  return false;
}
using FrameBytes = std::vector<uint8_t, PageAligned<uint8_t>>;
