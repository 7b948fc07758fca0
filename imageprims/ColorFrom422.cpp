// Packed 4:2:2 Y'CbCr (BT.601 and BT.709, limited range) to BGR and BGRA.
//
// Both pixels of a pair use the pair's one Cb and Cr (sample replication).
// The four-channel forms write the given alpha. An odd ROI width leaves the
// last column unwritten and answers the impStsDoubleSize warning. The
// arithmetic (16-bit lanes, within one code of the exact formula) is in the
// row kernels, the same on every processor.
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"
#include "imageprims/YccMatrix.h"

#include <xmmintrin.h>

namespace {

using imp::YccMatrix;

template <int DstBpp, bool CbFirst>
ImpStatus yccToBgr(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, uint8_t alpha,
                   const YccMatrix& matrix) {
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, 2, dst, dstStep, DstBpp, roi)) return s;
  if (roi.width < 2) return impStsSizeErr;
  const int pairs = roi.width / 2;
  const imp::RowKernels& k = imp::activeKernels();
  // A four-byte destination too large for the cache with its source goes
  // around it (imp::streamingRows).
  const bool stream = DstBpp == 4 && imp::streamingRows(dst, dstStep, roi.height, int64_t{2} * roi.width * roi.height);
  imp::forBands(roi.height, roi.width, [&](int y0, int y1) {
    k.from422(imp::rowAt(src, srcStep, y0), srcStep, imp::rowAt(dst, dstStep, y0), dstStep, pairs, y1 - y0, DstBpp,
              CbFirst, alpha, matrix, stream);
    if (stream) _mm_sfence();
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
