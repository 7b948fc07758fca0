// AVX2 forms of the preview's row steps, 16 samples a step; each row's last
// samples go through the scalar form of the same arithmetic. Built with
// -mavx2 and handed out only after the processor reports AVX2.
#include "media/processing/image/PreviewKernels.h"

#include "media/processing/image/PreviewKernelsMath.h"

#include <immintrin.h>

namespace previewkernels {

namespace {

using namespace previewmath;

inline __m256i Load(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

inline void Store(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Byte order within each 16-byte lane: luma of the lane's four pairs,
// then their Cb, then their Cr.
__m256i SplitShuffle(bool lumaFirst)
{
    return lumaFirst ? _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 7, 11, 15, 0, 2, 4, 6, 8, 10, 12,
                                        14, 1, 5, 9, 13, 3, 7, 11, 15)
                     : _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, 0, 4, 8, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13,
                                        15, 0, 4, 8, 12, 2, 6, 10, 14);
}

// Eight pairs: 16 luma samples and 8 of each chroma, as bytes widened.
inline void Pairs8Bytes(const uint8_t* src, __m256i order, __m256i* luma, __m256i* chroma)
{
    const __m128i split = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
    // Lane halves: [Y of pairs 0-3, CbCr of pairs 0-3 | Y of 4-7, CbCr of 4-7].
    const __m256i v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(Load(src), order), 0xD8);
    *luma = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
    *chroma = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm256_extracti128_si256(v, 1), split));
}

inline void Pairs8(const uint8_t* src, __m256i order, __m256i* luma, __m256i* chroma)
{
    Pairs8Bytes(src, order, luma, chroma);
    *luma = _mm256_slli_epi16(*luma, kFraction);
    *chroma = _mm256_slli_epi16(*chroma, kFraction);
}

// The 64 bytes at p + ahead (and q + ahead), for the rows decoded next.
// Always inlined: GCC (12, -O2) takes a function that only prefetches for
// one without effects and drops its calls, and with them the prefetches.
__attribute__((always_inline)) inline void Ahead(const uint8_t* p, const uint8_t* q, ptrdiff_t ahead)
{
    if (!ahead)
        return;
    __builtin_prefetch(p + ahead, 0, 3);
    if (q)
        __builtin_prefetch(q + ahead, 0, 3);
}

inline __m256i Mix(__m256i a, __m256i b, __m256i weight)
{
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), weight));
}

// Row a's pairs, or both rows' blended; half and half the blend is the sum
// of the two bytes with one fraction bit less, (a + b) x 64, which is what
// Mix gives for an even weight, exactly.
inline void PairsOf(const uint8_t* a, const uint8_t* b, int16_t weight, __m256i w, __m256i order, __m256i* luma,
                    __m256i* chroma)
{
    if (!b) {
        Pairs8(a, order, luma, chroma);
    } else if (weight == kHalfWeight) {
        __m256i luma2, chroma2;
        Pairs8Bytes(a, order, luma, chroma);
        Pairs8Bytes(b, order, &luma2, &chroma2);
        *luma = _mm256_slli_epi16(_mm256_add_epi16(*luma, luma2), kFraction - 1);
        *chroma = _mm256_slli_epi16(_mm256_add_epi16(*chroma, chroma2), kFraction - 1);
    } else {
        __m256i luma2, chroma2;
        Pairs8(a, order, luma, chroma);
        Pairs8(b, order, &luma2, &chroma2);
        *luma = Mix(*luma, luma2, w);
        *chroma = Mix(*chroma, chroma2, w);
    }
}

void Split422(const uint8_t* a, const uint8_t* b, int16_t weight, int pairs, bool lumaFirst, int16_t* y, int16_t* cb,
              int16_t* cr, ptrdiff_t ahead)
{
    const __m256i order = SplitShuffle(lumaFirst), w = _mm256_set1_epi16(weight);
    int i = 0;
    for (; i + 8 <= pairs; i += 8) {
        if ((i & 15) == 0)
            Ahead(a + 4 * i, b ? b + 4 * i : nullptr, ahead);
        __m256i luma, chroma;
        PairsOf(a + 4 * i, b ? b + 4 * i : nullptr, weight, w, order, &luma, &chroma);
        Store(y + 2 * i, luma);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + i), _mm256_castsi256_si128(chroma));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + i), _mm256_extracti128_si256(chroma, 1));
    }
    if (i < pairs)
        PreviewKernelsReference().split422(a + 4 * i, b ? b + 4 * i : nullptr, weight, pairs - i, lumaFirst, y + 2 * i,
                                           cb + i, cr + i, 0);
}

// Each 32-bit unit's two samples averaged, in the unit's low word.
inline __m256i HalvePairs(__m256i v)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    return _mm256_avg_epu16(_mm256_and_si256(v, low), _mm256_srli_epi32(v, 16));
}

void Split422Halved(const uint8_t* a, const uint8_t* b, int16_t weight, int pairs, bool lumaFirst, int16_t* y,
                    int16_t* cb, int16_t* cr, ptrdiff_t ahead)
{
    const __m256i order = SplitShuffle(lumaFirst), w = _mm256_set1_epi16(weight);
    int i = 0;
    for (; i + 16 <= pairs; i += 16) {
        Ahead(a + 4 * i, b ? b + 4 * i : nullptr, ahead);
        __m256i luma[2], chroma[2];
        for (int h = 0; h < 2; ++h) {
            PairsOf(a + 4 * (i + 8 * h), b ? b + 4 * (i + 8 * h) : nullptr, weight, w, order, &luma[h], &chroma[h]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + i + 8 * h), _mm256_castsi256_si128(chroma[h]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + i + 8 * h), _mm256_extracti128_si256(chroma[h], 1));
        }
        const __m256i halves = _mm256_packus_epi32(HalvePairs(luma[0]), HalvePairs(luma[1]));
        Store(y + i, _mm256_permute4x64_epi64(halves, 0xD8));
    }
    if (i < pairs)
        PreviewKernelsReference().split422Halved(a + 4 * i, b ? b + 4 * i : nullptr, weight, pairs - i, lumaFirst,
                                                 y + i, cb + i, cr + i, 0);
}

// The bits a decoded sample keeps: a sample's top eight bits, as 7-14
// (v << 7); with the bit below them too, 6-14.
constexpr int16_t kTopEightBits = 0x7F80;
constexpr int16_t kTopNineBits = 0x7FC0;
// The top eight bits of each 10-bit field of a 'v210' word.
constexpr int32_t kV210FieldTops = 0x3FCFF3FC;

// Two 'v210' groups, one a lane. Each sample's top eight bits lie in two
// neighbouring bytes: a shuffle puts that byte pair in a 16-bit lane, a
// multiply moves the sample's bits to bits 7-14 (its field starts at bit 2,
// 4 or 6 of the pair) and `keep` keeps them. Luma lands in words 0-5 of a
// lane; Cb in words 0-2 and Cr in words 4-6 of the other.
inline void GroupsOf(__m256i v, __m256i keep, __m256i* luma, __m256i* chroma)
{
    const __m256i ys = _mm256_setr_epi8(1, 2, 4, 5, 6, 7, 9, 10, 12, 13, 14, 15, -1, -1, -1, -1, 1, 2, 4, 5, 6, 7, 9,
                                        10, 12, 13, 14, 15, -1, -1, -1, -1);
    const __m256i cs = _mm256_setr_epi8(0, 1, 5, 6, 10, 11, -1, -1, 2, 3, 8, 9, 13, 14, -1, -1, 0, 1, 5, 6, 10, 11,
                                        -1, -1, 2, 3, 8, 9, 13, 14, -1, -1);
    const __m256i ym = _mm256_setr_epi16(8, 32, 2, 8, 32, 2, 0, 0, 8, 32, 2, 8, 32, 2, 0, 0);
    const __m256i cm = _mm256_setr_epi16(32, 8, 2, 0, 2, 32, 8, 0, 32, 8, 2, 0, 2, 32, 8, 0);
    *luma = _mm256_and_si256(_mm256_mullo_epi16(_mm256_shuffle_epi8(v, ys), ym), keep);
    *chroma = _mm256_and_si256(_mm256_mullo_epi16(_mm256_shuffle_epi8(v, cs), cm), keep);
}

inline void Groups2(const uint8_t* src, __m256i* luma, __m256i* chroma)
{
    GroupsOf(Load(src), _mm256_set1_epi16(kTopEightBits), luma, chroma);
}

// The two rows' groups blended half and half, as Mix with an even weight
// gives them: each sample's top eight bits are halved in place in the packed
// words (the fields' low two bits cleared first, so that no sum reaches the
// next field) and the halves added, which leaves (a + b) x 2 in the field's
// bits 1-9; the byte pairs and multiplies of GroupsOf then put those nine
// bits at bits 6-14, (a + b) x 64: the mean with its half, exactly. Half
// the work of decoding both rows, for every frame a preview halves in height.
inline void Groups2Mean(const uint8_t* a, const uint8_t* b, __m256i* luma, __m256i* chroma)
{
    const __m256i fieldTops = _mm256_set1_epi32(kV210FieldTops >> 1);
    const __m256i sum = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(Load(a), 1), fieldTops),
                                         _mm256_and_si256(_mm256_srli_epi32(Load(b), 1), fieldTops));
    GroupsOf(sum, _mm256_set1_epi16(kTopNineBits), luma, chroma);
}

// Row a's groups, or both rows' blended.
inline void Groups2Of(const uint8_t* a, const uint8_t* b, int16_t weight, __m256i w, __m256i* luma, __m256i* chroma)
{
    if (!b) {
        Groups2(a, luma, chroma);
    } else if (weight == kHalfWeight) {
        Groups2Mean(a, b, luma, chroma);
    } else {
        __m256i luma2, chroma2;
        Groups2(a, luma, chroma);
        Groups2(b, &luma2, &chroma2);
        *luma = Mix(*luma, luma2, w);
        *chroma = Mix(*chroma, chroma2, w);
    }
}

void SplitV210(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int16_t* y, int16_t* cb, int16_t* cr,
               ptrdiff_t ahead)
{
    const int groups = (width + 5) / 6;
    const __m256i w = _mm256_set1_epi16(weight);
    int g = 0;
    // Each lane's stores reach two samples into the next group's place,
    // which the next store writes again (the planes have room past the end).
    for (; g + 2 <= groups; g += 2) {
        if ((g & 3) == 0)
            Ahead(a + 16 * g, b ? b + 16 * g : nullptr, ahead);
        __m256i luma, chroma;
        Groups2Of(a + 16 * g, b ? b + 16 * g : nullptr, weight, w, &luma, &chroma);
        const __m128i c0 = _mm256_castsi256_si128(chroma), c1 = _mm256_extracti128_si256(chroma, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 6 * g), _mm256_castsi256_si128(luma));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 6 * g + 6), _mm256_extracti128_si256(luma, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 3 * g), c0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 3 * g + 3), c1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 3 * g), _mm_unpackhi_epi64(c0, c0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 3 * g + 3), _mm_unpackhi_epi64(c1, c1));
    }
    if (g < groups)
        PreviewKernelsReference().splitV210(a + 16 * g, b ? b + 16 * g : nullptr, weight, 6 * (groups - g), y + 6 * g,
                                            cb + 3 * g, cr + 3 * g, 0);
}

void SplitV210Halved(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int16_t* y, int16_t* cb,
                     int16_t* cr, ptrdiff_t ahead)
{
    const int groups = (width + 5) / 6;
    const __m256i w = _mm256_set1_epi16(weight);
    int g = 0;
    for (; g + 2 <= groups; g += 2) {
        if ((g & 3) == 0)
            Ahead(a + 16 * g, b ? b + 16 * g : nullptr, ahead);
        __m256i luma, chroma;
        Groups2Of(a + 16 * g, b ? b + 16 * g : nullptr, weight, w, &luma, &chroma);
        // A lane's three pairs of luma, halved, in its words 0-2.
        const __m256i halves = _mm256_packus_epi32(HalvePairs(luma), HalvePairs(luma));
        const __m128i c0 = _mm256_castsi256_si128(chroma), c1 = _mm256_extracti128_si256(chroma, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + 3 * g), _mm256_castsi256_si128(halves));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + 3 * g + 3), _mm256_extracti128_si256(halves, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 3 * g), c0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 3 * g + 3), c1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 3 * g), _mm_unpackhi_epi64(c0, c0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 3 * g + 3), _mm_unpackhi_epi64(c1, c1));
    }
    if (g < groups)
        PreviewKernelsReference().splitV210Halved(a + 16 * g, b ? b + 16 * g : nullptr, weight, 6 * (groups - g),
                                                  y + 3 * g, cb + 3 * g, cr + 3 * g, 0);
}

// Eight taps: each lane gathers the sample pair (in[index], in[index + 1])
// as one 32-bit word and multiplies it by its weight pair.
inline __m256i Taps8(const int16_t* in, const int32_t* index, const int16_t* weights)
{
    const __m256i pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), Load(index), 2);
    const __m256i sum = _mm256_madd_epi16(pairs, Load(weights));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kTapOne / 2)), kTapShift);
}

void Resample(const int16_t* in, const int32_t* index, const int16_t* weights, int count, int16_t* out)
{
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i lo = Taps8(in, index + i, weights + 2 * i);
        const __m256i hi = Taps8(in, index + i + 8, weights + 2 * i + 16);
        Store(out + i, _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8));
    }
    for (; i < count; ++i)
        out[i] = TapOne(in + index[i], weights + 2 * i);
}

void Halve(const int16_t* in, int count, int16_t* out)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a = Load(in + 2 * i), b = Load(in + 2 * i + 16);
        const __m256i even = _mm256_packus_epi32(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
        const __m256i odd = _mm256_packus_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16));
        Store(out + i, _mm256_permute4x64_epi64(_mm256_avg_epu16(even, odd), 0xD8));
    }
    for (; i < count; ++i)
        out[i] = HalveOne(in[2 * i], in[2 * i + 1]);
}

// Four groups of four samples: (in[1] + in[2] + 1) >> 1 of each group in
// the low word of its 64-bit lane, the rest zero.
inline __m256i QuarterGroups(__m256i v)
{
    const __m256i low = _mm256_set1_epi64x(0xFFFF);
    const __m256i t = _mm256_srli_epi64(v, 16);
    return _mm256_avg_epu16(_mm256_and_si256(t, low), _mm256_and_si256(_mm256_srli_epi64(t, 16), low));
}

void Quarter(const int16_t* in, int count, int16_t* out)
{
    // Output k of the four vectors' lanes ends up in 32-bit unit order
    // 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15 after two packs.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i p01 = _mm256_packus_epi32(QuarterGroups(Load(in + 4 * i)), QuarterGroups(Load(in + 4 * i + 16)));
        const __m256i p23 =
            _mm256_packus_epi32(QuarterGroups(Load(in + 4 * i + 32)), QuarterGroups(Load(in + 4 * i + 48)));
        Store(out + i, _mm256_permutevar8x32_epi32(_mm256_packus_epi32(p01, p23), order));
    }
    for (; i < count; ++i)
        out[i] = HalveOne(in[4 * i + 1], in[4 * i + 2]);
}

// Sixteen pixels from their blue, green and red bytes (as 16-bit values
// -512..511, clamped here) into 64 bytes of 'BGRA'.
inline void StoreBgra(__m256i b, __m256i g, __m256i r, uint8_t* dst)
{
    const __m256i pairs = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10,
                                           3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    const __m256i bg = _mm256_shuffle_epi8(_mm256_packus_epi16(b, g), pairs);
    const __m256i ra = _mm256_shuffle_epi8(_mm256_packus_epi16(r, _mm256_set1_epi16(255)), pairs);
    const __m256i lo = _mm256_unpacklo_epi16(bg, ra), hi = _mm256_unpackhi_epi16(bg, ra);
    Store(dst, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(dst + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
}

inline __m256i ColourSum(__m256i sum)
{
    return _mm256_srai_epi16(_mm256_adds_epi16(sum, _mm256_set1_epi16(1 << (kOutShift - 1))), kOutShift);
}

void YccToBgra(const int16_t* y, const int16_t* cb, const int16_t* cr, int count, uint8_t* dst)
{
    const __m256i black = _mm256_set1_epi16(kLumaBlack), zero = _mm256_set1_epi16(kChromaZero);
    const __m256i ky = _mm256_set1_epi16(kY), kr = _mm256_set1_epi16(kCrToR), kgb = _mm256_set1_epi16(kCbToG),
                  kgr = _mm256_set1_epi16(kCrToG), kb = _mm256_set1_epi16(kCbToBHalf);
    int i = 0;
    for (; i + 16 <= count; i += 16, dst += 64) {
        const __m256i yy = _mm256_mulhrs_epi16(_mm256_sub_epi16(Load(y + i), black), ky);
        const __m256i u = _mm256_sub_epi16(Load(cb + i), zero), v = _mm256_sub_epi16(Load(cr + i), zero);
        const __m256i r = _mm256_adds_epi16(yy, _mm256_mulhrs_epi16(v, kr));
        const __m256i g =
            _mm256_subs_epi16(_mm256_subs_epi16(yy, _mm256_mulhrs_epi16(u, kgb)), _mm256_mulhrs_epi16(v, kgr));
        const __m256i bHalf = _mm256_mulhrs_epi16(u, kb);
        const __m256i b = _mm256_adds_epi16(_mm256_adds_epi16(yy, bHalf), bHalf);
        StoreBgra(ColourSum(b), ColourSum(g), ColourSum(r), dst);
    }
    for (; i < count; ++i, dst += 4)
        YccPixel(y[i], cb[i], cr[i], dst);
}

inline __m256i RgbValue(__m256i v)
{
    return _mm256_srai_epi16(_mm256_adds_epi16(v, _mm256_set1_epi16(1 << (kFraction - 1))), kFraction);
}

void RgbToBgra(const int16_t* r, const int16_t* g, const int16_t* b, int count, uint8_t* dst)
{
    int i = 0;
    for (; i + 16 <= count; i += 16, dst += 64)
        StoreBgra(RgbValue(Load(b + i)), RgbValue(Load(g + i)), RgbValue(Load(r + i)), dst);
    for (; i < count; ++i, dst += 4)
        RgbPixel(r[i], g[i], b[i], dst);
}

}  // namespace

const PreviewKernels* PreviewKernelsAvx2()
{
    if (!__builtin_cpu_supports("avx2"))
        return nullptr;
    // RGB rows are split by the reference: no preview that is measured
    // reads them.
    static const PreviewKernels k{Split422, SplitV210, Split422Halved, SplitV210Halved,
                                  PreviewKernelsReference().splitRgb,
                                  Resample, Halve,     Quarter,        YccToBgra,       RgbToBgra};
    return &k;
}

}  // namespace previewkernels
