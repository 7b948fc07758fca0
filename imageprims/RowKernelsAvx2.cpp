// AVX2 row kernels. This file alone is built with -mavx2 and its table is
// handed out only after the processor reports AVX2. Every kernel computes
// the scalar reference's integer sums exactly (the same products, no
// rounding in between), so its output is the reference's bit for bit; row
// ends and the cases without a vector form go to the scalar kernels.
#include "imageprims/RowKernels.h"

#include <immintrin.h>

#include <cstring>

namespace imp {

namespace {

const RowKernels& ref() { return scalarKernels(); }

inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
// Two 16-byte loads as the two lanes of one register.
inline __m256i loadLanes(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load128(lo)), load128(hi), 1);
}
inline __m256i dup(__m128i v) { return _mm256_broadcastsi128_si256(v); }

// ---- channel swaps ------------------------------------------------------

// Eight pixels a step: four per 128-bit lane, one byte shuffle per lane.
void swapAvx2(const uint8_t* src, uint8_t* dst, int width, const SwapSpec& spec) {
  const int sb = spec.srcBpp, db = spec.dstBpp;
  bool keep = false;
  for (int c = 0; c < db; ++c) keep = keep || spec.order[c] == kKeep;
  if (keep && db != 4) return ref().swap(src, dst, width, spec);
  alignas(16) uint8_t mask[16], fill[16], keepMask[16];
  std::memset(mask, 0x80, sizeof mask);
  std::memset(fill, 0, sizeof fill);
  std::memset(keepMask, 0, sizeof keepMask);
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < db; ++c) {
      const int o = spec.order[c];
      if (o >= 0) mask[p * db + c] = static_cast<uint8_t>(p * sb + o);
      else if (o == kFill) fill[p * db + c] = spec.fill;
      else keepMask[p * db + c] = 0xFF;
    }
  const __m256i shuf = dup(load128(mask)), fillV = dup(load128(fill)), keepV = dup(load128(keepMask));
  // Packs the 12 bytes of each lane into 24 contiguous ones.
  const __m256i pack3 = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  int x = 0;
  // The second lane's load reads 16 bytes from pixel 4.
  for (; static_cast<long>(x) * sb + 4 * sb + 16 <= static_cast<long>(width) * sb && x + 8 <= width; x += 8) {
    const uint8_t* s = src + static_cast<size_t>(x) * sb;
    uint8_t* d = dst + static_cast<size_t>(x) * db;
    __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(loadLanes(s, s + 4 * sb), shuf), fillV);
    if (db == 4) {
      if (keep) v = _mm256_blendv_epi8(v, load256(d), keepV);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    } else {
      v = _mm256_permutevar8x32_epi32(v, pack3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(v, 1));
    }
  }
  if (x < width) ref().swap(src + static_cast<size_t>(x) * sb, dst + static_cast<size_t>(x) * db, width - x, spec);
}

// ---- B, G, R to packed 4:2:2 ----------------------------------------------

// Eight pixels (four pairs) a step. Each pixel becomes the 16-bit lanes
// (b, g, r, g), so that one multiply-add pair gives the luma sum with the
// green weight split in two halves that fit 16 bits; the chroma of a pair
// is the sum of its two pixels' products, which equals the product of the
// sums that the reference takes.
void to422Avx2(const uint8_t* src, uint8_t* dst, int pairs, int sb, bool cbFirst, const YccMatrix& m) {
  constexpr int sh = YccMatrix::kShift;
  const int yg1 = m.yg / 2, yg2 = m.yg - yg1;
  if (m.yr > 32767 || m.yb > 32767 || yg2 > 32767) return ref().to422(src, dst, pairs, sb, cbFirst, m);
  alignas(16) int8_t lo[16], hi[16];
  const int pick[4] = {0, 1, 2, 1};
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < 4; ++c) {
      lo[p * 8 + c * 2] = static_cast<int8_t>(p * sb + pick[c]);
      hi[p * 8 + c * 2] = static_cast<int8_t>((p + 2) * sb + pick[c]);
      lo[p * 8 + c * 2 + 1] = hi[p * 8 + c * 2 + 1] = -128;
    }
  const __m256i mLo = dup(load128(lo)), mHi = dup(load128(hi));
  auto pair16 = [](int a, int b) { return _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(b) << 16) | (a & 0xFFFF))); };
  const __m256i kY0 = pair16(m.yb, yg1), kY1 = pair16(m.yr, yg2);
  const __m256i kCb0 = pair16(m.cbb, m.cbg), kCb1 = pair16(m.cbr, 0);
  const __m256i kCr0 = pair16(m.crb, m.crg), kCr1 = pair16(m.crr, 0);
  // (b, g) and (r, g) alternate in the 32-bit lanes of a pixel.
  const __m256i kY = _mm256_unpacklo_epi32(kY0, kY1);
  const __m256i kCb = _mm256_unpacklo_epi32(kCb0, kCb1), kCr = _mm256_unpacklo_epi32(kCr0, kCr1);
  const __m256i yOff = _mm256_set1_epi32((16 << sh) + (1 << (sh - 1)));
  const __m256i cOff = _mm256_set1_epi32((128 << (sh + 1)) + (1 << sh));
  const __m256i zero = _mm256_setzero_si256(), max8 = _mm256_set1_epi32(255);
  // Bytes Y0 Y1 Y2 Y3 Cb0 Cb1 Cr0 Cr1 of a lane into two pairs.
  const __m256i order = cbFirst ? dup(_mm_setr_epi8(4, 0, 6, 1, 5, 2, 7, 3, 4, 0, 6, 1, 5, 2, 7, 3))
                                : dup(_mm_setr_epi8(0, 4, 1, 6, 2, 5, 3, 7, 0, 4, 1, 6, 2, 5, 3, 7));
  int i = 0;
  const long srcBytes = static_cast<long>(pairs) * 2 * sb;
  for (; static_cast<long>(i) * 2 * sb + 4 * sb + 16 <= srcBytes && i + 4 <= pairs; i += 4) {
    const uint8_t* s = src + static_cast<size_t>(i) * 2 * sb;
    const __m256i v = loadLanes(s, s + 4 * sb);
    const __m256i a = _mm256_shuffle_epi8(v, mLo), b = _mm256_shuffle_epi8(v, mHi);
    __m256i y = _mm256_hadd_epi32(_mm256_madd_epi16(a, kY), _mm256_madd_epi16(b, kY));
    y = _mm256_srai_epi32(_mm256_add_epi32(y, yOff), sh);
    const __m256i cb = _mm256_hadd_epi32(_mm256_madd_epi16(a, kCb), _mm256_madd_epi16(b, kCb));
    const __m256i cr = _mm256_hadd_epi32(_mm256_madd_epi16(a, kCr), _mm256_madd_epi16(b, kCr));
    __m256i c = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(cb, cr), cOff), sh + 1);
    c = _mm256_min_epi32(_mm256_max_epi32(c, zero), max8);
    __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(y, c), zero);
    out = _mm256_shuffle_epi8(out, order);
    out = _mm256_permute4x64_epi64(out, 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * static_cast<size_t>(i)), _mm256_castsi256_si128(out));
  }
  if (i < pairs)
    ref().to422(src + static_cast<size_t>(i) * 2 * sb, dst + 4 * static_cast<size_t>(i), pairs - i, sb, cbFirst, m);
}

// ---- resize passes ------------------------------------------------------

void verticalAvx2(const uint8_t* const* rows, const int16_t* w, int taps, int n, int16_t* dst) {
  constexpr int shift = kWeightBits - kMidBits;
  const __m256i round = _mm256_set1_epi32(1 << (shift - 1)), zero = _mm256_setzero_si256();
  int j = 0;
  for (; j + 32 <= n; j += 32) {
    __m256i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    for (int k = 0; k < taps; k += 2) {
      const __m256i wk = _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(w[k + 1]) << 16) |
                                                            static_cast<uint16_t>(w[k])));
      const __m256i r0 = load256(rows[k] + j), r1 = load256(rows[k + 1] + j);
      const __m256i lo = _mm256_unpacklo_epi8(r0, r1), hi = _mm256_unpackhi_epi8(r0, r1);
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wk));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wk));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wk));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wk));
    }
    a0 = _mm256_srai_epi32(_mm256_add_epi32(a0, round), shift);
    a1 = _mm256_srai_epi32(_mm256_add_epi32(a1, round), shift);
    a2 = _mm256_srai_epi32(_mm256_add_epi32(a2, round), shift);
    a3 = _mm256_srai_epi32(_mm256_add_epi32(a3, round), shift);
    // Per lane: p = bytes 0-7, q = bytes 8-15 of that lane.
    const __m256i p = _mm256_packs_epi32(a0, a1), q = _mm256_packs_epi32(a2, a3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), _mm256_permute2x128_si256(p, q, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j + 16), _mm256_permute2x128_si256(p, q, 0x31));
  }
  for (; j < n; ++j) {
    int acc = 0;
    for (int k = 0; k < taps; ++k) acc += w[k] * rows[k][j];
    dst[j] = static_cast<int16_t>((acc + (1 << (shift - 1))) >> shift);
  }
}

// One channel per element: eight outputs a step, each tap pair one 32-bit
// gather of two neighbouring elements and one of the two weights.
void horizontal1(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  constexpr int shift = kWeightBits + kMidBits;
  const int pairs = h.taps / 2;
  const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i take = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
  const int* wp = reinterpret_cast<const int*>(h.w);
  int x = 0;
  for (; x + 8 <= h.outW; x += 8) {
    const __m256i start = load256(h.start + x);
    const __m256i wIdx = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(x), lane), _mm256_set1_epi32(pairs));
    __m256i acc = round;
    for (int p = 0; p < pairs; ++p) {
      const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row),
                                               _mm256_add_epi32(start, _mm256_set1_epi32(2 * p)), 2);
      const __m256i wv = _mm256_i32gather_epi32(wp, _mm256_add_epi32(wIdx, _mm256_set1_epi32(p)), 4);
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, wv));
    }
    acc = _mm256_srai_epi32(acc, shift);
    __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(acc, acc), acc);
    b = _mm256_permutevar8x32_epi32(b, take);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(b));
  }
  if (x < h.outW) {
    HorizontalSpec rest = h;
    rest.outW = h.outW - x;
    rest.start = h.start + x;
    rest.w = h.w + static_cast<size_t>(x) * h.taps;
    ref().horizontal(row, rest, dst + x);
  }
}

// Two to four elements per pixel: one output a 128-bit step, its channels
// in the four 32-bit lanes; one byte shuffle pairs each channel of
// neighbouring pixels for the multiply-add.
void horizontalN(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  constexpr int shift = kWeightBits + kMidBits;
  const int e = h.elems, pairs = h.taps / 2;
  alignas(16) int8_t m[16];
  for (int c = 0; c < 4; ++c) {
    m[4 * c] = static_cast<int8_t>(2 * c);
    m[4 * c + 1] = static_cast<int8_t>(2 * c + 1);
    m[4 * c + 2] = static_cast<int8_t>(2 * (e + c));
    m[4 * c + 3] = static_cast<int8_t>(2 * (e + c) + 1);
  }
  const __m128i pairMask = load128(m);
  const __m128i round = _mm_set1_epi32(1 << (shift - 1));
  const __m128i keepAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i to3 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  const __m128i to2 = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -128, -128, -128, -128, -128, -128, -128, -128);
  const int* wp = reinterpret_cast<const int*>(h.w);
  auto one = [&](int x) {
    const int16_t* p = row + static_cast<size_t>(h.start[x]) * e;
    const int* w = wp + static_cast<size_t>(x) * pairs;
    __m128i acc = round;
    for (int k = 0; k < pairs; ++k) {
      const __m128i v = _mm_shuffle_epi8(load128(p + 2 * k * e), pairMask);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(v, _mm_set1_epi32(w[k])));
    }
    return _mm_srai_epi32(acc, shift);
  };
  int x = 0;
  for (; x + 4 <= h.outW; x += 4) {
    const __m128i r0 = one(x), r1 = one(x + 1), r2 = one(x + 2), r3 = one(x + 3);
    __m128i b = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
    uint8_t* d = dst + static_cast<size_t>(x) * h.outBytes;
    if (h.outBytes == 4) {
      if (h.nch == 3) b = _mm_blendv_epi8(b, load128(d), keepAlpha);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), b);
    } else if (h.outBytes == 3) {
      b = _mm_shuffle_epi8(b, to3);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), b);
      const uint32_t tail = static_cast<uint32_t>(_mm_extract_epi32(b, 2));
      std::memcpy(d + 8, &tail, 4);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(b, to2));
    }
  }
  if (x < h.outW) {
    HorizontalSpec rest = h;
    rest.outW = h.outW - x;
    rest.start = h.start + x;
    rest.w = h.w + static_cast<size_t>(x) * h.taps;
    ref().horizontal(row, rest, dst + static_cast<size_t>(x) * h.outBytes);
  }
}

void horizontalAvx2(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  if (h.elems == 1 && h.nch == 1 && h.outBytes == 1) return horizontal1(row, h, dst);
  const bool shaped = (h.outBytes == 4 && (h.nch == 4 || h.nch == 3)) || (h.outBytes == 3 && h.nch == 3) ||
                      (h.outBytes == 2 && h.nch == 2);
  if (h.elems >= 2 && h.elems <= 4 && shaped) return horizontalN(row, h, dst);
  ref().horizontal(row, h, dst);
}

RowKernels g_avx2{swapAvx2, to422Avx2, verticalAvx2, horizontalAvx2};

}  // namespace

const RowKernels* avx2Kernels() {
  static const bool ok = __builtin_cpu_supports("avx2");
  return ok ? &g_avx2 : nullptr;
}

}  // namespace imp
