// Packed 4:2:2 Y'CbCr (BT.601 and BT.709, limited range) to BGR and BGRA.
//
// Both pixels of a pair use the pair's one Cb and Cr (sample replication).
// The four-channel forms write the given alpha. An odd ROI width leaves the
// last column unwritten and answers the impStsDoubleSize warning.
#include "imageprims/Layout422.h"
#include "imageprims/PrimCommon.h"
#include "imageprims/YccMatrix.h"

namespace {

using imp::Layout422;
using imp::YccMatrix;

template <int DstBpp>
ImpStatus yccToBgr(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, uint8_t alpha,
                   const YccMatrix& m, Layout422 lay) {
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, 2, dst, dstStep, DstBpp, roi)) return s;
  if (roi.width < 2) return impStsSizeErr;
  const int pairs = roi.width / 2;
  constexpr int sh = YccMatrix::kShift;
  const int half = 1 << (sh - 1);
  imp::forRows(roi.height, roi.width, [&](int y) {
    const uint8_t* s = imp::rowAt(src, srcStep, y);
    uint8_t* d = imp::rowAt(dst, dstStep, y);
    for (int i = 0; i < pairs; ++i) {
      const int cb = s[lay.cb] - 128, cr = s[lay.cr] - 128;
      const int rc = m.rcr * cr + half;
      const int gc = -m.gcb * cb - m.gcr * cr + half;
      const int bc = m.bcb * cb + half;
      const int ys[2] = {m.ky * (s[lay.y0] - 16), m.ky * (s[lay.y1] - 16)};
      for (int k = 0; k < 2; ++k) {
        d[0] = imp::satInt8((ys[k] + bc) >> sh);
        d[1] = imp::satInt8((ys[k] + gc) >> sh);
        d[2] = imp::satInt8((ys[k] + rc) >> sh);
        if (DstBpp == 4) d[3] = alpha;
        d += DstBpp;
      }
      s += 4;
    }
  });
  return (roi.width & 1) ? impStsDoubleSize : impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    ImpSize roi) {
  return yccToBgr<3>(pSrc, srcStep, pDst, dstStep, roi, 0, YccMatrix::bt709(), imp::kCbYCr422);
}

IMP_EXPORT ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    ImpSize roi, uint8_t alpha) {
  return yccToBgr<4>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt709(), imp::kCbYCr422);
}

IMP_EXPORT ImpStatus CbYCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi, uint8_t alpha) {
  return yccToBgr<4>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt601(), imp::kCbYCr422);
}

IMP_EXPORT ImpStatus YCbCr422ToBGR_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi) {
  return yccToBgr<3>(pSrc, srcStep, pDst, dstStep, roi, 0, YccMatrix::bt601(), imp::kYCbCr422);
}

IMP_EXPORT ImpStatus YCbCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi, uint8_t alpha) {
  return yccToBgr<4>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt601(), imp::kYCbCr422);
}
