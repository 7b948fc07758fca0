// AVX-512 row kernels (BW for 16-bit lanes, VBMI for byte permutations
// across the whole register). This file alone is built with those sets and
// its table is handed out only after the processor reports them; kernels
// without a wider form here stay the AVX2 ones. Each kernel does the scalar
// reference's integer arithmetic and is held to it bit for bit by the tests.
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"

#include <immintrin.h>

#include <array>

namespace imp {

namespace {

const RowKernels& ref() { return scalarKernels(); }
// Row ends shorter than a step here go to the AVX2 kernels (the table is
// only handed out where they run).
const RowKernels& avx2() { return *avx2Kernels(); }

// ---- packed 4:2:2 to B, G, R (alpha) -----------------------------------------

// Byte indices for a two-register byte permutation of br = packus(B, R) and
// ga = packus(G, alpha): lane l (16 bytes) of br holds B then R of pixels
// 8l..8l+7, ga the same for G and alpha. Output byte j is byte
// firstByte + j of the 32 pixels' B, G, R(, alpha) stream of bpp bytes a
// pixel: channel at % bpp of pixel at / bpp. Bytes past the stream's end
// (the second half of a 3-byte run) are never stored.
constexpr std::array<uint8_t, 64> decodeOrder(int bpp, int firstByte) {
  std::array<uint8_t, 64> t{};
  for (int j = 0; j < 64; ++j) {
    const int at = firstByte + j, p = at / bpp, c = at % bpp;
    if (p >= 32) break;
    // c: 0 B (br, low half), 1 G (ga, low), 2 R (br, high), 3 alpha (ga, high)
    t[j] = static_cast<uint8_t>(((c & 1) ? 64 : 0) + 16 * (p / 8) + ((c & 2) ? 8 : 0) + p % 8);
  }
  return t;
}
constexpr std::array<uint8_t, 64> kBgra0 = decodeOrder(4, 0), kBgra1 = decodeOrder(4, 64);
constexpr std::array<uint8_t, 64> kBgr0 = decodeOrder(3, 0), kBgr1 = decodeOrder(3, 64);

inline __m512i load512(const void* p) { return _mm512_loadu_si512(p); }

// Thirty-two pixels (sixteen pairs) a step: the same arithmetic as the
// AVX2 kernel on twice the lanes, and the interleave to B, G, R(, alpha)
// bytes as two permutations of the packed channels.
template <bool CbFirst, int Db>
void from422Fixed(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, uint8_t alpha,
                  const YccMatrix& m) {
  const __m512i dy = _mm512_set1_epi16(static_cast<int16_t>(m.dy));
  const __m512i dyOff = _mm512_set1_epi16(static_cast<int16_t>(m.dyOff));
  const __m512i db = _mm512_set1_epi16(static_cast<int16_t>(m.db)), dr = _mm512_set1_epi16(static_cast<int16_t>(m.dr));
  const __m512i dgb = _mm512_set1_epi16(static_cast<int16_t>(m.dgb));
  const __m512i dgr = _mm512_set1_epi16(static_cast<int16_t>(m.dgr));
  const __m512i sign = _mm512_set1_epi16(static_cast<int16_t>(0x8000));
  const __m512i hiByte = _mm512_set1_epi16(static_cast<int16_t>(0xFF00));
  const __m512i a16 = _mm512_set1_epi16(alpha);
  const int cbAt = CbFirst ? 0 : 1, crAt = CbFirst ? 2 : 3;
  alignas(64) int8_t cbMask[64], crMask[64];
  for (int i = 0; i < 64; ++i) {
    const int inLane = i % 16;
    cbMask[i] = static_cast<int8_t>(inLane & 1 ? (inLane / 4) * 4 + cbAt : -128);
    crMask[i] = static_cast<int8_t>(inLane & 1 ? (inLane / 4) * 4 + crAt : -128);
  }
  const __m512i mCb = load512(cbMask), mCr = load512(crMask);
  const __m512i o0 = load512(Db == 4 ? kBgra0.data() : kBgr0.data());
  const __m512i o1 = load512(Db == 4 ? kBgra1.data() : kBgr1.data());
  for (int row = 0; row < rows; ++row) {
    const uint8_t* s = rowAt(src, srcStep, row);
    uint8_t* d = rowAt(dst, dstStep, row);
    int i = 0;
    for (; i + 16 <= pairs; i += 16) {
      const __m512i v = load512(s + 4 * i);
      const __m512i y8 = CbFirst ? _mm512_and_si512(v, hiByte) : _mm512_slli_epi16(v, 8);
      const __m512i cb = _mm512_xor_si512(_mm512_shuffle_epi8(v, mCb), sign);
      const __m512i cr = _mm512_xor_si512(_mm512_shuffle_epi8(v, mCr), sign);
      const __m512i yq = _mm512_add_epi16(_mm512_mulhi_epu16(y8, dy), dyOff);
      const __m512i b = _mm512_srai_epi16(_mm512_adds_epi16(yq, _mm512_mulhrs_epi16(cb, db)), 6);
      const __m512i r = _mm512_srai_epi16(_mm512_adds_epi16(yq, _mm512_mulhrs_epi16(cr, dr)), 6);
      const __m512i g = _mm512_srai_epi16(
          _mm512_adds_epi16(_mm512_adds_epi16(yq, _mm512_mulhrs_epi16(cb, dgb)), _mm512_mulhrs_epi16(cr, dgr)), 6);
      const __m512i br = _mm512_packus_epi16(b, r), ga = _mm512_packus_epi16(g, a16);
      uint8_t* o = d + 2 * Db * i;
      _mm512_storeu_si512(o, _mm512_permutex2var_epi8(br, o0, ga));
      // Three-byte pixels: the second store holds the stream's last 32 bytes.
      const __mmask64 tail = Db == 4 ? ~__mmask64{0} : __mmask64{0xFFFFFFFF};
      _mm512_mask_storeu_epi8(o + 64, tail, _mm512_permutex2var_epi8(br, o1, ga));
    }
    if (i < pairs) ref().from422(s + 4 * i, 0, d + 2 * Db * i, 0, pairs - i, 1, Db, CbFirst, alpha, m, false);
  }
}

// Ordinary stores only: the flag is the AVX2 kernel's.
void from422Avx512(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int dstBpp,
                   bool cbFirst, uint8_t alpha, const YccMatrix& m, bool /*stream*/) {
  auto* run = dstBpp == 4 ? (cbFirst ? from422Fixed<true, 4> : from422Fixed<false, 4>)
                          : (cbFirst ? from422Fixed<true, 3> : from422Fixed<false, 3>);
  run(src, srcStep, dst, dstStep, pairs, rows, alpha, m);
}

// ---- packed 4:2:2 <-> planar 4:2:0 ------------------------------------------

// Byte j of a two-register permutation over 128 bytes of packed pairs that
// picks the luma (every pair's two) or, from averaged rows, Cb then Cr of
// the 32 pairs.
constexpr std::array<uint8_t, 64> lumaOrder(bool cbFirst) {
  std::array<uint8_t, 64> t{};
  for (int j = 0; j < 64; ++j) t[j] = static_cast<uint8_t>(2 * j + (cbFirst ? 1 : 0));
  return t;
}
constexpr std::array<uint8_t, 64> chromaOrder(bool cbFirst) {
  std::array<uint8_t, 64> t{};
  for (int j = 0; j < 64; ++j) t[j] = static_cast<uint8_t>(4 * (j % 32) + (j < 32 ? (cbFirst ? 0 : 1) : (cbFirst ? 2 : 3)));
  return t;
}
constexpr std::array<uint8_t, 64> kLuma[2] = {lumaOrder(false), lumaOrder(true)};
constexpr std::array<uint8_t, 64> kChroma[2] = {chromaOrder(false), chromaOrder(true)};

// Sixty-four pairs a step: per row two permutations give 128 luma bytes;
// the rows' byte means give Cb | Cr of 32 pairs per permutation, and the
// 256-bit halves of two such are the Cb and Cr rows.
template <bool CbFirst>
void to420Fixed(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, int pairs) {
  const __m512i mY = load512(kLuma[CbFirst].data()), mC = load512(kChroma[CbFirst].data());
  const __m512i lowHalves = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i highHalves = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  int i = 0;
  for (; i + 64 <= pairs; i += 64) {
    const uint8_t* a = s0 + 4 * i;
    const uint8_t* b = s1 + 4 * i;
    __m512i av[4], bv[4];
    for (int k = 0; k < 4; ++k) {
      av[k] = load512(a + 64 * k);
      bv[k] = load512(b + 64 * k);
    }
    for (int k = 0; k < 2; ++k) {
      _mm512_storeu_si512(y0 + 2 * i + 64 * k, _mm512_permutex2var_epi8(av[2 * k], mY, av[2 * k + 1]));
      _mm512_storeu_si512(y1 + 2 * i + 64 * k, _mm512_permutex2var_epi8(bv[2 * k], mY, bv[2 * k + 1]));
    }
    const __m512i c0 = _mm512_permutex2var_epi8(_mm512_avg_epu8(av[0], bv[0]), mC, _mm512_avg_epu8(av[1], bv[1]));
    const __m512i c1 = _mm512_permutex2var_epi8(_mm512_avg_epu8(av[2], bv[2]), mC, _mm512_avg_epu8(av[3], bv[3]));
    _mm512_storeu_si512(cb + i, _mm512_permutex2var_epi64(c0, lowHalves, c1));
    _mm512_storeu_si512(cr + i, _mm512_permutex2var_epi64(c0, highHalves, c1));
  }
  if (i < pairs) avx2().to420(s0 + 4 * i, s1 + 4 * i, y0 + 2 * i, y1 + 2 * i, cb + i, cr + i, pairs - i, CbFirst);
}

void to420Avx512(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, int pairs,
                 bool cbFirst) {
  if (cbFirst) return to420Fixed<true>(s0, s1, y0, y1, cb, cr, pairs);
  to420Fixed<false>(s0, s1, y0, y1, cb, cr, pairs);
}

void exchangeAvx512(uint8_t* a, uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    const __m512i a0 = load512(a + i), a1 = load512(a + i + 64);
    const __m512i b0 = load512(b + i), b1 = load512(b + i + 64);
    _mm512_storeu_si512(a + i, b0);
    _mm512_storeu_si512(a + i + 64, b1);
    _mm512_storeu_si512(b + i, a0);
    _mm512_storeu_si512(b + i + 64, a1);
  }
  if (i < n) avx2().exchange(a + i, b + i, n - i);
}

}  // namespace

const RowKernels* avx512Kernels() {
  static const RowKernels* kernels = []() -> const RowKernels* {
    const RowKernels* avx2 = avx2Kernels();
    if (!avx2 || !__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vbmi")) return nullptr;
    static RowKernels k = *avx2;
    k.from422 = from422Avx512;
    k.to420 = to420Avx512;
    k.exchange = exchangeAvx512;
    return &k;
  }();
  return kernels;
}

}  // namespace imp
