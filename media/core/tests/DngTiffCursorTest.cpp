/*
 * Checks the values a TIFF cursor returns and where each read leaves its position. Fixed cases pin
 * widths, byte orders and the refusal to read past the end, a seeded random run compares the
 * cursor with a byte-by-byte reference, and a last test walks directories in files produced by
 * libtiff's tools. Position carries from one read to the next, so each expected position also
 * fixes where the following read starts.
 */
#include "base/tests/support/OutsideTools.h"
#include "media/core/DngTiffCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Read {
    uint32_t type;
    uint32_t value;
    uint64_t position;   // after the read
};

// Runs all reads on one cursor starting at position 0, so the entries in reads depend on their
// order.
void Walk(const std::vector<uint8_t>& bytes, uint8_t order, const std::vector<Read>& reads)
{
    DngTiffCursor c;
    c.data = bytes.data();
    c.size = bytes.size();
    c.byteOrder = order;
    for (const Read& r : reads) {
        EXPECT_EQ(c.ReadValue(r.type), r.value) << "type " << r.type;
        EXPECT_EQ(c.position, r.position) << "type " << r.type;
    }
}

} // namespace

TEST(DngTiffCursor, WidthsAndByteOrders)
{
    // The two-byte read starts at odd offset 1, so no alignment is applied: bytes 01 02 in
    // little-endian order give 0x0201.
    Walk({0xFF, 0x01, 0x02}, 0, {{1, 255, 1}, {3, 0x0201, 3}});
    Walk({0x10, 0, 0, 0, 0x10, 0, 0, 0}, 0, {{4, 16, 4}, {5, 16, 8}});
    // With byte order 1 the first byte is the most significant: 0x10000000 is 268435456, where the
    // same bytes gave 16 under order 0.
    Walk({0x10, 0, 0, 0}, 1, {{4, 268435456, 4}});
    Walk({0x10, 0, 0, 0}, 1, {{3, 4096, 2}});
    Walk({0xFF, 0xFF}, 0, {{3, 65535, 2}});
    // Text, signed and rational codes read four bytes too.
    Walk({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1, {{2, 0x01020304, 4}, {8, 0x05060708, 8}, {10, 0x090A0B0C, 12}});
}

// The cursor never reads past its bytes: a read that would is 0 and does
// not move.
TEST(DngTiffCursor, ReadsStayInsideTheBytes)
{
    struct Case {
        uint64_t size;
        uint64_t position;
        uint32_t type;
        uint32_t value;
        uint64_t after;
    };
    // The positions near UINT64_MAX catch a bounds check that adds first: UINT64_MAX - 1 plus a
    // width of 2 wraps to 0, which would pass as inside 4 bytes. Position 3 shows that the width
    // matters, since a two-byte read fails there and a one-byte read succeeds.
    const Case cases[] = {
        {4, 0, 4, 0x04030201, 4}, {4, 1, 4, 0, 1}, {4, 2, 3, 0x0403, 4}, {4, 3, 3, 0, 3}, {4, 3, 1, 4, 4},
        {4, 4, 1, 0, 4},          {4, 9, 1, 0, 9}, {0, 0, 1, 0, 0},       {4, UINT64_MAX, 1, 0, UINT64_MAX},
        {4, UINT64_MAX - 1, 3, 0, UINT64_MAX - 1},
    };
    const uint8_t backing[4] = {1, 2, 3, 4};
    for (const Case& k : cases) {
        // Exactly size bytes on the heap, so the sanitizer sees any overrun.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[k.size ? k.size : 1]);
        for (uint64_t i = 0; i < k.size; ++i)
            bytes[i] = backing[i];
        DngTiffCursor c{bytes.get(), k.size, k.position, 0};
        EXPECT_EQ(c.ReadValue(k.type), k.value) << "size " << k.size << " position " << k.position;
        EXPECT_EQ(c.position, k.after);
    }
    // A cursor with nothing set must act as an empty one: the read gives 0 and the position stays
    // 0.
    DngTiffCursor none;
    EXPECT_EQ(none.ReadValue(4), 0u);
    EXPECT_EQ(none.position, 0u);
}

// Bounded random mutation: random bytes, sizes, positions, types and byte
// orders against a plain reference; runs under the sanitizers.
TEST(DngTiffCursor, FuzzAgainstReference)
{
    // The fixed seed makes each run draw the same sequence, so a failing round number can be
    // reproduced.
    std::mt19937_64 rng(20261217);
    for (int round = 0; round < 20000; ++round) {
        const size_t size = rng() % 24;
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(rng());
        DngTiffCursor c{bytes.get(), size, 0, static_cast<uint8_t>(rng() % 2)};
        // Three kinds of start: in or a little past the data, at the top of the 64-bit range, and
        // around the end. The last one wraps when size is smaller than the amount taken off, for
        // example 2 - 4 gives UINT64_MAX - 1.
        const uint64_t picks[] = {rng() % 28, UINT64_MAX - rng() % 4, size - rng() % 5};
        c.position = picks[rng() % 3];
        // A refused read leaves the position alone, so a later, narrower type in the same round
        // may still fit there.
        for (int step = 0; step < 8; ++step) {
            const uint32_t type = static_cast<uint32_t>(rng() % 14);
            const uint64_t width = type == 1 ? 1 : type == 3 ? 2 : 4;
            const uint64_t before = c.position;
            uint32_t expected = 0;
            // The first comparison must come before the subtraction: with before greater than
            // size, size - before would wrap to a huge number and seem to fit.
            const bool fits = before <= size && size - before >= width;
            if (fits) {
                for (uint64_t i = 0; i < width; ++i) {
                    // Bytes are taken most significant first. For width 2 and bytes 01 02, order 1
                    // takes 01 then 02 (0x0102), order 0 takes 02 then 01 (0x0201).
                    const uint8_t b = bytes[before + (c.byteOrder ? i : width - 1 - i)];
                    expected = (expected << 8) | b;
                }
            }
            ASSERT_EQ(c.ReadValue(type), expected) << "round " << round;
            ASSERT_EQ(c.position, fits ? before + width : before);
        }
    }
}

// TIFFs written by libtiff's own tools in both byte orders: walking the
// first directory with the cursor, as the DNG module does, finds the raster,
// sample depth and strip that tiffinfo reports, and the strip holds the
// samples the file was made from.
TEST(DngTiffCursor, WalksARealTiffDirectory)
{
    ZAV_NEED_TOOLS("raw2tiff", "tiffcp");
    // The process id keeps test processes running at the same time from sharing files.
    const std::string stem = std::string(ZAV_TEST_OUT) + "/cursor-" + std::to_string(getpid());
    std::vector<uint8_t> samples(37 * 23 * 2);
    std::mt19937 rng(7);
    for (uint8_t& b : samples)
        b = static_cast<uint8_t>(rng());
    {
        // The inner scope closes the stream, so all 1702 bytes are written out before raw2tiff
        // opens the file.
        std::ofstream raw(stem + ".raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    }
    ASSERT_EQ(system(("raw2tiff -M -w 37 -l 23 -d short -c none '" + stem + ".raw' '" + stem + "-le.tif'").c_str()), 0);
    ASSERT_EQ(system(("tiffcp -B -c none '" + stem + "-le.tif' '" + stem + "-be.tif'").c_str()), 0);
    for (const char* order : {"le", "be"}) {
        SCOPED_TRACE(order);
        const std::string path = stem + "-" + order + ".tif";
        std::ifstream f(path, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The cursor gets only the first 4096 bytes. The 1702 sample bytes and the small header
        // and directory fit in that, so the directory is reachable even when it follows the strip.
        std::vector<uint8_t> header(file.begin(), file.begin() + std::min<size_t>(file.size(), 4096));
        ASSERT_GE(header.size(), 8u);

        DngTiffCursor c{header.data(), header.size(), 0, 0};
        // A TIFF starts with "MM" (0x4D) for big-endian or "II" for little-endian, and all later
        // reads depend on this choice.
        c.byteOrder = header[0] == 0x4D ? 1 : 0;
        EXPECT_EQ(c.byteOrder, std::string(order) == "be" ? 1 : 0);
        c.position = 2;
        EXPECT_EQ(c.ReadValue(3), 42u);
        // The read itself moves the position from 4 to 8; the assignment then replaces that with
        // the directory's offset.
        c.position = c.ReadValue(4);
        const uint32_t entries = c.ReadValue(3);
        ASSERT_GT(entries, 0u);
        uint32_t width = 0, length = 0, bits = 0, offset = 0, bytes = 0;
        for (uint32_t i = 0; i < entries; ++i) {
            // An entry is 12 bytes: tag 2, type 2, count 4 and value 4. Its start is kept because
            // the value read may move fewer than four bytes.
            const uint64_t entry = c.position;
            const uint32_t tag = c.ReadValue(3);
            const uint32_t type = c.ReadValue(3);
            c.ReadValue(4);   // count: one value per tag in these files
            // Reading by the entry's own type matters in the big-endian file: a two-byte 37 sits
            // in the first half of the value field, and a four-byte read would give 37 * 65536 =
            // 2424832.
            const uint32_t value = c.ReadValue(type);
            if (tag == 256) width = value;
            if (tag == 257) length = value;
            if (tag == 258) bits = value;
            if (tag == 273) offset = value;
            if (tag == 279) bytes = value;
            // After a two-byte value the position is at entry + 10, so stepping on from there
            // would misread the next tag.
            c.position = entry + 12;
        }
        EXPECT_EQ(width, 37u);
        EXPECT_EQ(length, 23u);
        EXPECT_EQ(bits, 16u);
        ASSERT_EQ(bytes, samples.size());
        // The sum is made in 64 bits so that it cannot wrap, and the assertion guards the direct
        // indexing into file below.
        ASSERT_LE(uint64_t(offset) + bytes, file.size());
        // The big-endian copy swapped every sample; the first one tells.
        if (std::string(order) == "le") {
            EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + offset));
        } else {
            EXPECT_EQ(file[offset], samples[1]);
            EXPECT_EQ(file[offset + 1], samples[0]);
        }

        const std::string out = path + ".txt";
        ASSERT_EQ(system(("tiffinfo '" + path + "' > '" + out + "' 2>&1").c_str()), 0);
        std::ifstream t(out);
        const std::string info((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
        EXPECT_NE(info.find("Image Width: 37 Image Length: 23"), std::string::npos) << info;
        EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
        std::remove(path.c_str());
        std::remove(out.c_str());
    }
    std::remove((stem + ".raw").c_str());
}
