// Video formats, geometry, frame sizes and the small enumeration helpers,
// checked against the tables in tests/data.
#include "sdk/src/VRDChannelCodes.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDVersion.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "sdk/src/VRDVideoFormats.h"
#include "sdk/tests/TestData.h"

#include <gtest/gtest.h>

#include <map>

using testdata::Number;
using testdata::Ranges;
using testdata::ReadTable;

// The loop runs past both ends of the table on purpose, so every value without a row must give an
// empty name instead of a stale or neighbouring one.
TEST(VideoFormats, DisplayNamesRowByRow)
{
    const auto rows = ReadTable("video_formats.tsv");
    // The count is taken on the rows, before they go into the map, where two rows with the same
    // format number would silently become one.
    ASSERT_EQ(rows.size(), 78u);
    std::map<int, std::string> names;
    for (const auto& r : rows)
        names[int(Number(r[0]))] = r[3];
    for (int v = -2; v <= 120; ++v) {
        const auto it = names.find(v);
        EXPECT_EQ(GetVideoFormatString(VRDVideoFormat(v)), it == names.end() ? "" : it->second) << v;
    }
}

TEST(VideoFormats, GeometryAndStandardRowByRow)
{
    // One geometry row can cover many formats: its first cell is a list of ranges, and the row is
    // stored again under each format number it expands to.
    std::map<int, testdata::Row> byFormat;
    for (const auto& r : ReadTable("video_format_geometry.tsv"))
        for (int f : Ranges(r[0]))
            byFormat[f] = r;
    // Counting map keys counts distinct formats. A number listed in two ranges keeps only the
    // later row and would not raise the total.
    ASSERT_EQ(byFormat.size(), 78u);
    for (int v = -1; v <= 130; ++v) {
        const auto it = byFormat.find(v);
        const VRDVideoFormat f = VRDVideoFormat(v);
        // Values outside the table, such as -1 and 130, must give zero sizes and the invalid
        // standard, so callers get a defined answer for any integer cast to the enum.
        if (it == byFormat.end()) {
            EXPECT_EQ(GetVideoFormatHeight(f), 0u) << v;
            EXPECT_EQ(GetVideoFormatWidth(f), 0u) << v;
            EXPECT_EQ(GetVideoFormatStandard(f), VRD_STANDARD_INVALID) << v;
        } else {
            EXPECT_EQ(long(GetVideoFormatHeight(f)), Number(it->second[1])) << v;
            EXPECT_EQ(long(GetVideoFormatWidth(f)), Number(it->second[2])) << v;
            EXPECT_EQ(long(GetVideoFormatStandard(f)), Number(it->second[3])) << v;
        }
    }
    // The level-B 1080p formats belong to the interlaced standard.
    EXPECT_EQ(GetVideoFormatStandard(VRD_FORMAT_1080p_5000_B), VRD_STANDARD_1080);
    EXPECT_EQ(GetVideoFormatStandard(VRD_FORMAT_1080p_6000_A), VRD_STANDARD_1080p);
}

TEST(VideoFormats, FrameRatesRowByRow)
{
    std::map<int, int> rate;
    for (const auto& r : ReadTable("video_format_rates.tsv"))
        for (int f : Ranges(r[1]))
            rate[f] = int(Number(r[0]));
    // This table is keyed the other way round, with a rate first and its formats after it, so the
    // map is inverted before it is counted and searched.
    ASSERT_EQ(rate.size(), 78u);
    for (int v = -1; v <= 130; ++v) {
        const auto it = rate.find(v);
        // A format without a row reports rate 4, not 0. A caller cannot use the rate alone to
        // detect an unlisted format.
        EXPECT_EQ(int(GetVideoFormatFrameRate(VRDVideoFormat(v))), it == rate.end() ? 4 : it->second) << v;
    }
}

TEST(VideoFormats, DescriptorsCellByCell)
{
    const auto rows = ReadTable("format_descriptors.tsv");
    // This minimum guards against a missing or truncated table, with which the loop below would
    // check little or nothing and still pass.
    ASSERT_GT(rows.size(), 1000u);
    for (const auto& r : rows) {
        const VRDFormatDescriptor d =
            MakeFormatDescriptor(VRDStandard(Number(r[0])), VRDFrameBufferFormat(Number(r[1])),
                                 r[2] == "1", r[3] == "1", r[4] == "1");
        // The label joins the five input cells, so a failure among the many combinations names the
        // exact one.
        const std::string where = r[0] + "/" + r[1] + "/" + r[2] + r[3] + r[4];
        EXPECT_EQ(d.numLines, Number(r[5])) << where;
        EXPECT_EQ(d.numPixels, Number(r[6])) << where;
        EXPECT_EQ(d.linePitch, Number(r[7])) << where;
        EXPECT_EQ(d.firstActiveLine, Number(r[8])) << where;
    }
}

TEST(VideoFormats, DescriptorEdgeCases)
{
    // The active picture sits at the bottom of the taller frame: 514 lines less the 486 active
    // ones gives a first active line of 28.
    VRDFormatDescriptor d = MakeFormatDescriptor(VRD_STANDARD_525, VRD_FBF_10BIT_YCBCR, true, false, true);
    EXPECT_EQ(d.numLines, 514);
    EXPECT_EQ(d.firstActiveLine, 28);
    // Here the picture is halved in both directions: 960 is half of 1920 pixels, and the first
    // active line is 1112 - 540 = 572, where 540 is half of 1080.
    d = MakeFormatDescriptor(VRD_STANDARD_1080, VRD_FBF_8BIT_QREZ, true, false, false);
    EXPECT_EQ(d.numLines, 1112);
    EXPECT_EQ(d.numPixels, 960);
    EXPECT_EQ(d.linePitch, 480);
    EXPECT_EQ(d.firstActiveLine, 572);
    // With this format there are no pixels and no pitch, and the first active line equals the line
    // count, which leaves zero active lines (1112 - 1112). Code that loops from the first active
    // line to the end therefore does nothing.
    d = MakeFormatDescriptor(VRD_STANDARD_1080, VRD_FBF_PRORES, true, false, false);
    EXPECT_EQ(d.numLines, 1112);
    EXPECT_EQ(d.numPixels, 0);
    EXPECT_EQ(d.linePitch, 0);
    EXPECT_EQ(d.firstActiveLine, 1112);
    d = MakeFormatDescriptor(VRD_STANDARD_INVALID, VRD_FBF_10BIT_YCBCR, true, true, true);
    // The bitwise OR is zero only if all four fields are zero, so one check covers the whole
    // descriptor.
    EXPECT_EQ(d.numLines | d.numPixels | d.linePitch | d.firstActiveLine, 0);
}

TEST(VideoFormats, FrameBytesWithAndWithoutVanc)
{
    const auto rows = ReadTable("frame_bytes.tsv");
    ASSERT_GT(rows.size(), 10000u);
    for (const auto& r : rows) {
        const VRDVideoFormat f = VRDVideoFormat(Number(r[0]));
        const VRDFrameBufferFormat fbf = VRDFrameBufferFormat(Number(r[1]));
        const std::string where = r[0] + "/" + r[1] + "/" + r[2] + r[3];
        // The plain size and the page-aligned size are checked from the same row and with the same
        // flags, so the two functions cannot drift apart for any combination listed.
        EXPECT_EQ(long(GetVideoFormatFrameBytes(f, fbf, r[2] == "1", r[3] == "1")), Number(r[4])) << where;
        EXPECT_EQ(long(GetAlignedFrameBytes(f, fbf, r[2] == "1", r[3] == "1")), Number(r[5])) << where;
    }
}

TEST(VideoFormats, FrameBytesEdgeCases)
{
    // A 1920-pixel row takes 1280 words of 4 bytes, or 5120 bytes. 1080 rows make 5529600 bytes,
    // exactly 1350 pages of 4096, so alignment adds nothing here.
    EXPECT_EQ(GetAlignedFrameBytes(VRD_FORMAT_1080i_5994, VRD_FBF_10BIT_YCBCR, false, false), 1080u * 1280 * 4);
    // The third argument raises the line count from 1080 to 1112 while the row size stays the
    // same. The result, 5693440 bytes, is again a whole number of pages (1390).
    EXPECT_EQ(GetAlignedFrameBytes(VRD_FORMAT_1080i_5994, VRD_FBF_10BIT_YCBCR, true, false), 1112u * 1280 * 4);
    // The last factor of 4 is for the four quadrants: each is 2048 pixels wide, 1024 words per
    // row, and the size covers all of them together.
    EXPECT_EQ(GetVideoFormatFrameBytes(VRD_FORMAT_4x2048x1080p_2398, VRD_FBF_8BIT_YCBCR, false, false),
              1080u * 1024 * 4 * 4);
    // 720p 8-bit: 720 x 640 x 4 = 1843200, rounded up to whole pages.
    EXPECT_EQ(GetAlignedFrameBytes(VRD_FORMAT_720p_5994, VRD_FBF_8BIT_YCBCR, false, false), 1843200u);
    // This is the case where rounding shows: 486 lines of 1440 bytes are 699840 bytes, which is
    // not a multiple of 4096, so the size grows to 171 pages, 700416 bytes.
    EXPECT_EQ(GetAlignedFrameBytes(VRD_FORMAT_525_5994, VRD_FBF_8BIT_YCBCR, false, false), 700416u);
}

TEST(FrameBufferFormats, NamesAndRowBytes)
{
    const auto rows = ReadTable("frame_buffer_formats.tsv");
    ASSERT_EQ(rows.size(), 26u);
    for (const auto& r : rows) {
        const VRDFrameBufferFormat f = VRDFrameBufferFormat(Number(r[0]));
        EXPECT_EQ(FrameBufferFormatToString(f, true), r[3]) << r[0];
        // The two raw formats report the identifier of their non-raw counterparts, so the
        // identifier text does not tell them apart. The expected text is overridden here instead
        // of being read from the table.
        const std::string id = f == VRD_FBF_10BIT_RAW_RGB     ? "VRD_FBF_10BIT_RGB"
                               : f == VRD_FBF_10BIT_RAW_YCBCR ? "VRD_FBF_10BIT_YCBCR"
                                                              : r[1];
        EXPECT_EQ(FrameBufferFormatToString(f, false), id) << r[0];
        for (uint32_t w : {1u, 720u, 1280u, 1920u, 2048u, 3840u}) {
            // Ten-bit YCbCr rows are padded to whole groups of 48 pixels, each 128 bytes. A width
            // of 1280 becomes 27 groups, or 3456 bytes. The division by 3 comes last and is exact
            // because 48 is a multiple of 3. Other formats use a fixed number of bytes per pixel.
            const uint32_t expected = r[4] == "ycbcr10" ? (w + 47) / 48 * 48 * 8 / 3 : w * uint32_t(Number(r[4]));
            EXPECT_EQ(CalcRowBytesForFormat(f, w), expected) << r[0] << " width " << w;
        }
    }
    EXPECT_EQ(FrameBufferFormatToString(VRDFrameBufferFormat(26), true), "");
    EXPECT_EQ(FrameBufferFormatToString(VRDFrameBufferFormat(-1), false), "");
    EXPECT_EQ(CalcRowBytesForFormat(VRD_FBF_10BIT_YCBCR, 1), 128u);
    EXPECT_EQ(CalcRowBytesForFormat(VRD_FBF_10BIT_YCBCR, 1920), 5120u);
    // 2048 is not a multiple of 48, so it rounds up to 2064 pixels, which is 43 groups of 128
    // bytes. 1920 above is exactly 40 groups and needs no padding.
    EXPECT_EQ(CalcRowBytesForFormat(VRD_FBF_10BIT_YCBCR, 2048), 5504u);
}

TEST(FrameGeometry, HeightsAndQuadMapping)
{
    // The position in this array is the geometry's numeric value, so inserting or reordering
    // enumerators breaks the pairing.
    const uint32_t lines[] = {1080, 720, 486, 576, 1114, 1114, 508, 598, 1112, 740,
                              1080, 1556, 1588, 1112, 514, 612, 2160, 2160};
    for (int g = 0; g < 18; ++g)
        EXPECT_EQ(GetFrameGeometryHeight(VRDFrameGeometry(g)), lines[g]) << g;
    EXPECT_EQ(GetFrameGeometryHeight(VRDFrameGeometry(18)), 0u);
    EXPECT_EQ(GetFrameGeometryHeight(VRDFrameGeometry(-1)), 0u);
    for (int g = 0; g < 20; ++g) {
        const VRDFrameGeometry q = GetQuadFrameGeometry(VRDFrameGeometry(g));
        // Only two geometries have a quad counterpart, 0 to 16 and 10 to 17, each going from 1080
        // to 2160 lines. Any other value tried, including 18 and 19, which have no height, comes
        // back unchanged.
        EXPECT_EQ(q, g == 0 ? 16 : g == 10 ? 17 : g) << g;
        const VRDFrameGeometry back = GetQuadrantFrameGeometry(VRDFrameGeometry(g));
        // The reverse mapping undoes exactly those two pairs, so a geometry that is already a
        // quadrant passes through untouched.
        EXPECT_EQ(back, g == 16 ? 0 : g == 17 ? 10 : g) << g;
    }
}

TEST(VideoFormats, FormatFromState)
{
    struct Case {
        int standard, rate, geometry;
        bool levelB, psf;
        bool ok;
        int format;
    };
    // The rate alone does not decide the format. Standard 0 with rate 5 gives 1 for geometry 0,
    // but with the last flag set it gives 27 for geometry 10 and 88 for geometry 17. The row with
    // standard 4 and rate 11 succeeds and still yields format 0, so the return value and the
    // format must be checked separately.
    const Case cases[] = {
        {0, 3, 0, true, false, true, 20},  {0, 4, 16, false, false, true, 94},
        {0, 5, 17, false, true, true, 88}, {0, 5, 10, false, true, true, 27},
        {0, 4, 10, false, true, true, 29}, {0, 5, 0, false, false, true, 1},
        {0, 6, 5, false, false, true, 16}, {0, 7, 16, false, false, true, 80},
        {0, 6, 0, true, true, true, 7},    {0, 1, 0, false, false, false, 0},
        {1, 8, 1, false, false, true, 17}, {1, 3, 1, false, false, false, 0},
        {2, 4, 2, false, true, true, 36},  {2, 7, 2, false, false, true, 34},
        {3, 0, 3, false, false, true, 33}, {3, 9, 3, false, true, true, 37},
        {4, 1, 13, false, false, true, 110}, {4, 2, 16, false, false, true, 101},
        {4, 3, 17, false, false, true, 97}, {4, 8, 0, false, false, true, 23},
        {4, 9, 0, false, false, true, 116}, {4, 10, 17, false, false, true, 106},
        {4, 11, 0, false, false, true, 0}, {4, 12, 17, false, false, true, 108},
        {4, 13, 0, false, false, false, 0}, {5, 14, 11, false, false, true, 64},
        {5, 5, 11, false, false, true, 68}, {6, 5, 0, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // 99 is not the expected result of any case, so it shows that the output is written even
        // on failure, where it must become 0.
        VRDVideoFormat f = VRDVideoFormat(99);
        EXPECT_EQ(VideoFormatFromState(&f, VRDFrameRate(c.rate), VRDFrameGeometry(c.geometry),
                                       VRDStandard(c.standard), c.levelB, c.psf),
                  c.ok)
            << c.standard << "/" << c.rate << "/" << c.geometry;
        EXPECT_EQ(int(f), c.format) << c.standard << "/" << c.rate << "/" << c.geometry;
    }
    // A null output pointer is reported as failure and must not be written through.
    EXPECT_FALSE(VideoFormatFromState(nullptr, VRD_FRAMERATE_2997, VRD_FG_1920x1080, VRD_STANDARD_1080,
                                      false, false));
}

TEST(VideoFormats, ConversionModes)
{
    // Both arrays are indexed by conversion mode, and the same position in each gives the two ends
    // of one conversion. Mode 0 pairs 2 with 32 and mode 4 pairs 32 with 2. Modes 13 to 16 are
    // gaps, with 0 on both sides.
    const int primary[31] = {2, 1, 4, 17, 32, 32, 33, 33, 17, 4, 5, 6, 6, 0, 0, 0,
                             0, 1, 2, 3, 6, 21, 34, 32, 33, 32, 33, 1, 2, 3, 9};
    const int secondary[31] = {32, 33, 32, 33, 2, 4, 1, 17, 1, 2, 3, 34, 32, 0, 0, 0,
                               0, 17, 4, 5, 21, 6, 6, 32, 33, 36, 37, 28, 29, 30, 5};
    for (int m = 0; m < 31; ++m) {
        EXPECT_EQ(int(ConversionModeToPrimaryFormat(m)), primary[m]) << m;
        EXPECT_EQ(int(ConversionModeToSecondaryFormat(m)), secondary[m]) << m;
    }
    EXPECT_EQ(ConversionModeToPrimaryFormat(31), VRD_FORMAT_UNKNOWN);
    EXPECT_EQ(ConversionModeToSecondaryFormat(-1), VRD_FORMAT_UNKNOWN);
}

TEST(VideoFormats, SmpteLinesAndScanCodes)
{
    // Each row holds the first active line of either field, then 1 when the first field is the top
    // one. Only standard 2 has the bottom field first. The last row has no lines but still reports
    // top first.
    const int lines[7][3] = {{21, 584, 1}, {26, 27, 1}, {21, 283, 0}, {23, 336, 1},
                             {42, 43, 1},  {211, 1201, 1}, {0, 0, 1}};
    for (int s = 0; s < 7; ++s) {
        const VRDSmpteLineNumbers n = GetSmpteLineNumbers(VRDStandard(s));
        EXPECT_EQ(n.smpteFirstActiveLine, lines[s][0]);
        EXPECT_EQ(n.smpteSecondActiveLine, lines[s][1]);
        EXPECT_EQ(n.firstFieldTop, lines[s][2] == 1);
    }
    // The progressive flag matters only for codes 4 and 8, which give standard 0 without it and 4
    // with it. Codes 0, 5, 6 and 7 give 6 either way.
    const int interlaced[10] = {6, 2, 3, 1, 0, 6, 6, 6, 0, 5};
    const int progressive[10] = {6, 2, 3, 1, 4, 6, 6, 6, 4, 5};
    for (uint32_t c = 0; c < 10; ++c) {
        EXPECT_EQ(int(InputScanCodeToStandard(c, false)), interlaced[c]) << c;
        EXPECT_EQ(int(InputScanCodeToStandard(c, true)), progressive[c]) << c;
    }
}

TEST(DeviceIDs, NamesRowByRow)
{
    const auto rows = ReadTable("device_ids.tsv");
    ASSERT_EQ(rows.size(), 20u);
    for (const auto& r : rows) {
        const VRDDeviceID id = VRDDeviceID(Number(r[0]));
        EXPECT_EQ(DeviceIDToString(id, true), r[2]);
        EXPECT_EQ(DeviceIDToString(id, false), r[3]);
        // Starting with text already in the string shows that the call replaces it and does not
        // append.
        std::string text = "old";
        GetDeviceIDString(id, text);
        EXPECT_EQ(text, r[3]);
    }
    EXPECT_EQ(DeviceIDToString(DEVICE_ID_NOTFOUND, true), "DEVICE NOT FOUND");
    EXPECT_EQ(DeviceIDToString(DEVICE_ID_NOTFOUND, false), "(Not Found)");
    // An unrecognised identifier has texts of its own, different from those of the not-found value
    // above, so the two situations can be told apart.
    EXPECT_EQ(DeviceIDToString(VRDDeviceID(0x12345678), true), "Unknown");
    EXPECT_EQ(DeviceIDToString(VRDDeviceID(0x12345678), false), "???");
}

TEST(DeviceIDs, SupportedSet)
{
    const VRDDeviceIDSet ids = GetSupportedDeviceIDs();
    ASSERT_EQ(ids.size(), 17u);
    for (VRDDeviceID excluded : {BOARD_ID_TOLVAN3, BOARD_ID_RVI_DVI, BOARD_ID_RVI_T, DEVICE_ID_NOTFOUND})
        EXPECT_EQ(ids.count(excluded), 0u);
    // The set is ordered, so its first and last elements pin down both ends of the supported
    // range.
    EXPECT_EQ(*ids.begin(), DEVICE_ID_VELMAR1);
    EXPECT_EQ(*ids.rbegin(), DEVICE_ID_VELMAR44);
}

TEST(ChannelCodes, SourcesAudioSystemsAndCirculation)
{
    // Sources 1 and 3 give 8, which lies outside the channels 0 to 7 used below. Several sources
    // share a channel, so the mapping cannot be reversed.
    const int channel[26] = {0, 8, 1, 8, 0, 1, 2, 3, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7};
    for (int s = 0; s < 26; ++s)
        EXPECT_EQ(int(InputSourceToChannel(VRDInputSource(s))), channel[s]) << s;
    EXPECT_EQ(InputSourceToChannel(VRDInputSource(26)), VRD_CHANNEL_INVALID);
    EXPECT_EQ(InputSourceToChannel(VRDInputSource(-1)), VRD_CHANNEL_INVALID);

    // Input and output codes never overlap, and neither follows from the channel by one formula:
    // the input codes jump from 3 to 8 and from 9 to 14. Codes 4 and 5 belong to neither list.
    const int in[8] = {2, 3, 8, 9, 14, 15, 16, 17};
    const int out[8] = {0, 1, 6, 7, 10, 11, 12, 13};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(ChannelToInputCirculationCode(VRDChannel(c)), in[c]);
        EXPECT_EQ(ChannelToOutputCirculationCode(VRDChannel(c)), out[c]);
    }
    EXPECT_EQ(ChannelToInputCirculationCode(VRD_CHANNEL_INVALID), 18);
    EXPECT_EQ(ChannelToOutputCirculationCode(VRD_CHANNEL_INVALID), 18);
    // The range takes in the output codes, the unused 4 and 5, and 18, the code for an invalid
    // channel. None of these may be accepted as input.
    for (int code = -1; code < 20; ++code) {
        const bool isIn = code == 2 || code == 3 || code == 8 || code == 9 || (code >= 14 && code <= 17);
        EXPECT_EQ(IsInputCirculationCode(code), isIn) << code;
    }

    // Codes 1 to 7 pass through unchanged and everything else becomes 0, including 8 and 9.
    for (int v = -1; v < 10; ++v)
        EXPECT_EQ(AudioSystemToCode(v), v >= 1 && v <= 7 ? v : 0);
    EXPECT_EQ(AudioSystemToString(VRD_AUDIOSYSTEM_1), "VRD_AUDIOSYSTEM_1");
    EXPECT_EQ(AudioSystemToString(VRD_AUDIOSYSTEM_8), "VRD_AUDIOSYSTEM_8");
    EXPECT_EQ(AudioSystemToString(VRD_AUDIOSYSTEM_INVALID), "");
}

// The build's own version, never a placeholder: the numbers the build sets,
// a debug build's " d<commits>", and the date of the commit built.
TEST(Version, TheBuildsOwnText)
{
    const std::string text = GetVersionString(false);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the version.
    EXPECT_EQ(text.rfind(ZAV_SDK_VERSION, 0), 0u) << text;
    EXPECT_NE(text.rfind("0.0.0", 0), 0u) << text;
    const VRDVersionConstants& v = VRDBuildVersion();
    // The build type may be null or empty, and then the text is the bare version. Otherwise a
    // space, the type and the build number follow it without further separators.
    if (v.buildType && v.buildType[0])
        EXPECT_EQ(text, std::string(ZAV_SDK_VERSION) + " " + v.buildType + std::to_string(v.buildNumber));
    else
        EXPECT_EQ(text, ZAV_SDK_VERSION);
    const std::string dated = GetVersionString(true);
    EXPECT_EQ(dated.rfind(text + " built on ", 0), 0u) << dated;
    EXPECT_EQ(dated.find("00/00/0000"), std::string::npos) << dated;
}

// One spelling of each format across the programs and simboardctl: the
// short name ("1080i29.97") is what they show, and the simulated board's
// tools take it, as well as the SDK's long name earlier scripts use.
TEST(VideoFormatNames, ShortNamesAreTheProgramsAndBothSpellingsParse)
{
    // The short name counts frames and the long name counts fields: 59.94 fields per second are
    // 29.97 frames per second for the same format.
    EXPECT_EQ(GetVideoFormatShortName(VRD_FORMAT_1080i_5994), "1080i29.97");
    EXPECT_EQ(GetVideoFormatString(VRD_FORMAT_1080i_5994), "1080i 59.94");
    EXPECT_EQ(GetVideoFormatShortName(VRDVideoFormat(0)), "No Video");
    EXPECT_EQ(GetVideoFormatShortName(VRDVideoFormat(-1)), "");
    EXPECT_EQ(GetVideoFormatShortName(VRDVideoFormat(kVideoFormatShortNameCount)), "");
    int named = 0;
    for (int f = 1; f < kVideoFormatShortNameCount; ++f) {
        const VRDVideoFormat format = VRDVideoFormat(f);
        for (const std::string& name : {GetVideoFormatShortName(format), GetVideoFormatString(format)}) {
            if (name.empty())
                continue;
            // The result is reset for every name, so a parse that reports success without writing
            // cannot pass on the value of the previous one.
            VRDVideoFormat parsed = VRD_FORMAT_UNKNOWN;
            ASSERT_TRUE(VRDSimParseVideoFormat(name, parsed)) << name;
            // The round trip also requires names to be unique. If two formats shared a spelling,
            // the parser could return only one of them and the other would fail here.
            EXPECT_EQ(parsed, format) << name;
            ++named;
        }
    }
    // Empty names are skipped above, so this minimum keeps the test from passing when most names
    // are missing. Each format can add two to the count, one per spelling.
    EXPECT_GT(named, 150);
}
