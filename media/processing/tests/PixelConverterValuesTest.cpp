// What the converters compute, case by case: table entries, the worked
// pixel examples, row tails, the BT.601/BT.709 decode tables, the 10-bit
// RGB word in both byte orders, the frame runners' band split, the camera
// raw functions, the bilinear scaler and the block copy.
#include "media/processing/converters/ConverterRegistry.h"
#include "media/processing/converters/ConverterTables.h"
#include "media/processing/converters/PixelConverters.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <vector>

using namespace zavconv;

namespace {

using Bytes = std::vector<uint8_t>;

class ValuesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SSE_Initialize(), 1); }
};

uint32_t word(const Bytes& b, int i) {
    uint32_t v;
    std::memcpy(&v, b.data() + 4 * i, 4);
    return v;
}
int field(uint32_t w, int i) { return (w >> (10 * i)) & 1023; }
Bytes u16s(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x)), b.push_back(static_cast<uint8_t>(x >> 8));
    return b;
}
Bytes floats(std::initializer_list<float> v) {
    Bytes b(4 * v.size());
    std::memcpy(b.data(), v.begin(), b.size());
    return b;
}
// A v210 group from twelve samples in stream order.
Bytes v210Group(const int* s) {
    Bytes b(16);
    for (int k = 0; k < 4; ++k) {
        const uint32_t w = s[3 * k] | s[3 * k + 1] << 10 | s[3 * k + 2] << 20;
        std::memcpy(b.data() + 4 * k, &w, 4);
    }
    return b;
}

TEST_F(ValuesTest, TableEntries) {
    const Lanes& r = Encode8Tables601.R0[255];
    EXPECT_EQ(r.v[0], 0.0f);
    EXPECT_NEAR(r.v[1], 112.0f, 1e-4);
    EXPECT_NEAR(r.v[2], 65.48f, 1e-2);
    EXPECT_NEAR(r.v[3], -37.80f, 1e-2);
    for (float v : Decode8Tables.Y[16].v) EXPECT_EQ(v, 0.0f);
    // The true BT.709 and BT.601 decode factors (green from Cb 0.2132 and
    // 0.3918 per unit; the 10-bit BT.601 set is no longer zero).
    EXPECT_NEAR(Decode8Tables709.Cb[129].v[kDecG], -0.2132f, 1e-3);
    EXPECT_NEAR(Decode8Tables709.Cr[129].v[kDecR], 1.7927f, 1e-3);
    EXPECT_NEAR(Decode8Tables.Cb[129].v[kDecG], -0.3918f, 1e-3);
    EXPECT_NEAR(Decode10Tables709.Cb[516].v[kDecG], -0.2132f, 1e-3);
    EXPECT_NEAR(Decode10Tables601.Cr[516].v[kDecR], 1.5960f, 1e-3);
    EXPECT_NEAR(Decode10Tables601.Y[940].v[kDecB], 254.9998f, 1e-3);
}

TEST_F(ValuesTest, EncodePairs) {
    Bytes out(4);
    const Bytes bw = {0, 0, 0, 255, 255, 255, 255, 255};
    SSE_BGRA8_To_CbYCrY8_601(out.data(), bw.data(), 2);
    EXPECT_EQ(out, (Bytes{128, 16, 128, 235}));
    const Bytes red = {0, 0, 255, 0, 0, 0, 255, 0};
    SSE_BGRA8_To_CbYCrY8_709(out.data(), red.data(), 2);
    EXPECT_EQ(out, (Bytes{102, 63, 240, 63}));

    Bytes v(16);
    const Bytes white(24, 255);
    SSE_ARGB8_To_v210_709(v.data(), white.data(), 6);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) {
            const int n = 3 * k + i;  // stream order: Cb Y Cr Y ...
            EXPECT_EQ(field(word(v, k), i), n % 2 ? 940 : 512) << n;
        }
    // Float and 16-bit sources are limited before they index the tables.
    Bytes a(4), b(4);
    const Bytes f1 = floats({1.5f, -0.2f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f});
    const Bytes f2 = floats({1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f});
    SSE_FRGB_To_CbYCrY8_601(a.data(), f1.data(), 2);
    SSE_FRGB_To_CbYCrY8_601(b.data(), f2.data(), 2);
    EXPECT_EQ(a, b);
    const Bytes w1 = u16s({0, 40000, 0, 0, 0, 40000, 0, 0}), w2 = u16s({0, 32767, 0, 0, 0, 32767, 0, 0});
    SSE_A64B_To_CbYCrY8_709(a.data(), w1.data(), 2);
    SSE_A64B_To_CbYCrY8_709(b.data(), w2.data(), 2);
    EXPECT_EQ(a, b);
}

TEST_F(ValuesTest, RowTails) {
    Bytes src(7 * 4, 100), out(16, 0xEE);
    SSE_BGRA8_To_CbYCrY8_601(out.data(), src.data(), 7);
    EXPECT_EQ(out[11], 102);  // grey 100: 16 + 100 x 219/255
    EXPECT_EQ(out[12], 0xEE) << "the seventh pixel is dropped";

    // v210 tails at every width, also 2048 and beyond (they used to keep
    // stale pixels there).
    for (int w : {1280, 2050, 4096}) {
        Bytes rgb(4 * w, 0), dst(RowBytes(RowFormat::V210, w) + 16, 0xEE);
        for (int i = 0; i < w; ++i) rgb[4 * i + 2] = 255;  // red
        SSE_BGRA8_To_v210_709(dst.data(), rgb.data(), w);
        const int g = w / 6, r = w % 6;
        const int written = r == 1 ? 4 : r <= 3 ? 8 : 12;
        EXPECT_EQ(field(word(dst, 4 * g), 1), field(word(dst, 0), 1)) << "tail Y0 converted at width " << w;
        EXPECT_NE(dst[16 * g + written - 1], 0xEE) << w;
        EXPECT_EQ(dst[16 * g + written], 0xEE) << w;
    }
    // Width 1280: words 0 and 1 of the last group; Cb2 and Y2 from zeros.
    Bytes rgb(4 * 1280, 255), dst(RowBytes(RowFormat::V210, 1280), 0);
    SSE_BGRA8_To_v210_709(dst.data(), rgb.data(), 1280);
    EXPECT_EQ(field(word(dst, 4 * 213 + 1), 1), 512);
    EXPECT_EQ(field(word(dst, 4 * 213 + 1), 2), 64);
    EXPECT_EQ(field(word(dst, 4 * 213 + 1), 0), 940);
}

TEST_F(ValuesTest, Decode) {
    Bytes out(8);
    const Bytes pair = {128, 16, 128, 235};
    SSE_CbYCrY8_601_To_BGRA8(out.data(), pair.data(), 2);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 255, 255, 255, 255, 255}));
    const Bytes red = {90, 81, 240, 81};
    SSE_CbYCrY8_601_To_RGBA8(out.data(), red.data(), 2);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{254, 0, 0, 255}));
    // BT.709 decode of BT.709 red (Y 63, Cb 102, Cr 240) is red, which the
    // BT.601 values in the 709 table used to miss.
    const Bytes red709 = {102, 63, 240, 63};
    SSE_CbYCrY8_709_To_BGRA8(out.data(), red709.data(), 2);
    EXPECT_NEAR(out[2], 255, 1);
    EXPECT_LE(out[1], 1);
    EXPECT_LE(out[0], 1);

    Bytes px(24);
    int g[12];
    for (int i = 0; i < 12; ++i) g[i] = i % 2 ? 940 : 512;
    SSE_v210_709_To_BGRA8(px.data(), v210Group(g).data(), 6);
    // Video white is full white (the float sums gave 254.9998, truncated to 254).
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Bytes(px.begin() + 4 * i, px.begin() + 4 * i + 4), (Bytes{255, 255, 255, 255}));
    for (int i = 0; i < 12; ++i) g[i] = i % 2 ? 500 : (i % 4 == 2 ? 960 : 512);
    SSE_v210_709_To_RGBA8(px.data(), v210Group(g).data(), 6);
    EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), (Bytes{255, 67, 126, 255}));
    // A chroma sample of 1023 counts as 960.
    Bytes px2(24);
    for (int i = 0; i < 12; ++i) g[i] = i % 2 ? 500 : (i % 4 == 2 ? 1023 : 512);
    SSE_v210_709_To_RGBA8(px2.data(), v210Group(g).data(), 6);
    EXPECT_EQ(px, px2);
    // SD v210 decodes to colour, not black: BT.601 red.
    for (int i = 0; i < 12; ++i) g[i] = i % 2 ? 4 * 81 : (i % 4 == 2 ? 960 : 4 * 90);
    SSE_v210_601_To_RGBA8(px.data(), v210Group(g).data(), 6);
    EXPECT_GE(px[0], 250);
    EXPECT_LE(px[1], 2);
    // A v210 row of width 1280 writes 1280 pixels; half resolution half.
    Bytes row(RowBytes(RowFormat::V210, 1280), 0), dst(4 * 1281, 0xEE);
    SSE_v210_709_To_BGRA8(dst.data(), row.data(), 1280);
    EXPECT_EQ(dst[4 * 1280 - 1], 255);
    EXPECT_EQ(dst[4 * 1280], 0xEE);
    Bytes dpx(RowBytes(RowFormat::V210, 1920), 0), half(4 * 961, 0xEE);
    SSE_DPX_LE_CbYCrY10_709_To_BGRA8_HalfRes(half.data(), dpx.data(), 1920);
    EXPECT_EQ(half[4 * 960 - 1], 255);
    EXPECT_EQ(half[4 * 960], 0xEE);
}

TEST_F(ValuesTest, TenBitRgbWord) {
    Bytes out(4);
    const Bytes px = {255, 128, 0, 7};
    SSE_RGBA8_To_DPX_BE(out.data(), px.data(), 1);
    EXPECT_EQ(out, (Bytes{0xFF, 0x20, 0x00, 0x00}));
    SSE_RGBA8_To_DPX_LE(out.data(), px.data(), 1);
    EXPECT_EQ(out, (Bytes{0x00, 0x00, 0x20, 0xFF}));
    Bytes bgra(4);
    const Bytes be = {0xFF, 0x20, 0x00, 0x00};
    SSE_DPX_BGRA8_BE(bgra.data(), be.data(), 1);
    EXPECT_EQ(bgra, (Bytes{0, 128, 255, 255}));
    Bytes two(8);
    const Bytes a64 = u16s({0, 32767, 0, 0, 0, 0, 0, 32767});
    SSE_A64B_To_DPX_LE(two.data(), a64.data(), 2);
    EXPECT_EQ(word(two, 0), 1023u << 22);
    EXPECT_EQ(word(two, 1), 1023u << 2);
    // Half resolution: two blocks of eight, the last four pixels ignored.
    Bytes src(4 * 20, 0), dst(4 * 9, 0xEE);
    SSE_DPX_LE_To_BGRA8_HalfRes(dst.data(), src.data(), 20);
    EXPECT_EQ(dst[4 * 8 - 1], 255);
    EXPECT_EQ(dst[4 * 8], 0xEE);
    // The DPX to 2vuy converters read the top bits of R, G and B in their
    // own fields: a DPX red pixel encodes like an 8-bit red one.
    const uint32_t redWord = 1020u << 22;
    Bytes dpxRed(8), le(4), ref(4);
    std::memcpy(dpxRed.data(), &redWord, 4);
    std::memcpy(dpxRed.data() + 4, &redWord, 4);
    SSE_DPX_LE_To_CbYCrY8_709(le.data(), dpxRed.data(), 2);
    const Bytes red8 = {0, 0, 255, 0, 0, 0, 255, 0};
    SSE_BGRA8_To_CbYCrY8_709(ref.data(), red8.data(), 2);
    EXPECT_EQ(le, ref);
    Bytes v1(16), v2(16);
    Bytes dpx6(24);
    for (int i = 0; i < 6; ++i) std::memcpy(dpx6.data() + 4 * i, &redWord, 4);
    SSE_DPX_LE_To_v210_709(v1.data(), dpx6.data(), 6);
    Bytes red6(24, 0);
    for (int i = 0; i < 6; ++i) red6[4 * i + 2] = 255;
    SSE_BGRA8_To_v210_709(v2.data(), red6.data(), 6);
    EXPECT_EQ(v1, v2);
    // RGB48 into v210 scales its 16-bit words (a full-scale word no longer
    // indexes past the table).
    const Bytes rgb48 = u16s({65280, 0, 0, 65280, 0, 0, 65280, 0, 0, 65280, 0, 0, 65280, 0, 0, 65280, 0, 0});
    Bytes v3(16);
    SSE_RGB48_LE_To_v210_709(v3.data(), rgb48.data(), 6);
    Bytes full(24, 0);
    for (int i = 0; i < 6; ++i) full[4 * i + 2] = 255;
    SSE_BGRA8_To_v210_709(v2.data(), full.data(), 6);
    EXPECT_EQ(v3, v2);
}

TEST_F(ValuesTest, ChannelOrderAndDepth) {
    Bytes o(4);
    const Bytes argb = {1, 2, 3, 4};
    SSE_ARGB8_To_RGBA8(o.data(), argb.data(), 1);
    EXPECT_EQ(o, (Bytes{2, 3, 4, 1}));
    const Bytes rgba = {2, 3, 4, 1};
    SSE_RGBA8_To_ARGB8(o.data(), rgba.data(), 1);
    EXPECT_EQ(o, (Bytes{1, 2, 3, 4}));
    Bytes two(8);
    const Bytes a64 = u16s({32767, 32767, 16384, 0, 32767, 32767, 16384, 0});
    SSE_A64B_To_RGBA8(two.data(), a64.data(), 2);
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 4), (Bytes{255, 128, 0, 255}));
    SSE_A64B_To_BGRA8(two.data(), a64.data(), 2);
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 4), (Bytes{0, 128, 255, 255}));
    const Bytes bgrf = floats({0.5f, 1.2f, -1.0f, 1.0f});
    SSE_BGRF_To_RGBA8(o.data(), bgrf.data(), 1);
    EXPECT_EQ(o, (Bytes{0, 255, 127, 255}));
    // 7 pixels: a block of four and a tail of three, nothing beyond.
    Bytes src(28), dst(32, 0xEE);
    for (int i = 0; i < 28; ++i) src[i] = static_cast<uint8_t>(i);
    SSE_ARGB8_To_BGRA8(dst.data(), src.data(), 7);
    EXPECT_EQ(dst[24], 27);
    EXPECT_EQ(dst[28], 0xEE);
    // RGB48 to BGRA takes the high bytes and writes opaque alpha.
    const Bytes rgb48 = u16s({0x1234, 0x5678, 0x9ABC});
    SSE_RGB48_LE_To_BGRA8(o.data(), rgb48.data(), 1);
    EXPECT_EQ(o, (Bytes{0x9A, 0x56, 0x12, 255}));
}

TEST_F(ValuesTest, TwoVuyToV210) {
    Bytes src(16), dst(32, 0xEE);
    for (int i = 0; i < 16; ++i) src[i] = static_cast<uint8_t>(10 + i);
    SSE_CbYCrY8_To_v210(dst.data(), src.data(), 8);
    EXPECT_EQ(word(dst, 0), 40u | 44u << 10 | 48u << 20);
    EXPECT_EQ(word(dst, 4), 88u | 92u << 10 | 96u << 20);
    EXPECT_EQ(word(dst, 5), 100u);  // Y1 from pixel 7; Cb2 and Y2 beyond the row: 0
    EXPECT_EQ(dst[24], 0xEE);
    // A tail of four pixels now also writes Y3 (word 2).
    Bytes s4(20, 20), d4(32, 0xEE);
    SSE_CbYCrY8_To_v210(d4.data(), s4.data(), 10);
    EXPECT_EQ(field(word(d4, 6), 1), 80);
    EXPECT_EQ(d4[28], 0xEE);
}

TEST_F(ValuesTest, WithMaxcoresAndHalfRes) {
    const int procs = omp_get_num_procs();
    EXPECT_EQ(SSE_Initialize_WithMaxcores(0), 1);
    EXPECT_EQ(SSE_QueryCoreCount(), 1);
    SSE_Initialize_WithMaxcores(-3);
    EXPECT_EQ(SSE_QueryCoreCount(), 1);
    // Raising the count again after lowering it works.
    SSE_Initialize_WithMaxcores(4);
    EXPECT_EQ(SSE_QueryCoreCount(), procs < 4 ? procs : 4);
    SSE_Initialize_WithMaxcores(procs + 5);
    EXPECT_EQ(SSE_QueryCoreCount(), procs);

    // The band split itself and the rows each thread converts are held by
    // PixelConverterFramePoolTest.cpp.

    // Half resolution with height 7: source rows 0, 2, 4 into rows 0, 1, 2.
    std::vector<int> src = {0, 1, 2, 3, 4, 5, 6}, dst(4, -1);
    struct Copy {
        static void row(void* d, const void* s, int) { *static_cast<int*>(d) = *static_cast<const int*>(s); }
    };
    SSE_Frame_HalfRes(&Copy::row, dst.data(), sizeof(int), src.data(), sizeof(int), 1, 7);
    EXPECT_EQ(dst, (std::vector<int>{0, 2, 4, -1}));
    SSE_Initialize_WithMaxcores(procs);
}

TEST_F(ValuesTest, CheckedFramesRefuseShortRows) {
    const ConverterInfo* c = FindConverter("SSE_BGRA8_To_v210_709");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FindConverter("SSE_Nothing"), nullptr);
    Bytes src(4 * 1920 * 2), dst(5120 * 2);
    EXPECT_TRUE(ConvertFrame(*c, dst.data(), 5120, dst.size(), src.data(), 4 * 1920, src.size(), 1920, 2));
    EXPECT_FALSE(ConvertFrame(*c, dst.data(), 5120, dst.size(), src.data(), 4 * 1919, src.size(), 1920, 2));
    EXPECT_FALSE(ConvertFrame(*c, dst.data(), 5119, dst.size(), src.data(), 4 * 1920, src.size(), 1920, 2));
    EXPECT_FALSE(ConvertFrame(*c, dst.data(), 5120, dst.size(), src.data(), 4 * 1920, src.size() - 1, 1920, 2));
    EXPECT_FALSE(ConvertFrame(*c, dst.data(), 5120, dst.size(), src.data(), 4 * 1920, src.size(), 1920, 3));
    EXPECT_FALSE(ConvertFrame(*c, nullptr, 5120, dst.size(), src.data(), 4 * 1920, src.size(), 1920, 2));
    EXPECT_FALSE(ConvertFrame(*c, dst.data(), 5120, dst.size(), src.data(), 4 * 1920, src.size(), -1, 2));
    EXPECT_EQ(RowBytes(RowFormat::V210, 1920), 5120);
    EXPECT_EQ(RowBytes(RowFormat::V210, 1921), 5136);
}

TEST_F(ValuesTest, MemcpyAnyAlignment) {
    Bytes src(16464 + 7), dst(16464 + 7, 0);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 31);
    for (int a = 0; a < 4; ++a) {
        std::fill(dst.begin(), dst.end(), 0);
        SSE_Memcpy(dst.data() + a, src.data() + 3 - a % 4, 16464);
        EXPECT_EQ(0, std::memcmp(dst.data() + a, src.data() + 3 - a % 4, 16464));
        EXPECT_EQ(dst[a + 16464], 0);
    }
    SSE_Memcpy(dst.data(), src.data(), 0);
    SSE_Memcpy(dst.data(), src.data(), -5);
}

}  // namespace
