// Helpers shared by the primitives: argument checks in one order (pointers,
// then sizes, then steps), rounding and saturation, and the row loop that
// spreads large images over the shared work pool's threads.
#ifndef IMAGEPRIMS_PRIMCOMMON_H
#define IMAGEPRIMS_PRIMCOMMON_H

#include "imageprims/ImagePrims.h"
#include "base/common/ZAVWorkPool.h"

#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace imp {

// Threads a call may use in all, the caller included: the OpenMP thread
// limit of the calling thread (OMP_NUM_THREADS, omp_set_num_threads).
inline int threadLimit() { return omp_get_max_threads(); }

// Rows are split over threads only when an image is large enough for the
// threads to pay for their start.
constexpr long kParallelPixels = 1 << 16;

// Runs body(y0, y1) over bands of rows that cover [0, rows); spread over
// the work pool for large images, in bands of about kParallelPixels / 8
// pixels.
template <typename Body>
inline void forBands(int rows, long pixelsPerRow, Body body) {
  const long total = static_cast<long>(rows) * pixelsPerRow;
  if (total < kParallelPixels || rows < 2) {
    if (rows > 0) body(0, rows);
    return;
  }
  const long perChunk = (kParallelPixels / 8) / (pixelsPerRow > 0 ? pixelsPerRow : 1);
  const int chunk = static_cast<int>(perChunk < 1 ? 1 : perChunk);
  const int chunks = (rows + chunk - 1) / chunk;
  const long want = total / (kParallelPixels / 2);
  const int limit = threadLimit();
  const int threads = static_cast<int>(want < limit ? want : limit);
  // On one thread, one call: the kernels' per-call set-up is paid once.
  if (threads <= 1) {
    body(0, rows);
    return;
  }
  ZAVWorkPool::Run(chunks, threads - 1, [&](int c) {
    const int y1 = (c + 1) * chunk < rows ? (c + 1) * chunk : rows;
    body(c * chunk, y1);
  });
}

// Runs body(y) for y in [0, rows), as forBands.
template <typename Body>
inline void forRows(int rows, long pixelsPerRow, Body body) {
  forBands(rows, pixelsPerRow, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) body(y);
  });
}

inline bool validSize(ImpSize s) { return s.width > 0 && s.height > 0; }

// A step must hold one row of the ROI; steps are positive.
inline bool validStep(int step, int width, int bytesPerPixel) {
  return step > 0 && static_cast<long>(step) >= static_cast<long>(width) * bytesPerPixel;
}

// Status of the common src/dst/size/step checks; 0 when all pass.
inline ImpStatus checkSrcDst(const void* src, int srcStep, int srcBpp, const void* dst, int dstStep,
                             int dstBpp, ImpSize roi) {
  if (!src || !dst) return impStsNullPtrErr;
  if (!validSize(roi)) return impStsSizeErr;
  if (!validStep(srcStep, roi.width, srcBpp) || !validStep(dstStep, roi.width, dstBpp))
    return impStsStepErr;
  return impStsNoErr;
}

template <typename T>
inline T* rowAt(T* base, int step, int y) {
  return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(base) + static_cast<ptrdiff_t>(step) * y);
}

// Round to nearest (halves up) and saturate into 0..255.
inline uint8_t sat8(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 254.5) return 255;
  return static_cast<uint8_t>(v + 0.5);
}
inline uint8_t sat8f(float v) {
  v = v > 0.0f ? v : 0.0f;  // also maps NaN to 0
  v = v < 255.0f ? v : 255.0f;
  return static_cast<uint8_t>(static_cast<int>(v + 0.5f));
}
inline uint16_t sat16f(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 65534.5f) return 65535;
  return static_cast<uint16_t>(v + 0.5f);
}
// Branch-free saturation of an int into 0..255.
inline uint8_t satInt8(int v) {
  v &= ~(v >> 31);
  return static_cast<uint8_t>(v | ((255 - v) >> 31));
}

}  // namespace imp

#define IMP_EXPORT extern "C" IMP_API

#endif
