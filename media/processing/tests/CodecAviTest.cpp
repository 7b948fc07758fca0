// Video for Windows codec module over scripted drivers: absence, the
// skipped drivers, probing order, decoding (output format and orientation
// whatever the target asks), connection reuse, dialogs and compression.
#include "CodecTestSupport.h"

#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynCodecAvi.h"

#include <set>
#include <string>

using namespace codectest;

namespace {

// Scripted driver manager. A handle is a position in drivers plus one, which leaves 0 free to mean
// failure. ICOpen hands out that bare number for probing, while ICLocate adds its call count above
// the low byte for a working connection. The counters and the dialog list let a test check how the
// codec opened, located and closed.
class FakeVfw : public VfwPlatform {
public:
    struct Driver {
        uint32_t handler;   // the system's code
        std::string file, description;
        // Indices into RynCodecAvi::kCandidates, matched against the output format of a
        // decompression query and the input format of a compression query.
        std::set<int> decodes, encodes;   // candidate rows
        // Returned as the result of ICGetInfo. The mjpg driver reports 100 instead and is expected
        // to publish no row, although it would accept candidate 0.
        int32_t filled = 568;
        bool configure = true, about = false;
    };
    std::vector<Driver> drivers;
    int locates = 0, closes = 0, opens = 0;
    std::vector<std::pair<uint32_t, intptr_t>> dialogs;

    // Widens byte by byte and writes no terminator, so the text ends only where the receiving
    // array already holds zeros.
    static void put(char16_t* out, const std::string& s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            out[i] = char16_t(s[i]);
    }
    // The false result past the last entry ends an enumeration. The type is lower case here and
    // upper case in ICGetInfo, so publishing a driver must not depend on one spelling.
    bool ICInfo(uint32_t, uint32_t index, VfwInfo* info) override
    {
        if (index >= drivers.size())
            return false;
        info->type = RynCodecAvi::Swap(fcc("vidc"));
        info->handler = RynCodecAvi::Swap(drivers[index].handler);
        put(info->driver, drivers[index].file);
        return true;
    }
    // Expects the swapped code. A result of drivers.size() means not found, which ICOpen and
    // ICLocate turn into handle 0.
    size_t find(uint32_t handler)
    {
        for (size_t i = 0; i < drivers.size(); ++i)
            if (RynCodecAvi::Swap(drivers[i].handler) == handler)
                return i;
        return drivers.size();
    }
    VfwHandle ICOpen(uint32_t, uint32_t handler, uint32_t mode) override
    {
        EXPECT_EQ(kModeQuery, mode);
        ++opens;
        const size_t i = find(handler);
        return i < drivers.size() ? i + 1 : 0;
    }
    // Subtracts one without masking, so it works only with handles from ICOpen, not with those
    // from ICLocate.
    int32_t ICGetInfo(VfwHandle h, VfwInfo* info, int32_t) override
    {
        const Driver& d = drivers[h - 1];
        info->type = RynCodecAvi::Swap(fcc("VIDC"));
        info->handler = RynCodecAvi::Swap(d.handler);
        put(info->description, d.description);
        return d.filled;
    }
    // Compression and bit count must both match. The -1 for an unknown format is in no driver's
    // set, so such a query is refused.
    static int rowOf(const VfwBitmapHeader* h)
    {
        for (int i = 0; i < RynCodecAvi::kCandidateCount; ++i)
            if (RynCodecAvi::kCandidates[i].compression == h->compression &&
                RynCodecAvi::kCandidates[i].bitCount == h->bitCount)
                return i;
        return -1;
    }
    intptr_t ICSendMessage(VfwHandle h, uint32_t message, intptr_t a, intptr_t b) override
    {
        // The low byte is position plus one for both kinds of handle: 0x102, from a first ICLocate
        // that finds the DV driver, gives 2 and so entry 1. This holds for up to 255 drivers.
        const Driver& d = drivers[(h & 0xFF) - 1];
        switch (message) {
        case kConfigure:
        case kAbout:
            // A first parameter of -1 only asks whether the dialog exists, so it is answered from
            // the flags and not recorded.
            if (a == -1)
                return (message == kConfigure ? d.configure : d.about) ? 0 : -1;
            dialogs.push_back({message, a});
            return 0;
        case kDecompressQuery:
            EXPECT_EQ(720, reinterpret_cast<VfwBitmapHeader*>(b)->width);
            return d.decodes.count(rowOf(reinterpret_cast<VfwBitmapHeader*>(b))) ? 0 : -1;
        case kCompressQuery:
            return d.encodes.count(rowOf(reinterpret_cast<VfwBitmapHeader*>(a))) ? 0 : -1;
        // Deliberately far from the 10 bytes ICCompress produces, so a test can tell the reserved
        // size from the real one.
        case kCompressGetSize: return 5000;
        default: return 0;
        }
    }
    int32_t ICClose(VfwHandle) override
    {
        ++closes;
        return 0;
    }
    // Counts before searching, so misses count too. The count also makes each successful handle
    // differ from earlier ones, even for the same driver.
    VfwHandle ICLocate(uint32_t type, uint32_t handler, VfwBitmapHeader*, VfwBitmapHeader*, uint32_t) override
    {
        EXPECT_EQ(RynCodecAvi::Swap(fcc("vidc")), type);
        ++locates;
        const size_t i = find(handler);
        return i < drivers.size() ? 0x100 * size_t(locates) + i + 1 : 0;
    }
    // Fills exactly the size announced in the output header, so checking the picture's last byte
    // also checks that size.
    int32_t ICDecompress(VfwHandle, uint32_t, VfwBitmapHeader*, void*, VfwBitmapHeader* out, void* data) override
    {
        std::memset(data, 0x42, out->sizeImage);
        return 0;
    }
    int32_t ICCompress(VfwHandle, uint32_t flags, VfwBitmapHeader* out, void* data, VfwBitmapHeader*, void*,
                       uint32_t*, uint32_t* flagsOut, int32_t, uint32_t, uint32_t, VfwBitmapHeader*, void*) override
    {
        EXPECT_EQ(1u, flags);
        // The codec must have set the output flags to key frame before the call; nothing is
        // written to them here.
        EXPECT_EQ(kKeyFrame, *flagsOut);
        std::memset(data, 0x24, 10);
        out->sizeImage = 10;
        return 0;
    }
};

// One driver per case: two system files to skip, a DV driver to publish, an uncompressed code and
// a short ICGetInfo result. The DV file name differs from the first only in the case of its first
// letter, yet it must not be skipped.
void standardDrivers(FakeVfw& v)
{
    v.drivers = {
        {fcc("abcd"), "Serixvfw.dll", "system one", {0}, {}},
        {fcc("dvsd"), "serixvfw.dll", "DV driver", {0, 2}, {0}},
        {fcc("UYVY"), "uyvy.dll", "uncompressed", {0, 1}, {0}},
        {fcc("mjpg"), "mjpg.dll", "partial", {0}, {}, 100},
        {fcc("ZAVx"), "ZavVFW.dll", "system two", {0}, {}},
    };
}

int64_t row(RynDataCodecFeatures& f, int key, unsigned r)
{
    int64_t v = 0;
    f.QueryType64N(key, &v, r);
    return v;
}

} // namespace

TEST(CodecAvi, NoDriversOpensWithNoRows)
{
    RynCodecAvi codec;
    EXPECT_EQ(0, codec.Open());
    RynDataCodecFeatures f;
    codec.Query(&f);
    EXPECT_EQ(0, get(f, RynDataCodecFeatures::kRows));
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, 27);
    EXPECT_EQ(3, codec.Write(&c));
}

TEST(CodecAvi, EnumerationSkipsAndProbesInOrder)
{
    FakeVfw v;
    standardDrivers(v);
    RynCodecAvi codec(&v);
    ASSERT_EQ(0, codec.Open());
    RynDataCodecFeatures f;
    codec.Query(&f);
    // Only the DV driver publishes: 24BG decode, 24BG encode, then 2vuy decode.
    ASSERT_EQ(3, get(f, RynDataCodecFeatures::kRows));
    EXPECT_EQ(fcc("dvsd"), uint32_t(row(f, RynDataCodecFeatures::kInputCode, 0)));
    EXPECT_EQ(fcc("24BG"), uint32_t(row(f, RynDataCodecFeatures::kOutputCode, 0)));
    // Direction 2 is decoding and 1 is encoding. Rows follow the candidates, each with its decode
    // before its encode, so candidate 0 gives two rows before candidate 2 gives its one.
    EXPECT_EQ(2, row(f, RynDataCodecFeatures::kDirection, 0));
    EXPECT_EQ(fcc("24BG"), uint32_t(row(f, RynDataCodecFeatures::kInputCode, 1)));
    EXPECT_EQ(1, row(f, RynDataCodecFeatures::kDirection, 1));
    EXPECT_EQ(fcc("2vuy"), uint32_t(row(f, RynDataCodecFeatures::kOutputCode, 2)));
    EXPECT_EQ(1, row(f, RynDataCodecFeatures::kValue12, 2));
    EXPECT_EQ(1, row(f, RynDataCodecFeatures::kValue13, 2));
    // These two mirror the configure and about defaults of Driver, learned through the -1 queries.
    EXPECT_EQ(1, row(f, RynDataCodecFeatures::kConfigDialog, 2));
    EXPECT_EQ(0, row(f, RynDataCodecFeatures::kAboutBox, 2));
    RynPath name;
    f.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, 0);
    EXPECT_TRUE(name.EqualsNarrow("DV driver"));
    EXPECT_EQ(3, v.opens);   // the two system drivers are never opened
    // The DV driver decodes to 2vuy as well; the answer is its first decode row.
    EXPECT_EQ(fcc("24BG"), codec.OutputFourccFor(fcc("dvsd")));
    EXPECT_EQ(0u, codec.OutputFourccFor(fcc("mjpg")));
}

TEST(CodecAvi, DecodingKeepsTheDriversFormatAndOrientation)
{
    FakeVfw v;
    standardDrivers(v);
    RynCodecAvi codec(&v);
    ASSERT_EQ(0, codec.Open());
    RynDataVideoImage s, t;
    makeImage(s, fcc("dvsd"), 720, 480, 0);
    s.SetType64(RynDataVideoImage::kPixelBytes, 120000);
    s.SetType64(RynDataVideoImage::kBottomUp, 0);
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));
    ASSERT_EQ(0, codec.Do(&s, &t));
    EXPECT_EQ(fcc("24BG"), uint32_t(get(t, RynDataVideoImage::kPixelFormat)));
    // 720 pixels of 3 bytes make 2160, already a multiple of four, so no row padding is added.
    EXPECT_EQ(2160, get(t, RynDataVideoImage::kRowBytes));
    EXPECT_EQ(2160 * 480, get(t, RynDataVideoImage::kPixelBytes));
    EXPECT_EQ(0x42, pixels(t)[2160 * 480 - 1]);
    // The driver's RGB is bottom to top even though the source is not.
    EXPECT_EQ(1, get(t, RynDataVideoImage::kBottomUp));
    // The first Do replaced the requested format with 24BG, so it has to be set again.
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));   // the same request again
    ASSERT_EQ(0, codec.Do(&s, &t));
    EXPECT_EQ(1, v.locates);   // one connection for both frames
    // Taken as a baseline, since the counter also includes any handles closed during Open. Only
    // the close caused by the new picture size should be added.
    const int closes = v.closes;
    makeImage(s, fcc("dvsd"), 360, 240, 0);
    s.SetType64(RynDataVideoImage::kPixelBytes, 1000);
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));
    ASSERT_EQ(0, codec.Do(&s, &t));
    EXPECT_EQ(2, v.locates);
    EXPECT_EQ(closes + 1, v.closes);
    makeImage(s, fcc("mjpg"), 360, 240);
    EXPECT_EQ(3, codec.Do(&s, &t));   // no decode row: no connection
}

TEST(CodecAvi, DialogsAndCompression)
{
    FakeVfw v;
    standardDrivers(v);
    RynCodecAvi codec(&v);
    ASSERT_EQ(0, codec.Open());
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, RynDataControl::kCueOutput);
    c.SetType64(RynDataControl::kArgument2, 1);
    // This value must arrive unchanged as the parameter of the configure message.
    c.SetType64(RynDataControl::kSpeed, 0x1234);
    EXPECT_EQ(0, codec.Write(&c));
    ASSERT_EQ(1u, v.dialogs.size());
    EXPECT_EQ(VfwPlatform::kConfigure, v.dialogs[0].first);
    EXPECT_EQ(0x1234, v.dialogs[0].second);
    c.SetType64(RynDataControl::kArgument2, 9);
    EXPECT_EQ(3, codec.Write(&c));
    RynDataVideoImage s, t;
    makeImage(s, fcc("24BG"), 720, 480);
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvsd"));
    ASSERT_EQ(0, codec.Do(&s, &t));
    // The target reports the 10 bytes the driver left in sizeImage, not the 5000 from
    // kCompressGetSize.
    EXPECT_EQ(10, get(t, RynDataVideoImage::kPixelBytes));   // what the driver produced
    EXPECT_EQ(0x24, pixels(t)[9]);
}
