// Frame buffers that start on a page, as the system's own do (RynBuffer):
// every benchmark row, ours and the peers', reads and writes frames placed
// alike. With Large, frames of 2 MiB or more sit on a 2 MiB boundary in
// whole 2 MiB spans, as RynBuffer's do, and are asked to be backed by large
// pages, as RynBuffer's are where the kernel gives them unasked
// (SystemFrameBytes). Asking is the benchmark's to do, not the program's: a
// first touch then waits for compaction, which a benchmark warms up past.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

template <class T, bool Large = false>
struct PageAligned {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = PageAligned<U, Large>;
  };
  static constexpr size_t kPage = 4096, kLargePage = size_t{2} << 20;
  PageAligned() = default;
  template <class U>
  PageAligned(const PageAligned<U, Large>&) {}
  T* allocate(size_t n) {
    const size_t unit = Large && n * sizeof(T) >= kLargePage ? kLargePage : kPage;
    const size_t bytes = (n * sizeof(T) + unit - 1) / unit * unit;
    void* p = std::aligned_alloc(unit, bytes);
    if (!p) throw std::bad_alloc();
    if (unit == kLargePage) madvise(p, bytes, MADV_HUGEPAGE);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
};
template <class T, class U, bool L>
bool operator==(const PageAligned<T, L>&, const PageAligned<U, L>&) {
  return true;
}
template <class T, class U, bool L>
bool operator!=(const PageAligned<T, L>&, const PageAligned<U, L>&) {
  return false;
}
using FrameBytes = std::vector<uint8_t, PageAligned<uint8_t>>;
using SystemFrameBytes = std::vector<uint8_t, PageAligned<uint8_t, true>>;
