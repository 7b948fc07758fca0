/*
 * Exercises four data objects through their numbered keys and checks both the stored values and
 * the status codes. A test usually starts from a fresh object, compares its defaults, writes a
 * table of values and then copies the result into a second object. The tables run in order on one
 * object, so later expectations depend on what earlier rows left behind. Two ways of handling bad
 * input appear: some keys clamp and answer 0, others refuse with a nonzero status and keep the old
 * value.
 */
#include "media/core/data/RynDataAnalyze.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataWave.h"
#include "media/core/data/RynDataWindow.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The address of a buffer travels as a 64-bit integer under a key. Going through uintptr_t brings
// it to pointer width before the cast. The pointer is borrowed from the object, so it must be
// fetched again after the buffer changes.
uint8_t* Bytes(RynData& d, int key)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(d.Get64(key)));
}

} // namespace

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataBlip, KeysAndDefaults)
{
    RynDataBlip b;
    EXPECT_TRUE(b.IsName("RynDataBlip"));
    // A third number in a row is the expected status when it is not 0. Keys 4 and 5 hold a format
    // and a time base, so an integer read answers 3, and the two typed checks below read them
    // instead.
    keytable::CheckDefaults<int64_t>(b, {
        {1, 0}, {2, 0}, {3, 0}, {6, 48000}, {7, 2}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {4, 0, 3}, {5, 0, 3},
    });
    keytable::CheckDefaults<ZAVAudioBase>(b, {{4, ZAVAudioBase()}});
    keytable::CheckDefaults<ZAVTimeBase>(b, {{5, ZAVTimeBase()}});
    // A row gives the key, the value written, the status of the write, the value read back and, if
    // not 0, the status of the read. Key 6 keeps the low 32 bits, so 0x100000000 + 96000 becomes
    // 96000. Key 9 is narrowed before it becomes a flag: 0x100000000 gives 0, while 3 gives 1.
    keytable::CheckKeys<int64_t>(b, {
        {3, -12, 0, -12},
        {6, 0x100000000LL + 96000, 0, 96000},
        {7, 4, 0, 4},
        {8, 20, 0, 16},
        {8, 0x100000002LL, 0, 2},
        {8, -1, 0, 16},          // read unsigned: above 16
        {9, 0x100000000LL, 0, 0},
        {9, 3, 0, 1},
        {10, 1, 0, 1},
        {11, 1, 0, 1},
        {1, 5, 3, 0},
        {2, -1, 4, 0},
        {2, RynDataBlip::kMaxBytes + 1, 4, 0},
        {4, 1, 3, 0, 3},
        {12, 1, 3, 0, 3},
    });
    // Key 4 is the whole format, and keys 6, 8 and 9 are views into it. The values here are the
    // last ones the table wrote: 96000, then -1 clamped to 16 channels, then 3 turned into 1.
    ZAVAudioBase format = b.GetAudioBase(4);
    EXPECT_EQ(format.GetSampleRate(), 96000);
    EXPECT_EQ(format.GetChannels(), 16);
    EXPECT_EQ(format.GetInterleaved(), 1);
    ZAVAudioBase eight(48000, 3, 8, 1, 0, 1);
    eight.SetChannelPaired(2, 1);
    keytable::CheckKeys<ZAVAudioBase>(b, {{4, eight, 0, eight}, {5, eight, 3, eight, 3}});
    // The link works in the other direction too: storing a whole format under key 4 changes what
    // the integer keys 7, 8 and 9 read.
    keytable::CheckDefaults<int64_t>(b, {{8, 8}, {7, 3}, {9, 1}});
    keytable::CheckKeys<ZAVTimeBase>(b, {{5, ZAVTimeBase(25, 1), 0, ZAVTimeBase(25, 1)}});
    keytable::CheckUnknownKeys(b, {12, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataBlip, RestampReleasesTheSamples)
{
    RynDataBlip b;
    // Writing the byte count is what allocates the buffer. Key 1 then holds its address, which
    // must be a multiple of 4096.
    ASSERT_EQ(b.SetType64(2, 6400), 0);
    EXPECT_NE(b.Get64(1), 0);
    EXPECT_EQ(b.Get64(1) % 4096, 0);
    b.SetType64(3, 9);
    b.SetType64(8, 2);
    // Restamp drops the buffer and its size and also returns the number under key 3 and the
    // channel count to 0.
    EXPECT_EQ(b.Restamp(), 0);
    keytable::CheckDefaults<int64_t>(b, {{1, 0}, {2, 0}, {3, 0}, {8, 0}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataBlip, CopiesMoveSamplesAndFormat)
{
    RynDataBlip a;
    ASSERT_EQ(a.SetType64(2, 6400), 0);
    // The pattern wraps at 256, so i = 20 gives 260, stored as 4. Because 13 is odd, the bytes
    // within any 256 in a row differ, and a copy shifted by a few bytes would not compare equal.
    for (int i = 0; i < 6400; ++i)
        Bytes(a, 1)[i] = static_cast<uint8_t>(i * 13);
    a.SetType64(3, 120);
    a.SetTypeAudioBase(4, ZAVAudioBase(48000, 4, 2, 0, 1, 1));
    a.SetTypeTimeBase(5, ZAVTimeBase(25000, 1000));
    a.SetType64(0, 31);

    RynDataBlip b;
    // Copying key 1 alone must also size the target: b had no buffer before, yet key 2 reads 6400
    // afterwards.
    EXPECT_EQ(b.CopyKey(&a, &b, 1), 0);
    EXPECT_EQ(b.Get64(2), 6400);
    EXPECT_EQ(std::memcmp(Bytes(a, 1), Bytes(b, 1), 6400), 0);
    EXPECT_EQ(b.CopyKey(&a, &b, 8), 3);
    EXPECT_EQ(b.CopyKey(&a, &b, 12), 3);

    RynDataBlip c;
    EXPECT_EQ(c.CopyKeys(&a, &c), 0);
    // Key 1 is left out because it is an address. The bytes behind it are compared instead.
    keytable::CheckSameValues<int64_t>(a, c, {0, 2, 3, 6, 7, 8, 9, 10, 11});
    keytable::CheckSameValues<ZAVTimeBase>(a, c, {5});
    EXPECT_EQ(std::memcmp(Bytes(a, 1), Bytes(c, 1), 6400), 0);

    RynDataBlip d;
    // The main-key copy takes the 120 under key 3 but neither samples nor format: key 2 stays 0
    // and key 7 keeps its default 2, although the source holds 4.
    d.CopyMainKey(&a, &d);
    keytable::CheckDefaults<int64_t>(d, {{3, 120}, {2, 0}, {7, 2}});

    RynDataBlip e;
    // The target starts with a larger buffer, so the comparison of key 2 proves that Set brings
    // the reported size down from 100000 to 6400.
    ASSERT_EQ(e.SetType64(2, 100000), 0);
    EXPECT_EQ(e.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, e, {0, 2, 3, 6, 7, 8, 10});
    EXPECT_EQ(std::memcmp(Bytes(a, 1), Bytes(e, 1), 6400), 0);
    b.ReservedC(1);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataWave, ClampedValues)
{
    RynDataWave w;
    EXPECT_TRUE(w.IsName("RynDataWave"));
    keytable::CheckDefaults<int64_t>(w, {{1, 1}, {2, 128}, {3, 48000}});
    // Out-of-range values are stored at the nearest limit with status 0. Key 1 runs from 0 to 2,
    // key 2 from 0 to 65536, and key 3 starts at 1, so 0 and -9 both read back as 1.
    keytable::CheckKeys<int64_t>(w, {
        {1, 7, 0, 2}, {1, -1, 0, 0}, {1, 1, 0, 1},
        {2, 70000, 0, 65536}, {2, -5, 0, 0}, {2, 32768, 0, 32768},
        {3, 0, 0, 1}, {3, -9, 0, 1}, {3, 441, 0, 441},
        {4, 1, 3, 0, 3},
    });
    keytable::CheckUnknownKeys(w, {4, 99, -1});
    w.SetType64(0, 5);
    RynDataWave v;
    // Source and target get different stamps, 5 and 9, so the last check can tell a kept stamp
    // from a copied one.
    v.SetType64(0, 9);
    EXPECT_EQ(v.Set(&w), 0);
    keytable::CheckSameValues<int64_t>(w, v, {1, 2, 3});
    EXPECT_EQ(v.Get64(0), 9);   // the stamp stays
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataAnalyze, LevelsPerChannel)
{
    RynDataAnalyze a;
    EXPECT_TRUE(a.IsName("RynDataAnalyze"));
    // The count is refused rather than clamped: 1025 and -1 answer 8 and the earlier 4 stays.
    keytable::CheckKeys<int64_t>(a, {{2, 4, 0, 4}, {2, 1025, 8, 4}, {2, -1, 8, 4}, {1, 1, 3, 0, 3}});
    keytable::CheckDefaultsN<keytable::IndexedFloat>(a, {{1, 3, {0.0f}}, {1, 4, {0.0f}, 8}});
    // Writing past the count grows the list. Index 6 is beyond the four channels set above, and
    // index 1023 brings the count to 1024, the largest size; index 1024 answers 8.
    keytable::CheckKeysN<keytable::IndexedFloat>(a, {
        {1, 6, {-12.5f}, 0, {-12.5f}},
        {1, 1023, {-1.0f}, 0, {-1.0f}},
        {1, 1024, {-1.0f}, 8, {0.0f}, 8},
        {2, 0, {1.0f}, 3, {0.0f}, 3},
    });
    EXPECT_EQ(a.Get64(2), 1024);
    // Shrinking to 7 keeps the surviving entries, so index 6, now the last one, still holds -12.5.
    EXPECT_EQ(a.SetType64(2, 7), 0);
    keytable::CheckDefaultsN<keytable::IndexedFloat>(a, {{1, 6, {-12.5f}}, {1, 5, {0.0f}}});

    // Key 0: the set form writes the stamp (truncated); the query leaves it.
    EXPECT_EQ(a.SetTypeFloatN(0, 1234.9f, 0), 0);
    EXPECT_EQ(a.Get64(0), 1234);
    // Truncation goes toward zero: -2.5 becomes -2, not -3.
    EXPECT_EQ(a.SetTypeFloatN(0, -2.5f, 0), 0);
    EXPECT_EQ(a.Get64(0), -2);
    // Infinity and 1e30 do not fit a 64-bit integer, and converting them would be undefined in
    // C++. They are refused with 8, and the stamp remains -2.
    EXPECT_EQ(a.SetTypeFloatN(0, INFINITY, 0), 8);
    EXPECT_EQ(a.SetTypeFloatN(0, 1e30f, 0), 8);
    float stamp = 0;
    EXPECT_EQ(a.QueryTypeFloatN(0, &stamp, 0), 0);
    EXPECT_EQ(stamp, -2.0f);
    EXPECT_EQ(a.Get64(0), -2);

    RynDataAnalyze b;
    EXPECT_EQ(b.Set(&a), 0);
    EXPECT_EQ(b.Get64(2), 7);
    keytable::CheckDefaultsN<keytable::IndexedFloat>(b, {{1, 6, {-12.5f}}});
    keytable::CheckUnknownKeys(a, {3, 99});
}

TEST(RynDataWindow, ValuesAndFlags)
{
    RynDataWindow w;
    EXPECT_TRUE(w.IsName("RynDataWindow"));
    keytable::CheckDefaults<int64_t>(w, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 1}});
    // Key 1 keeps a value wider than 32 bits whole. Key 8 tests for nonzero rather than the low
    // bit: 0x10 has that bit clear and still reads back as 1.
    keytable::CheckKeys<int64_t>(w, {
        {1, 0x7FFF12345678LL, 0, 0x7FFF12345678LL}, {2, 1280, 0, 1280}, {3, 720, 0, 720}, {4, -4, 0, -4},
        {5, 5, 0, 5}, {6, 6, 0, 6}, {7, 0, 0, 0}, {8, 0x10, 0, 1}, {9, 1, 3, 0, 3},
    });
    keytable::CheckUnknownKeys(w, {9, 99, -1});
    RynDataWindow v;
    EXPECT_EQ(v.Set(&w), 0);
    keytable::CheckSameValues<int64_t>(w, v, {0, 1, 2, 3, 4, 5, 6, 7, 8});
}
