// Channel reordering: destination channel i takes source channel order[i].
// The source pixel is read whole before it is written, so the source and the
// destination may be the same buffer. C3C4R: an order entry of 3 writes the
// fill value and an entry above 3 leaves that destination channel as it is.
// AC4R leaves the destination alpha as it is. The rows go through the row
// kernels (one byte shuffle per group of pixels on AVX2), with streaming
// stores for destinations too large for the cache (imp::streamingRows).
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"

#include <xmmintrin.h>

namespace {

template <int SrcBpp, int DstBpp, int NOrder>
ImpStatus swapChannels(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, const int* order,
                       uint8_t fill, int maxIndex) {
  if (!order) return impStsNullPtrErr;
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, SrcBpp, dst, dstStep, DstBpp, roi)) return s;
  imp::SwapSpec spec{SrcBpp, DstBpp, {imp::kKeep, imp::kKeep, imp::kKeep, imp::kKeep}, fill};
  for (int i = 0; i < NOrder; ++i) {
    if (order[i] < 0 || order[i] > maxIndex) return impStsChannelOrderErr;
    // Index SrcBpp names the fill value; beyond it the byte is kept.
    spec.order[i] = order[i] < SrcBpp ? static_cast<int8_t>(order[i]) : order[i] == SrcBpp ? imp::kFill : imp::kKeep;
  }
  // Growing pixels in place would overwrite source bytes not yet read by
  // a vector step; the pixel-by-pixel reference reads each whole first.
  const bool inPlace = static_cast<const void*>(src) == dst;
  const imp::RowKernels& k = SrcBpp != DstBpp && inPlace ? imp::scalarKernels() : imp::activeKernels();
  // Rows written in place are read right before; only a separate
  // destination may go around the caches.
  spec.stream = !inPlace && imp::streamingRows(dst, dstStep, roi.height, int64_t{SrcBpp} * roi.width * roi.height);
  imp::forBands(roi.height, roi.width, [&](int y0, int y1) {
    k.swap(imp::rowAt(src, srcStep, y0), srcStep, imp::rowAt(dst, dstStep, y0), dstStep, roi.width, y1 - y0, spec);
    if (spec.stream) _mm_sfence();
  });
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus SwapChannels_8u_AC4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                          const int dstOrder[3]) {
  return swapChannels<4, 4, 3>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, 0, 2);
}

IMP_EXPORT ImpStatus SwapChannels_8u_C3C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                           const int dstOrder[4], uint8_t val) {
  // Entries above 3 are legal and mean "leave this channel".
  return swapChannels<3, 4, 4>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, val, 0x7fffffff);
}

IMP_EXPORT ImpStatus SwapChannels_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                         const int dstOrder[3]) {
  return swapChannels<3, 3, 3>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, 0, 2);
}

IMP_EXPORT ImpStatus SwapChannels_8u_C4C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                           const int dstOrder[3]) {
  return swapChannels<4, 3, 3>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, 0, 3);
}
