// Perspective warp of BGR and BGRA images (all four channels).
//
// The coefficients map source to destination:
//   xd = (c00 xs + c01 ys + c02) / (c20 xs + c21 ys + c22), yd likewise,
// with pixel centres at integer coordinates of the images' origins. Each
// destination pixel of the destination ROI is mapped back through the
// inverse and written only when it lands inside the source ROI (between the
// centres of its edge pixels); interpolation neighbours past the ROI's edge
// repeat the edge pixel. A singular matrix fails with impStsCoeffErr.
#include "imageprims/PrimCommon.h"

#include <algorithm>

namespace {

// Row-major wrapper that lets invert fill a plain 3x3 array through a reference.
struct Matrix3 {
  double m[3][3];
};

// Inverts by cofactors. On false inv is not filled, so the caller must stop there.
bool invert(const double c[3][3], Matrix3& inv) {
  double scale = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (!std::isfinite(c[i][j])) return false;
      scale = std::max(scale, std::fabs(c[i][j]));
    }
  const double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                     c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                     c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
  // The determinant grows with the cube of the entries, so the limit does too: scaling the matrix
  // by 10 multiplies both sides by 1000 and leaves the verdict unchanged. The negated comparison
  // also rejects a NaN determinant.
  if (scale == 0.0 || !(std::fabs(det) > 1e-12 * scale * scale * scale)) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cofactor of element (j, i) over the determinant.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      // Cyclic indices carry the cofactor's sign. For i = 0, j = 1 this is c21 * c02 - c22 * c01,
      // already negated.
      inv.m[i][j] = (c[r0][c0] * c[r1][c1] - c[r0][c1] * c[r1][c0]) / det;
    }
  return true;
}

// Cubic weight for a sample at distance t: 1 at 0, and 0 at 1 and from 2 on, so whole positions
// reproduce the source. Halfway, the four weights are -0.0625, 0.5625, 0.5625, -0.0625, which sum
// to 1.
double catmullRom(double t) {
  t = std::fabs(t);
  if (t < 1.0) return (1.5 * t - 2.5) * t * t + 1.0;
  if (t < 2.0) return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
  return 0.0;
}

// All arguments are checked before the first write, and the order of the checks decides which
// status wins when several are bad. No destination size is passed, so the caller must make sure
// that the ROI's rows exist.
template <int Bpp>
ImpStatus warp(const uint8_t* src, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* dst, int dstStep,
               ImpRect dstRoi, const double coeffs[3][3], int interpolation) {
  if (!src || !dst || !coeffs) return impStsNullPtrErr;
  if (!imp::validSize(srcSize) || srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 ||
      dstRoi.height <= 0 || dstRoi.x < 0 || dstRoi.y < 0)
    return impStsSizeErr;
  if (!imp::validStep(srcStep, srcSize.width, Bpp) ||
      static_cast<long>(dstRoi.x) + dstRoi.width > static_cast<long>(dstStep) / Bpp)
    return impStsStepErr;
  if (interpolation != impInterNN && interpolation != impInterLinear && interpolation != impInterCubic)
    return impStsInterpolationErr;
  Matrix3 inv;
  if (!invert(coeffs, inv)) return impStsCoeffErr;
  // Clips the source ROI to the image; x1 and y1 are inclusive. An ROI at x = -2 of width 6 in an
  // 8-pixel-wide image gives x0 = 0 and x1 = 3.
  const int x0 = std::max(srcRoi.x, 0), y0 = std::max(srcRoi.y, 0);
  const int x1 = static_cast<int>(std::min<long>(static_cast<long>(srcRoi.x) + srcRoi.width, srcSize.width)) - 1;
  const int y1 = static_cast<int>(std::min<long>(static_cast<long>(srcRoi.y) + srcRoi.height, srcSize.height)) - 1;
  if (x0 > x1 || y0 > y1) return impStsWrongIntersectROI;
  const auto& M = inv.m;
  imp::forRows(dstRoi.height, dstRoi.width, [&](int oy) {
    const int yd = dstRoi.y + oy;
    uint8_t* drow = imp::rowAt(dst, dstStep, yd);
    for (int ox = 0; ox < dstRoi.width; ++ox) {
      const int xd = dstRoi.x + ox;
      // Homogeneous divisor of the inverse mapping. Where it is 0 the point has no finite source
      // position, and the pixel is left alone.
      const double w = M[2][0] * xd + M[2][1] * yd + M[2][2];
      if (w == 0.0) continue;
      const double xs = (M[0][0] * xd + M[0][1] * yd + M[0][2]) / w;
      const double ys = (M[1][0] * xd + M[1][1] * yd + M[1][2]) / w;
      // Written as a negated range test so that NaN is skipped too. It also bounds xs and ys
      // before they are converted to int.
      if (!(xs >= x0 && xs <= x1 && ys >= y0 && ys <= y1)) continue;
      uint8_t* d = drow + static_cast<size_t>(xd) * Bpp;
      if (interpolation == impInterNN) {
        // Halves round up; the min keeps the index on the last pixel of the clipped ROI.
        const int ix = std::min(static_cast<int>(std::floor(xs + 0.5)), x1);
        const int iy = std::min(static_cast<int>(std::floor(ys + 0.5)), y1);
        const uint8_t* s = imp::rowAt(src, srcStep, iy) + static_cast<size_t>(ix) * Bpp;
        for (int c = 0; c < Bpp; ++c) d[c] = s[c];
        continue;
      }
      const int fx = static_cast<int>(std::floor(xs)), fy = static_cast<int>(std::floor(ys));
      const double tx = xs - fx, ty = ys - fy;
      // Linear uses 2x2 samples at offsets 0 and 1, cubic 4x4 samples at offsets -1 to 2.
      const int r = interpolation == impInterLinear ? 1 : 2;
      double wx[4], wy[4];
      int ix[4], iy[4];
      for (int k = 0; k < 2 * r; ++k) {
        const int off = k - r + 1;
        // Clamping the index, not the weight, repeats the edge pixel and keeps the weight sum
        // unchanged.
        ix[k] = std::clamp(fx + off, x0, x1);
        iy[k] = std::clamp(fy + off, y0, y1);
        // The argument is the distance to sample off: tx = 0.25 gives 1.25, 0.25, -0.75 and -1.75.
        wx[k] = r == 1 ? (off == 0 ? 1.0 - tx : tx) : catmullRom(tx - off);
        wy[k] = r == 1 ? (off == 0 ? 1.0 - ty : ty) : catmullRom(ty - off);
      }
      double acc[Bpp] = {};
      for (int j = 0; j < 2 * r; ++j) {
        const uint8_t* s = imp::rowAt(src, srcStep, iy[j]);
        for (int k = 0; k < 2 * r; ++k) {
          const double wk = wy[j] * wx[k];
          const uint8_t* p = s + static_cast<size_t>(ix[k]) * Bpp;
          for (int c = 0; c < Bpp; ++c) acc[c] += wk * p[c];
        }
      }
      // Cubic weights can be negative, so sums may leave 0 to 255 and need the clamp.
      for (int c = 0; c < Bpp; ++c) d[c] = imp::sat8(acc[c]);
    }
  });
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus WarpPerspective_8u_C3R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi,
                                            uint8_t* pDst, int dstStep, ImpRect dstRoi, const double coeffs[3][3],
                                            int interpolation) {
  return warp<3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, coeffs, interpolation);
}

IMP_EXPORT ImpStatus WarpPerspective_8u_C4R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi,
                                            uint8_t* pDst, int dstStep, ImpRect dstRoi, const double coeffs[3][3],
                                            int interpolation) {
  return warp<4>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, coeffs, interpolation);
}
