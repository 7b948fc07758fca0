#include "media/core/RynData.h"
#include "media/core/RynDataControl.h"
#include "DataKeyTable.h"

#include "base/common/ZAVTime.h"

#include <gtest/gtest.h>

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynData, FreshObjectIsStampedWithTheCounter)
{
    int64_t before = ZAVTime::GetSystemCounter();
    RynData d;
    int64_t after = ZAVTime::GetSystemCounter();
    int64_t stamp = 0;
    EXPECT_EQ(d.QueryType64(0, &stamp), 0);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(d.GetLastResult(), 0);
}

TEST(RynData, KeyZeroIsTheOnlyKey)
{
    RynData d;
    keytable::CheckKeys<int64_t>(d, {
        {0, -5, 0, -5},
        {0, INT64_MAX, 0, INT64_MAX},
        {1, 9, 3, 0, 3},
        {7, 9, 3, 0, 3},
    });
    keytable::CheckUnknownKeys(d, {1, 2, 7, 99, -1});
    keytable::CheckUnknownKeysN(d, {0, 1, 5}, 0);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynData, AddType64AddsWithWrapAround)
{
    RynData d;
    d.SetType64(0, -5);
    EXPECT_EQ(d.AddType64(0, 10), 0);
    EXPECT_EQ(d.Get64(0), 5);
    d.SetType64(0, INT64_MAX);
    EXPECT_EQ(d.AddType64(0, 1), 0);
    EXPECT_EQ(d.Get64(0), INT64_MIN);
    EXPECT_EQ(d.AddType64(7, 1), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynData, GettersKeepTheStatusAndRestampClearsIt)
{
    RynData d;
    EXPECT_EQ(d.Get64(7), 0);
    EXPECT_EQ(d.GetLastResult(), 3);
    EXPECT_EQ(d.Restamp(), 0);
    EXPECT_EQ(d.GetLastResult(), 0);
    EXPECT_EQ(d.GetInt(9), 0);
    EXPECT_EQ(d.GetLastResult(), 3);
    d.SetType64(0, 0x1FFFFFFFFLL);
    EXPECT_EQ(d.GetInt(0), -1);
    EXPECT_EQ(d.GetUInt(0), 0xFFFFFFFFu);
    EXPECT_TRUE(d.GetBool(0));
    EXPECT_EQ(d.GetLastResult(), 0);
    EXPECT_EQ(d.GetPath(1), RynPath());
    EXPECT_EQ(d.GetRect(1), RynRect());
    EXPECT_EQ(d.GetAudioBase(1), ZAVAudioBase());
    EXPECT_EQ(d.GetTimeBase(1).GetFrameTimeScale(), 30000);
    EXPECT_EQ(d.GetLastResult(), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynData, SetAndQueryNeedTheSameTypeName)
{
    RynData a;
    RynData b;
    a.SetType64(0, 111);
    b.SetType64(0, 222);
    EXPECT_EQ(b.Set(&a), 0);
    EXPECT_EQ(b.Get64(0), 111);
    a.SetType64(0, 333);
    EXPECT_EQ(a.Query(&b), 0);
    EXPECT_EQ(b.Get64(0), 333);
    RynDataControl control;
    control.SetType64(0, 444);
    EXPECT_EQ(a.Set(&control), 3);
    EXPECT_EQ(a.Get64(0), 333);
    EXPECT_EQ(a.Set(nullptr), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynData, CopyFamilyOfTheBase)
{
    RynData a;
    RynData b;
    a.SetType64(0, 77);
    EXPECT_EQ(a.CopyKey(&a, &b, 0), 0);
    EXPECT_EQ(b.Get64(0), 77);
    EXPECT_EQ(a.CopyKey(&a, &b, 1), 3);
    a.SetType64(0, 78);
    EXPECT_EQ(b.CopyKeyFrom(&a, 0), 0);
    EXPECT_EQ(b.Get64(0), 78);
    a.SetType64(0, 79);
    EXPECT_EQ(b.CopyKeys(&a, &b), 0);
    EXPECT_EQ(b.Get64(0), 79);
    EXPECT_EQ(b.CopyFrom(nullptr, 0), 3);
    b.CopyMainKey(&a, &b);
    EXPECT_EQ(b.Get64(0), 79);
}

TEST(RynData, ItemOperationsOfTheBase)
{
    RynData d;
    EXPECT_EQ(d.GetCount(), 0u);
    EXPECT_EQ(d.GetItem(0), nullptr);
    EXPECT_EQ(d.AddItem(&d, 0), 3);
    EXPECT_EQ(d.GetValue64(), 0);
    EXPECT_EQ(d.ReservedA(), 0);
    EXPECT_EQ(d.ReservedB(), 0);
}
