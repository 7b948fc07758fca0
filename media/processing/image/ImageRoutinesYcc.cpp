// Conversion routines of the 8-bit 4:2:2 formats ('2vuy' Cb Y0 Cr Y1,
// 'YUY2' Y0 Cb Y1 Cr, full-range 'yuv2') and 10-bit 'v210' with 'BGRA',
// over the tables of ImageConvTables. The BGRA decode and the SD encode
// try the image primitives first.
#include "media/processing/image/ImageRoutines.h"

#include "media/processing/image/ImageScratch.h"
#include "media/core/RynFourcc.h"
#include "media/processing/image/ImageConvTables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Byte offsets of Y0, Cb, Y1, Cr in a pixel pair.
struct CbFirst {
    static constexpr int y0 = 1, cb = 0, y1 = 3, cr = 2;
};
struct YFirst {
    static constexpr int y0 = 0, cb = 1, y1 = 2, cr = 3;
};

// Clamp to 0..255, then truncate. Written as min/max so that the compiler
// picks branch-free instructions: on real pictures the clamps are taken at
// random and mispredicted branches cost more than the arithmetic.
uint8_t Clamp8(float v)
{
    return uint8_t(std::min(std::max(v, 0.0f), 255.0f));
}
uint8_t Clamp8(int v)
{
    return uint8_t(std::min(std::max(v, 0), 255));
}

void DecodePixel(const ImageConvTables& t, uint8_t y, uint8_t cb, uint8_t cr, uint8_t* d)
{
    const float yy = t.luma[y];
    d[0] = Clamp8(yy + t.cbToB[cb]);
    d[1] = Clamp8(yy - t.crToG[cr] - t.cbToG[cb]);
    d[2] = Clamp8(yy + t.crToR[cr]);
    d[3] = 255;
}

// One BGRA pixel as a little-endian word: blue and red from the (Y, chroma)
// byte tables, green from the float tables in the same order of operations
// as DecodePixel, so the bytes are the same.
inline uint32_t DecodeWord(const ImageConvTables& t, uint8_t y, uint8_t cb, uint8_t cr, float crG, float cbG)
{
    const uint32_t g = Clamp8(t.luma[y] - crG - cbG);
    return uint32_t(t.yCbToB[y][cb]) | (g << 8) | (uint32_t(t.yCrToR[y][cr]) << 16) | 0xFF000000u;
}

// 4:2:2 to BGRA (BT.601). An odd last pixel has no Cr of its own: it
// takes neutral chroma rather than reading past its line.
template <typename L>
void Ycc422ToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    const ImageConvTables& t = ImageConvTablesGet();
    const int pairs = n / 2;
    for (int i = 0; i < pairs; ++i, s += 4, d += 8) {
        const uint8_t cb = s[L::cb], cr = s[L::cr];
        const float crG = t.crToG[cr], cbG = t.cbToG[cb];
        const uint32_t px[2] = {DecodeWord(t, s[L::y0], cb, cr, crG, cbG), DecodeWord(t, s[L::y1], cb, cr, crG, cbG)};
        std::memcpy(d, px, 8);
    }
    if (n & 1)
        DecodePixel(t, s[L::y0], L::cb < 2 ? s[L::cb] : 128, 128, d);
}

// BGRA to 4:2:2 with the coefficient tables; chroma from the pair's first
// pixel.
template <typename L, bool Hd>
void BgraToYcc422Line(uint8_t* d, const uint8_t* s, int n)
{
    const ImageConvTables& t = ImageConvTablesGet();
    const int32_t(*k)[256] = Hd ? t.rgbToYcc709 : t.rgbToYcc601;
    const auto luma = [k](const uint8_t* p) { return Clamp8(16 + k[0][p[2]] + k[1][p[1]] + k[2][p[0]]); };
    const int pairs = n / 2;
    for (int i = 0; i < pairs; ++i, s += 8, d += 4) {
        d[L::y0] = luma(s);
        d[L::y1] = luma(s + 4);
        d[L::cb] = Clamp8(128 + k[3][s[2]] + k[4][s[1]] + k[5][s[0]]);
        d[L::cr] = Clamp8(128 + k[6][s[2]] + k[7][s[1]] + k[8][s[0]]);
    }
    if (n & 1) {
        // The lone last pixel fills the first two bytes of a pair.
        d[L::y0 < 2 ? L::y0 : L::y1 - 2] = luma(s);
        d[L::cb < 2 ? L::cb : L::cr - 2] = Clamp8(128 + k[3][s[2]] + k[4][s[1]] + k[5][s[0]]);
    }
}

// 'yuv2' (Y0 Cb Y1 Cr, full-range luma, signed chroma) and the 8-bit
// video-range orders.
template <typename L>
void Ycc422ToYuv2Line(uint8_t* d, const uint8_t* s, int n)
{
    const ImageConvTables& t = ImageConvTablesGet();
    for (int i = 0; i + 1 < n; i += 2, s += 4, d += 4) {
        d[0] = t.LumaToFull[s[L::y0]];
        d[1] = t.ChromaToFullSigned[s[L::cb]];
        d[2] = t.LumaToFull[s[L::y1]];
        d[3] = t.ChromaToFullSigned[s[L::cr]];
    }
    if (n & 1) {
        d[0] = t.LumaToFull[s[L::y0]];
        d[1] = L::cb < 2 ? t.ChromaToFullSigned[s[L::cb]] : 0;
    }
}

template <typename L>
void Yuv2ToYcc422Line(uint8_t* d, const uint8_t* s, int n)
{
    const ImageConvTables& t = ImageConvTablesGet();
    for (int i = 0; i + 1 < n; i += 2, s += 4, d += 4) {
        d[L::y0] = t.LumaToNarrow[s[0]];
        d[L::cb] = t.ChromaToNarrow[s[1] ^ 128];
        d[L::y1] = t.LumaToNarrow[s[2]];
        d[L::cr] = t.ChromaToNarrow[s[3] ^ 128];
    }
    if (n & 1) {
        d[L::y0 < 2 ? L::y0 : L::y1 - 2] = t.LumaToNarrow[s[0]];
        d[L::cb < 2 ? L::cb : L::cr - 2] = t.ChromaToNarrow[s[1] ^ 128];
    }
}

// 'v210': six pixels in four little-endian words of three 10-bit samples,
// Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5. Only whole words that lie
// inside the line (as the format table sizes it) are read or written.
uint32_t Load32Le(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Store32Le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// 2vuy order is the v210 sample order: sample k is byte k of the pixels.
template <typename L>
int SampleByte(int k)
{
    // Sample k of a pair (k % 4): 0 Cb, 1 Y0, 2 Cr, 3 Y1.
    static constexpr int kMap[4] = {L::cb, L::y0, L::cr, L::y1};
    return (k / 4) * 4 + kMap[k % 4];
}

template <typename L>
void V210ToYcc422Line(uint8_t* d, const uint8_t* s, int n)
{
    const int words = imageroutines::V210LineWords(n);
    const int groups = n / 6;
    for (int g = 0; g < groups; ++g, s += 16, d += 12) {
        for (int w = 0; w < 4; ++w) {
            const uint32_t v = Load32Le(s + 4 * w);
            for (int j = 0; j < 3; ++j)
                d[SampleByte<L>(3 * w + j)] = uint8_t(((v >> (10 * j)) & 0x3FF) >> 2);
        }
    }
    const int rest = n - groups * 6;
    if (rest >= 2) {
        // Two remaining pixels fill four bytes, four fill eight (an odd
        // last pixel is left out, as it has no pair).
        const int bytes = (rest / 2) * 4;
        uint32_t v[4] = {0, 0, 0, 0};
        for (int w = 0; w < 4 && groups * 4 + w < words; ++w)
            v[w] = Load32Le(s + 4 * w);
        for (int k = 0; k < bytes; ++k)
            d[SampleByte<L>(k)] = uint8_t(((v[k / 3] >> (10 * (k % 3))) & 0x3FF) >> 2);
    }
}

template <typename L>
void Ycc422ToV210Line(uint8_t* d, const uint8_t* s, int n)
{
    const int words = imageroutines::V210LineWords(n);
    const int groups = n / 6;
    for (int g = 0; g < groups; ++g, s += 12, d += 16) {
        for (int w = 0; w < 4; ++w) {
            uint32_t v = 0;
            for (int j = 0; j < 3; ++j)
                v |= uint32_t(s[SampleByte<L>(3 * w + j)]) << (10 * j + 2);
            Store32Le(d + 4 * w, v);
        }
    }
    const int rest = n - groups * 6;
    if (rest >= 2 && groups * 4 < words) {
        // The first word (Cb0, Y0, Cr0), then a word holding Y1 alone.
        Store32Le(d, (uint32_t(s[L::cb]) << 2) | (uint32_t(s[L::y0]) << 12) | (uint32_t(s[L::cr]) << 22));
        if (groups * 4 + 1 < words)
            Store32Le(d + 4, uint32_t(s[L::y1]) << 2);
    }
}

// 'v210' to BGRA in one pass per line: the line goes to '2vuy' in a
// per-thread line buffer and from there to BGRA, as the two-step
// conversion through a zeroed frame would (bytes the 'v210' step leaves
// unwritten, at odd widths, read as zero).
void V210ToBgraLine(uint8_t* d, const uint8_t* s, int n)
{
    if (n <= 0)
        return;
    thread_local std::vector<uint8_t> line;
    const size_t bytes = static_cast<size_t>(2) * static_cast<size_t>(n);
    if (line.size() < bytes)
        line.resize(bytes);
    const int groups = n / 6;
    const int rest = n - groups * 6;
    const size_t written = static_cast<size_t>(groups) * 12 + (rest >= 2 ? static_cast<size_t>(rest / 2) * 4 : 0);
    std::memset(line.data() + written, 0, bytes - written);
    V210ToYcc422Line<CbFirst>(line.data(), s, n);
    Ycc422ToBgraLine<CbFirst>(d, line.data(), n);
}


using SizeFn = int (*)(const uint8_t*, int, uint8_t*, int, DynlibIppSize);
using SizeAlphaFn = int (*)(const uint8_t*, int, uint8_t*, int, DynlibIppSize, uint8_t);

template <typename Fn>
Fn Entry(DynlibIpp* prims, int index)
{
    return prims ? reinterpret_cast<Fn>(static_cast<uintptr_t>(prims->GetEntry(index))) : nullptr;
}

}  // namespace

namespace imageroutines {

int V210LineWords(int width)
{
    static const RynFourcc kV210(RynFourcc::Code("v210"));
    return width > 0 ? static_cast<int>(kV210.GetLineBytes(static_cast<unsigned>(width)) / 4) : 0;
}

void CbYCrToBgra(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    if (auto fn = Entry<SizeAlphaFn>(prims, DynlibIpp::kCbYCr422ToBGR_8u_C2C4R)) {
        if (fn(s, sl, d, dl, {w, h}, 255) == 0)
            return;
    }
    RunRows(Ycc422ToBgraLine<CbFirst>, d, dl, s, sl, w, h);
}

void YuyvToBgra(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    if (auto fn = Entry<SizeAlphaFn>(prims, DynlibIpp::kYCbCr422ToBGR_8u_C2C4R)) {
        if (fn(s, sl, d, dl, {w, h}, 255) == 0)
            return;
    }
    RunRows(Ycc422ToBgraLine<YFirst>, d, dl, s, sl, w, h);
}

void BgraToCbYCr(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    if (h > 576) {
        RunRows(BgraToYcc422Line<CbFirst, true>, d, dl, s, sl, w, h);
        return;
    }
    if (auto fn = Entry<SizeFn>(prims, DynlibIpp::kBGRToCbYCr422_8u_AC4C2R)) {
        if (fn(s, sl, d, dl, {w, h}) == 0)
            return;
    }
    RunRows(BgraToYcc422Line<CbFirst, false>, d, dl, s, sl, w, h);
}

void BgraToYuyv(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    BgraToCbYCr(prims, d, dl, s, sl, w, h);
    SwapPairs(prims, d, dl, d, dl, w, h);
}

void CbYCrToYuv2(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Ycc422ToYuv2Line<CbFirst>, d, dl, s, sl, w, h);
}
void YuyvToYuv2(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Ycc422ToYuv2Line<YFirst>, d, dl, s, sl, w, h);
}
void Yuv2ToCbYCr(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Yuv2ToYcc422Line<CbFirst>, d, dl, s, sl, w, h);
}
void Yuv2ToYuyv(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Yuv2ToYcc422Line<YFirst>, d, dl, s, sl, w, h);
}

void Yuv2ToBgra(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    const int tl = 2 * w;
    ImageScratch tmp(static_cast<size_t>(tl) * static_cast<size_t>(h));
    if (!tmp.get())
        return;
    Yuv2ToCbYCr(prims, tmp.get(), tl, s, sl, w, h);
    CbYCrToBgra(prims, d, dl, tmp.get(), tl, w, h);
}

void BgraToYuv2(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    const int tl = 2 * w;
    ImageScratch tmp(static_cast<size_t>(tl) * static_cast<size_t>(h));
    if (!tmp.get())
        return;
    BgraToCbYCr(prims, tmp.get(), tl, s, sl, w, h);
    CbYCrToYuv2(prims, d, dl, tmp.get(), tl, w, h);
}

void V210ToCbYCr(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(V210ToYcc422Line<CbFirst>, d, dl, s, sl, w, h);
}
void V210ToYuyv(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(V210ToYcc422Line<YFirst>, d, dl, s, sl, w, h);
}
void CbYCrToV210(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Ycc422ToV210Line<CbFirst>, d, dl, s, sl, w, h);
}
void YuyvToV210(DynlibIpp*, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    RunRows(Ycc422ToV210Line<YFirst>, d, dl, s, sl, w, h);
}

void V210ToBgra(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    if (!Entry<SizeAlphaFn>(prims, DynlibIpp::kCbYCr422ToBGR_8u_C2C4R)) {
        RunRows(V210ToBgraLine, d, dl, s, sl, w, h);
        return;
    }
    const int tl = 2 * w;
    ImageScratch tmp(static_cast<size_t>(tl) * static_cast<size_t>(h));
    if (!tmp.get())
        return;
    V210ToCbYCr(prims, tmp.get(), tl, s, sl, w, h);
    CbYCrToBgra(prims, d, dl, tmp.get(), tl, w, h);
}

void BgraToV210(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    const int tl = 2 * w;
    ImageScratch tmp(static_cast<size_t>(tl) * static_cast<size_t>(h));
    if (!tmp.get())
        return;
    BgraToCbYCr(prims, tmp.get(), tl, s, sl, w, h);
    CbYCrToV210(prims, d, dl, tmp.get(), tl, w, h);
}

}  // namespace imageroutines
