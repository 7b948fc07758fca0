// Test images written into B, G and R of four-byte pixels; alpha is left as
// it is.
//
// Jaehne: a radial chirp centred on the ROI, with the centre at
// ((width - 1) / 2, (height - 1) / 2) and
//   value = 255 (1 + sin(pi / 2 * (dx^2 + dy^2) / height)) / 2,
// so the ring frequency grows linearly with the distance from the centre.
// Ramp: value = offset + slope * x (axis 0), slope * y (axis 1) or
// slope * x * y (axis 2). Both are rounded to nearest and saturated.
#include "imageprims/PrimCommon.h"

#include <new>
#include <vector>

namespace {

inline void put3(uint8_t* d, uint8_t v) {
  d[0] = v;
  d[1] = v;
  d[2] = v;
}

}  // namespace

IMP_EXPORT ImpStatus ImageJaehne_8u_AC4R(uint8_t* pDst, int dstStep, ImpSize roi) {
  if (ImpStatus s = imp::checkSrcDst(pDst, dstStep, 4, pDst, dstStep, 4, roi)) return s;
  const double cx = (roi.width - 1) / 2.0;
  const double cy = (roi.height - 1) / 2.0;
  const double k = 3.14159265358979323846 / 2.0 / roi.height;
  // The image is symmetric about both centre lines: each task computes the
  // left half of line y and writes it to lines y and height - 1 - y, both
  // halves.
  imp::forRows((roi.height + 1) / 2, 2L * roi.width, [&](int y) {
    const int w = roi.width;
    uint8_t* top = imp::rowAt(pDst, dstStep, y);
    uint8_t* bottom = imp::rowAt(pDst, dstStep, roi.height - 1 - y);
    const double dy2 = (y - cy) * (y - cy);
    for (int x = 0; x < (w + 1) / 2; ++x) {
      const double dx = x - cx;
      const uint8_t v = imp::sat8(127.5 * (1.0 + std::sin(k * (dx * dx + dy2))));
      put3(top + 4 * x, v);
      put3(top + 4 * (w - 1 - x), v);
      put3(bottom + 4 * x, v);
      put3(bottom + 4 * (w - 1 - x), v);
    }
  });
  return impStsNoErr;
}

IMP_EXPORT ImpStatus ImageRamp_8u_AC4R(uint8_t* pDst, int dstStep, ImpSize roi, float offset, float slope, int axis) {
  if (ImpStatus s = imp::checkSrcDst(pDst, dstStep, 4, pDst, dstStep, 4, roi)) return s;
  if (axis < impAxsHorizontal || axis > impAxsBoth) return impStsBadArgErr;
  const double off = offset;
  const double sl = slope;
  if (axis == impAxsBoth) {
    imp::forRows(roi.height, roi.width, [&](int y) {
      // Locals, not captures: byte stores could alias a capture.
      const int w = roi.width;
      uint8_t* d = imp::rowAt(pDst, dstStep, y);
      for (int x = 0; x < w; ++x, d += 4) put3(d, imp::sat8(off + sl * (static_cast<double>(x) * y)));
    });
    return impStsNoErr;
  }
  // Along x every line is the same; along y every pixel of a line is.
  std::vector<uint8_t> line;
  if (axis == impAxsHorizontal) {
    try {
      line.resize(static_cast<size_t>(roi.width));
    } catch (const std::bad_alloc&) {
      return impStsMemAllocErr;
    }
    for (int x = 0; x < roi.width; ++x) line[x] = imp::sat8(off + sl * x);
  }
  imp::forRows(roi.height, roi.width, [&](int y) {
    // Locals, not captures: byte stores could alias a capture.
    const int w = roi.width;
    uint8_t* d = imp::rowAt(pDst, dstStep, y);
    if (axis == impAxsHorizontal) {
      for (int x = 0; x < w; ++x, d += 4) put3(d, line[x]);
    } else {
      const uint8_t v = imp::sat8(off + sl * y);
      for (int x = 0; x < w; ++x, d += 4) put3(d, v);
    }
  });
  return impStsNoErr;
}
