// Bayer colour-filter-array demosaicing to R, G, B by bilinear
// interpolation (interpolation 0, the one method offered): a missing colour
// is the rounded mean of the nearest samples of that colour (the two along
// the row or column, or the four orthogonal or diagonal neighbours).
//
// The grid names the 2x2 cell at the source image's origin, so a ROI that
// starts at an odd column or line sees the pattern shifted. Neighbours come
// from the whole source image, not only the ROI; at the image's edges the
// image is mirrored without repeating the edge sample, which keeps every
// neighbour on the right colour. The destination holds the ROI only.
#include "imageprims/PrimCommon.h"

namespace {

enum { R = 0, G = 1, B = 2 };

// Colour of each site of the 2x2 cell at the origin, by grid.
constexpr int kPattern[4][2][2] = {
    {{B, G}, {G, R}},  // BGGR
    {{R, G}, {G, B}},  // RGGB
    {{G, B}, {R, G}},  // GBRG
    {{G, R}, {B, G}},  // GRBG
};

inline int reflect(int i, int n) { return i < 0 ? -i : (i >= n ? 2 * n - 2 - i : i); }

template <typename T>
ImpStatus demosaic(const T* src, ImpRect roi, ImpSize size, int srcStep, T* dst, int dstStep, int grid,
                   int interpolation) {
  if (!src || !dst) return impStsNullPtrErr;
  if (!imp::validSize(size) || roi.width <= 0 || roi.height <= 0 || size.width < 2 || size.height < 2)
    return impStsSizeErr;
  if (roi.x < 0 || roi.y < 0 || roi.x > size.width - roi.width || roi.y > size.height - roi.height)
    return impStsSizeErr;
  if (!imp::validStep(srcStep, size.width, sizeof(T)) || !imp::validStep(dstStep, roi.width, 3 * sizeof(T)))
    return impStsStepErr;
  if (grid < impBayerBGGR || grid > impBayerGRBG || interpolation != 0) return impStsBadArgErr;
  const int W = size.width, H = size.height;
  imp::forRows(roi.height, roi.width, [&](int oy) {
    // Locals, not captures: byte stores could alias a capture.
    const int w = roi.width;
    const int y = roi.y + oy;
    const T* rm = imp::rowAt(src, srcStep, reflect(y - 1, H));
    const T* r0 = imp::rowAt(src, srcStep, y);
    const T* rp = imp::rowAt(src, srcStep, reflect(y + 1, H));
    T* d = imp::rowAt(dst, dstStep, oy);
    for (int ox = 0; ox < w; ++ox, d += 3) {
      const int x = roi.x + ox;
      const int xm = reflect(x - 1, W), xp = reflect(x + 1, W);
      const int own = kPattern[grid][y & 1][x & 1];
      unsigned v[3];
      v[own] = r0[x];
      if (own == G) {
        const int horiz = kPattern[grid][y & 1][(x + 1) & 1];
        v[horiz] = (unsigned(r0[xm]) + r0[xp] + 1) >> 1;
        v[2 - horiz] = (unsigned(rm[x]) + rp[x] + 1) >> 1;
      } else {
        v[G] = (unsigned(r0[xm]) + r0[xp] + rm[x] + rp[x] + 2) >> 2;
        v[2 - own] = (unsigned(rm[xm]) + rm[xp] + rp[xm] + rp[xp] + 2) >> 2;
      }
      d[0] = static_cast<T>(v[0]);
      d[1] = static_cast<T>(v[1]);
      d[2] = static_cast<T>(v[2]);
    }
  });
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus CFAToRGB_16u_C1C3R(const uint16_t* pSrc, ImpRect srcRoi, ImpSize srcSize, int srcStep,
                                        uint16_t* pDst, int dstStep, int grid, int interpolation) {
  return demosaic(pSrc, srcRoi, srcSize, srcStep, pDst, dstStep, grid, interpolation);
}

IMP_EXPORT ImpStatus CFAToRGB_8u_C1C3R(const uint8_t* pSrc, ImpRect srcRoi, ImpSize srcSize, int srcStep,
                                       uint8_t* pDst, int dstStep, int grid, int interpolation) {
  return demosaic(pSrc, srcRoi, srcSize, srcStep, pDst, dstStep, grid, interpolation);
}
