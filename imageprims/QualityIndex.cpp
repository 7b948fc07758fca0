// The universal image quality index of Wang and Bovik over the whole ROI,
// per channel:
//   Q = 4 cov(x, y) mean(x) mean(y) / ((var(x) + var(y)) (mean(x)^2 + mean(y)^2))
// The sums are exact integers; a channel that is constant in either image
// has no defined index and fails the call with impStsQualityIndexErr,
// leaving the results unwritten.
#include "imageprims/PrimCommon.h"

#include <mutex>

namespace {

struct Sums {
  int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
};

template <int Bpp, int Channels>
ImpStatus qualityIndex(const uint8_t* a, int aStep, const uint8_t* b, int bStep, ImpSize roi, float* result) {
  if (!result) return impStsNullPtrErr;
  if (ImpStatus s = imp::checkSrcDst(a, aStep, Bpp, b, bStep, Bpp, roi)) return s;
  Sums sums[Channels];
  // Sums of bands of rows (on the shared work pool for large images), each
  // added in under a lock: the integer sums do not depend on the order.
  std::mutex m;
  imp::forBands(roi.height, roi.width, [&](int y0, int y1) {
    Sums band[Channels];
    for (int y = y0; y < y1; ++y)
      for (int c = 0; c < Channels; ++c) {
        const uint8_t* p = imp::rowAt(a, aStep, y) + c;
        const uint8_t* q = imp::rowAt(b, bStep, y) + c;
        for (int x = 0; x < roi.width; ++x) {
          const int64_t u = p[Bpp * x], v = q[Bpp * x];
          band[c].sx += u;
          band[c].sy += v;
          band[c].sxx += u * u;
          band[c].syy += v * v;
          band[c].sxy += u * v;
        }
      }
    std::lock_guard<std::mutex> g(m);
    for (int c = 0; c < Channels; ++c) {
      sums[c].sx += band[c].sx;
      sums[c].sy += band[c].sy;
      sums[c].sxx += band[c].sxx;
      sums[c].syy += band[c].syy;
      sums[c].sxy += band[c].sxy;
    }
  });
  const __int128 n = static_cast<int64_t>(roi.width) * roi.height;
  double q[Channels];
  for (int c = 0; c < Channels; ++c) {
    const Sums& s = sums[c];
    // Each term below is N^2 times its statistic; the factors cancel.
    const __int128 varX = n * s.sxx - static_cast<__int128>(s.sx) * s.sx;
    const __int128 varY = n * s.syy - static_cast<__int128>(s.sy) * s.sy;
    if (varX == 0 || varY == 0) return impStsQualityIndexErr;
    const __int128 cov = n * s.sxy - static_cast<__int128>(s.sx) * s.sy;
    const double meanProd = static_cast<double>(s.sx) * static_cast<double>(s.sy);
    const double meanSq = static_cast<double>(s.sx) * s.sx + static_cast<double>(s.sy) * s.sy;
    q[c] = 4.0 * static_cast<double>(cov) * meanProd / (static_cast<double>(varX + varY) * meanSq);
  }
  for (int c = 0; c < Channels; ++c) result[c] = static_cast<float>(q[c]);
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus QualityIndex_8u32f_AC4R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                             ImpSize roi, float pQualityIndex[3]) {
  return qualityIndex<4, 3>(pSrc1, src1Step, pSrc2, src2Step, roi, pQualityIndex);
}
IMP_EXPORT ImpStatus QualityIndex_8u32f_C1R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                            ImpSize roi, float* pQualityIndex) {
  return qualityIndex<1, 1>(pSrc1, src1Step, pSrc2, src2Step, roi, pQualityIndex);
}
IMP_EXPORT ImpStatus QualityIndex_8u32f_C3R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                            ImpSize roi, float pQualityIndex[3]) {
  return qualityIndex<3, 3>(pSrc1, src1Step, pSrc2, src2Step, roi, pQualityIndex);
}
