// Channel reordering: destination channel i takes source channel order[i].
// The source pixel is read whole before it is written, so the source and the
// destination may be the same buffer. C3C4R: an order entry of 3 writes the
// fill value and an entry above 3 leaves that destination channel as it is.
// AC4R leaves the destination alpha as it is.
#include "imageprims/PrimCommon.h"

#include <initializer_list>

namespace {

// The usual orders with the order known at compile time, so that the
// compiler can vectorise the shuffle.
template <int SrcBpp, int DstBpp, int O0, int O1, int O2, int O3>
void swapFixed(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, uint8_t fill) {
  imp::forRows(roi.height, roi.width, [&](int y) {
    // Locals, not captures: byte stores could alias a capture.
    const int w = roi.width;
    const uint8_t* __restrict s = imp::rowAt(src, srcStep, y);
    uint8_t* __restrict d = imp::rowAt(dst, dstStep, y);
    for (int x = 0; x < w; ++x) {
      const uint8_t a = s[SrcBpp * x + O0], b = s[SrcBpp * x + O1], c = s[SrcBpp * x + O2];
      d[DstBpp * x + 0] = a;
      d[DstBpp * x + 1] = b;
      d[DstBpp * x + 2] = c;
      if (O3 == 3) d[DstBpp * x + 3] = fill;
    }
  });
}

bool same(const int* order, std::initializer_list<int> want) {
  int i = 0;
  for (int v : want)
    if (order[i++] != v) return false;
  return true;
}

template <int SrcBpp, int DstBpp, int NOrder>
ImpStatus swapChannels(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, const int* order,
                       uint8_t fill, int maxIndex) {
  if (!order) return impStsNullPtrErr;
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, SrcBpp, dst, dstStep, DstBpp, roi)) return s;
  int ord[NOrder];
  for (int i = 0; i < NOrder; ++i) {
    if (order[i] < 0 || order[i] > maxIndex) return impStsChannelOrderErr;
    ord[i] = order[i];
  }
  // Fast forms need distinct buffers (the generic loop copes with src == dst).
  if (static_cast<const void*>(src) != dst) {
    constexpr int kAlpha = NOrder == 4 ? 3 : -1;
    const bool alphaFill = NOrder == 3 || ord[NOrder - 1] == 3;
    if (same(ord, {2, 1, 0}) && alphaFill) {
      swapFixed<SrcBpp, DstBpp, 2, 1, 0, kAlpha>(src, srcStep, dst, dstStep, roi, fill);
      return impStsNoErr;
    }
    if (same(ord, {0, 1, 2}) && alphaFill) {
      swapFixed<SrcBpp, DstBpp, 0, 1, 2, kAlpha>(src, srcStep, dst, dstStep, roi, fill);
      return impStsNoErr;
    }
  }
  imp::forRows(roi.height, roi.width, [&](int y) {
    // Locals, not captures: byte stores could alias a capture.
    const int w = roi.width;
    const uint8_t* s = imp::rowAt(src, srcStep, y);
    uint8_t* d = imp::rowAt(dst, dstStep, y);
    for (int x = 0; x < w; ++x) {
      uint8_t px[SrcBpp + 1];
      for (int c = 0; c < SrcBpp; ++c) px[c] = s[c];
      px[SrcBpp] = fill;
      for (int c = 0; c < NOrder; ++c) {
        if (ord[c] <= SrcBpp) d[c] = px[ord[c]];
      }
      s += SrcBpp;
      d += DstBpp;
    }
  });
  return impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus SwapChannels_8u_AC4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                          const int dstOrder[3]) {
  return swapChannels<4, 4, 3>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, 0, 2);
}

IMP_EXPORT ImpStatus SwapChannels_8u_C3C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                           const int dstOrder[4], uint8_t val) {
  // Entries above 3 are legal and mean "leave this channel".
  return swapChannels<3, 4, 4>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, val, 0x7fffffff);
}

IMP_EXPORT ImpStatus SwapChannels_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                         const int dstOrder[3]) {
  return swapChannels<3, 3, 3>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, 0, 2);
}

IMP_EXPORT ImpStatus SwapChannels_8u_C4C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                           const int dstOrder[3]) {
  return swapChannels<4, 3, 3>(pSrc, srcStep, pDst, dstStep, roi, dstOrder, 0, 3);
}
