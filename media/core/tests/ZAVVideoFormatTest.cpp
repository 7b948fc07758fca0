/*
 * Checks the video format table against a text copy of it, then the lookups that lead from raster,
 * rate and scan back to a row. The text rows drive the two exhaustive tests, while the others use
 * fixed examples for ambiguous, unknown and out-of-range requests. Index 0 stands for no match
 * throughout, so the row tests treat it apart. The last test ties the raster substitution list to
 * the same table by looking up each target in it.
 */
#include "media/core/RynFourcc.h"
#include "media/core/RynRasterSubstitution.h"
#include "media/core/ZAVVideoFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of the text file. The fields stand in column order, and rate over scale gives frames
// per second, for example 30000 over 1001.
struct FormatRow {
    int index, rateCode, width, height;
    int64_t rate, scale;
    int fieldMode;
    std::string name;
    int sd, segmented;
};

// Reads by whitespace, so a format name must be a single word. A file that cannot be opened gives
// an empty list, which the row count check in EveryRowOfTheTable reports.
std::vector<FormatRow> LoadFormats()
{
    std::vector<FormatRow> rows;
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/video_formats.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        FormatRow r;
        s >> r.index >> r.rateCode >> r.width >> r.height >> r.rate >> r.scale >> r.fieldMode >> r.name >> r.sd >>
            r.segmented;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST(ZAVVideoFormat, EveryRowOfTheTable)
{
    std::vector<FormatRow> rows = LoadFormats();
    // Valid indexes are therefore 0 to 77, which is why LookupExamples uses 78 as the first index
    // past the end.
    ASSERT_EQ(rows.size(), 78u);
    for (const FormatRow& r : rows) {
        SCOPED_TRACE(r.name);
        ZAVVideoFormat f(r.index);
        EXPECT_EQ(f.GetIndex(), r.index);
        EXPECT_EQ(f.GetWidth(), r.width);
        EXPECT_EQ(f.GetHeight(), r.height);
        EXPECT_EQ(f.GetFieldMode(), r.fieldMode);
        // Row 0 must report not segmented whatever its text column says.
        EXPECT_EQ(f.IsSegmented(), r.index != 0 && r.segmented != 0);
        EXPECT_EQ(f.GetRateCode(), r.rateCode);
        EXPECT_EQ(std::string(f.GetName()), r.name);
        EXPECT_EQ(f.IsStandardDefinition(), r.sd != 0);
        EXPECT_DOUBLE_EQ(f.GetFrameRate(), double(r.rate) / double(r.scale));
        ZAVTimeBase tb = f.GetTimeBase();
        EXPECT_EQ(tb.GetFrameTimeScale(), r.rate);
        EXPECT_EQ(tb.GetFrameDuration(), r.scale);
        // The frame-rate code is the base library's identifier of the same rate.
        if (r.index != 0) {
            EXPECT_EQ(tb.GetFrameRateId(), r.rateCode);
        }
        EXPECT_EQ(ZAVVideoFormat::IsQuadRaster(r.index), r.index != 0 && r.height == 2160);
        // Only the numerator is compared, so this relies on the text file writing high rates like
        // 60000/1001 and not like 60/1.
        EXPECT_EQ(ZAVVideoFormat::IsHighFrameRate(r.index), r.index != 0 && r.rate >= 48000);
    }
}

TEST(ZAVVideoFormat, EveryRowParsesBackFromItsRasterRateAndScan)
{
    for (const FormatRow& r : LoadFormats()) {
        if (r.index == 0)
            continue;
        SCOPED_TRACE(r.name);
        // Field modes 1 and 2 both become 1, because the lookup asks only whether the scan is
        // interlaced, not for the field order.
        const uint8_t interlaced = r.fieldMode != 0 ? 1 : 0;
        // With both scan arguments given, raster, rate and scan together must single out one row,
        // so the exact index is expected back.
        ZAVVideoFormat exact(r.width, r.height, r.rate, r.scale, interlaced, static_cast<uint8_t>(r.segmented));
        EXPECT_EQ(exact.GetIndex(), r.index);
        EXPECT_EQ(exact.GetWidth(), r.width);
        EXPECT_EQ(exact.GetHeight(), r.height);
        EXPECT_EQ(exact.GetTimeBase().GetFrameTimeScale(), r.rate);
        EXPECT_EQ(exact.GetTimeBase().GetFrameDuration(), r.scale);
        // The same rate written with other numbers finds a row of that raster and rate.
        ZAVVideoFormat scaled(r.width, r.height, r.rate * 2, r.scale * 2);
        // The index is not compared, since rows that differ only in scan share raster and rate. At
        // 1920x1080 and 29.97, for instance, the lookup without scan arguments gives 17 even when
        // the row in hand is 27.
        EXPECT_EQ(scaled.GetWidth(), r.width);
        EXPECT_NEAR(scaled.GetFrameRate(), double(r.rate) / double(r.scale), 1e-4);
        EXPECT_EQ(ZAVVideoFormat::RateToCode(double(r.rate) / double(r.scale)), r.rateCode);
    }
}

TEST(ZAVVideoFormat, LookupExamples)
{
    // Rows 17, 22 and 27 share this raster and rate. Leaving out the scan arguments gives the
    // interlaced row 17, while 0, 1 selects the segmented row 22 and 0, 0 the progressive row 27.
    EXPECT_EQ(ZAVVideoFormat(1920, 1080, 30000, 1001).GetIndex(), 17);
    EXPECT_STREQ(ZAVVideoFormat(1920, 1080, 30000, 1001).GetName(), "1080i29.97");
    EXPECT_EQ(ZAVVideoFormat(1920, 1080, 30000, 1001, 0, 1).GetIndex(), 22);
    EXPECT_EQ(ZAVVideoFormat(1920, 1080, 30000, 1001, 0, 0).GetIndex(), 27);
    EXPECT_EQ(ZAVVideoFormat(1920, 1080, 30000, 1001, 1, 0).GetIndex(), 17);
    // A rate of 0/0 must give the same row as 30000/1001 rather than divide by zero.
    EXPECT_EQ(ZAVVideoFormat(1920, 1080, 0, 0).GetIndex(), 17);
    // No wanted scan: the last row of that raster and rate.
    EXPECT_EQ(ZAVVideoFormat(1920, 1080, 30000, 1001, 2, 0).GetIndex(), 27);
    // Asking for interlaced at this raster still has to end at row 11 and not at 0.
    EXPECT_EQ(ZAVVideoFormat(1280, 720, 30000, 1001, 1, 0).GetIndex(), 11);
    EXPECT_EQ(ZAVVideoFormat(1920, 1080, 12345, 1000).GetIndex(), 0);
    // The raster must match exactly: one extra pixel of width finds nothing.
    EXPECT_EQ(ZAVVideoFormat(1921, 1080, 30000, 1001, 0, 0).GetIndex(), 0);
    EXPECT_EQ(ZAVVideoFormat(78).GetIndex(), 0);
    EXPECT_EQ(ZAVVideoFormat(-1).GetIndex(), 0);
    EXPECT_FALSE(ZAVVideoFormat(0).IsSegmented());
}

TEST(ZAVVideoFormat, RateCodes)
{
    // The match has a tolerance. 30000/1001 is 29.97003, so 29.97 is close enough, while 29.9 is
    // off by 0.07 and gets 0.
    EXPECT_EQ(ZAVVideoFormat::RateToCode(29.97), 10);
    EXPECT_EQ(ZAVVideoFormat::RateToCode(29.9), 0);
    EXPECT_EQ(ZAVVideoFormat::RateToCode(50.0), 14);
    EXPECT_EQ(ZAVVideoFormat::RateToCode(14.985), 1);
    EXPECT_EQ(ZAVVideoFormat::RateToCode(0.0), 0);
    EXPECT_TRUE(ZAVVideoFormat::IsQuadRaster(52));
    EXPECT_FALSE(ZAVVideoFormat::IsQuadRaster(0));
    // Out-of-range indexes must answer false, here one past the last row and below with -5.
    EXPECT_FALSE(ZAVVideoFormat::IsQuadRaster(78));
    EXPECT_TRUE(ZAVVideoFormat::IsHighFrameRate(13));
    EXPECT_FALSE(ZAVVideoFormat::IsHighFrameRate(12));
    EXPECT_FALSE(ZAVVideoFormat::IsHighFrameRate(-5));
}

TEST(ZAVVideoFormat, RasterTable)
{
    // The ratio stretches the stored width to its display width: 1440 * 4/3 = 1920 and 960 * 4/3 =
    // 1280. Numerator and denominator are compared separately, so 1024/702 must come back
    // unreduced.
    struct Aspect {
        int width, height;
        uint8_t wide;
        bool found;
        int num, den;
    } aspects[] = {
        {720, 486, 0, true, 10, 11}, {720, 480, 0, true, 10, 11}, {720, 576, 0, true, 16, 15},
        {1920, 1080, 0, true, 1, 1}, {2048, 1080, 0, true, 1, 1}, {1440, 1080, 0, true, 4, 3},
        {1280, 1080, 0, true, 3, 2}, {1280, 720, 0, true, 1, 1}, {960, 720, 0, true, 4, 3},
        {720, 486, 1, true, 40, 33}, {720, 480, 1, true, 40, 33}, {720, 576, 1, true, 1024, 702},
        {3840, 2160, 0, true, 1, 1}, {4096, 2160, 0, true, 1, 1}, {1920, 1080, 1, false, 1, 1},
        {640, 480, 0, false, 1, 1},
    };
    for (const Aspect& a : aspects) {
        // Starting from 0 shows that the function writes 1/1 even when it answers false, as for
        // 640x480.
        int num = 0, den = 0;
        EXPECT_EQ(ZAVVideoFormat::GetPixelAspect(a.width, a.height, &num, &den, a.wide), a.found)
            << a.width << "x" << a.height;
        EXPECT_EQ(num, a.num) << a.width << "x" << a.height;
        EXPECT_EQ(den, a.den) << a.width << "x" << a.height;
    }
    // Narrow rasters map to their full width, and 720x480 grows to 486 lines. An unknown raster
    // must answer false but still hand back its own size.
    struct Stored {
        int width, height;
        bool found;
        int sw, sh;
    } stored[] = {
        {720, 480, true, 720, 486}, {1440, 1080, true, 1920, 1080}, {1280, 1080, true, 1920, 1080},
        {960, 720, true, 1280, 720}, {720, 576, true, 720, 576}, {640, 480, false, 640, 480},
    };
    for (const Stored& s : stored) {
        int w = 0, h = 0;
        EXPECT_EQ(ZAVVideoFormat::GetStoredRaster(s.width, s.height, &w, &h), s.found);
        EXPECT_EQ(w, s.sw);
        EXPECT_EQ(h, s.sh);
    }
}

TEST(ZAVVideoFormat, FieldModeForRaster)
{
    // The pixel code matters only for 720x576 among these cases: 2vuy gives mode 2 but the two DV
    // codes give 1. At 720x480 both kinds give 1.
    struct Case {
        uint32_t code;
        int width, height;
        bool found;
        int mode;
    } cases[] = {
        {RynFourcc::Code("2vuy"), 720, 576, true, 2},
        {RynFourcc::Code("dvsd"), 720, 576, true, 1},
        {RynFourcc::Code("dvcp"), 720, 576, true, 1},
        {RynFourcc::Code("2vuy"), 720, 480, true, 1},
        {RynFourcc::Code("dvsd"), 720, 480, true, 1},
        {RynFourcc::Code("v210"), 1920, 1080, true, 2},
        {RynFourcc::Code("v210"), 1440, 1080, true, 2},
        {RynFourcc::Code("v210"), 1280, 720, true, 0},
        {RynFourcc::Code("v210"), 2048, 1556, false, 0},
        {RynFourcc::Code("v210"), 640, 480, false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so this start value exposes a lookup that fails without writing mode
        // 0.
        int mode = -1;
        EXPECT_EQ(ZAVVideoFormat::GetFieldModeForRaster(c.code, c.width, c.height, &mode), c.found)
            << c.width << "x" << c.height;
        EXPECT_EQ(mode, c.mode) << c.width << "x" << c.height;
    }
}

TEST(RynRasterSubstitution, TheNineteenEntries)
{
    // Stops the test on a wrong count, so the fixed index 13 below is known to exist.
    ASSERT_EQ(RynRasterSubstitution::Count(), 19u);
    const RynRasterSubstitution& first = RynRasterSubstitution::Get(0);
    EXPECT_EQ(first.sourceRaster, RynRect(0, 0, 1280, 720));
    EXPECT_EQ(first.sourceRate.GetFrameTimeScale(), 25);
    EXPECT_EQ(first.targetRate.GetFrameTimeScale(), 50);
    EXPECT_EQ(first.restricted, 0);
    // With equal frame durations, 24000 to 60000 is a ratio of 2 to 5, so two source frames span
    // five target frames.
    const RynRasterSubstitution& pulldown = RynRasterSubstitution::Get(13);
    EXPECT_EQ(pulldown.sourceRaster, RynRect(0, 0, 960, 720));
    EXPECT_EQ(pulldown.sourceRate.GetFrameTimeScale(), 24000);
    EXPECT_EQ(pulldown.targetRate.GetFrameTimeScale(), 60000);
    EXPECT_EQ(pulldown.targetRate.GetFrameDuration(), 1001);
    int restricted = 0;
    for (size_t i = 0; i < RynRasterSubstitution::Count(); ++i) {
        const RynRasterSubstitution& s = RynRasterSubstitution::Get(i);
        // Adding the flags up makes the final 3 a count of restricted entries, provided each flag
        // is 0 or 1.
        restricted += s.restricted;
        EXPECT_EQ(s.restricted != 0, s.sourceRaster.GetHeight() == 2304) << i;
        // Every target is a raster and rate of the video-format table.
        ZAVVideoFormat target(s.targetRaster.GetWidth(), s.targetRaster.GetHeight(),
                              s.targetRate.GetFrameTimeScale(), s.targetRate.GetFrameDuration());
        EXPECT_NE(target.GetIndex(), 0) << i;
    }
    EXPECT_EQ(restricted, 3);
}
