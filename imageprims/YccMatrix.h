// Limited-range ("studio swing") Y'CbCr matrices of BT.601 and BT.709 in
// 16-bit fixed point, derived once from each standard's luma weights Kr and
// Kb: Y = 16 + 219 * Y', Cb = 128 + 224 * (B' - Y') / (2 (1 - Kb)),
// Cr = 128 + 224 * (R' - Y') / (2 (1 - Kr)), with R', G', B' = value / 255.
#ifndef IMAGEPRIMS_YCCMATRIX_H
#define IMAGEPRIMS_YCCMATRIX_H

namespace imp {

struct YccMatrix {
  static constexpr int kShift = 16;
  // Forward: Y, Cb, Cr from R, G, B (without the 16/128 offsets).
  int yr, yg, yb;
  int cbr, cbg, cbb;
  int crr, crg, crb;
  // Inverse: R = ky (Y - 16) + rcr (Cr - 128); G = ky (Y - 16) - gcb (Cb - 128) - gcr (Cr - 128);
  // B = ky (Y - 16) + bcb (Cb - 128).
  int ky, rcr, gcb, gcr, bcb;

  static const YccMatrix& bt601();
  static const YccMatrix& bt709();
};

}  // namespace imp

#endif
