/*
 * Tests the page-aligned buffer that owns its memory, the data object that only points at someone
 * else's bytes, and the strided copy. The buffer tests follow pointer, size and capacity through
 * growing, shrinking and exact reallocation, and read the kernel's own record of the mapping. The
 * data object tests use vectors as the owners, so writes through the object can be seen from
 * outside.
 */
#include "media/core/CopyStrided.h"
#include "media/core/RynBuffer.h"
#include "media/core/RynDataBuffer.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Null passes too, since 0 % 4096 is 0; a separate null check is needed to prove that memory was
// allocated.
bool Aligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 4096 == 0;
}

// The flags /proc/self/smaps gives the mapping that holds `p` ("" when
// none is found).
std::string MappingFlags(const void* p)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        // Detail lines such as "Rss:" do not parse as two hexadecimal numbers joined by a dash, so
        // they fall through to the flag check.
        unsigned long long from = 0, to = 0;
        // A mapping's first line: "from-to perms offset dev inode path".
        if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) == 2) {
            // The end address is exclusive: a pointer equal to it belongs to the next mapping.
            inside = at >= from && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

} // namespace

TEST(RynBuffer, ResizeGrowsOnlyWhenShort)
{
    RynBuffer b(0);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0u);
    b.Resize(100);
    ASSERT_NE(b.data, nullptr);
    EXPECT_TRUE(Aligned(b.data));
    EXPECT_EQ(b.size, 100u);
    EXPECT_EQ(b.capacity, 100u);
    memset(b.data, 0x5C, 100);
    uint8_t* first = b.data;
    // A smaller size keeps the block, so pointer, capacity and contents stay and only size
    // changes.
    b.Resize(50, 1);
    EXPECT_EQ(b.data, first);
    EXPECT_EQ(b.size, 50u);
    EXPECT_EQ(b.capacity, 100u);
    EXPECT_EQ(b.data[49], 0x5C);
    b.Resize(200);
    ASSERT_NE(b.data, nullptr);
    EXPECT_TRUE(Aligned(b.data));
    EXPECT_EQ(b.size, 200u);
    EXPECT_EQ(b.capacity, 200u);
}

TEST(RynBuffer, FrameSizedBlocksStartOnALargePage)
{
    // 2 MiB, a 1080 and a 2160p v210 frame: each can be all large pages.
    for (uint32_t bytes : {2u << 20, 5529600u, 22118400u}) {
        RynBuffer b(bytes);
        ASSERT_NE(b.data, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % RynBuffer::kLargePage, 0u) << bytes;
        EXPECT_EQ(b.size, bytes);
        EXPECT_EQ(b.capacity, bytes);
        memset(b.data, 0x3A, bytes);
        // Shrinking by a page keeps the full capacity, so a reused frame buffer need not be
        // allocated again.
        b.Resize(bytes - 4096);
        EXPECT_EQ(b.capacity, bytes);
    }
    // One page short of 2 MiB, only the ordinary 4096-byte alignment is required.
    RynBuffer small((2u << 20) - 4096);
    ASSERT_NE(small.data, nullptr);
    EXPECT_TRUE(Aligned(small.data));
}

TEST(RynBuffer, FrameSizedBlocksDoNotAskForLargePages)
{
    // Asking (madvise, "hg" among the flags) makes each first touch wait
    // for memory compaction where memory is fragmented: the capture's DMA
    // thread, writing a new frame, stalled for seconds.
    for (uint32_t bytes : {2u << 20, 5529600u, 22118400u}) {
        RynBuffer b(bytes);
        ASSERT_NE(b.data, nullptr);
        // Both ends are looked up because one block may span several mappings with different
        // flags.
        for (const uint8_t* p : {b.data, b.data + bytes - 1}) {
            const std::string flags = MappingFlags(p);
            ASSERT_FALSE(flags.empty()) << bytes;
            // The added space lets the search for a whole word also match a flag at the very end
            // of the line.
            EXPECT_EQ((flags + " ").find(" hg "), std::string::npos) << bytes << ": " << flags;
        }
    }
}

TEST(RynBuffer, ReallocateGivesExactlyTheSize)
{
    RynBuffer b(100);
    EXPECT_TRUE(Aligned(b.data));
    // Unlike Resize, this brings the capacity down to 50 as well, and a size of 0 below gives the
    // block up.
    b.Reallocate(50);
    ASSERT_NE(b.data, nullptr);
    EXPECT_TRUE(Aligned(b.data));
    EXPECT_EQ(b.size, 50u);
    EXPECT_EQ(b.capacity, 50u);
    b.Reallocate(0);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0u);
    b.Resize(0);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.alignment, 4096u);
}

TEST(RynDataBuffer, KeyTable)
{
    RynDataBuffer d;
    EXPECT_TRUE(d.IsName("RynDataBuffer"));
    keytable::CheckDefaults<int64_t>(d, {{2, 0}, {3, 0}, {4, 0}, {1, 0, 3}, {5, 0, 3}});
    keytable::CheckKeys<int64_t>(d, {
        {3, 16, 0, 16},
        {4, 12, 0, 12},
        {4, -1, 0, -1},
        {1, 0x1FF, 0, 0, 3},   // a fill with no bytes does nothing
        {5, 1, 3, 0, 3},
    });
    keytable::CheckUnknownKeys(d, {5, 6, 99});
}

TEST(RynDataBuffer, FillSetsTheBytesItPointsAt)
{
    std::vector<uint8_t> bytes(20, 0);
    RynDataBuffer d;
    // The address travels as a 64-bit integer; pointer and size must both be set before the fill,
    // which acts at once.
    d.SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(bytes.data())));
    d.SetType64(RynDataBuffer::kSize, 16);
    // Only the low byte of the fill value counts: 0x1FF writes 0xFF. Byte 16 lies past the set
    // size and must stay 0.
    EXPECT_EQ(d.SetType64(RynDataBuffer::kFill, 0x1FF), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0xFF) << i;
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(d.Get64(RynDataBuffer::kData), static_cast<int64_t>(reinterpret_cast<intptr_t>(bytes.data())));
}

TEST(RynDataBuffer, SetSharesTheBytesAndNeverFreesThem)
{
    std::vector<uint8_t> bytes(8, 1);
    auto* a = new RynDataBuffer;
    a->SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(bytes.data())));
    a->SetType64(RynDataBuffer::kSize, 8);
    a->SetType64(RynDataBuffer::kTransferred, 3);
    RynDataBuffer b;
    EXPECT_EQ(b.Set(a), 0);
    keytable::CheckSameValues<int64_t>(*a, b, {0, 2, 3, 4});
    // Deleting the source first shows that b depends only on the vector's bytes, not on a; the
    // fill then still reaches bytes[7].
    delete a;
    b.SetType64(RynDataBuffer::kFill, 7);
    EXPECT_EQ(bytes[7], 7);
}

TEST(CopyStrided, ElementSizesAndStrides)
{
    const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Strides are in bytes from one element's start to the next. With element 1, count 4, strides
    // 2 and 3, source offsets 0, 3, 6 and 9 (values 1, 4, 7, 10) land at 0, 2, 4 and 6.
    struct Case {
        size_t element;
        size_t count;
        ptrdiff_t dstStride;
        ptrdiff_t srcStride;
        std::vector<uint8_t> expected;
    } cases[] = {
        {3, 2, 4, 3, {1, 2, 3, 0, 4, 5, 6, 0}},
        {1, 4, 2, 3, {1, 0, 4, 0, 7, 0, 10, 0}},
        {2, 2, 2, 4, {1, 2, 5, 6, 0, 0, 0, 0}},
        {4, 2, 4, 8, {1, 2, 3, 4, 9, 10, 11, 12}},
        {8, 1, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {5, 1, 5, 5, {1, 2, 3, 4, 5, 0, 0, 0}},
        {6, 0, 6, 6, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starting from zeros shows that gaps between elements, and the whole target when count is
        // 0, are left untouched.
        std::vector<uint8_t> dst(8, 0);
        CopyStrided(dst.data(), src, c.element, c.count, c.dstStride, c.srcStride);
        EXPECT_EQ(dst, c.expected) << "element size " << c.element;
    }
}
