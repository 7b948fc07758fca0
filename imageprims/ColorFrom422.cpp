// Packed 4:2:2 Y'CbCr (BT.601 and BT.709, limited range) to BGR and BGRA.
//
// Both pixels of a pair use the pair's one Cb and Cr (sample replication).
// The four-channel forms write the given alpha. An odd ROI width leaves the
// last column unwritten and answers the impStsDoubleSize warning. With AVX2
// the four-channel forms run the row kernel (the SSE2 path below widened,
// the same results); otherwise the SSE2 path and the scalar loop.
#include "imageprims/Layout422.h"
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"
#include "imageprims/YccMatrix.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using imp::YccMatrix;

// Branch-free saturation: random pictures make clamping branches mispredict.
inline uint8_t clamp8(int v) {
  v &= ~(v >> 31);
  return static_cast<uint8_t>(v | ((255 - v) >> 31));
}

#ifdef __SSE2__
// SSE2 has no 32-bit multiply, so each 17- or 18-bit coefficient c is split
// into hi * 65536 + lo with lo in int16 range. Then
//   (c1 v1 + c2 v2 + half) >> 16 == (lo1 v1 + lo2 v2 + half) >> 16 + (hi1 v1 + hi2 v2)
// exactly, the low part by pmaddwd in 32 bits, the high part in 16 bits;
// the two saturating packs then clamp to 0..255 as clamp8 does. The result
// is bit-identical to the scalar loop.
struct SplitCoef {
  int16_t hi, lo;
  explicit SplitCoef(int c) : hi(static_cast<int16_t>((c + 32768) >> 16)), lo(static_cast<int16_t>(c - ((c + 32768) >> 16) * 65536)) {}
};

inline __m128i pairs16(int16_t a, int16_t b) {
  return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(a)) |
                                          (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));
}

// One channel of 8 pixels: y, c1, c2 hold the offset-free codes per pixel.
inline __m128i channel8(__m128i y, __m128i c1, __m128i c2, __m128i kyC1Lo, __m128i c2Lo, __m128i hiY,
                        __m128i hiC1, __m128i hiC2, __m128i half) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo0 = _mm_madd_epi16(_mm_unpacklo_epi16(y, c1), kyC1Lo);
  __m128i lo1 = _mm_madd_epi16(_mm_unpackhi_epi16(y, c1), kyC1Lo);
  lo0 = _mm_add_epi32(lo0, _mm_madd_epi16(_mm_unpacklo_epi16(c2, zero), c2Lo));
  lo1 = _mm_add_epi32(lo1, _mm_madd_epi16(_mm_unpackhi_epi16(c2, zero), c2Lo));
  lo0 = _mm_srai_epi32(_mm_add_epi32(lo0, half), 16);
  lo1 = _mm_srai_epi32(_mm_add_epi32(lo1, half), 16);
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(y, hiY), _mm_mullo_epi16(c1, hiC1));
  hi = _mm_add_epi16(hi, _mm_mullo_epi16(c2, hiC2));
  return _mm_adds_epi16(_mm_packs_epi32(lo0, lo1), hi);
}

// Converts whole blocks of 4 pairs to BGRA; returns the pairs done. The
// scalar loop in the caller finishes the rest and is the whole path without
// SSE2 or for three-channel output.
template <bool CbFirst>
int yccToBgraSimd(const uint8_t* __restrict s, uint8_t* __restrict d, int pairs, uint8_t alpha,
                  const YccMatrix& m) {
  const SplitCoef ky(m.ky), rcr(m.rcr), gcb(-m.gcb), gcr(-m.gcr), bcb(m.bcb);
  const __m128i bLo = pairs16(ky.lo, bcb.lo), gLo = pairs16(ky.lo, gcb.lo), rLo = pairs16(ky.lo, rcr.lo);
  const __m128i gcrLo = pairs16(gcr.lo, 0), none = _mm_setzero_si128();
  const __m128i hiY = _mm_set1_epi16(ky.hi), hiB = _mm_set1_epi16(bcb.hi), hiR = _mm_set1_epi16(rcr.hi);
  const __m128i hiGb = _mm_set1_epi16(gcb.hi), hiGr = _mm_set1_epi16(gcr.hi);
  const __m128i half = _mm_set1_epi32(1 << (YccMatrix::kShift - 1));
  const __m128i lo8 = _mm_set1_epi16(0x00FF), y16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128);
  const __m128i a = _mm_set1_epi8(static_cast<char>(alpha));
  int i = 0;
  for (; i + 4 <= pairs; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i yv = _mm_sub_epi16(CbFirst ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, lo8), y16);
    // Cb Cr of each pair, then spread to both pixels of the pair.
    const __m128i cv = _mm_sub_epi16(CbFirst ? _mm_and_si128(v, lo8) : _mm_srli_epi16(v, 8), c128);
    const __m128i cb = _mm_shufflehi_epi16(_mm_shufflelo_epi16(cv, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i cr = _mm_shufflehi_epi16(_mm_shufflelo_epi16(cv, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    const __m128i b = channel8(yv, cb, cr, bLo, none, hiY, hiB, none, half);
    const __m128i g = channel8(yv, cb, cr, gLo, gcrLo, hiY, hiGb, hiGr, half);
    const __m128i r = channel8(yv, cr, cb, rLo, none, hiY, hiR, none, half);
    const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
    const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8 * i), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8 * i + 16), _mm_unpackhi_epi16(bg, ra));
  }
  return i;
}
#endif

template <int DstBpp, bool CbFirst>
ImpStatus yccToBgr(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, ImpSize roi, uint8_t alpha,
                   const YccMatrix& matrix) {
  using lay = imp::Order422<CbFirst>;
  if (ImpStatus s = imp::checkSrcDst(src, srcStep, 2, dst, dstStep, DstBpp, roi)) return s;
  if (roi.width < 2) return impStsSizeErr;
  const int pairs = roi.width / 2;
  if (DstBpp == 4) {
    if (const imp::RowKernels* k = imp::avx2Kernels()) {
      imp::forBands(roi.height, roi.width, [&](int y0, int y1) {
        k->from422(imp::rowAt(src, srcStep, y0), srcStep, imp::rowAt(dst, dstStep, y0), dstStep, pairs, y1 - y0,
                   CbFirst, alpha, matrix);
      });
      return (roi.width & 1) ? impStsDoubleSize : impStsNoErr;
    }
  }
  constexpr int sh = YccMatrix::kShift;
  const int half = 1 << (sh - 1);
  imp::forRows(roi.height, roi.width, [&](int y) {
    // A local copy: byte stores may alias anything, a local cannot be hit.
    const YccMatrix m = matrix;
    const uint8_t a = alpha;
    const int n = pairs;
    const uint8_t* __restrict s = imp::rowAt(src, srcStep, y);
    uint8_t* __restrict d = imp::rowAt(dst, dstStep, y);
    // Straight-line body over whole pairs, so that the compiler can
    // vectorise across pairs.
    int i = 0;
#ifdef __SSE2__
    if (DstBpp == 4) i = yccToBgraSimd<CbFirst>(s, d, n, a, m);
#endif
    for (; i < n; ++i) {
      const uint8_t* p = s + 4 * i;
      uint8_t* q = d + 2 * DstBpp * i;
      const int cb = p[lay::cb] - 128, cr = p[lay::cr] - 128;
      const int rc = m.rcr * cr + half;
      const int gc = half - m.gcb * cb - m.gcr * cr;
      const int bc = m.bcb * cb + half;
      const int y0 = m.ky * (p[lay::y0] - 16), y1 = m.ky * (p[lay::y1] - 16);
      q[0] = clamp8((y0 + bc) >> sh);
      q[1] = clamp8((y0 + gc) >> sh);
      q[2] = clamp8((y0 + rc) >> sh);
      if (DstBpp == 4) q[3] = a;
      q[DstBpp + 0] = clamp8((y1 + bc) >> sh);
      q[DstBpp + 1] = clamp8((y1 + gc) >> sh);
      q[DstBpp + 2] = clamp8((y1 + rc) >> sh);
      if (DstBpp == 4) q[DstBpp + 3] = a;
    }
  });
  return (roi.width & 1) ? impStsDoubleSize : impStsNoErr;
}

}  // namespace

IMP_EXPORT ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    ImpSize roi) {
  return yccToBgr<3, true>(pSrc, srcStep, pDst, dstStep, roi, 0, YccMatrix::bt709());
}

IMP_EXPORT ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    ImpSize roi, uint8_t alpha) {
  return yccToBgr<4, true>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt709());
}

IMP_EXPORT ImpStatus CbYCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi, uint8_t alpha) {
  return yccToBgr<4, true>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt601());
}

IMP_EXPORT ImpStatus YCbCr422ToBGR_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi) {
  return yccToBgr<3, false>(pSrc, srcStep, pDst, dstStep, roi, 0, YccMatrix::bt601());
}

IMP_EXPORT ImpStatus YCbCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImpSize roi, uint8_t alpha) {
  return yccToBgr<4, false>(pSrc, srcStep, pDst, dstStep, roi, alpha, YccMatrix::bt601());
}
