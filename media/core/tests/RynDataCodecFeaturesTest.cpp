#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/RynFourcc.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataCodecFeatures, NewRowDefaults)
{
    RynDataCodecFeatures f;
    EXPECT_TRUE(f.IsName("RynDataCodecFeatures"));
    keytable::CheckDefaults<int64_t>(f, {{16, 0}, {18, 0}, {1, 0, 3}, {17, 0, 3}});
    RynPath name("DNxHD 145");
    ASSERT_EQ(f.SetTypePathN(8, &name, 0), 0);
    EXPECT_EQ(f.Get64(16), 1);
    keytable::CheckDefaultsN<int64_t>(f, {
        {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 3}, {9, 0, 0},
        {10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}, {14, 0, -1}, {1, 1, 0, 8},
        {16, 0, 1}, {18, 0, 0}, {16, 1, 0, 8}, {8, 0, 0, 3},
    });
    keytable::CheckDefaultsN<RynPath>(f, {{8, 0, name}, {15, 0, RynPath()}, {17, 0, RynPath(), 8}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataCodecFeatures, RowFieldsAndTexts)
{
    RynDataCodecFeatures f;
    const int64_t high = 0x1FFFFFFFFLL;
    keytable::CheckKeysN<int64_t>(f, {
        {1, 2, RynFourcc::Code("AVdn"), 0, RynFourcc::Code("AVdn")},
        {2, 2, high, 0, 0xFFFFFFFFLL},
        {6, 2, 1080, 0, 1080},
        {7, 2, 2, 0, 2},
        {7, 2, 9, 0, 0},                     // outside the field-order values
        {9, 2, 3, 8, 0},
        {9, 2, 2, 0, 2},
        {9, 2, -1, 8, 0},
        {9, 2, 1, 0, 1},
        {10, 2, 0x100, 0, 1},
        {11, 2, 0, 0, 0},
        {12, 2, -(1LL << 40), 0, -(1LL << 40)},
        {13, 2, 5, 0, 5},
        {14, 2, high, 0, -1},
        {14, 2, 3, 0, 3},
        {13, 1024, 1, 8, 0, 8},
        {8, 3, 1, 3, 0, 8},                  // a text key: refused before the rows grow
        {17, 0, 1, 3, 0, 8},
        {19, 0, 1, 3, 0, 3},
    });
    EXPECT_EQ(f.Get64(16), 3);
    RynPath family("Zav DNx");
    keytable::CheckKeysN<RynPath>(f, {
        {15, 2, family, 0, family},
        {17, 4, family, 0, family},
        {17, 1024, family, 8, RynPath(), 8},
        {1, 0, family, 3, RynPath(), 3},
        {20, 0, family, 3, RynPath(), 3},
    });
    EXPECT_EQ(f.Get64(18), 5);
    keytable::CheckUnknownKeys(f, {19, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataCodecFeatures, AppendAndCopy)
{
    RynDataCodecFeatures a;
    a.SetType64N(1, 11, 0);
    a.SetType64N(14, 0, 0);
    RynPath t("first");
    a.SetTypePathN(17, &t, 0);
    RynDataCodecFeatures b;
    b.SetType64N(1, 22, 0);
    b.SetType64N(1, 33, 1);
    b.SetType64N(7, 1, 1);
    b.SetTypePathN(17, &t, 1);
    a.Append(b);
    EXPECT_EQ(a.Get64(16), 3);
    EXPECT_EQ(a.Get64(18), 3);
    keytable::CheckDefaultsN<int64_t>(a, {{1, 0, 11}, {1, 1, 22}, {1, 2, 33}, {7, 2, 1}, {7, 1, 3}, {14, 1, -1}});
    keytable::CheckDefaultsN<RynPath>(a, {{17, 0, t}, {17, 1, RynPath()}, {17, 2, t}});
    a.Append(a);
    EXPECT_EQ(a.Get64(16), 6);

    RynDataCodecFeatures c;
    c.SetType64N(1, 99, 7);
    EXPECT_EQ(c.Set(&b), 0);
    EXPECT_EQ(c.Get64(16), 2);
    keytable::CheckDefaultsN<int64_t>(c, {{1, 1, 33}, {7, 1, 1}});
    // The key-by-key copy is the base's: the stamp only.
    RynDataCodecFeatures d;
    b.SetType64(0, 4);
    EXPECT_EQ(d.CopyKeys(&b, &d), 0);
    EXPECT_EQ(d.Get64(0), 4);
    EXPECT_EQ(d.Get64(16), 0);
}
