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
    if (i < pairs) ref().from422(s + 4 * i, 0, d + 2 * Db * i, 0, pairs - i, 1, Db, CbFirst, alpha, m);
  }
}

void from422Avx512(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int dstBpp,
                   bool cbFirst, uint8_t alpha, const YccMatrix& m) {
  auto* run = dstBpp == 4 ? (cbFirst ? from422Fixed<true, 4> : from422Fixed<false, 4>)
                          : (cbFirst ? from422Fixed<true, 3> : from422Fixed<false, 3>);
  run(src, srcStep, dst, dstStep, pairs, rows, alpha, m);
}

}  // namespace

const RowKernels* avx512Kernels() {
  static const RowKernels* kernels = []() -> const RowKernels* {
    const RowKernels* avx2 = avx2Kernels();
    if (!avx2 || !__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vbmi")) return nullptr;
    static RowKernels k = *avx2;
    k.from422 = from422Avx512;
    return &k;
  }();
  return kernels;
}

}  // namespace imp
