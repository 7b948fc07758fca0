/*
 * Checks a media description with values of several types behind numbered keys, the set of seven
 * texts it carries, and a test for certain codes. Some keys are views of the same data: frame size
 * appears as two numbers and as a rectangle, and the audio rate is also part of the audio base.
 * Two ways of copying are compared, key by key and whole, and they do not carry the same keys.
 * Table rows run in order on one object, so the checks after a table depend on its last writes.
 */
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynMetadata.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills the first and the last of the seven places, so a copy that stops early loses the text at
// index 6.
RynMetadata Texts(const char* a, const char* g)
{
    RynMetadata m;
    m.SetField(a, 0);
    m.SetField(g, 6);
    return m;
}

std::string Field(const RynMetadata& m, int index)
{
    char buffer[64];
    // EXPECT is used because the ASSERT macros of GoogleTest need a function that returns void.
    EXPECT_TRUE(m.GetField(buffer, sizeof buffer, index));
    return buffer;
}

} // namespace

TEST(RynMetadata, SevenTextsAndTheirBounds)
{
    RynMetadata m;
    char buffer[8];
    EXPECT_FALSE(m.HasField(0));
    // Index 6 is the last valid place; 7 and -1 lie just outside on either side and are refused,
    // as is a null text.
    EXPECT_TRUE(m.SetField("reel 4", 6));
    EXPECT_FALSE(m.SetField("x", 7));
    EXPECT_FALSE(m.SetField("x", -1));
    EXPECT_FALSE(m.SetField(nullptr, 1));
    EXPECT_TRUE(m.HasField(6));
    EXPECT_FALSE(m.HasField(7));
    EXPECT_FALSE(m.GetField(buffer, sizeof buffer, 7));
    // A size of 0 leaves no room even for the terminator, so the call fails rather than returning
    // an empty text.
    EXPECT_FALSE(m.GetField(buffer, 0, 6));
    EXPECT_FALSE(m.GetField(nullptr, 8, 6));
    RynMetadata copy(m);
    EXPECT_EQ(Field(copy, 6), "reel 4");
    RynMetadata assigned;
    assigned = m;
    EXPECT_EQ(Field(assigned, 6), "reel 4");
}

// The returned text is terminated however short the buffer.
TEST(RynMetadata, GetFieldAlwaysTerminates)
{
    RynMetadata m;
    ASSERT_TRUE(m.SetField("ABCDEFGH", 2));
    struct Case {
        int size;
        const char* expected;
    };
    // The size counts the terminator. The text has 8 characters, so a size of 8 returns 7 of them
    // and 9 is the first that holds it whole.
    const Case cases[] = {{1, ""}, {2, "A"}, {8, "ABCDEFG"}, {9, "ABCDEFGH"}, {32, "ABCDEFGH"}};
    for (const Case& c : cases) {
        char buffer[40];
        // The fill makes a stray write visible: the byte at index size must still be Z. The buffer
        // has 40 bytes so that this byte exists for the largest size, 32.
        std::memset(buffer, 'Z', sizeof buffer);
        ASSERT_TRUE(m.GetField(buffer, c.size, 2));
        EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
        EXPECT_EQ(buffer[c.size], 'Z') << "wrote past the buffer of size " << c.size;
    }
}

TEST(RynDataMedia, FreshDescriptionHoldsTheDefaults)
{
    RynDataMedia m;
    EXPECT_TRUE(m.IsName("RynDataMedia"));
    keytable::CheckDefaults<int64_t>(m, {
        {2, 0}, {3, 0}, {4, 0}, {5, 0}, {9, 0}, {10, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 48000},
        {16, 0}, {17, 0}, {18, 3276800}, {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0},
        {1, 0, 3}, {6, 0, 3}, {7, 0, 3}, {8, 0, 3}, {11, 0, 3},
    });
    keytable::CheckDefaults<RynRect>(m, {{1, RynRect()}, {8, RynRect()}});
    keytable::CheckDefaults<ZAVTimeBase>(m, {{6, ZAVTimeBase()}});
    keytable::CheckDefaults<ZAVAudioBase>(m, {{7, ZAVAudioBase()}});
    RynMetadata texts = m.GetMetadata(11);
    // GetMetadata returns the texts by value, so its answer has to be fetched separately, straight
    // after the call.
    EXPECT_EQ(m.GetLastResult(), 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(texts.HasField(i));
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMedia, EveryKeyStoresAsItsTableSays)
{
    RynDataMedia m;
    // A value out of range answers 8 and also resets the field: -4 in key 13 leaves 0, not the
    // earlier 1920, and 3 in key 9 clears the 2 stored before it. Sizes are therefore written
    // again, as 1280 and 720, for the rectangle check that follows. Key 15 keeps 32 bits without
    // sign, so 0x100000000 + 44100 reads 44100.
    keytable::CheckKeys<int64_t>(m, {
        {13, 1920, 0, 1920},
        {14, 1080, 0, 1080},
        {13, -4, 8, 0},
        {14, -1, 8, 0},
        {13, 1280, 0, 1280},
        {14, 720, 0, 720},
        {2, RynFourcc::Code("AVdn"), 0, RynFourcc::Code("AVdn")},
        {4, int64_t(0xFFFFFFFF00000000ULL | RynFourcc::Code("twos")), 0, RynFourcc::Code("twos")},
        {23, RynFourcc::Code("FKN5"), 0, RynFourcc::Code("FKN5")},
        {3, 5120, 0, 5120},
        {3, -1, 8, 0},
        {5, 1, 0, 1},
        {5, -1, 8, 0},
        {9, 2, 0, 2},
        {9, 3, 8, 0},
        {9, -1, 8, 0},
        {10, -108000, 0, -108000},
        {12, 1700000000, 0, 1700000000},
        {15, 0x100000000LL + 44100, 0, 44100},
        {15, -1, 0, 0xFFFFFFFFLL},
        {16, 4, 0, 1},
        {17, 1LL << 35, 0, 1LL << 35},
        {18, -7, 0, -7},
        {19, 19, 0, 19},
        {20, 0x10, 0, 1},
        {21, 1, 0, 1},
        {22, 2, 0, 2},
        {1, 5, 3, 0, 3},
        {6, 5, 3, 0, 3},
        {11, 5, 3, 0, 3},
    });
    // The rectangle in key 1 is built from keys 13 and 14, and writing it sets them in turn: 720
    // by 486 replaces 1280 by 720.
    keytable::CheckDefaults<RynRect>(m, {{1, RynRect(0, 0, 1280, 720)}});
    keytable::CheckKeys<RynRect>(m, {
        {1, RynRect(0, 0, 720, 486), 0, RynRect(0, 0, 720, 486)},
        {8, RynRect(0, 0, 10, 11), 0, RynRect(0, 0, 10, 11)},
        {6, RynRect(), 3, RynRect(), 3},
    });
    keytable::CheckDefaults<int64_t>(m, {{13, 720}, {14, 486}});
    // Settings of single channels are changed as well, to show that they are stored along with the
    // rate and format.
    ZAVAudioBase eight(48000, 3, 8, 1, 0, 1);
    eight.SetChannelPaired(3, 1);
    eight.SetChannelEnabled(7, 0);
    keytable::CheckKeys<ZAVAudioBase>(m, {{7, eight, 0, eight}, {8, eight, 3, eight, 3}});
    EXPECT_EQ(m.GetAudioBase(7).GetChannelPaired(3), 1);
    EXPECT_EQ(m.GetAudioBase(7).GetChannelEnabled(7), 0);
    // The table left 0xFFFFFFFF in key 15; the 48000 comes from the audio base just stored.
    EXPECT_EQ(m.Get64(15), 48000);
    keytable::CheckKeys<ZAVTimeBase>(m, {{6, ZAVTimeBase(25, 1), 0, ZAVTimeBase(25, 1)}});
    RynMetadata texts = Texts("a", "g");
    EXPECT_EQ(m.SetTypeMetadata(11, &texts), 0);
    EXPECT_EQ(Field(m.GetMetadata(11), 6), "g");
    EXPECT_EQ(m.SetTypeMetadata(10, &texts), 3);
    // A null pointer gets the same answer as a wrong key, 3.
    EXPECT_EQ(m.SetTypeMetadata(11, nullptr), 3);
    keytable::CheckUnknownKeys(m, {24, 25, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataMedia, KeyByKeyCopyLeavesDropFrameAndMultiplier)
{
    RynDataMedia a;
    a.SetType64(13, 1920);
    a.SetType64(14, 1080);
    a.SetType64(2, RynFourcc::Code("v210"));
    a.SetType64(5, 300);
    a.SetType64(21, 1);
    a.SetType64(22, 2);
    a.SetTypeRect(8, RynRect(0, 0, 1, 1));
    a.SetTypeTimeBase(6, ZAVTimeBase(60000, 1001));
    a.SetTypeAudioBase(7, ZAVAudioBase(48000, 4, 2, 0, 1, 1));
    RynMetadata texts = Texts("first", "last");
    a.SetTypeMetadata(11, &texts);
    a.SetType64(0, 17);

    RynDataMedia b;
    EXPECT_EQ(b.CopyKeys(&a, &b), 0);
    keytable::CheckSameValues<int64_t>(a, b, {0, 2, 5, 13, 14, 15, 18});
    keytable::CheckSameValues<RynRect>(a, b, {1, 8});
    keytable::CheckSameValues<ZAVTimeBase>(a, b, {6});
    keytable::CheckSameValues<ZAVAudioBase>(a, b, {7});
    EXPECT_EQ(Field(b.GetMetadata(11), 0), "first");
    // a holds 1 and 2 in these keys, so zeros in b show they were left out.
    keytable::CheckDefaults<int64_t>(b, {{21, 0}, {22, 0}});
    // Copying them singly is refused with the same answer as key 24, which does not exist,
    // although both can be set and read.
    EXPECT_EQ(b.CopyKey(&a, &b, 21), 3);
    EXPECT_EQ(b.CopyKey(&a, &b, 22), 3);
    EXPECT_EQ(b.CopyKey(&a, &b, 24), 3);

    // The whole copy takes them too; so do the copy constructor and assignment.
    RynDataMedia c;
    EXPECT_EQ(c.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, c, {0, 2, 5, 13, 14, 21, 22});
    // Construction and assignment must behave like Set, not like CopyKeys, so keys 21 and 22 are
    // checked again.
    RynDataMedia d(a);
    keytable::CheckSameValues<int64_t>(a, d, {21, 22});
    EXPECT_EQ(Field(d.GetMetadata(11), 6), "last");
    RynDataMedia e;
    e = a;
    keytable::CheckSameValues<int64_t>(a, e, {21, 22, 5});
}

TEST(RynDataMedia, DnxProfileCodes)
{
    struct Case {
        uint32_t code;
        bool profile;
    };
    // The cases sit on the edges of the accepted range: a last byte of 0x31 to 0x39 passes, while
    // its neighbours 0x30 and 0x3A fail.
    const Case cases[] = {
        {0x464B4E31, true}, {0x464B4E35, true}, {0x464B4E39, true}, {0x464B4831, true}, {0x464B4839, true},
        {0x464B4E30, false}, {0x464B4E3A, false}, {0x464B4830, false}, {0x4156646E, false}, {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDnxProfileFourcc(c.code), c.profile) << std::hex << c.code;
}

TEST(RynData, GetMetadataFallsBackToEmptyTexts)
{
    RynData d;
    RynMetadata m = d.GetMetadata(11);
    // The base class holds no texts and returns an empty set. That looks the same as a description
    // whose texts were never filled, so the 3 from GetLastResult is what tells them apart.
    EXPECT_EQ(d.GetLastResult(), 3);
    EXPECT_FALSE(m.HasField(0));
}
