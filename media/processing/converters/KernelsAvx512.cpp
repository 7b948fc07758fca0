// AVX-512 kernels (BW and VBMI) of the '2vuy' to 8-bit RGB decoders, the
// conversion a preview or playback runs on every frame: 32 pixels a step
// where AVX2 does 16, with byte permutes across the whole vector that
// place each pixel's chroma and interleave the output channels in one
// instruction each. The arithmetic is the same 16-bit fixed point as the
// reference, so the results match it bit for bit. This file alone is built
// with the AVX-512 options; its table is used only after the processor
// reports AVX-512BW and VBMI, and every other converter (and each row's
// last pixels) runs the AVX2 kernel.
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterTables.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace {
#include "media/processing/converters/ConverterKernels.h"

// Byte indexes of the two-source permutes, built at compile time.
struct Decode2vuyIndexes {
    // Chroma of pixel p in the high byte of 16-bit lane p: an even pixel
    // takes byte 4k (Cb) or 4k + 2 (Cr) of the source pairs, an odd one the
    // high byte of lane 2k or 2k + 1 of the means (second source). The low
    // bytes are zeroed by the mask.
    uint8_t cb[64], cr[64];
    // Output bytes of pixels 0-15 (out[0]) and 16-31 (out[1]) from the two
    // packed vectors: the first holds B of pixels 8L..8L+7 in bytes
    // 16L..16L+7 and R in 16L+8..16L+15, the second G and alpha alike.
    uint8_t out[2][64];
};

template <int A, int R, int G, int B>
constexpr Decode2vuyIndexes makeIndexes() {
    Decode2vuyIndexes t{};
    for (int p = 0; p < 32; ++p) {
        const int k = p / 2;
        t.cb[2 * p] = t.cr[2 * p] = 0;
        t.cb[2 * p + 1] = static_cast<uint8_t>(p & 1 ? 64 + 4 * k + 1 : 4 * k);
        t.cr[2 * p + 1] = static_cast<uint8_t>(p & 1 ? 64 + 4 * k + 3 : 4 * k + 2);
    }
    for (int p = 0; p < 32; ++p) {
        const int lane = p / 8, o = p % 8, q = p % 16;
        uint8_t* row = t.out[p / 16];
        row[4 * q + B] = static_cast<uint8_t>(16 * lane + o);
        row[4 * q + R] = static_cast<uint8_t>(16 * lane + 8 + o);
        row[4 * q + G] = static_cast<uint8_t>(64 + 16 * lane + o);
        row[4 * q + A] = static_cast<uint8_t>(64 + 16 * lane + 8 + o);
    }
    return t;
}

template <class Out>
struct Indexes;
template <int A, int R, int G, int B>
struct Indexes<Rgba8OutLayout<A, R, G, B>> {
    static constexpr Decode2vuyIndexes kIdx = makeIndexes<A, R, G, B>();
};

inline __m512i load(const void* p) { return _mm512_loadu_si512(p); }

// Thirty-two pixels from sixteen pairs (v) and the sixteen one later (n):
// the steps of the AVX2 kernel, on twice the lanes.
inline void decode2vuy32(const zavconv::DecodeFixed& k, const Decode2vuyIndexes& ix, __m512i v, __m512i n,
                         uint8_t* d) {
    const __m512i sign = _mm512_set1_epi16(static_cast<int16_t>(0x8000));
    const __mmask64 high = 0xAAAAAAAAAAAAAAAAull;
    // The pairs' chroma in the high bytes; their unsigned mean with the
    // next pairs' has the floor of the codes' mean in its high byte.
    const __m512i mean = _mm512_avg_epu16(_mm512_slli_epi16(v, 8), _mm512_slli_epi16(n, 8));
    const __m512i cbs = _mm512_xor_si512(_mm512_maskz_permutex2var_epi8(high, v, load(ix.cb), mean), sign);
    const __m512i crs = _mm512_xor_si512(_mm512_maskz_permutex2var_epi8(high, v, load(ix.cr), mean), sign);
    const __m512i yq = _mm512_add_epi16(
        _mm512_mulhrs_epi16(_mm512_and_si512(_mm512_srli_epi16(v, 1), _mm512_set1_epi16(0x7F80)), _mm512_set1_epi16(k.y)),
        _mm512_set1_epi16(k.yOffset));
    const __m512i bv = _mm512_srai_epi16(_mm512_adds_epi16(yq, _mm512_mulhrs_epi16(cbs, _mm512_set1_epi16(k.b))), 6);
    const __m512i gv = _mm512_srai_epi16(
        _mm512_adds_epi16(_mm512_adds_epi16(yq, _mm512_mulhrs_epi16(cbs, _mm512_set1_epi16(k.gFromCb))),
                          _mm512_mulhrs_epi16(crs, _mm512_set1_epi16(k.gFromCr))),
        6);
    const __m512i rv = _mm512_srai_epi16(_mm512_adds_epi16(yq, _mm512_mulhrs_epi16(crs, _mm512_set1_epi16(k.r))), 6);
    const __m512i br = _mm512_packus_epi16(bv, rv);
    const __m512i ga = _mm512_packus_epi16(gv, _mm512_set1_epi16(255));
    _mm512_storeu_si512(d, _mm512_permutex2var_epi8(br, load(ix.out[0]), ga));
    _mm512_storeu_si512(d + 64, _mm512_permutex2var_epi8(br, load(ix.out[1]), ga));
}

SSE_RowConverter g_avx512[zavconv::kConvCount];
const SSE_RowConverter* g_avx2 = nullptr;

// The decoder of converter Id: 32-pixel steps while the pair after them
// exists, the rest of the row (which ends the row, so its last pair is its
// own neighbour as before) on the AVX2 kernel.
template <int Id, class Out, class M>
void decode2vuy(void* dst, const void* src, int width) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const int pairs = width / 2;
    int p = 0;
    for (; p + 17 <= pairs; p += 16) decode2vuy32(M::kDecFixed, Indexes<Out>::kIdx, load(s + 4 * p), load(s + 4 * p + 4), d + 8 * p);
    g_avx2[Id](d + 8 * p, s + 4 * p, width - 2 * p);
}

}  // namespace

namespace zavconv {

const SSE_RowConverter* Avx512Kernels() {
    static const bool ok = [] {
        if (!__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vbmi") || !Avx2Kernels()) return false;
        g_avx2 = Avx2Kernels();
        for (int i = 0; i < kConvCount; ++i) g_avx512[i] = g_avx2[i];
        g_avx512[k_SSE_CbYCrY8_601_To_BGRA8] = &decode2vuy<k_SSE_CbYCrY8_601_To_BGRA8, Bgra8Out, M601>;
        g_avx512[k_SSE_CbYCrY8_601_To_RGBA8] = &decode2vuy<k_SSE_CbYCrY8_601_To_RGBA8, Rgba8Out, M601>;
        g_avx512[k_SSE_CbYCrY8_709_To_BGRA8] = &decode2vuy<k_SSE_CbYCrY8_709_To_BGRA8, Bgra8Out, M709>;
        return true;
    }();
    return ok ? g_avx512 : nullptr;
}

}  // namespace zavconv
