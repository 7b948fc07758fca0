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

}  // namespace imp

#endif
