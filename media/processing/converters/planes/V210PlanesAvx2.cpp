// AVX2 'v210' <-> planes rows. Built with -mavx2 and used only after the
// processor reports AVX2; each row's last groups go to the scalar
// reference, whose results these match bit for bit.
#include "media/processing/converters/V210PackAvx2.h"
#include "media/processing/converters/planes/V210Planes.h"

#include <immintrin.h>

#include <cstring>

namespace zavconv {

namespace {

// A byte shuffle that puts 16-bit word src[i] of a lane at word i (-1:
// zero), the same in both lanes.
__m256i wordShuffle(const int (&src)[8])
{
    alignas(32) int8_t b[32];
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < 8; ++i) {
            b[16 * l + 2 * i] = int8_t(src[i] < 0 ? -128 : 2 * src[i]);
            b[16 * l + 2 * i + 1] = int8_t(src[i] < 0 ? -128 : 2 * src[i] + 1);
        }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(b));
}

// Two groups a step, one per lane. The words' three fields are packed to
// 16-bit words: p01 holds field 0 of words 0-3, then field 1 of words 0-3;
// p2 field 2 of words 0-3 (twice). A group's samples then sit at
//   Y:  f1w0 f0w1 f2w1 f1w2 f0w3 f2w3
//   Cb: f0w0 f1w1 f2w2      Cr: f2w0 f0w2 f1w3
// and two shuffles of each gather them (Cb in words 0-2, Cr in 4-6).
void toPlanesAvx2(const uint8_t* src, int width, uint16_t* y, uint16_t* cb, uint16_t* cr)
{
    static const __m256i yFrom01 = wordShuffle({4, 1, -1, 6, 3, -1, -1, -1});
    static const __m256i yFrom2 = wordShuffle({-1, -1, 1, -1, -1, 3, -1, -1});
    static const __m256i cFrom01 = wordShuffle({0, 5, -1, -1, -1, 2, 7, -1});
    static const __m256i cFrom2 = wordShuffle({-1, -1, 2, -1, 0, -1, -1, -1});
    const __m256i m10 = _mm256_set1_epi32(0x3FF);
    const int groups = width / 6;
    int g = 0;
    // Each store reaches a few samples into the next group's place, which
    // the following step (or the reference) writes again: the loop stops
    // while a whole group follows.
    for (; g + 3 <= groups; g += 2) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 16 * g));
        const __m256i f0 = _mm256_and_si256(v, m10);
        const __m256i f1 = _mm256_and_si256(_mm256_srli_epi32(v, 10), m10);
        const __m256i f2 = _mm256_and_si256(_mm256_srli_epi32(v, 20), m10);
        const __m256i p01 = _mm256_packus_epi32(f0, f1), p2 = _mm256_packus_epi32(f2, f2);
        const __m256i ys = _mm256_or_si256(_mm256_shuffle_epi8(p01, yFrom01), _mm256_shuffle_epi8(p2, yFrom2));
        const __m256i cs = _mm256_or_si256(_mm256_shuffle_epi8(p01, cFrom01), _mm256_shuffle_epi8(p2, cFrom2));
        const __m128i y0 = _mm256_castsi256_si128(ys), y1 = _mm256_extracti128_si256(ys, 1);
        const __m128i c0 = _mm256_castsi256_si128(cs), c1 = _mm256_extracti128_si256(cs, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 6 * g), y0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 6 * g + 6), y1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 3 * g), c0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 3 * g + 3), c1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 3 * g), _mm_unpackhi_epi64(c0, c0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 3 * g + 3), _mm_unpackhi_epi64(c1, c1));
    }
    V210PlanesReference().toPlanes(src + 16 * g, width - 6 * g, y + 6 * g, cb + 3 * g, cr + 3 * g);
}

// Eight pixels' samples as 32-bit lanes: luma from 16-bit or 8-bit planes,
// and the chroma in stream order (Cb for an even pixel, Cr for an odd one).
void samples8(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, __m256i* luma, __m256i* chroma)
{
    *luma = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
    *chroma = _mm256_cvtepu16_epi32(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)),
                                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr))));
}
void samples8(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, __m256i* luma, __m256i* chroma)
{
    int32_t b, r;
    std::memcpy(&b, cb, 4);
    std::memcpy(&r, cr, 4);
    *luma = _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y))), 2);
    *chroma = _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b), _mm_cvtsi32_si128(r))), 2);
}

// 48 pixels a step: each eight-pixel block's sample lanes (the chroma, then
// the luma ten bits up) go to the packer the RGB to 'v210' encoders use.
template <typename Sample>
void fromPlanesAvx2(const Sample* y, const Sample* cb, const Sample* cr, int width, uint8_t* dst)
{
    const __m256i m10 = _mm256_set1_epi32(0x3FF);
    const int steps = width / 48;
    for (int i = 0; i < steps; ++i) {
        __m256i lanes[6];
        for (int j = 0; j < 6; ++j) {
            __m256i luma, chroma;
            samples8(y + 48 * i + 8 * j, cb + 24 * i + 4 * j, cr + 24 * i + 4 * j, &luma, &chroma);
            lanes[j] = _mm256_or_si256(_mm256_and_si256(chroma, m10), _mm256_slli_epi32(_mm256_and_si256(luma, m10), 10));
        }
        PackV210Step(dst + 128 * i, lanes);
    }
    const V210PlaneKernels& ref = V210PlanesReference();
    if constexpr (sizeof(Sample) == 2)
        ref.fromPlanes(y + 48 * steps, cb + 24 * steps, cr + 24 * steps, width - 48 * steps, dst + 128 * steps);
    else
        ref.fromPlanes8(y + 48 * steps, cb + 24 * steps, cr + 24 * steps, width - 48 * steps, dst + 128 * steps);
}

// Sixteen samples a step, the dither of the row's parity in word pairs.
void narrowTo8Avx2(const uint16_t* src, int count, int row, uint8_t* dst)
{
    const __m256i dither = row & 1 ? _mm256_set1_epi32(3) : _mm256_set1_epi32(1 | 2 << 16);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i t = _mm256_srli_epi16(_mm256_add_epi16(v, dither), 2);
        const __m256i n = _mm256_sub_epi16(t, _mm256_srli_epi16(t, 8));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(n, n), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(bytes));
    }
    V210PlanesReference().narrowTo8(src + i, count - i, row, dst + i);
}

}  // namespace

const V210PlaneKernels* V210PlanesAvx2()
{
    static const bool ok = __builtin_cpu_supports("avx2");
    static const V210PlaneKernels k{&toPlanesAvx2, &fromPlanesAvx2<uint16_t>, &narrowTo8Avx2, &fromPlanesAvx2<uint8_t>};
    return ok ? &k : nullptr;
}

}  // namespace zavconv
