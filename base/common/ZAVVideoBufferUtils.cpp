/*
 * Converts scanlines of 10-bit 4:2:2 YCbCr into numbered pixel formats and stores them in frames.
 * ConvertYCbCr422LineToPixelFormat first expands a line to four-sample RGB records or packs the
 * YCbCr directly, then reorders or packs the result in the same buffer. WriteLineToFrame places
 * that line in its row and, for formats 26 to 29, picks one component per pixel. Where AVX2 is
 * available it handles the leading part of a line and a scalar loop finishes from where it
 * stopped, so both must use the same coefficients and bit positions. No state is kept between
 * calls.
 */
#include "base/common/ZAVVideoBufferUtils.h"

#include "base/common/ZAVLineConvertAvx2.h"
#include "base/common/ZAVLinePacking.h"

#include <climits>
#include <cstring>
#include <vector>

namespace
{
inline uint8_t Clamp8(int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline uint16_t Clamp10(int32_t v) { return uint16_t(v < 0 ? 0 : (v > 1023 ? 1023 : v)); }

// Goes through memcpy because the packers address 16-bit samples through byte pointers; the value
// is in host byte order.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Factors in 16.16 fixed point that also scale 10-bit input down to 8-bit output: with kY = 19078,
// luma 940 gives 876 * 19078 / 65536, about 255. kB and kR are the chroma gains added for blue and
// red, kGb and kGr the Cb and Cr parts subtracted for green.
struct Matrix8
{
    int32_t kY, kB, kR, kGb, kGr;
};
const Matrix8 kHD8 = {19123, 35489, 30684, 3585, 8972};
const Matrix8 kSD8 = {19078, 33051, 26150, 6419, 13320};

// Rounds a 16.16 sum of 10-bit inputs (|x| < 2^31) for an output clamped at 0:
// negative sums clamp to 0 however they round, so one form serves both signs.
inline int32_t RoundClamped16(int32_t x) { return (x + 32768) >> 16; }

inline void ToRGB8(const Matrix8& m, uint16_t cb, uint16_t y, uint16_t cr, uint8_t* bgra)
{
    // Only the low ten bits count. Black sits at 64 and neutral chroma at 512, so (512, 64, 512)
    // gives zero in all three colours; values outside the nominal range are caught by the clamps.
    const int32_t a = m.kY * (int32_t(y & 0x3FF) - 64);
    const int32_t dcb = int32_t(cb & 0x3FF) - 512, dcr = int32_t(cr & 0x3FF) - 512;
    bgra[0] = Clamp8(RoundClamped16(a + m.kB * dcb));
    bgra[1] = Clamp8(RoundClamped16(a - m.kGb * dcb - m.kGr * dcr));
    bgra[2] = Clamp8(RoundClamped16(a + m.kR * dcr));
    bgra[3] = uint8_t(940 & 0xFF);
}

// Walks the pairs of a working line and hands each output pixel its (Cb, Y, Cr):
// the first pixel of a pair uses the pair's chroma, the second the average with
// the next pair's (the last pair uses its own). Only width pixels are visited,
// from pair firstPair on.
template <typename PixelFn>
inline void ForEach422Pixel(const uint16_t* line, int32_t width, PixelFn fn, int32_t firstPair = 0)
{
    // Rounds up so that an odd width still visits its last pixel: width 5 gives 3 pairs, and the
    // loop leaves the third after pixel 4.
    const int32_t pairs = (width + 1) / 2;
    for (int32_t k = firstPair; k < pairs; ++k)
    {
        const uint16_t* p = line + 4 * size_t(k);
        const uint16_t cb = p[0], y0 = p[1], cr = p[2], y1 = p[3];
        fn(2 * k, cb, y0, cr);
        if (2 * k + 1 >= width)
            break;
        uint16_t cb1 = cb, cr1 = cr;
        // The next pair is read only when it exists, which keeps the last pair from reading past
        // the line.
        if (k + 1 < pairs)
        {
            cb1 = uint16_t((cb + p[4]) >> 1);
            cr1 = uint16_t((cr + p[6]) >> 1);
        }
        fn(2 * k + 1, cb1, y1, cr1);
    }
}
} // namespace

namespace
{
// Works in 64 bits so that the products cannot overflow before RowBytesForPixelFormat checks the
// range.
int64_t RowBytes64(int32_t pixelFormat, int64_t width)
{
    switch (pixelFormat)
    {
    case 1:
    // Rows are padded to whole groups of 48 pixels, 128 bytes each: width 1280 rounds up to 1296
    // and takes 3456 bytes. ConvertedLineBytes counts the data without this padding.
    case 9: return (width + 47) / 48 * 48 * 8 / 3;
    case 2:
    case 6: return 2 * width;
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 16:
    case 21: return 4 * width;
    case 13:
    case 14: return 3 * width;
    case 17: return 36 * width / 8;
    case 24:
    case 26:
    case 27:
    case 28:
    // Six bytes a pixel also for 26 to 29, although their frames hold one component per pixel;
    // WriteLineToFrame divides this figure by 3 for format 27 and by 4 for format 29 to get the
    // real row distance.
    case 29: return 6 * width;
    case 31:
    case 32: return 10 * width / 8;
    case 33:
    case 34: return 20 * width / 16;
    case 35:
    case 36: return width;
    default: return 0;
    }
}
} // namespace

int32_t RowBytesForPixelFormat(int32_t pixelFormat, int32_t width)
{
    if (width <= 0)
        return 0;
    // A row that does not fit the 32-bit answer counts as no row at all.
    const int64_t bytes = RowBytes64(pixelFormat, width);
    // At 4 bytes a pixel, width 536870911 still fits, while 536870912 would need 2^31 bytes and
    // returns 0.
    return bytes <= INT32_MAX ? int32_t(bytes) : 0;
}

// Fills whole pairs, so an odd width also sets the spare samples at the end: width 5 writes 12
// samples.
void FillYCbCr422Line(uint16_t* line, uint16_t y, uint16_t cb, uint16_t cr, int32_t width)
{
    const int32_t pairs = (width + 1) / 2;
    for (int32_t k = 0; k < pairs; ++k)
    {
        uint16_t* p = line + 4 * size_t(k);
        p[0] = cb;
        p[1] = y;
        p[2] = cr;
        p[3] = y;
    }
}

// The mask is a set of components to keep: 1 is Y, 2 is Cb, 4 is Cr. The others are set to
// neutral, 64 for luma and 512 for chroma, so mask 5 overwrites Cb alone. Keeping everything (7)
// needs no work and returns early, as do values out of range.
void MaskYCbCr10Line(uint16_t* line, int mask, int32_t width)
{
    if (mask < 0 || mask > 6)
        return;
    const int32_t pairs = (width + 1) / 2;
    for (int32_t k = 0; k < pairs; ++k)
    {
        uint16_t* p = line + 4 * size_t(k);
        switch (mask)
        {
        case 0: p[0] = 512, p[1] = 64, p[2] = 512, p[3] = 64; break;
        case 1: p[0] = 512, p[2] = 512; break;
        case 2: p[1] = 64, p[3] = 64, p[2] = 512; break;
        case 3: p[2] = 512; break;
        case 4: p[0] = 512, p[1] = 64, p[3] = 64; break;
        case 5: p[0] = 512; break;
        case 6: p[1] = 64, p[3] = 64; break;
        }
    }
}

void Unpack10BitWords(const uint32_t* packed, uint16_t* line, int32_t width)
{
    if (width <= 0)
        return;
    // The last word may carry fields beyond the line; they are not written.
    const int64_t samples = int64_t(width) * 2;
    // Rounds up to whole words: width 2 has 4 samples and reads 2 words, taking a single field
    // from the second.
    const int64_t words = (samples - 1) / 3 + 1;
    int64_t s = 0;
    for (int64_t i = 0; i < words; ++i)
    {
        uint32_t w;
        std::memcpy(&w, packed + i, 4);
        for (int f = 0; f < 3 && s < samples; ++f, ++s)
            line[s] = uint16_t((w >> (10 * f)) & 0x3FF);
    }
}

void ConvertYCbCr10ToRGB8HD(uint16_t cb, uint16_t y, uint16_t cr, uint8_t* bgra)
{
    ToRGB8(kHD8, cb, y, cr, bgra);
}

void ConvertYCbCr10ToRGB8SD(uint16_t cb, uint16_t y, uint16_t cr, uint8_t* bgra)
{
    ToRGB8(kSD8, cb, y, cr, bgra);
}

// Same arithmetic as ToRGB8 with factors about four times larger, so the result stays on a 10-bit
// scale: luma 940 with neutral chroma gives 1020, not 1023.
void ConvertYCbCr10ToRGB10SD(uint16_t cb, uint16_t y, uint16_t cr, uint16_t* bgra)
{
    const int32_t a = 76309 * (int32_t(y & 0x3FF) - 64);
    const int32_t dcb = int32_t(cb & 0x3FF) - 512, dcr = int32_t(cr & 0x3FF) - 512;
    bgra[0] = Clamp10(RoundClamped16(a + 132201 * dcb));
    bgra[1] = Clamp10(RoundClamped16(a - 25674 * dcb - 53279 * dcr));
    bgra[2] = Clamp10(RoundClamped16(a + 104597 * dcr));
    bgra[3] = 940;
}

// Pixels are written at their absolute position, so a start at firstPair leaves the output of
// earlier pairs alone. A firstPair at or beyond the last pair does nothing.
void ConvertYCbCr422LineToRGBA8Reference(const uint16_t* line, uint8_t* bgra, int32_t width, int32_t firstPair)
{
    const Matrix8& m = width < 1280 ? kSD8 : kHD8;
    ForEach422Pixel(
        line, width,
        [&](int32_t x, uint16_t cb, uint16_t y, uint16_t cr) { ToRGB8(m, cb, y, cr, bgra + 4 * size_t(x)); },
        firstPair);
}

// The matrix follows the hd flag here, not the width. The caller has to convert the pairs beyond
// the returned count itself; 0 means the whole line is still to do.
int32_t ConvertYCbCr422PairsToRGBA8(const uint16_t* line, uint8_t* bgra, int32_t width, bool hd, uint8_t alpha)
{
    if (width <= 0 || !ZAVLineConvertAvx2::Available())
        return 0;
    const Matrix8& m = hd ? kHD8 : kSD8;
    const int32_t k[5] = {m.kY, m.kB, m.kR, m.kGb, m.kGr};
    return ZAVLineConvertAvx2::ToRGBA8Pairs(line, bgra, width, k, alpha);
}

void ConvertYCbCr422LineToRGBA8(const uint16_t* line, uint8_t* bgra, int32_t width)
{
    int32_t done = 0;
    if (width > 0 && ZAVLineConvertAvx2::Available())
    {
        const Matrix8& m = width < 1280 ? kSD8 : kHD8;
        const int32_t k[5] = {m.kY, m.kB, m.kR, m.kGb, m.kGr};
        done = ZAVLineConvertAvx2::ToRGBA8Pairs(line, bgra, width, k, uint8_t(940 & 0xFF));
    }
    // The count passed on is in pairs, not pixels. With no vector support it is 0 and the scalar
    // loop converts the full line.
    ConvertYCbCr422LineToRGBA8Reference(line, bgra, width, done);
}

void ConvertYCbCr422LineToRGBA16Reference(const uint16_t* line, uint16_t* bgra, int32_t width, int32_t firstPair)
{
    if (width < 1280)
        ForEach422Pixel(
            line, width,
            [&](int32_t x, uint16_t cb, uint16_t y, uint16_t cr) {
                ConvertYCbCr10ToRGB10SD(cb, y, cr, bgra + 4 * size_t(x));
            },
            firstPair);
    else
        ForEach422Pixel(
            line, width,
            [&](int32_t x, uint16_t cb, uint16_t y, uint16_t cr) {
                ZAVLinePacking::YCbCr10ToRGB10Pixel(cb, y, cr, bgra + 4 * size_t(x));
            },
            firstPair);
}

void ConvertYCbCr422LineToRGBA16(const uint16_t* line, uint16_t* bgra, int32_t width)
{
    int32_t done = 0;
    if (width > 0 && ZAVLineConvertAvx2::Available())
    {
        // The SD and HD 10-bit matrices of the scalar pixel conversions.
        static const int32_t kSD[5] = {76309, 132201, 104597, 25674, 53279};
        // Factor order is luma, Cb to blue, Cr to red, Cb to green, Cr to green. The SD values
        // must stay equal to those in ConvertYCbCr10ToRGB10SD, or the colour would shift where the
        // vector part hands over to the scalar loop.
        static const int32_t kHD[5] = {76495, 141958, 122737, 14342, 35890};
        done = ZAVLineConvertAvx2::ToRGBA16Pairs(line, bgra, width, width < 1280 ? kSD : kHD);
    }
    ConvertYCbCr422LineToRGBA16Reference(line, bgra, width, done);
}

// Moves the 10-bit colours to the top of 16 bits, so 1020 becomes 65280, for consumers that take
// the high bits. The fourth sample is not shifted.
void ConvertYCbCr422LineToRGBA16Full(const uint16_t* line, uint16_t* bgra, int32_t width)
{
    ConvertYCbCr422LineToRGBA16(line, bgra, width);
    for (int32_t x = 0; x < width; ++x)
    {
        uint16_t* p = bgra + 4 * size_t(x);
        p[0] = uint16_t(p[0] << 6);
        p[1] = uint16_t(p[1] << 6);
        p[2] = uint16_t(p[2] << 6);
    }
}

// Swaps bytes 0 and 2, so it works in either direction; applied to the B, G, R, A output of
// ConvertYCbCr422LineToRGBA8 it gives R, G, B, A.
void ConvertRGBAToBGRA(uint8_t* pixels, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
    {
        uint8_t* p = pixels + 4 * size_t(x);
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

// Reverses all four bytes, turning B, G, R, A into A, R, G, B.
void ConvertRGBAToABGR(uint8_t* pixels, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
    {
        uint8_t* p = pixels + 4 * size_t(x);
        uint8_t t = p[0];
        p[0] = p[3];
        p[3] = t;
        t = p[1];
        p[1] = p[2];
        p[2] = t;
    }
}

// Packs in place from the front: word x ends at byte 4x + 4, never beyond the 8-byte record x just
// read, so unread records survive. Blue lands in bits 20 to 29, green in 10 to 19 and red in 0 to
// 9; the fourth sample is dropped. Samples 1, 2, 3 give 0x100803.
void PackRGBA16ToRGB10(uint16_t* pixels, int32_t width)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
    int32_t x = 0;
    if (width > 0 && ZAVLineConvertAvx2::Available())
        x = ZAVLineConvertAvx2::PackRecordsTo10BitWords(bytes, width, 20, 10, 0, false);
    for (; x < width; ++x)
    {
        const uint8_t* rec = bytes + 8 * size_t(x);
        const uint32_t c0 = Load16(rec) & 0x3FF, c1 = Load16(rec + 2) & 0x3FF,
                       c2 = Load16(rec + 4) & 0x3FF;
        Store32(bytes + 4 * size_t(x), (c0 << 20) | (c1 << 10) | c2);
    }
}

void PackRGBA16ToRGB12(uint16_t* pixels, int32_t width)
{
    // Two pixels (16 bytes) become 9 bytes; a trailing single pixel 5 bytes
    // (its 36 bits, the last nibble zero). The output never overtakes the input.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
    int32_t x = 0;
    if (width > 0 && ZAVLineConvertAvx2::Available())
        x = ZAVLineConvertAvx2::PackRecordPairsTo12Bit(bytes, width);
    // x must be even here, since each pair has its place at x / 2 * 9: the pair at pixel 10 is
    // read from byte 80 and written at byte 45.
    for (; x < width; x += 2)
    {
        const uint8_t* rec = bytes + 8 * size_t(x);
        uint32_t v[6] = {};
        const int count = (x + 1 < width) ? 2 : 1;
        for (int i = 0; i < count; ++i)
        {
            // Keeps the top 12 of 16 bits, so the samples must already be scaled up as
            // ConvertYCbCr422LineToRGBA16Full does; a plain 10-bit 1023 would shrink to 63.
            v[3 * i] = uint32_t(Load16(rec + 8 * i + 4) >> 4);     // R
            v[3 * i + 1] = uint32_t(Load16(rec + 8 * i + 2) >> 4); // G
            v[3 * i + 2] = uint32_t(Load16(rec + 8 * i) >> 4);     // B
        }
        uint8_t out[9];
        // Five values and the low nibble of the sixth fill 64 bits, and the rest of the sixth goes
        // to byte 8: 0xABC puts 0xC at the top of byte 7 and 0xAB in byte 8.
        uint64_t lo = uint64_t(v[0]) | (uint64_t(v[1]) << 12) | (uint64_t(v[2]) << 24) |
                      (uint64_t(v[3]) << 36) | (uint64_t(v[4]) << 48) |
                      (uint64_t(v[5] & 0xF) << 60);
        for (int i = 0; i < 8; ++i)
            out[i] = uint8_t(lo >> (8 * i));
        out[8] = uint8_t(v[5] >> 4);
        std::memcpy(bytes + size_t(x / 2) * 9, out, count == 2 ? 9 : 5);
    }
}

// Each word carries three samples from the top down, in bits 22 to 31, 12 to 21 and 2 to 11, with
// the two lowest bits zero. Missing samples of the last word stay zero: width 2 fills one field of
// its second word.
void PackYCbCr16ToDPX10(const uint16_t* line, uint32_t* words, int32_t width, bool bigEndian)
{
    if (width <= 0)
        return;
    const int64_t samples = int64_t(width) * 2;
    uint8_t* out = reinterpret_cast<uint8_t*>(words);
    int64_t w = 0;
    for (int64_t s = 0; s < samples; s += 3, ++w)
    {
        uint32_t c[3] = {};
        for (int i = 0; i < 3 && s + i < samples; ++i)
            c[i] = line[s + i] & 0x3FF;
        uint32_t word = (c[0] << 22) | (c[1] << 12) | (c[2] << 2);
        if (bigEndian)
            word = Swap32(word);
        Store32(out + 4 * w, word);
    }
}

size_t ConvertedLineBytes(int32_t pixelFormat, int32_t width)
{
    if (width <= 0)
        return 0;
    const size_t w = size_t(width);
    switch (pixelFormat)
    {
    // Twelve samples (six pixels) make one 16-byte group, and a started group counts in full.
    case 1: return (2 * w + 11) / 12 * 16;
    case 2:
    case 6: return 2 * w;
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 16:
    case 21: return 4 * w;
    case 9: return (2 * w + 2) / 3 * 4;
    case 13:
    case 14: return 3 * w;
    // Each pixel pair takes 9 bytes and a lone last pixel 5, matching PackRGBA16ToRGB12: width 3
    // gives 14.
    case 17: return w / 2 * 9 + (w % 2 ? 5 : 0);
    case 24: return 6 * w;
    case 26:
    case 27:
    case 28:
    // These lines stay as four 16-bit samples per pixel; the packing to one component happens in
    // WriteLineToFrame.
    case 29: return 8 * w;
    default: return 0;
    }
}

// The output needs 8 bytes a pixel even for smaller formats, because several cases expand to
// 16-bit records there before packing down. It must also be aligned for 16-bit access.
void ConvertYCbCr422LineToPixelFormat(const uint16_t* line, uint8_t* out, int32_t width,
                                      int32_t pixelFormat)
{
    using namespace ZAVLinePacking;
    if (width <= 0)
        return;
    uint16_t* out16 = reinterpret_cast<uint16_t*>(out);
    switch (pixelFormat)
    {
    case 1:
        // True for width 1 alone, where the group takes 16 bytes against 8 available; at width 2
        // both sides are 16.
        if (ConvertedLineBytes(1, width) > 8 * size_t(width))
        {
            // A line narrower than one packing group: pack aside, keep 8 bytes a pixel.
            uint8_t group[16];
            Pack16BitYCbCrTo10BitWords(line, group, width);
            std::memcpy(out, group, 8 * size_t(width));
        }
        else
            Pack16BitYCbCrTo10BitWords(line, out, width);
        break;
    case 2: Convert10BitTo8BitComponents(line, out, width); break;
    case 3: ConvertYCbCr422LineToRGBA8(line, out, width); break;
    case 4:
        ConvertYCbCr422LineToRGBA8(line, out, width);
        ConvertRGBAToABGR(out, width);
        break;
    case 5:
        ConvertYCbCr422LineToRGBA16(line, out16, width);
        PackRGBA16ToRGB10(out16, width);
        break;
    case 6:
        Convert10BitTo8BitComponents(line, out, width);
        SwapYUYVAndUYVY(out, width);
        break;
    case 7:
        ConvertYCbCr422LineToRGBA8(line, out, width);
        ConvertRGBAToBGRA(out, width);
        break;
    case 8:
        ConvertYCbCr422LineToRGBA16(line, out16, width);
        PackRGB10ToDPX(out, width, true);
        break;
    case 9: PackYCbCr16ToDPX10(line, reinterpret_cast<uint32_t*>(out), width, true); break;
    case 13:
        ConvertYCbCr422LineToRGBA8(line, out, width);
        ConvertRGBA8ToBGR24(out, out, width);
        break;
    case 14:
        ConvertYCbCr422LineToRGBA8(line, out, width);
        ConvertRGBA8ToRGB24(out, out, width);
        break;
    case 16:
        ConvertYCbCr422LineToRGBA16(line, out16, width);
        PackRGB10ToDPX(out, width, false);
        break;
    case 17:
        // The full-scale variant is required because the 12-bit packer reads the high bits of each
        // sample.
        ConvertYCbCr422LineToRGBA16Full(line, out16, width);
        PackRGBA16ToRGB12(out16, width);
        break;
    case 21:
        ConvertYCbCr422LineToRGBA16(line, out16, width);
        PackRGB10ToSplitLow(out, width);
        break;
    case 24:
        ConvertYCbCr422LineToRGBA16Full(line, out16, width);
        RGBAlpha16ToRGB48(out, out, width);
        break;
    case 26:
    case 27:
    case 28:
    case 29: ConvertYCbCr422LineToRGBA16Full(line, out16, width); break;
    default: break;
    }
}

namespace
{
// Component (0 B, 1 G, 2 R) of pixel x on line y for a Bayer phase.
inline int BayerComponent(int phase, int32_t y, int32_t x)
{
    static const int kTable[5][2][2] = {
        // [phase][odd line][odd pixel]; row 0 serves every other phase
        {{2, 1}, {1, 0}}, // other: even line R, G; odd line G, B
        {{2, 1}, {1, 0}},
        {{1, 2}, {0, 1}}, // 2: even line G, R; odd line B, G
        {{0, 1}, {1, 2}}, // 3: even line B, G; odd line G, R
        {{1, 0}, {2, 1}}, // 4: even line G, B; odd line R, G
    };
    const int p = (phase >= 2 && phase <= 4) ? phase : 0;
    return kTable[p][y & 1][x & 1];
}

// Appends `bits`-wide values to a little-endian bit stream. A final partial
// byte keeps the bits it does not cover, so neighbouring rows never clobber
// each other whatever order they are written in.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* out) : mOut(out) {}
    // Fewer than 8 bits remain pending between calls, so the 10-bit and 12-bit values used here
    // always fit the accumulator. After one 10-bit value a byte is out and 2 bits wait; after a
    // second, 4 wait.
    void Put(uint32_t value, int bits)
    {
        mAcc |= uint64_t(value & ((1u << bits) - 1)) << mCount;
        mCount += bits;
        while (mCount >= 8)
        {
            *mOut++ = uint8_t(mAcc);
            mAcc >>= 8;
            mCount -= 8;
        }
    }
    // Call once, after the last Put. With 4 bits pending the mask is 0xF0, so the upper half of
    // the byte already in the frame is preserved; with none pending nothing is touched.
    void Finish()
    {
        if (mCount > 0)
        {
            const uint8_t keep = uint8_t(0xFF << mCount);
            *mOut = uint8_t((*mOut & keep) | uint8_t(mAcc));
        }
    }

private:
    uint8_t* mOut;
    uint64_t mAcc = 0;
    int mCount = 0;
};
} // namespace

// For formats 26 to 29 the line must hold the 8-byte records of ConvertYCbCr422LineToRGBA16Full,
// since the packing below takes the high bits of each sample.
void WriteLineToFrame(int32_t pixelFormat, int bayerPhase, int32_t y, int32_t width,
                      int32_t rowBytes, uint8_t* frame, const uint8_t* line)
{
    if (width <= 0 || y < 0)
        return;
    const auto value = [&](int32_t x) {
        return Load16(line + 8 * size_t(x) + 2 * size_t(BayerComponent(bayerPhase, y, x)));
    };
    switch (pixelFormat)
    {
    case 26:
    {
        // The row distance comes from the width, not from rowBytes: 1920 pixels make 640 words,
        // 2560 bytes.
        uint8_t* row = frame + size_t(y) * size_t((width + 2) / 3) * 4;
        for (int32_t x = 0; x < width; x += 3)
        {
            uint32_t word = 0;
            // The first pixel goes to the lowest field, bits 2 to 11, the reverse of the order in
            // PackYCbCr16ToDPX10. Fields past the width stay zero.
            for (int i = 0; i < 3 && x + i < width; ++i)
                word |= uint32_t(value(x + i) >> 6) << (2 + 10 * i);
            Store32(row + size_t(x / 3) * 4, word);
        }
        break;
    }
    case 27:
    {
        uint8_t* row = frame + size_t(y) * size_t(rowBytes / 3);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint16_t v = value(x);
            std::memcpy(row + 2 * size_t(x), &v, 2);
        }
        break;
    }
    case 28:
    {
        // Rows are spaced as for format 26 but the bits run on without gaps: 1920 pixels fill 2400
        // of the 2560 bytes and the rest keeps its content.
        BitWriter bits(frame + size_t(y) * size_t((width + 2) / 3) * 4);
        for (int32_t x = 0; x < width; ++x)
            bits.Put(value(x) >> 6, 10);
        bits.Finish();
        break;
    }
    case 29:
    {
        // A quarter of 6 bytes a pixel is the 1.5 bytes that 12 bits need: width 1920 has rowBytes
        // 11520 and rows 2880 bytes apart.
        BitWriter bits(frame + size_t(y) * size_t(rowBytes / 4));
        for (int32_t x = 0; x < width; ++x)
            bits.Put(value(x) >> 4, 12);
        bits.Finish();
        break;
    }
    default:
        // Copies the whole row including padding, so the line must be readable for rowBytes:
        // format 1 at width 1280 copies 3456 bytes although the converted data ends at 3424.
        std::memcpy(frame + size_t(y) * size_t(rowBytes), line, size_t(rowBytes));
        break;
    }
}
