#include "simboard/ZAVSimCopy.h"

#include <immintrin.h>

#include <cstring>

namespace {

__attribute__((target("avx2"))) void Stream(uint8_t* to, const uint8_t* from, size_t bytes) {
  // Whole 32-byte stores from the first 32-byte boundary of the target on;
  // the head and the tail through memcpy.
  const size_t head = (32 - (reinterpret_cast<uintptr_t>(to) & 31)) & 31;
  std::memcpy(to, from, head);
  size_t i = head;
  for (; i + 128 <= bytes; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 96));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i), a);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i + 32), b);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i + 64), c);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i + 96), d);
  }
  // The streamed lines reach memory before the board's lock is let go
  // and another process reads them.
  _mm_sfence();
  std::memcpy(to + i, from + i, bytes - i);
}

}  // namespace

void ZAVSimCopy::IntoBoard(uint8_t* to, const uint8_t* from, size_t bytes) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (bytes < kStreamingBytes || !avx2) {
    std::memcpy(to, from, bytes);
    return;
  }
  Stream(to, from, bytes);
}
