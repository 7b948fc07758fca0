// Bayer sensor frames to RGB. 'C10s'/'C10h': 10-bit samples packed most
// significant bit first; each frame line (5 x width bytes) holds two sensor
// lines of 2 x width samples, line A (G, B alternating) from the start and
// line B (R, G) from 2.5 x width bytes on. 'C12s': 12-bit samples, two in
// three bytes, one sensor line per frame line; each pair of frame lines
// gives 2 x 2 blocks of target pixels.
#include "media/processing/image/ImageRoutines.h"

#include <cstddef>
#include <cstring>

namespace {

// Sample n of a 10-bit MSB-first packed run.
inline uint32_t Sample10(const uint8_t* p, int n)
{
    const size_t bit = static_cast<size_t>(n) * 10;
    const uint8_t* b = p + bit / 8;
    const uint32_t two = (uint32_t(b[0]) << 8) | b[1];
    return (two >> (6 - bit % 8)) & 0x3FF;
}

// Sample n of a 12-bit MSB-first packed run.
inline uint32_t Sample12(const uint8_t* p, int n)
{
    const uint8_t* b = p + (static_cast<size_t>(n) / 2) * 3;
    return (n & 1) ? ((uint32_t(b[1] & 0x0F) << 8) | b[2]) : ((uint32_t(b[0]) << 4) | (b[1] >> 4));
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
uint32_t Rgb10Word(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 22) | (g << 12) | (b << 2);
}

// Offset of line B inside a 'C10s' frame line of n pixels (2.5 x n bytes).
inline const uint8_t* LineB(const uint8_t* s, int n)
{
    return s + (static_cast<size_t>(n) * 5) / 2;
}

void C10ToRgb10BeLine(uint8_t* d, const uint8_t* s, int n)
{
    const uint8_t* b = LineB(s, n);
    for (int i = 0; i < n; ++i, d += 4)
        Store32Be(d, Rgb10Word(Sample10(b, 2 * i), Sample10(s, 2 * i), Sample10(s, 2 * i + 1)));
}

void C10ToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    const uint8_t* b = LineB(s, n);
    for (int i = 0; i < n; ++i, d += 4) {
        d[0] = uint8_t(Sample10(s, 2 * i + 1) >> 2);
        d[1] = uint8_t(Sample10(s, 2 * i) >> 2);
        d[2] = uint8_t(Sample10(b, 2 * i) >> 2);
        d[3] = 255;
    }
}

// Tall frames: a line pair at a time (doubled line bytes). Line A is the
// first n samples of the first line, line B the next n; each quad fills a
// 2 x 2 block of the two target lines (the second 4 x n bytes on).
void C10PairToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    const int quads = n / 2;
    uint8_t* d2 = d + static_cast<size_t>(n) * 4;
    for (int j = 0; j < quads; ++j) {
        const uint32_t a0 = Sample10(s, 2 * j), a1 = Sample10(s, 2 * j + 1);
        const uint32_t b0 = Sample10(s, n + 2 * j), b1 = Sample10(s, n + 2 * j + 1);
        const uint8_t px[4] = {uint8_t(a1 >> 2), uint8_t((a0 + b1) >> 3), uint8_t(b0 >> 2), 255};
        std::memcpy(d + 8 * j, px, 4);
        std::memcpy(d + 8 * j + 4, px, 4);
        std::memcpy(d2 + 8 * j, px, 4);
        std::memcpy(d2 + 8 * j + 4, px, 4);
    }
}

// 'C12s': pairs of frame lines, each quad one 2 x 2 block; an odd last
// column or line is painted black.
template <typename Put>
void C12Frame(uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h, Put put)
{
    for (int k = 0; k < h / 2; ++k) {
        const uint8_t* a = s + static_cast<ptrdiff_t>(2 * k) * sl;
        const uint8_t* b = a + sl;
        uint8_t* t0 = d + static_cast<ptrdiff_t>(2 * k) * dl;
        uint8_t* t1 = t0 + dl;
        for (int j = 0; j < w / 2; ++j) {
            const uint32_t g0 = Sample12(a, 2 * j), bl = Sample12(a, 2 * j + 1);
            const uint32_t r = Sample12(b, 2 * j), g1 = Sample12(b, 2 * j + 1);
            for (uint8_t* t : {t0 + 8 * j, t0 + 8 * j + 4, t1 + 8 * j, t1 + 8 * j + 4})
                put(t, r, g0 + g1, bl);
        }
        if (w & 1) {
            put(t0 + 4 * (w - 1), 0, 0, 0);
            put(t1 + 4 * (w - 1), 0, 0, 0);
        }
    }
    if (h & 1) {
        uint8_t* t = d + static_cast<ptrdiff_t>(h - 1) * dl;
        for (int x = 0; x < w; ++x)
            put(t + 4 * x, 0, 0, 0);
    }
}

}  // namespace

namespace imageroutines {

void C10ToRgb10Be(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(C10ToRgb10BeLine, d, dl, s, sl, w, h);
}

void C10ToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    if (h <= 1080)
        RunRows(C10ToBgraLine, d, dl, s, sl, w, h);
    else
        RunRows(C10PairToBgraLine, d, 2 * dl, s, 2 * sl, w, h / 2);
}

// R and B take the top bits of their 12-bit sample, G the mean of the two.
void C12ToBgra(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    C12Frame(d, dl, s, sl, w, h, [](uint8_t* t, uint32_t r, uint32_t g2, uint32_t b) {
        t[0] = uint8_t(b >> 4);
        t[1] = uint8_t(g2 >> 5);
        t[2] = uint8_t(r >> 4);
        t[3] = 255;
    });
}

void C12ToRgb10Le(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    C12Frame(d, dl, s, sl, w, h, [](uint8_t* t, uint32_t r, uint32_t g2, uint32_t b) {
        Store32Le(t, Rgb10Word(r >> 2, g2 >> 3, b >> 2));
    });
}

void C12ToRgb10Be(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    C12Frame(d, dl, s, sl, w, h, [](uint8_t* t, uint32_t r, uint32_t g2, uint32_t b) {
        Store32Be(t, Rgb10Word(r >> 2, g2 >> 3, b >> 2));
    });
}

}  // namespace imageroutines
