/*
 * Checks the ancillary data record through its numbered keys: defaults, limits, caption bytes and
 * packet storage. Key 8 packs four caption bytes into 32 bits and shares its state with the
 * caption record, so setting one changes the other. Key 10 sets the packet size and thereby
 * provides the buffer whose address key 9 returns. The copy tests fill one record and compare it
 * with others made in different ways, then restamp it.
 */
#include "media/core/data/RynDataAncillary.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Keys by number on purpose: the test checks the numbers the protocol fixes.
uint8_t* Packet(RynData& d)
{
    // The address travels as a 64-bit integer. It is 0 until key 10 has been given a size, so the
    // size must be set before the packet is touched.
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(d.Get64(9)));
}

} // namespace

TEST(RynDataAncillary, KeysAndDefaults)
{
    RynDataAncillary a;
    EXPECT_TRUE(a.IsName("RynDataAncillary"));
    keytable::CheckDefaults<int64_t>(a, {
        {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0},
    });
    CaptionData c;
    a.GetCaptionData(&c);
    EXPECT_FALSE(c.f1_got608CaptionData || c.f2_got608CaptionData || c.got30to24Data);
    EXPECT_EQ(c.f1_char1 | c.f1_char2 | c.f2_char1 | c.f2_char2 | c.char30to24_1 | c.char30to24_2, 0);
    // The rows run in order on one object. Size 16384 is the largest accepted; 16385 and -1 answer
    // 4 and leave 16384 in place. The address in key 9 is refused with 3.
    keytable::CheckKeys<int64_t>(a, {
        {1, -1, 0, -1}, {6, 6, 0, 6}, {7, 1, 0, 1}, {11, 107892, 0, 107892}, {12, 1, 0, 1},
        {9, 1, 3, 0},
        {10, 16384, 0, 16384}, {10, 16385, 4, 16384}, {10, -1, 4, 16384}, {10, 36, 0, 36},
        {13, 1, 3, 0, 3},
    });
    keytable::CheckUnknownKeys(a, {13, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataAncillary, CaptionBytesAndTheirValidFlags)
{
    struct Case {
        int64_t set;
        bool field1;
        bool field2;
    };
    // A field has data when either of its bytes is something other than 0x00 or 0x80. In
    // 0x80018000 the low half holds 0x00 and 0x80, so field 1 is empty, while the 0x01 in the high
    // half makes field 2 valid. Bits above the 32nd are dropped.
    const Case cases[] = {
        {0x80808080, false, false}, {0x00001420, true, false}, {0x14200000, false, true},
        {0x00800000, false, false}, {0x80018000, false, true}, {0x80010080, false, true}, {0x80000001, true, false}, {0x01008000, false, true},   {0x100000000LL + 0x2C94, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        RynDataAncillary a;
        CaptionData extra;
        // The record starts with 30-to-24 data so that the test can see key 8 clear it along with
        // setting the four bytes.
        extra.got30to24Data = true;
        extra.char30to24_1 = 0x11;
        a.SetCaptionData(extra);
        EXPECT_EQ(a.SetType64(8, k.set), 0);
        CaptionData c;
        a.GetCaptionData(&c);
        const uint32_t v = static_cast<uint32_t>(k.set);
        EXPECT_EQ(c.f1_char1, v & 0xFF);
        EXPECT_EQ(c.f1_char2, (v >> 8) & 0xFF);
        EXPECT_EQ(c.f2_char1, (v >> 16) & 0xFF);
        EXPECT_EQ(c.f2_char2, v >> 24);
        EXPECT_EQ(c.f1_got608CaptionData, k.field1);
        EXPECT_EQ(c.f2_got608CaptionData, k.field2);
        EXPECT_FALSE(c.got30to24Data);
        EXPECT_EQ(c.char30to24_1, 0);
        // The value comes back unsigned: 0x80808080 reads as 2155905152, not as a negative number.
        EXPECT_EQ(a.Get64(8), static_cast<int64_t>(v));
    }
}

TEST(RynDataAncillary, CaptionRecordIsStoredUnchanged)
{
    RynDataAncillary a;
    CaptionData in(0x94, 0x2C, 0x15, 0x20);
    in.got30to24Data = true;
    in.char30to24_1 = 0x80;
    in.char30to24_2 = 0x81;
    a.SetCaptionData(in);
    CaptionData out;
    a.GetCaptionData(&out);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    // A null target is accepted; the check is that the call returns.
    a.GetCaptionData(nullptr);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataAncillary, PacketCopiesAndRestamp)
{
    RynDataAncillary a;
    // The size comes first, because it creates the buffer that the loop fills.
    ASSERT_EQ(a.SetType64(10, 36), 0);
    for (int i = 0; i < 36; ++i)
        Packet(a)[i] = static_cast<uint8_t>(0x96 + i);
    a.SetType64(8, 0x00001420);
    a.SetType64(3, 3);
    a.SetType64(0, 77);

    RynDataAncillary b;
    b.SetType64(0, 5);
    // Copying key 9 brings the bytes and also the size, so key 10 of b becomes 36 without being
    // copied itself.
    EXPECT_EQ(b.CopyKey(&a, &b, 9), 0);
    EXPECT_EQ(b.Get64(10), 36);
    EXPECT_EQ(std::memcmp(Packet(a), Packet(b), 36), 0);
    // The stamp and the unknown key 13 are both refused with 3.
    EXPECT_EQ(b.CopyKey(&a, &b, 0), 3);
    EXPECT_EQ(b.CopyKey(&a, &b, 13), 3);
    EXPECT_EQ(b.CopyKeys(&a, &b), 0);
    keytable::CheckSameValues<int64_t>(a, b, {1, 3, 7, 8, 10, 11, 12});
    EXPECT_EQ(b.Get64(0), 5);   // the stamp is not copied

    // Unlike CopyKeys, the copy constructor takes the stamp too. The packet is duplicated, so the
    // two addresses differ.
    RynDataAncillary c(a);
    keytable::CheckSameValues<int64_t>(a, c, {0, 3, 8, 10});
    EXPECT_EQ(std::memcmp(Packet(a), Packet(c), 36), 0);
    EXPECT_NE(Packet(a), Packet(c));

    RynDataAncillary d;
    // d starts with a larger packet, so Set has to bring the size down to 36 as well as copy the
    // bytes.
    ASSERT_EQ(d.SetType64(10, 16384), 0);
    EXPECT_EQ(d.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, d, {0, 3, 8, 10});
    EXPECT_EQ(std::memcmp(Packet(a), Packet(d), 36), 0);

    // Restamping empties the record: address and size go back to 0, so Packet(a) is null from here
    // on.
    EXPECT_EQ(a.Restamp(), 0);
    keytable::CheckDefaults<int64_t>(a, {{9, 0}, {10, 0}, {8, 0}, {3, 0}});
}
