/*
 * Checks ZAVPixelFormat from two sides: its fixed table of formats, and its static queries on
 * raster sizes, scaling and aspect ratios. The two table tests get their expected rows from a text
 * file in the test data directory, parsed afresh by ReadTable for each test. The other tests hold
 * their expected values inline and call the static functions directly. Where a query can fail, its
 * outputs are preset to odd numbers, so that a result left untouched can be told from one set to
 * zero.
 */
#include "base/common/ZAVPixelFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// row is the position in the table and id the number the format bears; the two may differ, so both
// are stored.
struct TableRow
{
    int row, id, bits, scale;
    bool rgb;
    std::string fourcc, name;
};

// A file that cannot be opened gives an empty vector, because the first getline fails; the size
// check in the table test then reports it.
std::vector<TableRow> ReadTable()
{
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/pixel_formats.txt");
    std::vector<TableRow> rows;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        TableRow r;
        int rgb = 0;
        s >> r.row >> r.id >> r.fourcc >> r.bits >> r.scale >> rgb;
        r.rgb = rgb != 0;
        // The name comes last and takes the rest of the line, so it may contain spaces; std::ws
        // drops the gap before it.
        std::getline(s >> std::ws, r.name);
        // Extraction with >> stops at white space, so the file writes a space inside a FourCC as
        // an underscore: "ab__" becomes "ab" and two spaces.
        for (char& c : r.fourcc)
            if (c == '_')
                c = ' ';
        rows.push_back(r);
    }
    return rows;
}

std::string FourCCText(uint32_t v)
{
    // Highest byte first: 0x41424344 gives "ABCD".
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
} // namespace

TEST(PixelFormat, TableMatchesTheFixedLayout)
{
    const std::vector<TableRow> expected = ReadTable();
    // Without this an empty list would let the loop below pass with nothing compared.
    ASSERT_EQ(expected.size(), 36u);
    int32_t count = 0;
    const ZAVPixelFormat::Row* table = ZAVPixelFormat::GetTable(&count);
    ASSERT_EQ(count, 36);
    for (const TableRow& e : expected)
    {
        // Indexing by the file's row number pins the order of the table as well as its contents.
        const ZAVPixelFormat::Row& r = table[e.row];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(r.id, e.id);
        EXPECT_EQ(FourCCText(r.fourcc), e.fourcc);
        EXPECT_EQ(r.bitsPerComponent, e.bits);
        EXPECT_EQ(r.scaleType, e.scale);
        EXPECT_EQ(r.rgb, e.rgb);
        EXPECT_EQ(std::string(r.name), e.name);
    }
}

// Depth comes from the row bearing the id (first one for id 26), never from
// the row at the id's position.
TEST(PixelFormat, BitDepthIsLookedUpById)
{
    const std::vector<TableRow> rows = ReadTable();
    // The range runs past both ends of the ids; an id that no row bears keeps the wanted depth of
    // 0.
    for (int32_t id = -1; id <= 40; ++id)
    {
        int want = 0;
        for (const TableRow& r : rows)
            if (r.id == id)
            {
                want = r.bits;
                break;
            }
        EXPECT_EQ(ZAVPixelFormat(id).GetBitDepth(), want) << "id " << id;
    }
    EXPECT_EQ(ZAVPixelFormat(24).GetBitDepth(), 16);
    EXPECT_EQ(ZAVPixelFormat().GetBitDepth(), 0);
    EXPECT_EQ(ZAVPixelFormat(30).GetBitDepth(), 12); // the row bearing 30, not row 30
    EXPECT_EQ(ZAVPixelFormat(29).GetBitDepth(), 12);
    EXPECT_EQ(ZAVPixelFormat(26).GetBitDepth(), 10);
    EXPECT_EQ(ZAVPixelFormat(27).GetBitDepth(), 0);
    EXPECT_EQ(ZAVPixelFormat(28).GetBitDepth(), 0);
}

TEST(PixelFormat, FullRasterWidth)
{
    // Width and height decide together: 1280 becomes 1920 at height 1080 but stays 1280 at 720. A
    // size with no mapping returns its own width, 0 included.
    struct Case { int32_t w, h, want; } cases[] = {
        {1280, 1080, 1920}, {1440, 1080, 1920}, {960, 720, 1280}, {1440, 720, 1440},
        {1920, 1080, 1920}, {960, 1080, 960},   {1280, 720, 1280}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ZAVPixelFormat::QueryFullRasterWidth(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(PixelFormat, CompressedFormat)
{
    EXPECT_EQ(ZAVPixelFormat::QueryCompressedFormat(1280, 1080), 10);
    EXPECT_EQ(ZAVPixelFormat::QueryCompressedFormat(1440, 1080), 12);
    EXPECT_EQ(ZAVPixelFormat::QueryCompressedFormat(960, 720), 12);
    EXPECT_EQ(ZAVPixelFormat::QueryCompressedFormat(1920, 1080), 0);
    // Width 960 gives 12 at height 720 but 0 at 1080.
    EXPECT_EQ(ZAVPixelFormat::QueryCompressedFormat(960, 1080), 0);
}

TEST(PixelFormat, ScaleType)
{
    // Types 4 and 2 both stand for 4:3 and differ in the full width: 1920/1440 and 1280/960. Type
    // 1 is 3:2, from 1920/1280.
    struct Case { int32_t full, scaled, type; } cases[] = {
        {1920, 1440, 4}, {1920, 1280, 1}, {1280, 960, 2}};
    for (const Case& c : cases)
    {
        int32_t format = -1, type = -1;
        EXPECT_TRUE(ZAVPixelFormat::QueryScaleType(c.full, c.scaled, &format, &type));
        EXPECT_EQ(format, 2);
        EXPECT_EQ(type, c.type);
    }
    int32_t format = 77, type = 88;
    EXPECT_FALSE(ZAVPixelFormat::QueryScaleType(1920, 960, &format, &type));
    EXPECT_EQ(format, 77);
    EXPECT_EQ(type, 88);
}

TEST(PixelFormat, ScaledFormat)
{
    int32_t format = -1, compressed = -1;
    // The scaled width times the ratio must give the full width: 1440 * 4 / 3 = 1920.
    EXPECT_TRUE(ZAVPixelFormat::QueryScaledFormat(1440, 1920, 4, 3, &format, &compressed));
    EXPECT_EQ(format, 2);
    EXPECT_EQ(compressed, 12);
    EXPECT_TRUE(ZAVPixelFormat::QueryScaledFormat(1280, 1920, 3, 2, &format, &compressed));
    EXPECT_EQ(compressed, 10);
    EXPECT_TRUE(ZAVPixelFormat::QueryScaledFormat(960, 1280, 4, 3, &format, &compressed));
    EXPECT_EQ(compressed, 12);
    EXPECT_TRUE(ZAVPixelFormat::QueryScaledFormat(960, 1280, 4, 3, nullptr, nullptr));

    // A 1:1 ratio is refused with the outputs left as they were, unlike the two failures below,
    // which set them to 0.
    format = 55, compressed = 66;
    EXPECT_FALSE(ZAVPixelFormat::QueryScaledFormat(1440, 1920, 1, 1, &format, &compressed));
    EXPECT_EQ(format, 55);
    EXPECT_EQ(compressed, 66);

    EXPECT_FALSE(ZAVPixelFormat::QueryScaledFormat(1440, 1920, 4, 0, &format, &compressed));
    EXPECT_EQ(format, 0);
    EXPECT_EQ(compressed, 0);

    format = 55, compressed = 66;
    // 1440 * 4 / 3 is 1920, not 1921, so the widths do not fit the ratio.
    EXPECT_FALSE(ZAVPixelFormat::QueryScaledFormat(1440, 1921, 4, 3, &format, &compressed));
    EXPECT_EQ(format, 0);
    EXPECT_EQ(compressed, 0);
}

TEST(PixelFormat, ConvertWidth)
{
    // Each mapped type swaps its pair of widths in both directions. Otherwise the call returns
    // false and copies the input width to the output.
    struct Case { int32_t type, in, out; bool mapped; } cases[] = {
        {1, 1280, 1920, true}, {1, 1920, 1280, true}, {2, 1280, 960, true}, {2, 960, 1280, true},
        {4, 1440, 1920, true}, {4, 1920, 1440, true}, {3, 1280, 1280, false}, {4, 1280, 1280, false},
        {8, 1920, 1920, false}, {0, 1920, 1920, false}};
    for (const Case& c : cases)
    {
        int32_t out = -1;
        EXPECT_EQ(ZAVPixelFormat::ConvertWidth(c.type, c.in, &out), c.mapped) << c.type << " " << c.in;
        EXPECT_EQ(out, c.out);
    }
}

TEST(PixelFormat, ConvertAspect)
{
    // Equal terms, 5:5 as well as 1:1, are replaced by the ratio of the type. Other ratios, and
    // types without one, pass through with false.
    int32_t h = 0, v = 0;
    EXPECT_TRUE(ZAVPixelFormat::ConvertAspect(1, 1, 1, &h, &v));
    EXPECT_EQ(h, 3);
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(ZAVPixelFormat::ConvertAspect(2, 5, 5, &h, &v));
    EXPECT_EQ(h, 4);
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(ZAVPixelFormat::ConvertAspect(4, 1, 1, &h, &v));
    EXPECT_EQ(h, 4);
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(ZAVPixelFormat::ConvertAspect(1, 16, 9, &h, &v));
    EXPECT_EQ(h, 16);
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(ZAVPixelFormat::ConvertAspect(3, 1, 1, &h, &v));
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 1);
}
