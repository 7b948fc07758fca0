// Line converters between frame-buffer formats and host formats.  The
// YCbCr-to-RGB conversions share one fixed-point form; the matrices are rows
// of a table.  Full-range lines use the base library's full-range pixel
// conversions, so that both layers give the same colours.
#include "sdk/src/VRDPixelConversion.h"

#include "base/common/ZAVLineConvertAvx2.h"
#include "base/common/ZAVVideoBufferUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// --- YCbCr to RGB -----------------------------------------------------------

enum OutputRange {
    kFull10,   // clamp to 0-1023
    kVideo10,  // v >= 960 -> 1023, v < -64 -> 0, else v + 64
    kVideo8,   // v >= 240 -> 255, v < -16 -> 0, else v + 16
};

// R = T + kR (Cr - c), B = T + kB (Cb - c), G = T - kGb (Cb - c) - kGr (Cr - c),
// T = kY (Y - o); all over 65536.
struct Matrix {
    int64_t kY, kR, kB, kGb, kGr;
    int32_t lumaOffset, chromaOffset;
    OutputRange range;
};

const Matrix k709Full10 = {76495, 122737, 141958, 14342, 35890, 64, 512, kFull10};
const Matrix k709Video10 = {65503, 105100, 121559, 12281, 30733, 64, 512, kVideo10};
const Matrix k601Video10 = {65344, 89567, 113204, 21985, 45623, 64, 512, kVideo10};
const Matrix k709Video8 = {16375, 26275, 30389, 3070, 7683, 64, 512, kVideo8};
const Matrix k601Video8 = {16337, 22392, 28302, 5497, 11406, 64, 512, kVideo8};
const Matrix k601Video8From8 = {65344, 89567, 113204, 21985, 45623, 16, 128, kVideo8};

// Division by 65536, rounding half away from zero.
inline int32_t Round16(int64_t x)
{
    return x >= 0 ? int32_t((x + 32768) >> 16) : -int32_t((32768 - x) >> 16);
}

template <OutputRange R>
inline int32_t ToRange(int32_t v)
{
    switch (R) {
    case kFull10: return v < 0 ? 0 : v > 1023 ? 1023 : v;
    case kVideo10: return v >= 960 ? 1023 : v < -64 ? 0 : v + 64;
    default: return v >= 240 ? 255 : v < -16 ? 0 : v + 16;
    }
}

struct RGB {
    int32_t r, g, b;
};

template <OutputRange R>
inline RGB ApplyIn(const Matrix& m, int32_t y, int32_t cb, int32_t cr)
{
    const int64_t t = m.kY * (y - m.lumaOffset);
    const int64_t dcb = cb - m.chromaOffset;
    const int64_t dcr = cr - m.chromaOffset;
    return {ToRange<R>(Round16(t + m.kR * dcr)), ToRange<R>(Round16(t - m.kGb * dcb - m.kGr * dcr)),
            ToRange<R>(Round16(t + m.kB * dcb))};
}

RGB Apply(const Matrix& m, int32_t y, int32_t cb, int32_t cr)
{
    switch (m.range) {
    case kFull10: return ApplyIn<kFull10>(m, y, cb, cr);
    case kVideo10: return ApplyIn<kVideo10>(m, y, cb, cr);
    default: return ApplyIn<kVideo8>(m, y, cb, cr);
    }
}

// Runs fn with the matrix's output range as a compile-time constant, so that
// the per-pixel work of a line has no branch on it.
template <typename Fn>
void WithRange(const Matrix& m, Fn fn)
{
    switch (m.range) {
    case kFull10: fn(std::integral_constant<OutputRange, kFull10>()); break;
    case kVideo10: fn(std::integral_constant<OutputRange, kVideo10>()); break;
    default: fn(std::integral_constant<OutputRange, kVideo8>()); break;
    }
}

// Walks a 4:2:2 line pair by pair.  The odd pixel of a pair takes the average
// of its pair's chroma and the next pair's.  An odd-width line ends in a
// pixel that has Cb but no Cr; it borrows the previous Cr (or 512) rather
// than read past the line.
template <typename PixelFn>
void ForEachPixel(const uint16_t* line, uint32_t n, PixelFn pixel, uint32_t firstPair = 0)
{
    const uint32_t components = 2 * n;
    auto cbOf = [&](uint32_t k) { return int32_t(line[4 * k]); };
    auto crOf = [&](uint32_t k) -> int32_t {
        if (4 * k + 2 < components)
            return line[4 * k + 2];
        return k > 0 ? line[4 * k - 2] : 512;
    };
    for (uint32_t k = firstPair; 2 * k < n; ++k) {
        const int32_t cb = cbOf(k);
        const int32_t cr = crOf(k);
        const int32_t y0 = line[4 * k + 1];
        pixel(2 * k, y0, cb, cr, y0);
        if (2 * k + 1 < n) {
            const bool hasNext = 2 * (k + 1) < n;
            const int32_t cbNext = hasNext ? cbOf(k + 1) : cb;
            const int32_t crNext = hasNext ? crOf(k + 1) : cr;
            pixel(2 * k + 1, int32_t(line[4 * k + 3]), (cb + cbNext) >> 1, (cr + crNext) >> 1, y0);
        }
    }
}

// --- Scaling ----------------------------------------------------------------

struct CubicWeights {
    int32_t w[32][4];
};

const CubicWeights& Weights()
{
    static const CubicWeights table = [] {
        CubicWeights c;
        for (int k = 0; k < 32; ++k) {
            const double t = k / 32.0;
            const double w[4] = {(-t * t * t + 2 * t * t - t) / 2, (3 * t * t * t - 5 * t * t + 2) / 2,
                                 (-3 * t * t * t + 4 * t * t + t) / 2, (t * t * t - t * t) / 2};
            for (int i = 0; i < 4; ++i)
                c.w[k][i] = int32_t(std::floor(w[i] * 65536 + 0.5));
        }
        return c;
    }();
    return table;
}

// Samples stored from index 1, the first repeated before them and the last
// after them, with room for every tap a position inside the line can reach.
void Pad(std::vector<int32_t>& a, uint32_t count)
{
    a[0] = a[1];
    for (size_t i = count + 1; i < a.size(); ++i)
        a[i] = a[count];
}

uint16_t Interpolate(const std::vector<int32_t>& a, uint64_t x)
{
    const size_t j = std::min<size_t>(size_t(x >> 16), a.size() - 4);
    const int32_t* w = Weights().w[(x >> 11) & 31];
    const int64_t sum = int64_t(w[0]) * a[j] + int64_t(w[1]) * a[j + 1] + int64_t(w[2]) * a[j + 2] +
                        int64_t(w[3]) * a[j + 3];
    const int64_t v = sum >= 0 ? sum >> 16 : -((-sum + 65535) >> 16);  // floor, as an arithmetic shift
    return uint16_t(std::min<int64_t>(std::max<int64_t>(v, 4), 1019));
}

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

uint32_t DPXWord(const VRDRGB16Pixel& p)
{
    return (uint32_t(p.red & 0x3ff) << 22) | (uint32_t(p.green & 0x3ff) << 12) | (uint32_t(p.blue & 0x3ff) << 2);
}

uint32_t Pack3(uint32_t a, uint32_t b, uint32_t c)
{
    return (a & 0x3ff) | ((b & 0x3ff) << 10) | ((c & 0x3ff) << 20);
}

}  // namespace

uint16_t* RGBAlpha16ToRGB48(const VRDRGB16Pixel* in, uint16_t* out, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        *out++ = in[i].red;
        *out++ = in[i].green;
        *out++ = in[i].blue;
    }
    return out;
}

void SwapYUYVAndUYVY(uint8_t* buffer, uint32_t n)
{
    // Every 16-bit unit of the 2n-byte line; no group runs past its end.
    for (uint32_t i = 0; i + 1 < 2 * n; i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

void ConvertRGBA8ToRGB24(const uint8_t* in, uint8_t* out, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

void ConvertRGBA8ToBGR24(const uint8_t* in, uint8_t* out, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i, in += 4, out += 3) {
        const uint8_t b0 = in[0], b1 = in[1], b2 = in[2];
        out[0] = b2;
        out[1] = b1;
        out[2] = b0;
    }
}

bool Convert8BitYCbCrTo10BitWords(const uint8_t* in, uint32_t* words, uint32_t n)
{
    if (!in || !words || n == 0)
        return false;
    const uint32_t components = 2 * n;
    // Whole groups through the base library's vector kernel when it runs.
    const uint32_t done = ZAVLineConvertAvx2::Available()
                              ? uint32_t(ZAVLineConvertAvx2::WidenGroups(in, reinterpret_cast<uint8_t*>(words), components))
                              : 0;
    words += 4 * done;
    for (uint32_t base = 12 * done; base < components; base += 12) {
        uint32_t c[12];
        for (uint32_t i = 0; i < 12; ++i)
            c[i] = base + i < components ? uint32_t(in[base + i]) << 2 : 0;
        for (uint32_t w = 0; w < 4; ++w)
            *words++ = Pack3(c[3 * w], c[3 * w + 1], c[3 * w + 2]);
    }
    return true;
}

bool Convert10BitWordsTo8BitYCbCr(const uint32_t* words, uint8_t* out, uint32_t n)
{
    if (!words || !out || n == 0)
        return false;
    // Exactly 2n bytes: the last word may carry fewer components than three.
    const uint32_t components = 2 * n;
    for (uint32_t i = 0; i < components; ++words)
        for (uint32_t k = 0; k < 3 && i < components; ++k, ++i)
            out[i] = uint8_t(((*words >> (10 * k)) & 0x3ff) >> 2);
    return true;
}

void Convert10BitTo8BitComponents(const uint16_t* in, uint8_t* out, uint32_t n)
{
    const uint32_t components = 2 * n;
    uint32_t i = 0;
#if defined(__SSE2__)
    const uint8_t* inBytes = reinterpret_cast<const uint8_t*>(in);
    const bool overlap = out < inBytes + size_t(components) * 2 && inBytes < out + components;
    if (components >= 16 && !overlap) {
        const __m128i lowByte = _mm_set1_epi16(0x00ff);
        for (; i + 16 <= components; i += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
            a = _mm_and_si128(_mm_srli_epi16(a, 2), lowByte);
            b = _mm_and_si128(_mm_srli_epi16(b, 2), lowByte);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
        }
    }
#endif
    for (; i < components; ++i)
        out[i] = uint8_t(in[i] >> 2);
}

void Pack16BitYCbCrTo10BitWords(const uint16_t* in, uint32_t* words, uint32_t n)
{
    if (n == 0)
        return;
    const uint32_t components = 2 * n;
    const uint32_t groups = (components - 1) / 12 + 1;
    const uint32_t done = ZAVLineConvertAvx2::Available()
                              ? uint32_t(ZAVLineConvertAvx2::PackGroups(in, reinterpret_cast<uint8_t*>(words), components))
                              : 0;
    words += 4 * done;
    for (uint32_t g = done; g < groups; ++g) {
        const uint32_t base = 12 * g;
        uint32_t c[12];
        // The last group of a line that is not a whole number of groups is
        // padded with zeros instead of reading past the line.
        for (uint32_t i = 0; i < 12; ++i)
            c[i] = base + i < components ? in[base + i] : 0;
        for (uint32_t w = 0; w < 4; ++w)
            *words++ = Pack3(c[3 * w], c[3 * w + 1], c[3 * w + 2]);
    }
}

void Unpack10BitWordsTo16Bit(const uint32_t* words, uint16_t* out, uint32_t n)
{
    Unpack10BitWords(words, out, int32_t(n));
}

void PackYCbCr10WordsToDPX(uint32_t* words, uint32_t n)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    if (n > 7) {
        const __m128i byte1 = _mm_set1_epi32(0x0000ff00);
        const __m128i byte2 = _mm_set1_epi32(0x00ff0000);
        auto shiftAndSwap = [&](__m128i v) {
            v = _mm_slli_epi32(v, 2);
            return _mm_or_si128(_mm_or_si128(_mm_srli_epi32(v, 24), _mm_slli_epi32(v, 24)),
                                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), byte1),
                                             _mm_and_si128(_mm_slli_epi32(v, 8), byte2)));
        };
        for (; i + 8 <= n; i += 8) {
            __m128i* p = reinterpret_cast<__m128i*>(words + i);
            const __m128i a = shiftAndSwap(_mm_loadu_si128(p));
            const __m128i b = shiftAndSwap(_mm_loadu_si128(p + 1));
            _mm_storeu_si128(p, a);
            _mm_storeu_si128(p + 1, b);
        }
    }
#endif
    for (; i < n; ++i)
        words[i] = Swap32(words[i] << 2);
}

void PackRGB10ToDPX(VRDRGB16Pixel* records, uint32_t n, bool bigEndian)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(records);
    for (uint32_t i = 0; i < n; ++i) {
        // Word i (bytes 4i..4i+3) never overtakes record i (bytes 8i..8i+7).
        uint32_t w = DPXWord(records[i]);
        if (bigEndian)
            w = Swap32(w);
        std::memcpy(bytes + 4 * size_t(i), &w, 4);
    }
}

void PackRGB10ToSplitLow(VRDRGB16Pixel* records, uint32_t n)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(records);
    for (uint32_t i = 0; i < n; ++i) {
        const VRDRGB16Pixel p = records[i];
        uint8_t* o = bytes + 4 * size_t(i);
        o[0] = uint8_t((p.blue & 0x3ff) >> 2);
        o[1] = uint8_t((p.green & 0x3ff) >> 2);
        o[2] = uint8_t((p.red & 0x3ff) >> 2);
        o[3] = uint8_t((p.blue & 3) | ((p.green & 3) << 2) | ((p.red & 3) << 4));
    }
}

void PackPairTo10BitWordWithWhite(const uint16_t* pairs, uint32_t* words, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        words[i] = Pack3(pairs[2 * i + 1], pairs[2 * i], 940);
}

void FillYCbCr16Black(uint16_t* line, uint32_t n)
{
    const uint16_t count = uint16_t(n);
    for (uint32_t i = 0; i < count; ++i) {
        *line++ = 512;
        *line++ = 64;
    }
}

void FillYCbCr16Line(uint16_t* line, uint16_t y, uint16_t cb, uint16_t cr, uint32_t n)
{
    const uint32_t groups = (2u * uint16_t(n) + 3) / 4;
    for (uint32_t i = 0; i < groups; ++i) {
        *line++ = cb;
        *line++ = y;
        *line++ = cr;
        *line++ = y;
    }
}

void ScaleLineYCbCr16(const uint16_t* src, uint16_t* dst, uint32_t srcPixels, uint32_t dstPixels)
{
    if (srcPixels == 0 || dstPixels == 0)
        return;
    const uint32_t chroma = srcPixels / 2;
    // Index 0 repeats the first sample; three places after the last repeat it.
    std::vector<int32_t> luma(srcPixels + 4), cb(std::max(chroma, 1u) + 4), cr(std::max(chroma, 1u) + 4);
    for (uint32_t i = 0; i < srcPixels; ++i)
        luma[i + 1] = src[2 * i + 1];
    for (uint32_t k = 0; k < chroma; ++k) {
        cb[k + 1] = src[4 * k];
        cr[k + 1] = src[4 * k + 2];
    }
    if (chroma == 0) {
        cb[1] = src[0];
        cr[1] = 512;
    }
    Pad(luma, srcPixels);
    Pad(cb, std::max(chroma, 1u));
    Pad(cr, std::max(chroma, 1u));

    const uint64_t step = uint64_t(srcPixels) * 65536 / dstPixels;
    for (uint32_t i = 0; i < dstPixels; ++i)
        dst[2 * i + 1] = Interpolate(luma, i * step);
    for (uint32_t i = 0; i < dstPixels / 2; ++i) {
        dst[4 * i] = Interpolate(cb, i * step);
        dst[4 * i + 2] = Interpolate(cr, i * step);
    }
}

void CopyRasterCentered32(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst,
                          uint32_t dstWidth, uint32_t dstHeight)
{
    // Margins before (floor of half the difference) when the destination is
    // larger; the crop at the start when it is smaller.
    const uint32_t padLeft = dstWidth > srcWidth ? (dstWidth - srcWidth) / 2 : 0;
    const uint32_t cropLeft = srcWidth > dstWidth ? (srcWidth - dstWidth) / 2 : 0;
    const uint32_t padTop = dstHeight > srcHeight ? (dstHeight - srcHeight) / 2 : 0;
    const uint32_t cropTop = srcHeight > dstHeight ? (srcHeight - dstHeight) / 2 : 0;
    const uint32_t copyWidth = std::min(srcWidth, dstWidth);
    const uint32_t copyHeight = std::min(srcHeight, dstHeight);
    for (uint32_t row = 0; row < dstHeight; ++row) {
        uint32_t* d = dst + size_t(row) * dstWidth;
        if (row < padTop || row >= padTop + copyHeight) {
            std::fill(d, d + dstWidth, 0u);
            continue;
        }
        const uint32_t* s = src + size_t(row - padTop + cropTop) * srcWidth + cropLeft;
        std::fill(d, d + padLeft, 0u);
        std::copy(s, s + copyWidth, d + padLeft);
        std::fill(d + padLeft + copyWidth, d + dstWidth, 0u);
    }
}

namespace {

void ToRGB16(const Matrix& m, const VRDYCbCr16Pixel* in, VRDRGB16Pixel* out)
{
    const RGB c = Apply(m, in->y, in->cb, in->cr);
    out->red = uint16_t(c.r);
    out->green = uint16_t(c.g);
    out->blue = uint16_t(c.b);
    out->alpha = in->alpha;
}

void ToRGB8(const Matrix& m, const VRDYCbCr16Pixel* in, VRDRGB8Pixel* out)
{
    const RGB c = Apply(m, in->y, in->cb, in->cr);
    out->red = uint8_t(c.r);
    out->green = uint8_t(c.g);
    out->blue = uint8_t(c.b);
    out->alpha = uint8_t(in->alpha);
}

}  // namespace

void YCbCr10ToRGB10Pixel(const VRDYCbCr16Pixel* in, VRDRGB16Pixel* out) { ToRGB16(k709Full10, in, out); }
void YCbCr10ToRGB10PixelVideoRange(const VRDYCbCr16Pixel* in, VRDRGB16Pixel* out) { ToRGB16(k709Video10, in, out); }
void YCbCr10ToRGB10Pixel601VideoRange(const VRDYCbCr16Pixel* in, VRDRGB16Pixel* out) { ToRGB16(k601Video10, in, out); }
void YCbCr10ToRGB8PixelVideoRange(const VRDYCbCr16Pixel* in, VRDRGB8Pixel* out) { ToRGB8(k709Video8, in, out); }
void YCbCr10ToRGB8Pixel601VideoRange(const VRDYCbCr16Pixel* in, VRDRGB8Pixel* out) { ToRGB8(k601Video8, in, out); }

void YCbCr8ToRGB8Pixel(const uint8_t* in, VRDRGB8Pixel* out)
{
    const uint8_t alpha = in[0];
    const RGB c = Apply(k601Video8From8, in[2], in[3], in[1]);
    out->red = uint8_t(c.r);
    out->green = uint8_t(c.g);
    out->blue = uint8_t(c.b);
    out->alpha = alpha;
}

namespace {

// One 10-bit RGB line, each colour shifted left by shift (0, or 6 for the
// 16-bit form). Interior pairs go through the base library's vector kernel
// (the same integer arithmetic, bit for bit); an odd line's last pair (Cb
// only) and whatever the kernel leaves go pixel by pixel.
void ConvertLineToRGB16Shifted(const uint16_t* line, VRDRGB16Pixel* out, uint32_t n, bool rec601, bool videoRange,
                               int shift)
{
    const bool sdFull = rec601 && !videoRange;
    const Matrix& m = videoRange ? (rec601 ? k601Video10 : k709Video10) : k709Full10;
    uint32_t done = 0;
    if (ZAVLineConvertAvx2::Available() && n <= uint32_t(INT32_MAX)) {
        auto* dst = reinterpret_cast<uint16_t*>(out);
        const int32_t width = int32_t(n & ~1u);
        if (sdFull) {
            // The base library's full-range SD conversion (masked samples, rounding down).
            static const int32_t kSD[5] = {76309, 132201, 104597, 25674, 53279};
            done = uint32_t(ZAVLineConvertAvx2::ToRGB16Pairs(line, dst, width, kSD, 64, 512, 0, true, shift));
        } else {
            const int32_t k[5] = {int32_t(m.kY), int32_t(m.kB), int32_t(m.kR), int32_t(m.kGb), int32_t(m.kGr)};
            const int32_t rangeOffset = m.range == kVideo10 ? 64 : 0;
            done = uint32_t(ZAVLineConvertAvx2::ToRGB16Pairs(line, dst, width, k, m.lumaOffset, m.chromaOffset,
                                                             rangeOffset, false, shift));
        }
    }
    auto put = [&](uint32_t i, int32_t r, int32_t g, int32_t b) {
        out[i] = {uint16_t(b << shift), uint16_t(g << shift), uint16_t(r << shift), 0};
    };
    if (sdFull) {
        ForEachPixel(
            line, n,
            [&](uint32_t i, int32_t y, int32_t cb, int32_t cr, int32_t) {
                uint16_t bgra[4];
                ConvertYCbCr10ToRGB10SD(uint16_t(cb), uint16_t(y), uint16_t(cr), bgra);
                put(i, bgra[2], bgra[1], bgra[0]);
            },
            done);
        return;
    }
    WithRange(m, [&](auto range) {
        ForEachPixel(
            line, n,
            [&](uint32_t i, int32_t y, int32_t cb, int32_t cr, int32_t) {
                const RGB c = ApplyIn<decltype(range)::value>(m, y, cb, cr);
                put(i, c.r, c.g, c.b);
            },
            done);
    });
}

}  // namespace

void ConvertLineYCbCr10ToRGB10(const uint16_t* line, VRDRGB16Pixel* out, uint32_t n, bool rec601, bool videoRange)
{
    ConvertLineToRGB16Shifted(line, out, n, rec601, videoRange, 0);
}

void ConvertLineYCbCr10ToRGB16(const uint16_t* line, VRDRGB16Pixel* out, uint32_t n, bool rec601, bool videoRange)
{
    ConvertLineToRGB16Shifted(line, out, n, rec601, videoRange, 6);
}

void ConvertLineYCbCr10ToRGB8(const uint16_t* line, VRDRGB8Pixel* out, uint32_t n, bool rec601, bool videoRange,
                              bool alphaFromLuma)
{
    auto alphaOf = [&](int32_t pairY) { return alphaFromLuma ? uint8_t(pairY >> 2) : uint8_t(0); };
    if (!videoRange) {
        // Interior pairs with a fixed alpha go through the base library's
        // vector kernel (the same matrices, bit for bit); the rest pixel by
        // pixel. An odd line's last pair (Cb only) stays out of its reach.
        const uint32_t done = alphaFromLuma || n > uint32_t(INT32_MAX)
                                  ? 0
                                  : uint32_t(ConvertYCbCr422PairsToRGBA8(line, reinterpret_cast<uint8_t*>(out),
                                                                         int32_t(n & ~1u), !rec601, 0));
        ForEachPixel(
            line, n,
            [&](uint32_t i, int32_t y, int32_t cb, int32_t cr, int32_t pairY) {
                uint8_t bgra[4];
                if (rec601)
                    ConvertYCbCr10ToRGB8SD(uint16_t(cb), uint16_t(y), uint16_t(cr), bgra);
                else
                    ConvertYCbCr10ToRGB8HD(uint16_t(cb), uint16_t(y), uint16_t(cr), bgra);
                out[i] = {bgra[0], bgra[1], bgra[2], alphaOf(pairY)};
            },
            done);
        return;
    }
    const Matrix m = rec601 ? k601Video8 : k709Video8;
    // Interior pairs through the base library's vector kernel (same integer
    // arithmetic, bit for bit); an odd line's last pair stays out of reach.
    uint32_t done = 0;
    if (ZAVLineConvertAvx2::Available() && n <= uint32_t(INT32_MAX)) {
        const int32_t k[5] = {int32_t(m.kY), int32_t(m.kB), int32_t(m.kR), int32_t(m.kGb), int32_t(m.kGr)};
        done = uint32_t(ZAVLineConvertAvx2::ToRGB8VideoPairs(line, reinterpret_cast<uint8_t*>(out), int32_t(n & ~1u),
                                                             k, m.lumaOffset, m.chromaOffset, alphaFromLuma));
    }
    WithRange(m, [&](auto range) {
        ForEachPixel(
            line, n,
            [&](uint32_t i, int32_t y, int32_t cb, int32_t cr, int32_t pairY) {
                const RGB c = ApplyIn<decltype(range)::value>(m, y, cb, cr);
                out[i] = {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), alphaOf(pairY)};
            },
            done);
    });
}
