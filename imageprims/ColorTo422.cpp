// BGR and BGRA to packed 4:2:2 Y'CbCr (BT.601 and BT.709, limited range).
//
// Chroma of each pixel pair is taken from the mean of the two pixels, i.e.
// sited midway between them; this is the plain two-tap decimation that avoids
// the aliasing of keeping only the first pixel. An odd ROI width leaves the
// last column unconverted and answers the impStsDoubleSize warning.
#include "imageprims/Layout422.h"
#include "imageprims/PrimCommon.h"
#include "imageprims/YccMatrix.h"

namespace {

using imp::YccMatrix;

template <int SrcBpp, bool CbFirst>
ImpStatus bgrTo422(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi,
                   const YccMatrix& matrix) {
  using lay = imp::Order422<CbFirst>;
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, SrcBpp, dst, dstStep, 2, roi)) return s;
  if (roi.width < 2) return impStsSizeErr;
  const int pairs = roi.width / 2;
  constexpr int sh = YccMatrix::kShift;
  const int yOff = (16 << sh) + (1 << (sh - 1));
  const int cOff = (128 << (sh + 1)) + (1 << sh);
  imp::forRows(roi.height, roi.width, [&](int y) {
    // A local copy: byte stores may alias anything, a local cannot be hit.
    const YccMatrix m = matrix;
    const int n = pairs;
    const uint8_t* __restrict row = imp::rowAt(src, srcStep, y);
    uint8_t* __restrict out = imp::rowAt(dst, dstStep, y);
    for (int i = 0; i < n; ++i) {
      const uint8_t* s = row + 2 * SrcBpp * i;
      uint8_t* d = out + 4 * i;
      const int b0 = s[0], g0 = s[1], r0 = s[2];
      const int b1 = s[SrcBpp], g1 = s[SrcBpp + 1], r1 = s[SrcBpp + 2];
      const int rs = r0 + r1, gs = g0 + g1, bs = b0 + b1;
      d[lay::y0] = static_cast<uint8_t>((m.yr * r0 + m.yg * g0 + m.yb * b0 + yOff) >> sh);
      d[lay::y1] = static_cast<uint8_t>((m.yr * r1 + m.yg * g1 + m.yb * b1 + yOff) >> sh);
      d[lay::cb] = imp::satInt8((m.cbr * rs + m.cbg * gs + m.cbb * bs + cOff) >> (sh + 1));
      d[lay::cr] = imp::satInt8((m.crr * rs + m.crg * gs + m.crb * bs + cOff) >> (sh + 1));
    }
  });
  return (roi.width & 1) ? impStsDoubleSize : impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus BGRToCbYCr422_709HDTV_8u_AC4C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                     ImpSize roi) {
  return bgrTo422<4, true>(pSrc, srcStep, pDst, dstStep, roi, YccMatrix::bt709());
}

IMP_EXPORT ImpStatus BGRToCbYCr422_709HDTV_8u_C3C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    ImpSize roi) {
  return bgrTo422<3, true>(pSrc, srcStep, pDst, dstStep, roi, YccMatrix::bt709());
}

IMP_EXPORT ImpStatus BGRToCbYCr422_8u_AC4C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                             ImpSize roi) {
  return bgrTo422<4, true>(pSrc, srcStep, pDst, dstStep, roi, YccMatrix::bt601());
}

IMP_EXPORT ImpStatus BGRToYCbCr422_8u_AC4C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                             ImpSize roi) {
  return bgrTo422<4, false>(pSrc, srcStep, pDst, dstStep, roi, YccMatrix::bt601());
}

IMP_EXPORT ImpStatus BGRToYCbCr422_8u_C3C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi) {
  return bgrTo422<3, false>(pSrc, srcStep, pDst, dstStep, roi, YccMatrix::bt601());
}
