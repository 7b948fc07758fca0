/*
 * Checks an options object and a status object through numbered keys. The options object ties
 * three number keys to one time base and copies whole between objects of its own type, leaving the
 * target's stamp alone. The status object answers a write with 0 when the stored value changed and
 * 15 when it stayed the same. Table rows run in order on one object, so a repeated key is judged
 * against the row before it.
 */
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataFramework, KeysAndDefaults)
{
    RynDataFramework f;
    EXPECT_TRUE(f.IsName("RynDataFramework"));
    keytable::CheckDefaults<int64_t>(f, {
        {1, 0}, {2, 1}, {3, 0}, {4, 30000}, {5, 1001}, {7, 1}, {8, 1}, {9, 1}, {10, 0}, {11, 1}, {12, 1},
        {13, 1}, {14, 1}, {15, 48000}, {16, 1}, {17, 0}, {18, -1}, {19, -1}, {20, -1}, {21, -1}, {22, 0},
        {23, 0}, {24, 0}, {25, 0}, {6, 0, 3},
    });
    keytable::CheckDefaults<ZAVTimeBase>(f, {{6, ZAVTimeBase()}, {4, ZAVTimeBase(), 3}});
    // Both 17 and 23 keep 32 bits, but 17 is signed and 23 is not: -1 reads back as -1 from the
    // first and as 4294967295 from the second. Key 25 loses 0x100000000 entirely and reads 0.
    keytable::CheckKeys<int64_t>(f, {
        {1, 2, 0, 1}, {2, 0, 0, 0}, {3, 5, 0, 1}, {3, 0, 0, 0}, {7, 0, 0, 0}, {9, 0, 0, 0},
        {10, -30, 0, -30}, {13, 0, 0, 0}, {17, -1, 0, -1}, {17, 0x100000001LL, 0, 1},
        {18, 100, 0, 100}, {21, 9000, 0, 9000}, {22, 1, 0, 1},
        {23, -1, 0, 4294967295LL}, {24, 2, 0, 2}, {25, 0x100000000LL, 0, 0},
        {6, 1, 3, 0, 3},
    });
    // Keys 4, 5 and 15 are the parts of the time base in key 6. Set one by one they appear in it
    // as 25000, 1000 and 44100; storing a whole time base further down changes all three.
    keytable::CheckKeys<int64_t>(f, {{4, 25000, 0, 25000}, {5, 1000, 0, 1000}, {15, 44100, 0, 44100}});
    ZAVTimeBase rate = f.GetTimeBase(6);
    EXPECT_EQ(rate.GetFrameTimeScale(), 25000);
    EXPECT_EQ(rate.GetFrameDuration(), 1000);
    EXPECT_EQ(rate.GetAudioRate(), 44100);
    ZAVTimeBase film(24000, 1001);
    film.SetAudioRate(96000);
    EXPECT_EQ(f.SetTypeTimeBase(6, film), 0);
    keytable::CheckDefaults<int64_t>(f, {{4, 24000}, {5, 1001}, {15, 96000}});
    EXPECT_EQ(f.SetTypeTimeBase(5, film), 3);
    keytable::CheckUnknownKeys(f, {26, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataFramework, CopiesOptionsButNotTheStamp)
{
    RynDataFramework a;
    a.SetType64(10, 3);
    a.SetType64(17, 1);
    a.SetType64(4, 60000);
    a.SetType64(0, 111);
    RynDataFramework b;
    // The target gets a stamp of its own, so a copy that took the source's would read 111 instead
    // of 222.
    b.SetType64(0, 222);
    EXPECT_EQ(b.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, b, {1, 2, 3, 4, 5, 10, 15, 17, 18});
    EXPECT_EQ(b.Get64(0), 222);
    RynDataFramework c;
    // Query runs the other way from Set: a fills the object passed in.
    EXPECT_EQ(a.Query(&c), 0);
    EXPECT_EQ(c.Get64(4), 60000);

    // A plain RynData is refused as source and as target, and b keeps the options it had.
    RynData other;
    EXPECT_EQ(b.Set(&other), 3);
    EXPECT_EQ(b.Copy(&other, &b), 3);
    EXPECT_EQ(b.Copy(&b, &other), 3);
    EXPECT_EQ(b.Get64(10), 3);
    // The key-by-key copy is the base's: the stamp only.
    RynDataFramework d;
    EXPECT_EQ(d.CopyKeys(&a, &d), 0);
    EXPECT_EQ(d.Get64(0), 111);
    EXPECT_EQ(d.Get64(10), 0);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataFrameworkStatus, ReportsWhetherAValueChanged)
{
    RynDataFrameworkStatus s;
    EXPECT_TRUE(s.IsName("RynDataFrameworkStatus"));
    keytable::CheckDefaults<int64_t>(s, {
        {0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 0}, {8, 0}, {9, 1}, {10, 0}, {11, 0}, {13, 0}, {15, -1}, {16, 0},
        {14, 0, 3}, {17, 0, 3},
    });
    // The comparison is made on the value as stored. Key 9 holds 0xFFFFFFFF after -1, and
    // 0x1FFFFFFFF cuts to the same, hence 15; key 10 stores 1 for both 5 and 7. Key 15 starts at
    // -1, so writing -1 first is no change.
    keytable::CheckKeys<int64_t>(s, {
        {1, 3, 0, 3}, {1, 3, 15, 3}, {1, 0, 0, 0},
        {0, 9, 0, 9}, {0, 9, 15, 9},
        {9, -1, 0, 0xFFFFFFFFLL}, {9, 0x1FFFFFFFFLL, 15, 0xFFFFFFFFLL},
        {10, 5, 0, 1}, {10, 7, 15, 1},
        {12, 2, 0, 2}, {15, -1, 15, -1}, {15, 4, 0, 4}, {16, 1, 0, 1},
        {14, 1, 3, 0, 3}, {17, 1, 3, 0, 3}, {-1, 1, 3, 0, 3},
    });
    s.SetType64(9, 4);
    // Restamp here returns the values to their defaults as well: key 9 goes from 4 to 1, key 15
    // from 4 to -1 and key 0 from 9 to 0.
    EXPECT_EQ(s.Restamp(), 0);
    keytable::CheckDefaults<int64_t>(s, {{0, 0}, {9, 1}, {15, -1}, {16, 0}, {12, 0}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataFrameworkStatus, CopyTakesStampAndValues)
{
    RynDataFrameworkStatus a;
    a.SetType64(8, 1234);
    a.SetType64(16, 1);
    RynDataFrameworkStatus b;
    EXPECT_EQ(b.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, b, {0, 1, 8, 9, 15, 16});
}
