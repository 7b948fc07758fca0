// Rate codes, frame durations, clocks and clip names.
#include "deckcontrol/kqClipName.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqStandardRate.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the conversions from rate codes and time-code types to rates and frame durations, then
// the millisecond clock and the eight-character name helpers. Most cases are plain calls with
// fixed answers. Two depend on state kept between calls: the cached frame duration, whose checks
// must stay in their order, and the clock function pointer, which has to be put back after use.
TEST(kqStandardRate, RatesOfCodes)
{
    // The low byte of a code carries the whole part of its rate: 0x1D is 29 and stands for
    // 30000/1001, 29.97, while 0x19 is 25 and stands for 25/1.
    struct Row {
        uint32_t code;
        int32_t result, n, d;
    } rows[] = {
        {0x1120421D, 0, 30000, 1001}, {0x11A04019, 0, 25, 1},    {0x2380B21E, 0, 30, 1},
        {0x1380B217, 0, 24000, 1001}, {0x2380B218, 0, 24, 1},    {0x2210903B, 0, 60000, 1001},
        {0x2210903C, 0, 60, 1},       {0x22109032, 0, 50, 1},    {0x0000001D, 0, 30000, 1001},
        {0x00000018, 0, 24, 1},       {0x0000000E, 0, 15000, 1001}, {0x00000077, 0, 120000, 1001},
        {0x00000047, 0, 72000, 1001}, {0x0000002F, 0, 48000, 1001}, {0x00000064, 0, 100, 1},
    };
    for (const Row& r : rows) {
        int32_t n = 0, d = 0;
        EXPECT_EQ(kqStandardToRate(r.code, &n, &d), r.result) << std::hex << r.code;
        EXPECT_EQ(n, r.n) << std::hex << r.code;
        EXPECT_EQ(d, r.d) << std::hex << r.code;
    }
    int32_t n = 0, d = 0;
    // The low byte is 0 here, which names no rate.
    EXPECT_EQ(kqStandardToRate(0x00000100, &n, &d), -1);
    EXPECT_EQ(kqStandardToRate(0xF0000000u, &n, &d), -1);
    // This code has no rate of its own, so the fraction in the record decides: 50/1. With 0/0 in
    // the next record the answer is 30000/1001 and no division by zero.
    kqRateRecord fraction{0xF0000000u, 50, 1};
    EXPECT_DOUBLE_EQ(kqRateOfStandard(&fraction), 50.0);
    kqRateRecord none{0xF0000000u, 0, 0};
    EXPECT_DOUBLE_EQ(kqRateOfStandard(&none), 29.97002997002997);
    kqRateRecord code{0x11A04019, 0, 0};
    EXPECT_DOUBLE_EQ(kqFrameMsOfStandard(&code), 40.0);
}

TEST(kqStandardRate, TimeCodeTypes)
{
    EXPECT_DOUBLE_EQ(kqTcTypeToRate(1), 24.0);
    // The extra 0x100 bit is ignored; type 2 decides.
    EXPECT_DOUBLE_EQ(kqTcTypeToRate(0x102), 30.0);
    EXPECT_DOUBLE_EQ(kqTcTypeToRate(32), 59.94005994005994);
    EXPECT_DOUBLE_EQ(kqTcTypeToRate(132), 23.976023976023978);
    EXPECT_DOUBLE_EQ(kqTcTypeToRate(4), 29.97002997002997);
    EXPECT_DOUBLE_EQ(kqTcTypeFrameMs(8), 40.0);
    // Type 2 rates as 30.0 above, yet its frame lasts 1001/30 ms, the 29.97 duration, so neither
    // value can be derived from the other.
    EXPECT_DOUBLE_EQ(kqTcTypeFrameMs(2), 33.36666666666666714);
    EXPECT_DOUBLE_EQ(kqTcTypeFrameMs(128), 41.708333333333336);
}

TEST(kqStandardRate, FrameDurationsAreRemembered)
{
    EXPECT_EQ(kqFrameUsOfStandard(0x1380B217), 41708);
    // Code 0 returns the duration remembered from the call before, so these lines cannot be
    // reordered.
    EXPECT_EQ(kqFrameUsOfStandard(0), 41708);
    EXPECT_EQ(kqFrameUsOfStandard(0x2210903B), 16683);
    EXPECT_EQ(kqFrameUsOfStandard(0x1380B21E), 33333);
    // 1001000/30 is 33366.67, which shows rounding to the nearest microsecond.
    EXPECT_EQ(kqFrameUsOfStandard(0xF0000000u), 33367);
    // The result is the duration at 24 frames, 1000000/24, not the 20833 that 48 would give.
    EXPECT_EQ(kqFrameUsOfStandard(0x00000030), 41667); // 48 by its rate number
    EXPECT_EQ(kqFrameUsOfStandard(0x00000007), 41667); // unknown: the remembered one
    EXPECT_DOUBLE_EQ(kqFrameMsOfStandardCached(0x11A04019), 40.0);
}

TEST(kqClock, ClockEntryIsReplaceable)
{
    // Read first, so the later microsecond reading, divided by 1000, cannot be smaller if both
    // clocks share a base.
    uint64_t a = kqMilliseconds();
    EXPECT_GE(kqMicroseconds() / 1000, a);
    EXPECT_EQ(kqGetTickMs, &kqMilliseconds);
    kqTickFunction saved = kqGetTickMs;
    kqGetTickMs = [] { return uint64_t(1234); };
    EXPECT_EQ(kqGetTickMs(), 1234u);
    // The pointer is shared by the whole process, so a fixed clock left here would reach later
    // tests.
    kqGetTickMs = saved;
}

TEST(kqClipName, Names)
{
    EXPECT_EQ(kqIsSpecialClipName("::bars of colour"), 1);
    EXPECT_EQ(kqIsSpecialClipName("::VTR_TC"), 1);
    EXPECT_EQ(kqIsSpecialClipName("bars"), 0);
    EXPECT_EQ(kqIsSpecialClipName(nullptr), 0);
    // The shorter name compares as if padded with spaces.
    EXPECT_EQ(kqCompareName8("TAPE01", "TAPE01  "), 0);
    EXPECT_EQ(kqCompareName8("TAPE0", "TAPE01"), -11);
    // The sign gives no alphabetical order: the lower name comes first here and the result is
    // still 1. Test for zero or nonzero.
    EXPECT_EQ(kqCompareName8("TAPE01", "TAPE02"), 1);
    EXPECT_EQ(kqCompareName8("TAPE01X", "TAPE01"), 1);
    EXPECT_EQ(kqCompareName8(nullptr, "x"), -1);
    EXPECT_EQ(kqCompareName8("x", nullptr), -2);
    EXPECT_EQ(kqCompareName8Alt("ABCDEFGHIJ", "ABCDEFGHXX"), 0); // 8 characters only
    char d[16];
    EXPECT_EQ(kqCopyName8(d, "AB\tC"), 0);
    // The tab turns into a space and the name is padded to eight characters, so the target needs
    // nine bytes with the terminator.
    EXPECT_STREQ(d, "AB C    ");
    EXPECT_EQ(kqCopyName8Alt(nullptr, "x"), -1);
    // The literal is split because B, C, E and F are hex digits and would be absorbed into the
    // escapes before them.
    char s[16] = "\x01" "BC\x02" "EFGH";
    EXPECT_EQ(kqSanitizeName(s, 0), 0);
    // A leading control character becomes "?"; a later one ends the name, and the rest is blanked
    // to eight characters.
    EXPECT_STREQ(s, "?BC     ");
    EXPECT_EQ(kqSanitizeNameAlt(nullptr, 4), -1);
    char t[16] = "NAME \t  ";
    EXPECT_EQ(kqTrimNameEnd(t, 8), 0);
    EXPECT_STREQ(t, "NAME");
    EXPECT_EQ(kqTrimNameEnd(nullptr, 3), -1);
}
