// Conversion routines between the RGB formats: copies and byte swaps,
// 10-bit RGB words, 16-bit and float RGB, and the 'TEXT' picture.
#include "media/processing/image/ImageRoutines.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Turns lines of pixels from one RGB layout into another, with 8-bit BGRA as the usual middle
// ground. The work sits in per-line routines that take byte pointers and a pixel count, and whose
// template arguments fix byte order or component positions. The public functions mostly just pick
// an instance and hand it to RunRows, which rejects null pointers and empty heights and may spread
// the lines over threads, so a line routine must depend on nothing but its own line. The two byte
// swaps and the text picture go through EachLine instead, which does no such checks, and the
// planar copy is one block. The DynlibIpp argument is unused here.
uint32_t Load32Be(const uint8_t* p)
{
    // Bytes are widened before shifting because a plain byte promotes to int, where a value of 128
    // or more shifted by 24 would run into the sign bit. Building the word from bytes also works
    // at any address and on any host byte order.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t Load32Le(const uint8_t* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}
void Store32Be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
void Store32Le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint16_t Load16Le(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
void Store16Le(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Lines one after another on the calling thread.
template <typename Fn>
void EachLine(uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int height, Fn fn)
{
    // The line offset is computed as ptrdiff_t, so that on 64-bit targets a large frame does not
    // overflow int. A height of zero or less runs no line.
    for (int y = 0; y < height; ++y)
        fn(dst + static_cast<ptrdiff_t>(y) * dstLineBytes, src + static_cast<ptrdiff_t>(y) * srcLineBytes);
}

// 2. 10-bit RGB words (R 31..22, G 21..12, B 11..2), eight pixels at a
// time in 128-bit registers, the rest one by one.
#ifdef __SSE2__
inline __m128i Swap32(__m128i x)
{
    // This selects the low byte of each 16-bit half; shifted left by 8 it selects the high byte.
    const __m128i m = _mm_set1_epi32(0x00FF00FF);
    // Swap the bytes of each 16-bit half, then the two halves.
    const __m128i b = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(x, 8), m), _mm_and_si128(_mm_slli_epi16(x, 8), _mm_slli_epi16(m, 8)));
    // For example 0x11223344 has become 0x22114433 in b, and exchanging the halves gives
    // 0x44332211.
    return _mm_or_si128(_mm_srli_epi32(b, 16), _mm_slli_epi32(b, 16));
}

// Keeps the top eight bits of each 10-bit field, which must match the scalar loop in
// Rgb10ToBgraLine bit for bit, since one line can pass through both. The registers hold
// little-endian lanes, so big-endian words are swapped first.
template <bool BigEndian>
inline __m128i WordsToBgra(__m128i w)
{
    if (BigEndian)
        w = Swap32(w);
    const __m128i ff = _mm_set1_epi32(0xFF);
    // Blue occupies bits 11..2, so its top eight bits start at bit 4; green's start at bit 14 in
    // the same way.
    const __m128i b = _mm_and_si128(_mm_srli_epi32(w, 4), ff);
    const __m128i g = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(w, 14), ff), 8);
    // Red needs no mask, because the shift by 24 leaves nothing above its eight bits.
    const __m128i r = _mm_slli_epi32(_mm_srli_epi32(w, 24), 16);
    return _mm_or_si128(_mm_or_si128(b, g), _mm_or_si128(r, _mm_set1_epi32(int(0xFF000000u))));
}

// The inverse of WordsToBgra: each byte lands in the top eight bits of its field and the field's
// low two bits stay zero, so 255 becomes 1020, not 1023. Going back gives the same colour bytes,
// but alpha is dropped here and returns as 255.
template <bool BigEndian>
inline __m128i BgraToWords(__m128i x)
{
    const __m128i ff = _mm_set1_epi32(0xFF);
    const __m128i b = _mm_slli_epi32(_mm_and_si128(x, ff), 4);
    const __m128i g = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(x, 8), ff), 14);
    const __m128i r = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(x, 16), ff), 24);
    const __m128i w = _mm_or_si128(_mm_or_si128(b, g), r);
    // The swap comes last, once the fields are in place, because they cross byte boundaries.
    return BigEndian ? Swap32(w) : w;
}
#endif

template <bool BigEndian>
void Rgb10ToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    int i = 0;
#ifdef __SSE2__
    // The bound admits only full blocks of eight, so no load or store passes the line's end. Loads
    // and stores are the unaligned kind, as lines may start at any address.
    for (; i + 8 <= n; i += 8, s += 32, d += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), WordsToBgra<BigEndian>(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), WordsToBgra<BigEndian>(b));
    }
#endif
    // Continues from where the vector loop left i, s and d: with n = 19, sixteen pixels are done
    // above and three here. Without SSE2 it does the whole line.
    for (; i < n; ++i, s += 4, d += 4) {
        const uint32_t w = BigEndian ? Load32Be(s) : Load32Le(s);
        // Each 10-bit field is isolated and then loses its two lowest bits, so 512 becomes 128 and
        // 1023 becomes 255.
        d[0] = uint8_t(((w >> 2) & 0x3FF) >> 2);
        d[1] = uint8_t(((w >> 12) & 0x3FF) >> 2);
        d[2] = uint8_t(((w >> 22) & 0x3FF) >> 2);
        d[3] = 255;
    }
}

// Nothing is masked, so each component must be at most 1023; a larger blue or green would spill
// into the neighbouring field. The callers here guarantee that by shifting a byte left by 2 or by
// clamping first. Bits 1 and 0 stay zero.
uint32_t Rgb10Word(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 22) | (g << 12) | (b << 2);
}

template <bool BigEndian>
void BgraToRgb10Line(uint8_t* d, const uint8_t* s, int n)
{
    int i = 0;
#ifdef __SSE2__
    for (; i + 8 <= n; i += 8, s += 32, d += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), BgraToWords<BigEndian>(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), BgraToWords<BigEndian>(b));
    }
#endif
    for (; i < n; ++i, s += 4, d += 4) {
        // Shifting a byte left by 2 gives the same field value as BgraToWords, so the tail of a
        // line matches its vector part.
        const uint32_t w = Rgb10Word(uint32_t(s[2]) << 2, uint32_t(s[1]) << 2, uint32_t(s[0]) << 2);
        BigEndian ? Store32Be(d, w) : Store32Le(d, w);
    }
}

// 3. 16-bit RGB; components on a 15-bit scale, the top bit meaning full.
void B48rToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    for (int i = 0; i < n; ++i, s += 6, d += 4) {
        // Components lie as R, G, B in little-endian order, so the odd offsets are the high bytes.
        // They are taken unchanged, over the full 16 bits, without the 15-bit scaling of From15.
        d[0] = s[5];
        d[1] = s[3];
        d[2] = s[1];
        d[3] = 255;
    }
}

void BgraToB48rLine(uint8_t* d, const uint8_t* s, int n)
{
    for (int i = 0; i < n; ++i, s += 4, d += 6) {
        // The byte becomes the high half and the low half is zero: 255 is stored as 0xFF00, and
        // B48rToBgraLine gets 255 back. Alpha has no place in the six bytes and is dropped.
        Store16Le(d, uint16_t(s[2] << 8));
        Store16Le(d + 2, uint16_t(s[1] << 8));
        Store16Le(d + 4, uint16_t(s[0] << 8));
    }
}

// Maps 0..32767 to 0..255 by dropping seven bits, so 16384 gives 128. The test for 32768 is needed
// because 32768 >> 7 is 256, which would wrap to 0 and turn full brightness black.
uint8_t From15(uint16_t c)
{
    return c >= 32768 ? 255 : uint8_t(c >> 7);
}
uint32_t From15To10(uint16_t c)
{
    // Without this test 32768 >> 5 would be 1024, one bit too wide for the field that Rgb10Word
    // fills.
    return c >= 32768 ? 1023u : uint32_t(c >> 5);
}

// Component offsets (in 16-bit units) of B, G, R, A.
template <int B, int G, int R, int A>
void Rgb64ToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    // Offsets are doubled below because they count 16-bit units while s counts bytes. Alpha is
    // scaled like the colours, not forced to 255.
    for (int i = 0; i < n; ++i, s += 8, d += 4) {
        d[0] = From15(Load16Le(s + 2 * B));
        d[1] = From15(Load16Le(s + 2 * G));
        d[2] = From15(Load16Le(s + 2 * R));
        d[3] = From15(Load16Le(s + 2 * A));
    }
}

// Goes straight from the 15-bit scale to ten bits, keeping two bits more per component than a
// detour through BGRA would. There is no alpha offset because the 10-bit word has no room for it.
template <int B, int G, int R>
void Rgb64ToRgb10LeLine(uint8_t* d, const uint8_t* s, int n)
{
    for (int i = 0; i < n; ++i, s += 8, d += 4)
        Store32Le(d, Rgb10Word(From15To10(Load16Le(s + 2 * R)), From15To10(Load16Le(s + 2 * G)),
                               From15To10(Load16Le(s + 2 * B))));
}

template <int B, int G, int R, int A>
void BgraToRgb64Line(uint8_t* d, const uint8_t* s, int n)
{
    for (int i = 0; i < n; ++i, s += 4, d += 8) {
        Store16Le(d + 2 * B, uint16_t(s[0] * 255));
        Store16Le(d + 2 * G, uint16_t(s[1] * 255));
        Store16Le(d + 2 * R, uint16_t(s[2] * 255));
        Store16Le(d + 2 * A, uint16_t(s[3] * 255));
    }
}

// 4. Float RGB, nominal range 0.0 to 1.0; NaN counts as 0.
float LoadFloat(const uint8_t* p)
{
    float f;
    // Copying the bytes avoids an aligned float access, which the byte pointer does not promise.
    std::memcpy(&f, p, 4);
    // The negated comparison catches negative values and NaN together; a plain f < 0 would let NaN
    // through to the integer conversions, where its result is undefined.
    if (!(f >= 0.0f))
        return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// LoadFloat has already limited the values to 0..1, so the products fit a byte. The casts
// truncate: 0.5 gives 127.5 and is stored as 127.
template <int B, int G, int R, int A>
void FloatToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    for (int i = 0; i < n; ++i, s += 16, d += 4) {
        d[0] = uint8_t(LoadFloat(s + 4 * B) * 255.0f);
        d[1] = uint8_t(LoadFloat(s + 4 * G) * 255.0f);
        d[2] = uint8_t(LoadFloat(s + 4 * R) * 255.0f);
        d[3] = uint8_t(LoadFloat(s + 4 * A) * 255.0f);
    }
}

template <int B, int G, int R>
void FloatToRgb10LeLine(uint8_t* d, const uint8_t* s, int n)
{
    for (int i = 0; i < n; ++i, s += 16, d += 4) {
        // The product is formed in double, which holds it exactly, so only the final truncation
        // loses anything: 0.5 gives 511.5 and is stored as 511, while 1.0 gives 1023, the field's
        // maximum.
        const auto c = [&](int k) { return uint32_t(double(LoadFloat(s + 4 * k)) * 1023.0); };
        Store32Le(d, Rgb10Word(c(R), c(G), c(B)));
    }
}

template <int B, int G, int R, int A>
void BgraToFloatLine(uint8_t* d, const uint8_t* s, int n)
{
    for (int i = 0; i < n; ++i, s += 4, d += 16) {
        // The factor is about 1/255, so 255 becomes 1.0 and 51 about 0.2. The array is in B, G, R,
        // A order, and the template offsets then decide where each value goes in the target pixel.
        const float v[4] = {s[0] * 0.003921569f, s[1] * 0.003921569f, s[2] * 0.003921569f, s[3] * 0.003921569f};
        std::memcpy(d + 4 * B, &v[0], 4);
        std::memcpy(d + 4 * G, &v[1], 4);
        std::memcpy(d + 4 * R, &v[2], 4);
        std::memcpy(d + 4 * A, &v[3], 4);
    }
}

}  // namespace

namespace imageroutines {

void CopyRows(DynlibIpp*, uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int, int height)
{
    // A target line size of zero or less has to stop here, because it would otherwise become the
    // byte count and, if negative, a huge size_t in memcpy.
    if (!dst || !src || height <= 0 || dstLineBytes <= 0)
        return;
    // Each line copies target-line-bytes bytes, never more than a source
    // line holds.
    struct Copy {
        static void Line(uint8_t* d, const uint8_t* s, int n) { std::memcpy(d, s, static_cast<size_t>(n)); }
    };
    // With 1920 source bytes and 2048 target bytes a line copies 1920, and the last 128 target
    // bytes keep their old content. A source line size of zero or less sets no limit.
    const int bytes = srcLineBytes > 0 && srcLineBytes < dstLineBytes ? srcLineBytes : dstLineBytes;
    // The count handed on is in bytes, not pixels, so RunRows also weighs bytes when deciding
    // whether threads are worth using.
    RunRows(Copy::Line, dst, dstLineBytes, src, srcLineBytes, bytes, height);
}

void CopyPlanes(DynlibIpp*, uint8_t* dst, int, const uint8_t* src, int, int width, int height)
{
    // 'YV12' frames are sized from width and height alone: the Y plane and
    // the two quarter-size chroma planes after it.
    if (!dst || !src || width <= 0 || height <= 0)
        return;
    // Widening before the multiplication keeps large frames from overflowing int. For 640 x 480
    // the copy is 307200 + 76800 + 76800 = 460800 bytes, which both buffers must hold without
    // padding between lines, as the line sizes are ignored.
    const size_t luma = size_t(width) * size_t(height);
    std::memcpy(dst, src, luma + luma / 4 + size_t(width / 2) * size_t(height / 2));
}

void SwapWords(DynlibIpp*, uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int width,
               int height)
{
    EachLine(dst, dstLineBytes, src, srcLineBytes, height, [width](uint8_t* d, const uint8_t* s) {
        for (int i = 0; i < width; ++i, d += 4, s += 4) {
            // Four bytes are read before any is written, so source and target may be the same
            // line.
            const uint8_t b[4] = {s[0], s[1], s[2], s[3]};
            d[0] = b[3];
            d[1] = b[2];
            d[2] = b[1];
            d[3] = b[0];
        }
    });
}

// Exchanges the bytes of each two-byte pixel, which turns Cb Y0 Cr Y1 into Y0 Cb Y1 Cr and back.
// BgraToYuyv runs it in place on its own output, so both bytes must be read before either is
// written.
void SwapPairs(DynlibIpp*, uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int width,
               int height)
{
    EachLine(dst, dstLineBytes, src, srcLineBytes, height, [width](uint8_t* d, const uint8_t* s) {
        for (int i = 0; i < width; ++i, d += 2, s += 2) {
            const uint8_t a = s[0], b = s[1];
            d[0] = b;
            d[1] = a;
        }
    });
}

void Rgb10BeToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Rgb10ToBgraLine<true>, d, dl, s, sl, w, h);
}
void Rgb10LeToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Rgb10ToBgraLine<false>, d, dl, s, sl, w, h);
}
void BgraToRgb10Be(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(BgraToRgb10Line<true>, d, dl, s, sl, w, h);
}
void BgraToRgb10Le(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(BgraToRgb10Line<false>, d, dl, s, sl, w, h);
}

void B48rToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(B48rToBgraLine, d, dl, s, sl, w, h);
}
void BgraToB48r(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(BgraToB48rLine, d, dl, s, sl, w, h);
}
void B64aToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Rgb64ToBgraLine<0, 1, 2, 3>, d, dl, s, sl, w, h);
}
void A64bToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    // The reversed offsets read a pixel whose alpha comes first, followed by R, G and B.
    RunRows(Rgb64ToBgraLine<3, 2, 1, 0>, d, dl, s, sl, w, h);
}
void B64aToRgb10Le(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Rgb64ToRgb10LeLine<0, 1, 2>, d, dl, s, sl, w, h);
}
void A64bToRgb10Le(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    // Index 0, the alpha of this order, is simply not read.
    RunRows(Rgb64ToRgb10LeLine<3, 2, 1>, d, dl, s, sl, w, h);
}
void BgraToB64a(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(BgraToRgb64Line<0, 1, 2, 3>, d, dl, s, sl, w, h);
}
void BgraToA64b(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(BgraToRgb64Line<3, 2, 1, 0>, d, dl, s, sl, w, h);
}

void BgrfToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(FloatToBgraLine<0, 1, 2, 3>, d, dl, s, sl, w, h);
}
void FrgbToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(FloatToBgraLine<3, 2, 1, 0>, d, dl, s, sl, w, h);
}
void BgrfToRgb10Le(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(FloatToRgb10LeLine<0, 1, 2>, d, dl, s, sl, w, h);
}
void FrgbToRgb10Le(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(FloatToRgb10LeLine<3, 2, 1>, d, dl, s, sl, w, h);
}
void BgraToBgrf(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(BgraToFloatLine<0, 1, 2, 3>, d, dl, s, sl, w, h);
}
void BgraToFrgb(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(BgraToFloatLine<3, 2, 1, 0>, d, dl, s, sl, w, h);
}

// Writes one character per pixel, so a target line needs only width bytes; nothing is written
// after them, not even a terminator or line break.
void BgraToText(DynlibIpp*, uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int width,
                int height)
{
    // Ordered from dark to bright. The index adds half of blue, half of red and the whole of
    // green: white gives 127 + 127 + 255 = 509, and 509 >> 6 is 7, the last entry, so the table
    // cannot be overrun. Mid grey 128 gives 256 >> 6 = 4, a '+'.
    static const char kShades[8] = {' ', '.', ';', '-', '+', '%', '@', '#'};
    EachLine(dst, dstLineBytes, src, srcLineBytes, height, [width](uint8_t* d, const uint8_t* s) {
        for (int i = 0; i < width; ++i, s += 4)
            d[i] = uint8_t(kShades[((s[0] >> 1) + (s[2] >> 1) + s[1]) >> 6]);
    });
}

}  // namespace imageroutines
