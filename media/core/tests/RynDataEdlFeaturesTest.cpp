/*
 * Checks a table of list formats in which every row has two texts and two numbers, under keys 1 to
 * 4, with the row count under key 5. Writing any column at a new index adds the rows up to it. The
 * tests then join tables with Append, replace one with Set, and build a row from a media extension
 * entry.
 */
#include "media/core/data/RynDataEdlFeatures.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

namespace {

// Keys by number on purpose: the test checks the numbers the protocol fixes.
void AddRows(RynDataEdlFeatures& f, const std::vector<const char*>& extensions)
{
    // Rows are added after those already present. The number is the row index plus 100, so it
    // shows a row's position in the table where it was first written.
    unsigned row = static_cast<unsigned>(f.Get64(5));
    for (const char* ext : extensions) {
        RynPath text(ext);
        ASSERT_EQ(f.SetTypePathN(1, &text, row), 0);
        ASSERT_EQ(f.SetType64N(3, row + 100, row), 0);
        ++row;
    }
}

} // namespace

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdlFeatures, RowsGrowOnDemand)
{
    RynDataEdlFeatures f;
    EXPECT_TRUE(f.IsName("RynDataEdlFeatures"));
    keytable::CheckDefaults<int64_t>(f, {{5, 0}, {1, 0, 3}});
    RynPath ext("edl");
    // Index 2 creates three rows, and the second line then fills another column of the same row.
    // Key 6 is not a column and answers 8, while a text for number column 3 answers 3.
    keytable::CheckKeysN<RynPath>(f, {
        {1, 2, ext, 0, ext},
        {2, 2, RynPath("CMX 3600"), 0, RynPath("CMX 3600")},
        {1, 1024, ext, 8, RynPath(), 8},
        {6, 0, ext, 8, RynPath(), 8},
        {3, 1, ext, 3, RynPath(), 3},     // a value key, refused before the list grows
    });
    EXPECT_EQ(f.Get64(5), 3);
    keytable::CheckDefaultsN<RynPath>(f, {{1, 0, RynPath()}, {2, 1, RynPath()}, {2, 3, RynPath(), 8}});
    keytable::CheckDefaultsN<int64_t>(f, {{3, 0, 0}, {4, 1, 0}});
    // Row 4 extends the table from 3 to 5 rows, and 1 << 40 is kept whole. For key 5 the indexed
    // write answers 8 but the indexed read answers 3, so the two statuses are listed separately.
    keytable::CheckKeysN<int64_t>(f, {
        {3, 0, -5, 0, -5},
        {4, 4, 1LL << 40, 0, 1LL << 40},
        {1, 9, 1, 3, 0, 8},
        {5, 0, 1, 8, 0, 3},
        {4, 1024, 1, 8, 0, 8},
    });
    EXPECT_EQ(f.Get64(5), 5);
    EXPECT_EQ(f.CheckIndex(5, 1), 8);
    EXPECT_EQ(f.CheckIndex(7, static_cast<unsigned>(-1)), 0);
    EXPECT_EQ(f.CheckIndex(7, 0), 8);
    int64_t stamp = 0;
    ASSERT_EQ(f.QueryType64(0, &stamp), 0);
    EXPECT_EQ(f.Get64(0), stamp);
    keytable::CheckUnknownKeys(f, {6, 99, -1});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataEdlFeatures, AppendAndCopy)
{
    RynDataEdlFeatures a;
    AddRows(a, {"edl", "ale", "txt"});
    RynDataEdlFeatures b;
    AddRows(b, {"xml", "aaf"});
    a.Append(b);
    EXPECT_EQ(a.Get64(5), 5);
    const char* expected[] = {"edl", "ale", "txt", "xml", "aaf"};
    for (unsigned row = 0; row < 5; ++row)
        keytable::CheckDefaultsN<RynPath>(a, {{1, row, RynPath(expected[row])}});
    // Appended rows keep their values: they were rows 0 and 1 in b, so rows 3 and 4 here hold 100
    // and 101.
    keytable::CheckDefaultsN<int64_t>(a, {{3, 3, 100}, {3, 4, 101}});
    RynDataEdlFeatures empty;
    a.Append(empty);
    EXPECT_EQ(a.Get64(5), 5);
    // Appending a table to itself must double it, 5 to 10. The source grows during the call, so
    // the number of rows to copy has to be settled beforehand.
    a.Append(a);
    EXPECT_EQ(a.Get64(5), 10);

    RynDataEdlFeatures c;
    AddRows(c, {"zzz"});
    // Set replaces the old row instead of adding to it: two rows remain and the first is "xml".
    EXPECT_EQ(c.Set(&b), 0);
    EXPECT_EQ(c.Get64(5), 2);
    keytable::CheckDefaultsN<RynPath>(c, {{1, 0, RynPath("xml")}});

    extEntry media;
    media.extension = RynPath("mov");
    media.description = RynPath("MOV File");
    media.flags = 14;
    // The extension and the description become the two texts and the flags become the first
    // number. The second number has no source and starts at 0.
    extEdlEntry row(media);
    EXPECT_TRUE(row.text1 == RynPath("mov"));
    EXPECT_TRUE(row.text2 == RynPath("MOV File"));
    EXPECT_EQ(row.value3, 14);
    EXPECT_EQ(row.value4, 0);
}
