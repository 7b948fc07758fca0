/*
 * Writes values by key number into three data objects, RynDataFile, RynDataClip and RynDataPack,
 * and checks what comes back. A table row gives the key, the value written, the answer of the
 * write, the value then read and, unless it is 0, the answer of the read; the N forms put a row
 * index after the key. Rows work on one object in the order listed, so later expectations rest on
 * earlier writes. An answer of 3 goes with a key the operation does not take, 8 with a row or
 * count out of range.
 */
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataPack.h"
#include "media/core/RynFourcc.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataFile, KeysDefaultsAndCopies)
{
    RynDataFile f;
    EXPECT_TRUE(f.IsName("RynDataFile"));
    // The last two entries expect 3: keys 1 and 11 are not numbers. Key 1 is a path, as the next
    // check shows, so a key has meaning just together with the type of the operation.
    keytable::CheckDefaults<int64_t>(f, {
        {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {1, 0, 3}, {11, 0, 3},
    });
    keytable::CheckDefaults<RynPath>(f, {{1, RynPath()}, {2, RynPath(), 3}});
    // Key 8 takes 0x80 and reads 1, so it is kept as yes or no. Keys 5 and 6 get values above 32
    // bits, which a narrower field would cut.
    keytable::CheckKeys<int64_t>(f, {
        {2, 2, 0, 1}, {3, 7, 0, 1}, {4, -1, 0, -1}, {5, 1LL << 40, 0, 1LL << 40}, {6, 5000000000LL, 0, 5000000000LL},
        {7, 1, 0, 1}, {8, 0x80, 0, 1}, {9, -9, 0, -9}, {10, 1, 0, 1}, {1, 1, 3, 0, 3}, {11, 1, 3, 0, 3},
    });
    // The two escaped bytes are one accented letter in UTF-8, so the path must survive with text
    // outside ASCII.
    RynPath path("/tmp/clip \xC3\xA9.mov");
    keytable::CheckKeys<RynPath>(f, {{1, path, 0, path}, {2, path, 3, RynPath(), 3}});
    keytable::CheckUnknownKeys(f, {11, 12, 99, -1});
    // A known stamp lets the copy checks below, which list key 0, compare 55.
    f.SetType64(0, 55);

    RynDataFile g;
    EXPECT_EQ(g.CopyKeys(&f, &g), 0);
    keytable::CheckSameValues<int64_t>(f, g, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    keytable::CheckSameValues<RynPath>(f, g, {1});
    EXPECT_EQ(g.CopyKey(&f, &g, 11), 3);

    RynDataFile h;
    EXPECT_EQ(h.Set(&f), 0);
    keytable::CheckSameValues<int64_t>(f, h, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    keytable::CheckSameValues<RynPath>(f, h, {1});
    // h holds f's values at this point, so Init has to clear a filled object: key 6 goes from
    // 5000000000 back to 0.
    h.Init();
    keytable::CheckDefaults<int64_t>(h, {{2, 0}, {6, 0}, {10, 0}});
    keytable::CheckDefaults<RynPath>(h, {{1, RynPath()}});
    // Restamp renews the stamp only.
    f.Restamp();
    EXPECT_EQ(f.Get64(6), 5000000000LL);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataClip, KeysAndDefaults)
{
    RynDataClip c;
    EXPECT_TRUE(c.IsName("RynDataClip"));
    keytable::CheckDefaults<int64_t>(c, {{1, 8}, {2, 1}, {3, 1}, {4, 0}, {8, 0}, {9, 0}, {10, 0}, {12, 0}});
    keytable::CheckDefaults<RynRect>(c, {{13, RynRect(0, 0, 1, 1)}, {3, RynRect(), 3}});
    keytable::CheckDefaults<ZAVTimeBase>(c, {{11, ZAVTimeBase()}, {13, ZAVTimeBase(), 3}});
    keytable::CheckDefaults<RynPath>(c, {{5, RynPath()}});
    // Key 1 keeps the low 32 bits with their sign: 0x1FFFFFFFF becomes 0xFFFFFFFF and reads -1.
    // Key 12 drops the upper half too, giving 2. Key 4 turns 0x100 into 1, where a plain cut to
    // one byte would give 0.
    keytable::CheckKeys<int64_t>(c, {
        {1, 0x1FFFFFFFFLL, 0, -1}, {1, 6, 0, 6}, {2, 0, 0, 0}, {3, 2, 0, 1}, {4, 0x100, 0, 1},
        {9, 0xF, 0, 0xF}, {10, 1, 0, 1}, {12, 0x100000002LL, 0, 2},
        {5, 1, 3, 0, 3}, {11, 1, 3, 0, 3}, {13, 1, 3, 0, 3}, {14, 1, 3, 0, 3},
    });
    RynPath clip("/media/clip.mov");
    keytable::CheckKeys<RynPath>(c, {{5, clip, 0, clip}, {6, clip, 3, RynPath(), 3}});

    // The by-value forms every data object has answer 3 here; the pointer
    // forms of the class store.
    EXPECT_EQ(c.SetTypeTimeBase(11, ZAVTimeBase(25, 1)), 3);
    EXPECT_EQ(c.SetTypeRect(13, RynRect(0, 0, 4, 3)), 3);
    ZAVTimeBase pal(25000, 1000);
    RynRect aspect(0, 0, 59, 54);
    EXPECT_EQ(c.SetTypeTimeBase(11, &pal), 0);
    EXPECT_EQ(c.SetTypeRect(13, &aspect), 0);
    // The right operation with a wrong key still answers 3: 12 and 3 are number keys.
    EXPECT_EQ(c.SetTypeTimeBase(12, &pal), 3);
    EXPECT_EQ(c.SetTypeRect(3, &aspect), 3);
    // CheckDefaults just reads and compares, so it serves here to confirm the values stored a few
    // lines above.
    keytable::CheckDefaults<RynRect>(c, {{13, aspect}});
    keytable::CheckDefaults<ZAVTimeBase>(c, {{11, pal}});
    keytable::CheckUnknownKeys(c, {14, 15, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataClip, ParserPreferenceRows)
{
    RynDataClip c;
    RynPath ext("mov");
    RynPath parser("RynFileQt");
    // Writing past the end grows the list, up to row 1023; row 1024 answers 8 for the write and
    // the read alike.
    keytable::CheckKeysN<RynPath>(c, {
        {7, 4, ext, 0, ext},
        {6, 4, parser, 0, parser},
        {6, 1023, parser, 0, parser},
        {6, 1024, parser, 8, RynPath(), 8},
        {5, 0, parser, 3, RynPath(), 3},
    });
    // Key 8 is the row count shared by keys 6 and 7: highest row written, 1023, plus one.
    EXPECT_EQ(c.Get64(8), 1024);
    // Writing the count resizes the list. 5 cuts it from 1024 rows, so row 4 survives and row 5
    // answers 8 below; 1025 and -1 are refused and leave 5 standing.
    keytable::CheckKeys<int64_t>(c, {{8, 5, 0, 5}, {8, 1025, 8, 5}, {8, -1, 8, 5}});
    keytable::CheckDefaultsN<RynPath>(c, {{7, 0, RynPath()}, {6, 3, RynPath()}, {7, 4, ext}, {7, 5, RynPath(), 8}});
    EXPECT_EQ(c.SetType64(8, 2), 0);
    RynPath first("dpx");
    ASSERT_EQ(c.SetTypePathN(7, &first, 0), 0);
    // Setting the count it already has must keep the rows: "dpx" in row 0 has to be there
    // afterwards.
    EXPECT_EQ(c.SetType64(8, 2), 0);
    keytable::CheckDefaultsN<RynPath>(c, {{7, 0, first}, {7, 1, RynPath()}, {7, 2, RynPath(), 8}});
    keytable::CheckUnknownKeysN(c, {1, 5, 8}, 0);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataClip, CopiesTakeRateAndAspect)
{
    // The values given to a differ from the defaults of a fresh clip, so a key the copy skips
    // shows up as a mismatch.
    RynDataClip a;
    ZAVTimeBase film(24000, 1001);
    RynRect aspect(0, 0, 40, 33);
    a.SetTypeTimeBase(11, &film);
    a.SetTypeRect(13, &aspect);
    a.SetType64(1, 5);
    a.SetType64(2, 0);
    a.SetType64(9, 10);
    a.SetType64(12, 2);
    RynPath path("/x/y.dpx");
    a.SetTypePath(5, &path);
    RynPath ext("dpx");
    a.SetTypePathN(7, &ext, 2);

    RynDataClip b;
    EXPECT_EQ(b.CopyKeys(&a, &b), 0);
    keytable::CheckSameValues<int64_t>(a, b, {0, 1, 2, 3, 4, 9, 10, 12});
    keytable::CheckSameValues<ZAVTimeBase>(a, b, {11});
    keytable::CheckSameValues<RynRect>(a, b, {13});
    keytable::CheckSameValues<RynPath>(a, b, {5});
    EXPECT_EQ(b.Get64(8), 0);   // the rows travel only with the whole copy
    EXPECT_EQ(b.CopyKey(&a, &b, 6), 0);
    EXPECT_EQ(b.CopyKey(&a, &b, 7), 3);
    EXPECT_EQ(b.CopyKey(&a, &b, 8), 3);

    RynDataClip c;
    EXPECT_EQ(c.Set(&a), 0);
    // The one row written in a is row 2, so the count that arrives is 3.
    EXPECT_EQ(c.Get64(8), 3);
    keytable::CheckDefaultsN<RynPath>(c, {{7, 2, ext}});
    keytable::CheckSameValues<ZAVTimeBase>(a, c, {11});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataPack, RowsOfPreferredCodecs)
{
    RynDataPack p;
    EXPECT_TRUE(p.IsName("RynDataPack"));
    keytable::CheckDefaults<int64_t>(p, {{1, -1}, {3, 0}, {2, 0, 3}});
    // Without a row, key 1 can be read but not written, and the count in key 3 is read-only too,
    // unlike key 8 of the clip.
    keytable::CheckKeys<int64_t>(p, {{1, 5, 3, -1}, {3, 5, 3, 0}, {0, 9, 0, 9}});
    // Key 2 keeps the low 32 bits without sign: the 0x12345678 above the code is dropped, and -1
    // reads back as 0xFFFFFFFF.
    keytable::CheckKeysN<int64_t>(p, {
        {1, 2, 4, 0, 4},
        {2, 2, 0x1234567800000000LL | RynFourcc::Code("AVdn"), 0, RynFourcc::Code("AVdn")},
        {2, 0, -1, 0, 0xFFFFFFFFLL},
        {1, 1023, 1, 0, 1},
        {3, 0, 1, 3, 0, 3},
    });
    EXPECT_EQ(p.SetType64N(1, 1, 1024), 8);
    EXPECT_EQ(p.Get64(3), 1024);
    // Rows skipped while the list grew hold -1 for key 1, not 0.
    keytable::CheckDefaultsN<int64_t>(p, {{1, 0, -1}, {1, 1, -1}});

    // A row past the list answers 8 and leaves "no preference" in the output.
    RynDataPack q;
    // 77 is a marker that tells an output that was overwritten from one left alone. Keys 1 and 2
    // overwrite it even though they answer 8; key 3, refused with 3, does not touch it.
    int64_t v = 77;
    EXPECT_EQ(q.QueryType64N(1, &v, 0), 8);
    EXPECT_EQ(v, -1);
    v = 77;
    EXPECT_EQ(q.QueryType64N(2, &v, 0), 8);
    EXPECT_EQ(v, 0);
    v = 77;
    EXPECT_EQ(q.QueryType64N(3, &v, 0), 3);
    EXPECT_EQ(v, 77);

    EXPECT_EQ(q.Set(&p), 0);
    EXPECT_EQ(q.Get64(3), 1024);
    keytable::CheckDefaultsN<int64_t>(q, {{1, 2, 4}, {2, 2, RynFourcc::Code("AVdn")}});
}
