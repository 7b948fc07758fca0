// Time-code conversion: the documented cases, whole-day round trips for
// every counting type, and drop-frame labels against the base library's
// time code and an independent formula.
#include "deckcontrol/kqTimeCode.h"

#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const uint32_t kText = 0x30100; // text with separators and two digits

std::string text(int32_t frames, uint32_t type)
{
    char buffer[32];
    kqFramesToTC(frames, type | kText, buffer);
    return buffer;
}

int32_t count(const char* tc, uint32_t type)
{
    std::string copy(tc);
    int32_t out = 0;
    return kqTCToFrames(&copy[0], type, &out);
}

// The standard drop-frame labelling, written independently of the library.
std::string dropLabel(int64_t n, int fps, int drop)
{
    int64_t perMinute = 60 * fps - drop;
    int64_t perTen = 10 * perMinute + drop;
    int64_t d = n / perTen, m = n % perTen;
    if (m > drop)
        n += 9 * drop * d + drop * ((m - drop) / perMinute);
    else
        n += 9 * drop * d;
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d;%02d", static_cast<int>(n / (3600 * fps)),
                  static_cast<int>(n / (60 * fps) % 60), static_cast<int>(n / fps % 60), static_cast<int>(n % fps));
    return b;
}

} // namespace

TEST(kqTimeCode, DocumentedCases)
{
    uint8_t bcd[4] = {0x00, 0x00, 0x00, 0x01};
    int32_t out = 0;
    EXPECT_EQ(kqTCToFrames(bcd, 4 | 0x1200, &out), 107892);
    EXPECT_EQ(out, 107892);
    EXPECT_EQ(count("00:01:00;02", 0x100), 1800);
    EXPECT_EQ(text(1799, 4), "00:00:59;29");
    EXPECT_EQ(text(1800, 4), "00:01:00;02");
    EXPECT_EQ(text(107892, 4), "01:00:00;00");
    EXPECT_EQ(text(2591999, 2), "23:59:59:29");
    EXPECT_EQ(text(2592001, 2), "23:59:59:29");

    uint8_t pairs[4] = {0x12, 0x00, 0x00, 0x00};
    EXPECT_EQ(kqTCToFrames(pairs, 16 | 0x1200 | 0x400000, &out), 24);
    kqFramesToTC(25, 16 | 0x1200 | 0x400000, pairs);
    EXPECT_EQ(pairs[0], 0x12);

    uint8_t zero[4] = {0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(kqTCToFrames(zero, 0x1200, &out), 5); // no type code counts as type 2
    EXPECT_EQ(kqTCToFrames(zero, 69 | 0x1200, &out), -1);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(kqTCToFrames(zero, 77 | 0x1200, &out), -1);
    EXPECT_EQ(kqTCToFrames(nullptr, 2, &out), 0);
    EXPECT_EQ(out, 0);
}

TEST(kqTimeCode, MaxFramesTable)
{
    struct Row {
        uint32_t type;
        int32_t plain;
        int32_t fields;
    } rows[] = {{1, 2591999, 5183998}, {2, 2591999, 5183998}, {128, 2591999, 5183998}, {8, 2159999, 4319998},
                {16, 4319999, 4319999}, {32, 5178815, 5178815}, {64, 5183999, 5183999}, {68, 8639999, 17279998},
                {132, 2071871, 4143742}, {4, 2589407, 5178814}, {34, 2589407, 5178814}, {69, 2589407, 5178814}};
    for (const Row& r : rows) {
        EXPECT_EQ(kqTCMaxFrames(r.type), r.plain) << r.type;
        EXPECT_EQ(kqTCMaxFrames(r.type | 0x10000000), r.fields) << r.type;
    }
}

TEST(kqTimeCode, FlagBitsOfBcdInputAreClearedInPlace)
{
    uint8_t b[4] = {0xC5, 0x10, 0x20, 0x01}; // frames 5 with bits 6 and 7, 9-pin order
    int32_t out = 0;
    EXPECT_EQ(kqTCToFrames(b, 4 | 0x1200, &out), 5 + 30 * 10 + 1798 * 0 + 17982 * 8);
    EXPECT_EQ(b[0], 0x05);
    uint8_t c[4] = {0xC5, 0x00, 0x00, 0x00};
    kqTCToFrames(c, 64 | 0x1200, &out); // high-rate types clear bit 7 only
    EXPECT_EQ(c[0], 0x45);
}

TEST(kqTimeCode, BcdOutputFlags)
{
    uint8_t b[4];
    kqFramesToTC(1800, 4 | 0x1200 | 0x100000, b);
    EXPECT_EQ(b[0], 0x42); // frames 02 with the drop-frame bit
    EXPECT_EQ(b[2], 0x01);
    kqFramesToTC(1800, 2 | 0x1200 | 0x100000 | 0x200000, b);
    EXPECT_EQ(b[0], 0x80); // no drop bit for a non-drop type, bit 7 asked for
}

TEST(kqTimeCode, TextLetterAndSeparator)
{
    char b[32];
    kqFramesToTC(25 * 60 + 24, 8 | kText | 0x40000, b);
    EXPECT_STREQ(b, "00:01:00.24 P");
    kqFramesToTC(24, 1 | kText | 0x80000, b);
    EXPECT_STREQ(b, "00:00:01:00");
    kqFramesToTC(3, 34 | kText | 0x40000, b);
    EXPECT_STREQ(b, "00:00:00;03  ");
    EXPECT_EQ(count("00:00:01-00", 0x100), 24);     // "-" names type 1
    EXPECT_EQ(count("00:00:01.00", 0x100), 25);     // "." names type 8
    EXPECT_EQ(count("00:00:01:00 N", 0x100), 30);
}

TEST(kqTimeCode, NinetyNineHours)
{
    char b[32];
    // Types 2 and 4 share the drop-frame hour limit: 10,789,199 frames.
    kqFramesToTC(20000000, 2 | kText | 0x2000, b);
    EXPECT_STREQ(b, "99:53:59:29");
    kqFramesToTC(20000000, 4 | kText | 0x2000, b);
    EXPECT_STREQ(b, "99:59:59;29");
    // Type 1 is not clamped; beyond 99 hours it shows the last label.
    kqFramesToTC(20000000, 1 | kText | 0x2000, b);
    EXPECT_STREQ(b, "99:59:59-23");
    kqFramesToTC(50 * 108000, 2 | kText | 0x2000, b);
    EXPECT_STREQ(b, "50:00:00:00");
}

TEST(kqTimeCode, PackedClockOfType69)
{
    uint32_t word = (12u << 26) | (34u << 20) | (56u << 14) | 780u;
    char b[32];
    kqFramesToTC(static_cast<int32_t>(word), 69 | kText, b);
    EXPECT_STREQ(b, "12:34:56.78");
    kqFramesToTC(static_cast<int32_t>(word), 69 | kText | (2u << 24), b);
    EXPECT_STREQ(b, "12:34:56.00");
}

// Every count a type accepts (up to its day limit) converts to 9-pin BCD
// and back unchanged, for every counting type; text, fields and the
// 99-hour limit on a stride.
TEST(kqTimeCode, WholeDayRoundTrips)
{
    const uint32_t types[] = {1, 2, 4, 8, 16, 32, 34, 64, 68, 128, 132};
    for (uint32_t type : types) {
        const int32_t last = kqTCMaxFrames(type);
        int failures = 0;
        for (int32_t f = 0; f <= last && failures < 5; ++f) {
            uint8_t b[4];
            kqFramesToTC(f, type | 0x1200, b);
            int32_t back = 0;
            kqTCToFrames(b, type | 0x1200, &back);
            if (back != f) {
                ADD_FAILURE() << "type " << type << " frame " << f << " came back as " << back;
                ++failures;
            }
        }
        uint8_t b[4];
        for (int32_t f = 0; f <= last; f += 997) {
            char t[32];
            kqFramesToTC(f, type | kText, t);
            int32_t back = 0;
            kqTCToFrames(t, type | 0x100, &back);
            ASSERT_EQ(back, f) << "type " << type << " text " << t;
            kqFramesToTC(2 * f, type | 0x1200 | 0x10000000, b);
            kqTCToFrames(b, type | 0x1200 | 0x10000000, &back);
            if (type != 68 && type != 16 && type != 32 && type != 64) { // fields at the high rates keep the count
                ASSERT_EQ(back, 2 * f) << "fields, type " << type;
            }
        }
    }
}

// Frames 80 to 99 at 100 frames a second keep bit 7 of the frames byte.
TEST(kqTimeCode, HundredFramesKeepTheHighDigits)
{
    for (int frames = 0; frames < 100; ++frames) {
        uint8_t b[4] = {static_cast<uint8_t>(((frames / 10) << 4) | (frames % 10)), 0x01, 0x00, 0x00};
        int32_t out = 0;
        EXPECT_EQ(kqTCToFrames(b, 68 | 0x1200, &out), 100 + frames) << frames;
    }
}

// Type 132 at its 99-hour limit still shows hour 99, never a wrapped hour.
TEST(kqTimeCode, Type132NinetyNineHours)
{
    char b[32];
    kqFramesToTC(20000000, 132 | kText | 0x2000, b);
    EXPECT_STREQ(b, "99:59:59+22");
    int32_t back = 0;
    EXPECT_EQ(kqTCToFrames(b, 132 | 0x100, &back), 8632799);
}

TEST(kqTimeCode, DropFrameLabelsAgreeWithBaseLibraryAndFormula)
{
    ZAVTimeBase ntsc(30000, 1001);
    ZAVTimeBase high(60000, 1001);
    for (int32_t f = 0; f <= kqTCMaxFrames(4); f += 7) {
        std::string ours = text(f, 4);
        ZAVTimeCode tc(static_cast<uint32_t>(f));
        std::string base;
        tc.QueryString(base, ntsc, true);
        ASSERT_EQ(ours, base) << f;
        ASSERT_EQ(ours, dropLabel(f, 30, 2)) << f;
    }
    for (int32_t f = 0; f <= kqTCMaxFrames(32); f += 13) {
        std::string ours = text(f, 32);
        ZAVTimeCode tc(static_cast<uint32_t>(f));
        tc.SetStdTcForHighRates(false);
        std::string base;
        tc.QueryString(base, high, true);
        ASSERT_EQ(ours, base) << f;
        ASSERT_EQ(ours, dropLabel(f, 60, 4)) << f;
    }
    for (int32_t f = 0; f <= kqTCMaxFrames(34); f += 11)
        ASSERT_EQ(text(f, 34), dropLabel(f, 60, 2)) << f;
}
