// BGR and BGRA to packed 4:2:2 Y'CbCr (BT.601 and BT.709, limited range).
//
// Chroma of each pixel pair is taken from the mean of the two pixels, i.e.
// sited midway between them; this is the plain two-tap decimation that avoids
// the aliasing of keeping only the first pixel. An odd ROI width leaves the
// last column unconverted and answers the impStsDoubleSize warning. The
// arithmetic (fixed point, 16 fraction bits) is in the row kernels.
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"
#include "imageprims/YccMatrix.h"

namespace {

using imp::YccMatrix;

template <int SrcBpp, bool CbFirst>
ImpStatus bgrTo422(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi,
                   const YccMatrix& matrix) {
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, SrcBpp, dst, dstStep, 2, roi)) return s;
  if (roi.width < 2) return impStsSizeErr;
  const int pairs = roi.width / 2;
  const imp::RowKernels& k = imp::activeKernels();
  imp::forBands(roi.height, roi.width, [&](int y0, int y1) {
    k.to422(imp::rowAt(src, srcStep, y0), srcStep, imp::rowAt(dst, dstStep, y0), dstStep, pairs, y1 - y0, SrcBpp,
            CbFirst, matrix);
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
