#include "media/core/data/RynDataVideoImage.h"
#include "media/core/RynFourcc.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint8_t* Bytes(RynData& d, int key)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(d.Get64(key)));
}

void Fill(RynData& d, int addressKey, int64_t n, uint8_t seed)
{
    uint8_t* p = Bytes(d, addressKey);
    ASSERT_NE(p, nullptr);
    for (int64_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(seed + i * 7);
}

const int kUnknown[] = {27, 28, 99, -1};

} // namespace

TEST(RynDataVideoImage, FreshImageHoldsTheDefaults)
{
    RynDataVideoImage v;
    EXPECT_TRUE(v.IsName("RynDataVideoImage"));
    keytable::CheckDefaults<int64_t>(v, {
        {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0},
        {14, 0}, {15, 0}, {16, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0},
        {25, 0}, {26, 0}, {3, 0, 3}, {9, 0, 3}, {17, 0, 3},
    });
    keytable::CheckDefaults<RynRect>(v, {{3, RynRect()}, {17, RynRect(0, 0, 1, 1)}, {1, RynRect(), 3}});
    keytable::CheckDefaults<ZAVTimeBase>(v, {{9, ZAVTimeBase()}, {3, ZAVTimeBase(), 3}});
}

TEST(RynDataVideoImage, EveryKeyStoresAsItsTableSays)
{
    RynDataVideoImage v;
    keytable::CheckKeys<int64_t>(v, {
        // key, set, answer, stored
        {1, 1920, 0, 1920},
        {2, 1080, 0, 1080},
        {4, RynFourcc::Code("v210"), 0, RynFourcc::Code("v210")},
        {4, 0x1234567800000000LL | RynFourcc::Code("2vuy"), 0, RynFourcc::Code("2vuy")},
        {5, 0x1FFFFFFFFLL, 0, -1},           // 32-bit, sign-extended
        {6, 1LL << 40, 0, 1LL << 40},
        {7, 0x100, 0, 1},
        {7, 0, 0, 0},
        {8, 5, 3, 0},                        // query only
        {11, 2, 0, 2},
        {11, 3, 8, 0},
        {11, -1, 8, 0},
        {12, -9, 0, -9},
        {13, 0x180000000LL, 0, INT32_MIN},
        {14, -3, 0, -3},
        {16, 1, 3, 0},
        {18, 123456789012LL, 0, 123456789012LL},
        {19, -1, 0, 0xFFFFFFFFLL},           // unsigned 32-bit
        {20, 2, 0, 1},
        {21, 1, 3, 0},
        {22, 0, 0, 0},
        {23, 1, 3, 0},
        {24, 3, 0, 3},
        {25, 2, 0, 2},
        {26, -2, 0, 0xFFFFFFFELL},
    });
    // A failed set leaves the key as it was.
    keytable::CheckDefaults<int64_t>(v, {{11, 0}, {1, 1920}, {2, 1080}});
    keytable::CheckKeys<RynRect>(v, {
        {3, RynRect(10, 20, 110, 70), 0, RynRect(10, 20, 110, 70)},
        {17, RynRect(0, 0, 16, 15), 0, RynRect(0, 0, 16, 15)},
        {9, RynRect(1, 1, 2, 2), 3, RynRect(), 3},
    });
    keytable::CheckDefaults<int64_t>(v, {{1, 100}, {2, 50}});
    ZAVTimeBase pal(25000, 1000);
    keytable::CheckKeys<ZAVTimeBase>(v, {{9, pal, 0, pal}, {3, pal, 3, pal, 3}});
    keytable::CheckUnknownKeys(v, {27, 28, 99, -1});
    for (int key : kUnknown)
        EXPECT_EQ(v.CopyKey(&v, &v, key), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataVideoImage, NegativeWidthOrdersTheRectangle)
{
    RynDataVideoImage v;
    EXPECT_EQ(v.SetType64(1, -5), 0);
    keytable::CheckDefaults<RynRect>(v, {{3, RynRect(-5, 0, 0, 0)}});
    EXPECT_EQ(v.Get64(1), 5);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataVideoImage, PixelBufferLimitsAndReuse)
{
    RynDataVideoImage v;
    keytable::CheckKeys<int64_t>(v, {
        {10, 4000000, 0, 4000000},
        {10, 1000, 0, 1000},
        {10, -1, 4, 1000},                                  // refused: the old size stays
        {15, 1048576, 0, 1048576},
        {15, 1048577, 4, 1048576},
        {15, -5, 4, 1048576},
    });
    EXPECT_EQ(v.Get64(23), 4000000);
    EXPECT_NE(v.Get64(8), 0);
    EXPECT_EQ(v.Get64(8), v.Get64(21));
    EXPECT_EQ(v.Get64(8) % 4096, 0);
    EXPECT_EQ(v.Get64(16) % 4096, 0);

    // The restamp keeps the memory but no bytes are in use, so no address.
    EXPECT_EQ(v.Restamp(), 0);
    keytable::CheckDefaults<int64_t>(v, {{10, 0}, {23, 4000000}, {8, 0}, {21, 0}, {15, 0}, {16, 0}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataVideoImage, RefusedResizeKeepsTheSmallerBufferAndSaysSo)
{
    RynDataVideoImage v;
    EXPECT_EQ(v.SetType64(10, RynDataVideoImage::kMaxPixelBytes), 0);
    EXPECT_EQ(v.Get64(23), RynDataVideoImage::kMaxPixelBytes);
    EXPECT_EQ(v.SetType64(10, 4096), 0);
    EXPECT_EQ(v.SetType64(22, 100), 0);
    // Over the limit: refused, and nothing the object reports pretends the
    // larger size was reached.
    EXPECT_EQ(v.SetType64(10, RynDataVideoImage::kMaxPixelBytes + 1), 4);
    keytable::CheckDefaults<int64_t>(v, {{10, 4096}, {23, RynDataVideoImage::kMaxPixelBytes}, {22, 100}});
    EXPECT_EQ(v.Get64(8), v.Get64(21) + 100);
    // A size that fits resets the offset.
    EXPECT_EQ(v.SetType64(10, 8192), 0);
    EXPECT_EQ(v.Get64(22), 0);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataVideoImage, CopyKeyMovesBytesAndSizes)
{
    RynDataVideoImage a;
    RynDataVideoImage b;
    ASSERT_EQ(a.SetType64(10, 2048), 0);
    Fill(a, 8, 2048, 3);
    ASSERT_EQ(a.SetType64(15, 36), 0);
    Fill(a, 16, 36, 11);

    EXPECT_EQ(b.CopyKey(&a, &b, 8), 0);
    EXPECT_EQ(b.Get64(10), 2048);
    EXPECT_EQ(std::memcmp(Bytes(a, 8), Bytes(b, 8), 2048), 0);
    EXPECT_EQ(b.CopyKey(&a, &b, 16), 0);
    EXPECT_EQ(b.Get64(15), 36);
    EXPECT_EQ(std::memcmp(Bytes(a, 16), Bytes(b, 16), 36), 0);

    // Key 23 is not copied; key 21 copies nothing and succeeds.
    RynDataVideoImage c;
    EXPECT_EQ(c.CopyKey(&a, &c, 23), 3);
    EXPECT_EQ(c.CopyKey(&a, &c, 21), 0);
    keytable::CheckDefaults<int64_t>(c, {{10, 0}, {23, 0}, {21, 0}});

    // A source offset: only the bytes after it exist to be copied.
    ASSERT_EQ(a.SetType64(22, 2000), 0);
    RynDataVideoImage d;
    EXPECT_EQ(d.CopyKey(&a, &d, 8), 0);
    EXPECT_EQ(d.Get64(10), 2048);
    EXPECT_EQ(std::memcmp(Bytes(a, 21) + 2000, Bytes(d, 8), 48), 0);
    ASSERT_EQ(a.SetType64(22, 5000), 0);   // past the used size: nothing to read
    EXPECT_EQ(d.CopyKey(&a, &d, 8), 0);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataVideoImage, CopyKeysAndMainKey)
{
    RynDataVideoImage a;
    a.SetType64(1, 720);
    a.SetType64(2, 486);
    a.SetType64(4, RynFourcc::Code("2vuy"));
    a.SetType64(5, 1440);
    a.SetType64(6, 77);
    a.SetType64(11, 1);
    a.SetType64(12, 1800);
    a.SetType64(20, 1);
    a.SetTypeRect(17, RynRect(0, 0, 10, 11));
    a.SetTypeTimeBase(9, ZAVTimeBase(24000, 1001));
    a.SetType64(10, 64);
    Fill(a, 8, 64, 1);
    a.SetType64(0, 4242);

    RynDataVideoImage b;
    EXPECT_EQ(b.CopyKeys(&a, &b), 0);
    keytable::CheckSameValues<int64_t>(a, b, {0, 1, 2, 4, 5, 6, 10, 11, 12, 20});
    keytable::CheckSameValues<RynRect>(a, b, {3, 17});
    keytable::CheckSameValues<ZAVTimeBase>(a, b, {9});
    EXPECT_EQ(std::memcmp(Bytes(a, 8), Bytes(b, 8), 64), 0);

    RynDataVideoImage c;
    c.CopyMainKey(&a, &c);
    keytable::CheckDefaults<int64_t>(c, {{6, 77}, {1, 0}, {10, 0}, {12, 0}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataVideoImage, WholeCopyAllocatesExactlyTheSourceSize)
{
    RynDataVideoImage a;
    ASSERT_EQ(a.SetType64(10, 100), 0);
    Fill(a, 8, 100, 9);
    a.SetType64(6, 5);
    a.SetType64(22, 0);
    RynDataVideoImage b;
    ASSERT_EQ(b.SetType64(10, 1 << 20), 0);
    EXPECT_EQ(b.Set(&a), 0);
    keytable::CheckDefaults<int64_t>(b, {{10, 100}, {23, 100}, {6, 5}});
    EXPECT_EQ(std::memcmp(Bytes(a, 8), Bytes(b, 8), 100), 0);
    EXPECT_EQ(a.Copy(&a, &a), 0);   // onto itself: nothing to do
    EXPECT_EQ(a.Get64(10), 100);

    // An empty source leaves no memory behind.
    RynDataVideoImage empty;
    EXPECT_EQ(b.Set(&empty), 0);
    keytable::CheckDefaults<int64_t>(b, {{10, 0}, {23, 0}, {8, 0}});

    RynData other;
    EXPECT_EQ(b.Set(&other), 3);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataVideoImage, UnknownFormatCodeKeepsTheCode)
{
    RynDataVideoImage v;
    EXPECT_EQ(v.SetType64(4, RynFourcc::Code("zzzz")), 0);
    EXPECT_EQ(v.Get64(4), RynFourcc::Code("zzzz"));
}
