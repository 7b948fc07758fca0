// RP-188 words: format helpers and stored cases from the expectation tables,
// the bit-level setters, and agreement with the base library's time code
// (text and decoded words) for every format.
#include <gtest/gtest.h>

#include <string>

#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"
#include "sdk/src/CRP188.h"
#include "sdk/tests/TestData.h"

namespace {

VRDTimecodeFormat Fmt(const std::string& text)
{
    // The tables store a format as its enum number, not its name, so renumbering VRDTimecodeFormat
    // would change what their rows mean.
    return static_cast<VRDTimecodeFormat>(testdata::Number(text));
}

uint32_t U(const std::string& text)
{
    // Base 0 lets the tables mix decimal with 0x hex; a leading 0 alone would mean octal. Text
    // with no digits yields 0 rather than an error.
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

TEST(CRP188, FormatHelpersMatchTable)
{
    const auto rows = testdata::ReadTable("rp188_formats.tsv");
    // Stops here if the table is short, since a loop over too few rows would pass without testing
    // the missing formats.
    ASSERT_EQ(rows.size(), 9u);
    for (const auto& row : rows) {
        const VRDTimecodeFormat format = Fmt(row[0]);
        SCOPED_TRACE(row[0]);
        CRP188 rp;
        // Columns 1 to 5 hold frames per second, drop frame, high rate, 25-frame family and the
        // VRDFrameRate number. A flag counts as true only when its text is exactly "1".
        EXPECT_EQ(rp.FramesPerSecond(format), U(row[1]));
        EXPECT_EQ(rp.IsDropFrameFormat(format), row[2] == "1");
        EXPECT_EQ(rp.IsHighFrameRateFormat(format), row[3] == "1");
        EXPECT_EQ(rp.Is25FrameFamilyFormat(format), row[4] == "1");
        EXPECT_EQ(static_cast<uint32_t>(rp.FormatToFrameRate(format)), U(row[5]));
        // Format 0 asks about the object's own format.
        CRP188 own(0, format);
        EXPECT_EQ(own.FramesPerSecond(), U(row[1]));
        EXPECT_EQ(own.IsDropFrameFormat(), row[2] == "1");
    }
    CRP188 rp;
    // A format number the helper does not know yields 30, not 0.
    EXPECT_EQ(rp.FramesPerSecond(static_cast<VRDTimecodeFormat>(42)), 30u);
}

TEST(CRP188, StoredCasesMatchTable)
{
    const auto rows = testdata::ReadTable("rp188_cases.tsv");
    // A lower bound only, so cases can be added to the table without touching this test.
    ASSERT_GE(rows.size(), 8u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[5]);
        CRP188 rp;
        rp.SetRP188(U(row[0]), U(row[1]), U(row[2]), U(row[3]), Fmt(row[4]));
        EXPECT_EQ(rp.GetText(), row[5]);
        // Columns 6 and 7 are mask and expected value for the low word, 8 and 9 the same for the
        // high word. A row can thus check just the bits it is about; an expected value with bits
        // outside its mask could not match.
        EXPECT_EQ(rp.GetLow() & U(row[6]), U(row[7])) << std::hex << rp.GetLow();
        EXPECT_EQ(rp.GetHigh() & U(row[8]), U(row[9])) << std::hex << rp.GetHigh();
        VRDRP188Data rec;
        EXPECT_TRUE(rp.GetRP188Reg(rec));
        // The dbb word reads back as 0 whatever the row passed in, while low and high must equal
        // what the getters return.
        EXPECT_EQ(rec.dbb, 0u);
        EXPECT_EQ(rec.low, rp.GetLow());
        EXPECT_EQ(rec.high, rp.GetHigh());
    }
}

TEST(CRP188, FromFrameCount)
{
    // Minute 0 holds frames 0 to 1799. Frame 1800 starts minute 1, where drop frame leaves out the
    // labels 00 and 01, so it is named ;02.
    CRP188 rp(1800, VRD_TCFORMAT_30FPS_DF);
    EXPECT_EQ(rp.GetText(), "00:01:00;02");
    EXPECT_EQ(rp.GetLow() & 0xF, 2u);
    EXPECT_NE(rp.GetLow() & (1u << 10), 0u);
    // The low word also carries the rate as two decimal digits: units in bits 20 to 23, tens in
    // bits 28 to 31. For 30 these are 0 and 3.
    EXPECT_EQ((rp.GetLow() >> 20) & 0xF, 0u);
    EXPECT_EQ((rp.GetLow() >> 28) & 0xF, 3u);
    VRDRP188Data rec;
    EXPECT_TRUE(rp.GetRP188Reg(rec));
    // The first minute of ten has 1800 frames and the other nine have 1798: 1800 + 9 * 1798 =
    // 17982. The tenth minute drops no labels, so the text ends in ;00.
    EXPECT_EQ(CRP188(17982, VRD_TCFORMAT_30FPS_DF).GetText(), "00:10:00;00");
    EXPECT_EQ(CRP188(1799, VRD_TCFORMAT_30FPS_DF).GetText(), "00:00:59;29");
    // A day wraps.
    EXPECT_EQ(CRP188(25u * 86400u + 3u, VRD_TCFORMAT_25FPS).GetText(), "00:00:00:03");
}

// The drop count follows the format asked for, not the object's own.
TEST(CRP188, ConvertFrameToHMSFUsesItsFormatArgument)
{
    const CRP188 fresh;
    uint32_t h = 0, m = 0, s = 0, f = 0;
    // 59.94 drop frame drops 4 single frames a minute: 3600 is 00:01:00;04.
    fresh.ConvertFrameToHMSF(3600, VRD_TCFORMAT_60FPS_DF, h, m, s, f);
    EXPECT_EQ(m, 1u);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(f, 4u);
    const CRP188 sixty(0, VRD_TCFORMAT_60FPS_DF);
    // The object is 60 drop frame but is asked for 30 drop frame. With its own drop count of 4 the
    // frame would come out as 4 instead of 2.
    sixty.ConvertFrameToHMSF(1800, VRD_TCFORMAT_30FPS_DF, h, m, s, f);
    EXPECT_EQ(m, 1u);
    EXPECT_EQ(f, 2u);
}

TEST(CRP188, DefaultIsNotValid)
{
    CRP188 rp;
    // Nonzero start values show that a refused read clears the record instead of leaving the
    // caller's old data in it.
    VRDRP188Data rec{1, 2, 3};
    EXPECT_FALSE(rp.GetRP188Reg(rec));
    EXPECT_EQ(rec.dbb, 0u);
    EXPECT_EQ(rec.low, 0u);
    EXPECT_EQ(rec.high, 0u);
}

TEST(CRP188, FlagSetters)
{
    CRP188 rp(0, VRD_TCFORMAT_25FPS);
    // At 25 frames the first flag is bit 27 of the low word and the result is true. The next call
    // clears it again, so the setter writes zeros as well as ones.
    EXPECT_TRUE(rp.SetBinaryGroupFlags(1, 0, 0));
    EXPECT_NE(rp.GetLow() & (1u << 27), 0u);
    EXPECT_TRUE(rp.SetBinaryGroupFlags(0, 1, 1));
    EXPECT_EQ(rp.GetLow() & (1u << 27), 0u);
    EXPECT_EQ(rp.GetHigh() & ((1u << 26) | (1u << 11)), (1u << 26) | (1u << 11));

    CRP188 r30(0, VRD_TCFORMAT_30FPS);
    // At 30 frames the first flag moves to bit 11 of the high word and the third to bit 27. The
    // false result does not mean that nothing was written: the bits are still set.
    EXPECT_FALSE(r30.SetBinaryGroupFlags(1, 0, 0));
    EXPECT_NE(r30.GetHigh() & (1u << 11), 0u);
    EXPECT_EQ(r30.GetLow() & (1u << 27), 0u);
    r30.SetBinaryGroupFlags(0, 0, 1);
    EXPECT_NE(r30.GetHigh() & (1u << 27), 0u);

    r30.SetDropFrame(2);  // only exactly 1 sets the bit
    EXPECT_EQ(r30.GetLow() & (1u << 10), 0u);
    r30.SetDropFrame(1);
    EXPECT_NE(r30.GetLow() & (1u << 10), 0u);
    r30.SetColorFrame(1);
    EXPECT_NE(r30.GetLow() & (1u << 11), 0u);
    // Unlike SetDropFrame, this setter takes 7 as set. The second argument picks the bit: 0 for
    // bit 5, 1 for bit 4.
    r30.SetUserBitsFlag(7, 0);
    EXPECT_NE(r30.GetLow() & (1u << 5), 0u);
    r30.SetUserBitsFlag(1, 1);
    EXPECT_NE(r30.GetLow() & (1u << 4), 0u);
    r30.SetUserBitsFlag(0, 0);
    EXPECT_EQ(r30.GetLow() & (1u << 5), 0u);

    // The field mark and the first group flag use bit 27 of the low word in different layouts: at
    // 30 frames it is the field mark, at 25 the group flag, and the field mark sits in bit 27 of
    // the high word.
    r30.SetFieldID(1);
    EXPECT_NE(r30.GetLow() & (1u << 27), 0u);
    rp.SetFieldID(1);
    EXPECT_NE(rp.GetHigh() & (1u << 27), 0u);
}

TEST(CRP188, RateDigits)
{
    // Fractional rates carry the digits of the whole rate above them, so 29.97 is stored as 30.
    // 120 does not fit two digits and is stored as 0, like the unknown rate.
    const struct {
        VRDFrameRate rate;
        uint32_t digits;
    } cases[] = {{VRD_FRAMERATE_6000, 60}, {VRD_FRAMERATE_5994, 60}, {VRD_FRAMERATE_3000, 30},
                 {VRD_FRAMERATE_2997, 30}, {VRD_FRAMERATE_2500, 25}, {VRD_FRAMERATE_2400, 24},
                 {VRD_FRAMERATE_2398, 24}, {VRD_FRAMERATE_5000, 50}, {VRD_FRAMERATE_4800, 48},
                 {VRD_FRAMERATE_4795, 48}, {VRD_FRAMERATE_1500, 15}, {VRD_FRAMERATE_1498, 15},
                 {VRD_FRAMERATE_12000, 0}, {VRD_FRAMERATE_UNKNOWN, 0}};
    for (const auto& c : cases) {
        CRP188 rp(0, VRD_TCFORMAT_30FPS);
        // The mask covers all but the two digit fields, so the second check below catches a setter
        // that disturbs the time digits or flags.
        const uint32_t other = rp.GetLow() & 0x0F0FFFFFu;
        rp.SetRateDigits(c.rate);
        EXPECT_EQ((rp.GetLow() >> 28) * 10 + ((rp.GetLow() >> 20) & 0xF), c.digits) << c.rate;
        EXPECT_EQ(rp.GetLow() & 0x0F0FFFFFu, other);
    }
}

// Every format against the base library's time code: the same text for a
// frame count, and the words decode back to the count.
TEST(CRP188, AgreesWithBaseTimeCode)
{
    // Scale over duration is the frame rate: 30000 / 1001 is about 29.97. The base class takes the
    // rate and the drop flag separately, while the format enum combines them.
    const struct {
        VRDTimecodeFormat format;
        int64_t scale, duration;
        bool drop;
    } rates[] = {
        {VRD_TCFORMAT_24FPS, 24, 1, false},       {VRD_TCFORMAT_25FPS, 25, 1, false},
        {VRD_TCFORMAT_30FPS, 30, 1, false},       {VRD_TCFORMAT_30FPS_DF, 30000, 1001, true},
        {VRD_TCFORMAT_48FPS, 48, 1, false},       {VRD_TCFORMAT_50FPS, 50, 1, false},
        {VRD_TCFORMAT_60FPS, 60, 1, false},       {VRD_TCFORMAT_60FPS_DF, 60000, 1001, true},
    };
    // Many counts sit on label boundaries. At 30 drop frame 3598 starts minute 2 (1800 + 1798) and
    // 107892 is one hour (6 * 17982). At 60 drop frame 5178816 is one full day and 10357631 the
    // last frame of the second day.
    const uint32_t counts[] = {0,    1,    2,     3,     29,    30,    59,    1799,   1800,   1801,
                               3597, 3598, 3599,  3600,  3601,  3602,  17981, 17982,  17983,  35963,
                               35964, 107892, 215784, 863999, 1000001, 5178815, 5178816, 10357631};
    for (const auto& r : rates) {
        const ZAVTimeBase base(r.scale, r.duration);
        for (uint32_t count : counts) {
            SCOPED_TRACE(std::to_string(r.format) + " count " + std::to_string(count));
            CRP188 rp(count, r.format);
            ZAVTimeCode single(count);
            // Turned off because CRP188 names single frames in its text at the high rates, while
            // this option makes the base class count pairs.
            single.SetStdTcForHighRates(false);
            std::string text;
            single.QueryString(text, base, r.drop);
            EXPECT_EQ(rp.GetText(), text);

            // Decode the words, counting pairs and single frames: at the high
            // rates (48 fps too) the field bit names the frame of the pair.
            VRDRP188Data rec;
            ASSERT_TRUE(rp.GetRP188Reg(rec));
            EXPECT_EQ(ZAVTimeCode::QueryIsRP188DropFrame(rec.dbb, rec.low, rec.high), r.drop);
            ZAVTimeCode back;
            back.SetStdTcForHighRates(false);
            // The reference frame is rebuilt from the digits that rp reports rather than taken
            // from count, because the day wrap has already removed whole days from those digits.
            back.SetHmsf(rp.GetHours(), rp.GetMinutes(), rp.GetSeconds(), rp.GetFrames(), base, r.drop);
            // The pairs option must not change which frame the words decode to, so both settings
            // are held to the same reference.
            for (bool pairs : {false, true}) {
                ZAVTimeCode decoded;
                decoded.SetStdTcForHighRates(pairs);
                decoded.SetRP188(rec.dbb, rec.low, rec.high, base);
                EXPECT_EQ(decoded.GetFrame(), back.GetFrame()) << (pairs ? "pairs" : "single");
            }
            // Less than or equal, not equal: at 60 drop frame 5178816 wraps to 00:00:00;00, so the
            // rebuilt frame is 0.
            EXPECT_LE(back.GetFrame(), count);
        }
    }
}

}  // namespace
