/*
 * Checks an edit description and the status object that reports on an edit. The first mixes flags,
 * clamped numbers, texts, a frame position, a growing list of track bits and a time base derived
 * from an identifier. The second holds one message, a line number and rows that pair a text with a
 * value. Besides keys and statuses, the tests check whole copies, comparison, and the difference
 * between Set and the key-by-key copy.
 */
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataEditStatus.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdit, KeysAndDefaults)
{
    RynDataEdit e;
    EXPECT_TRUE(e.IsName("RynDataEdit"));
    keytable::CheckDefaults<int64_t>(e, {
        {1, 5}, {2, 0}, {3, 0}, {4, 1}, {5, 0}, {6, 0}, {7, 0}, {10, 5}, {11, 0}, {12, 0}, {13, 0},
        {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {8, 0, 3}, {14, 0, 3}, {20, 0, 3},
    });
    keytable::CheckDefaults<double>(e, {{10, 5.0}, {1, 0.0, 3}});
    // Negative values under keys such as 1, 15 and 16 become 0, and key 3 is clamped to 0 through
    // 5, so 9 is stored as 5. Key 5 refuses instead: 20 and -1 answer 8. Key 13 is the track
    // count, which follows the list under key 14 and answers 3 when set.
    keytable::CheckKeys<int64_t>(e, {
        {1, -3, 0, 0}, {1, 10, 0, 10},
        {2, 2, 0, 1}, {3, 9, 0, 5}, {3, -2, 0, 0}, {3, 4, 0, 4}, {4, 0, 0, 0},
        {5, 20, 8, 0}, {5, -1, 8, 0}, {5, 19, 0, 19},
        {6, 1, 0, 1}, {7, 1, 0, 1}, {10, 7, 0, 7}, {11, 1, 0, 1}, {12, 1, 0, 1},
        {13, 4, 3, 0},
        {15, -1, 0, 0}, {15, 1800, 0, 1800}, {16, -1, 0, 0}, {16, 3600, 0, 3600},
        {17, -8, 0, 0}, {18, -1, 0, 0}, {18, 0x1FF, 0, 0x1FF}, {19, 1, 0, 1},
        {8, 1, 3, 0, 3}, {14, 1, 3, 0, 3}, {20, 1, 3, 0, 3},
    });
    // Key 10 is one field with two types: the integer 7 written above is read here as 7.0.
    keytable::CheckDefaults<double>(e, {{10, 7.0}});
    EXPECT_EQ(e.SetTypeDouble(10, 2.9), 0);
    EXPECT_EQ(e.Get64(10), 2);
    // The fraction is cut toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(e.SetTypeDouble(10, -2.9), 0);
    EXPECT_EQ(e.Get64(10), -2);
    EXPECT_EQ(e.SetTypeDouble(10, 1e300), 0);   // beyond any frame count: saturates
    EXPECT_EQ(e.Get64(10), INT64_MAX);
    EXPECT_EQ(e.SetTypeDouble(9, 1.0), 3);
    RynPath name("Reel A");
    keytable::CheckKeys<RynPath>(e, {{8, name, 0, name}, {9, name, 0, name}, {10, name, 3, RynPath(), 3}});
    keytable::CheckUnknownKeys(e, {21, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdit, TrackBitsGrowOnDemand)
{
    RynDataEdit e;
    // Writing track 40 first makes the list 41 long, and track 3 is then set and cleared inside
    // it. Index 1024 is refused without changing the length.
    keytable::CheckKeysN<int64_t>(e, {
        {14, 40, 1, 0, 1},
        {14, 3, 1, 0, 1},
        {14, 3, 0, 0, 0},
        {14, 1024, 1, 8, 0, 8},
        {13, 0, 1, 3, 0, 3},
        {1, 0, 1, 3, 0, 3},
    });
    EXPECT_EQ(e.Get64(13), 41);
    // The tracks created only to reach index 40 must be 0, as must track 3 after it was cleared.
    for (unsigned track = 0; track < 41; ++track)
        keytable::CheckDefaultsN<int64_t>(e, {{14, track, track == 40 ? 1 : 0}});
    keytable::CheckDefaultsN<int64_t>(e, {{14, 41, 0, 8}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdit, FrameRateOfTheIdentifier)
{
    RynDataEdit e;
    keytable::CheckDefaults<ZAVTimeBase>(e, {{20, ZAVTimeBase()}, {5, ZAVTimeBase(), 3}});
    // These are the identifiers that key 5 accepts. Key 20 has no value of its own to set: its
    // time base must follow each change of key 5.
    for (int id = 0; id <= 19; ++id) {
        ASSERT_EQ(e.SetType64(5, id), 0);
        ZAVTimeBase expected;
        expected.SetFromFrameRateId(id);
        keytable::CheckDefaults<ZAVTimeBase>(e, {{20, expected}});
    }
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdit, CopiesTakeThePayload)
{
    RynDataEdit a;
    a.SetType64(3, 2);
    a.SetType64(15, 100);
    // Track 7 makes the track count 8, which is what key 13 is compared for in the copies below.
    a.SetType64N(14, 7, 1);
    RynPath name("n");
    a.SetTypePath(8, &name);
    a.SetType64(0, 12);
    RynDataEdit b;
    EXPECT_EQ(b.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, b, {0, 3, 13, 15});
    keytable::CheckSameValues<RynPath>(a, b, {8});
    RynDataEdit c(a);
    keytable::CheckSameValues<int64_t>(a, c, {3, 13, 15});
    RynDataEdit d;
    d = a;
    keytable::CheckSameValues<int64_t>(a, d, {3, 13, 15});
    // The key-by-key copy is the base's: the stamp only.
    RynDataEdit e;
    EXPECT_EQ(e.CopyKeys(&a, &e), 0);
    // The stamp 12 arrives, but key 3 stays 0 although the source holds 2. Set, the copy
    // constructor and assignment are the ways to take the contents.
    EXPECT_EQ(e.Get64(0), 12);
    EXPECT_EQ(e.Get64(3), 0);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEditStatus, MessageLineAndRows)
{
    RynDataEditStatus s;
    EXPECT_TRUE(s.IsName("RynDataEditStatus"));
    keytable::CheckDefaults<int64_t>(s, {{3, -1}, {4, 0}, {1, 0, 3}});
    keytable::CheckDefaults<RynPath>(s, {{0, RynPath()}, {1, RynPath(), 3}});
    const RynPath x("x");
    // The message can be read through the common path query but not written through the common
    // setter. SetMessage is the operation that stores it.
    EXPECT_EQ(s.SetTypePath(0, &x), 3);
    EXPECT_EQ(s.SetMessage(0, RynPath("Finished")), 0);
    EXPECT_EQ(s.SetMessage(1, RynPath("x")), 3);
    keytable::CheckDefaults<RynPath>(s, {{0, RynPath("Finished")}});
    // As an integer, key 0 is still the stamp. It shares its number with the message, and the type
    // of the call decides which one is meant.
    keytable::CheckKeys<int64_t>(s, {{3, 4, 0, 4}, {4, 9, 3, 0}, {0, 6, 0, 6}});
    RynPath bad("Bad file name");
    keytable::CheckKeysN<RynPath>(s, {
        {2, 3, bad, 0, bad},
        {2, 1024, bad, 8, RynPath(), 8},
        {1, 5, bad, 3, RynPath(), 8},   // a value key refused before the list grows
    });
    EXPECT_EQ(s.Get64(4), 4);
    // Keys 1 and 2 are columns of the same rows, so the value at index 7 extends the list from 4
    // to 8 rows. A number for text column 2 is refused with 3 and adds no row, which is why the
    // read at index 9 then answers 8.
    keytable::CheckKeysN<int64_t>(s, {
        {1, 2, -7, 0, -7},
        {1, 7, 1, 0, 1},
        {2, 9, 1, 3, 0, 8},
        {5, 0, 1, 3, 0, 8},
    });
    EXPECT_EQ(s.Get64(4), 8);
    keytable::CheckDefaultsN<RynPath>(s, {{2, 0, RynPath()}, {2, 3, bad}, {2, 8, RynPath(), 8}});
    keytable::CheckDefaultsN<int64_t>(s, {{1, 3, 0}, {1, 8, 0, 8}});
    EXPECT_EQ(s.PrepareIndex(5, 0), 3);
    EXPECT_EQ(s.CheckIndex(5, static_cast<unsigned>(-1)), 0);
    EXPECT_EQ(s.CheckIndex(5, 0), 8);
    keytable::CheckUnknownKeys(s, {5, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEditStatus, ComparisonAndCopy)
{
    RynDataEditStatus a;
    RynDataEditStatus b;
    EXPECT_TRUE(a == b);
    RynPath skip("skipping to next line");
    a.SetTypePathN(2, &skip, 1);
    b.SetTypePathN(2, &skip, 1);
    EXPECT_TRUE(a == b);
    RynPath other("Bad file name");
    b.SetTypePathN(2, &other, 1);
    EXPECT_TRUE(a != b);
    // Each difference is undone before the next one is made, so every inequality here has one
    // cause: the text, the row value, or the line under key 3.
    b.SetTypePathN(2, &skip, 1);
    b.SetType64N(1, 3, 0);
    EXPECT_TRUE(a != b);
    b.SetType64N(1, 0, 0);
    b.SetType64(3, 2);
    EXPECT_TRUE(a != b);

    RynDataEditStatus c;
    // The target starts with ten rows. After Set it must have the two rows of the source, with
    // nothing left over.
    c.SetTypePathN(2, &other, 9);
    EXPECT_EQ(c.Set(&a), 0);
    EXPECT_TRUE(c == a);
    EXPECT_EQ(c.Get64(4), 2);
    c.Init();
    EXPECT_TRUE(c == RynDataEditStatus());
}
