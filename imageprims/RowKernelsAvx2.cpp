// AVX2 row kernels. This file alone is built with -mavx2 and its table is
// handed out only after the processor reports AVX2. Every kernel computes
// the scalar reference's integer sums exactly (the same products, no
// rounding in between), so its output is the reference's bit for bit; row
// ends and the cases without a vector form go to the scalar kernels.
#include "imageprims/PrimCommon.h"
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

// Large frames come from memory, and two input rows at a time, or one read
// at a stride, are more than the hardware prefetcher keeps ahead of: the
// resize kernels that walk whole source rows ask for the line this far
// ahead of the one they read (measured on 2160p frames; 1 KiB was slower,
// 4 KiB no better). The channel swaps read one plain stream, which the
// hardware follows by itself; prefetching there made them slower.
// Prefetches never fault, so reading ahead past a row end is harmless.
constexpr int kAhead = 2048;
inline void ahead(const void* p) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + kAhead), _MM_HINT_T0);
}

// ---- channel swaps ------------------------------------------------------

// A 32-byte store, streaming (non-temporal: d 32-byte aligned) or not.
template <bool Stream>
inline void store256(uint8_t* d, __m256i v) {
  if constexpr (Stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(d), v);
  else _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
}

// Eight pixels a step: four per 128-bit lane, one byte shuffle per lane,
// four steps at a time where the row is long enough. Fill: the order has
// fill entries (or'ed in after the shuffle). Stream: the 32-byte stores
// are streaming ones (rows start on 32-byte boundaries, see streamingRows);
// the other stores of the row stay ordinary.
template <int Sb, int Db, bool Keep, bool Fill, bool Stream>
void swapFixed(const uint8_t* srcBase, int srcStep, uint8_t* dstBase, int dstStep, int width, int rows,
               const SwapSpec& spec) {
  static_assert(!(Keep && Stream), "kept bytes are read from the destination, which then stays cached");
  alignas(16) uint8_t mask[16], fill[16], keepMask[16];
  std::memset(mask, 0x80, sizeof mask);
  std::memset(fill, 0, sizeof fill);
  std::memset(keepMask, 0, sizeof keepMask);
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < Db; ++c) {
      const int o = spec.order[c];
      if (o >= 0) mask[p * Db + c] = static_cast<uint8_t>(p * Sb + o);
      else if (o == kFill) fill[p * Db + c] = spec.fill;
      else keepMask[p * Db + c] = 0xFF;
    }
  const __m256i shuf = dup(load128(mask)), fillV = dup(load128(fill)), keepV = dup(load128(keepMask));
  auto shuffle = [&](__m256i in, __m256i sh) {
    const __m256i v = _mm256_shuffle_epi8(in, sh);
    return Fill ? _mm256_or_si256(v, fillV) : v;
  };
  // The row's last eight 3-byte pixels read their second lane from four
  // bytes earlier, so that it ends on the row's last byte: the same
  // shuffle with its source indexes moved up by four.
  alignas(16) uint8_t maskEnd[16];
  for (int i = 0; i < 16; ++i) maskEnd[i] = mask[i] & 0x80 ? mask[i] : static_cast<uint8_t>(mask[i] + 4);
  const __m256i shufEnd = _mm256_inserti128_si256(shuf, load128(maskEnd), 1);
  // The same moved up in lane 0 only: a group loaded from four bytes before
  // its first pixel.
  const __m256i shufAhead = _mm256_inserti128_si256(shuf, load128(maskEnd), 0);
  // Packs the 12 bytes of each lane into 24 contiguous ones.
  const __m256i pack3 = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  // The second lane's load reads 16 bytes from pixel 4: for 3-byte pixels
  // two pixels past the eight.
  const int stop = width - (Sb == 3 ? 10 : 8);
  auto group = [&](const uint8_t* g) { return shuffle(Sb == 4 ? load256(g) : loadLanes(g, g + 4 * Sb), shuf); };
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = rowAt(srcBase, srcStep, y);
    uint8_t* dst = rowAt(dstBase, dstStep, y);
    int x = 0;
    if (Db == 3) {
      // Thirty-two pixels a step into three whole 32-byte stores: each
      // group's 24 bytes are moved to their place with one dword
      // permutation per store half, then blended. With 3-byte pixels the
      // step that ends the row reads its last group's second lane four
      // bytes earlier (shufEnd), so that rows of whole steps (1920 and 3840
      // pixels) are written by these stores alone: a streaming store and
      // an ordinary one into the same cache line would cost both.
      const __m256i toA = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1), toB = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 0);
      const __m256i toC = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 4), toD = _mm256_setr_epi32(5, 6, 0, 0, 0, 0, 0, 0);
      const __m256i toE = _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6);
      for (; Sb == 3 ? x + 32 <= width : x <= stop - 24; x += 32) {
        const uint8_t* s = src + static_cast<size_t>(x) * Sb;
        __m256i u[4];
        for (int i = 0; i < 3; ++i) u[i] = group(s + 8 * Sb * i);
        const uint8_t* g3 = s + 24 * Sb;
        u[3] = Sb == 3 && x + 24 > stop ? shuffle(loadLanes(g3, g3 + 4 * Sb - 4), shufEnd) : group(g3);
        uint8_t* d = dst + static_cast<size_t>(x) * 3;
        const __m256i o0 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(u[0], pack3),
                                              _mm256_permutevar8x32_epi32(u[1], toA), 0xC0);
        const __m256i o1 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(u[1], toB),
                                              _mm256_permutevar8x32_epi32(u[2], toC), 0xF0);
        const __m256i o2 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(u[2], toD),
                                              _mm256_permutevar8x32_epi32(u[3], toE), 0xFC);
        store256<Stream>(d, o0);
        store256<Stream>(d + 32, o1);
        store256<Stream>(d + 64, o2);
      }
    } else if (!Keep) {
      // Thirty-two pixels a step, four independent 32-byte stores. With
      // 3-byte pixels, after a row's first eight, each group is one 32-byte
      // load from four bytes before it (lane 0: pixels 0-3 at bytes 4-15,
      // lane 1: pixels 4-7 at bytes 0-11), shuffled with lane 0's indexes
      // moved up by four: one load a group instead of two and a lane insert.
      if (Sb == 3 && x == 0 && x <= stop - 24) {
        store256<Stream>(dst, group(src));
        x = 8;
      }
      auto groupAt = [&](const uint8_t* g) {
        return Sb == 3 ? shuffle(load256(g - 4), shufAhead) : group(g);
      };
      for (; x <= stop - 24; x += 32) {
        const uint8_t* s = src + static_cast<size_t>(x) * Sb;
        uint8_t* d = dst + static_cast<size_t>(x) * 4;
        for (int i = 0; i < 4; ++i) store256<Stream>(d + 32 * i, groupAt(s + 8 * Sb * i));
      }
    }
    // Eight pixels a step, as one shuffle of two 16-byte lane loads.
    auto step = [&](int at, __m256i in, __m256i sh) {
      uint8_t* d = dst + static_cast<size_t>(at) * Db;
      __m256i v = shuffle(in, sh);
      if (Db == 4) {
        if (Keep) v = _mm256_blendv_epi8(v, load256(d), keepV);
        store256<Stream>(d, v);
      } else {
        v = _mm256_permutevar8x32_epi32(v, pack3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(v, 1));
      }
    };
    for (; x <= stop; x += 8) {
      const uint8_t* s = src + static_cast<size_t>(x) * Sb;
      step(x, Sb == 4 ? load256(s) : loadLanes(s, s + 4 * Sb), shuf);
    }
    // With 3-byte pixels the last eight read their second lane four bytes
    // earlier, so that it ends on the row's last byte: a row whose width is
    // a multiple of eight ends without the scalar loop.
    if (Sb == 3 && x + 8 <= width) {
      const uint8_t* s = src + static_cast<size_t>(x) * Sb;
      step(x, loadLanes(s, s + 4 * Sb - 4), shufEnd);
      x += 8;
    }
    if (x < width)
      ref().swap(src + static_cast<size_t>(x) * Sb, 0, dst + static_cast<size_t>(x) * Db, 0, width - x, 1, spec);
  }
}

// The form of shape (Sb, Db, Keep) for the spec's fill entries and stores.
template <int Sb, int Db, bool Keep>
void swapShape(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int rows,
               const SwapSpec& spec) {
  bool fill = false;
  for (int c = 0; c < Db; ++c) fill = fill || spec.order[c] == kFill;
  if constexpr (Keep) {
    (fill ? swapFixed<Sb, Db, true, true, false> : swapFixed<Sb, Db, true, false, false>)(src, srcStep, dst, dstStep,
                                                                                          width, rows, spec);
  } else {
    auto* run = fill ? (spec.stream ? swapFixed<Sb, Db, false, true, true> : swapFixed<Sb, Db, false, true, false>)
                     : (spec.stream ? swapFixed<Sb, Db, false, false, true> : swapFixed<Sb, Db, false, false, false>);
    run(src, srcStep, dst, dstStep, width, rows, spec);
  }
}

void swapAvx2(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int rows,
              const SwapSpec& spec) {
  bool keep = false;
  for (int c = 0; c < spec.dstBpp; ++c) keep = keep || spec.order[c] == kKeep;
  const int shape = spec.srcBpp * 10 + spec.dstBpp;
  if (!keep) {
    switch (shape) {
      case 33: return swapShape<3, 3, false>(src, srcStep, dst, dstStep, width, rows, spec);
      case 34: return swapShape<3, 4, false>(src, srcStep, dst, dstStep, width, rows, spec);
      case 43: return swapShape<4, 3, false>(src, srcStep, dst, dstStep, width, rows, spec);
      case 44: return swapShape<4, 4, false>(src, srcStep, dst, dstStep, width, rows, spec);
      default: break;
    }
  } else if (shape == 34) {
    return swapShape<3, 4, true>(src, srcStep, dst, dstStep, width, rows, spec);
  } else if (shape == 44) {
    return swapShape<4, 4, true>(src, srcStep, dst, dstStep, width, rows, spec);
  }
  ref().swap(src, srcStep, dst, dstStep, width, rows, spec);
}

// ---- B, G, R to packed 4:2:2 ----------------------------------------------

// Sixteen pixels (eight pairs) a step. Each pixel becomes the 16-bit lanes
// (b, g, r, g), so that one multiply-add pair gives the luma sum with the
// green weight split in two halves that fit 16 bits; the chroma of a pair
// comes from the 16-bit sums of its two pixels, as in the reference.
template <int Sb, bool CbFirst>
void to422Fixed(const uint8_t* srcBase, int srcStep, uint8_t* dstBase, int dstStep, int pairs, int rows,
                const YccMatrix& m) {
  constexpr int sh = YccMatrix::kShift;
  const int yg1 = m.yg / 2, yg2 = m.yg - yg1;
  alignas(16) int8_t lo[16], hi[16];
  const int pick[4] = {0, 1, 2, 1};
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < 4; ++c) {
      lo[p * 8 + c * 2] = static_cast<int8_t>(p * Sb + pick[c]);
      hi[p * 8 + c * 2] = static_cast<int8_t>((p + 2) * Sb + pick[c]);
      lo[p * 8 + c * 2 + 1] = hi[p * 8 + c * 2 + 1] = -128;
    }
  const __m256i mLo = dup(load128(lo)), mHi = dup(load128(hi));
  auto pair16 = [](int a, int b) {
    return _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(b) << 16) | (a & 0xFFFF)));
  };
  // (b, g) and (r, g) alternate in the 32-bit lanes of a pixel.
  const __m256i kY = _mm256_unpacklo_epi32(pair16(m.yb, yg1), pair16(m.yr, yg2));
  const __m256i kCb = _mm256_unpacklo_epi32(pair16(m.cbb, m.cbg), pair16(m.cbr, 0));
  const __m256i kCr = _mm256_unpacklo_epi32(pair16(m.crb, m.crg), pair16(m.crr, 0));
  const __m256i yOff = _mm256_set1_epi32((16 << sh) + (1 << (sh - 1)));
  const __m256i cOff = _mm256_set1_epi32((128 << (sh + 1)) + (1 << sh));
  // Per lane: luma of the first group's four pixels, then the second's,
  // then Cb0 Cb1 Cr0 Cr1 of each group's two pairs.
  const __m256i order = CbFirst ? dup(_mm_setr_epi8(8, 0, 10, 1, 9, 2, 11, 3, 12, 4, 14, 5, 13, 6, 15, 7))
                                : dup(_mm_setr_epi8(0, 8, 1, 10, 2, 9, 3, 11, 4, 12, 5, 14, 6, 13, 7, 15));
  // Eight pixels: luma in eight lanes, chroma as Cb0 Cb1 Cr0 Cr1 per lane.
  auto group = [&](const uint8_t* s, __m256i& y, __m256i& c) {
    const __m256i v = Sb == 4 ? load256(s) : loadLanes(s, s + 4 * Sb);
    const __m256i a = _mm256_shuffle_epi8(v, mLo), b = _mm256_shuffle_epi8(v, mHi);
    y = _mm256_hadd_epi32(_mm256_madd_epi16(a, kY), _mm256_madd_epi16(b, kY));
    y = _mm256_srai_epi32(_mm256_add_epi32(y, yOff), sh);
    // The two pixels of a pair summed in 16 bits (at most 510).
    const __m256i sa = _mm256_add_epi16(a, _mm256_bsrli_epi128(a, 8));
    const __m256i sb = _mm256_add_epi16(b, _mm256_bsrli_epi128(b, 8));
    const __m256i sums = _mm256_unpacklo_epi64(sa, sb);
    c = _mm256_hadd_epi32(_mm256_madd_epi16(sums, kCb), _mm256_madd_epi16(sums, kCr));
    // No clamp here: the signed 32-to-16 and unsigned 16-to-8 packs that
    // follow saturate to exactly 0..255.
    c = _mm256_srai_epi32(_mm256_add_epi32(c, cOff), sh + 1);
  };
  // Reads reach 16 bytes past pixel 12 of the sixteen.
  const long srcBytes = static_cast<long>(pairs) * 2 * Sb;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = rowAt(srcBase, srcStep, y);
    uint8_t* dst = rowAt(dstBase, dstStep, y);
    int i = 0;
    for (; static_cast<long>(i) * 2 * Sb + 12 * Sb + 16 <= srcBytes && i + 8 <= pairs; i += 8) {
      const uint8_t* s = src + static_cast<size_t>(i) * 2 * Sb;
      __m256i y0, c0, y1, c1;
      group(s, y0, c0);
      group(s + 8 * Sb, y1, c1);
      __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(y0, y1), _mm256_packs_epi32(c0, c1));
      out = _mm256_shuffle_epi8(out, order);
      // Lane 0 holds pixels 0-3 and 8-11, lane 1 pixels 4-7 and 12-15.
      out = _mm256_permute4x64_epi64(out, 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * static_cast<size_t>(i)), out);
    }
    if (i < pairs)
      ref().to422(src + static_cast<size_t>(i) * 2 * Sb, 0, dst + 4 * static_cast<size_t>(i), 0, pairs - i, 1, Sb,
                  CbFirst, m);
  }
}

void to422Avx2(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int sb,
               bool cbFirst, const YccMatrix& m) {
  // The split green weight and the other two must fit 16 bits.
  if (m.yr > 32767 || m.yb > 32767 || m.yg - m.yg / 2 > 32767)
    return ref().to422(src, srcStep, dst, dstStep, pairs, rows, sb, cbFirst, m);
  auto run = sb == 4 ? (cbFirst ? to422Fixed<4, true> : to422Fixed<4, false>)
                     : (cbFirst ? to422Fixed<3, true> : to422Fixed<3, false>);
  run(src, srcStep, dst, dstStep, pairs, rows, m);
}

// ---- resize passes ------------------------------------------------------

// Two non-negative weights summing to one (linear): with b the row of the
// larger weight and o the other, the reference's sum is exactly
//   (b << 6) + ((wo * (o - b) + 128) >> 8),
// and the rounding multiply of ((o - b) << 6) by (wo << 1), which fits 16
// bits since wo is at most half of one, gives that last term exactly.
int verticalLinear(const uint8_t* const* rows, const int16_t* w, int n, int16_t* dst) {
  const bool firstBig = w[0] >= w[1];
  const uint8_t* b = rows[firstBig ? 0 : 1];
  const uint8_t* o = rows[firstBig ? 1 : 0];
  const __m256i wo = _mm256_set1_epi16(static_cast<int16_t>(2 * w[firstBig ? 1 : 0]));
  int j = 0;
  for (; j + 32 <= n; j += 32) {
    if ((j & 63) == 0) {
      ahead(b + j);
      ahead(o + j);
    }
    const __m256i bv = load256(b + j), ov = load256(o + j);
    const __m256i b0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bv));
    const __m256i b1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bv, 1));
    const __m256i o0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ov));
    const __m256i o1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ov, 1));
    const __m256i r0 = _mm256_add_epi16(_mm256_slli_epi16(b0, kMidBits),
                                        _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(o0, b0), 6), wo));
    const __m256i r1 = _mm256_add_epi16(_mm256_slli_epi16(b1, kMidBits),
                                        _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(o1, b1), 6), wo));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j + 16), r1);
  }
  return j;
}

void verticalAvx2(const uint8_t* const* rows, const int16_t* w, int taps, int n, int16_t* dst) {
  constexpr int shift = kWeightBits - kMidBits;
  static_assert(kWeightBits - kMidBits == 8 && kMidBits == 6, "the linear form assumes these");
  const __m256i round = _mm256_set1_epi32(1 << (shift - 1)), zero = _mm256_setzero_si256();
  int j = 0;
  if (taps == 2 && w[0] >= 0 && w[1] >= 0 && w[0] + w[1] == (1 << kWeightBits)) j = verticalLinear(rows, w, n, dst);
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
// load of two neighbouring elements per output and their two weights.
void horizontal1(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  constexpr int shift = kWeightBits + kMidBits;
  const int pairs = h.taps / 2;
  const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
  const __m256i take = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
  const int* wp = reinterpret_cast<const int*>(h.w);
  int x = 0;
  if (h.halving && h.outW >= 8) {
    // Output x is (v[2x] + v[2x + 1]) / 2: one multiply-add by ones.
    const int16_t* p = row + h.start[0];
    const __m256i ones = _mm256_set1_epi16(1), half = _mm256_set1_epi32(1 << (shift - kWeightBits));
    const __m256i take2 = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    for (; x + 8 <= h.outW; x += 8) {
      __m256i acc = _mm256_madd_epi16(load256(p + 2 * x), ones);
      acc = _mm256_srai_epi32(_mm256_add_epi32(acc, half), shift - kWeightBits + 1);
      __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(acc, acc), acc);
      b = _mm256_permutevar8x32_epi32(b, take2);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(b));
    }
  }
  // Plain loads rather than gathers, which are slow on some processors.
  auto at = [&](int x, int k) {
    int32_t v;
    std::memcpy(&v, row + h.start[x] + 2 * k, 4);
    return v;
  };
  for (; x + 8 <= h.outW; x += 8) {
    __m256i acc = round;
    for (int p = 0; p < pairs; ++p) {
      const __m256i v = _mm256_setr_epi32(at(x, p), at(x + 1, p), at(x + 2, p), at(x + 3, p), at(x + 4, p),
                                          at(x + 5, p), at(x + 6, p), at(x + 7, p));
      const int* w = wp + static_cast<size_t>(x) * pairs + p;
      const __m256i wv = pairs == 1 ? load256(w)
                                    : _mm256_setr_epi32(w[0], w[pairs], w[2 * pairs], w[3 * pairs], w[4 * pairs],
                                                        w[5 * pairs], w[6 * pairs], w[7 * pairs]);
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

// Two to four elements per pixel: two outputs a 256-bit step, one per
// lane, their channels in the lane's four 32-bit words; one byte shuffle
// pairs each channel of neighbouring pixels for the multiply-add.
// E elements per pixel, Out bytes per output pixel of which Nch computed;
// P tap pairs (0: as the table says); Halving: see HorizontalSpec. All
// compile-time, so that the inner loop is straight-line code.
template <int E, int Out, int Nch, int P, bool Halving>
void horizontalN(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  constexpr int shift = kWeightBits + kMidBits;
  const int pairs = P ? P : h.taps / 2;
  alignas(16) int8_t m[16];
  for (int c = 0; c < 4; ++c) {
    m[4 * c] = static_cast<int8_t>(2 * c);
    m[4 * c + 1] = static_cast<int8_t>(2 * c + 1);
    m[4 * c + 2] = static_cast<int8_t>(2 * (E + c));
    m[4 * c + 3] = static_cast<int8_t>(2 * (E + c) + 1);
  }
  const __m256i pairMask = dup(load128(m)), round = _mm256_set1_epi32(1 << (shift - 1));
  const __m128i keepAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i to3 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  const __m128i to2 = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -128, -128, -128, -128, -128, -128, -128, -128);
  const int* wp = reinterpret_cast<const int*>(h.w);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i ones = _mm256_set1_epi16(1), half = _mm256_set1_epi32(1 << (shift - kWeightBits));
  const int32_t* start = h.start;
  // Outputs x and x + 1 in the two lanes.
  auto two = [&](int x) {
    const uint8_t* p0 = reinterpret_cast<const uint8_t*>(row + static_cast<size_t>(start[x]) * E);
    const uint8_t* p1 = reinterpret_cast<const uint8_t*>(row + static_cast<size_t>(start[x + 1]) * E);
    if (Halving) {  // (a + b) / 2 of neighbouring pixels
      const __m256i v = _mm256_shuffle_epi8(loadLanes(p0, p1), pairMask);
      return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(v, ones), half), shift - kWeightBits + 1);
    }
    const int* w0 = wp + static_cast<size_t>(x) * pairs;
    __m256i acc = round;
    if (P == 1) {  // the two outputs' weight pairs are neighbours in the table
      const __m256i wv = _mm256_permutevar8x32_epi32(
          _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w0))), spread);
      const __m256i v = _mm256_shuffle_epi8(loadLanes(p0, p1), pairMask);
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, wv));
    } else {
      const int* w1 = w0 + pairs;
      for (int k = 0; k < pairs; ++k) {
        const __m256i v = _mm256_shuffle_epi8(loadLanes(p0 + 4 * k * E, p1 + 4 * k * E), pairMask);
        const __m256i wv = _mm256_set_m128i(_mm_set1_epi32(w1[k]), _mm_set1_epi32(w0[k]));
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, wv));
      }
    }
    return _mm256_srai_epi32(acc, shift);
  };
  int x = 0;
  for (; x + 4 <= h.outW; x += 4) {
    // Lane 0: outputs x and x + 2, lane 1: x + 1 and x + 3.
    const __m256i t = _mm256_packs_epi32(two(x), two(x + 2));
    __m128i b = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(t, t), order));
    uint8_t* d = dst + static_cast<size_t>(x) * Out;
    if (Out == 4) {
      if (Nch == 3) b = _mm_blendv_epi8(b, load128(d), keepAlpha);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), b);
    } else if (Out == 3) {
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
    ref().horizontal(row, rest, dst + static_cast<size_t>(x) * Out);
  }
}

template <int E, int Out, int Nch>
void horizontalShape(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  if (h.taps == 2) {
    if (h.halving) return horizontalN<E, Out, Nch, 1, true>(row, h, dst);
    return horizontalN<E, Out, Nch, 1, false>(row, h, dst);
  }
  horizontalN<E, Out, Nch, 0, false>(row, h, dst);
}

void horizontalAvx2(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  if (h.elems == 1 && h.nch == 1 && h.outBytes == 1) return horizontal1(row, h, dst);
  if (h.elems == 4 && h.outBytes == 4 && h.nch == 4) return horizontalShape<4, 4, 4>(row, h, dst);
  if (h.elems == 4 && h.outBytes == 4 && h.nch == 3) return horizontalShape<4, 4, 3>(row, h, dst);
  if (h.elems == 3 && h.outBytes == 3 && h.nch == 3) return horizontalShape<3, 3, 3>(row, h, dst);
  if (h.elems == 2 && h.outBytes == 2 && h.nch == 2) return horizontalShape<2, 2, 2>(row, h, dst);
  ref().horizontal(row, h, dst);
}

// Eight groups a step: a byte shuffle puts the two bytes of each output
// next to each other, a multiply-add by ones sums them in 16 bits.
void box2x2Avx2(const uint8_t* r0, const uint8_t* r1, int groups, const BoxLayout& L, uint8_t* dst) {
  alignas(16) int8_t m[16];
  bool keep = false;
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 4; ++i) {
      keep = keep || L.a[i] < 0;
      m[8 * h + 2 * i] = static_cast<int8_t>(L.a[i] < 0 ? -128 : 8 * h + L.a[i]);
      m[8 * h + 2 * i + 1] = static_cast<int8_t>(L.b[i] < 0 ? -128 : 8 * h + L.b[i]);
    }
  alignas(16) uint8_t km[16];
  for (int i = 0; i < 16; ++i) km[i] = L.a[i % 4] < 0 ? 0xFF : 0;
  const __m256i shuf = dup(load128(m)), ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  const __m256i keepV = dup(load128(km));
  int g = 0;
  for (; g + 8 <= groups; g += 8) {
    const uint8_t* a = r0 + 8 * static_cast<size_t>(g);
    const uint8_t* b = r1 + 8 * static_cast<size_t>(g);
    ahead(a);
    ahead(b);
    // Per lane two groups: s0 holds groups 0-1 | 2-3, s1 4-5 | 6-7; the
    // pack interleaves the lanes, one quadword permutation restores order.
    const __m256i s0 = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(load256(a), shuf), ones),
                                        _mm256_maddubs_epi16(_mm256_shuffle_epi8(load256(b), shuf), ones));
    const __m256i s1 = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(load256(a + 32), shuf), ones),
                                        _mm256_maddubs_epi16(_mm256_shuffle_epi8(load256(b + 32), shuf), ones));
    __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(s0, two), 2),
                                                               _mm256_srli_epi16(_mm256_add_epi16(s1, two), 2)),
                                           0xD8);
    uint8_t* d = dst + 4 * static_cast<size_t>(g);
    if (keep) out = _mm256_blendv_epi8(out, load256(d), keepV);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
  }
  if (g < groups)
    ref().box2x2(r0 + 8 * static_cast<size_t>(g), r1 + 8 * static_cast<size_t>(g), groups - g, L,
                 dst + 4 * static_cast<size_t>(g));
}

// Eight 3-byte output pixels a step. Each lane holds two output pixels'
// twelve source bytes, shuffled so that the bytes to add stand side by
// side; the sums of both rows are packed and the 6 valid bytes of each
// 8-byte half gathered into 24 contiguous ones.
void box2x2Px3Avx2(const uint8_t* r0, const uint8_t* r1, int pixels, uint8_t* dst) {
  const __m256i shuf = dup(_mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -128, -128, -128, -128));
  const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  const __m256i squeeze = dup(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -128, -128, -128, -128));
  auto sums = [&](const uint8_t* a, const uint8_t* b) {
    const __m256i s = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(loadLanes(a, a + 12), shuf), ones),
                                       _mm256_maddubs_epi16(_mm256_shuffle_epi8(loadLanes(b, b + 12), shuf), ones));
    return _mm256_srli_epi16(_mm256_add_epi16(s, two), 2);
  };
  int i = 0;
  // A step reads 52 source bytes from 6i and writes 28 bytes from 3i (the
  // last 4 rewritten by the next step or the row end): both stay inside
  // the row while ten pixels remain.
  for (; i + 10 <= pixels; i += 8) {
    const uint8_t* a = r0 + 6 * static_cast<size_t>(i);
    const uint8_t* b = r1 + 6 * static_cast<size_t>(i);
    ahead(a);
    ahead(b);
    // Quadwords in order: pixels 0-1, 4-5 | 2-3, 6-7; then 0-1, 2-3 | 4-5, 6-7.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sums(a, b), sums(a + 24, b + 24)), 0xD8);
    const __m256i out = _mm256_shuffle_epi8(packed, squeeze);
    uint8_t* d = dst + 3 * static_cast<size_t>(i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm256_extracti128_si256(out, 1));
  }
  if (i < pixels)
    ref().box2x2Px3(r0 + 6 * static_cast<size_t>(i), r1 + 6 * static_cast<size_t>(i), pixels - i,
                    dst + 3 * static_cast<size_t>(i));
}

// Two output pairs a 256-bit step, one per lane: three 16-byte loads (from
// Y0's, Y1's and the chroma's first tap) shuffled into the lane's four
// words, each word the two values of one channel's taps, then one
// multiply-add with the pair's weights.
void linear422Avx2(const int16_t* row, const Linear422Spec& spec, uint8_t* dst) {
  constexpr int shift = kWeightBits + kMidBits;
  const __m256i mY0 = dup(_mm_setr_epi8(0, 1, 4, 5, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                        -128));
  const __m256i mY1 = dup(_mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, 0, 1, 4, 5, -128, -128, -128,
                                        -128));
  const __m256i mC = dup(_mm_setr_epi8(-128, -128, -128, -128, 0, 1, 8, 9, -128, -128, -128, -128, 4, 5, 12, 13));
  const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(row);
  const int32_t* at = spec.at;
  // Pairs q and q + 1 in the two lanes.
  auto two = [&](int q) {
    const int32_t* a = at + 4 * static_cast<size_t>(q);
    const __m256i y0 = loadLanes(base + 2 * static_cast<size_t>(a[0]), base + 2 * static_cast<size_t>(a[4]));
    const __m256i c = loadLanes(base + 2 * static_cast<size_t>(a[1]), base + 2 * static_cast<size_t>(a[5]));
    const __m256i y1 = loadLanes(base + 2 * static_cast<size_t>(a[2]), base + 2 * static_cast<size_t>(a[6]));
    const __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(y0, mY0), _mm256_shuffle_epi8(y1, mY1)),
                                      _mm256_shuffle_epi8(c, mC));
    const __m256i acc = _mm256_madd_epi16(v, load256(spec.w + 8 * static_cast<size_t>(q)));
    return _mm256_srai_epi32(_mm256_add_epi32(acc, round), shift);
  };
  int q = 0;
  for (; q + 4 <= spec.pairs; q += 4) {
    // Lane 0: pairs q and q + 2, lane 1: q + 1 and q + 3.
    const __m256i t = _mm256_packs_epi32(two(q), two(q + 2));
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(t, t), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * static_cast<size_t>(q)), _mm256_castsi256_si128(b));
  }
  if (q < spec.pairs) {
    Linear422Spec rest{spec.pairs - q, spec.at + 4 * static_cast<size_t>(q), spec.w + 8 * static_cast<size_t>(q)};
    ref().linear422(row, rest, dst + 4 * static_cast<size_t>(q));
  }
}

// Eight pixels a step. Where their positions lie in the sixteen words
// ending at the last one (any reduction down to half, and enlargements)
// two plain loads and two word permutations pick them; elsewhere one
// gather does. The window never starts before the row's first pixel nor
// ends after the step's last one.
void pick4Avx2(const uint8_t* src, const int32_t* at, int n, uint8_t* dst) {
  const int* base = reinterpret_cast<const int*>(src);
  const __m256i zero = _mm256_setzero_si256(), seven = _mm256_set1_epi32(7), fifteen = _mm256_set1_epi32(15);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i idx = load256(at + i);
    ahead(base + at[i]);
    const int lo = at[i + 7] - 15;
    const __m256i d = _mm256_sub_epi32(idx, _mm256_set1_epi32(lo));
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(zero, d), _mm256_cmpgt_epi32(d, fifteen));
    __m256i out;
    if (lo >= 0 && _mm256_testz_si256(outside, outside)) {
      // Word d of the window: the permutations use its low three bits.
      const __m256i a = _mm256_permutevar8x32_epi32(load256(base + lo), d);
      const __m256i b = _mm256_permutevar8x32_epi32(load256(base + lo + 8), d);
      out = _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(d, seven));
    } else {
      out = _mm256_i32gather_epi32(base, idx, 4);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * static_cast<size_t>(i)), out);
  }
  if (i < n) ref().pick4(src, at + i, n - i, dst + 4 * static_cast<size_t>(i));
}

// ---- packed 4:2:2 to B, G, R (alpha) -----------------------------------------

// The decode's 16-bit arithmetic (YccMatrix) on 16 pixels a register:
// Y << 8 and (C - 128) << 8 per pixel, then B, G, R as 16-bit lanes, which
// the saturating packs clamp to bytes. The reference saturates every sum;
// G's and R's take the plain add where the matrix keeps them within 16
// bits for every code (PlainSums), which runs on twice the vector ports.
struct Decode16 {
  __m256i dy, dyOff, db, dr, dgb, dgr;
  explicit Decode16(const YccMatrix& m)
      : dy(_mm256_set1_epi16(static_cast<int16_t>(m.dy))), dyOff(_mm256_set1_epi16(static_cast<int16_t>(m.dyOff))),
        db(_mm256_set1_epi16(static_cast<int16_t>(m.db))), dr(_mm256_set1_epi16(static_cast<int16_t>(m.dr))),
        dgb(_mm256_set1_epi16(static_cast<int16_t>(m.dgb))), dgr(_mm256_set1_epi16(static_cast<int16_t>(m.dgr))) {}
  // y8 = Y << 8; cb, cr = (C - 128) << 8.
  template <bool PlainSums>
  __attribute__((always_inline)) void run(__m256i y8, __m256i cb, __m256i cr, __m256i* b, __m256i* g,
                                          __m256i* r) const {
    auto add = [](__m256i x, __m256i y) { return PlainSums ? _mm256_add_epi16(x, y) : _mm256_adds_epi16(x, y); };
    const __m256i yq = _mm256_add_epi16(_mm256_mulhi_epu16(y8, dy), dyOff);
    *b = _mm256_srai_epi16(_mm256_adds_epi16(yq, _mm256_mulhrs_epi16(cb, db)), 6);
    *r = _mm256_srai_epi16(add(yq, _mm256_mulhrs_epi16(cr, dr)), 6);
    *g = _mm256_srai_epi16(add(add(yq, _mm256_mulhrs_epi16(cb, dgb)), _mm256_mulhrs_epi16(cr, dgr)), 6);
  }
};

// Whether G's sums (luma plus the Cb term, then plus the Cr term) and R's
// stay within 16 bits for every Y, Cb and Cr: each term is monotonic in its
// code, so the extremes bound them.
bool plainSums(const YccMatrix& m) {
  auto luma = [&](int y) { return ((y << 8) * m.dy >> 16) + m.dyOff; };
  auto term = [](int c, int k) { return ((c - 128) * 256 * k + (1 << 14)) >> 15; };
  auto lo = [&](int k) { return term(0, k) < term(255, k) ? term(0, k) : term(255, k); };
  auto hi = [&](int k) { return term(0, k) < term(255, k) ? term(255, k) : term(0, k); };
  const int yLo = luma(0) < luma(255) ? luma(0) : luma(255), yHi = luma(0) < luma(255) ? luma(255) : luma(0);
  auto fits = [](int v) { return v >= -32768 && v <= 32767; };
  return fits(yLo + lo(m.dgb)) && fits(yHi + hi(m.dgb)) && fits(yLo + lo(m.dgb) + lo(m.dgr)) &&
         fits(yHi + hi(m.dgb) + hi(m.dgr)) && fits(yLo + lo(m.dr)) && fits(yHi + hi(m.dr));
}

// Sixteen pixels (eight pairs) a step. The load's quadwords are reordered
// so that each lane holds pixels 0-3 and 8-11 (4-7 and 12-15): the in-lane
// unpacks then leave pixels 0-7 and 8-15 whole in one register each. The
// chroma codes' sign is flipped once on the load, which leaves the luma
// bytes as they are.
template <bool CbFirst, int Db, bool PlainSums, bool Stream>
void from422Fixed(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, uint8_t alpha,
                  const YccMatrix& m) {
  const Decode16 k(m);
  // The pair's chroma byte into the high byte of both its pixels' lanes.
  const int cbAt = CbFirst ? 0 : 1, crAt = CbFirst ? 2 : 3;
  alignas(16) int8_t cbMask[16], crMask[16];
  for (int i = 0; i < 16; ++i) {
    cbMask[i] = static_cast<int8_t>(i & 1 ? (i / 4) * 4 + cbAt : -128);
    crMask[i] = static_cast<int8_t>(i & 1 ? (i / 4) * 4 + crAt : -128);
  }
  const __m256i mCb = dup(load128(cbMask)), mCr = dup(load128(crMask));
  const __m256i hiByte = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  const __m256i chromaSign = _mm256_set1_epi16(static_cast<int16_t>(CbFirst ? 0x0080 : 0x8000));
  const __m256i a16 = _mm256_set1_epi16(alpha);
  // Drops the alpha bytes: each lane's four pixels to its low 12 bytes,
  // then the two lanes' 12 bytes side by side.
  const __m256i drop = dup(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128));
  const __m256i pack3 = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  for (int row = 0; row < rows; ++row) {
    const uint8_t* s = rowAt(src, srcStep, row);
    uint8_t* d = rowAt(dst, dstStep, row);
    int i = 0;
    for (; i + 8 <= pairs; i += 8) {
      const __m256i v = _mm256_permute4x64_epi64(load256(s + 4 * i), 0xD8);
      const __m256i y8 = CbFirst ? _mm256_and_si256(v, hiByte) : _mm256_slli_epi16(v, 8);
      const __m256i c = _mm256_xor_si256(v, chromaSign);
      __m256i b, g, r;
      k.run<PlainSums>(y8, _mm256_shuffle_epi8(c, mCb), _mm256_shuffle_epi8(c, mCr), &b, &g, &r);
      const __m256i br = _mm256_packus_epi16(b, r), ga = _mm256_packus_epi16(g, a16);
      const __m256i bg = _mm256_unpacklo_epi8(br, ga), ra = _mm256_unpackhi_epi8(br, ga);
      const __m256i p0 = _mm256_unpacklo_epi16(bg, ra), p1 = _mm256_unpackhi_epi16(bg, ra);
      uint8_t* o = d + 2 * Db * i;
      if (Db == 4) {
        store256<Stream>(o, p0);
        store256<Stream>(o + 32, p1);
      } else {
        const __m256i q0 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p0, drop), pack3);
        const __m256i q1 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p1, drop), pack3);
        // q0's last 8 bytes are rewritten by q1's first.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), q0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm256_castsi256_si128(q1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 40), _mm256_extracti128_si256(q1, 1));
      }
    }
    if (i < pairs) ref().from422(s + 4 * i, 0, d + 2 * Db * i, 0, pairs - i, 1, Db, CbFirst, alpha, m, false);
  }
}

template <bool PlainSums>
void from422Sums(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int dstBpp,
                 bool cbFirst, uint8_t alpha, const YccMatrix& m, bool stream) {
  // The three-byte pixels' stores overlap: those stay ordinary.
  auto* run = dstBpp == 4 ? (cbFirst ? (stream ? from422Fixed<true, 4, PlainSums, true>
                                               : from422Fixed<true, 4, PlainSums, false>)
                                     : (stream ? from422Fixed<false, 4, PlainSums, true>
                                               : from422Fixed<false, 4, PlainSums, false>))
                          : (cbFirst ? from422Fixed<true, 3, PlainSums, false> : from422Fixed<false, 3, PlainSums, false>);
  run(src, srcStep, dst, dstStep, pairs, rows, alpha, m);
}

void from422Avx2(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int dstBpp,
                 bool cbFirst, uint8_t alpha, const YccMatrix& m, bool stream) {
  (plainSums(m) ? from422Sums<true> : from422Sums<false>)(src, srcStep, dst, dstStep, pairs, rows, dstBpp, cbFirst,
                                                          alpha, m, stream);
}

// ---- packed 4:2:2 <-> planar 4:2:0 ------------------------------------------

// Thirty-two pairs a step. The packs work within lanes, so their results
// come out in a fixed order of quadwords (luma) or doublewords (chroma),
// which one permutation a store puts right. The chroma of both rows is
// averaged on the packed bytes (the luma bytes' means are dropped).
template <bool CbFirst>
void to420Fixed(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, int pairs) {
  const __m256i lo = _mm256_set1_epi16(0x00FF);
  auto luma = [&](__m256i v) { return CbFirst ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, lo); };
  auto chroma = [&](__m256i v) { return CbFirst ? _mm256_and_si256(v, lo) : _mm256_srli_epi16(v, 8); };
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + 32 <= pairs; i += 32) {
    const uint8_t* a = s0 + 4 * i;
    const uint8_t* b = s1 + 4 * i;
    __m256i av[4], bv[4];
    for (int k = 0; k < 4; ++k) {
      av[k] = load256(a + 32 * k);
      bv[k] = load256(b + 32 * k);
    }
    for (int k = 0; k < 4; k += 2) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + 2 * i + 16 * k),
                          _mm256_permute4x64_epi64(_mm256_packus_epi16(luma(av[k]), luma(av[k + 1])), 0xD8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + 2 * i + 16 * k),
                          _mm256_permute4x64_epi64(_mm256_packus_epi16(luma(bv[k]), luma(bv[k + 1])), 0xD8));
    }
    // Cb Cr of pairs 0-15 and 16-31, each in lanes of quadwords 0-3, 8-11 | 4-7, 12-15.
    const __m256i c01 = _mm256_packus_epi16(chroma(_mm256_avg_epu8(av[0], bv[0])), chroma(_mm256_avg_epu8(av[1], bv[1])));
    const __m256i c23 = _mm256_packus_epi16(chroma(_mm256_avg_epu8(av[2], bv[2])), chroma(_mm256_avg_epu8(av[3], bv[3])));
    const __m256i u = _mm256_packus_epi16(_mm256_and_si256(c01, lo), _mm256_and_si256(c23, lo));
    const __m256i v = _mm256_packus_epi16(_mm256_srli_epi16(c01, 8), _mm256_srli_epi16(c23, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cb + i), _mm256_permutevar8x32_epi32(u, order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cr + i), _mm256_permutevar8x32_epi32(v, order));
  }
  if (i < pairs) ref().to420(s0 + 4 * i, s1 + 4 * i, y0 + 2 * i, y1 + 2 * i, cb + i, cr + i, pairs - i, CbFirst);
}

void to420Avx2(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, int pairs,
               bool cbFirst) {
  if (cbFirst) return to420Fixed<true>(s0, s1, y0, y1, cb, cr, pairs);
  to420Fixed<false>(s0, s1, y0, y1, cb, cr, pairs);
}

// Thirty-two pairs a step. The chroma rows are reordered by doublewords
// (four pairs each) and the luma by quadwords (four pairs each), so that the
// byte interleaves give pairs 0-3 | 4-7 in one register and 8-11 | 12-15 in
// the next, stored as they are: no lane permutation after the interleave.
template <bool CbFirst, bool Stream>
void from420Fixed(const uint8_t* ys, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int pairs) {
  auto mix = [](__m256i yv, __m256i cv, bool high) {
    if (CbFirst) return high ? _mm256_unpackhi_epi8(cv, yv) : _mm256_unpacklo_epi8(cv, yv);
    return high ? _mm256_unpackhi_epi8(yv, cv) : _mm256_unpacklo_epi8(yv, cv);
  };
  const __m256i quads = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  int i = 0;
  for (; i + 32 <= pairs; i += 32) {
    const __m256i u = _mm256_permutevar8x32_epi32(load256(cb + i), quads);
    const __m256i v = _mm256_permutevar8x32_epi32(load256(cr + i), quads);
    // Lanes: pairs 0-3, 8-11 | 4-7, 12-15 (c0) and 16-19, 24-27 | 20-23,
    // 28-31 (c1).
    const __m256i c[2] = {_mm256_unpacklo_epi8(u, v), _mm256_unpackhi_epi8(u, v)};
    for (int h = 0; h < 2; ++h) {
      // Lanes: luma of pairs 0-3, 8-11 | 4-7, 12-15 of this half.
      const __m256i yv = _mm256_permute4x64_epi64(load256(ys + 2 * i + 32 * h), 0xD8);
      uint8_t* o = dst + 4 * i + 64 * h;
      store256<Stream>(o, mix(yv, c[h], false));
      store256<Stream>(o + 32, mix(yv, c[h], true));
    }
  }
  if (i < pairs) ref().from420(ys + 2 * i, cb + i, cr + i, dst + 4 * i, pairs - i, CbFirst, false);
}

void from420Avx2(const uint8_t* ys, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int pairs, bool cbFirst,
                 bool stream) {
  auto* run = cbFirst ? (stream ? from420Fixed<true, true> : from420Fixed<true, false>)
                      : (stream ? from420Fixed<false, true> : from420Fixed<false, false>);
  run(ys, cb, cr, dst, pairs);
}

void exchangeAvx2(uint8_t* a, uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a0 = load256(a + i), a1 = load256(a + i + 32);
    const __m256i b0 = load256(b + i), b1 = load256(b + i + 32);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i), b0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i + 32), b1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i + 32), a1);
  }
  if (i < n) ref().exchange(a + i, b + i, n - i);
}

// The low halves of 32-bit lanes, packed without saturation (the mask
// leaves values below 65536). A step reads the odd element after its last
// even one, which the row need not have: the vector loop stops a step early.
void evensAvx2(const int16_t* src, int n, int16_t* dst) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  int i = 0;
  for (; i + 17 <= n; i += 16) {
    const __m256i a = _mm256_and_si256(load256(src + 2 * i), low);
    const __m256i b = _mm256_and_si256(load256(src + 2 * i + 16), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
  }
  if (i < n) ref().evens(src + 2 * i, n - i, dst + i);
}

void zipAvx2(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst) {
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = load256(a + i), y = load256(b + i);
    const __m256i lo = _mm256_unpacklo_epi8(x, y), hi = _mm256_unpackhi_epi8(x, y);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  if (i < n) ref().zip(a + i, b + i, n - i, dst + 2 * i);
}

RowKernels g_avx2{swapAvx2,   to422Avx2,   verticalAvx2, horizontalAvx2,
                  box2x2Avx2, from422Avx2, evensAvx2,    zipAvx2,
                  box2x2Px3Avx2, linear422Avx2, pick4Avx2,
                  to420Avx2,  from420Avx2, exchangeAvx2};

}  // namespace

const RowKernels* avx2Kernels() {
  static const bool ok = __builtin_cpu_supports("avx2");
  return ok ? &g_avx2 : nullptr;
}

}  // namespace imp
