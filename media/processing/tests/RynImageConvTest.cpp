// The image conversion module: the tables its first Open builds, the
// routes, copies and channel maps, conversions through an intermediate
// format, the primitive and own-code paths against the routines' formulas,
// the refused inputs, and ffmpeg decoding what the 4:2:2 encode wrote.
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynImageConv.h"

#include "ImageTestSupport.h"
#include "media/core/tests/FfmpegOracle.h"
#include "media/core/tests/TestSink.h"
#include "media/processing/image/ImageConvTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace imagetest;

namespace {

class RynImageConvTest : public PrimitivesParam {
protected:
    void SetUp() override
    {
        PrimitivesParam::SetUp();
        ASSERT_EQ(conv.Open(), OpenStatus());
        EXPECT_EQ(conv.primitives != nullptr, Present());
    }
    void TearDown() override
    {
        conv.Close();
        PrimitivesParam::TearDown();
    }
    // Converts a frame; returns the target's bytes (empty on failure).
    std::vector<uint8_t> Run(uint32_t from, int w, int h, const std::vector<uint8_t>& bytes, uint32_t to,
                             int* status = nullptr)
    {
        RynDataVideoImage src, dst;
        Make(src, from, w, h, bytes);
        dst.SetType64(RynDataVideoImage::kPixelFormat, to);
        const int s = conv.Do(&src, &dst);
        if (status)
            *status = s;
        return s == 0 ? Bytes(dst) : std::vector<uint8_t>();
    }
    RynImageConv conv;
};

std::vector<uint8_t> Random(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

int Clamp8(double v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : int(v));
}

}  // namespace

TEST_P(RynImageConvTest, RangeTablesMapFullAndVideoRange)
{
    ASSERT_TRUE(ImageConvTablesBuilt());
    const ImageConvTables& t = ImageConvTablesGet();
    EXPECT_EQ(t.LumaToNarrow[0], 16);
    EXPECT_EQ(t.LumaToNarrow[255], 235);
    EXPECT_EQ(t.ChromaToNarrow[0], 16);
    EXPECT_EQ(t.ChromaToNarrow[255], 240);
    EXPECT_EQ(t.LumaToFull[16], 0);
    EXPECT_EQ(t.LumaToFull[235], 255);
    EXPECT_EQ(t.ChromaToFullSigned[128], 0);
    EXPECT_EQ(t.rgbToYcc601[0][255], 65);   // trunc(255 x 0.2567882)
    EXPECT_EQ(t.rgbToYcc709[7][255], -101); // trunc(255 x -0.3989412)
    EXPECT_FLOAT_EQ(t.luma[16], 0.0f);
    EXPECT_FLOAT_EQ(t.cbToB[129], 2.017f);
}

TEST_P(RynImageConvTest, RoutinesGiveTheDocumentedValues)
{
    struct Case {
        const char* name;
        uint32_t from;
        int width;
        std::vector<uint8_t> in;
        uint32_t to;
        std::vector<uint8_t> out;
    } cases[] = {
        {"R10k to BGRA", F("R10k"), 1, {0xFF, 0xD5, 0x5A, 0xA8}, F("BGRA"), {170, 85, 255, 255}},
        {"r10k to BGRA", F("r10k"), 1, {0xA8, 0x5A, 0xD5, 0xFF}, F("BGRA"), {170, 85, 255, 255}},
        {"BGRA to R10k", F("BGRA"), 1, {16, 32, 48, 64}, F("R10k"), {0x30, 0x08, 0x01, 0x00}},
        {"BGRA to r10k", F("BGRA"), 1, {16, 32, 48, 64}, F("r10k"), {0x00, 0x01, 0x08, 0x30}},
        {"BGRA to b48r", F("BGRA"), 1, {16, 32, 48, 64}, F("b48r"), {0x00, 0x30, 0x00, 0x20, 0x00, 0x10}},
        {"B64A to BGRA", F("B64A"), 1, {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x10, 0, 0}, F("BGRA"), {255, 255, 32, 0}},
        {"BGRA to TEXT", F("BGRA"), 2, {0, 0, 0, 9, 255, 255, 255, 9}, F("TEXT"), {' ', '#'}},
        {"2vuy to yuv2", F("2vuy"), 2, {128, 16, 128, 235}, F("yuv2"), {0, 0, 255, 0}},
        {"yuv2 to 2vuy", F("yuv2"), 2, {0, 0, 255, 0}, F("2vuy"), {128, 16, 128, 235}},
        {"R10k to R10g copies", F("R10k"), 1, {1, 2, 3, 4}, F("R10g"), {1, 2, 3, 4}},
        {"R10k to r10k swaps", F("R10k"), 1, {1, 2, 3, 4}, F("r10k"), {4, 3, 2, 1}},
        {"2vuy to 2vuy copies", F("2vuy"), 2, {1, 2, 3, 4}, F("2vuy"), {1, 2, 3, 4}},
        {"UYVY to 2vuy copies", F("UYVY"), 2, {1, 2, 3, 4}, F("2vuy"), {1, 2, 3, 4}},
        {"2vuy to YUY2 swaps", F("2vuy"), 2, {1, 2, 3, 4}, F("YUY2"), {2, 1, 4, 3}},
        {"rgb to BGRA maps", F("rgb "), 2, {10, 20, 30, 40, 50, 60}, F("BGRA"), {30, 20, 10, 255, 60, 50, 40, 255}},
        {"ARGB to BGRA maps", F("ARGB"), 1, {1, 2, 3, 4}, F("BGRA"), {4, 3, 2, 1}},
        {"BGRA to 24BG maps", F("BGRA"), 1, {1, 2, 3, 4}, F("24BG"), {1, 2, 3}},
        {"24BG to rgb maps", F("24BG"), 1, {1, 2, 3}, F("rgb "), {3, 2, 1}},
        {"BGRA to B64A", F("BGRA"), 1, {1, 2, 3, 4}, F("B64A"), {255, 0, 0xFE, 1, 0xFD, 2, 0xFC, 3}},
        {"FRGB to BGRA", F("FRGB"), 1, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x40}, F("BGRA"),
         {255, 0, 127, 255}},
        {"A64B to r10k", F("A64B"), 1, {0, 0, 0, 0x80, 0x00, 0x10, 0, 0}, F("r10k"), {0x00, 0x00, 0xC8, 0xFF}},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::vector<uint8_t> out = Run(c.from, c.width, 1, c.in, c.to, &status);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
}

TEST_P(RynImageConvTest, TenBitRgbLinesMatchPixelByPixel)
{
    // 37 pixels: four blocks of eight through the vector path, five alone.
    const int w = 37, h = 3;
    const std::vector<uint8_t> bgra = Random(size_t(4 * w * h), 31);
    const std::vector<uint8_t> be = Run(F("BGRA"), w, h, bgra, F("R10k"));
    const std::vector<uint8_t> le = Run(F("BGRA"), w, h, bgra, F("r10g"));
    ASSERT_EQ(be.size(), bgra.size());
    ASSERT_EQ(le.size(), bgra.size());
    for (int p = 0; p < w * h; ++p) {
        const uint8_t* s = &bgra[size_t(4 * p)];
        const uint32_t word = (uint32_t(s[2]) << 24) | (uint32_t(s[1]) << 14) | (uint32_t(s[0]) << 4);
        const uint8_t* b = &be[size_t(4 * p)];
        const uint8_t* l = &le[size_t(4 * p)];
        ASSERT_EQ(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3], word) << p;
        ASSERT_EQ(uint32_t(l[3]) << 24 | uint32_t(l[2]) << 16 | uint32_t(l[1]) << 8 | l[0], word) << p;
    }
    // And back: the top eight bits of each component, alpha 255.
    std::vector<uint8_t> expect = bgra;
    for (size_t i = 3; i < expect.size(); i += 4)
        expect[i] = 255;
    EXPECT_EQ(Run(F("R10k"), w, h, be, F("BGRA")), expect);
    EXPECT_EQ(Run(F("r10g"), w, h, le, F("BGRA")), expect);
}

TEST_P(RynImageConvTest, PairsWithoutARouteGoThroughTheFirstFormatThatServes)
{
    const int w = 12, h = 3;
    const std::vector<uint8_t> yuv = Random(size_t(2 * w * h), 5);
    // '2vuy' to 'R10k' equals '2vuy' to 'BGRA' then 'BGRA' to 'R10k'.
    const std::vector<uint8_t> bgra = Run(F("2vuy"), w, h, yuv, F("BGRA"));
    EXPECT_EQ(Run(F("2vuy"), w, h, yuv, F("R10k")), Run(F("BGRA"), w, h, bgra, F("R10k")));
    // 'yuv2' to 'v210' goes through 'BGRA', not '2vuy'.
    const std::vector<uint8_t> viaBgra = Run(F("BGRA"), w, h, Run(F("yuv2"), w, h, yuv, F("BGRA")), F("v210"));
    EXPECT_EQ(Run(F("yuv2"), w, h, yuv, F("v210")), viaBgra);
    // Nothing serves 'TEXT' as a source.
    int status = 0;
    Run(F("TEXT"), w, h, Random(size_t(w * h), 1), F("BGRA"), &status);
    EXPECT_EQ(status, 3);
}

TEST_P(RynImageConvTest, DecodeAndEncodeFollowTheTables)
{
    // 2vuy to BGRA (BT.601 float tables); the primitive may round where
    // our code truncates: within 2. The SD encode primitive within 3.
    const int w = 64, h = 8;
    const std::vector<uint8_t> yuv = Random(size_t(2 * w * h), 11);
    const std::vector<uint8_t> bgra = Run(F("2vuy"), w, h, yuv, F("BGRA"));
    ASSERT_EQ(bgra.size(), size_t(4 * w * h));
    const int tolerance = Present() ? 2 : 0;
    int worst = 0;
    for (int p = 0; p < w * h; p += 2) {
        const uint8_t* s = &yuv[size_t(2 * p)];
        for (int k = 0; k < 2; ++k) {
            const float y = float(s[1 + 2 * k] - 16) * 1.164f;
            const int r = Clamp8(y + float(s[2] - 128) * 1.596f);
            const int g = Clamp8(y - float(s[2] - 128) * 0.813f - float(s[0] - 128) * 0.39f);
            const int b = Clamp8(y + float(s[0] - 128) * 2.017f);
            const uint8_t* o = &bgra[size_t(4 * (p + k))];
            worst = std::max({worst, std::abs(o[0] - b), std::abs(o[1] - g), std::abs(o[2] - r)});
            EXPECT_EQ(o[3], 255);
        }
    }
    EXPECT_LE(worst, tolerance);

    // BGRA to 2vuy: HD frames always take our BT.709 code; SD frames the
    // BT.601 primitive when present.
    for (int height : {576, 578}) {
        const std::vector<uint8_t> rgb = Random(size_t(4 * 16 * height), 13);
        const std::vector<uint8_t> out = Run(F("BGRA"), 16, height, rgb, F("2vuy"));
        ASSERT_EQ(out.size(), size_t(2 * 16 * height));
        const bool hd = height > 576;
        const double* k = hd ? (const double[9]){0.18258432, 0.61423135, 0.06200784, -0.10064314, -0.33857256,
                                                 0.4392157, 0.4392157, -0.3989412, -0.04027451}
                             : (const double[9]){0.2567882, 0.5041294, 0.0979059, -0.1482235, -0.2909922, 0.4392157,
                                                 0.4392157, -0.3677882, -0.0714275};
        const auto t = [](int v, double c) { return int(v * c); };
        int worstEnc = 0;
        for (int p = 0; p < 16 * height; p += 2) {
            const uint8_t* a = &rgb[size_t(4 * p)];
            const uint8_t* b = a + 4;
            const int y0 = Clamp8(16 + t(a[2], k[0]) + t(a[1], k[1]) + t(a[0], k[2]));
            const int y1 = Clamp8(16 + t(b[2], k[0]) + t(b[1], k[1]) + t(b[0], k[2]));
            const int cb = Clamp8(128 + t(a[2], k[3]) + t(a[1], k[4]) + t(a[0], k[5]));
            const int cr = Clamp8(128 + t(a[2], k[6]) + t(a[1], k[7]) + t(a[0], k[8]));
            const uint8_t* o = &out[size_t(2 * p)];
            worstEnc = std::max({worstEnc, std::abs(o[1] - y0), std::abs(o[3] - y1)});
            // The primitive averages the pair's chroma: compare ours exactly.
            if (hd || !Present()) {
                EXPECT_EQ(o[0], cb);
                EXPECT_EQ(o[2], cr);
            }
        }
        EXPECT_LE(worstEnc, (hd || !Present()) ? 0 : 3) << height;
    }
}

TEST_P(RynImageConvTest, V210PartialGroupsAndWidenedRows)
{
    // 1,280 pixels: 213 whole groups and two pixels; the row is widened.
    const int w = 1280;
    std::vector<uint8_t> yuv(size_t(2 * w));
    for (int i = 0; i < w; ++i) {
        yuv[size_t(2 * i)] = uint8_t(100 + (i & 1) * 20);  // Cb / Cr
        yuv[size_t(2 * i + 1)] = uint8_t(i & 0xFF);        // Y
    }
    const std::vector<uint8_t> v210 = Run(F("2vuy"), w, 1, yuv, F("v210"));
    ASSERT_EQ(v210.size(), 3456u);
    const auto word = [&](int n) {
        return uint32_t(v210[size_t(4 * n)]) | uint32_t(v210[size_t(4 * n + 1)]) << 8 |
               uint32_t(v210[size_t(4 * n + 2)]) << 16 | uint32_t(v210[size_t(4 * n + 3)]) << 24;
    };
    // Word 852: Cb0 Y0 Cr0 of pixels 1278/1279; word 853: Y1 alone.
    EXPECT_EQ(word(852), (100u << 2) | (uint32_t(1278 & 0xFF) << 12) | (120u << 22));
    EXPECT_EQ(word(853), uint32_t(1279 & 0xFF) << 2);
    // And back: every pixel, the partial group included.
    EXPECT_EQ(Run(F("v210"), w, 1, v210, F("2vuy")), yuv);
    const std::vector<uint8_t> yuy2 = Run(F("v210"), w, 1, v210, F("YUY2"));
    ASSERT_EQ(yuy2.size(), yuv.size());
    EXPECT_EQ(yuy2[0], yuv[1]);
    EXPECT_EQ(yuy2[1], yuv[0]);
}

TEST_P(RynImageConvTest, Yv12WorksWithOrWithoutThePrimitive)
{
    const int w = 8, h = 4;
    std::vector<uint8_t> yuv = Random(size_t(2 * w * h), 21);
    const std::vector<uint8_t> planar = Run(F("2vuy"), w, h, yuv, F("YV12"));
    ASSERT_EQ(planar.size(), size_t(2 * w * h));
    // Y plane, then Cr and Cb planes; chroma is the rounded mean of a line pair.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(planar[size_t(y * w + x)], yuv[size_t(y * 2 * w + 2 * x + 1)]);
    const size_t cr = size_t(w * h), cb = cr + size_t(w * h / 4);
    for (int j = 0; j < h / 2; ++j)
        for (int i = 0; i < w / 2; ++i) {
            const uint8_t* a = &yuv[size_t(2 * j * 2 * w + 4 * i)];
            const uint8_t* b = a + 2 * w;
            EXPECT_EQ(planar[cb + size_t(j * w / 2 + i)], (a[0] + b[0] + 1) >> 1);
            EXPECT_EQ(planar[cr + size_t(j * w / 2 + i)], (a[2] + b[2] + 1) >> 1);
        }
    // Back to 4:2:2: luma unchanged, each chroma line repeated for its pair.
    const std::vector<uint8_t> back = Run(F("YV12"), w, h, planar, F("2vuy"));
    ASSERT_EQ(back.size(), yuv.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(back[size_t(y * 2 * w + 2 * x + 1)], yuv[size_t(y * 2 * w + 2 * x + 1)]);
    EXPECT_EQ(back[0], planar[cb]);
    EXPECT_EQ(back[size_t(2 * w)], planar[cb]);
    // 'YV12' to 'BGRA' is the two steps through '2vuy'.
    EXPECT_EQ(Run(F("YV12"), w, h, planar, F("BGRA")), Run(F("2vuy"), w, h, back, F("BGRA")));
}

TEST_P(RynImageConvTest, PlanarCopiesTakeThePlanesNotLines)
{
    // A 'YV12' source whose row bytes are the luma width, as planar
    // producers set them: 'I420' (same layout) copies all three planes.
    const int w = 16, h = 6;
    const std::vector<uint8_t> planes = Random(size_t(w * h * 3 / 2), 17);
    RynDataVideoImage src, dst;
    Make(src, F("YV12"), w, h, planes, w);
    dst.SetType64(RynDataVideoImage::kPixelFormat, F("I420"));
    ASSERT_EQ(conv.Do(&src, &dst), 0);
    const std::vector<uint8_t> out = Bytes(dst);
    ASSERT_GE(out.size(), planes.size());
    EXPECT_TRUE(std::equal(planes.begin(), planes.end(), out.begin()));
    // One byte short of the planes: refused.
    RynDataVideoImage shortSrc;
    Make(shortSrc, F("YV12"), w, h, std::vector<uint8_t>(planes.begin(), planes.end() - 1), w);
    EXPECT_EQ(conv.Do(&shortSrc, &dst), 4);
}

TEST_P(RynImageConvTest, BayerFramesGiveTheirQuads)
{
    // 'C10s', 16 pixels x 1 line: line A (G, B), line B (R, G), 10 bits MSB first.
    const int w = 16;
    std::vector<uint16_t> lineA(size_t(2 * w)), lineB(size_t(2 * w));
    for (int i = 0; i < w; ++i) {
        lineA[size_t(2 * i)] = uint16_t(400 + i);      // G
        lineA[size_t(2 * i + 1)] = uint16_t(800 + i);  // B
        lineB[size_t(2 * i)] = uint16_t(100 + i);      // R
        lineB[size_t(2 * i + 1)] = 0;
    }
    std::vector<uint8_t> frame(size_t(5 * w), 0);
    const auto pack = [&](const std::vector<uint16_t>& s, size_t offset) {
        for (size_t n = 0; n < s.size(); ++n)
            for (int b = 0; b < 10; ++b)
                if (s[n] >> (9 - b) & 1) {
                    const size_t bit = n * 10 + size_t(b);
                    frame[offset + bit / 8] |= uint8_t(0x80 >> (bit % 8));
                }
    };
    pack(lineA, 0);
    pack(lineB, size_t(5 * w / 2));
    const std::vector<uint8_t> bgra = Run(F("C10s"), w, 1, frame, F("BGRA"));
    ASSERT_EQ(bgra.size(), size_t(4 * w));
    for (int i = 0; i < w; ++i) {
        EXPECT_EQ(bgra[size_t(4 * i)], (800 + i) >> 2);
        EXPECT_EQ(bgra[size_t(4 * i + 1)], (400 + i) >> 2);
        EXPECT_EQ(bgra[size_t(4 * i + 2)], (100 + i) >> 2);
        EXPECT_EQ(bgra[size_t(4 * i + 3)], 255);
    }
    const std::vector<uint8_t> r10k = Run(F("C10s"), w, 1, frame, F("R10k"));
    ASSERT_EQ(r10k.size(), size_t(4 * w));
    const uint32_t w0 = uint32_t(r10k[0]) << 24 | uint32_t(r10k[1]) << 16 | uint32_t(r10k[2]) << 8 | r10k[3];
    EXPECT_EQ(w0, (100u << 22) | (400u << 12) | (800u << 2));

    // 'C12s': two lines, one quad: G 0x800 / B 0x400 over R 0x200 / G 0x600.
    const std::vector<uint8_t> c12 = {0x80, 0x04, 0x00, 0x20, 0x06, 0x00};
    const std::vector<uint8_t> out = Run(F("C12s"), 2, 2, {0x80, 0x04, 0x00, 0x20, 0x06, 0x00}, F("BGRA"));
    ASSERT_EQ(out.size(), 16u);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[size_t(4 * p)], 0x40);
        EXPECT_EQ(out[size_t(4 * p + 1)], (0x800 + 0x600) >> 5);
        EXPECT_EQ(out[size_t(4 * p + 2)], 0x20);
    }
    (void)c12;
}

TEST_P(RynImageConvTest, RefusedInputsLeaveTheTarget)
{
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), 16, 4);
    src.SetType64(RynDataVideoImage::kPixelBytes, 16 * 4 * 4 - 1);
    Make(dst, F("2vuy"), 2, 2, std::vector<uint8_t>(8, 0x77));
    EXPECT_EQ(conv.Do(&src, &dst), 4);
    EXPECT_EQ(Bytes(dst), std::vector<uint8_t>(8, 0x77));
    EXPECT_EQ(Key(dst, RynDataVideoImage::kWidth), 2);

    // Rows shorter than the format's lines.
    RynDataVideoImage narrow;
    Make(narrow, F("BGRA"), 16, 4, {}, 60);
    EXPECT_EQ(conv.Do(&narrow, &dst), 4);

    // A target that refuses its new size: 4 and nothing written.
    RynDataVideoImage big;
    Make(big, F("2vuy"), 64, 16, Random(64 * 2 * 16, 2));
    RefusingImage refusing(256);
    Make(refusing, F("BGRA"), 8, 8, std::vector<uint8_t>(256, 0x33));
    EXPECT_EQ(conv.Do(&big, &refusing), 4);
    EXPECT_EQ(Bytes(refusing), std::vector<uint8_t>(256, 0x33));

    RynDataBuffer other;
    EXPECT_EQ(conv.Do(&other, &dst), 3);
    EXPECT_EQ(conv.Convert(nullptr, 4, RynFourcc(F("BGRA")), Pixels(big), 4, RynFourcc(F("BGRA")), 1, 1), 4);
}

TEST_P(RynImageConvTest, PerformanceLabelNamesBothFormats)
{
    TestSink sink;
    conv.AttachLib(&sink, 0);
    conv.SetPerformance(true);
    RynDataVideoImage src, dst;
    Make(src, F("2vuy"), 8, 2);
    dst.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
    ASSERT_EQ(conv.Do(&src, &dst), 0);
    EXPECT_NE(sink.All().find("Do Performance:[src: 2vuy] [tgt: BGRA] "), std::string::npos) << sink.All();
    conv.DetachLib(0);
}

// ffmpeg decodes our HD 4:2:2 encode (BT.709) back to the source colours.
TEST_P(RynImageConvTest, FfmpegDecodesTheEncodedFrame)
{
    ZAV_NEED_TOOLS("ffmpeg");
    const int w = 64, h = 720;
    std::vector<uint8_t> bgra(size_t(4 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[size_t(4 * (y * w + x))];
            // Flat 8 x 8 blocks, so that chroma sharing does not blur them.
            p[0] = uint8_t(((x / 8) * 37) & 0xFF);
            p[1] = uint8_t(((y / 8) * 53) & 0xFF);
            p[2] = uint8_t(((x / 8 + y / 8) * 29) & 0xFF);
            p[3] = 255;
        }
    const std::vector<uint8_t> yuv = Run(F("BGRA"), w, h, bgra, F("2vuy"));
    const std::vector<uint8_t> rgb =
        ffmpeg_oracle::Convert(yuv, w, h, "uyvy422", "rgb24", "scale=in_color_matrix=bt709:in_range=tv");
    ASSERT_EQ(rgb.size(), size_t(3 * w * h));
    int worst = 0;
    for (int y = 2; y < h; y += 8)
        for (int x = 2; x < w; x += 8) {
            const uint8_t* s = &bgra[size_t(4 * (y * w + x))];
            const uint8_t* d = &rgb[size_t(3 * (y * w + x))];
            worst = std::max({worst, std::abs(d[0] - s[2]), std::abs(d[1] - s[1]), std::abs(d[2] - s[0])});
        }
    EXPECT_LE(worst, 6);
}

TEST_P(RynImageConvTest, RandomFramesNeverOverrun)
{
    std::mt19937 rng(99);
    const uint32_t codes[] = {F("BGRA"), F("ARGB"), F("rgb "), F("2vuy"), F("YUY2"), F("yuv2"), F("v210"),
                              F("YV12"), F("R10k"), F("r10g"), F("b48r"), F("B64A"), F("A64B"), F("BGRF"),
                              F("FRGB"), F("C10s"), F("C12s"), F("TEXT"), F("24BG"), 0};
    const size_t n = sizeof codes / sizeof codes[0];
    for (int i = 0; i < 400; ++i) {
        const int w = int(rng() % 40), h = int(rng() % 7);
        const uint32_t sc = codes[rng() % n], tc = codes[rng() % n];
        const int natural = int(RynFourcc(sc).GetLineBytes(unsigned(w)));
        const int row = std::max(0, natural + int(rng() % 9) - 4);
        const size_t bytes = size_t(std::max(1, row * h + int(rng() % 9) - 4));
        RynDataVideoImage src, dst;
        Make(src, sc, w, h, Random(bytes, unsigned(i)), row);
        dst.SetType64(RynDataVideoImage::kPixelFormat, tc);
        const int status = conv.Do(&src, &dst);
        EXPECT_TRUE(status == 0 || status == 3 || status == 4) << status;
    }
}

INSTANTIATE_TEST_SUITE_P(Image, RynImageConvTest, ::testing::Bool(), PrimsName);
