// Packed 4:2:2 to planar 4:2:0 and back. The planes are given in the order
// Y, Cr, Cb; chroma planes are half the width and half the height.
//
// 4:2:2 to 4:2:0 decimates chroma vertically by the rounded mean of each pair
// of lines ((a + b + 1) / 2), which keeps the chroma sited midway between
// them, as MPEG 4:2:0 expects. 4:2:0 to 4:2:2 repeats each chroma line for
// its two lines. Only whole 2x2 cells are converted: an odd width or height
// leaves the last column or line unwritten and answers impStsDoubleSize.
#include "imageprims/Layout422.h"
#include "imageprims/PrimCommon.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

ImpStatus check420(const void* packed, int packedStep, const void* const planes[3], const int planeSteps[3],
                   ImpSize roi) {
  if (!packed || !planes || !planeSteps || !planes[0] || !planes[1] || !planes[2]) return impStsNullPtrErr;
  if (!imp::validSize(roi) || roi.width < 2 || roi.height < 2) return impStsSizeErr;
  const int w = roi.width & ~1;
  if (!imp::validStep(packedStep, w, 2) || !imp::validStep(planeSteps[0], w, 1) ||
      !imp::validStep(planeSteps[1], w / 2, 1) || !imp::validStep(planeSteps[2], w / 2, 1))
    return impStsStepErr;
  return impStsNoErr;
}

ImpStatus oddStatus(ImpSize roi) { return ((roi.width | roi.height) & 1) ? impStsDoubleSize : impStsNoErr; }

// One row pair of packed pixels to two luma rows and one row of each chroma
// plane; returns the number of pairs done (whole blocks of 16). The scalar
// loop in the caller finishes the rest and is the whole path without SSE2.
template <bool CbFirst>
int packedTo420Simd(const uint8_t* __restrict s0, const uint8_t* __restrict s1, uint8_t* __restrict y0,
                    uint8_t* __restrict y1, uint8_t* __restrict cb, uint8_t* __restrict cr, int pairs) {
#ifdef __SSE2__
  const __m128i lo = _mm_set1_epi16(0x00FF);
  // Luma sits in the low byte of each 16-bit lane for Y0 Cb Y1 Cr, in the
  // high byte for Cb Y0 Cr Y1; chroma in the other byte.
  auto luma = [&](__m128i v) { return CbFirst ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, lo); };
  auto chroma = [&](__m128i v) { return CbFirst ? _mm_and_si128(v, lo) : _mm_srli_epi16(v, 8); };
  int i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const __m128i* pa = reinterpret_cast<const __m128i*>(s0 + 4 * i);
    const __m128i* pb = reinterpret_cast<const __m128i*>(s1 + 4 * i);
    const __m128i a0 = _mm_loadu_si128(pa), a1 = _mm_loadu_si128(pa + 1), a2 = _mm_loadu_si128(pa + 2),
                  a3 = _mm_loadu_si128(pa + 3);
    const __m128i b0 = _mm_loadu_si128(pb), b1 = _mm_loadu_si128(pb + 1), b2 = _mm_loadu_si128(pb + 2),
                  b3 = _mm_loadu_si128(pb + 3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + 2 * i), _mm_packus_epi16(luma(a0), luma(a1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + 2 * i + 16), _mm_packus_epi16(luma(a2), luma(a3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + 2 * i), _mm_packus_epi16(luma(b0), luma(b1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + 2 * i + 16), _mm_packus_epi16(luma(b2), luma(b3)));
    // Cb Cr Cb Cr ... of both lines; pavgb is exactly (a + b + 1) >> 1.
    const __m128i c01 = _mm_avg_epu8(_mm_packus_epi16(chroma(a0), chroma(a1)), _mm_packus_epi16(chroma(b0), chroma(b1)));
    const __m128i c23 = _mm_avg_epu8(_mm_packus_epi16(chroma(a2), chroma(a3)), _mm_packus_epi16(chroma(b2), chroma(b3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + i),
                     _mm_packus_epi16(_mm_and_si128(c01, lo), _mm_and_si128(c23, lo)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + i),
                     _mm_packus_epi16(_mm_srli_epi16(c01, 8), _mm_srli_epi16(c23, 8)));
  }
  return i;
#else
  (void)s0, (void)s1, (void)y0, (void)y1, (void)cb, (void)cr, (void)pairs;
  return 0;
#endif
}

// One luma row and its chroma rows to one packed row; returns the pairs done.
template <bool CbFirst>
int planarTo422Simd(const uint8_t* __restrict ys, const uint8_t* __restrict cb, const uint8_t* __restrict cr,
                    uint8_t* __restrict d, int pairs) {
#ifdef __SSE2__
  auto mix = [](__m128i yv, __m128i cv, bool high) {
    if (CbFirst) return high ? _mm_unpackhi_epi8(cv, yv) : _mm_unpacklo_epi8(cv, yv);
    return high ? _mm_unpackhi_epi8(yv, cv) : _mm_unpacklo_epi8(yv, cv);
  };
  int i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const __m128i ya = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + 2 * i));
    const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + 2 * i + 16));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i));
    const __m128i clo = _mm_unpacklo_epi8(u, v), chi = _mm_unpackhi_epi8(u, v);
    __m128i* q = reinterpret_cast<__m128i*>(d + 4 * i);
    _mm_storeu_si128(q, mix(ya, clo, false));
    _mm_storeu_si128(q + 1, mix(ya, clo, true));
    _mm_storeu_si128(q + 2, mix(yb, chi, false));
    _mm_storeu_si128(q + 3, mix(yb, chi, true));
  }
  return i;
#else
  (void)ys, (void)cb, (void)cr, (void)d, (void)pairs;
  return 0;
#endif
}

template <bool CbFirst>
ImpStatus packedTo420(const uint8_t* src, int srcStep, uint8_t* dst[3], const int dstStep[3], ImpSize roi) {
  using lay = imp::Order422<CbFirst>;
  const void* planes[3] = {dst ? dst[0] : nullptr, dst ? dst[1] : nullptr, dst ? dst[2] : nullptr};
  if (ImpStatus s = check420(src, srcStep, dst ? planes : nullptr, dstStep, roi)) return s;
  const int pairs = roi.width / 2;
  const int cellRows = roi.height / 2;
  imp::forRows(cellRows, 2L * roi.width, [&](int j) {
    // A local, not a capture: byte stores could alias a capture.
    const int n = pairs;
    const uint8_t* __restrict s0 = imp::rowAt(src, srcStep, 2 * j);
    const uint8_t* __restrict s1 = imp::rowAt(src, srcStep, 2 * j + 1);
    uint8_t* __restrict y0 = imp::rowAt(dst[0], dstStep[0], 2 * j);
    uint8_t* __restrict y1 = imp::rowAt(dst[0], dstStep[0], 2 * j + 1);
    uint8_t* __restrict cr = imp::rowAt(dst[1], dstStep[1], j);
    uint8_t* __restrict cb = imp::rowAt(dst[2], dstStep[2], j);
    for (int i = packedTo420Simd<CbFirst>(s0, s1, y0, y1, cb, cr, n); i < n; ++i) {
      const uint8_t* a = s0 + 4 * i;
      const uint8_t* b = s1 + 4 * i;
      y0[2 * i] = a[lay::y0];
      y0[2 * i + 1] = a[lay::y1];
      y1[2 * i] = b[lay::y0];
      y1[2 * i + 1] = b[lay::y1];
      cb[i] = static_cast<uint8_t>((a[lay::cb] + b[lay::cb] + 1) >> 1);
      cr[i] = static_cast<uint8_t>((a[lay::cr] + b[lay::cr] + 1) >> 1);
    }
  });
  return oddStatus(roi);
}

template <bool CbFirst>
ImpStatus planarTo422(const uint8_t* const src[3], const int srcStep[3], uint8_t* dst, int dstStep, ImpSize roi) {
  using lay = imp::Order422<CbFirst>;
  const void* planes[3] = {src ? src[0] : nullptr, src ? src[1] : nullptr, src ? src[2] : nullptr};
  if (ImpStatus s = check420(dst, dstStep, src ? planes : nullptr, srcStep, roi)) return s;
  const int pairs = roi.width / 2;
  const int rows = roi.height & ~1;
  imp::forRows(rows, roi.width, [&](int y) {
    // A local, not a capture: byte stores could alias a capture.
    const int n = pairs;
    const uint8_t* __restrict ys = imp::rowAt(src[0], srcStep[0], y);
    const uint8_t* __restrict cr = imp::rowAt(src[1], srcStep[1], y / 2);
    const uint8_t* __restrict cb = imp::rowAt(src[2], srcStep[2], y / 2);
    uint8_t* __restrict d = imp::rowAt(dst, dstStep, y);
    for (int i = planarTo422Simd<CbFirst>(ys, cb, cr, d, n); i < n; ++i) {
      uint8_t* q = d + 4 * i;
      q[lay::y0] = ys[2 * i];
      q[lay::y1] = ys[2 * i + 1];
      q[lay::cb] = cb[i];
      q[lay::cr] = cr[i];
    }
  });
  return oddStatus(roi);
}

}  // namespace

IMP_EXPORT ImpStatus CbYCr422ToYCrCb420_8u_C2P3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst[3], int dstStep[3],
                                                 ImpSize roi) {
  return packedTo420<true>(pSrc, srcStep, pDst, dstStep, roi);
}

IMP_EXPORT ImpStatus YCbCr422ToYCrCb420_8u_C2P3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst[3], int dstStep[3],
                                                 ImpSize roi) {
  return packedTo420<false>(pSrc, srcStep, pDst, dstStep, roi);
}

IMP_EXPORT ImpStatus YCrCb420ToCbYCr422_8u_P3C2R(const uint8_t* pSrc[3], int srcStep[3], uint8_t* pDst, int dstStep,
                                                 ImpSize roi) {
  return planarTo422<true>(pSrc, srcStep, pDst, dstStep, roi);
}

IMP_EXPORT ImpStatus YCrCb420ToYCbCr422_8u_P3C2R(const uint8_t* pSrc[3], int srcStep[3], uint8_t* pDst, int dstStep,
                                                 ImpSize roi) {
  return planarTo422<false>(pSrc, srcStep, pDst, dstStep, roi);
}
