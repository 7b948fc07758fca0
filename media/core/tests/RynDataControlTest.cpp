/*
 * Checks the control object: its defaults, the range and width of its integer keys, its path, its
 * time base, and copying. Integers and the path go through the common typed setters, while the
 * time base can be written only by a separate operation. Statuses matter as much as values: 0 is
 * success, 8 a value out of range, and 3 a key that does not take that type or operation.
 */
#include "media/core/RynDataControl.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

TEST(RynDataControl, Defaults)
{
    RynDataControl c;
    EXPECT_TRUE(c.IsName("RynDataControl"));
    keytable::CheckDefaults<int64_t>(c, {
        {1, 0}, {2, 0}, {3, 0}, {4, 100}, {6, 0}, {8, 0},
        {9, 0}, {10, -1}, {11, 0}, {12, 0}, {13, -1},
        {5, 0, 3}, {7, 0, 3}, {14, 0, 3},
    });
    keytable::CheckDefaults<RynPath>(c, {{7, RynPath()}});
    keytable::CheckDefaults<ZAVTimeBase>(c, {{5, ZAVTimeBase()}});
}

TEST(RynDataControl, KeyTable)
{
    RynDataControl c;
    // A refused value under key 1 does not leave the old one in place: after 42, writing 43
    // answers 8 and the key reads 0. Key 6 clamps to 0 through 6 instead. Keys 9 and 11 both keep
    // the low 32 bits, but 9 is signed and 11 unsigned, so -1 reads back as -1 from one and
    // 4294967295 from the other.
    keytable::CheckKeys<int64_t>(c, {
        {1, 42, 0, 42},
        {1, 43, 8, 0},
        {1, -1, 0, -1},
        {1, INT64_MAX, 8, 0},
        {2, -123456789012LL, 0, -123456789012LL},
        {3, 7, 0, 7},
        {4, -50, 0, -50},
        {5, 1, 3, 0, 3},
        {6, 9, 0, 6},
        {6, -2, 0, 0},
        {6, 4, 0, 4},
        {7, 1, 3, 0, 3},
        {8, 1LL << 40, 0, 1LL << 40},
        {9, -1, 0, -1},
        {9, 0x123456789LL, 0, 0x23456789},
        {10, 5, 0, 5},
        {11, -1, 0, 4294967295LL},
        {12, -9, 0, -9},
        {13, 0, 0, 0},
        {14, 1, 3, 0, 3},
    });
    keytable::CheckKeys<RynPath>(c, {
        {7, RynPath("/media/clip.mov"), 0, RynPath("/media/clip.mov")},
        {1, RynPath("x"), 3, RynPath(), 3},
    });
    keytable::CheckKeys<ZAVTimeBase>(c, {
        {5, ZAVTimeBase(25, 1), 3, ZAVTimeBase()},
    });
    keytable::CheckUnknownKeys(c, {14, 15, 99, -3});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataControl, TimeBaseIsSetThroughItsOwnOperation)
{
    RynDataControl c;
    ZAVTimeBase pal(25000, 1000);
    // The common setter answers 3 and stores nothing. SetTimeBase takes a pointer and accepts key
    // 5, but not the integer key 4.
    EXPECT_EQ(c.SetTypeTimeBase(5, pal), 3);
    EXPECT_EQ(c.SetTimeBase(5, &pal), 0);
    EXPECT_EQ(c.SetTimeBase(4, &pal), 3);
    ZAVTimeBase out;
    EXPECT_EQ(c.QueryTypeTimeBase(5, &out), 0);
    EXPECT_EQ(out.GetFrameTimeScale(), 25000);
    EXPECT_EQ(out.GetFrameDuration(), 1000);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataControl, ConstructorsIgnoreRefusedValues)
{
    // The constructor arguments are pairs of key and value: key 1 gets 3 and key 2 gets -100.
    RynDataControl seek(1, 3, 2, -100);
    EXPECT_EQ(seek.Get64(1), 3);
    EXPECT_EQ(seek.Get64(2), -100);
    // A constructor has no status to return, so the refused 43 shows up only as key 1 reading 0.
    // The other fields keep their defaults, such as 100 under key 4.
    RynDataControl bad(1, 43);
    EXPECT_EQ(bad.Get64(1), 0);
    int64_t v = 0;
    EXPECT_EQ(bad.QueryValue64(4, &v), 0);
    EXPECT_EQ(v, 100);
    EXPECT_EQ(bad.QueryValue64(5, &v), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataControl, SetCopiesEveryField)
{
    RynDataControl a(RynDataControl::kPlay, 0);
    a.SetType64(2, 10);
    a.SetType64(3, 20);
    a.SetType64(4, 200);
    a.SetType64(6, 3);
    a.SetType64(8, 8);
    a.SetType64(9, -9);
    a.SetType64(10, 10);
    a.SetType64(11, 11);
    a.SetType64(12, 12);
    a.SetType64(13, 13);
    RynPath path("/tmp/x.dpx");
    a.SetTypePath(7, &path);
    ZAVTimeBase tb(60000, 1001);
    a.SetTimeBase(5, &tb);
    RynDataControl b;
    EXPECT_EQ(b.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, b, {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13});
    keytable::CheckSameValues<RynPath>(a, b, {7});
    keytable::CheckSameValues<ZAVTimeBase>(a, b, {5});
    // The copy is independent of its source.
    a.SetType64(2, 99);
    EXPECT_EQ(b.Get64(2), 10);
    // Setting an object from itself must succeed and keep its contents, so the copy may not clear
    // the target before reading the source.
    EXPECT_EQ(a.Set(&a), 0);
    EXPECT_EQ(a.Get64(2), 99);
    RynData plain;
    // A plain base object has none of these fields, so both ways of copying refuse it with 3.
    EXPECT_EQ(b.Set(&plain), 3);
    EXPECT_EQ(b.Copy(&plain, &b), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataControl, OwnPathGivenBackIsKept)
{
    RynDataControl c;
    RynPath p("keep");
    c.SetTypePath(7, &p);
    RynPath out;
    c.QueryTypePath(7, &out);
    // The text handed in came from this same object. If the two shared storage, releasing the old
    // text before taking the new one would lose it.
    EXPECT_EQ(c.SetTypePath(7, &out), 0);
    EXPECT_TRUE(c.GetPath(7).EqualsNarrow("keep"));
}
