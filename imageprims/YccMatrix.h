// Limited-range ("studio swing") Y'CbCr matrices of BT.601 and BT.709 in
// 16-bit fixed point, derived once from each standard's luma weights Kr and
// Kb: Y = 16 + 219 * Y', Cb = 128 + 224 * (B' - Y') / (2 (1 - Kb)),
// Cr = 128 + 224 * (R' - Y') / (2 (1 - Kr)), with R', G', B' = value / 255.
// The inverse works in 16-bit lanes, so that a vector register holds twice
// as many pixels as with 32-bit sums; every result stays within one code of
// the exact formula (checked over every Y, Cb, Cr triple by the tests).
#ifndef IMAGEPRIMS_YCCMATRIX_H
#define IMAGEPRIMS_YCCMATRIX_H

namespace imp {

struct YccMatrix {
  static constexpr int kShift = 16;
  // Forward: Y, Cb, Cr from R, G, B (without the 16/128 offsets).
  int yr, yg, yb;
  int cbr, cbg, cbb;
  int crr, crg, crb;
  // Inverse, 6 fraction bits in 16-bit lanes (s16 = saturate to int16):
  //   yq = ((Y << 8) * dy >> 16) + dyOff   (dyOff holds -16 * ky and the rounding half)
  //   t(c, k) = ((c - 128) * 256 * k + (1 << 14)) >> 15   (k with 13 fraction bits)
  //   B = s16(yq + t(Cb, db)) >> 6, R = s16(yq + t(Cr, dr)) >> 6,
  //   G = s16(s16(yq + t(Cb, dgb)) + t(Cr, dgr)) >> 6, each then clamped to 0..255.
  // dy has 14 fraction bits; dgb and dgr are negative.
  int dy, dyOff, db, dr, dgb, dgr;

  static const YccMatrix& bt601();
  static const YccMatrix& bt709();
};

}  // namespace imp

#endif
