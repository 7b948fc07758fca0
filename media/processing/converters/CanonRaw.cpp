// Camera raw frames (10-bit Bayer samples, three to a word): repacking from
// the line-aligned to the packed form, and the 8-bit BGRA previews (half
// resolution and nearest pixel at any size). Frames of any other size are
// left alone.
#include "media/processing/converters/PixelConverters.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kRawLines = 2178;
constexpr int kFirstLine = 10, kFirstSample = 12;

uint32_t ld32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool rawWidth(int w) { return w == 3860 || w == 4116; }

// Top eight bits of stream sample n.
int top8(const uint8_t* frame, int64_t n) {
    const uint32_t w = ld32(frame + 4 * (n / 3));
    return static_cast<int>((w >> (4 + 10 * (n % 3))) & 255);
}

void put4(uint8_t* q, int b, int g, int r) {
    q[0] = static_cast<uint8_t>(b);
    q[1] = static_cast<uint8_t>(g);
    q[2] = static_cast<uint8_t>(r);
    q[3] = 255;
}

void nearest(void* dst, int y, int dstWidth, int dstHeight, const void* src, int srcWidth, int srcHeight) {
    if (srcHeight != kRawLines || !rawWidth(srcWidth) || dstWidth <= 0 || dstHeight <= 0) return;
    const uint8_t* f8 = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const int A = srcWidth - 20;
    // Destination row to raw line: row 100 of 720 gives 3 * 100 + 10 = 310.
    const int f = static_cast<int>(2160.0f / static_cast<float>(dstHeight) * static_cast<float>(y) + 10.0f);
    const int h = f + 1 >= kRawLines ? kRawLines - 1 : f + 1;
    const int64_t L = static_cast<int64_t>(srcWidth) * f, M = static_cast<int64_t>(srcWidth) * h;
    const float step = static_cast<float>(A) / static_cast<float>(dstWidth);
    float x = static_cast<float>(kFirstSample);
    for (int i = 0; i < dstWidth; ++i, x += step) {
        const int o = static_cast<int>(x);
        const int l0 = top8(f8, L + o), l1 = top8(f8, L + o + 1), m0 = top8(f8, M + o), m1 = top8(f8, M + o + 1);
        int r, g, b;
        // Even lines alternate R, G and odd lines G, B, so the 2x2 block at (f, o) holds all three
        // colours wherever it starts; the parities of f and o tell which corner is which. One of
        // the two greens is used.
        if (f % 2 == 0) {
            if (o % 2 == 0) r = l0, g = l1, b = m1;
            else r = l1, g = l0, b = m0;
        } else {
            if (o % 2 == 0) r = m0, g = l0, b = l1;
            else r = m1, g = l1, b = l0;
        }
        put4(d + 4 * i, b, g, r);
    }
}

}  // namespace

extern "C" {

// One call handles three lines. At 4116 a line fills 1372 whole words, so both forms are equal. At
// 3860 an aligned line takes 1287 words with one slot unused, while three packed lines share 3860
// words. dst must not overlap src.
void SSE_CanonAligned_to_CanonRaw(void* dst, const void* src, int width) {
    if (width == 4116) {
        SSE_Memcpy(dst, src, 16464);
        return;
    }
    if (width != 3860) return;
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    // Line 0 keeps its place: its first 1286 words are copied whole.
    std::memcpy(d, s, 1286 * 4);
    // put() ORs into its word, so the rest must start at zero and each slot be written once.
    std::memset(d + 1286 * 4, 0, (3860 - 1286) * 4);
    auto put = [d](int slot, uint32_t v) {
        uint8_t* p = d + 4 * (slot / 3);
        st32(p, ld32(p) | v << (2 + 10 * (slot % 3)));
    };
    auto get = [s](int slot) { return (ld32(s + 4 * (slot / 3)) >> (2 + 10 * (slot % 3))) & 1023u; };
    put(3858, get(3858));
    put(3859, get(3859));
    // Lines 1 and 2 close the unused slot that ends each aligned line.
    for (int a = 1; a < 3; ++a)
        for (int n = 0; n < 3860; ++n) put(3860 * a + n, get(3861 * a + n));
}

void SSE_Frame_CanonAligned_to_CanonRaw(void* dst, const void* src, int width, int height) {
    // A row here is a group of three lines, hence the steps of 15440 and 15444 bytes and height /
    // 3.
    if (width == 3860)
        SSE_Frame(SSE_CanonAligned_to_CanonRaw, dst, 15440, src, 15444, width, height / 3);
    else if (width == 4116)
        SSE_Frame(SSE_CanonAligned_to_CanonRaw, dst, 16464, src, 16464, width, height / 3);
}

void SSE_Scale_CannonRaw_to_BGRA8_HalfRes(void* dst, int y, int dstWidth, int dstHeight, const void* src,
                                          int /*srcRowBytes*/, int srcWidth, int srcHeight) {
    if (srcHeight != kRawLines || !rawWidth(srcWidth) || dstHeight != 1080 || dstWidth <= 0) return;
    const uint8_t* f8 = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    // src is the start of the whole frame, not a row. The line is always even, so R, G and B have
    // fixed places in each 2x2 block.
    const int64_t L = static_cast<int64_t>(srcWidth) * (2 * y + kFirstLine), M = L + srcWidth;
    // Width 1000 gives 999 pixels from a 3860 source, and 1001, cut to 1000, from a 4116 one.
    // Pixels past count are left untouched.
    int count = 3 * (dstWidth / 3) + (srcWidth == 4116 ? 2 : 0);
    // Never past the destination row nor the picture's samples.
    const int most = (srcWidth - 20) / 2;
    if (count > dstWidth) count = dstWidth;
    if (count > most) count = most;
    for (int j = 0; j < count; ++j) {
        const int n = kFirstSample + 2 * j;
        put4(d + 4 * j, top8(f8, M + n + 1), top8(f8, L + n + 1), top8(f8, L + n));
    }
}

void SSE_Scale_CannonRaw_to_BGRA8_NearestPixel(void* dst, int y, int dstWidth, int dstHeight, const void* src,
                                               int /*srcRowBytes*/, int srcWidth, int srcHeight) {
    nearest(dst, y, dstWidth, dstHeight, src, srcWidth, srcHeight);
}

void SSE_Scale_CannonRaw_to_BGRA8_NearestPixel2(void* dst, int y, int dstWidth, int dstHeight, const void* src,
                                                int /*srcRowBytes*/, int srcWidth, int srcHeight) {
    nearest(dst, y, dstWidth, dstHeight, src, srcWidth, srcHeight);
}

}  // extern "C"
