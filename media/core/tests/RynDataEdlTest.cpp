#include "media/core/RynDataEdl.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

namespace {
const int kTextKeys[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 18};
}

TEST(RynDataEdl, FreshListIsEmpty)
{
    RynDataEdl e;
    EXPECT_TRUE(e.IsName("RynDataEdl"));
    keytable::CheckDefaults<int64_t>(e, {{1, 0}, {2, 0}, {20, 0}, {3, 0, 3}});
    keytable::CheckDefaultsN<RynPath>(e, {{3, 0, RynPath(), 8}, {21, 0, RynPath(), 8}});
    keytable::CheckDefaultsN<int64_t>(e, {{1, 0, 0, 8}, {13, 0, 0, 8}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdl, SettingARowGrowsTheList)
{
    RynDataEdl e;
    RynPath reel("REEL_004");
    EXPECT_EQ(e.SetTypePathN(9, &reel, 4), 0);
    EXPECT_EQ(e.Get64(2), 5);
    keytable::CheckDefaultsN<RynPath>(e, {
        {9, 0, RynPath()}, {9, 3, RynPath()}, {9, 4, reel}, {4, 4, RynPath()}, {9, 5, RynPath(), 8},
    });
    keytable::CheckDefaultsN<int64_t>(e, {{13, 2, 0}, {16, 2, 0}, {19, 2, 0}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdl, EveryColumnKeepsItsValue)
{
    RynDataEdl e;
    std::vector<keytable::RowN<RynPath>> texts;
    for (int key : kTextKeys) {
        RynPath p(("col" + std::to_string(key)).c_str());
        texts.push_back({key, 2, p, 0, p});
    }
    keytable::CheckKeysN<RynPath>(e, texts);
    // Every column is its own field: all still hold their texts.
    for (int key : kTextKeys)
        keytable::CheckDefaultsN<RynPath>(e, {{key, 2, RynPath(("col" + std::to_string(key)).c_str())}});
    keytable::CheckKeysN<int64_t>(e, {
        {13, 1, 0x30F, 0, 0x30F},
        {16, 0, 19, 0, 19},
        {16, 0, 20, 8, 0},
        {16, 0, -1, 8, 0},
        {19, 0, 5, 0, 1},
        {19, 0, 0, 0, 0},
        {3, 0, 1, 3, 0, 3},     // a text column asked for a number
        {13, 1024, 1, 8, 0, 8},
    });
    keytable::CheckKeysN<RynPath>(e, {
        {13, 0, RynPath("x"), 3, RynPath(), 3},
        {3, 1023, RynPath("last"), 0, RynPath("last")},
        {3, 1024, RynPath("over"), 8, RynPath(), 8},
    });
    EXPECT_EQ(e.Get64(2), 1024);
    keytable::CheckKeys<int64_t>(e, {{1, 1, 0, 1}, {2, 5, 3, 1024}, {20, 5, 3, 0}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdl, ANumberSetIntoATextColumnStillGrowsTheList)
{
    RynDataEdl e;
    EXPECT_EQ(e.SetType64N(4, 1, 2), 3);
    EXPECT_EQ(e.Get64(2), 3);
    EXPECT_EQ(e.SetType64N(1, 1, 0), 3);
    EXPECT_EQ(e.CheckRow(1, 0), 8);
    EXPECT_EQ(e.EnsureRow(1, 0), 3);
    EXPECT_EQ(e.EnsureRow(21, 1024), 8);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdl, PairsAreAListOfTheirOwn)
{
    RynDataEdl e;
    keytable::CheckKeysN<RynPath>(e, {
        {21, 0, RynPath("TITLE"), 0, RynPath("TITLE")},
        {22, 0, RynPath("My List"), 0, RynPath("My List")},
        {22, 1, RynPath("second"), 0, RynPath("second")},
    });
    EXPECT_EQ(e.Get64(20), 2);
    EXPECT_EQ(e.Get64(2), 0);
    keytable::CheckDefaultsN<RynPath>(e, {{21, 1, RynPath()}, {3, 0, RynPath(), 8}});
    // Pair rows answer no numeric columns, and never reach into the events.
    keytable::CheckDefaultsN<int64_t>(e, {{21, 0, 0, 3}, {22, 1, 0, 3}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdl, CopyIsDeepAndReplacesTheTarget)
{
    RynDataEdl a;
    RynPath clip("clip_a.mov");
    a.SetType64(1, 1);
    a.SetTypePathN(4, &clip, 1);
    a.SetType64N(16, 9, 1);
    RynPath name("NAME");
    a.SetTypePathN(21, &name, 0);
    RynDataEdl b;
    RynPath stale("stale");
    b.SetTypePathN(4, &stale, 6);
    EXPECT_EQ(b.Set(&a), 0);
    EXPECT_EQ(b.Get64(2), 2);
    EXPECT_EQ(b.Get64(20), 1);
    EXPECT_EQ(b.Get64(1), 1);
    keytable::CheckDefaultsN<RynPath>(b, {{4, 1, clip}, {21, 0, name}});
    keytable::CheckDefaultsN<int64_t>(b, {{16, 1, 9}});
    RynPath changed("changed");
    b.SetTypePathN(4, &changed, 1);
    keytable::CheckDefaultsN<RynPath>(a, {{4, 1, clip}});
    RynDataEdl c;
    c = a;
    EXPECT_EQ(c.Get64(2), 2);
    EXPECT_EQ(a.Set(&a), 0);
    EXPECT_EQ(a.Get64(2), 2);
}
