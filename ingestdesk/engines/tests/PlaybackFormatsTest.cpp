// Playback format tables: device pixel formats, decode targets, preview fit
// and pre-roll, each against the rows a wrong table would get wrong.
#include "ingestdesk/engines/PlaybackFormats.h"

#include "media/core/RynFourcc.h"

#include <gtest/gtest.h>

namespace {
// The parameter is a reference to an array of exactly five chars, so only a four-character literal
// plus its terminator compiles.
constexpr uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}
}  // namespace

TEST(PlaybackFormats, DevicePixelFormat)
{
    struct Case { uint32_t fourcc; int32_t w, h, current, bits, expect; };
    // 2vuy expects 2 at 1920 wide but 12 at 1440 and 960, so the raster counts as well as the
    // code. The AVdn and AVdh rows expect current back, while ap4h expects 4 for 8 bits and 8 for
    // 10, whatever current holds.
    const Case cases[] = {
        {F("2vuy"), 1920, 1080, 1, 10, 2}, {F("v210"), 1920, 1080, 2, 8, 1},
        {F("BGRA"), 1920, 1080, 1, 10, 4}, {F("R10k"), 1920, 1080, 1, 10, 8},
        {F("dvh5"), 1280, 1080, 1, 10, 10},   // compressed raster wins
        {F("2vuy"), 1440, 1080, 1, 10, 12}, {F("2vuy"), 960, 720, 1, 10, 12},
        {F("AVdn"), 1920, 1080, 4, 8, 4}, {F("AVdn"), 1920, 1080, 8, 10, 8},
        {F("AVdh"), 1920, 1080, 2, 8, 2}, {F("AVdh"), 1920, 1080, 1, 10, 1},
        {F("ap4h"), 1920, 1080, 2, 8, 4}, {F("ap4h"), 1920, 1080, 1, 10, 8},
        {F("apcn"), 1920, 1080, 2, 8, 2}, {F("apcs"), 1920, 1080, 1, 10, 1},
        {F("mjpa"), 1920, 1080, 1, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaybackFormats::DevicePixelFormat(c.fourcc, c.w, c.h, c.current, c.bits), c.expect)
            << c.fourcc << " " << c.w;
}

TEST(PlaybackFormats, DecodeTarget)
{
    struct Case { uint32_t codec, device, expect; };
    // A zero marks a pair with no target. ARGB falls back to BGRA for ap4h and apcs, and R10k
    // stays for ap4h but becomes BGRA for apco.
    const Case cases[] = {
        {F("AVdh"), F("2vuy"), F("2vuy")}, {F("AVdn"), F("ARGB"), F("ARGB")}, {F("AVdn"), F("BGRA"), 0},
        {F("ap4h"), F("BGRA"), F("BGRA")}, {F("ap4h"), F("ARGB"), F("BGRA")}, {F("ap4h"), F("R10k"), F("R10k")},
        {F("apch"), F("v210"), F("v210")}, {F("apco"), F("R10k"), F("BGRA")}, {F("apcs"), F("ARGB"), F("BGRA")},
        {F("apcn"), F("24BG"), 0}, {F("mp4v"), F("2vuy"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaybackFormats::DecodeTarget(c.codec, c.device), c.expect) << c.codec;
}

TEST(PlaybackFormats, FitPreviewKeepsDisplayAspect)
{
    // hh is the expected height, because h already names the source's.
    struct Case { int32_t dw, h, cw, ch, w, hh; };
    // In the first row height limits the fit: 540 / 486 scales 720 to 800. In the second width
    // does: 960 / 1920 halves 1080 to 540.
    const Case cases[] = {
        {720, 486, 960, 540, 800, 540},
        {1920, 1080, 960, 720, 960, 540},   // 1440x1080 shown at its display width
        {1920, 1080, 1920, 1080, 1920, 1080},
        {1920, 1080, 960, 540, 960, 540},
    };
    for (const Case& c : cases) {
        // No row expects zero, so an output left unwritten fails the checks.
        int32_t w = 0, h = 0;
        PlaybackFormats::FitPreview(c.dw, c.h, c.cw, c.ch, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.hh);
    }
}

TEST(PlaybackFormats, PreRollOnlyForFastUhd)
{
    EXPECT_EQ(PlaybackFormats::PreRollLength(2160, 50.0), 6);
    // The threshold lies above 47.952 and no higher than 48.
    EXPECT_EQ(PlaybackFormats::PreRollLength(2160, 48.0), 6);
    EXPECT_EQ(PlaybackFormats::PreRollLength(2160, 47.952), 0);
    EXPECT_EQ(PlaybackFormats::PreRollLength(2160, 29.97), 0);
    // Rate alone is not enough: 1080 rows get no pre-roll even at 60.
    EXPECT_EQ(PlaybackFormats::PreRollLength(1080, 60.0), 0);
}
