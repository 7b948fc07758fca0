// The extended test-pattern generator on its own: names, refusals, the
// table-bar rasters and 4K doubling, the colour quadrants (every line of an
// odd height written), the quadrant borders and the zone plate's centre.
#include <gtest/gtest.h>

#include <vector>

#include "base/common/ZAVVideoBufferUtils.h"
#include "devicepanel/patterns/ZAVTestPatternGenEx.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

// Samples (Cb Y Cr Y ...) of one v210 row of a frame.
std::vector<uint16_t> Row(const std::vector<uint8_t>& frame, uint32_t width, uint32_t line)
{
    // Rows are padded to whole 128-byte blocks of 48 pixels, so 1920 pixels take 5120 bytes but
    // 1280 take 3456, more than the pixels alone need. The line offset must use this padded size.
    const uint32_t rowBytes = CalcRowBytesForFormat(VRD_FBF_10BIT_YCBCR, width);
    std::vector<uint16_t> samples(ZAVWorkingLineSamples(int32_t(width)) + 8);
    Unpack10BitWords(reinterpret_cast<const uint32_t*>(frame.data() + size_t(line) * rowBytes), samples.data(),
                     int32_t(width));
    return samples;
}

uint16_t LumaAt(const std::vector<uint16_t>& row, uint32_t pixel) { return row[2 * pixel + 1]; }
// Chroma alternates along the row: an even pixel gives Cb, an odd one Cr. Pixel 37 reads sample
// 74, a Cr.
uint16_t ChromaAt(const std::vector<uint16_t>& row, uint32_t pixel) { return row[2 * pixel]; }

} // namespace

TEST(TestPatternGenEx, NamesAndRefusals)
{
    ZAVTestPatternGenEx gen;
    // Stops the test here on a shorter list, as index 15 is read below. The index is also the
    // pattern number passed to DrawTestPattern.
    ASSERT_EQ(gen.names().size(), 16u);
    EXPECT_EQ(gen.names()[0], "100% ColorBars");
    EXPECT_EQ(gen.names()[7], "Multi Pattern");
    EXPECT_EQ(gen.names()[15], "Color Quadrant Border");
    std::vector<uint8_t> frame;
    // 16 is one past the last pattern.
    EXPECT_FALSE(gen.DrawTestPattern(16, 1920, 1080, 0, frame));
    EXPECT_EQ(frame.size(), size_t(5120) * 1080); // resized before the refusal
    std::vector<uint8_t> untouched(10, 7);
    EXPECT_FALSE(gen.DrawTestPattern(0, 1920, 1080, 17, untouched)); // no rows in that format
    EXPECT_EQ(untouched, std::vector<uint8_t>(10, 7));
    EXPECT_FALSE(gen.DrawTestPattern(0, 1024, 768, 0, frame));
    EXPECT_TRUE(gen.DrawTestPattern(8, 1024, 768, 0, frame)); // computed patterns take any size
}

TEST(TestPatternGenEx, TableBarsPerRasterAndDoubled)
{
    ZAVTestPatternGenEx gen;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(gen.DrawTestPattern(0, 1920, 1080, 0, frame));
    const auto line = Row(frame, 1920, 540);
    // Eight bars of 240 pixels each: 120, 360 and 1800 are the middles of the first, second and
    // last.
    EXPECT_EQ(LumaAt(line, 120), 940);
    EXPECT_EQ(LumaAt(line, 360), 877);
    EXPECT_EQ(LumaAt(line, 1800), 64);
    ASSERT_TRUE(gen.DrawTestPattern(5, 1920, 1080, 0, frame));
    // The same pixel on two lines, since this pattern also changes down the picture.
    EXPECT_EQ(LumaAt(Row(frame, 1920, 100), 500), 408);
    EXPECT_EQ(LumaAt(Row(frame, 1920, 900), 500), 272);
    // UHD: every pixel and line doubled.
    ASSERT_TRUE(gen.DrawTestPattern(7, 3840, 2160, 0, frame));
    EXPECT_EQ(LumaAt(Row(frame, 3840, 10), 240), 940);
    EXPECT_EQ(LumaAt(Row(frame, 3840, 2159), 3000), 64);
    EXPECT_EQ(LumaAt(Row(frame, 3840, 2159), 3600), 124);
    // Multiburst keeps chroma neutral.
    ASSERT_TRUE(gen.DrawTestPattern(3, 1280, 720, 0, frame));
    const auto burst = Row(frame, 1280, 300);
    // The odd step makes the samples alternate between Cb and Cr, so both are checked.
    for (uint32_t p = 0; p < 1280; p += 37)
        EXPECT_EQ(ChromaAt(burst, p), 512);
}

TEST(TestPatternGenEx, ColourQuadrantsWriteEveryLine)
{
    ZAVTestPatternGenEx gen;
    uint16_t yA, cbA, crA, yB, cbB, crB;
    ConvertRgb8ToYCbCr10(0xEBEB8C, yA, cbA, crA);
    ConvertRgb8ToYCbCr10(0x8CEB8C, yB, cbB, crB);
    // The buffer already has the size of the frame, so resizing keeps the stale bytes and a line
    // left undrawn would show.
    std::vector<uint8_t> frame(size_t(5120) * 1081, 0xAB); // stale bytes everywhere
    ASSERT_TRUE(gen.DrawTestPattern(14, 1920, 1081, 0, frame));
    EXPECT_EQ(LumaAt(Row(frame, 1920, 539), 10), yA);
    EXPECT_EQ(LumaAt(Row(frame, 1920, 540), 10), yB);
    EXPECT_EQ(LumaAt(Row(frame, 1920, 1080), 10), yB); // the odd last line too
    std::vector<uint8_t> one(5120, 0xAB);
    // With a height of 1 the upper half is empty (1 / 2 = 0), and the only line takes the lower
    // colour.
    ASSERT_TRUE(gen.DrawTestPattern(14, 1920, 1, 0, one));
    EXPECT_EQ(LumaAt(Row(one, 1920, 0), 10), yB);
}

TEST(TestPatternGenEx, QuadrantBordersAt720)
{
    ZAVTestPatternGenEx gen;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(gen.DrawTestPattern(15, 1280, 720, 0, frame));
    // Only luma is compared, so cb and cr are overwritten by each conversion.
    uint16_t yR, cb, cr, yM, yG, yBl;
    ConvertRgb8ToYCbCr10(0xFF0000, yR, cb, cr);
    ConvertRgb8ToYCbCr10(0xFF00FF, yM, cb, cr);
    ConvertRgb8ToYCbCr10(0x00FF00, yG, cb, cr);
    ConvertRgb8ToYCbCr10(0x0000FF, yBl, cb, cr);
    EXPECT_EQ(LumaAt(Row(frame, 1280, 0), 700), yR);
    const auto edge = Row(frame, 1280, 719); // no blue line on 720 lines
    // Each 640-pixel quadrant has a magenta left edge one pixel wide and a green right edge two
    // pixels wide.
    EXPECT_EQ(LumaAt(edge, 0), yM);
    EXPECT_EQ(LumaAt(edge, 1), 64);
    EXPECT_EQ(LumaAt(edge, 638), yG);
    EXPECT_EQ(LumaAt(edge, 639), yG);
    EXPECT_EQ(LumaAt(edge, 640), yM);
    EXPECT_EQ(LumaAt(edge, 641), 64);
    EXPECT_EQ(LumaAt(edge, 1278), yG);
    EXPECT_EQ(LumaAt(edge, 1279), yG);
    EXPECT_EQ(LumaAt(edge, 700), 64);
    EXPECT_NE(LumaAt(edge, 700), yBl);
}

TEST(TestPatternGenEx, ZonePlateCentreAndRamps)
{
    ZAVTestPatternGenEx gen;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(gen.DrawTestPattern(13, 1920, 1080, 0, frame));
    const auto centre = Row(frame, 1920, 540);
    // 502 is midway between black 64 and white 940, and 438 is the distance from it to either.
    EXPECT_EQ(LumaAt(centre, 960), 502);
    EXPECT_EQ(ChromaAt(centre, 960), 512);
    // A quarter turn gives the full swing: 438 * 0.9 + 502 + 0.5 = 896.7, cut to 896.
    EXPECT_EQ(ZonePlateSample(1.5707963267949, false, 0.9), int(438 * 0.9 + 502 + 0.5));
    ASSERT_TRUE(gen.DrawTestPattern(11, 1920, 1080, 0, frame));
    const auto ramp = Row(frame, 1920, 3);
    // Luma is 64 plus the pixel, so the ramp repeats after 877 pixels.
    EXPECT_EQ(LumaAt(ramp, 0), 64);
    EXPECT_EQ(LumaAt(ramp, 876), 940);
    EXPECT_EQ(LumaAt(ramp, 877), 64); // wraps after 940
    ASSERT_TRUE(gen.DrawTestPattern(12, 1920, 1080, 0, frame));
    EXPECT_EQ(LumaAt(Row(frame, 1920, 10), 0), 74);
    EXPECT_EQ(LumaAt(Row(frame, 1920, 876), 0), 64);
    ASSERT_TRUE(gen.DrawTestPattern(10, 1920, 1080, 0, frame));
    // A white frame on black: the top line and both end pixels of a middle line are 940, the
    // inside 64.
    EXPECT_EQ(LumaAt(Row(frame, 1920, 0), 700), 940);
    EXPECT_EQ(LumaAt(Row(frame, 1920, 500), 0), 940);
    EXPECT_EQ(LumaAt(Row(frame, 1920, 500), 1919), 940);
    EXPECT_EQ(LumaAt(Row(frame, 1920, 500), 700), 64);
}
