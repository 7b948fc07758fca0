// AVX-512 kernels (BW and VBMI) of the 8-bit RGB to 'v210' and '2vuy'
// encoders, the conversions every played-out computer frame takes. For
// 'v210', sixteen pixels a
// multiply-add where AVX2 does eight, and the v210 fields gathered from the
// 16-bit samples by two-source byte permutes across the whole vector, so a
// 48-pixel step packs its 32 words with two permutes, a multiply-add, a
// shift and an or per 16 words. The arithmetic is the reference's (see
// V210EncodeWords.h), so the results match it bit for bit. This file alone
// is built with the AVX-512 options, and its kernels run only after the
// processor reports AVX-512BW and VBMI; each row's last pixels run the
// AVX2 kernel. The '2vuy' encoders are described at encode2vuy below.
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterTables.h"
#include "media/processing/converters/V210EncodeWords.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

// GCC 12 takes the undefined pass-through operand of the unmasked AVX-512
// intrinsics for an uninitialised variable once they are inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {
#include "media/processing/converters/ConverterKernels.h"

// Sixteen pixels' samples, limited to 64-940 (Y) and 64-960 (chroma), in
// the order of a signed pack of the chroma and luma lanes: 128-bit lane k
// holds the chroma samples of pixels 4k..4k+3, then their Y.
template <int R, int G, int B>
inline __m512i samples16(const uint8_t* p, const zavconv::V210EncodeWords& f) {
    constexpr int A = 6 - R - G - B;
    const __m512i v = _mm512_loadu_si512(p);
    __m512i lo = _mm512_and_si512(v, _mm512_set1_epi32(0x00FF00FF)), hi = _mm512_srli_epi16(v, 8);
    const __m512i unit = _mm512_set1_epi16(zavconv::kV210Unit);
    const __mmask32 alpha = A < 2 ? 0x55555555u : 0xAAAAAAAAu;
    if (A % 2 == 0)
        lo = _mm512_mask_mov_epi16(lo, alpha, unit);
    else
        hi = _mm512_mask_mov_epi16(hi, alpha, unit);
    const __m512i y = _mm512_add_epi32(_mm512_madd_epi16(lo, _mm512_set1_epi32(static_cast<int>(f.yLo))),
                                       _mm512_madd_epi16(hi, _mm512_set1_epi32(static_cast<int>(f.yHi))));
    const __m512i c = _mm512_add_epi32(
        _mm512_madd_epi16(_mm512_shuffle_epi32(lo, _MM_PERM_CCAA), _mm512_set1_epi64(static_cast<long long>(f.cLo))),
        _mm512_madd_epi16(_mm512_shuffle_epi32(hi, _MM_PERM_CCAA), _mm512_set1_epi64(static_cast<long long>(f.cHi))));
    const __m512i packed = _mm512_packs_epi32(_mm512_srai_epi32(c, zavconv::kV210ChromaShift),
                                              _mm512_srai_epi32(y, zavconv::kV210LumaShift));
    // Chroma words limit at 960, luma words at 940.
    const __m512i bound = _mm512_unpacklo_epi64(_mm512_set1_epi16(960), _mm512_set1_epi16(940));
    return _mm512_min_epi16(_mm512_max_epi16(packed, _mm512_set1_epi16(64)), bound);
}

// Byte indexes of the field gathers: output half o (words 16o..16o+15 of a
// 48-pixel step) reads the sample vectors of pixels 16o.. (first source)
// and 16o + 16.. (second). In the first gather each 32-bit lane takes the
// word's first two samples, in the second its third sample in the high
// half (the low half is zeroed by the mask).
struct V210FieldIndexes {
    uint8_t first[2][64], third[2][64];
};
constexpr int sampleByte(int o, int q) {
    const int pixel = q / 2 - 16 * o, src = pixel / 16, lp = pixel % 16;
    return 64 * src + 2 * (8 * (lp / 4) + (q % 2 ? 4 : 0) + lp % 4);
}
constexpr V210FieldIndexes makeFieldIndexes() {
    V210FieldIndexes t{};
    for (int o = 0; o < 2; ++o)
        for (int lw = 0; lw < 16; ++lw) {
            const int w = 16 * o + lw;
            for (int b = 0; b < 2; ++b) {
                t.first[o][4 * lw + b] = static_cast<uint8_t>(sampleByte(o, 3 * w) + b);
                t.first[o][4 * lw + 2 + b] = static_cast<uint8_t>(sampleByte(o, 3 * w + 1) + b);
                t.third[o][4 * lw + b] = 0;
                t.third[o][4 * lw + 2 + b] = static_cast<uint8_t>(sampleByte(o, 3 * w + 2) + b);
            }
        }
    return t;
}
constexpr V210FieldIndexes kFieldIdx = makeFieldIndexes();

// Sixteen v210 words from two sample vectors: the first two samples of each
// word as s0 + 1024 s1 in one multiply-add, the third shifted from bit 16
// to bit 20.
inline void packWords16(uint8_t* d, __m512i a, __m512i b, int o) {
    const __m512i first = _mm512_permutex2var_epi8(a, _mm512_loadu_si512(kFieldIdx.first[o]), b);
    const __m512i third =
        _mm512_maskz_permutex2var_epi8(0xCCCCCCCCCCCCCCCCull, a, _mm512_loadu_si512(kFieldIdx.third[o]), b);
    const __m512i w = _mm512_or_si512(_mm512_madd_epi16(first, _mm512_set1_epi32(1 | 1024 << 16)),
                                      _mm512_slli_epi32(third, 4));
    _mm512_storeu_si512(d, w);
}

const SSE_RowConverter* g_avx2 = nullptr;

// 48 pixels (eight groups, 128 bytes) a step, the rest of the row on the
// AVX2 kernel of converter Id.
template <int Id, int R, int G, int B, class M>
void encodeV210(void* dst, const void* src, int width) {
    static constexpr zavconv::V210EncodeWords kWords = zavconv::MakeV210EncodeWords<R, G, B>(M::kEncFixed10);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    int i = 0;
    for (; i + 48 <= width; i += 48) {
        const __m512i p0 = samples16<R, G, B>(s + 4 * i, kWords);
        const __m512i p1 = samples16<R, G, B>(s + 4 * i + 64, kWords);
        const __m512i p2 = samples16<R, G, B>(s + 4 * i + 128, kWords);
        packWords16(d + 16 * (i / 6), p0, p1, 0);
        packWords16(d + 16 * (i / 6) + 64, p1, p2, 1);
    }
    g_avx2[Id](d + 16 * (i / 6), s + 4 * i, width - i);
}

// ---- 8-bit RGB to '2vuy' ---------------------------------------------------
// 32 pixels (128 bytes) a step in 16-bit lanes. One byte permute per channel
// gathers R, G or B of every pixel (for Y); one in-lane byte shuffle per
// channel copies each even pixel's value over its odd neighbour, so a single
// matrix pass with Cb factors in the even lanes and Cr factors in the odd
// ones gives exactly the pairs' Cb, Cr in stream order. The output is then
// chroma | Y << 8 per lane, already '2vuy' order, with no interleave.

// Byte indexes: channel byte P of pixel p into the low byte of lane p (the
// high byte is zeroed by the mask), and the even-lane copy.
struct Encode2vuyIndexes {
    uint8_t channel[4][64];
    uint8_t evens[64];
};
constexpr Encode2vuyIndexes makeEncode2vuyIndexes() {
    Encode2vuyIndexes t{};
    for (int c = 0; c < 4; ++c)
        for (int p = 0; p < 32; ++p) t.channel[c][2 * p] = static_cast<uint8_t>(4 * p + c);
    for (int b = 0; b < 64; ++b) t.evens[b] = static_cast<uint8_t>((b & ~3) % 16 + b % 2);
    return t;
}
constexpr Encode2vuyIndexes k2vuyIdx = makeEncode2vuyIndexes();

// Channel byte P of 32 pixels, shifted up by 7 as the reference does.
template <int P>
inline __m512i channel7x32(__m512i v0, __m512i v1) {
    return _mm512_slli_epi16(
        _mm512_maskz_permutex2var_epi8(0x5555555555555555ull, v0, _mm512_loadu_si512(k2vuyIdx.channel[P]), v1), 7);
}
// The reference's matrix row on 32 lanes, the factors per lane: the three
// rounded products, offset and one half, shifted down and clamped.
inline __m512i encodeRow32(__m512i r, __m512i g, __m512i b, __m512i kr, __m512i kg, __m512i kb, int16_t offset,
                           int16_t hi) {
    const __m512i acc =
        _mm512_add_epi16(_mm512_add_epi16(_mm512_mulhrs_epi16(r, kr), _mm512_mulhrs_epi16(g, kg)),
                         _mm512_add_epi16(_mm512_mulhrs_epi16(b, kb), _mm512_set1_epi16(offset)));
    const __m512i v = _mm512_srai_epi16(acc, 7);
    return _mm512_min_epi16(_mm512_max_epi16(v, _mm512_set1_epi16(16)), _mm512_set1_epi16(hi));
}
// Cb factor of column c in the even lanes, Cr in the odd ones.
inline __m512i chromaFactors(const zavconv::EncodeFixed& k, int c) {
    return _mm512_set1_epi32(static_cast<int>(static_cast<uint16_t>(k.k[1][c]) |
                                              static_cast<uint32_t>(static_cast<uint16_t>(k.k[2][c])) << 16));
}

// 32 pixels a step, the rest of the row on the AVX2 kernel of converter Id.
template <int Id, int R, int G, int B, class M>
void encode2vuy(void* dst, const void* src, int width) {
    const zavconv::EncodeFixed& k = M::kEncFixed;
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const __m512i yr = _mm512_set1_epi16(k.k[0][0]), yg = _mm512_set1_epi16(k.k[0][1]), yb = _mm512_set1_epi16(k.k[0][2]);
    const __m512i cr = chromaFactors(k, 0), cg = chromaFactors(k, 1), cb = chromaFactors(k, 2);
    const __m512i evens = _mm512_loadu_si512(k2vuyIdx.evens);
    int i = 0;
    for (; i + 32 <= width; i += 32) {
        const __m512i v0 = _mm512_loadu_si512(s + 4 * i), v1 = _mm512_loadu_si512(s + 4 * i + 64);
        const __m512i r = channel7x32<R>(v0, v1), g = channel7x32<G>(v0, v1), b = channel7x32<B>(v0, v1);
        const __m512i y = encodeRow32(r, g, b, yr, yg, yb, (16 << 7) + 64, 235);
        const __m512i c = encodeRow32(_mm512_shuffle_epi8(r, evens), _mm512_shuffle_epi8(g, evens),
                                      _mm512_shuffle_epi8(b, evens), cr, cg, cb, (128 << 7) + 64, 240);
        _mm512_storeu_si512(d + 2 * i, _mm512_or_si512(c, _mm512_slli_epi16(y, 8)));
    }
    g_avx2[Id](d + 2 * i, s + 4 * i, width - i);
}

}  // namespace

namespace zavconv {

void Avx512FillEncoders(SSE_RowConverter* table, const SSE_RowConverter* avx2) {
    g_avx2 = avx2;
    table[k_SSE_ARGB8_To_v210_601] = &encodeV210<k_SSE_ARGB8_To_v210_601, 1, 2, 3, M601>;
    table[k_SSE_ARGB8_To_v210_709] = &encodeV210<k_SSE_ARGB8_To_v210_709, 1, 2, 3, M709>;
    table[k_SSE_BGRA8_To_v210_601] = &encodeV210<k_SSE_BGRA8_To_v210_601, 2, 1, 0, M601>;
    table[k_SSE_BGRA8_To_v210_709] = &encodeV210<k_SSE_BGRA8_To_v210_709, 2, 1, 0, M709>;
    table[k_SSE_RGBA8_To_v210_601] = &encodeV210<k_SSE_RGBA8_To_v210_601, 0, 1, 2, M601>;
    table[k_SSE_RGBA8_To_v210_709] = &encodeV210<k_SSE_RGBA8_To_v210_709, 0, 1, 2, M709>;
    table[k_SSE_ARGB8_To_CbYCrY8_601] = &encode2vuy<k_SSE_ARGB8_To_CbYCrY8_601, 1, 2, 3, M601>;
    table[k_SSE_ARGB8_To_CbYCrY8_709] = &encode2vuy<k_SSE_ARGB8_To_CbYCrY8_709, 1, 2, 3, M709>;
    table[k_SSE_BGRA8_To_CbYCrY8_601] = &encode2vuy<k_SSE_BGRA8_To_CbYCrY8_601, 2, 1, 0, M601>;
    table[k_SSE_BGRA8_To_CbYCrY8_709] = &encode2vuy<k_SSE_BGRA8_To_CbYCrY8_709, 2, 1, 0, M709>;
    table[k_SSE_RGBA8_To_CbYCrY8_601] = &encode2vuy<k_SSE_RGBA8_To_CbYCrY8_601, 0, 1, 2, M601>;
    table[k_SSE_RGBA8_To_CbYCrY8_709] = &encode2vuy<k_SSE_RGBA8_To_CbYCrY8_709, 0, 1, 2, M709>;
}

}  // namespace zavconv
