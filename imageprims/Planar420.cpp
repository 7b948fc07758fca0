// Packed 4:2:2 to planar 4:2:0 and back. The planes are given in the order
// Y, Cr, Cb; chroma planes are half the width and half the height.
//
// 4:2:2 to 4:2:0 decimates chroma vertically by the rounded mean of each pair
// of lines ((a + b + 1) / 2), which keeps the chroma sited midway between
// them, as MPEG 4:2:0 expects. 4:2:0 to 4:2:2 repeats each chroma line for
// its two lines. Only whole 2x2 cells are converted: an odd width or height
// leaves the last column or line unwritten and answers impStsDoubleSize.
// The rows go through the row kernels (AVX2 or AVX-512 where there); a
// packed destination too large for the cache is written with streaming
// stores (imp::streamingRows).
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"

#include <xmmintrin.h>

namespace {

ImpStatus check420(const void* packed, int packedStep, const void* const planes[3], const int planeSteps[3],
                   ImpSize roi) {
  if (!packed || !planes || !planeSteps || !planes[0] || !planes[1] || !planes[2]) return impStsNullPtrErr;
  if (!imp::validSize(roi) || roi.width < 2 || roi.height < 2) return impStsSizeErr;
  const int w = roi.width & ~1;
  if (!imp::validStep(packedStep, w, 2) || !imp::validStep(planeSteps[0], w, 1) ||
      !imp::validStep(planeSteps[1], w / 2, 1) || !imp::validStep(planeSteps[2], w / 2, 1))
    return impStsStepErr;
  return impStsNoErr;
}

ImpStatus oddStatus(ImpSize roi) { return ((roi.width | roi.height) & 1) ? impStsDoubleSize : impStsNoErr; }

template <bool CbFirst>
ImpStatus packedTo420(const uint8_t* src, int srcStep, uint8_t* dst[3], const int dstStep[3], ImpSize roi) {
  const void* planes[3] = {dst ? dst[0] : nullptr, dst ? dst[1] : nullptr, dst ? dst[2] : nullptr};
  if (ImpStatus s = check420(src, srcStep, dst ? planes : nullptr, dstStep, roi)) return s;
  const int pairs = roi.width / 2;
  const imp::RowKernels& k = imp::activeKernels();
  imp::forRows(roi.height / 2, 2L * roi.width, [&](int j) {
    k.to420(imp::rowAt(src, srcStep, 2 * j), imp::rowAt(src, srcStep, 2 * j + 1), imp::rowAt(dst[0], dstStep[0], 2 * j),
            imp::rowAt(dst[0], dstStep[0], 2 * j + 1), imp::rowAt(dst[2], dstStep[2], j),
            imp::rowAt(dst[1], dstStep[1], j), pairs, CbFirst);
  });
  return oddStatus(roi);
}

template <bool CbFirst>
ImpStatus planarTo422(const uint8_t* const src[3], const int srcStep[3], uint8_t* dst, int dstStep, ImpSize roi) {
  const void* planes[3] = {src ? src[0] : nullptr, src ? src[1] : nullptr, src ? src[2] : nullptr};
  if (ImpStatus s = check420(dst, dstStep, src ? planes : nullptr, srcStep, roi)) return s;
  const int pairs = roi.width / 2;
  const imp::RowKernels& k = imp::activeKernels();
  // The planes read: the luma and two chroma planes of half its size.
  const int64_t planeBytes = int64_t{3} * (roi.width & ~1) * (roi.height & ~1) / 2;
  const bool stream = imp::streamingRows(dst, dstStep, roi.height, planeBytes);
  imp::forBands(roi.height & ~1, roi.width, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      k.from420(imp::rowAt(src[0], srcStep[0], y), imp::rowAt(src[2], srcStep[2], y / 2),
                imp::rowAt(src[1], srcStep[1], y / 2), imp::rowAt(dst, dstStep, y), pairs, CbFirst, stream);
    if (stream) _mm_sfence();
  });
  return oddStatus(roi);
}

}  // namespace

IMP_EXPORT ImpStatus CbYCr422ToYCrCb420_8u_C2P3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst[3], int dstStep[3],
                                                 ImpSize roi) {
  return packedTo420<true>(pSrc, srcStep, pDst, dstStep, roi);
}

IMP_EXPORT ImpStatus YCbCr422ToYCrCb420_8u_C2P3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst[3], int dstStep[3],
                                                 ImpSize roi) {
  return packedTo420<false>(pSrc, srcStep, pDst, dstStep, roi);
}

IMP_EXPORT ImpStatus YCrCb420ToCbYCr422_8u_P3C2R(const uint8_t* pSrc[3], int srcStep[3], uint8_t* pDst, int dstStep,
                                                 ImpSize roi) {
  return planarTo422<true>(pSrc, srcStep, pDst, dstStep, roi);
}

IMP_EXPORT ImpStatus YCrCb420ToYCbCr422_8u_P3C2R(const uint8_t* pSrc[3], int srcStep[3], uint8_t* pDst, int dstStep,
                                                 ImpSize roi) {
  return planarTo422<false>(pSrc, srcStep, pDst, dstStep, roi);
}
