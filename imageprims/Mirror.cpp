// Mirroring of 3- and 4-byte pixels: about the horizontal axis (top and
// bottom lines exchange), about the vertical axis (left and right columns
// exchange) or both. The in-place forms swap pixel pairs so that no scratch
// image is needed; whole rows are exchanged by the row kernels.
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"

#include <cstring>

namespace {

template <int Bpp>
inline void swapPixels(uint8_t* a, uint8_t* b) {
  for (int c = 0; c < Bpp; ++c) {
    const uint8_t t = a[c];
    a[c] = b[c];
    b[c] = t;
  }
}

template <int Bpp>
void reverseRow(uint8_t* row, int width) {
  for (int i = 0, j = width - 1; i < j; ++i, --j) swapPixels<Bpp>(row + Bpp * i, row + Bpp * j);
}

template <int Bpp>
ImpStatus mirror(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, int flip) {
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, Bpp, dst, dstStep, Bpp, roi)) return s;
  if (flip < impAxsHorizontal || flip > impAxsBoth) return impStsMirrorFlipErr;
  const bool flipRows = flip != impAxsVertical;
  const bool flipCols = flip != impAxsHorizontal;
  const size_t rowBytes = static_cast<size_t>(roi.width) * Bpp;
  imp::forRows(roi.height, roi.width, [&](int y) {
    // Locals, not captures: byte stores could alias a capture.
    const int w = roi.width;
    const uint8_t* s = imp::rowAt(src, srcStep, flipRows ? roi.height - 1 - y : y);
    uint8_t* d = imp::rowAt(dst, dstStep, y);
    if (!flipCols) {
      std::memcpy(d, s, rowBytes);
      return;
    }
    const uint8_t* sp = s + rowBytes - Bpp;
    for (int x = 0; x < w; ++x, sp -= Bpp, d += Bpp)
      for (int c = 0; c < Bpp; ++c) d[c] = sp[c];
  });
  return impStsNoErr;
}

template <int Bpp>
ImpStatus mirrorInPlace(uint8_t* p, int step, ImpSize roi, int flip) {
  if (ImpStatus s = imp::checkSrcDst(p, step, Bpp, p, step, Bpp, roi)) return s;
  if (flip < impAxsHorizontal || flip > impAxsBoth) return impStsMirrorFlipErr;
  if (flip == impAxsVertical) {
    imp::forRows(roi.height, roi.width, [&](int y) { reverseRow<Bpp>(imp::rowAt(p, step, y), roi.width); });
    return impStsNoErr;
  }
  const bool flipCols = flip == impAxsBoth;
  const imp::RowKernels& k = imp::activeKernels();
  imp::forRows(roi.height / 2, 2L * roi.width, [&](int y) {
    // Locals, not captures: byte stores could alias a capture.
    const int w = roi.width;
    uint8_t* a = imp::rowAt(p, step, y);
    uint8_t* b = imp::rowAt(p, step, roi.height - 1 - y);
    if (flipCols) {
      for (int x = 0; x < w; ++x) swapPixels<Bpp>(a + Bpp * x, b + Bpp * (w - 1 - x));
    } else {
      k.exchange(a, b, static_cast<size_t>(roi.width) * Bpp);
    }
  });
  if (flipCols && (roi.height & 1)) reverseRow<Bpp>(imp::rowAt(p, step, roi.height / 2), roi.width);
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus Mirror_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi, int flip) {
  return mirrorInPlace<3>(pSrcDst, srcDstStep, roi, flip);
}
IMP_EXPORT ImpStatus Mirror_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, int flip) {
  return mirror<3>(pSrc, srcStep, pDst, dstStep, roi, flip);
}
IMP_EXPORT ImpStatus Mirror_8u_C4IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi, int flip) {
  return mirrorInPlace<4>(pSrcDst, srcDstStep, roi, flip);
}
IMP_EXPORT ImpStatus Mirror_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, int flip) {
  return mirror<4>(pSrc, srcStep, pDst, dstStep, roi, flip);
}
