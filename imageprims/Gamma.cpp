// Gamma correction with the BT.709 transfer function on values scaled to
// 0..1, through one 256-entry table per direction:
//   forward  y = 4.5 x                    for x < 0.018
//            y = 1.099 x^0.45 - 0.099     otherwise
//   inverse  x = y / 4.5                  for y < 0.0812
//            x = ((y + 0.099) / 1.099)^(1 / 0.45) otherwise
// rounded to the nearest 8-bit value. The AC4 forms leave alpha as it is.
#include "imageprims/PrimCommon.h"

namespace {

struct GammaTables {
  uint8_t fwd[256];
  uint8_t inv[256];
  GammaTables() {
    for (int v = 0; v < 256; ++v) {
      const double x = v / 255.0;
      const double f = x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
      const double i = x < 0.0812 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1.0 / 0.45);
      fwd[v] = imp::sat8(f * 255.0);
      inv[v] = imp::sat8(i * 255.0);
    }
  }
};

const GammaTables& tables() {
  static const GammaTables t;
  return t;
}

template <int Bpp>
ImpStatus gamma(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, bool forward) {
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, Bpp, dst, dstStep, Bpp, roi)) return s;
  const uint8_t* lut = forward ? tables().fwd : tables().inv;
  imp::forRows(roi.height, roi.width, [&](int y) {
    // Locals, not captures: byte stores could alias a capture.
    const int w = roi.width;
    const uint8_t* s = imp::rowAt(src, srcStep, y);
    uint8_t* d = imp::rowAt(dst, dstStep, y);
    for (int x = 0; x < w; ++x) {
      d[0] = lut[s[0]];
      d[1] = lut[s[1]];
      d[2] = lut[s[2]];
      s += Bpp;
      d += Bpp;
    }
  });
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus GammaFwd_8u_AC4IR(uint8_t* p, int step, ImpSize roi) { return gamma<4>(p, step, p, step, roi, true); }
IMP_EXPORT ImpStatus GammaFwd_8u_AC4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi) {
  return gamma<4>(pSrc, srcStep, pDst, dstStep, roi, true);
}
IMP_EXPORT ImpStatus GammaFwd_8u_C3IR(uint8_t* p, int step, ImpSize roi) { return gamma<3>(p, step, p, step, roi, true); }
IMP_EXPORT ImpStatus GammaFwd_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi) {
  return gamma<3>(pSrc, srcStep, pDst, dstStep, roi, true);
}
IMP_EXPORT ImpStatus GammaInv_8u_AC4IR(uint8_t* p, int step, ImpSize roi) { return gamma<4>(p, step, p, step, roi, false); }
IMP_EXPORT ImpStatus GammaInv_8u_AC4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi) {
  return gamma<4>(pSrc, srcStep, pDst, dstStep, roi, false);
}
IMP_EXPORT ImpStatus GammaInv_8u_C3IR(uint8_t* p, int step, ImpSize roi) { return gamma<3>(p, step, p, step, roi, false); }
IMP_EXPORT ImpStatus GammaInv_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi) {
  return gamma<3>(pSrc, srcStep, pDst, dstStep, roi, false);
}
