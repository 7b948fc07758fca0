#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/RynFourcc.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

namespace {

const int kTextKeys[] = {1, 2, 3, 5, 7, 8, 10, 11, 13, 15, 16, 18, 20};
const int kCountKeys[] = {6, 9, 14, 19, 21};

RynPath Text(int key, unsigned row)
{
    return RynPath(("k" + std::to_string(key) + "r" + std::to_string(row)).c_str());
}

// One parser's registration: an extension with flags and a video code.
// Keys by number on purpose: the test checks the numbers the protocol fixes.
void Register(RynDataMediaFeatures& f, const char* parser, const char* ext, int64_t flags, uint32_t code)
{
    RynPath name(parser);
    RynPath extension(ext);
    ASSERT_EQ(f.SetTypePathN(1, &name, 0), 0);
    ASSERT_EQ(f.SetTypePathN(2, &extension, 0), 0);
    ASSERT_EQ(f.SetType64N(4, flags, 0), 0);
    ASSERT_EQ(f.SetTypePathN(7, &name, 0), 0);
    ASSERT_EQ(f.SetTypePathN(10, &name, 0), 0);
    ASSERT_EQ(f.SetType64N(12, code, 0), 0);
}

} // namespace

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMediaFeatures, FreshObjectHasFiveEmptyLists)
{
    RynDataMediaFeatures f;
    EXPECT_TRUE(f.IsName("RynDataMediaFeatures"));
    keytable::CheckDefaults<int64_t>(f, {{6, 0}, {9, 0}, {14, 0}, {19, 0}, {21, 0}, {4, 0, 3}, {1, 0, 3}});
    int64_t before = 0;
    ASSERT_EQ(f.QueryType64(0, &before), 0);
    EXPECT_EQ(f.Get64(0), before);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMediaFeatures, EveryTextKeyGrowsItsOwnList)
{
    RynDataMediaFeatures f;
    std::vector<keytable::RowN<RynPath>> rows;
    for (int key : kTextKeys)
        rows.push_back({key, 2, Text(key, 2), 0, Text(key, 2)});
    keytable::CheckKeysN<RynPath>(f, rows);
    for (int key : kTextKeys)
        keytable::CheckDefaultsN<RynPath>(f, {{key, 2, Text(key, 2)}, {key, 0, RynPath()}, {key, 3, RynPath(), 8}});
    for (int count : kCountKeys)
        EXPECT_EQ(f.Get64(count), 3) << "count key " << count;
    keytable::CheckKeysN<int64_t>(f, {
        {4, 1, 0x83, 0, 0x83},
        {4, 1, 0xFFFFFFFF, 0, -1},                 // flags: sign-extended
        {12, 2, 0xFFFFFFFF, 0, 0xFFFFFFFFLL},      // codes: zero-extended
        {17, 0, RynFourcc::Code("twos") | (1LL << 40), 0, RynFourcc::Code("twos")},
        {12, 3, 1, 0, 1},
        {13, 1024, 1, 8, 0, 8},
        {4, 1024, 1, 8, 0, 8},
        {6, 0, 1, 8, 0, 3},                        // a count has no list to set; row 0 reads as a row
        {14, 0, 1, 8, 0, 8},
    });
    EXPECT_EQ(f.Get64(14), 4);
    keytable::CheckDefaultsN<int64_t>(f, {{12, 0, 0}, {4, 0, 0}, {4, 2, 0}, {6, 1, 0, 8}, {9, 0, 0, 3}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMediaFeatures, RefusedKeysChangeNothing)
{
    RynDataMediaFeatures f;
    RynPath text("x");
    // A number through the text operation and a text key through the number
    // operation are refused without growing the list.
    EXPECT_EQ(f.SetTypePathN(4, &text, 3), 3);
    EXPECT_EQ(f.SetType64N(2, 1, 3), 3);
    EXPECT_EQ(f.SetType64(1, 1), 3);
    EXPECT_EQ(f.Get64(6), 0);
    EXPECT_EQ(f.SetTypePathN(6, &text, 0), 8);
    EXPECT_EQ(f.SetTypePathN(99, &text, 0), 8);
    EXPECT_EQ(f.SetTypePathN(2, &text, 1024), 8);
    EXPECT_EQ(f.Get64(6), 0);
    keytable::CheckUnknownKeys(f, {22, 99});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMediaFeatures, SetType64ReachesRowZero)
{
    RynDataMediaFeatures f;
    EXPECT_EQ(f.SetType64(4, 0x83), 0);
    EXPECT_EQ(f.Get64(6), 1);
    keytable::CheckDefaultsN<int64_t>(f, {{4, 0, 0x83}});
    EXPECT_EQ(f.SetType64(12, RynFourcc::Code("AVdn")), 0);
    EXPECT_EQ(f.SetType64(17, 7), 0);
    EXPECT_EQ(f.Get64(14), 1);
    EXPECT_EQ(f.Get64(19), 1);
    EXPECT_EQ(f.SetType64(0, -3), 0);
    EXPECT_EQ(f.Get64(0), -3);
    EXPECT_EQ(f.SetType64(6, 1), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMediaFeatures, SettingRowFiveLeavesEarlierRowsEmpty)
{
    RynDataMediaFeatures f;
    RynPath dpx("dpx");
    EXPECT_EQ(f.SetTypePathN(2, &dpx, 5), 0);
    EXPECT_EQ(f.Get64(6), 6);
    for (unsigned row = 0; row < 5; ++row) {
        keytable::CheckDefaultsN<RynPath>(f, {{1, row, RynPath()}, {2, row, RynPath()}, {3, row, RynPath()}});
        keytable::CheckDefaultsN<int64_t>(f, {{4, row, 0}});
    }
    keytable::CheckDefaultsN<RynPath>(f, {{1, 3, RynPath()}, {2, 5, dpx}, {1, 6, RynPath(), 8}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMediaFeatures, CopiesTakeEveryList)
{
    RynDataMediaFeatures a;
    for (int key : kTextKeys)
        for (unsigned row = 0; row < 2; ++row) {
            RynPath text = Text(key, row);
            a.SetTypePathN(key, &text, row);
        }
    a.SetType64N(4, 0x41, 1);
    a.SetType64N(12, 0x12345678, 1);
    a.SetType64N(17, 0x9ABCDEF0, 0);
    a.SetType64(0, 99);

    RynDataMediaFeatures b;
    RynPath keep("keep");
    b.SetTypePathN(20, &keep, 4);   // target rows past the source's stay
    EXPECT_EQ(b.CopyKeys(&a, &b), 0);
    EXPECT_EQ(b.Get64(0), 99);
    EXPECT_EQ(b.Get64(21), 5);
    keytable::CheckDefaultsN<RynPath>(b, {{20, 4, keep}, {20, 1, Text(20, 1)}, {3, 1, Text(3, 1)}, {18, 0, Text(18, 0)}});
    keytable::CheckDefaultsN<int64_t>(b, {{4, 1, 0x41}, {12, 1, 0x12345678}, {17, 0, 0x9ABCDEF0LL}});

    RynDataMediaFeatures c;
    c.SetTypePathN(20, &keep, 4);
    EXPECT_EQ(c.Set(&a), 0);   // whole copy: the target's own rows go
    EXPECT_EQ(c.Get64(21), 2);
    for (int key : kTextKeys)
        keytable::CheckDefaultsN<RynPath>(c, {{key, 1, Text(key, 1)}});
    keytable::CheckDefaultsN<int64_t>(c, {{4, 1, 0x41}, {12, 1, 0x12345678}, {17, 0, 0x9ABCDEF0LL}});
    EXPECT_EQ(a.Copy(&a, &a), 0);
    EXPECT_EQ(a.Get64(6), 2);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMediaFeatures, MergeAppendsInOrderWithoutJoining)
{
    RynDataMediaFeatures& registry = ParserRegistry();
    EXPECT_EQ(&registry, &ParserRegistry());
    registry.Init();
    RynDataMediaFeatures empty;
    MergeIntoRegistry(empty);
    EXPECT_EQ(registry.Get64(6), 0);

    RynDataMediaFeatures first;
    Register(first, "RynFileMov", "mov", 0x0F, RynFourcc::Code("CONT"));
    RynDataMediaFeatures second;
    Register(second, "RynFileQt", "mov", 0x8E, RynFourcc::Code("AVdn"));
    MergeIntoRegistry(first);
    MergeIntoRegistry(second);
    EXPECT_EQ(registry.Get64(6), 2);
    EXPECT_EQ(registry.Get64(9), 2);
    EXPECT_EQ(registry.Get64(14), 2);
    keytable::CheckDefaultsN<RynPath>(registry, {
        {1, 0, RynPath("RynFileMov")}, {2, 0, RynPath("mov")}, {1, 1, RynPath("RynFileQt")}, {2, 1, RynPath("mov")},
        {10, 1, RynPath("RynFileQt")},
    });
    keytable::CheckDefaultsN<int64_t>(registry, {{4, 0, 0x0F}, {4, 1, 0x8E}, {12, 1, RynFourcc::Code("AVdn")}});
    MergeIntoRegistry(registry);   // merging the registry into itself changes nothing
    EXPECT_EQ(registry.Get64(6), 2);
}
