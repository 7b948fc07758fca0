/*
 * Renders test patterns into pixel formats with ZAVTestPatternGen and checks the resulting bytes.
 * Two independent yardsticks are used: a text table of expected luma and chroma at chosen pixels,
 * and a decoder written here that unpacks a pixel without calling the converters under test. The
 * remaining tests cover refused arguments, lines left unwritten, chroma neutrality and Bayer
 * phase. The parameterised suite at the end runs once per entry of the format list, so a format
 * added there also needs a case in the decoder, unless its number is 31 or above, where an
 * all-zero frame is expected.
 */
#include "base/common/ZAVTestPatternGen.h"
#include "base/common/ZAVVideoBufferUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Formats that have rows; every pattern must render into each of them.
const int kFormats[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  13, 14, 16, 17,
                        21, 24, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36};

struct Raster
{
    int32_t width, height;
};
// Stored patterns (0 to 7) refuse rasters they don't know, such as 1000x1000, so an entry added
// here must be one that they support.
const Raster kRasters[] = {{720, 486}, {1920, 1080}, {3840, 2160}};

// One row of the sample table. Luma and chroma are 10-bit values; chroma belongs to the pixel's
// own slot in the 4:2:2 stream, so an even x gives Cb and an odd x gives Cr.
struct Sample
{
    int pattern, width, height, x, y, luma, chroma;
};

std::vector<Sample> ReadSamples()
{
    // A file that can't be opened yields an empty vector, not an error, so callers have to notice
    // missing rows themselves.
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/pattern_samples.txt");
    std::vector<Sample> rows;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        Sample r;
        // The column order in the text file must match this extraction order.
        s >> r.pattern >> r.width >> r.height >> r.x >> r.y >> r.luma >> r.chroma;
        rows.push_back(r);
    }
    return rows;
}

// Copying through memcpy avoids misaligned and aliased reads. The value comes out in host byte
// order, and the shifts applied to it below assume a little-endian host.
uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Sample s (working-line order) of row y of a 10-bit 4:2:2 frame (format 1).
int PackedSample(const std::vector<uint8_t>& frame, int32_t width, int32_t y, int64_t s)
{
    // The stride comes from the library because a packed row can be longer than its samples need.
    const uint8_t* row = frame.data() + size_t(y) * size_t(RowBytesForPixelFormat(1, width));
    // Three 10-bit samples share a 32-bit word, lowest bits first. The luma of pixel 3 is sample
    // 7: word 2, shifted right by 10.
    return int((Load32(row + 4 * size_t(s / 3)) >> (10 * (s % 3))) & 0x3FF);
}

// Reads count bits starting at an absolute bit position, least significant bit first, so a value
// may straddle bytes. With bit 12 and count 12, the high half of byte 1 becomes bits 0 to 3 and
// byte 2 becomes bits 4 to 11. The result holds at most 32 bits.
uint32_t StreamBits(const uint8_t* p, size_t bit, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++bit)
        v |= uint32_t((p[bit / 8] >> (bit % 8)) & 1) << i;
    return v;
}

// What a pixel of a rendered frame holds, decoded independently of the
// converters: YCbCr as 10-bit values, or RGB scaled to 0..1.
struct Decoded
{
    // Tells the caller which scale c uses. A format that the decoder has no case for comes back as
    // false with zeros, which reads as black RGB.
    bool ycc = false;
    double c[3] = {0, 0, 0};
};

Decoded DecodePixel(int format, const std::vector<uint8_t>& frame, int32_t width, int32_t x,
                    int32_t y)
{
    const int32_t rowBytes = RowBytesForPixelFormat(format, width);
    const uint8_t* row = frame.data() + size_t(y) * size_t(rowBytes);
    Decoded d;
    // Left pixel of the pair. 4:2:2 formats share one Cb and Cr across the pair, and the Bayer
    // cases use it as the left column of the 2x2 cell.
    const int32_t even = x & ~1;
    auto rgb = [&](double r, double g, double b, double max) {
        d.c[0] = r / max, d.c[1] = g / max, d.c[2] = b / max;
    };
    switch (format)
    {
    case 1:
    case 9:
    {
        // Format 9 stores its words big-endian with the first sample on top, so after the swap the
        // shifts run 22, 12, 2. Format 1 counts up from bit 0 instead.
        auto sample = [&](int64_t s) {
            uint32_t w = Load32(row + 4 * size_t(s / 3));
            if (format == 9)
                return int((__builtin_bswap32(w) >> (22 - 10 * (s % 3))) & 0x3FF);
            return int((w >> (10 * (s % 3))) & 0x3FF);
        };
        d.ycc = true;
        // Samples run Cb Y Cr Y. For x = 5 the luma is sample 11, while Cb and Cr are samples 8
        // and 10 of the pair that starts at pixel 4.
        d.c[0] = sample(2 * int64_t(x) + 1), d.c[1] = sample(2 * int64_t(even)),
        d.c[2] = sample(2 * int64_t(even) + 2);
        break;
    }
    case 2:
        d.ycc = true;
        // Multiplying by 4 lifts 8-bit values to the 10-bit scale. The two bits lost in rendering
        // are why the bar test grants these formats a tolerance of 3.
        d.c[0] = row[2 * x + 1] * 4, d.c[1] = row[2 * even] * 4, d.c[2] = row[2 * even + 2] * 4;
        break;
    case 6:
        d.ycc = true;
        // Same pair layout as format 2, but luma comes first: Y Cb Y Cr.
        d.c[0] = row[2 * x] * 4, d.c[1] = row[2 * even + 1] * 4, d.c[2] = row[2 * even + 3] * 4;
        break;
    case 3: rgb(row[4 * x + 2], row[4 * x + 1], row[4 * x], 255); break;
    case 4: rgb(row[4 * x + 1], row[4 * x + 2], row[4 * x + 3], 255); break;
    case 7: rgb(row[4 * x], row[4 * x + 1], row[4 * x + 2], 255); break;
    case 13: rgb(row[3 * x], row[3 * x + 1], row[3 * x + 2], 255); break;
    case 14: rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x], 255); break;
    case 5:
    {
        // Red sits in the lowest ten bits here, the reverse of formats 8 and 16, which keep red on
        // top and leave the two lowest bits unused.
        const uint32_t w = Load32(row + 4 * x);
        rgb(w & 0x3FF, (w >> 10) & 0x3FF, (w >> 20) & 0x3FF, 1023);
        break;
    }
    case 8:
    case 16:
    {
        uint32_t w = Load32(row + 4 * x);
        if (format == 8)
            w = __builtin_bswap32(w);
        rgb(w >> 22, (w >> 12) & 0x3FF, (w >> 2) & 0x3FF, 1023);
        break;
    }
    case 21:
    {
        // The first three bytes hold the upper eight bits of B, G and R. The fourth holds the low
        // pairs: B in bits 0-1, G in bits 2-3, R in bits 4-5.
        const uint8_t* p = row + 4 * x;
        rgb((p[2] << 2) | ((p[3] >> 4) & 3), (p[1] << 2) | ((p[3] >> 2) & 3),
            (p[0] << 2) | (p[3] & 3), 1023);
        break;
    }
    case 17:
        // A pixel takes 36 bits, or four and a half bytes, so odd pixels begin in the middle of a
        // byte and need the bit reader.
        rgb(StreamBits(row, 36 * size_t(x), 12), StreamBits(row, 36 * size_t(x) + 12, 12),
            StreamBits(row, 36 * size_t(x) + 24, 12), 4095);
        break;
    case 24: rgb(Load16(row + 6 * x), Load16(row + 6 * x + 2), Load16(row + 6 * x + 4), 65535); break;
    case 26:
    case 27:
    case 28:
    case 29:
    {
        // Default phase: even lines R G, odd lines G B. R at (even, even),
        // G at (odd, even), B at (odd, odd).
        auto at = [&](int32_t px, int32_t py) -> double {
            // Raw lines hold one component per pixel and are packed closer together than rowBytes,
            // so the cases below work out their own stride. Stepping by rowBytes would land on the
            // wrong line.
            const uint8_t* base = frame.data();
            switch (format)
            {
            case 26:
            {
                // Three pixels per 32-bit word, rounded up to whole words, with the values
                // starting at bit 2.
                const uint8_t* r = base + size_t(py) * size_t((width + 2) / 3) * 4;
                return (Load32(r + 4 * size_t(px / 3)) >> (2 + 10 * (px % 3))) & 0x3FF;
            }
            case 27: return Load16(base + size_t(py) * size_t(rowBytes / 3) + 2 * size_t(px));
            case 28:
                // A continuous 10-bit stream, yet lines keep the word-based stride of format 26:
                // at width 1920 the data fills 2400 bytes of a 2560-byte line.
                return StreamBits(base + size_t(py) * size_t((width + 2) / 3) * 4, 10 * size_t(px), 10);
            default:
                return StreamBits(base + size_t(py) * size_t(rowBytes / 4), 12 * size_t(px), 12);
            }
        };
        const double max = format == 27 ? 65535 : (format == 29 ? 4095 : 1023);
        const int32_t ey = y & ~1;
        rgb(at(even, ey), at(even + 1, ey), at(even + 1, ey + 1), max);
        break;
    }
    default: break;
    }
    return d;
}

bool AllZero(const std::vector<uint8_t>& v)
{
    for (uint8_t b : v)
        if (b)
            return false;
    return true;
}
} // namespace

// Patterns 0 to 7 exist just for known rasters, while 8 to 15 are computed for the requested size.
// Hence at 1000x1000 the result flips at pattern 8.
TEST(TestPatternGen, UnknownPatternAndUnsupportedRasters)
{
    ZAVTestPatternGen gen;
    std::vector<uint8_t> frame;
    EXPECT_FALSE(gen.DrawTestPattern(16, 1920, 1080, 1, frame));
    EXPECT_FALSE(gen.DrawTestPattern(-1, 1920, 1080, 1, frame));
    for (int32_t p = 0; p < 16; ++p)
        EXPECT_EQ(gen.DrawTestPattern(p, 1000, 1000, 2, frame), p >= 8) << "pattern " << p;
    // The last successful draw leaves two bytes per pixel, 2000 per line.
    EXPECT_EQ(frame.size(), 2000u * 1000u);
}

TEST(TestPatternGen, FormatWithoutRowsLeavesTheVectorAlone)
{
    // The odd size of 7 and the filler byte reveal both a resize and a write, so a refusal has to
    // come before the output vector is touched.
    ZAVTestPatternGen gen;
    for (int32_t p = 0; p < 16; ++p)
        for (int format : {0, 10, 11, 12, 15, 18, 25, 30, 37})
        {
            std::vector<uint8_t> frame(7, 0x5A);
            EXPECT_FALSE(gen.DrawTestPattern(p, 1920, 1080, format, frame));
            EXPECT_EQ(frame, std::vector<uint8_t>(7, 0x5A));
        }
    // Zero and negative dimensions are refused just as early, even for a pattern that accepts free
    // sizes.
    std::vector<uint8_t> frame(3, 1);
    EXPECT_FALSE(gen.DrawTestPattern(8, 0, 1080, 2, frame));
    EXPECT_FALSE(gen.DrawTestPattern(8, 1920, 0, 2, frame));
    EXPECT_FALSE(gen.DrawTestPattern(8, -4, 1080, 2, frame));
    EXPECT_EQ(frame, std::vector<uint8_t>(3, 1));
}

TEST(TestPatternGen, FamiliesOutsideADrawingCallAnswerFalse)
{
    // The drawing families depend on state that exists during a DrawTestPattern call. They must
    // fail on a fresh generator and again after a completed call, which shows that this state
    // isn't left behind.
    ZAVTestPatternGen gen;
    EXPECT_FALSE(gen.DrawSolidFrame(64, 512, 512));
    EXPECT_FALSE(gen.DrawZonePlateFrame());
    std::vector<uint8_t> frame;
    ASSERT_TRUE(gen.DrawTestPattern(8, 64, 4, 2, frame));
    EXPECT_FALSE(gen.DrawStoredPattern());
}

TEST(TestPatternGen, SamplesMatchThePatternDescriptions)
{
    const std::vector<Sample> samples = ReadSamples();
    // Without this guard an unreadable table would let the loop below pass without checking
    // anything.
    ASSERT_GT(samples.size(), 200u);
    std::map<std::tuple<int, int, int>, std::vector<uint8_t>> frames;
    ZAVTestPatternGen gen;
    for (const Sample& s : samples)
    {
        // Frames are cached by pattern and raster, so many samples of one picture cost a single
        // render.
        auto key = std::make_tuple(s.pattern, s.width, s.height);
        auto it = frames.find(key);
        if (it == frames.end())
        {
            std::vector<uint8_t> frame;
            ASSERT_TRUE(gen.DrawTestPattern(s.pattern, s.width, s.height, 1, frame))
                << s.pattern << " " << s.width << "x" << s.height;
            it = frames.emplace(key, std::move(frame)).first;
        }
        const auto& frame = it->second;
        EXPECT_EQ(PackedSample(frame, s.width, s.y, 2 * int64_t(s.x) + 1), s.luma)
            << "pattern " << s.pattern << " " << s.width << "x" << s.height << " at " << s.x << ","
            << s.y << " luma";
        EXPECT_EQ(PackedSample(frame, s.width, s.y, 2 * int64_t(s.x)), s.chroma)
            << "pattern " << s.pattern << " " << s.width << "x" << s.height << " at " << s.x << ","
            << s.y << " chroma";
    }
}

TEST(TestPatternGen, UhdBarsAreTwiceAsWideAndFillEveryLine)
{
    ZAVTestPatternGen gen;
    std::vector<uint8_t> hd, uhd;
    ASSERT_TRUE(gen.DrawTestPattern(0, 1920, 1080, 1, hd));
    ASSERT_TRUE(gen.DrawTestPattern(0, 3840, 2160, 1, uhd));
    for (int32_t y : {0, 1, 1000, 2158, 2159})
        for (int32_t x = 0; x < 1920; ++x)
        {
            // Pixel pair k of the HD line is pairs 2k and 2k + 1 of the UHD line.
            const int32_t pair = x / 2, member = x % 2;
            for (int r = 0; r < 2; ++r)
            {
                // A pair takes four samples, and whole pairs are compared so that Cb meets Cb and
                // Cr meets Cr. HD pixel 5 is pair 2, second member: its chroma is sample 10,
                // matched by UHD samples 18 and 22.
                const int64_t u = 4 * int64_t(2 * pair + r) + 2 * member;
                const int64_t h = 4 * int64_t(pair) + 2 * member;
                ASSERT_EQ(PackedSample(uhd, 3840, y, u), PackedSample(hd, 1920, y / 2, h));
                ASSERT_EQ(PackedSample(uhd, 3840, y, u + 1), PackedSample(hd, 1920, y / 2, h + 1));
            }
        }
}

TEST(TestPatternGen, MultiburstHasNeutralChroma)
{
    ZAVTestPatternGen gen;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(gen.DrawTestPattern(3, 1920, 1080, 2, frame));
    // Requires some pair with two different luma values, since a flat grey frame would pass the
    // chroma checks too.
    bool varied = false;
    for (int32_t y : {0, 539, 1079})
        for (int32_t x = 0; x < 1920; x += 2)
        {
            const uint8_t* p = frame.data() + size_t(y) * 3840 + 2 * x;
            ASSERT_EQ(p[0], 128) << x;
            ASSERT_EQ(p[2], 128) << x;
            varied |= p[1] != p[3];
        }
    EXPECT_TRUE(varied);
}

TEST(TestPatternGen, QuadrantsLeaveTheLastOddLineAlone)
{
    ZAVTestPatternGen gen;
    const int32_t w = 64, h = 7, rowBytes = RowBytesForPixelFormat(3, w);
    std::vector<uint8_t> frame(size_t(rowBytes) * h, 0x77);
    ASSERT_TRUE(gen.DrawTestPattern(14, w, h, 3, frame));
    for (int32_t i = 0; i < rowBytes; ++i)
        ASSERT_EQ(frame[size_t(h - 1) * rowBytes + i], 0x77);
    EXPECT_NE(frame[0], 0x77);
    EXPECT_NE(frame[size_t(h - 2) * rowBytes], 0x77);
}

TEST(TestPatternGen, ColourConversionOfRGB)
{
    // Expected values are exact results of the converter's arithmetic. White must give 936 with
    // chroma 513, so a version that lands on 940 and 512 fails here.
    struct Case { uint8_t r, g, b; uint16_t y, cb, cr; } cases[] = {
        {0, 0, 0, 64, 512, 512},      {255, 255, 255, 936, 513, 513},
        {255, 0, 0, 249, 412, 948},   {0, 255, 0, 688, 175, 117},
        {0, 0, 255, 127, 948, 472},   {255, 0, 255, 312, 849, 908}};
    for (const Case& c : cases)
    {
        // Input bytes run B, G, R, and the outputs are passed as Cb, Y, Cr.
        const uint8_t bgr[3] = {c.b, c.g, c.r};
        uint16_t cb = 0, y = 0, cr = 0;
        ConvertRGBPixelToYCbCr10(bgr, &cb, &y, &cr);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(cb, c.cb);
        EXPECT_EQ(cr, c.cr);
    }
}

TEST(TestPatternGen, BayerPhaseIsKeptForTheFrame)
{
    ZAVTestPatternGen gen;
    std::vector<uint8_t> phase1, phase3;
    ASSERT_TRUE(gen.DrawTestPatternWithPhase(0, 1920, 1080, 27, 1, phase1));
    ASSERT_TRUE(gen.DrawTestPatternWithPhase(0, 1920, 1080, 27, 3, phase3));
    // On the red bar, even line: phase 1 puts R on even pixels, phase 3 B.
    const size_t redPixel = 5 * 240 + 120;
    // Bars are 240 pixels wide and red is the sixth, so pixel 1320 is its centre, and it is even.
    // It reads nearly full scale as an R site and nearly zero as a B site.
    EXPECT_GT(Load16(phase1.data() + 2 * redPixel), 60000);
    EXPECT_LT(Load16(phase3.data() + 2 * redPixel), 1000);
}

// Every pattern into one pixel format at SD, HD and UHD; the frame has the
// format's size and its 100% bars decode to the bar colours.
class TestPatternFormats : public ::testing::TestWithParam<int>
{
};

TEST_P(TestPatternFormats, EveryPatternAtEveryRaster)
{
    const int format = GetParam();
    ZAVTestPatternGen gen;
    // The vector is reused across patterns and rasters, so a draw has to set the size itself
    // whatever the previous one left.
    std::vector<uint8_t> frame;
    for (const Raster& r : kRasters)
        for (int32_t p = 0; p < ZAVTestPatternGen::kPatternCount; ++p)
        {
            ASSERT_TRUE(gen.DrawTestPattern(p, r.width, r.height, format, frame))
                << "pattern " << p << " " << r.width << "x" << r.height;
            ASSERT_EQ(frame.size(), size_t(RowBytesForPixelFormat(format, r.width)) * r.height);
        }
}

TEST_P(TestPatternFormats, BarsDecodeToTheirColours)
{
    const int format = GetParam();
    // white yellow cyan green magenta red blue black, as R G B
    const double bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                               {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    std::map<int, Sample> ycc; // x -> luma/chroma of the bars at 1920x1080
    // Keeps the rows on the middle line of the HD bars. The table needs both pixels of the pair at
    // the centre of each bar, because a missing one makes at() throw below.
    for (const Sample& s : ReadSamples())
        if (s.pattern == 0 && s.width == 1920 && s.y == 540)
            ycc[s.x] = s;

    ZAVTestPatternGen gen;
    for (const Raster& r : {Raster{1920, 1080}, Raster{720, 486}})
    {
        std::vector<uint8_t> frame;
        ASSERT_TRUE(gen.DrawTestPattern(0, r.width, r.height, format, frame));
        if (format >= 31)
        {
            EXPECT_TRUE(AllZero(frame)); // no line conversion: nothing but zeros
            continue;
        }
        const int32_t bar = r.width / 8;
        for (int k = 0; k < 8; ++k)
        {
            // Picks an even pixel near the bar's centre, so that it starts a chroma pair and a
            // Bayer cell. At width 720 a bar is 90 wide and the offset 45 is rounded down to 44.
            const int32_t x = bar * k + bar / 2 / 2 * 2;
            const Decoded d = DecodePixel(format, frame, r.width, x, r.height / 2);
            if (d.ycc)
            {
                if (r.width != 1920)
                    continue; // the descriptions give HD levels only
                // The left pixel's row supplies luma and Cb, and the right pixel's row supplies
                // Cr.
                const Sample& a = ycc.at(x);
                const Sample& b = ycc.at(x + 1);
                const double tol = (format == 2 || format == 6) ? 3 : 0;
                EXPECT_NEAR(d.c[0], a.luma, tol) << "format " << format << " bar " << k;
                EXPECT_NEAR(d.c[1], a.chroma, tol) << "format " << format << " bar " << k;
                EXPECT_NEAR(d.c[2], b.chroma, tol) << "format " << format << " bar " << k;
            }
            else
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(d.c[c], bars[k][c], 0.03)
                        << "format " << format << " " << r.width << " bar " << k << " component " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, TestPatternFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Format" + std::to_string(info.param);
                         });

// Every stored pattern at every raster it knows: the bands cover every line.
TEST(TestPatternGen, StoredPatternsCoverEveryLineOfEveryRaster)
{
    const Raster rasters[] = {{1920, 1080}, {2048, 1080}, {1280, 720}, {720, 486},
                              {720, 576},   {2048, 1556}, {3840, 2160}, {4096, 2160}};
    ZAVTestPatternGen gen;
    for (const Raster& r : rasters)
        for (int32_t p = 0; p < 8; ++p)
        {
            // 8-bit YCbCr never holds 0xFF for these patterns: any left is unwritten.
            std::vector<uint8_t> frame(size_t(r.width) * 2 * r.height, 0xFF);
            ASSERT_TRUE(gen.DrawTestPattern(p, r.width, r.height, 2, frame))
                << "pattern " << p << " " << r.width << "x" << r.height;
            for (int32_t y = 0; y < r.height; ++y)
            {
                const uint8_t* row = frame.data() + size_t(y) * r.width * 2;
                // Searches the whole line including its end, so a band that stops short in width
                // is caught as well as a skipped line.
                ASSERT_EQ(std::memchr(row, 0xFF, size_t(r.width) * 2), nullptr)
                    << "pattern " << p << " " << r.width << "x" << r.height << " line " << y;
            }
        }
}
