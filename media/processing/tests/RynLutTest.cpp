// The lookup curves: levels, range mapping and the exports the range tables
// are built from, plus the shaping operations' fixed points.
#include "media/processing/image/RynLut.h"

#include <gtest/gtest.h>

#include <vector>

// Checks the three 1024-entry lookup curves by applying one operation at a time and comparing a
// few entries with values worked out by hand. Reset gives the identity curve, and levels are set
// before the range operations that read them. The exports then turn the same curves into bytes,
// words, shorts or one packed block. Levels and entries are on a 10-bit scale from 0 to 1023.
TEST(RynLut, LevelsClampAndCopy)
{
    RynLut lut;
    lut.Reset();
    lut.SetWhite(2000);
    lut.SetBlack(-5);
    EXPECT_EQ(lut.GetWhite(), 1023.0f);
    EXPECT_EQ(lut.GetBlack(), 0.0f);
    lut.SetWhite(900);
    lut.SetBlack(40);
    // Marks one entry away from identity, so the copy below is seen to carry the curves and not
    // just the levels.
    lut.Curve(1)[7] = 3;
    RynLut other;
    other.Reset();
    other.CopyFrom(&lut);
    // A null source is accepted and leaves the earlier copy as it was.
    other.CopyFrom(nullptr);
    EXPECT_EQ(other.GetWhite(), 900.0f);
    EXPECT_EQ(other.GetBlack(), 0.0f);  // the black level is not copied
    EXPECT_EQ(other.Curve(1)[7], 3.0f);
}

TEST(RynLut, RangeTablesOfTheConversionModule)
{
    struct Case {
        bool compress;
        float white;
        int i;
        // The byte limits are the 10-bit levels divided by four: 64 gives 16, 940 gives 235 and
        // 960 gives 240. Compressing maps the full range onto them, expanding maps them back to 0
        // and 255.
        int expect;
    } cases[] = {{true, 940, 0, 16}, {true, 940, 255, 235}, {true, 960, 0, 16}, {true, 960, 255, 240},
                 {false, 940, 16, 0}, {false, 940, 235, 255}, {false, 960, 240, 255}};
    for (const Case& c : cases) {
        RynLut lut;
        lut.Reset();
        lut.SetBlack(64);
        lut.SetWhite(c.white);
        c.compress ? lut.CompressRange() : lut.ExpandRange();
        uint8_t bytes[256];
        // A null pointer skips that curve's export, so a caller can ask for one channel alone.
        lut.GetBytes(bytes, nullptr, nullptr);
        EXPECT_EQ(bytes[c.i], c.expect) << c.compress << " " << c.white << " " << c.i;
    }
    RynLut lut;
    lut.Reset();
    lut.SetBlack(64);
    lut.SetWhite(940);
    lut.CompressRange();
    EXPECT_FLOAT_EQ(lut.Curve(0)[0], 64.0f);
    EXPECT_FLOAT_EQ(lut.Curve(0)[1023], 940.0f);
    // Equal levels divide by 1.
    RynLut flat;
    flat.Reset();
    flat.SetBlack(100);
    flat.SetWhite(100);
    flat.ExpandRange();
    EXPECT_FLOAT_EQ(flat.Curve(2)[101], 1023.0f);  // (101 - 100) x 1024 clamped
    EXPECT_FLOAT_EQ(flat.Curve(2)[100], 0.0f);
}

TEST(RynLut, ExportsOfEveryWidth)
{
    RynLut lut;
    lut.Reset();
    uint32_t words[1024], quarter[1024], half[256];
    uint16_t shorts[1024];
    lut.GetWords(words, nullptr, nullptr);
    lut.GetWordsQuarter(nullptr, quarter, nullptr);
    lut.GetWords256(nullptr, nullptr, half);
    lut.GetShorts(shorts, nullptr, nullptr);
    EXPECT_EQ(words[1023], 1023u);
    // Quarter words drop the two low bits: 1023 / 4 is cut to 255.
    EXPECT_EQ(quarter[1023], 255u);
    EXPECT_EQ(half[255], 1023u);
    EXPECT_EQ(half[1], 4u);  // T[trunc(1023 / 255)] + 0.5
    EXPECT_EQ(shorts[512], 512);
    std::vector<uint8_t> packed(6144, 0xEE);
    // The three tables need 3 x 1024 x 2 = 6144 bytes. With one byte less nothing is written, so
    // the filler stays.
    lut.GetPacked(packed.data(), 6143);
    EXPECT_EQ(packed[2], 0xEE);
    lut.GetPacked(packed.data(), 6144);
    // Packed entries are little-endian 16-bit values with the ten bits shifted to the top, so 1 is
    // stored as 64. Green starts after red's 2048 bytes.
    EXPECT_EQ(packed[2] | packed[3] << 8, 1 << 6);           // red entry 1
    EXPECT_EQ(packed[2048 + 2] | packed[2048 + 3] << 8, 64);  // green entry 1
}

TEST(RynLut, ShapingOperationsKeepTheirFixedPoints)
{
    RynLut lut;
    lut.Reset();
    // The gains are percentages per curve: 800 becomes 400, stays 800, or reaches 1600 and is
    // clamped to 1023.
    lut.Gain(50, 100, 200);
    EXPECT_FLOAT_EQ(lut.Curve(0)[800], 400.0f);
    EXPECT_FLOAT_EQ(lut.Curve(1)[800], 800.0f);
    EXPECT_FLOAT_EQ(lut.Curve(2)[800], 1023.0f);
    // Going back to identity keeps each operation's expected numbers independent of the one
    // before.
    lut.Reset();
    lut.Invert(3, 0);
    EXPECT_FLOAT_EQ(lut.Curve(1)[0], 1023.0f);
    EXPECT_FLOAT_EQ(lut.Curve(1)[1023], 0.0f);
    lut.Reset();
    lut.Invert(1, 100);
    EXPECT_FLOAT_EQ(lut.Curve(1)[10], 10.0f);
    lut.Reset();
    lut.Gamma(10);  // exponent 1: identity
    EXPECT_NEAR(lut.Curve(0)[300], 300.0f, 0.01f);
    lut.Reset();
    lut.Operate(0, 100, 0, 50);  // AND with 1023, 0 and 511
    EXPECT_FLOAT_EQ(lut.Curve(0)[777], 777.0f);
    EXPECT_FLOAT_EQ(lut.Curve(1)[777], 0.0f);
    // 50 percent of 1023 is cut to 511, so 1023 AND 511 leaves 511.
    EXPECT_FLOAT_EQ(lut.Curve(2)[1023], 511.0f);
    lut.Reset();
    lut.BrightnessContrast(0, 0);
    EXPECT_FLOAT_EQ(lut.Curve(0)[123], 123.0f);
    // Full contrast turns the curve into a step at the midpoint 511.5, sending 100 to 0 and 600 to
    // 1023; contrast -1 flattens it to the midpoint.
    EXPECT_FLOAT_EQ(RynLut::ContrastCurve(100, 1.0f, 511.5f, 1023), 0.0f);
    EXPECT_FLOAT_EQ(RynLut::ContrastCurve(600, 1.0f, 511.5f, 1023), 1023.0f);
    EXPECT_FLOAT_EQ(RynLut::ContrastCurve(600, -1.0f, 511.5f, 1023), 511.5f);
    lut.Reset();
    RynLutZones zero{};
    lut.ZoneBalance(zero);  // the three weights sum to 1
    EXPECT_NEAR(lut.Curve(0)[400], 400.0f, 0.5f);
    lut.Reset();
    RynLutCineon cineon{};
    cineon.mode = 0;
    cineon.base = {95, 685, 1.0f, 0.6f};
    // All channels get the same points as the base, so curve 0 can be checked against 95 and 685
    // directly.
    for (auto& c : cineon.channel)
        c = {95, 685, 1.0f, 0.6f};
    lut.Cineon(cineon);
    EXPECT_NEAR(lut.Curve(0)[685], 1023.0f, 0.5f);  // the white point maps to white
    EXPECT_NEAR(lut.Curve(0)[95], 0.0f, 0.5f);      // the black point to black
}
