/*
 * Repacks lines of video samples into storage formats: YCbCr components into 10-bit words or
 * bytes, and B, G, R, A records into smaller RGB layouts, with a matrix conversion for single
 * pixels besides. Where an AVX2 kernel is used, it handles the front of the line and returns how
 * far it got, and the scalar loop continues from that index, so both must produce the same layout.
 * The in-place packers run from front to back, because their output is smaller than their input.
 * Nothing is kept between calls.
 */
#include "base/common/ZAVLinePacking.h"

#include "base/common/ZAVLineConvertAvx2.h"

#include <cstring>

namespace
{
// Going through memcpy allows any alignment, which the byte buffers do not promise.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

inline uint16_t Clamp10(int32_t v) { return uint16_t(v < 0 ? 0 : (v > 1023 ? 1023 : v)); }

// Masks each component to 10 bits so that an oversized one cannot spill into the next field.
inline void PackGroup(const uint16_t* c, uint8_t* out)
{
    for (int w = 0; w < 4; ++w)
    {
        const uint32_t word = uint32_t(c[0] & 0x3FF) | (uint32_t(c[1] & 0x3FF) << 10) |
                              (uint32_t(c[2] & 0x3FF) << 20);
        Store32(out + 4 * w, word);
        c += 3;
    }
}
} // namespace

namespace ZAVLinePacking
{
void Pack16BitYCbCrTo10BitWords(const uint16_t* components, uint8_t* words, int32_t n)
{
    if (n <= 0)
        return;
    // Two components a pixel; the 64-bit count keeps the doubling from overflowing.
    const int64_t count = int64_t(n) * 2;
    const int64_t whole = count / 12;
    const int64_t done = ZAVLineConvertAvx2::Available() ? ZAVLineConvertAvx2::PackGroups(components, words, count) : 0;
    for (int64_t g = done; g < whole; ++g)
        PackGroup(components + g * 12, words + g * 16);
    const int64_t rest = count - whole * 12;
    if (rest > 0)
    {
        // A partial group is padded with zeros and written as a full 16 bytes. For n = 8 there are
        // 16 components: one whole group and four left over, so the output takes 32 bytes.
        uint16_t tail[12] = {};
        std::memcpy(tail, components + whole * 12, size_t(rest) * 2);
        PackGroup(tail, words + whole * 16);
    }
}

void Convert10BitTo8BitComponents(const uint16_t* components, uint8_t* bytes, int32_t n)
{
    const int64_t count = int64_t(n) * 2;
    for (int64_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(components[i] >> 2);
}

void SwapYUYVAndUYVY(uint8_t* bytes, int32_t n)
{
    const int64_t count = int64_t(n) * 2;
    // Exchanging the bytes of each couple is its own inverse, so one loop serves both directions.
    for (int64_t i = 0; i + 1 < count; i += 2)
    {
        const uint8_t t = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = t;
    }
}

void PackRGB10ToDPX(uint8_t* records, int32_t n, bool bigEndian)
{
    // Word i lies at or before record i, so reading ahead of writing is safe.
    int32_t i = 0;
    // The shifts 2, 12 and 22 must match those in the scalar loop, or the layout would change
    // partway along the line.
    if (n > 0 && ZAVLineConvertAvx2::Available())
        i = ZAVLineConvertAvx2::PackRecordsTo10BitWords(records, n, 2, 12, 22, bigEndian);
    for (; i < n; ++i)
    {
        const uint8_t* rec = records + size_t(i) * 8;
        // All three colours are read before the store, since word 0 overwrites B and G of record
        // 0.
        const uint32_t b = Load16(rec) & 0x3FF, g = Load16(rec + 2) & 0x3FF,
                       r = Load16(rec + 4) & 0x3FF;
        uint32_t word = (r << 22) | (g << 12) | (b << 2);
        if (bigEndian)
            word = Swap32(word);
        Store32(records + size_t(i) * 4, word);
    }
}

void PackRGB10ToSplitLow(uint8_t* records, int32_t n)
{
    int32_t i = 0;
    if (n > 0 && ZAVLineConvertAvx2::Available())
        i = ZAVLineConvertAvx2::SplitLowRecords(records, n);
    for (; i < n; ++i)
    {
        const uint8_t* rec = records + size_t(i) * 8;
        const uint32_t b = Load16(rec) & 0x3FF, g = Load16(rec + 2) & 0x3FF,
                       r = Load16(rec + 4) & 0x3FF;
        uint8_t* out = records + size_t(i) * 4;
        out[0] = uint8_t(b >> 2);
        out[1] = uint8_t(g >> 2);
        out[2] = uint8_t(r >> 2);
        out[3] = uint8_t((b & 3) | ((g & 3) << 2) | ((r & 3) << 4));
    }
}

void RGBAlpha16ToRGB48(const uint8_t* records, uint8_t* out, int32_t n)
{
    int32_t i = 0;
    // The vector steps store after reading, so they serve separate buffers
    // and an output at or before the records; other overlaps stay scalar.
    if (n > 0 && ZAVLineConvertAvx2::Available() && (out <= records || out >= records + 8 * size_t(n)))
        i = ZAVLineConvertAvx2::RecordsToRGB48(records, out, n);
    for (; i < n; ++i)
    {
        const uint8_t* rec = records + size_t(i) * 8;
        // Read in full before writing, as out may start at the same address as the records.
        const uint16_t b = Load16(rec), g = Load16(rec + 2), r = Load16(rec + 4);
        uint8_t* o = out + size_t(i) * 6;
        Store16(o, r);
        Store16(o + 2, g);
        Store16(o + 4, b);
    }
}

void ConvertRGBA8ToRGB24(const uint8_t* in, uint8_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        // The fourth byte is dropped. Reading first also lets the conversion run in place.
        const uint8_t c0 = in[4 * i], c1 = in[4 * i + 1], c2 = in[4 * i + 2];
        out[3 * i] = c0;
        out[3 * i + 1] = c1;
        out[3 * i + 2] = c2;
    }
}

void ConvertRGBA8ToBGR24(const uint8_t* in, uint8_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t c0 = in[4 * i], c1 = in[4 * i + 1], c2 = in[4 * i + 2];
        out[3 * i] = c2;
        out[3 * i + 1] = c1;
        out[3 * i + 2] = c0;
    }
}

void YCbCr10ToRGB10Pixel(uint16_t cb, uint16_t y, uint16_t cr, uint16_t* bgra)
{
    // Inputs are 10-bit, so the sums stay well inside 32 bits; negative sums
    // clamp to 0 however they round.
    const int32_t a = 76495 * (int32_t(y & 0x3FF) - 64);
    const int32_t dcb = int32_t(cb & 0x3FF) - 512, dcr = int32_t(cr & 0x3FF) - 512;
    bgra[0] = Clamp10((a + 141958 * dcb + 32768) >> 16);
    bgra[1] = Clamp10((a - 14342 * dcb - 35890 * dcr + 32768) >> 16);
    bgra[2] = Clamp10((a + 122737 * dcr + 32768) >> 16);
    bgra[3] = 940;
}
} // namespace ZAVLinePacking
