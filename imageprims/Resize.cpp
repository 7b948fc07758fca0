// Resizing of BGR/BGRA images (square-pixel resize with shifts) and of
// packed 4:2:2 images.
//
// Both run the fixed-point resampler (FixedResampler) on the row kernels
// the processor supports; the float Resampler is its reference in tests.
//
// ResizeSqrPixel: pSrc and pDst are the images' origins; destination pixel
// (x, y) of the destination ROI samples the source at
// ((x + 0.5 - xShift) / xFactor - 0.5, (y + 0.5 - yShift) / yFactor - 0.5).
// Only destination pixels whose centres map inside the source ROI are
// written; neighbours past the ROI's edge repeat the edge pixel.
//
// ResizeYUV422 (Y0 Cb Y1 Cr order): pDst is the destination ROI's origin and
// the whole destination ROI is written. Luma is resampled on the pixel grid
// and chroma on the half-width grid of the pairs, both with centre-aligned
// sampling from the source ROI.
#include "imageprims/FixedResampler.h"
#include "imageprims/PrimCommon.h"
#include "imageprims/ResampleAxis.h"
#include "imageprims/RowKernels.h"

#include <algorithm>
#include <new>

namespace {

using imp::ResampleAxis;

bool validFactor(int interpolation, double f) {
  if (!(f > 0.0) || !std::isfinite(f)) return false;
  // Area averaging reduces only, over a bounded footprint.
  if (interpolation == impInterSuper) return f <= 1.0 && f >= 1.0 / 63.0;
  return true;
}

// First and count of destination positions in [dLo, dHi) whose centre maps
// into source pixels [lo, hi].
void writtenRange(double factor, double shift, int lo, int hi, int dLo, int dHi, int& first, int& count) {
  first = dHi;
  int last = dLo - 1;
  for (int d = dLo; d < dHi; ++d) {
    const double c = (d + 0.5 - shift) / factor;
    if (c >= lo && c < hi + 1.0) {
      if (first == dHi) first = d;
      last = d;
    }
  }
  count = first == dHi ? 0 : last - first + 1;
}

template <int Bpp, int Channels>
ImpStatus resizeSqrPixel(const uint8_t* src, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* dst,
                         int dstStep, ImpRect dstRoi, double xFactor, double yFactor, double xShift, double yShift,
                         int interpolation, uint8_t* buffer) {
  if (!src || !dst || !buffer) return impStsNullPtrErr;
  if (!imp::validSize(srcSize) || srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 ||
      dstRoi.height <= 0 || dstRoi.x < 0 || dstRoi.y < 0)
    return impStsSizeErr;
  if (!imp::validStep(srcStep, srcSize.width, Bpp) ||
      static_cast<long>(dstRoi.x) + dstRoi.width > static_cast<long>(dstStep) / Bpp)
    return impStsStepErr;
  if (!ResampleAxis::supported(interpolation)) return impStsInterpolationErr;
  if (!validFactor(interpolation, xFactor) || !validFactor(interpolation, yFactor)) return impStsResizeFactorErr;
  if (!std::isfinite(xShift) || !std::isfinite(yShift)) return impStsBadArgErr;
  // The part of the source ROI inside the image.
  const long sx0 = std::max<long>(srcRoi.x, 0), sy0 = std::max<long>(srcRoi.y, 0);
  const long sx1 = std::min<long>(static_cast<long>(srcRoi.x) + srcRoi.width, srcSize.width) - 1;
  const long sy1 = std::min<long>(static_cast<long>(srcRoi.y) + srcRoi.height, srcSize.height) - 1;
  if (sx0 > sx1 || sy0 > sy1) return impStsWrongIntersectROI;
  int x0, nx, y0, ny;
  writtenRange(xFactor, xShift, int(sx0), int(sx1), dstRoi.x, dstRoi.x + dstRoi.width, x0, nx);
  writtenRange(yFactor, yShift, int(sy0), int(sy1), dstRoi.y, dstRoi.y + dstRoi.height, y0, ny);
  if (nx == 0 || ny == 0) return impStsWrongIntersectROI;
  try {
    const ResampleAxis ax(interpolation, xFactor, xShift, int(sx0), int(sx1), x0, nx);
    const ResampleAxis ay(interpolation, yFactor, yShift, int(sy0), int(sy1), y0, ny);
    uint8_t* out = imp::rowAt(dst, dstStep, y0) + static_cast<size_t>(x0) * Bpp;
    if (!imp::FixedResampler::runPixels(imp::activeKernels(), src, srcStep, Bpp, Channels, out, dstStep, ax, ay, nx,
                                        ny))
      return impStsMemAllocErr;
  } catch (const std::bad_alloc&) {
    return impStsMemAllocErr;
  }
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus ResizeGetBufSize(ImpRect srcRoi, ImpRect dstRoi, int nChannel, int interpolation, int* pSize) {
  if (!pSize) return impStsNullPtrErr;
  if (srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 || dstRoi.height <= 0) return impStsSizeErr;
  if (nChannel != 1 && nChannel != 3 && nChannel != 4) return impStsNumChannelsErr;
  if (!ResampleAxis::supported(interpolation)) return impStsInterpolationErr;
  // The tables and row scratch are the library's own allocations; the
  // caller's buffer is only a work area of this advertised size.
  const double fx = static_cast<double>(dstRoi.width) / srcRoi.width;
  const double fy = static_cast<double>(dstRoi.height) / srcRoi.height;
  const long taps = std::max(ResampleAxis::taps(interpolation, std::min(1.0, fx)),
                             ResampleAxis::taps(interpolation, std::min(1.0, fy)));
  const long bytes = (static_cast<long>(dstRoi.width) + dstRoi.height) * taps * 8 + 64;
  *pSize = static_cast<int>(std::min<long>(bytes, 0x7fffffff));
  return impStsNoErr;
}

IMP_EXPORT ImpStatus ResizeSqrPixel_8u_AC4R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi,
                                            uint8_t* pDst, int dstStep, ImpRect dstRoi, double xFactor,
                                            double yFactor, double xShift, double yShift, int interpolation,
                                            uint8_t* pBuffer) {
  return resizeSqrPixel<4, 3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                              yShift, interpolation, pBuffer);
}

IMP_EXPORT ImpStatus ResizeSqrPixel_8u_C3R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi,
                                           uint8_t* pDst, int dstStep, ImpRect dstRoi, double xFactor, double yFactor,
                                           double xShift, double yShift, int interpolation, uint8_t* pBuffer) {
  return resizeSqrPixel<3, 3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                              yShift, interpolation, pBuffer);
}

IMP_EXPORT ImpStatus ResizeSqrPixel_8u_C4R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi,
                                           uint8_t* pDst, int dstStep, ImpRect dstRoi, double xFactor, double yFactor,
                                           double xShift, double yShift, int interpolation, uint8_t* pBuffer) {
  return resizeSqrPixel<4, 4>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                              yShift, interpolation, pBuffer);
}

IMP_EXPORT ImpStatus ResizeYUV422_8u_C2R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi,
                                         uint8_t* pDst, int dstStep, ImpSize dstRoiSize, double xFactor,
                                         double yFactor, int interpolation) {
  if (!pSrc || !pDst) return impStsNullPtrErr;
  if (!imp::validSize(srcSize) || srcRoi.width <= 0 || srcRoi.height <= 0 || !imp::validSize(dstRoiSize) ||
      dstRoiSize.width < 2)
    return impStsSizeErr;
  if (!imp::validStep(srcStep, srcSize.width, 2) || !imp::validStep(dstStep, dstRoiSize.width, 2))
    return impStsStepErr;
  if (interpolation != impInterNN && interpolation != impInterLinear) return impStsInterpolationErr;
  if (!validFactor(interpolation, xFactor) || !validFactor(interpolation, yFactor)) return impStsResizeFactorErr;
  // Whole pairs of the source ROI inside the image.
  const long x0 = std::max<long>(srcRoi.x, 0) & ~1L, y0 = std::max<long>(srcRoi.y, 0);
  const long x1 = (std::min<long>(static_cast<long>(srcRoi.x) + srcRoi.width, srcSize.width) & ~1L) - 1;
  const long y1 = std::min<long>(static_cast<long>(srcRoi.y) + srcRoi.height, srcSize.height) - 1;
  if (x0 >= x1 || y0 > y1) return impStsWrongIntersectROI;
  const int outW = dstRoiSize.width & ~1;
  try {
    // Source positions are relative to the ROI; shifting the tables by the
    // ROI origin keeps the clamping in absolute indices.
    const double lumaShift = -static_cast<double>(x0) * xFactor;
    const double chromaShift = -static_cast<double>(x0 / 2) * xFactor;
    const double rowShift = -static_cast<double>(y0) * yFactor;
    const ResampleAxis ay(interpolation, yFactor, rowShift, int(y0), int(y1), 0, dstRoiSize.height);
    const ResampleAxis axY(interpolation, xFactor, lumaShift, int(x0), int(x1), 0, outW);
    const ResampleAxis axC(interpolation, xFactor, chromaShift, int(x0 / 2), int((x1 - 1) / 2), 0, outW / 2);
    if (!imp::FixedResampler::run422(imp::activeKernels(), pSrc, srcStep, int(x0), int(x1), pDst, dstStep, axY, axC,
                                     ay, outW, dstRoiSize.height))
      return impStsMemAllocErr;
  } catch (const std::bad_alloc&) {
    return impStsMemAllocErr;
  }
  return (dstRoiSize.width & 1) ? impStsDoubleSize : impStsNoErr;
}
