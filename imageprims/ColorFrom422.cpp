// Packed 4:2:2 Y'CbCr (BT.601 and BT.709, limited range) to BGR and BGRA.
//
// Both pixels of a pair use the pair's one Cb and Cr (sample replication).
// The four-channel forms write the given alpha. An odd ROI width leaves the
// last column unwritten and answers the impStsDoubleSize warning.
#include "imageprims/Layout422.h"
#include "imageprims/PrimCommon.h"
#include "imageprims/YccMatrix.h"

#include <algorithm>

namespace {

using imp::YccMatrix;

// Branch-free saturation: random pictures make clamping branches mispredict.
inline uint8_t clamp8(int v) {
  v &= ~(v >> 31);
  return static_cast<uint8_t>(v | ((255 - v) >> 31));
}

template <int DstBpp, bool CbFirst>
ImpStatus yccToBgr(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, uint8_t alpha,
                   const YccMatrix& matrix) {
  using lay = imp::Order422<CbFirst>;
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, 2, dst, dstStep, DstBpp, roi)) return s;
  if (roi.width < 2) return impStsSizeErr;
  const int pairs = roi.width / 2;
  constexpr int sh = YccMatrix::kShift;
  const int half = 1 << (sh - 1);
  imp::forRows(roi.height, roi.width, [&](int y) {
    // A local copy: byte stores may alias anything, a local cannot be hit.
    const YccMatrix m = matrix;
    const uint8_t a = alpha;
    const int n = pairs;
    const uint8_t* __restrict s = imp::rowAt(src, srcStep, y);
    uint8_t* __restrict d = imp::rowAt(dst, dstStep, y);
    // Straight-line body over whole pairs, so that the compiler can
    // vectorise across pairs.
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = s + 4 * i;
      uint8_t* q = d + 2 * DstBpp * i;
      const int cb = p[lay::cb] - 128, cr = p[lay::cr] - 128;
      const int rc = m.rcr * cr + half;
      const int gc = half - m.gcb * cb - m.gcr * cr;
      const int bc = m.bcb * cb + half;
      const int y0 = m.ky * (p[lay::y0] - 16), y1 = m.ky * (p[lay::y1] - 16);
      q[0] = clamp8((y0 + bc) >> sh);
      q[1] = clamp8((y0 + gc) >> sh);
      q[2] = clamp8((y0 + rc) >> sh);
      if (DstBpp == 4) q[3] = a;
      q[DstBpp + 0] = clamp8((y1 + bc) >> sh);
      q[DstBpp + 1] = clamp8((y1 + gc) >> sh);
      q[DstBpp + 2] = clamp8((y1 + rc) >> sh);
      if (DstBpp == 4) q[DstBpp + 3] = a;
    }
  });
  return (roi.width & 1) ? impStsDoubleSize : impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    ImpSize roi) {
  return yccToBgr<3, true>(pSrc, srcStep, pDst, dstStep, roi, 0, YccMatrix::bt709());
}

IMP_EXPORT ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    ImpSize roi, uint8_t alpha) {
  return yccToBgr<4, true>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt709());
}

IMP_EXPORT ImpStatus CbYCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi, uint8_t alpha) {
  return yccToBgr<4, true>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt601());
}

IMP_EXPORT ImpStatus YCbCr422ToBGR_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi) {
  return yccToBgr<3, false>(pSrc, srcStep, pDst, dstStep, roi, 0, YccMatrix::bt601());
}

IMP_EXPORT ImpStatus YCbCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi, uint8_t alpha) {
  return yccToBgr<4, false>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt601());
}
