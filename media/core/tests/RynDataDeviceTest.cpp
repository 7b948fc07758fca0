/*
 * Covers five data objects that describe a device, its features, a serial pair, and the settings
 * and status of a protocol. Integer keys are written and read through common tables, which pin
 * down width, sign and range for each key. Names, lists and time bases have rules of their own:
 * some lists grow when an index is written, one must be sized first, and time bases need the
 * class's own setter. Whole copies through Set are compared key by key at the end.
 */
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataProtocolStatus.h"
#include "media/core/data/RynDataSerial.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

TEST(RynDataDevice, KeysAndDefaults)
{
    RynDataDevice d;
    EXPECT_TRUE(d.IsName("RynDataDevice"));
    keytable::CheckDefaults<int64_t>(d, {
        {1, -1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0},
        {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 1}, {19, 0}, {20, 8}, {21, 0},
    });
    const int64_t high = 0x1FFFFFFFFLL;   // low 32 bits all set
    // The constant has 33 bits set, so narrowing shows the type of the field: signed keys such as
    // 1, 12 and 16 read -1, unsigned ones such as 3, 8 and 20 read 0xFFFFFFFF. Keys 2 and 5 keep
    // 64 bits. Keys 6 and 7 accept 0 to 36 and 0 to 77, and a refused value leaves them at 0. The
    // range is tested before narrowing, otherwise 0x100000005 would pass as 5.
    keytable::CheckKeys<int64_t>(d, {
        {1, high, 0, -1},
        {2, 1LL << 40, 0, 1LL << 40},
        {3, RynFourcc::Code("ZoRa"), 0, RynFourcc::Code("ZoRa")},
        {3, high, 0, 0xFFFFFFFFLL},
        {4, 2, 0, 2},
        {5, -(1LL << 40), 0, -(1LL << 40)},
        {6, 36, 0, 36},
        {6, 37, 8, 0},
        {6, -1, 8, 0},
        {7, 77, 0, 77},
        {7, 78, 8, 0},
        {7, 0x100000005LL, 8, 0},
        {8, high, 0, 0xFFFFFFFFLL},
        {9, 7, 0, 7},
        {10, -1, 0, 0xFFFFFFFFLL},
        {11, 4, 0, 4},
        {12, high, 0, -1},
        {13, 3, 0, 3},
        {14, 12, 0, 12},
        {15, 1, 0, 1},
        {16, high, 0, -1},
        {17, 0x100, 0, 1},
        {18, 0, 0, 0},
        {19, 4, 0, 4},
        {20, high, 0, 0xFFFFFFFFLL},
        {21, 2, 0, 2},
    });
    keytable::CheckUnknownKeys(d, {22, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataDevice, VideoFormatTimeBase)
{
    RynDataDevice d;
    // The samples include both ends of the accepted range, 0 and 77.
    for (int index : {0, 1, 20, 77}) {
        ASSERT_EQ(d.SetType64(7, index), 0);
        ZAVTimeBase rate;
        // The rate is not stored by the test: it follows from the format index in key 7 and must
        // agree with what ZAVVideoFormat gives for that index.
        d.GetVideoFormatTimeBase(&rate);
        EXPECT_TRUE(rate == ZAVVideoFormat(index).GetTimeBase()) << "format " << index;
    }
    // A null output pointer has to be accepted, and the call simply returns.
    d.GetVideoFormatTimeBase(nullptr);

    RynDataDevice e;
    d.SetType64(9, 42);
    d.SetType64(0, 8);
    // Key 7 still holds 77 from the last pass of the loop, so the copy is checked with a value
    // other than its default.
    EXPECT_EQ(e.Set(&d), 0);
    keytable::CheckSameValues<int64_t>(d, e, {0, 1, 7, 9, 18, 20});
}

TEST(RynDataDeviceFeatures, NameListsBitsAndAudio)
{
    RynDataDeviceFeatures f;
    EXPECT_TRUE(f.IsName("RynDataDeviceFeatures"));
    keytable::CheckDefaults<int64_t>(f, {{2, 0}, {4, 0}, {6, 0}, {1, 0, 3}, {3, 0, 3}, {7, 0, 3}});
    keytable::CheckDefaults<RynPath>(f, {{1, RynPath()}, {2, RynPath(), 3}});
    keytable::CheckDefaults<ZAVAudioBase>(f, {{7, ZAVAudioBase()}, {6, ZAVAudioBase(), 3}});
    // The name is written through SetName, which accepts key 1 and answers 3 for key 2, the count
    // of a list.
    EXPECT_EQ(f.SetName(1, RynPath("Zav 4K card")), 0);
    EXPECT_EQ(f.SetName(2, RynPath("x")), 3);
    keytable::CheckDefaults<RynPath>(f, {{1, RynPath("Zav 4K card")}});
    EXPECT_TRUE(f.IsName("RynDataDeviceFeatures"));   // the device name is not the type name

    // Keys 3 and 5 are two separate lists. Writing index 4 of the first makes it five entries
    // long, and index 1023 of the second takes it to 1024. Index 1024 is refused and leaves the
    // length alone.
    keytable::CheckKeysN<int64_t>(f, {
        {3, 4, 0x1FFFFFFFFLL, 0, -1},
        {5, 0, 77, 0, 77},
        {5, 1023, 1, 0, 1},
        {5, 1024, 1, 8, 0, 8},
        {2, 0, 1, 3, 0, 3},
        {6, 0, 1, 3, 0, 3},
    });
    // Keys 2 and 4 report the lengths the writes above produced. They cannot be set themselves,
    // which is why the tables expect 3 for them.
    keytable::CheckDefaults<int64_t>(f, {{2, 5}, {4, 1024}});
    keytable::CheckDefaultsN<int64_t>(f, {{3, 0, 0}, {3, 5, 0, 8}, {5, 1024, 0, 8}});
    keytable::CheckKeys<int64_t>(f, {{6, 0x40, 0, 0x40}, {6, -1, 0, -1}, {2, 1, 3, 5}});
    ZAVAudioBase sixteen(48000, 4, 16, 0, 0, 1);
    keytable::CheckKeys<ZAVAudioBase>(f, {{7, sixteen, 0, sixteen}, {1, sixteen, 3, sixteen, 3}});

    RynDataDeviceFeatures g;
    EXPECT_EQ(g.Set(&f), 0);
    keytable::CheckSameValues<int64_t>(f, g, {0, 2, 4, 6});
    keytable::CheckSameValues<RynPath>(f, g, {1});
    keytable::CheckSameValues<ZAVAudioBase>(f, g, {7});
    keytable::CheckDefaultsN<int64_t>(g, {{3, 4, -1}, {5, 0, 77}});
    // Init empties both lists and clears the bits, so an object can be reused after holding a
    // copy.
    g.Init();
    keytable::CheckDefaults<int64_t>(g, {{2, 0}, {4, 0}, {6, 0}});
    keytable::CheckUnknownKeys(f, {8, 99, -1});
}

TEST(RynDataSerial, TwoValuesAndAWholeCopy)
{
    RynDataSerial s;
    EXPECT_TRUE(s.IsName("RynDataSerial"));
    keytable::CheckDefaults<int64_t>(s, {{1, 0}, {2, 0}});
    // Key 0, the stamp, is written along with the two values so that the copy below has something
    // to carry there.
    keytable::CheckKeys<int64_t>(s, {{0, 77, 0, 77}, {1, 3, 0, 3}, {2, -2, 0, -2}, {3, 1, 3, 0, 3}});
    keytable::CheckUnknownKeys(s, {3, 99, -1});
    RynDataSerial t;
    EXPECT_EQ(t.Set(&s), 0);
    keytable::CheckSameValues<int64_t>(s, t, {0, 1, 2});
    EXPECT_TRUE(t.IsName("RynDataSerial"));
    t.Init();
    keytable::CheckDefaults<int64_t>(t, {{1, 0}, {2, 0}});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataProtocolSetting, RatesFlagsAndValues)
{
    RynDataProtocolSetting p;
    EXPECT_TRUE(p.IsName("RynDataProtocolSetting"));
    keytable::CheckDefaults<int64_t>(p, {{2, 0}, {3, 0}, {5, 2}, {6, 0}, {1, 0, 3}, {4, 0, 3}});
    keytable::CheckDefaults<ZAVTimeBase>(p, {{1, ZAVTimeBase()}, {4, ZAVTimeBase()}, {6, ZAVTimeBase(), 3}});
    // Keys 2 and 3 are flags, so 4 reads back as 1. Key 5 keeps the low 32 bits as a signed
    // number, and 0x1FFFFFFFF becomes -1.
    keytable::CheckKeys<int64_t>(p, {
        {2, 4, 0, 1}, {3, 1, 0, 1}, {5, 0x1FFFFFFFFLL, 0, -1}, {6, 9, 0, 9}, {7, 1, 3, 0, 3},
    });
    // The data-object rate operation answers 3; the class's own stores.
    EXPECT_EQ(p.SetTypeTimeBase(1, ZAVTimeBase(25, 1)), 3);
    EXPECT_EQ(p.SetTimeBase(1, ZAVTimeBase(25000, 1000)), 0);
    // Keys 1 and 4 hold two independent rates. Different values are used so that mixing them up
    // would show in the check below.
    EXPECT_EQ(p.SetTimeBase(4, ZAVTimeBase(24000, 1000)), 0);
    EXPECT_EQ(p.SetTimeBase(2, ZAVTimeBase(24000, 1000)), 3);
    keytable::CheckDefaults<ZAVTimeBase>(p, {{1, ZAVTimeBase(25000, 1000)}, {4, ZAVTimeBase(24000, 1000)}});
    RynDataProtocolSetting q;
    EXPECT_EQ(q.Set(&p), 0);
    keytable::CheckSameValues<int64_t>(p, q, {0, 2, 3, 5, 6});
    keytable::CheckSameValues<ZAVTimeBase>(p, q, {1, 4});
    keytable::CheckUnknownKeys(p, {7, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataProtocolStatus, TextsRateAndValues)
{
    RynDataProtocolStatus s;
    EXPECT_TRUE(s.IsName("RynDataProtocolStatus"));
    keytable::CheckDefaults<int64_t>(s, {{3, 0}, {4, 0}, {5, 0}, {1, 0, 3}, {2, 0, 3}});
    keytable::CheckDefaults<ZAVTimeBase>(s, {{1, ZAVTimeBase()}});
    RynPath text("Tape out");
    EXPECT_EQ(s.SetTypePathN(2, &text, 0), 18);   // no texts yet: the list is sized by key 3
    // The count must lie between 0 and 1024. The refused 1025 and -1 leave it at 8, which the text
    // rows below rely on.
    keytable::CheckKeys<int64_t>(s, {{3, 8, 0, 8}, {3, 1025, 8, 8}, {3, -1, 8, 8}, {4, -4, 0, -4}, {5, 5, 0, 5}});
    // Writing a text does not extend this list, unlike the lists of RynDataDeviceFeatures. With a
    // count of 8 the last index is 7, and index 8 answers 18 for both write and read.
    keytable::CheckKeysN<RynPath>(s, {
        {2, 3, text, 0, text},
        {2, 8, text, 18, RynPath(), 18},
        {1, 0, text, 3, RynPath(), 3},
    });
    keytable::CheckDefaultsN<RynPath>(s, {{2, 7, RynPath()}, {2, 8, RynPath(), 18}});
    EXPECT_EQ(s.SetTimeBase(1, ZAVTimeBase(24000, 1000)), 0);
    EXPECT_EQ(s.SetTimeBase(4, ZAVTimeBase(24000, 1000)), 3);
    EXPECT_EQ(s.SetTypeTimeBase(1, ZAVTimeBase(25, 1)), 3);

    RynDataProtocolStatus t;
    EXPECT_EQ(t.Set(&s), 0);
    keytable::CheckSameValues<int64_t>(s, t, {0, 3, 4, 5});
    keytable::CheckSameValues<ZAVTimeBase>(s, t, {1});
    keytable::CheckDefaultsN<RynPath>(t, {{2, 3, text}});
    // Setting the count again empties the texts.
    EXPECT_EQ(s.SetType64(3, 4), 0);
    // Index 3 is still inside the new count of 4, so an empty text here means that the old one was
    // cleared and not just cut off.
    keytable::CheckDefaultsN<RynPath>(s, {{2, 3, RynPath()}});
    keytable::CheckUnknownKeys(s, {6, 99, -1});
}
