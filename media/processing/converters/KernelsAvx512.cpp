// AVX-512 kernels (BW and VBMI) of the decoders a preview or playback runs
// on every frame, '2vuy' and 'v210' to 8-bit RGB: 32 pixels a vector where
// AVX2 does 16, with byte permutes across the whole vector that gather each
// pixel's samples (the two bytes holding a 10-bit field, or a pair's
// chroma) and interleave the output channels in one instruction each. The
// arithmetic is the same 16-bit fixed point as the reference, so the
// results match it bit for bit. This file alone is built with the AVX-512
// options; its table is used only after the processor reports AVX-512BW
// and VBMI; the RGB to 'v210' and '2vuy' encoders come from KernelsAvx512Encode.cpp
// and every other converter runs the AVX2 kernel.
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

// The decoders' fixed-point matrix on 32 pixels (Y << 7 with its offset in
// yq, (C - 128) << 8 or the 10-bit equivalent in cbs and crs), clamped to
// bytes by packus and interleaved into the output layout by one two-source
// byte permute per 16 pixels.
inline void matrixStore32(const zavconv::DecodeFixed& k, const Decode2vuyIndexes& ix, __m512i yq, __m512i cbs,
                          __m512i crs, uint8_t* d) {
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
    matrixStore32(k, ix, yq, cbs, crs, d);
}

// ---- 'v210' to 8-bit RGB -------------------------------------------------
// A step is sixteen groups (96 pixels, 256 bytes) as three vectors of 32
// pixels. Vector j reads a 128-byte window of the step (two loads, at byte
// kV210Window[j]) that holds every field its pixels need, including the
// first chroma pair of the group after the step. Each field is gathered by
// one two-source byte permute as the two bytes that hold it, shifted left
// so that it lands at bit 5 (Y) or bit 6 (Cb, Cr) of its 16-bit lane, and
// masked: the samples come out already scaled as the matrix takes them.
constexpr int kV210Window[3] = {0, 64, 144};
enum V210Field { kFieldY, kFieldCb, kFieldCr, kFieldCbNext, kFieldCrNext, kFieldCount };
struct V210Gather {
    uint8_t idx[3][kFieldCount][64];
    uint16_t shift[3][kFieldCount][32];
};
constexpr V210Gather makeV210Gather() {
    V210Gather t{};
    for (int j = 0; j < 3; ++j)
        for (int l = 0; l < 32; ++l) {
            // Pixel q, the even pixel of its pair and of the pair whose
            // chroma it means with its own (an even pixel: its own pair,
            // so that the mean is its own chroma).
            const int q = 32 * j + l, own = q & ~1, next = q & 1 ? q + 1 : q;
            const int pixel[kFieldCount] = {q, own, own, next, next};
            for (int c = 0; c < kFieldCount; ++c) {
                const int p = pixel[c], r = p % 6;
                // Fields of a group: Cb0 Y0 Cr0 Y1 Cb2 Y2 Cr2 Y3 Cb4 Y4 Cr4 Y5.
                const int f = c == kFieldY ? 2 * r + 1 : c == kFieldCb || c == kFieldCbNext ? 2 * r : 2 * r + 2;
                const int bit = 10 * (f % 3);
                const int at = 16 * (p / 6) + 4 * (f / 3) + bit / 8 - kV210Window[j];
                t.idx[j][c][2 * l] = static_cast<uint8_t>(at);
                t.idx[j][c][2 * l + 1] = static_cast<uint8_t>(at + 1);
                t.shift[j][c][l] = static_cast<uint16_t>((c == kFieldY ? 5 : 6) - bit % 8);
            }
        }
    return t;
}
constexpr V210Gather kV210Gather = makeV210Gather();

// Thirty-two pixels of vector j of a step from its window (lo, hi).
inline void decodeV210x32(const zavconv::DecodeFixed& k, const Decode2vuyIndexes& ix, int j, __m512i lo,
                          __m512i hi, uint8_t* d) {
    auto field = [&](int c, __m512i mask) {
        const __m512i w = _mm512_permutex2var_epi8(lo, load(kV210Gather.idx[j][c]), hi);
        return _mm512_and_si512(_mm512_sllv_epi16(w, load(kV210Gather.shift[j][c])), mask);
    };
    const __m512i yMask = _mm512_set1_epi16(0x7FE0), cMask = _mm512_set1_epi16(static_cast<int16_t>(0xFFC0));
    // Y << 5, limited to 64..940.
    const __m512i y =
        _mm512_min_epi16(_mm512_max_epi16(field(kFieldY, yMask), _mm512_set1_epi16(64 << 5)), _mm512_set1_epi16(940 << 5));
    const __m512i yq =
        _mm512_add_epi16(_mm512_mulhrs_epi16(y, _mm512_set1_epi16(k.y)), _mm512_set1_epi16(static_cast<int16_t>(k.yOffset - 32)));
    // C << 6: the unsigned mean of two is (a + b) << 5 exactly, and the
    // mask floors it to the codes' mean << 6; limited to 64..960, the sign
    // flip makes (C - 512) << 6.
    auto chroma = [&](int own, int next) {
        const __m512i c = _mm512_and_si512(_mm512_avg_epu16(field(own, cMask), field(next, cMask)), cMask);
        const __m512i l = _mm512_min_epu16(_mm512_max_epu16(c, _mm512_set1_epi16(64 << 6)),
                                           _mm512_set1_epi16(static_cast<int16_t>(960 << 6)));
        return _mm512_xor_si512(l, _mm512_set1_epi16(static_cast<int16_t>(0x8000)));
    };
    matrixStore32(k, ix, yq, chroma(kFieldCb, kFieldCbNext), chroma(kFieldCr, kFieldCrNext), d);
}

// One step: 96 pixels from the sixteen groups at s and the first word of
// the group after them.
inline void decodeV210x96(const zavconv::DecodeFixed& k, const Decode2vuyIndexes& ix, const uint8_t* s, uint8_t* d) {
    const __m512i l1 = load(s + 64);
    decodeV210x32(k, ix, 0, load(s), l1, d);
    decodeV210x32(k, ix, 1, l1, load(s + 128), d + 128);
    decodeV210x32(k, ix, 2, load(s + kV210Window[2]), load(s + kV210Window[2] + 64), d + 256);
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

// The decoder of 'v210' converter Out, M: whole steps while the group after
// them exists; the row's last (at most sixteen) groups run the same step on
// a copy followed by the last group's first word, as the row end makes the
// last group its own neighbour, and only the row's pixels are copied out.
template <class Out, class M>
void decodeV210(void* dst, const void* src, int width) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const Decode2vuyIndexes& ix = Indexes<Out>::kIdx;
    const int groups = (width + 5) / 6;
    int g = 0;
    for (; g + 17 <= groups; g += 16) decodeV210x96(M::kDecFixed10, ix, s + 16 * g, d + 24 * g);
    if (g >= groups) return;
    alignas(64) uint8_t in[kV210Window[2] + 128] = {};
    alignas(64) uint8_t out[4 * 96];
    const int rest = groups - g;
    std::memcpy(in, s + 16 * g, static_cast<size_t>(16 * rest));
    std::memcpy(in + 16 * rest, s + 16 * (groups - 1), 4);
    decodeV210x96(M::kDecFixed10, ix, in, out);
    std::memcpy(d + 24 * g, out, static_cast<size_t>(4 * (width - 6 * g)));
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
        g_avx512[k_SSE_v210_601_To_ARGB8] = &decodeV210<Argb8Out, M601>;
        g_avx512[k_SSE_v210_601_To_BGRA8] = &decodeV210<Bgra8Out, M601>;
        g_avx512[k_SSE_v210_601_To_RGBA8] = &decodeV210<Rgba8Out, M601>;
        g_avx512[k_SSE_v210_709_To_ARGB8] = &decodeV210<Argb8Out, M709>;
        g_avx512[k_SSE_v210_709_To_BGRA8] = &decodeV210<Bgra8Out, M709>;
        g_avx512[k_SSE_v210_709_To_RGBA8] = &decodeV210<Rgba8Out, M709>;
        Avx512FillEncoders(g_avx512, g_avx2);
        return true;
    }();
    return ok ? g_avx512 : nullptr;
}

}  // namespace zavconv
