// The converter module: table grouping, the matrix choice by height, the
// pairs it refuses, short sources and refusing targets, the keys it copies,
// and the converted pixels against the row converters called directly.
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynImageConv2.h"

#include "ImageTestSupport.h"
#include "media/core/tests/TestSink.h"

#include <gtest/gtest.h>

#include <random>

using namespace imagetest;

namespace {

// The suite is parameterised with a Boolean, so each test body below runs twice, once for either
// value.
class RynImageConv2Test : public PrimitivesParam {};

// The same seed gives the same bytes again, so a failing case can be repeated.
std::vector<uint8_t> Random(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

}  // namespace

// Closing and opening again must leave 62 entries and not 124, so Open may not append to the
// groups of an earlier run. The sink text is compared whole, which also rules out a message about
// loading primitives.
TEST_P(RynImageConv2Test, OpenGroupsTheTableOnceAndLoadsNoPrimitives)
{
    RynImageConv2 conv;
    TestSink sink;
    conv.AttachLib(&sink, 0);
    EXPECT_TRUE(conv.converterGroups->empty());
    EXPECT_EQ(conv.Open(), 0);
    EXPECT_EQ(conv.primitives, nullptr);
    EXPECT_EQ(sink.All(), "Open: RynLib\n");
    // Source codes in order of first appearance: BGRA ARGB RGBA 2vuy v210 B64A A64B BGRF FRGB.
    const char* order[] = {"BGRA", "ARGB", "RGBA", "2vuy", "v210", "B64A", "A64B", "BGRF", "FRGB"};
    ASSERT_EQ(conv.converterGroups->size(), 9u);
    size_t total = 0;
    for (size_t i = 0; i < 9; ++i) {
        // F takes an array of five characters, while the table holds pointers. The cast is valid
        // because each name is a literal of four characters and its terminator.
        EXPECT_EQ((*conv.converterGroups)[i].front().source, F(*reinterpret_cast<const char(*)[5]>(order[i])));
        total += (*conv.converterGroups)[i].size();
    }
    EXPECT_EQ(total, 62u);
    // BGRA's entries keep table order: ARGB, RGBA, 2vuy 601, 2vuy 709, ...
    EXPECT_EQ((*conv.converterGroups)[0][2].convert, SSE_BGRA8_To_CbYCrY8_601);
    EXPECT_EQ(conv.Close(), 0);
    EXPECT_EQ(conv.Open(), 0);
    total = 0;
    for (const auto& g : *conv.converterGroups)
        total += g.size();
    EXPECT_EQ(total, 62u);
    EXPECT_EQ(sink.All(), "Open: RynLib\nClose: RynLib\nOpen: RynLib\n");
}

// Up to 576 lines the 601 matrix is used and from 577 on the 709 matrix. The lookup is tested on
// both sides of that limit first, then whole frames show that Do applies the same choice.
TEST_P(RynImageConv2Test, HeightChoosesTheMatrix)
{
    RynImageConv2 conv;
    EXPECT_EQ(conv.FindEntry(F("2vuy"), F("BGRA"), 1080), nullptr);  // before Open: nothing
    conv.Open();
    struct Case {
        int64_t height;
        SSE_RowConverter expect;
    } cases[] = {{1080, SSE_CbYCrY8_709_To_BGRA8}, {576, SSE_CbYCrY8_601_To_BGRA8},
                 {577, SSE_CbYCrY8_709_To_BGRA8}, {1, SSE_CbYCrY8_601_To_BGRA8}};
    for (const Case& c : cases) {
        const ConverterEntry* e = conv.FindEntry(F("2vuy"), F("BGRA"), c.height);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->convert, c.expect) << c.height;
    }
    // Reordering channels needs no matrix, so the entry is the same at one line and at 4,000.
    EXPECT_EQ(conv.FindEntry(F("BGRA"), F("ARGB"), 1)->convert, SSE_BGRA8_To_ARGB8);
    EXPECT_EQ(conv.FindEntry(F("BGRA"), F("ARGB"), 4000)->convert, SSE_BGRA8_To_ARGB8);
    EXPECT_EQ(conv.FindEntry(F("v210"), F("2vuy"), 1080), nullptr);

    // The converted frame equals the chosen converter run row by row.
    for (int height : {576, 577}) {
        const int w = 64;
        RynDataVideoImage src, dst;
        Make(src, F("2vuy"), w, height, Random(size_t(2 * w) * height, 7));
        dst.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
        ASSERT_EQ(conv.Do(&src, &dst), 0);
        SSE_RowConverter fn = height > 576 ? SSE_CbYCrY8_709_To_BGRA8 : SSE_CbYCrY8_601_To_BGRA8;
        std::vector<uint8_t> row(size_t(4 * w));
        const uint8_t* out = Pixels(dst);
        // First, middle and last row are enough to expose a wrong row pitch. A source row has 128
        // bytes and a target row 256, and the offsets are computed from these.
        for (int y : {0, height / 2, height - 1}) {
            fn(row.data(), Pixels(src) + size_t(y) * 2 * w, w);
            EXPECT_EQ(std::memcmp(row.data(), out + size_t(y) * 4 * w, row.size()), 0) << height << " " << y;
        }
    }
}

// Status 3 stands for a pair or an object that cannot be converted, status 4 for a buffer that
// does not fit. In both cases the checks have to come before the target is changed.
TEST_P(RynImageConv2Test, RefusesWhatItCannotConvert)
{
    RynImageConv2 conv;
    conv.Open();
    RynDataVideoImage src, dst;
    Make(src, F("v210"), 48, 4);
    dst.SetType64(RynDataVideoImage::kPixelFormat, F("2vuy"));
    EXPECT_EQ(conv.Do(&src, &dst), 3);
    EXPECT_EQ(Key(dst, RynDataVideoImage::kPixelBytes), 0);
    RynDataBuffer notImage;
    dst.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
    EXPECT_EQ(conv.Do(&src, &notImage), 3);
    EXPECT_EQ(conv.Do(&notImage, &dst), 3);
    EXPECT_EQ(conv.Do(nullptr, &dst), 3);

    // One byte short of height x row bytes: 4, target untouched.
    RynDataVideoImage bgra;
    Make(bgra, F("BGRA"), 16, 8);
    // 16 pixels of four bytes over 8 rows need 512 bytes, and 511 are declared.
    bgra.SetType64(RynDataVideoImage::kPixelBytes, 16 * 4 * 8 - 1);
    Make(dst, F("ARGB"), 4, 4, std::vector<uint8_t>(64, 0xAB));
    const std::vector<uint8_t> before = Bytes(dst);
    EXPECT_EQ(conv.Do(&bgra, &dst), 4);
    EXPECT_EQ(Bytes(dst), before);
    EXPECT_EQ(Key(dst, RynDataVideoImage::kWidth), 4);

    // Rows shorter than the converter reads: refused before any change.
    RynDataVideoImage narrow;
    // The pitch of 32 bytes is half of the 64 that 16 BGRA pixels take, so a converter would read
    // into the next row and, on the last one, past the end.
    Make(narrow, F("BGRA"), 16, 8, {}, 32);
    EXPECT_EQ(conv.Do(&narrow, &dst), 4);
    EXPECT_EQ(Bytes(dst), before);
}

// The result needs 64 x 32 x 4 = 8,192 bytes, and the target stays at the 1,024 it has. The module
// must notice that the resize did not happen before it writes a row.
TEST_P(RynImageConv2Test, TargetThatRefusesItsSizeIsNotWritten)
{
    RynImageConv2 conv;
    conv.Open();
    RynDataVideoImage src;
    Make(src, F("2vuy"), 64, 32, Random(64 * 2 * 32, 3));
    RefusingImage dst(1024);
    Make(dst, F("BGRA"), 16, 16, std::vector<uint8_t>(1024, 0x5A));
    EXPECT_EQ(conv.Do(&src, &dst), 4);
    EXPECT_EQ(Key(dst, RynDataVideoImage::kPixelBytes), 1024);
    for (uint8_t b : Bytes(dst))
        ASSERT_EQ(b, 0x5A);
}

TEST_P(RynImageConv2Test, CopiesTheDescriptiveKeysAndSizesTheTarget)
{
    RynImageConv2 conv;
    conv.Open();
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), 1280, 4);
    src.SetType64(RynDataVideoImage::kFrameNumber, 1234);
    src.SetType64(RynDataVideoImage::kBottomUp, 1);
    src.SetType64(RynDataVideoImage::kFieldMode, 2);
    src.SetType64(RynDataVideoImage::kTimeCode, 86399);
    src.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(int64_t(60000), int64_t(1001)));
    src.SetTypeRect(RynDataVideoImage::kPixelAspect, RynRect(0, 0, 16, 9));
    src.SetType64(RynDataVideoImage::kCaptureTime, 777777);
    src.SetType64(RynDataVideoImage::kDropFrame, 1);
    dst.SetType64(RynDataVideoImage::kPixelFormat, F("v210"));
    ASSERT_EQ(conv.Do(&src, &dst), 0);
    // These keys hold plain integers and are compared by number. Pixel aspect and frame rate are a
    // rectangle and a time base and go through their own accessors below.
    for (int key : {1, 2, 6, 7, 11, 12, 18, 20})
        EXPECT_EQ(Key(dst, key), Key(src, key)) << key;
    EXPECT_EQ(dst.GetRect(RynDataVideoImage::kPixelAspect), src.GetRect(RynDataVideoImage::kPixelAspect));
    ZAVTimeBase a, b;
    src.QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &a);
    dst.QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &b);
    EXPECT_TRUE(a == b);
    // Row and buffer sizes follow the target format and cannot be copied: the BGRA row has 5,120
    // bytes, while 1,280 pixels in 'v210' take 27 blocks of 128.
    EXPECT_EQ(Key(dst, RynDataVideoImage::kRowBytes), 3456);  // 1,280 'v210' pixels take the widened row
    EXPECT_EQ(Key(dst, RynDataVideoImage::kPixelBytes), 3456 * 4);
}

TEST_P(RynImageConv2Test, SixteenBitSourcesWriteTheirOwnChannelOrder)
{
    RynImageConv2 conv;
    conv.Open();
    // Two A64B pixels (the converters work in pairs): A 0xFFFF, R 0x1000,
    // G 0x2000, B 0x3000 (little-endian).
    std::vector<uint8_t> px = {0xFF, 0xFF, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30};
    px.insert(px.end(), px.begin(), px.end());
    RynDataVideoImage src, rgba, bgra;
    Make(src, F("A64B"), 2, 1, px);
    rgba.SetType64(RynDataVideoImage::kPixelFormat, F("RGBA"));
    bgra.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
    ASSERT_EQ(conv.Do(&src, &rgba), 0);
    ASSERT_EQ(conv.Do(&src, &bgra), 0);
    const std::vector<uint8_t> a = Bytes(rgba), b = Bytes(bgra);
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 8u);
    // Rising source values make the channel order visible without fixing the exact 8-bit results,
    // so rounding is left open. The BGRA output must then hold the same three values mirrored,
    // with alpha last in both.
    EXPECT_LT(a[0], a[1]);  // R < G < B
    EXPECT_LT(a[1], a[2]);
    EXPECT_EQ(a[3], 255);
    EXPECT_EQ(b[0], a[2]);
    EXPECT_EQ(b[1], a[1]);
    EXPECT_EQ(b[2], a[0]);
    EXPECT_EQ(b[3], 255);
}

// The sink is attached and the measuring switched on before the conversion, since the line is
// issued from within Do. The name in brackets is the source's type.
TEST_P(RynImageConv2Test, PerformanceLineNamesTheSource)
{
    RynImageConv2 conv;
    TestSink sink;
    conv.AttachLib(&sink, 0);
    conv.Open();
    conv.SetPerformance(true);
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), 8, 2);
    dst.SetType64(RynDataVideoImage::kPixelFormat, F("RGBA"));
    ASSERT_EQ(conv.Do(&src, &dst), 0);
    EXPECT_NE(sink.All().find("Do Performance: [RynDataVideoImage]"), std::string::npos) << sink.All();
}

// Bounded random formats, sizes, row pitches and used sizes: every call
// answers a status and touches no memory it does not own.
TEST_P(RynImageConv2Test, RandomFramesNeverOverrun)
{
    RynImageConv2 conv;
    conv.Open();
    std::mt19937 rng(2024);
    // The last three codes are outside the nine source groups, so as sources they lead to a
    // refusal.
    const uint32_t codes[] = {F("BGRA"), F("ARGB"), F("RGBA"), F("2vuy"), F("v210"), F("B64A"),
                              F("A64B"), F("BGRF"), F("FRGB"), F("R10k"), F("YUY2"), 0};
    for (int i = 0; i < 300; ++i) {
        const int w = int(rng() % 70), h = int(rng() % 9);
        const uint32_t sc = codes[rng() % 12], tc = codes[rng() % 12];
        const int natural = int(RynFourcc(sc).GetLineBytes(unsigned(w)));
        // The pitch varies from four bytes below the natural one to four above, and the buffer
        // size below by two bytes around pitch times height. Thus short, exact and padded rows
        // occur, as do zero widths and heights.
        const int row = std::max(0, natural + int(rng() % 9) - 4);
        RynDataVideoImage src, dst;
        const size_t bytes = size_t(std::max(0, row * h + int(rng() % 5) - 2));
        // The loop counter seeds the pixels, which gives each round its own content. A size of
        // zero is built with one byte first and declared as zero afterwards.
        Make(src, sc, w, h, Random(bytes ? bytes : 1, unsigned(i)), row);
        if (bytes == 0)
            src.SetType64(RynDataVideoImage::kPixelBytes, 0);
        dst.SetType64(RynDataVideoImage::kPixelFormat, tc);
        const int status = conv.Do(&src, &dst);
        EXPECT_TRUE(status == 0 || status == 3 || status == 4) << status;
    }
}

// Runs the suite for false and true, with PrimsName forming the readable suffix of each test name.
INSTANTIATE_TEST_SUITE_P(Image, RynImageConv2Test, ::testing::Bool(), PrimsName);
