// Byte positions inside one packed 4:2:2 pair of pixels: "YCbCr422" is the
// Y0 Cb Y1 Cr order, "CbYCr422" the Cb Y0 Cr Y1 order.
#ifndef IMAGEPRIMS_LAYOUT422_H
#define IMAGEPRIMS_LAYOUT422_H

namespace imp {

struct Layout422 {
  int y0, cb, y1, cr;
};

constexpr Layout422 kYCbCr422{0, 1, 2, 3};
constexpr Layout422 kCbYCr422{1, 0, 3, 2};

// The same as compile-time constants, for the pixel loops.
template <bool CbFirst>
struct Order422 {
  static constexpr int y0 = CbFirst ? 1 : 0;
  static constexpr int cb = CbFirst ? 0 : 1;
  static constexpr int y1 = CbFirst ? 3 : 2;
  static constexpr int cr = CbFirst ? 2 : 3;
};

}  // namespace imp

#endif
