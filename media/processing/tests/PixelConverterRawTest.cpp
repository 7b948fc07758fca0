// Camera raw repacking and previews, the bilinear scaler and its frame
// runner.
#include "media/processing/converters/PixelConverters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t ld(const Bytes& b, size_t word) {
    uint32_t v;
    std::memcpy(&v, b.data() + 4 * word, 4);
    return v;
}
int slot(const Bytes& b, size_t s) { return (ld(b, s / 3) >> (2 + 10 * (s % 3))) & 1023; }
void setSlot(Bytes& b, size_t s, uint32_t v) {
    uint32_t w = ld(b, s / 3);
    w = (w & ~(1023u << (2 + 10 * (s % 3)))) | v << (2 + 10 * (s % 3));
    std::memcpy(b.data() + 4 * (s / 3), &w, 4);
}

TEST(RawTest, RepackClosesTheUnusedSlots) {
    // Three aligned lines of 3860 samples: sample n of line a is 3a + n mod 1000.
    Bytes src(15444, 0), dst(15440, 0xEE);
    for (int a = 0; a < 3; ++a)
        for (int n = 0; n < 3860; ++n) setSlot(src, 3861 * a + n, (3 * a + n) % 1000);
    SSE_CanonAligned_to_CanonRaw(dst.data(), src.data(), 3860);
    for (int a = 0; a < 3; ++a)
        for (int n = 0; n < 3860; ++n) ASSERT_EQ(slot(dst, 3860 * a + n), (3 * a + n) % 1000) << a << " " << n;
    // Sample 0 of line 1 sits in slot 2 of word 1286, of line 2 in slot 1 of word 2573.
    EXPECT_EQ((ld(dst, 1286) >> 22) & 1023, 3u);
    EXPECT_EQ((ld(dst, 2573) >> 12) & 1023, 6u);
    // Whole frames: only the two raw widths are repacked.
    Bytes frame(15444 * 2, 1), out(15440 * 2, 0xEE);
    SSE_Frame_CanonAligned_to_CanonRaw(out.data(), frame.data(), 4000, 6);
    EXPECT_EQ(out, Bytes(15440 * 2, 0xEE));
    Bytes wide(16464 * 2), wout(16464 * 2, 0);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i * 13);
    SSE_Frame_CanonAligned_to_CanonRaw(wout.data(), wide.data(), 4116, 6);
    EXPECT_EQ(wout, wide);
}

// A raw frame whose red samples are all 1023 and the others 0.
Bytes redFrame(int W) {
    Bytes f(static_cast<size_t>(W) * 2178 / 3 * 4, 0);
    for (int L = 0; L < 2178; L += 2)
        for (int n = 0; n < W; n += 2) setSlot(f, static_cast<size_t>(W) * L + n, 1023);
    return f;
}

TEST(RawTest, PreviewsOfARedFrame) {
    for (int W : {3860, 4116}) {
        const Bytes f = redFrame(W);
        const int dw = W == 3860 ? 1920 : 2048;
        Bytes half(4 * dw * 1080, 0xEE);
        SSE_Frame_Scale(SSE_Scale_CannonRaw_to_BGRA8_HalfRes, half.data(), 4 * dw, dw, 1080, f.data(), 0, W, 2178);
        for (int i = 0; i < dw * 1080; i += 997)
            ASSERT_EQ(Bytes(half.begin() + 4 * i, half.begin() + 4 * i + 4), (Bytes{0, 0, 255, 255})) << W << " " << i;
        const int nw = W - 20;
        Bytes near(4 * nw * 4, 0xEE);
        // Four rows of the full-size preview: line y + 10, column 12 + i.
        for (int y = 0; y < 4; ++y)
            SSE_Scale_CannonRaw_to_BGRA8_NearestPixel(near.data() + 4 * nw * y, y, nw, 2160, f.data(), 0, W, 2178);
        for (int i = 0; i < nw * 4; i += 31) ASSERT_EQ(near[4 * i + 2], 255) << i;
        for (int i = 0; i < nw * 4; i += 31) ASSERT_EQ(near[4 * i], 0) << i;
        Bytes near2(near.size(), 0xEE);
        for (int y = 0; y < 4; ++y)
            SSE_Scale_CannonRaw_to_BGRA8_NearestPixel2(near2.data() + 4 * nw * y, y, nw, 2160, f.data(), 0, W, 2178);
        EXPECT_EQ(near, near2);
    }
    // Wrong sizes write nothing; a narrow destination is never overrun.
    const Bytes f = redFrame(4116);
    Bytes out(4 * 100, 0xEE);
    SSE_Scale_CannonRaw_to_BGRA8_HalfRes(out.data(), 0, 100, 1000, f.data(), 0, 4116, 2178);
    EXPECT_EQ(out, Bytes(4 * 100, 0xEE));
    SSE_Scale_CannonRaw_to_BGRA8_NearestPixel(out.data(), 0, 100, 1000, f.data(), 0, 4116, 2177);
    EXPECT_EQ(out, Bytes(4 * 100, 0xEE));
    Bytes narrow(4 * 101, 0xEE);
    SSE_Scale_CannonRaw_to_BGRA8_HalfRes(narrow.data(), 0, 100, 1080, f.data(), 0, 4116, 2178);
    EXPECT_EQ(narrow[4 * 100], 0xEE);
    EXPECT_EQ(narrow[4 * 99 + 3], 255);
}

TEST(RawTest, BilinearScaler) {
    const Bytes src = {0, 0, 0, 0, 200, 100, 0, 255};
    Bytes dst(16, 0xEE);
    SSE_Frame_Scale(SSE_Scale_BGRA_to_BGRA_Bilinear, dst.data(), 16, 4, 1, src.data(), 8, 2, 1);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[4], 100);
    EXPECT_EQ(dst[8], 200);
    EXPECT_EQ(dst[12], 200);
    EXPECT_EQ(dst[13], 100);
    EXPECT_EQ(dst[15], 255);
    // Same size is the identity.
    Bytes pic(4 * 7 * 5), same(pic.size());
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i * 29);
    SSE_Frame_Scale(SSE_Scale_BGRA_to_BGRA_Bilinear, same.data(), 28, 7, 5, pic.data(), 28, 7, 5);
    EXPECT_EQ(same, pic);
}

// The generic 4:2:2 decode with the caller's tables (float sums) comes within one code of the 2vuy
// BT.601 decoder (16-bit fixed point).
const float* gY;
const float* gCb;
const float* gCr;
TEST(RawTest, GenericDecodeWithinOneCodeOfTheTwoVuyDecoder) {
    ASSERT_EQ(SSE_Initialize(), 1);
    // The generic form reads its tables through the callback; give it a
    // private copy built like the BT.601 decode tables.
    static float y[256][4], cb[256][4], cr[256][4];
    for (int v = 0; v < 256; ++v) {
        const float yy = static_cast<float>(v - 16) * 1.0f * 1.1643835f, c = static_cast<float>(v - 128) * 1.0f;
        const float k = 2.2767856f;
        y[v][0] = 0, y[v][1] = yy, y[v][2] = yy, y[v][3] = yy;
        cb[v][0] = 0, cb[v][1] = (k * 0.886f) * c, cb[v][2] = (-(k * 0.886f * 0.19420783f)) * c, cb[v][3] = 0;
        cr[v][0] = 0, cr[v][1] = 0, cr[v][2] = (-(k * 0.701f * 0.50936967f)) * c, cr[v][3] = (k * 0.701f) * c;
    }
    gY = &y[0][0], gCb = &cb[0][0], gCr = &cr[0][0];
    struct Cb {
        static void tables(const float** a, const float** b, const float** c) { *a = gY, *b = gCb, *c = gCr; }
        static void unpack(const void* s, int* y0, int* cbv, int* y1, int* crv) {
            const uint8_t* p = static_cast<const uint8_t*>(s);
            *cbv = p[0], *y0 = p[1], *crv = p[2], *y1 = p[3];
        }
        static void pack(const int32_t* l, void* d) {
            uint8_t* q = static_cast<uint8_t*>(d);
            q[0] = static_cast<uint8_t>(l[1]), q[1] = static_cast<uint8_t>(l[2]), q[2] = static_cast<uint8_t>(l[3]),
            q[3] = static_cast<uint8_t>(l[0]);
        }
    };
    Bytes src(4 * 500);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 97 + i / 7);
    Bytes a(4 * 1000), b(4 * 1000);
    SSE_CbYCrY8_601_To_BGRA8(a.data(), src.data(), 1000);
    SSE_422_8_To_444_T(b.data(), src.data(), 1000, &Cb::tables, &Cb::unpack, &Cb::pack, 4, 4);
    // The 2vuy decoder works in 16-bit fixed point, the generic form sums
    // the float tables: within one code, alpha alike.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_LE(std::abs(a[i] - b[i]), i % 4 == 3 ? 0 : 1) << i;
}

}  // namespace
