// AVX2 kernels of the working-line converters; only this file is built with
// -mavx2, and its code runs only after Available() says so.
#include "base/common/ZAVLineConvertAvx2.h"

#include <immintrin.h>

#include <cstring>

namespace ZAVLineConvertAvx2
{
bool Available()
{
    // The check runs on the first call and its answer stays in a function-local static, which C++
    // initialises once even when several threads arrive together; later calls only read it.
    static const bool ok = __builtin_cpu_supports("avx2");
    return ok;
}

// Each pair of pixels is four 16-bit values Cb, Y0, Cr, Y1, so every 32-bit lane holds a chroma
// value in its low half and a luma in its high half, and eight lanes make eight pixels. The line
// must hold all four values of its last pair even when width is odd, because the look-ahead load
// reads whole pairs. The result counts pairs, not pixels: the caller goes on at line + 4p and
// pixel 2p.
int32_t ToRGBA8Pairs(const uint16_t* line, uint8_t* bgra, int32_t width, const int32_t* k, uint8_t alpha)
{
    // An odd width rounds up, so the last single pixel still counts as a pair. Width 16 gives 8
    // pairs and the loop stops at p = 4, because pair 8 would be needed for the mean; width 17
    // gives 9 pairs and the loop reaches p = 8.
    const int32_t pairs = (width + 1) / 2;
    const __m256i lo16 = _mm256_set1_epi32(0xFFFF), m10 = _mm256_set1_epi32(0x3FF);
    const __m256i kY = _mm256_set1_epi32(k[0]), kB = _mm256_set1_epi32(k[1]), kR = _mm256_set1_epi32(k[2]);
    const __m256i kGb = _mm256_set1_epi32(k[3]), kGr = _mm256_set1_epi32(k[4]);
    // 32768 is one half in 16.16 fixed point; adding it before the shift by 16 turns truncation
    // into rounding.
    const __m256i y64 = _mm256_set1_epi32(64), c512 = _mm256_set1_epi32(512), half = _mm256_set1_epi32(32768);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    // The shift is done unsigned because an alpha of 128 or more reaches the sign bit of a 32-bit
    // int.
    const __m256i a = _mm256_set1_epi32(int32_t(uint32_t(alpha) << 24));
    int32_t p = 0;
    // Four pairs (eight pixels) a step; the fifth pair gives the last odd
    // pixel's chroma and must lie inside the line.
    for (; p + 4 < pairs && 2 * p + 8 <= width; p += 4)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p));
        // The same window moved on by one pair, so lane for lane it holds the chroma of the
        // following pair; its last four values belong to pair p + 4, which is why the loop needs
        // that pair to exist.
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p + 4));
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(v, 16), m10);
        const __m256i c = _mm256_and_si256(v, lo16), cn = _mm256_and_si256(n, lo16);
        // Lanes 0 and 2 of each 128-bit half hold Cb, lanes 1 and 3 hold Cr. Doubling them puts a
        // pair's own chroma under both of its pixels, in line with the lumas in y.
        const __m256i cbA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256i cbN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(3, 3, 1, 1));
        // Even pixels their pair's chroma, odd ones the mean with the next pair's.
        const __m256i cb = _mm256_and_si256(
            _mm256_blend_epi32(cbA, _mm256_srli_epi32(_mm256_add_epi32(cbA, cbN), 1), 0xAA), m10);
        // Blend mask 0xAA takes the mean in the odd lanes. The cut to 10 bits comes after the
        // mean, and the order matters for samples above 10 bits: 1024 and 0 average to 512,
        // whereas masking first would give 0.
        const __m256i cr = _mm256_and_si256(
            _mm256_blend_epi32(crA, _mm256_srli_epi32(_mm256_add_epi32(crA, crN), 1), 0xAA), m10);
        // The luma term and the rounding half are common to the three colours, so they are added
        // once here and the half must not be added again below.
        const __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(kY, _mm256_sub_epi32(y, y64)), half);
        const __m256i dcb = _mm256_sub_epi32(cb, c512), dcr = _mm256_sub_epi32(cr, c512);
        // The arithmetic shift rounds down, so with the half already in x the quotient is the
        // nearest integer, ties going up. Limiting to 0..255 is also what lets the colours be
        // joined by OR: a negative value would set bits in its neighbours.
        auto clamp = [&](__m256i x) { return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(x, 16), zero), top); };
        const __m256i b = clamp(_mm256_add_epi32(t, _mm256_mullo_epi32(kB, dcb)));
        const __m256i g = clamp(_mm256_sub_epi32(_mm256_sub_epi32(t, _mm256_mullo_epi32(kGb, dcb)),
                                                 _mm256_mullo_epi32(kGr, dcr)));
        const __m256i r = clamp(_mm256_add_epi32(t, _mm256_mullo_epi32(kR, dcr)));
        // On this little-endian target the lane's bytes land in memory as B, G, R, A; eight pixels
        // fill 32 bytes, so pair p starts at byte 8p.
        const __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                           _mm256_or_si256(_mm256_slli_epi32(r, 16), a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 8 * p), px);
    }
    // This is a multiple of four, and 0 for a line too short for one step, so the caller needs a
    // loop for the rest in every case.
    return p;
}

// Same lane layout and chroma interpolation as ToRGBA8Pairs, but with the offsets passed in and
// the samples used at full width. The loop can therefore stop early on the data as well as on the
// width, and the caller must accept any multiple of four, including 0.
int32_t ToRGB8VideoPairs(const uint16_t* line, uint8_t* bgra, int32_t width, const int32_t* k, int32_t lumaOffset,
                         int32_t chromaOffset, bool alphaFromLuma)
{
    const int32_t pairs = (width + 1) / 2;
    // 0xFC00 picks bits 10 to 15 of every 16-bit sample, luma and chroma alike, so one test covers
    // a whole block.
    const __m256i lo16 = _mm256_set1_epi32(0xFFFF), above10 = _mm256_set1_epi16(int16_t(0xFC00));
    const __m256i kY = _mm256_set1_epi32(k[0]), kB = _mm256_set1_epi32(k[1]), kR = _mm256_set1_epi32(k[2]);
    const __m256i kGb = _mm256_set1_epi32(k[3]), kGr = _mm256_set1_epi32(k[4]);
    const __m256i yo = _mm256_set1_epi32(lumaOffset), co = _mm256_set1_epi32(chromaOffset);
    const __m256i half = _mm256_set1_epi32(32768), off = _mm256_set1_epi32(16);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    int32_t p = 0;
    for (; p + 4 < pairs && 2 * p + 8 <= width; p += 4)
    {
        // Both windows go into the range test because the mean uses the chroma of pair p + 4. A
        // large sample there stops the block even when its own four pairs are in range.
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p));
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p + 4));
        // Samples above 10 bits would overflow 32-bit lanes: the scalar loop takes over.
        if (!_mm256_testz_si256(_mm256_or_si256(v, n), above10))
            break;
        // No 10-bit mask is needed from here on: the test above has shown every sample to be at
        // most 1023, and so is the mean of two.
        const __m256i y = _mm256_srli_epi32(v, 16);
        const __m256i c = _mm256_and_si256(v, lo16), cn = _mm256_and_si256(n, lo16);
        const __m256i cbA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256i cbN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256i cb = _mm256_blend_epi32(cbA, _mm256_srli_epi32(_mm256_add_epi32(cbA, cbN), 1), 0xAA);
        const __m256i cr = _mm256_blend_epi32(crA, _mm256_srli_epi32(_mm256_add_epi32(crA, crN), 1), 0xAA);
        // Unlike in ToRGBA8Pairs, no half is added here; it has to be applied to the magnitude of
        // the finished sum, inside out.
        const __m256i t = _mm256_mullo_epi32(kY, _mm256_sub_epi32(y, yo));
        const __m256i dcb = _mm256_sub_epi32(cb, co), dcr = _mm256_sub_epi32(cr, co);
        // Division by 65536 rounding half away from zero, then the video
        // range: v + 16 limited to 0..255.
        auto out = [&](__m256i x) {
            // The magnitude is rounded and the sign of x put back. For x = -32768 this gives 65536
            // >> 16 = 1, then -1, where adding the half and shifting arithmetically would give 0.
            // A zero x makes the sign step return 0, which is the right quotient too.
            const __m256i r = _mm256_sign_epi32(_mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(x), half), 16), x);
            return _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(r, off), zero), top);
        };
        const __m256i b = out(_mm256_add_epi32(t, _mm256_mullo_epi32(kB, dcb)));
        const __m256i g = out(_mm256_sub_epi32(_mm256_sub_epi32(t, _mm256_mullo_epi32(kGb, dcb)),
                                               _mm256_mullo_epi32(kGr, dcr)));
        const __m256i r = out(_mm256_add_epi32(t, _mm256_mullo_epi32(kR, dcr)));
        // Lane doubling gives both pixels of a pair the alpha of its first luma. A Y of 940
        // becomes 940 >> 2 = 235 in the top byte; the range test keeps the shifted value within
        // eight bits.
        __m256i a = zero;
        if (alphaFromLuma)  // the pair's first Y, top eight bits
            a = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_shuffle_epi32(y, _MM_SHUFFLE(2, 2, 0, 0)), 2), 24);
        const __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                           _mm256_or_si256(_mm256_slli_epi32(r, 16), a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 8 * p), px);
    }
    // After an early stop, p is the first pair not written. Later blocks are not tried again, even
    // if all their samples are in range.
    return p;
}

// The arithmetic of ToRGBA8Pairs with a limit of 1023 in place of 255, and a pixel widened to four
// 16-bit values. A step therefore writes 64 bytes in two stores, and pair p starts at element 8p
// of bgra.
int32_t ToRGBA16Pairs(const uint16_t* line, uint16_t* bgra, int32_t width, const int32_t* k)
{
    const int32_t pairs = (width + 1) / 2;
    const __m256i lo16 = _mm256_set1_epi32(0xFFFF), m10 = _mm256_set1_epi32(0x3FF);
    const __m256i kY = _mm256_set1_epi32(k[0]), kB = _mm256_set1_epi32(k[1]), kR = _mm256_set1_epi32(k[2]);
    const __m256i kGb = _mm256_set1_epi32(k[3]), kGr = _mm256_set1_epi32(k[4]);
    const __m256i y64 = _mm256_set1_epi32(64), c512 = _mm256_set1_epi32(512), half = _mm256_set1_epi32(32768);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(1023);
    // Alpha is placed in the upper half of the lane so that it can be joined with R, which takes
    // the lower half.
    const __m256i a = _mm256_set1_epi32(940 << 16);
    int32_t p = 0;
    for (; p + 4 < pairs && 2 * p + 8 <= width; p += 4)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p));
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p + 4));
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(v, 16), m10);
        const __m256i c = _mm256_and_si256(v, lo16), cn = _mm256_and_si256(n, lo16);
        const __m256i cbA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256i cbN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256i cb = _mm256_and_si256(
            _mm256_blend_epi32(cbA, _mm256_srli_epi32(_mm256_add_epi32(cbA, cbN), 1), 0xAA), m10);
        const __m256i cr = _mm256_and_si256(
            _mm256_blend_epi32(crA, _mm256_srli_epi32(_mm256_add_epi32(crA, crN), 1), 0xAA), m10);
        const __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(kY, _mm256_sub_epi32(y, y64)), half);
        const __m256i dcb = _mm256_sub_epi32(cb, c512), dcr = _mm256_sub_epi32(cr, c512);
        auto clamp = [&](__m256i x) { return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(x, 16), zero), top); };
        const __m256i b = clamp(_mm256_add_epi32(t, _mm256_mullo_epi32(kB, dcb)));
        const __m256i g = clamp(_mm256_sub_epi32(_mm256_sub_epi32(t, _mm256_mullo_epi32(kGb, dcb)),
                                                 _mm256_mullo_epi32(kGr, dcr)));
        const __m256i r = clamp(_mm256_add_epi32(t, _mm256_mullo_epi32(kR, dcr)));
        // Pixel j is the 64 bits B | G << 16 | R << 32 | A << 48.
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi32(g, 16)), ra = _mm256_or_si256(r, a);
        // Unpacking works within 128-bit halves: lo receives pixels 0, 1, 4, 5 and hi pixels 2, 3,
        // 6, 7. The two permutes below put them back in order, 0x20 joining the low halves (pixels
        // 0 to 3) and 0x31 the high halves (pixels 4 to 7).
        const __m256i lo = _mm256_unpacklo_epi32(bg, ra), hi = _mm256_unpackhi_epi32(bg, ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 8 * p), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 8 * p + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return p;
}

// One loop serves two rounding rules, chosen by floorRound, and the rule also decides how samples
// above 10 bits are treated: masked and converted, or left to the caller from that block on. The
// shift must be at most 6, since 1023 << 6 = 65472 still fits 16 bits while 1023 << 7 would run
// into the next colour.
int32_t ToRGB16Pairs(const uint16_t* line, uint16_t* bgra, int32_t width, const int32_t* k, int32_t lumaOffset,
                     int32_t chromaOffset, int32_t rangeOffset, bool floorRound, int shift)
{
    const int32_t pairs = (width + 1) / 2;
    const __m256i lo16 = _mm256_set1_epi32(0xFFFF), m10 = _mm256_set1_epi32(0x3FF);
    const __m256i above10 = _mm256_set1_epi16(int16_t(0xFC00));
    const __m256i kY = _mm256_set1_epi32(k[0]), kB = _mm256_set1_epi32(k[1]), kR = _mm256_set1_epi32(k[2]);
    const __m256i kGb = _mm256_set1_epi32(k[3]), kGr = _mm256_set1_epi32(k[4]);
    const __m256i yo = _mm256_set1_epi32(lumaOffset), co = _mm256_set1_epi32(chromaOffset);
    const __m256i half = _mm256_set1_epi32(32768), off = _mm256_set1_epi32(rangeOffset);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(1023);
    // The count is known only at run time, so it travels in a vector register, as _mm256_sll_epi32
    // expects.
    const __m128i sh = _mm_cvtsi32_si128(shift);
    int32_t p = 0;
    for (; p + 4 < pairs && 2 * p + 8 <= width; p += 4)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p));
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 4 * p + 4));
        // Unmasked samples above 10 bits would overflow 32-bit lanes: the scalar loop takes over.
        if (!floorRound && !_mm256_testz_si256(_mm256_or_si256(v, n), above10))
            break;
        __m256i y = _mm256_srli_epi32(v, 16);
        const __m256i c = _mm256_and_si256(v, lo16), cn = _mm256_and_si256(n, lo16);
        const __m256i cbA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crA = _mm256_shuffle_epi32(c, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256i cbN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256i crN = _mm256_shuffle_epi32(cn, _MM_SHUFFLE(3, 3, 1, 1));
        __m256i cb = _mm256_blend_epi32(cbA, _mm256_srli_epi32(_mm256_add_epi32(cbA, cbN), 1), 0xAA);
        __m256i cr = _mm256_blend_epi32(crA, _mm256_srli_epi32(_mm256_add_epi32(crA, crN), 1), 0xAA);
        // As in ToRGBA8Pairs, chroma is masked after the mean is taken, not before, so that
        // oversized samples wrap in the same way.
        if (floorRound)
        {
            y = _mm256_and_si256(y, m10);
            cb = _mm256_and_si256(cb, m10);
            cr = _mm256_and_si256(cr, m10);
        }
        const __m256i t = _mm256_mullo_epi32(kY, _mm256_sub_epi32(y, yo));
        const __m256i dcb = _mm256_sub_epi32(cb, co), dcr = _mm256_sub_epi32(cr, co);
        auto out = [&](__m256i x) {
            // The two rules differ only on negative ties: x = -32768 gives 0 when rounding down
            // and -1 when rounding away from zero, while x = 32768 gives 1 in both.
            const __m256i r = floorRound
                                  ? _mm256_srai_epi32(_mm256_add_epi32(x, half), 16)
                                  : _mm256_sign_epi32(_mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(x), half), 16), x);
            // The order is fixed: the offset is added to the rounded value, the limit applies to
            // the sum in 10-bit terms, and only then is the result shifted. Shifting earlier would
            // make the limit of 1023 cut valid colours.
            return _mm256_sll_epi32(_mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(r, off), zero), top), sh);
        };
        const __m256i b = out(_mm256_add_epi32(t, _mm256_mullo_epi32(kB, dcb)));
        const __m256i g = out(_mm256_sub_epi32(_mm256_sub_epi32(t, _mm256_mullo_epi32(kGb, dcb)),
                                               _mm256_mullo_epi32(kGr, dcr)));
        const __m256i r = out(_mm256_add_epi32(t, _mm256_mullo_epi32(kR, dcr)));
        // Pixel j is the 64 bits B | G << 16 | R << 32 (alpha 0).
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi32(g, 16));
        // r has an empty upper half, which becomes the zero fourth value of each record. The
        // reordering is the one in ToRGBA16Pairs.
        const __m256i lo = _mm256_unpacklo_epi32(bg, r), hi = _mm256_unpackhi_epi32(bg, r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 8 * p), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 8 * p + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return p;
}

// The words are half the size of the records, so packing in place must run from the front. On
// return, records from index i onward are untouched, and the caller can go on reading them at byte
// 8i and writing at byte 4i.
int32_t PackRecordsTo10BitWords(uint8_t* records, int32_t n, int shiftB, int shiftG, int shiftR, bool bigEndian)
{
    // A 64-bit mask also clears the other three values of the record, so the fourth one, A, never
    // reaches the word.
    const __m256i m10 = _mm256_set1_epi64x(0x3FF);
    const __m128i sB = _mm_cvtsi32_si128(shiftB), sG = _mm_cvtsi32_si128(shiftG), sR = _mm_cvtsi32_si128(shiftR);
    // Gathers the even 32-bit lanes, where the finished words are, into the low 128 bits; the rest
    // is ignored when two results are joined.
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Reverses the bytes inside each 32-bit word and leaves the order of the words alone.
    const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5,
                                          4, 11, 10, 9, 8, 15, 14, 13, 12);
    // One record per 64-bit lane; its word ends in the lane's low half.
    auto word = [&](__m256i x) {
        const __m256i b = _mm256_and_si256(x, m10), g = _mm256_and_si256(_mm256_srli_epi64(x, 16), m10);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi64(x, 32), m10);
        // With shifts 2, 12 and 22, a record of B = G = R = 1 becomes 4 + 4096 + 4194304 =
        // 0x00401004. Bits pushed past bit 31 are dropped with the upper half of the lane.
        const __m256i w = _mm256_or_si256(_mm256_or_si256(_mm256_sll_epi64(b, sB), _mm256_sll_epi64(g, sG)),
                                          _mm256_sll_epi64(r, sR));
        return _mm256_permutevar8x32_epi32(w, low);
    };
    int32_t i = 0;
    // Eight records (64 bytes) a step become 32 bytes at 4i: both loads
    // precede the store, which lands on records already read.
    for (; i + 8 <= n; i += 8)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + 8 * size_t(i)));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + 8 * size_t(i) + 32));
        __m256i w = _mm256_permute2x128_si256(word(a), word(b), 0x20);
        if (bigEndian)
            w = _mm256_shuffle_epi8(w, swap);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(records + 4 * size_t(i)), w);
    }
    return i;
}

// Works in place from the front like PackRecordsTo10BitWords, halving each record. The records
// from the returned index onward are still unread and unchanged.
int32_t SplitLowRecords(uint8_t* records, int32_t n)
{
    const __m256i m10 = _mm256_set1_epi16(0x3FF), m2 = _mm256_set1_epi16(3);
    // Multiplying by 1, 4 and 16 is a shift by 0, 2 and 4 that can differ per lane; the 0 removes
    // A. Low bits B = 1, G = 2, R = 3 give 1 + 8 + 48 = 57.
    const __m256i weights = _mm256_setr_epi16(1, 4, 16, 0, 1, 4, 16, 0, 1, 4, 16, 0, 1, 4, 16, 0);
    int32_t i = 0;
    // Four records (32 bytes) a step become 16 bytes at 4i, stored after the
    // load, on bytes already read.
    for (; i + 4 <= n; i += 4)
    {
        const __m256i x = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + 8 * size_t(i))), m10);
        const __m256i hi = _mm256_srli_epi16(x, 2);
        // Low bits weighted in place, then summed into the record's last
        // 16-bit lane (each at most 48, so no carry leaves its lane).
        __m256i lo = _mm256_mullo_epi16(_mm256_and_si256(x, m2), weights);
        // Adding the value shifted by one lane and then by two lanes leaves the sum of all four in
        // the top lane. The lower lanes hold partial sums, which the blend discards.
        lo = _mm256_add_epi64(lo, _mm256_slli_epi64(lo, 16));
        lo = _mm256_add_epi64(lo, _mm256_slli_epi64(lo, 32));
        // Mask 0x88 replaces lane 3 of each record, where A was, with the collected low bits.
        const __m256i rec = _mm256_blend_epi16(hi, lo, 0x88);
        // All lanes are at most 255, so the pack does not saturate. It works within 128-bit halves
        // and repeats its input, hence the permute that brings quadwords 0 and 2 together as the
        // 16 bytes wanted.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(rec, rec), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(records + 4 * size_t(i)), _mm256_castsi256_si128(bytes));
    }
    return i;
}

// The samples are moved at their full 16 bits, without masking. When out overlaps the records it
// must not lie after them, or a store could overwrite records not yet loaded.
int32_t RecordsToRGB48(const uint8_t* records, uint8_t* out, int32_t n)
{
    // Picks R, G, B out of each B, G, R, A record and closes the gap left by A; the -1 entries
    // zero the four spare bytes of each half.
    const __m256i order = _mm256_setr_epi8(4, 5, 2, 3, 0, 1, 12, 13, 10, 11, 8, 9, -1, -1, -1, -1, 4, 5, 2, 3, 0, 1,
                                           12, 13, 10, 11, 8, 9, -1, -1, -1, -1);
    int32_t i = 0;
    // Four records a step: each 128-bit half gives 12 bytes; both halves are
    // stored after the load, ending at or before bytes already read.
    for (; i + 4 <= n; i += 4)
    {
        const __m256i x = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + 8 * size_t(i))), order);
        const __m128i a = _mm256_castsi256_si128(x), b = _mm256_extracti128_si256(x, 1);
        uint8_t* o = out + 6 * size_t(i);
        // Each half is written as exactly 8 + 4 bytes. A 16-byte store would spill four zero bytes
        // beyond the step, and beyond the end of a separate output buffer on the last one.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), a);
        const int32_t a2 = _mm_extract_epi32(a, 2);
        std::memcpy(o + 8, &a2, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), b);
        const int32_t b2 = _mm_extract_epi32(b, 2);
        std::memcpy(o + 20, &b2, 4);
    }
    return i;
}

int32_t PackRecordPairsTo12Bit(uint8_t* records, int32_t n)
{
    // Per 128-bit half (one pair): R0 G0 B0 R1 G1 B1 as 16-bit lanes, cut to
    // 12 bits, then joined two by two into 24-bit fields (lo + hi * 4096,
    // both below 4096 so the signed multiply-add is exact), then the three
    // low bytes of each field side by side.
    const __m256i order = _mm256_setr_epi8(4, 5, 2, 3, 0, 1, 12, 13, 10, 11, 8, 9, -1, -1, -1, -1, 4, 5, 2, 3, 0, 1,
                                           12, 13, 10, 11, 8, 9, -1, -1, -1, -1);
    // The first field is R0 + G0 * 4096: samples 0x1230 and 0x4560 are cut to 0x123 and 0x456 and
    // give 0x456123, stored as bytes 23 61 45. B0 with R1 and G1 with B1 follow in the same way,
    // and the zero weights blank the fourth field.
    const __m256i join = _mm256_setr_epi16(1, 4096, 1, 4096, 1, 4096, 0, 0, 1, 4096, 1, 4096, 1, 4096, 0, 0);
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                             6, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1);
    // Takes 32 bytes, two pairs, and leaves nine packed bytes followed by seven zero bytes in each
    // 128-bit half.
    auto pack = [&](const uint8_t* in) {
        const __m256i x = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), order);
        return _mm256_shuffle_epi8(_mm256_madd_epi16(_mm256_srli_epi16(x, 4), join), squeeze);
    };
    int32_t i = 0;
    // Four pairs (64 bytes) a step, all loaded before the first store. Each
    // 16-byte store at 9j ends at or before byte 16j + 16, so it touches only
    // bytes of pairs already read; the next store covers its spare 7 bytes.
    for (; i + 8 <= n; i += 8)
    {
        const __m256i a = pack(records + 8 * size_t(i)), b = pack(records + 8 * size_t(i) + 32);
        // i is a multiple of eight here, so i / 2 is the exact pair index and pair j starts at
        // byte 9j.
        uint8_t* o = records + 9 * size_t(i / 2);
        // The stores must go in rising order: each one writes seven zero bytes past its nine,
        // which the next one replaces with packed data.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 9), _mm256_extracti128_si256(a, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 18), _mm256_castsi256_si128(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 27), _mm256_extracti128_si256(b, 1));
    }
    return i;
}

// Four little-endian words hold the 12 components of a group, three 10-bit fields each, with the
// top two bits zero. The result counts groups and is even, so a last single group and any partial
// one are left to the caller.
int64_t PackGroups(const uint16_t* components, uint8_t* words, int64_t count)
{
    // Component i of a group sits in 32-bit lane i / 2, half i % 2. Fields
    // A, B, C of the four words are components 3w, 3w + 1, 3w + 2.
    const __m256i idxA = _mm256_setr_epi32(0, 1, 3, 4, 2, 3, 5, 6);
    const __m256i idxB = _mm256_setr_epi32(0, 2, 3, 5, 2, 4, 5, 7);
    const __m256i idxC = _mm256_setr_epi32(1, 2, 4, 5, 3, 4, 6, 7);
    // 0 selects the lower component of a lane and 16 the upper. Fields A and C start on components
    // of the same parity in each word, so they share these counts; field B always has the other
    // parity.
    const __m256i shA = _mm256_setr_epi32(0, 16, 0, 16, 0, 16, 0, 16);
    const __m256i shB = _mm256_setr_epi32(16, 0, 16, 0, 16, 0, 16, 0);
    const __m256i m10 = _mm256_set1_epi32(0x3FF);
    int64_t g = 0;
    // Two groups a step: the first from a load at the group, the second from
    // a load 8 components later (its components 4 to 15).
    for (; 12 * (g + 2) <= count; g += 2)
    {
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(components + 12 * g));
        // Starting at 8 rather than 12 makes this load end exactly at component 24, so nothing is
        // read past the two groups.
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(components + 12 * g + 8));
        // Brings the lane holding the wanted component into place, from v1 for the first group and
        // v2 for the second, then shifts it down and masks off its neighbour.
        auto field = [&](__m256i idx, __m256i sh) {
            const __m256i x = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v1, idx),
                                                 _mm256_permutevar8x32_epi32(v2, idx), 0xF0);
            return _mm256_and_si256(_mm256_srlv_epi32(x, sh), m10);
        };
        const __m256i w = _mm256_or_si256(
            _mm256_or_si256(field(idxA, shA), _mm256_slli_epi32(field(idxB, shB), 10)),
            _mm256_slli_epi32(field(idxC, shA), 20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 16 * g), w);
    }
    return g;
}

// Gives the same word layout as PackGroups from 8-bit input. Because of the load overrun the loop
// stops early: 24 components are two whole groups, yet 28 are needed for a step, so the result is
// 0 and the caller packs them.
int64_t WidenGroups(const uint8_t* components, uint8_t* words, int64_t count)
{
    // Spreads three components over each 32-bit lane, one per byte, with the top byte zero.
    const __m256i sel = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i m0 = _mm256_set1_epi32(0xFF), m1 = _mm256_set1_epi32(0xFF00), m2 = _mm256_set1_epi32(0xFF0000);
    int64_t g = 0;
    // Two groups a step; the second 16-byte load reaches 4 bytes past them.
    for (; 12 * (g + 2) + 4 <= count; g += 2)
    {
        // The first argument fills the upper half, so the second group, 12 bytes on, ends up there
        // and each group can be shuffled within its own half.
        const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(components + 12 * g + 12),
                                              reinterpret_cast<const __m128i*>(components + 12 * g));
        const __m256i b = _mm256_shuffle_epi8(v, sel);
        // Each shift combines the move to the 10-bit field with the multiplication by 4. The
        // second byte goes from bit 8 to bit 12, which is field start 10 plus 2; the third goes
        // from bit 16 to 22, which is 20 plus 2.
        const __m256i w = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(b, m0), 2),
                                                          _mm256_slli_epi32(_mm256_and_si256(b, m1), 4)),
                                          _mm256_slli_epi32(_mm256_and_si256(b, m2), 6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 16 * g), w);
    }
    return g;
}
} // namespace ZAVLineConvertAvx2
