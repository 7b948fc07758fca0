// Video format, geometry, frame rate, frame-buffer format, VANC and output
// timing operations of the card.
#include <gtest/gtest.h>

#include <map>

#include "CardTestSupport.h"
#include "TestData.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDVideoFormats.h"
#include "simboard/ZAVSimInputSignals.h"

using cardtest::RecordingCard;
using cardtest::SimBoard;

namespace {

// Every format SetVideoFormat knows, with the fields it writes (standard,
// geometry, dual link, progressive, frame rate), typed from the format table.
struct FormatRow {
    // The geometry column is the logical one that GetFrameGeometry answers. 16 and 17 do not fit
    // the four geometry bits of register 0; the card stores them as 0 and 10 and sets bit 3 of
    // register 267.
    int32_t format, standard, geometry, dualLink, progressive, rate;
};
const FormatRow kFormats[] = {
    {1, 0, 0, 0, 0, 5},     {2, 0, 0, 0, 0, 4},     {3, 0, 0, 0, 0, 3},     {6, 0, 0, 0, 1, 7},
    {7, 0, 0, 0, 1, 6},     {28, 0, 0, 0, 1, 5},    {29, 0, 0, 0, 1, 4},    {30, 0, 0, 0, 1, 3},
    {18, 0, 0, 1, 1, 5},    {19, 0, 0, 1, 1, 4},    {20, 0, 0, 1, 1, 3},    {15, 0, 10, 0, 1, 7},
    {16, 0, 10, 0, 1, 6},   {27, 0, 10, 0, 1, 5},   {80, 0, 16, 0, 1, 7},   {81, 0, 16, 0, 1, 6},
    {82, 0, 16, 0, 1, 5},   {94, 0, 16, 0, 1, 4},   {95, 0, 16, 0, 1, 3},   {86, 0, 17, 0, 1, 7},
    {87, 0, 17, 0, 1, 6},   {88, 0, 17, 0, 1, 5},   {98, 0, 17, 0, 1, 4},   {99, 0, 17, 0, 1, 3},
    {4, 1, 1, 0, 1, 2},     {5, 1, 1, 0, 1, 1},     {17, 1, 1, 0, 1, 8},    {21, 1, 1, 0, 1, 7},
    {22, 1, 1, 0, 1, 5},    {32, 2, 2, 0, 0, 4},    {34, 2, 2, 0, 1, 7},    {35, 2, 2, 0, 1, 6},
    {36, 2, 2, 0, 1, 4},    {33, 3, 3, 0, 0, 5},    {37, 3, 3, 0, 1, 5},    {8, 4, 0, 0, 1, 4},
    {9, 4, 0, 0, 1, 3},     {10, 4, 0, 0, 1, 5},    {11, 4, 0, 0, 1, 7},    {12, 4, 0, 0, 1, 6},
    {23, 4, 0, 0, 1, 8},    {24, 4, 0, 0, 1, 2},    {25, 4, 0, 0, 1, 1},    {13, 4, 10, 0, 1, 7},
    {14, 4, 10, 0, 1, 6},   {26, 4, 10, 0, 1, 5},   {110, 4, 10, 0, 1, 1},  {111, 4, 10, 0, 1, 2},
    {112, 4, 10, 0, 1, 4},  {113, 4, 10, 0, 1, 3},  {114, 4, 10, 0, 1, 8},  {115, 4, 10, 0, 1, 10},
    {116, 4, 10, 0, 1, 9},  {83, 4, 16, 0, 1, 7},   {84, 4, 16, 0, 1, 6},   {85, 4, 16, 0, 1, 5},
    {92, 4, 16, 0, 1, 4},   {93, 4, 16, 0, 1, 3},   {100, 4, 16, 0, 1, 8},  {101, 4, 16, 0, 1, 2},
    {102, 4, 16, 0, 1, 1},  {89, 4, 17, 0, 1, 7},   {90, 4, 17, 0, 1, 6},   {91, 4, 17, 0, 1, 5},
    {96, 4, 17, 0, 1, 4},   {97, 4, 17, 0, 1, 3},   {103, 4, 17, 0, 1, 8},  {104, 4, 17, 0, 1, 2},
    {105, 4, 17, 0, 1, 1},  {106, 4, 17, 0, 1, 10}, {107, 4, 17, 0, 1, 9},  {108, 4, 17, 0, 1, 12},
    {109, 4, 17, 0, 1, 11}, {64, 5, 11, 0, 1, 14},  {65, 5, 11, 0, 1, 13},  {66, 5, 11, 0, 1, 7},
    {67, 5, 11, 0, 1, 6},   {68, 5, 11, 0, 1, 5},
};

// Frames per second of each frame-rate code.
const std::map<int32_t, std::pair<uint32_t, uint32_t>> kRates = {
    {1, {60, 1}},     {2, {60000, 1001}},   {3, {30, 1}},   {4, {30000, 1001}},  {5, {25, 1}},
    {6, {24, 1}},     {7, {24000, 1001}},   {8, {50, 1}},   {9, {48, 1}},        {10, {48000, 1001}},
    {11, {120, 1}},   {12, {120000, 1001}}, {13, {15, 1}},  {14, {15000, 1001}},
};

bool IsQuad(const FormatRow& r) { return r.geometry == 16 || r.geometry == 17; }

void ClearRegisters(RecordingCard& card, VRDDeviceID model) {
    (void)model;
    // Clearing gives the tests a known start: register 0 holds the format fields, 1 the
    // frame-buffer format, 14 the output timing and 267 the quad bit.
    for (uint32_t r : {0u, 1u, 5u, 14u, 267u, 10260u, 10270u}) card.SetRaw(r, 0);
}

}  // namespace

// A format's fields land as the table says and the channel reads the same
// format back; the board's vertical-interrupt clock follows its rate.
TEST(CVRDCardVideoFormat, EveryFormatOnEveryModel) {
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        RecordingCard card(0);
        ASSERT_TRUE(card.IsOpen());
        std::string error;
        // This second handle opens the same simulated board 0, so the test can look at the clock
        // that follows the card's format changes.
        std::unique_ptr<ZAVSimBoard> sim = ZAVSimInputSignals::OpenBoard(0, &error);
        ASSERT_TRUE(sim) << error;
        ClearRegisters(card, model);
        const bool quad = DeviceCanDoQuadFormats(model);
        for (const FormatRow& r : kFormats) {
            SCOPED_TRACE(r.format);
            if (IsQuad(r) && !quad) continue;
            VRDVideoFormat format = static_cast<VRDVideoFormat>(r.format);
            ASSERT_TRUE(card.SetVideoFormat(format, false, false, 0));
            uint32_t g0 = card.Raw(0);
            EXPECT_EQ((g0 >> 7) & 7, uint32_t(r.standard));
            // The rate code is split: its low three bits are in bits 0-2 and the fourth is in bit
            // 22. Code 9 is stored as 1 with bit 22 set.
            EXPECT_EQ((g0 & 7) | (((g0 >> 22) & 1) << 3), uint32_t(r.rate));
            EXPECT_EQ((g0 >> 15) & 1, uint32_t(r.dualLink));
            EXPECT_EQ(card.Raw(kVRegProgressivePicture), uint32_t(r.progressive));
            // The centre timing: vertical 0x0800 (2048) in the upper half, horizontal 0x1000
            // (4096) in the lower. Register 14 was cleared before the loop, so setting the format
            // is what puts it there.
            EXPECT_EQ(card.Raw(14), 0x08001000u);
            uint32_t quadBit = (card.Raw(267) >> 3) & 1;
            EXPECT_EQ(quadBit, IsQuad(r) ? 1u : 0u);
            EXPECT_EQ((g0 >> 3) & 15, uint32_t(IsQuad(r) ? (r.geometry == 16 ? 0 : 10) : r.geometry));
            VRDFrameGeometry geometry;
            ASSERT_TRUE(card.GetFrameGeometry(geometry, 0));
            EXPECT_EQ(geometry, r.geometry);
            VRDFrameRate rate;
            ASSERT_TRUE(card.GetFrameRate(rate, 0));
            EXPECT_EQ(rate, r.rate);

            VRDVideoFormat back = VRD_FORMAT_UNKNOWN;
            VRDVideoFormat composed = VRD_FORMAT_UNKNOWN;
            // The expected answer is composed from the row's fields and not taken from r.format.
            // Should a row's fields not compose, the card has to fail in the same way and leave
            // the same format in back.
            bool composable = VideoFormatFromState(&composed, VRDFrameRate(r.rate), VRDFrameGeometry(r.geometry),
                                                   VRDStandard(r.standard), r.dualLink != 0, r.progressive != 0);
            EXPECT_EQ(card.GetVideoFormat(back, 0), composable);
            EXPECT_EQ(back, composed);

            // The board's vertical interrupts run at the format's rate, two
            // per frame for fields.
            const zavsim::ChannelClock& clock = sim->Header()->clocks[0];
            // Standards 0, 2 and 3 count as field-based even for rows marked progressive; dual
            // link turns that off. Format 7 runs at 24 frames and so interrupts 48 times a second,
            // while format 19, with dual link, stays at one interrupt per frame.
            const bool fields = (r.standard == 0 || r.standard == 2 || r.standard == 3) && !r.dualLink;
            auto fps = kRates.at(r.rate);
            // Cross-multiplying compares the two fractions exactly, with no rounding of the 1001
            // rates. Format 2 is 30000/1001 with fields, so a clock of 60000/1001 passes.
            EXPECT_EQ(uint64_t(clock.rateNum) * fps.second, uint64_t(fps.first) * clock.rateDen * (fields ? 2 : 1));
            EXPECT_EQ(clock.fieldBased, fields ? 1u : 0u);
        }
    }
}

// Frame size and count follow format, geometry and frame-buffer format as the
// device tables compute them.
TEST(CVRDCardVideoFormat, FrameSizeFollowsTheChannel) {
    const VRDFrameBufferFormat kBufferFormats[] = {VRD_FBF_8BIT_YCBCR, VRD_FBF_ARGB, VRD_FBF_10BIT_RGB,
                                                   VRD_FBF_48BIT_RGB};
    const VRDVideoFormat kVideoFormats[] = {VRD_FORMAT_525_5994, VRD_FORMAT_1080p_2500, VRD_FORMAT_2K_2400,
                                            VRD_FORMAT_4x2048x1080p_2398};
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        if (!DeviceCanDoPlayback(model)) continue;
        SimBoard board(model);
        RecordingCard card(0);
        ClearRegisters(card, model);
        for (VRDFrameBufferFormat f : kBufferFormats) {
            for (VRDVideoFormat v : kVideoFormats) {
                if (IsQuadVideoFormat(v) && !DeviceCanDoQuadFormats(model)) continue;
                SCOPED_TRACE(std::to_string(f) + " " + std::to_string(v));
                // Both channels get the same format, so the expected size does not hinge on which
                // of them the card goes by. Channel arguments count from zero: 1 is channel 2.
                ASSERT_TRUE(card.SetFrameBufferFormat(1, f));
                ASSERT_TRUE(card.SetFrameBufferFormat(0, f));
                ASSERT_TRUE(card.SetMode(0, 1));
                ASSERT_TRUE(card.SetVideoFormat(v, false, false, 0));
                VRDFrameGeometry g;
                ASSERT_TRUE(card.GetFrameGeometry(g, 0));
                EXPECT_EQ(card.GetFrameBufferBytes(), GetFrameBufferSize(model, g, f));
                EXPECT_EQ(card.GetFrameBufferCount(), GetNumFrameBuffers(model, g, f));
                // A change of format alone.
                ASSERT_TRUE(card.SetFrameBufferFormat(1, VRD_FBF_8BIT_YCBCR));
                ASSERT_TRUE(card.SetFrameBufferFormat(0, VRD_FBF_8BIT_YCBCR));
                // No video format was set after the buffer formats changed, so the frame size must
                // have been recomputed by the frame-buffer format calls themselves.
                EXPECT_EQ(card.GetFrameBufferBytes(), GetFrameBufferSize(model, g, VRD_FBF_8BIT_YCBCR));
                EXPECT_EQ(card.GetFrameBufferCount(), GetNumFrameBuffers(model, g, VRD_FBF_8BIT_YCBCR));
                // The mode set above must have survived the format changes; 9 is a start value
                // that a call which fills nothing in would leave behind.
                uint32_t mode = 9;
                ASSERT_TRUE(card.GetMode(0, mode));
                EXPECT_EQ(mode, 1u);
            }
        }
    }
}

TEST(CVRDCardVideoFormat, KeepSkipsUnchangedStandardAndRate) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    card.SetRaw(kVRegEveryframeTaskMode, 0);
    // The state already matches the requested format in standard 0 and rate 4; the dual-link flag,
    // bit 15, is what differs.
    card.SetRaw(0, (0u << 7) | 4u | (1u << 15));
    card.SetRaw(kVRegProgressivePicture, 1);
    card.log.clear();
    ASSERT_TRUE(card.SetVideoFormat(VRD_FORMAT_1080i_5994, false, true, 0));
    for (const RecordingCard::Access& w : card.Writes())
        if (w.reg == 0) {
            EXPECT_EQ(w.mask, 0x8000u) << "only the dual-link flag";
        }
    // The loop above would also pass with no write at all. This check proves that bit 15 was
    // really cleared while rate 4 stayed.
    EXPECT_EQ(card.Raw(0), 4u);
    EXPECT_EQ(card.Raw(kVRegProgressivePicture), 0u);
    EXPECT_EQ(card.Raw(14), 0x08001000u);
}

// A failed register write makes SetVideoFormat answer false.
TEST(CVRDCardVideoFormat, SetVideoFormatReportsFailedWrites) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    for (uint32_t reg : {0u, 10260u, 14u}) {
        // One register at a time refuses its write, so the result of each of these three writes
        // has to reach the return value.
        card.failWrite = reg;
        EXPECT_FALSE(card.SetVideoFormat(VRD_FORMAT_1080p_2500, false, false, 0)) << reg;
    }
    // No register written here has this number, so writes succeed again.
    card.failWrite = 0xFFFFFFFF;
    EXPECT_TRUE(card.SetVideoFormat(VRD_FORMAT_1080p_2500, false, false, 0));
    CVRDCard closed;
    EXPECT_FALSE(closed.SetVideoFormat(VRD_FORMAT_1080p_2500, false, false, 0));
}

TEST(CVRDCardVideoFormat, FieldsAndRefusals) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    card.SetRaw(0, 0);
    ASSERT_TRUE(card.SetFrameRate(VRD_FRAMERATE_4800, 0));
    EXPECT_EQ(card.Raw(0), 1u | (1u << 22));
    // Standard 4, rate 11 and geometry 0 compose to no format but succeed.
    card.SetRaw(0, (4u << 7) | 3u | (1u << 22));
    // The rate is 3 in the low bits plus 8 for bit 22, which makes 11. f starts at a real format,
    // so the call must overwrite it to give VRD_FORMAT_UNKNOWN.
    VRDVideoFormat f = VRD_FORMAT_1080i_5000;
    EXPECT_TRUE(card.GetVideoFormat(f, 0));
    EXPECT_EQ(f, VRD_FORMAT_UNKNOWN);
    // An invalid standard does not compose.
    card.SetRaw(0, (6u << 7) | 3u);
    EXPECT_FALSE(card.GetVideoFormat(f, 0));
    // Format 10 on channel 2 is refused before any write.
    card.log.clear();
    EXPECT_FALSE(card.SetFrameBufferFormat(1, VRD_FBF_8BIT_QREZ));
    EXPECT_TRUE(card.Writes().empty());
    // The fifth bit of a frame-buffer format goes to bit 6.
    card.SetRaw(1, 0);
    ASSERT_TRUE(card.SetFrameBufferFormat(0, VRD_FBF_10BIT_ARGB));
    // The format is 5 plus 16: the 5 goes to bits 1-4 and the 16 to bit 6, which makes 0x4A under
    // the mask 0x5E.
    EXPECT_EQ(card.Raw(1) & 0x5E, (5u << 1) | (1u << 6));
    VRDFrameBufferFormat fb;
    ASSERT_TRUE(card.GetFrameBufferFormat(0, fb));
    EXPECT_EQ(fb, VRD_FBF_10BIT_ARGB);
    // A channel index of 8 is refused, not wrapped or clamped.
    EXPECT_FALSE(card.GetFrameBufferFormat(8, fb));
}

TEST(CVRDCardVideoFormat, StandardQueriesAndActiveSize) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    // GetActiveVideoSize needs bit 9 of register 17: with the register at zero, further down, it
    // fails and zeroes its results.
    card.SetRaw(17, 1u << 9);
    // The height is that of the whole picture while the line count belongs to the standard, so
    // they can differ: a quad format has 2160 rows but 1080 lines, and 2K has 1588 against 1556.
    // The psf formats count as not progressive here.
    struct Case {
        VRDVideoFormat format;
        uint32_t width, height, lines;
        bool progressive, sd;
    } cases[] = {
        {VRD_FORMAT_1080i_5000, 1920, 1080, 1080, false, false},
        {VRD_FORMAT_1080p_5000_B, 1920, 1080, 1080, true, false},
        {VRD_FORMAT_720p_5994, 1280, 720, 720, true, false},
        {VRD_FORMAT_525_5994, 720, 486, 486, false, true},
        {VRD_FORMAT_625psf_2500, 720, 576, 576, false, true},
        {VRD_FORMAT_1080p_2K_2400, 2048, 1080, 1080, true, false},
        {VRD_FORMAT_4x2048x1080p_2400, 4096, 2160, 1080, true, false},
        {VRD_FORMAT_4x1920x1080psf_2500, 3840, 2160, 1080, false, false},
        {VRD_FORMAT_2K_2400, 2048, 1588, 1556, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(card.SetVideoFormat(c.format));
        uint32_t w = 0, h = 0, lines = 0;
        bool progressive = false, sd = false;
        ASSERT_TRUE(card.GetActiveVideoSize(w, h, 0));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        ASSERT_TRUE(card.GetActiveLines(lines));
        EXPECT_EQ(lines, c.lines);
        ASSERT_TRUE(card.IsProgressiveStandard(progressive, 0));
        EXPECT_EQ(progressive, c.progressive);
        ASSERT_TRUE(card.IsStandardDefinition(sd, 0));
        EXPECT_EQ(sd, c.sd);
    }
    card.SetRaw(17, 0);
    uint32_t w = 1, h = 1;
    EXPECT_FALSE(card.GetActiveVideoSize(w, h, 0));
    // Both started at 1, so a zero sum means that the failed call cleared both.
    EXPECT_EQ(w + h, 0u);
    card.SetRaw(17, 1u << 9);
    // 7 in the standard bits is not a valid standard; both size queries refuse it and lines goes
    // to zero.
    card.SetRaw(0, 7u << 7);
    EXPECT_FALSE(card.GetActiveVideoSize(w, h, 0));
    uint32_t lines = 5;
    EXPECT_FALSE(card.GetActiveLines(lines));
    EXPECT_EQ(lines, 0u);
}

TEST(CVRDCardVideoFormat, VancGeometries) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    // The VANC geometry depends on the base one: 1 becomes 9, 2 becomes 6 or the taller 14, 3
    // becomes 7 or 15, 0 becomes 8 or 4, and 10 becomes 13 or 5. The rows without VANC check that
    // the base geometry stays in place.
    struct Case {
        VRDVideoFormat format;
        bool vanc, taller;
        int32_t geometry;
    } cases[] = {
        {VRD_FORMAT_720p_5994, true, false, 9},    {VRD_FORMAT_720p_5994, false, false, 1},
        {VRD_FORMAT_525_5994, true, true, 14},     {VRD_FORMAT_525_5994, true, false, 6},
        {VRD_FORMAT_525_5994, false, false, 2},    {VRD_FORMAT_625_5000, true, true, 15},
        {VRD_FORMAT_625_5000, true, false, 7},     {VRD_FORMAT_2K_2500, true, false, 12},
        {VRD_FORMAT_1080i_5000, true, true, 4},    {VRD_FORMAT_1080i_5000, true, false, 8},
        {VRD_FORMAT_1080p_2K_2500, true, true, 5}, {VRD_FORMAT_1080p_2K_2500, true, false, 13},
        {VRD_FORMAT_1080p_2500, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.vanc ? " vanc" : "") + (c.taller ? " taller" : ""));
        // The format goes first, since it sets the geometry that SetVANCMode then turns into its
        // VANC form.
        ASSERT_TRUE(card.SetVideoFormat(c.format));
        ASSERT_TRUE(card.SetVANCMode(c.vanc, c.taller, 0));
        VRDFrameGeometry g;
        ASSERT_TRUE(card.GetFrameGeometry(g, 0));
        EXPECT_EQ(g, c.geometry);
        // Starting from the opposite values proves that both flags are written.
        bool vanc = !c.vanc, taller = !c.taller;
        ASSERT_TRUE(card.GetVANCFlags(vanc, taller, 0));
        EXPECT_EQ(vanc, c.vanc);
        EXPECT_EQ(taller, c.taller);
        bool v2 = false;
        // The second pointer may be null when the taller flag is not wanted; the first is
        // required, as the refusal after the loop shows.
        ASSERT_TRUE(card.GetEnableVANCData(&v2, nullptr, 0));
        EXPECT_EQ(v2, c.vanc);
    }
    EXPECT_FALSE(card.GetEnableVANCData(nullptr, nullptr, 0));
    EXPECT_FALSE(card.SetEnableVANCData(true, false, VRD_STANDARD_INVALID, VRD_FG_1920x1080, 0));
}

// Older models also carry the VANC flag in the video-limiting field.
TEST(CVRDCardVideoFormat, VancOnOlderModelsSetsLimiting) {
    SimBoard board(BOARD_ID_TOLVAN3);
    RecordingCard card(0);
    // Guards the premise: a model without playback ability is what takes the older path.
    ASSERT_FALSE(DeviceCanDoPlayback(BOARD_ID_TOLVAN3));
    card.SetRaw(9, 0);
    ASSERT_TRUE(card.SetEnableVANCData(true, false, VRD_STANDARD_720, VRD_FG_1280x720, 0));
    // The VANC flag shows up as 1 in the two-bit field at bits 11-12; register 9 was cleared
    // first, so an old value cannot supply it.
    EXPECT_EQ((card.Raw(9) >> 11) & 3, 1u);
}

TEST(CVRDCardVideoFormat, OutputTimingByModel) {
    {
        SimBoard board(DEVICE_ID_VELMAR88);
        RecordingCard card(0);
        card.SetRaw(267, 0);
        card.log.clear();
        // With multi-format mode off the channel argument does not narrow the write: asking for
        // index 3 sets the registers of eight channels, from the last down, with channel 1's
        // register 14 at the end.
        ASSERT_TRUE(card.SetOutputTiming(0x12345678, 3));
        std::vector<uint32_t> regs;
        for (const RecordingCard::Access& w : card.Writes()) regs.push_back(w.reg);
        EXPECT_EQ(regs, (std::vector<uint32_t>{484, 483, 482, 481, 480, 479, 478, 14}));
        // Multi-format mode on: the channel's own register only.
        card.SetRaw(267, 1u << 16);
        card.log.clear();
        ASSERT_TRUE(card.SetOutputTiming(0x1111, 3));
        ASSERT_EQ(card.Writes().size(), 1u);
        // Above index 0 the register is 477 plus the index, so 3 gives 480.
        EXPECT_EQ(card.Writes()[0].reg, 480u);
        uint32_t v = 0;
        ASSERT_TRUE(card.GetOutputTiming(v, 3));
        EXPECT_EQ(v, 0x1111u);
        // Index 8 would be one past register 484 and is refused for reading and writing.
        EXPECT_FALSE(card.GetOutputTiming(v, 8));
        EXPECT_FALSE(card.SetOutputTiming(1, 8));
    }
    {
        SimBoard board(DEVICE_ID_VELMAR22);
        RecordingCard card(0);
        card.log.clear();
        ASSERT_TRUE(card.SetOutputTiming(0x08001000, 1));
        ASSERT_EQ(card.Writes().size(), 1u);
        // On this model a request for index 1 still goes to register 14, and to no other.
        EXPECT_EQ(card.Writes()[0].reg, 14u);
    }
}

// Offsets: clamped, and a one-step horizontal move goes through the value
// two beyond and waits for the line counter to read the same line twice.
TEST(CVRDCardVideoFormat, Offsets) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    // The simulated counter follows the wall clock (a line is some 35 us at
    // 1080p25), so on a loaded machine two reads can keep straddling lines
    // until the wait gives up. The counter stands on one line here, as on a
    // board whose clock is stopped; the moving counter has its own test.
    card.fakeRead = [](uint32_t reg, uint32_t& v, uint32_t, uint32_t) {
        // Only register 18, the line counter, is replaced; other reads take their normal way. Mask
        // and shift can be ignored because 600 is already the finished value.
        if (reg != 18) return false;
        v = 600;
        return true;
    };
    ASSERT_TRUE(card.SetVideoFormat(VRD_FORMAT_1080p_2500));
    uint32_t hd, hmin, hmax, vd, vmin, vmax;
    ASSERT_TRUE(card.GetVideoTimingRange(hd, hmin, hmax, vd, vmin, vmax));
    // The range runs from half to one and a half times the default: 4096 gives 2048 to 6144, and
    // 2048 gives 1024 to 3072.
    EXPECT_EQ(hd, 4096u);
    EXPECT_EQ(hmin, 2048u);
    EXPECT_EQ(hmax, 6144u);
    EXPECT_EQ(vd, 2048u);
    EXPECT_EQ(vmin, 1024u);
    EXPECT_EQ(vmax, 3072u);
    ASSERT_TRUE(card.SetVideoHOffset(10));
    ASSERT_TRUE(card.SetVideoVOffset(-20));
    int32_t h = 0, v = 0;
    ASSERT_TRUE(card.GetVideoHOffset(h));
    ASSERT_TRUE(card.GetVideoVOffset(v));
    EXPECT_EQ(h, 10);
    EXPECT_EQ(v, -20);
    // Offsets are added to the defaults and share one register: 2028 in the upper half, 4106 in
    // the lower.
    EXPECT_EQ(card.Raw(14), ((2048u - 20) << 16) | (4096u + 10));
    // A request beyond the range succeeds with the nearest limit: 6144 - 4096 leaves an offset of
    // 2048.
    ASSERT_TRUE(card.SetVideoHOffset(100000));
    ASSERT_TRUE(card.GetVideoHOffset(h));
    EXPECT_EQ(h, 2048);

    // One step up: target + 2, line-counter reads, then the target.
    ASSERT_TRUE(card.SetVideoHOffset(0));
    // The move back to 0 prepares the start; its accesses are dropped so that the one-step move is
    // counted alone.
    card.log.clear();
    ASSERT_TRUE(card.SetVideoHOffset(1));
    std::vector<RecordingCard::Access> writes = card.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].value, 4096u + 1 + 2);
    EXPECT_EQ(writes[1].value, 4096u + 1);
    // Positions are stored as index plus one, so 0 can mean not seen yet even when the write is
    // the first log entry. A read of register 18 counts when it falls between the two writes.
    size_t firstWrite = 0, secondWrite = 0, countReads = 0;
    for (size_t i = 0; i < card.log.size(); ++i) {
        if (card.log[i].write && !firstWrite) firstWrite = i + 1;
        else if (card.log[i].write) secondWrite = i + 1;
        if (!card.log[i].write && card.log[i].reg == 18 && firstWrite && !secondWrite) ++countReads;
    }
    EXPECT_GE(countReads, 2u);
    // One step down: target - 2 first.
    card.log.clear();
    ASSERT_TRUE(card.SetVideoHOffset(0));
    writes = card.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].value, 4096u - 2);
    EXPECT_EQ(writes[1].value, 4096u);
    // The same value writes nothing.
    card.log.clear();
    ASSERT_TRUE(card.SetVideoHOffset(0));
    EXPECT_TRUE(card.Writes().empty());
}

// A line counter that never comes back makes the wait give up and the
// offset answer false.
TEST(CVRDCardVideoFormat, LineCounterWaitIsBounded) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    ASSERT_TRUE(card.SetVideoFormat(VRD_FORMAT_1080p_2500));
    // The offset must be known to be 0 before the fake is installed, so that the next call is a
    // one-step move and enters the wait.
    ASSERT_TRUE(card.SetVideoHOffset(0));
    uint32_t counter = 0;
    // The counter is captured by reference and grows on every read of register 18, so two readings
    // are never equal.
    card.fakeRead = [&counter](uint32_t reg, uint32_t& v, uint32_t, uint32_t) {
        if (reg != 18) return false;
        v = ++counter;
        return true;
    };
    EXPECT_FALSE(card.SetVideoHOffset(1));
    EXPECT_GT(counter, 64u);
}

// The simulated line counter moves and stays within the frame's lines.
TEST(CVRDCardVideoFormat, SimulatedLineCounterMoves) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    ASSERT_TRUE(card.SetVideoFormat(VRD_FORMAT_525_5994));
    uint32_t first = 0, line = 0;
    ASSERT_TRUE(card.GetLineCount(first));
    bool moved = false;
    // The loop is bounded so that a stopped counter fails the test instead of hanging it. Lines
    // are numbered from 1, and each reading is checked against the 525 lines of the format.
    for (int i = 0; i < 100000 && !moved; ++i) {
        ASSERT_TRUE(card.GetLineCount(line));
        ASSERT_GE(line, 1u);
        ASSERT_LE(line, 525u);
        moved = line != first;
    }
    EXPECT_TRUE(moved);
}

TEST(CVRDCardVideoFormat, LineClassesAndDesignChoice) {
    SimBoard board(BOARD_ID_TOLVAN3);
    RecordingCard card(0);
    // Pairs of a format number and the line class expected for it. 0 means no class, and that
    // includes real formats: 22 has geometry 1 like 21, yet 21 is in class 720 and 22 in none.
    const std::pair<int32_t, uint32_t> classes[] = {
        {1, 1080}, {3, 1080}, {6, 1080}, {16, 1080}, {18, 1080}, {20, 1080}, {23, 1080}, {30, 1080}, {110, 1080},
        {113, 1080}, {4, 720}, {5, 720}, {17, 720}, {21, 720}, {32, 525}, {34, 525}, {36, 525}, {33, 625},
        {37, 625}, {64, 1556}, {68, 1556}, {22, 0}, {114, 0}, {116, 0}, {0, 0}, {80, 0}};
    for (auto c : classes) EXPECT_EQ(card.GetFormatLineClass(VRDVideoFormat(c.first)), c.second) << c.first;
    EXPECT_EQ(card.CompareFormatLines(VRD_FORMAT_525_5994, VRD_FORMAT_720p_5994), -1);
    EXPECT_EQ(card.CompareFormatLines(VRD_FORMAT_1080i_5000, VRD_FORMAT_720p_5994), 1);
    EXPECT_EQ(card.CompareFormatLines(VRD_FORMAT_1080i_5000, VRD_FORMAT_1080p_2500), 0);

    // Tolvan 3 in output mode, every-frame tasks on: 1080 against a 525
    // secondary needs design 9, two HD formats 11 or 12.
    card.SetRaw(kVRegEveryframeTaskMode, 1);
    // Bit 0 of register 1 selects the mode: clear for output, set for input further down.
    card.SetRaw(1, 0);
    card.SetRaw(kVReg10100, 0);
    card.SetRaw(kVRegSecondaryVideoFormat, VRD_FORMAT_525_5994);
    uint32_t loaded = 0;
    VRDBitFileInfo info{};
    if (card.DriverGetBitFileInformation(info, 0)) loaded = info.bitfileType;
    // GetBitfileForMode answers 0 when the wanted design is already loaded, so the expectation
    // follows whatever the simulated board reports. If nothing can be read, loaded stays 0 and the
    // codes are expected as they are.
    auto expect = [loaded](uint32_t code) { return code == loaded ? 0u : code; };
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_1080i_5000, false), expect(9));
    // This has the secondary format's line count but another rate, and no design is chosen for the
    // pair. The identical format in the next check gets design 9.
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_525_2398, false), expect(0));
    card.SetRaw(kVRegSecondaryVideoFormat, VRD_FORMAT_525_5994);
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_525_5994, false), expect(9));
    card.SetRaw(kVRegSecondaryVideoFormat, VRD_FORMAT_720p_5994);
    // Order matters for two HD formats: more lines first gives 11, and the reverse pair below
    // gives 12.
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_1080i_5000, false), expect(11));
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_525_5994, false), expect(10));
    card.SetRaw(kVRegSecondaryVideoFormat, VRD_FORMAT_1080i_5000);
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_720p_5994, false), expect(12));
    // Input mode: the input's format, when it is the secondary one, goes first.
    card.SetRaw(1, 1);
    card.SetRaw(kVRegVideoInput, 0);
    card.SetRaw(22, 0x31);  // SDI 1: 720p 60
    card.SetRaw(kVRegSecondaryVideoFormat, VRD_FORMAT_720p_6000);
    // The input carries 720p 60, the secondary format, so the pair is taken as 720 then 1080. That
    // gives 12, where a 720 secondary in output mode gave 11.
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_1080i_5000, false), expect(12));
    // Bit 30 of kVReg10100, other models, and no keep without every-frame tasks.
    card.SetRaw(kVReg10100, 1u << 30);
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_1080i_5000, false), 0u);
    card.SetRaw(kVReg10100, 0);
    // The model passed in decides, not the board that is open: a Tolvan 4 id gets 0 on a Tolvan 3
    // board.
    EXPECT_EQ(card.GetBitfileForMode(DEVICE_ID_TOLVAN4, VRD_FORMAT_1080i_5000, true), 0u);
    card.SetRaw(kVRegEveryframeTaskMode, 0);
    EXPECT_EQ(card.GetBitfileForMode(BOARD_ID_TOLVAN3, VRD_FORMAT_1080i_5000, false), 0u);
    // With no design chosen there is nothing to load, and the call answers false.
    EXPECT_FALSE(card.ReloadBitfileForMode(VRD_FORMAT_1080i_5000));
}
