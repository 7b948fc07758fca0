// The universal image quality index of Wang and Bovik over the whole ROI,
// per channel:
//   Q = 4 cov(x, y) mean(x) mean(y) / ((var(x) + var(y)) (mean(x)^2 + mean(y)^2))
// The sums are exact integers; a channel that is constant in either image
// has no defined index and fails the call with impStsQualityIndexErr,
// leaving the results unwritten.
#include "imageprims/PrimCommon.h"

namespace {

struct Sums {
  int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
};

template <int Bpp, int Channels>
ImpStatus qualityIndex(const uint8_t* a, int aStep, const uint8_t* b, int bStep, ImpSize roi, float* result) {
  if (!result) return impStsNullPtrErr;
  if (ImpStatus s = imp::checkSrcDst(a, aStep, Bpp, b, bStep, Bpp, roi)) return s;
  Sums sums[Channels];
  for (int c = 0; c < Channels; ++c) {
    int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const bool par = static_cast<long>(roi.width) * roi.height >= imp::kParallelPixels;
#pragma omp parallel for reduction(+ : sx, sy, sxx, syy, sxy) if (par)
    for (int y = 0; y < roi.height; ++y) {
      const uint8_t* p = imp::rowAt(a, aStep, y) + c;
      const uint8_t* q = imp::rowAt(b, bStep, y) + c;
      int64_t rx = 0, ry = 0, rxx = 0, ryy = 0, rxy = 0;
      for (int x = 0; x < roi.width; ++x) {
        const int64_t u = p[Bpp * x], v = q[Bpp * x];
        rx += u;
        ry += v;
        rxx += u * u;
        ryy += v * v;
        rxy += u * v;
      }
      sx += rx;
      sy += ry;
      sxx += rxx;
      syy += ryy;
      sxy += rxy;
    }
    sums[c] = Sums{sx, sy, sxx, syy, sxy};
  }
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
