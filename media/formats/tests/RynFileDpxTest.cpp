// DPX files checked against tools we did not write: ffmpeg decodes ours to
// the expected 10-bit values in both byte orders (compared with numpy),
// ImageMagick shows the header fields, ours reads ffmpeg's files pixel-exact;
// unsupported layouts and damaged files are refused, a still sequence goes
// through the clip, and mutated files never fault the reader.
#include "FormatTestSupport.h"
#include "StillTestSupport.h"
#include "base/common/ZAVTimeBase.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"
#include "media/formats/stills/RynFileDpx.h"
#include "media/formats/stills/StillFileFactories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Checks the 10-bit DPX reader and writer by sending one computed pixel pattern round: it fills an
// image in memory, the writer makes a file of it, and an outside decoder or our own reader must
// give back what the same formula yields when worked out again. Small helpers attach the I/O to
// the format object and fold the answers of opening, writing and reading into one status, which
// the refusal and mutation tests depend on. Pixels are compared as packed words in host order,
// whatever the byte order of the file. Damaged files are made by patching header bytes at fixed
// offsets in a good one.
struct Rgb10 {
    uint16_t r, g, b;
};

// Each channel has its own slope in x and y, so swapped channels, shifted rows or a wrong pitch
// show as wrong values. The mask keeps the result within 10 bits: pixel (5, 3) gives r = 185 + 33
// = 218, g = 25 + 291 + 300 = 616 and b = 1023 - 65 - 3 = 955.
Rgb10 Pattern(int x, int y) { return {uint16_t((x * 37 + y * 11) & 1023), uint16_t((x * 5 + y * 97 + 300) & 1023), uint16_t((1023 - x * 13 - y) & 1023)}; }

// Red takes bits 31 to 22, green 21 to 12 and blue 11 to 2. The two lowest bits stay zero, and
// since the round-trip checks compare whole words, a reader that left anything there would fail
// them.
uint32_t PackWord(Rgb10 p) { return (uint32_t(p.r) << 22) | (uint32_t(p.g) << 12) | (uint32_t(p.b) << 2); }

// An image of the code, words in the code's byte order, optional row padding.
void FillImage(RynDataVideoImage& image, uint32_t code, int width, int height, int pad = 0)
{
    // These codes hold the word with its high byte first in memory, so on a little-endian host the
    // packed word must be swapped before it is copied in.
    const bool big = code == RynFourcc::Code("R10k") || code == RynFourcc::Code("R10g");
    const int pitch = width * 4 + pad;
    image.SetType64(RynDataVideoImage::kWidth, width);
    image.SetType64(RynDataVideoImage::kHeight, height);
    image.SetType64(RynDataVideoImage::kPixelFormat, code);
    image.SetType64(RynDataVideoImage::kRowBytes, pitch);
    image.SetType64(RynDataVideoImage::kPixelBytes, int64_t(pitch) * height);
    // The address is fetched only after the byte count is set, because the image has its pixel
    // buffer from that call; an address taken earlier could not be relied on. A null here ends
    // only this helper, not the test that called it.
    uint8_t* p = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(image.Get64(RynDataVideoImage::kPixelAddress)));
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t w = PackWord(Pattern(x, y));
            if (big)
                w = __builtin_bswap32(w);
            // Rows start pitch bytes apart, so with padding the last pad bytes of each row are
            // left as they were. No test may expect a value there.
            std::memcpy(p + y * pitch + x * 4, &w, 4);
        }
}

RynMetadata Texts(const std::string& creator, const std::string& copyright)
{
    RynMetadata m;
    m.SetField(creator.c_str(), 1);
    m.SetField(copyright.c_str(), 2);
    return m;
}

// Gives -1 when the I/O cannot be opened, otherwise the first non-zero answer of Open or Write.
// The media description is optional and must be set before Open. The DPX object is closed before
// the I/O it is attached to, also after a failure.
int WriteDpx(const std::string& path, RynDataVideoImage& image, const RynDataMedia* media = nullptr)
{
    auto io = fmttest::OpenIo(path, true);
    if (!io)
        return -1;
    RynFileDpx dpx;
    fmttest::Attach(dpx, *io, path, true);
    // Set takes a non-const pointer, hence the cast; callers can still pass a const description.
    if (media)
        dpx.Set(const_cast<RynDataMedia*>(media));
    int s = dpx.Open();
    if (s == 0)
        s = dpx.Write(&image);
    dpx.Close();
    io->Close();
    return s;
}

// Open status, and on success the image read and the media description.
int ReadDpx(const std::string& path, RynDataVideoImage* image, RynDataMedia* media = nullptr)
{
    auto io = fmttest::OpenIo(path, false);
    if (!io)
        return -1;
    RynFileDpx dpx;
    fmttest::Attach(dpx, *io, path, false);
    int s = dpx.Open();
    if (s == 0) {
        if (media)
            dpx.Query(media);
        // A failed read is turned into 100 whatever its own answer was, so that it cannot be taken
        // for a refusal at Open. The mutation test needs this difference.
        s = dpx.Read(image) == 0 ? 0 : 100;
        dpx.Close();
    }
    io->Close();
    return s;
}

// Undoes the byte order of FillImage, so that results compare directly with PackWord. Only R10k is
// swapped; a word of another code is returned as it lies in memory. The row pitch comes from the
// image, so padded rows work too.
uint32_t WordAt(const RynDataVideoImage& constImage, int x, int y)
{
    auto& image = const_cast<RynDataVideoImage&>(constImage);
    const uint8_t* p =
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(image.Get64(RynDataVideoImage::kPixelAddress)));
    uint32_t w;
    std::memcpy(&w, p + y * image.Get64(RynDataVideoImage::kRowBytes) + x * 4, 4);
    return image.Get64(RynDataVideoImage::kPixelFormat) == RynFourcc::Code("R10k") ? __builtin_bswap32(w) : w;
}

// The casts to uint8_t stop a char of 0x80 or more from being sign-extended over the other bytes.
// The caller must make sure that four bytes exist from o on.
uint32_t Be32(const std::string& b, size_t o) { return (uint8_t(b[o]) << 24) | (uint8_t(b[o + 1]) << 16) | (uint8_t(b[o + 2]) << 8) | uint8_t(b[o + 3]); }
uint32_t Le32(const std::string& b, size_t o) { return __builtin_bswap32(Be32(b, o)); }

// gbrp10le planes (G, B, R) of the pattern, as ffmpeg lays them out.
std::string ExpectedPlanes(int width, int height)
{
    // Samples are 16 bits wide, low byte first, one full plane after the other. A 48x20 picture
    // gives 48 * 20 * 3 * 2 = 5760 bytes.
    std::string out;
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb10 p = Pattern(x, y);
                const uint16_t v = plane == 0 ? p.g : plane == 1 ? p.b : p.r;
                out.push_back(char(v & 0xFF));
                out.push_back(char(v >> 8));
            }
    return out;
}

// googletest builds a new fixture for each test, so file names may repeat between tests without
// meeting each other's files.
class DpxTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

TEST_F(DpxTest, BothByteOrdersDecodeInFfmpegAndShowTheirHeaderInImageMagick)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const int w = 48, h = 20, pad = 64;
    // 120 characters for a field of 100 bytes, so the creator is cut at the field's end with no
    // terminator after it.
    const std::string longCreator(120, 'c');
    for (const char* code : {"R10k", "r10k"}) {
        SCOPED_TRACE(code);
        const bool big = code[0] == 'R';
        RynDataVideoImage image;
        FillImage(image, RynFourcc::Code(code[0] == 'R' ? "R10k" : "r10k"), w, h, pad);
        // Frame 3 on top of the first time code set below must end up in the file as 86400 + 3 =
        // 86403, which ImageMagick prints as 01:00:00:03.
        image.SetType64(RynDataVideoImage::kFrameNumber, 3);
        image.SetType64(RynDataVideoImage::kFieldMode, 2);
        RynDataMedia media;
        RynMetadata texts = Texts(longCreator, "(c) zav");
        media.SetTypeMetadata(RynDataMedia::kMetadata, &texts);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(24000, 1001));
        media.SetType64(RynDataMedia::kFirstTimeCode, 86400);   // 01:00:00:00 at 24 fps counting
        // The rectangle serves as a ratio, width 10 to height 11, and comes out in the header as
        // 10x11.
        media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, 10, 11));
        const std::string path = P(std::string("img_") + code + ".dpx");
        ASSERT_EQ(WriteDpx(path, image, &media), 0);

        const std::string bytes = fmttest::ReadAll(path);
        // Rows are 48 * 4 + 64 = 256 bytes apart in memory but 192 bytes long in the file: 4096 +
        // 192 * 20 = 7936 bytes in all.
        ASSERT_EQ(bytes.size(), 4096u + w * 4 * h);   // the row padding is not written
        EXPECT_EQ(bytes.substr(0, 4), big ? "SDPX" : "XPDS");
        // Header numbers follow the byte order named by the magic, so the same offsets are read
        // one way for SDPX and the other way for XPDS.
        auto f32 = [&](size_t o) { return big ? Be32(bytes, o) : Le32(bytes, o); };
        EXPECT_EQ(f32(4), 4096u);
        EXPECT_EQ(f32(16), bytes.size());
        EXPECT_EQ(f32(772), uint32_t(w));
        EXPECT_EQ(f32(776), uint32_t(h));
        EXPECT_EQ(f32(796), 0x4002F1AAu);
        EXPECT_EQ(uint8_t(bytes[800]), 50);
        EXPECT_EQ(uint8_t(bytes[803]), 10);
        EXPECT_EQ(bytes.substr(160, 100), longCreator.substr(0, 100));   // no room for a NUL
        EXPECT_EQ(uint8_t(bytes[1928]), 1);

        // ffmpeg's 10-bit planes against ours, compared by numpy.
        fmttest::WriteAll(P("expected.raw"), ExpectedPlanes(w, h));
        int status = 0;
        zavtest::RunShell("ffmpeg -nostdin -v error -y -i '" + path + "' -f rawvideo -pix_fmt gbrp10le '" + P("ffmpeg.raw") + "'", &status);
        ASSERT_EQ(status, 0);
        // The size is compared before the samples, so the answer tells a picture of the wrong size
        // from wrong values. print ends its line, which is why the expected verdict carries a
        // newline.
        const std::string verdict = zavtest::RunShell(
            "/usr/bin/python3 -c \"import numpy as n,sys; a=n.fromfile(sys.argv[1],'<u2'); b=n.fromfile(sys.argv[2],'<u2'); "
            "print('same' if a.shape==b.shape and (a==b).all() else 'differ %d' % (a!=b).sum() if a.shape==b.shape else 'size')\" '" +
                P("ffmpeg.raw") + "' '" + P("expected.raw") + "'",
            &status);
        EXPECT_EQ(verdict, "same\n");

        const std::string info = zavtest::RunShell("identify -verbose '" + path + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << info;
        EXPECT_NE(info.find("Geometry: 48x20+0+0"), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("Endianness: ") + (big ? "MSB" : "LSB")), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:file.creator: " + longCreator.substr(0, 100)), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:file.copyright: (c) zav"), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:file.version: v1.0"), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:television.time.code: 01:00:00:03"), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:television.frame_rate: 23.976"), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:image.orientation: 0"), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:orientation.aspect_ratio: 10x11"), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:television.interlace: 1"), std::string::npos) << info;
        EXPECT_NE(info.find("dpx:file.ditto.key: 1"), std::string::npos) << info;

        // And back through our reader: the words, the texts, the snapped rate.
        RynDataVideoImage back;
        // The frame number asked for must survive the read as 9, while the time code has to come
        // from the file and not from this number.
        back.SetType64(RynDataVideoImage::kFrameNumber, 9);
        RynDataMedia m;
        ASSERT_EQ(ReadDpx(path, &back, &m), 0);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code(big ? "R10k" : "r10k")));
        // The padding does not come back: the reader delivers rows of 192 bytes, although the
        // image was written from rows of 256.
        EXPECT_EQ(back.Get64(RynDataVideoImage::kRowBytes), w * 4);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kFrameNumber), 9);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kTimeCode), 86403);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kFieldMode), 1);   // the file keeps only "interlaced", field number 0
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(WordAt(back, x, y), PackWord(Pattern(x, y))) << x << "," << y;
        // The header holds the rate as a float of about 23.976. The reader has to find the exact
        // pair 24000/1001 again instead of a rounded 23976/1000.
        ZAVTimeBase tb;
        m.QueryTypeTimeBase(RynDataMedia::kFrameRate, &tb);
        EXPECT_EQ(tb.GetFrameTimeScale(), 24000);
        EXPECT_EQ(tb.GetFrameDuration(), 1001);
        RynMetadata t;
        m.QueryTypeMetadata(RynDataMedia::kMetadata, &t);
        // The buffer is far larger than the text, so the limit of 99 characters below comes from
        // the reader and not from this call: the file has 100 characters, and one is given up.
        char text[256];
        t.GetField(text, sizeof text, 1);
        EXPECT_EQ(std::string(text), longCreator.substr(0, 99));
        t.GetField(text, sizeof text, 2);
        EXPECT_EQ(std::string(text), "(c) zav");
    }
}

TEST_F(DpxTest, ReadsFfmpegTenBitFilesPixelExact)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    for (const char* fmt : {"gbrp10be", "gbrp10le"}) {
        SCOPED_TRACE(fmt);
        const std::string path = P(std::string("ff_") + fmt + ".dpx");
        int status = 0;
        zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=40x18:rate=25 -frames:v 1 -pix_fmt " +
                         std::string(fmt) + " '" + path + "'",
                     &status);
        ASSERT_EQ(status, 0);
        // The reference is ffmpeg's own decode of the finished file, not its source picture, so
        // any colour conversion made while writing is in both sides of the comparison.
        zavtest::RunShell("ffmpeg -nostdin -v error -y -i '" + path + "' -f rawvideo -pix_fmt gbrp10le '" + P("ref.raw") + "'", &status);
        ASSERT_EQ(status, 0);
        const std::string ref = fmttest::ReadAll(P("ref.raw"));
        ASSERT_EQ(ref.size(), 40u * 18 * 2 * 3);
        RynDataVideoImage image;
        ASSERT_EQ(ReadDpx(path, &image), 0);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kWidth), 40);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kHeight), 18);
        // Planes lie in the order G, B, R, hence plane 2 for red below. Sample (1, 0) of red
        // starts at byte (2 * 720 + 0 + 1) * 2 = 2882.
        auto plane = [&](int p, int x, int y) {
            const size_t o = (size_t(p) * 40 * 18 + size_t(y) * 40 + x) * 2;
            return uint32_t(uint8_t(ref[o]) | (uint8_t(ref[o + 1]) << 8));
        };
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint32_t word = WordAt(image, x, y);
                // Red needs no mask, since the shift leaves just its 10 bits. The two lowest bits
                // of ffmpeg's words are not compared here.
                ASSERT_EQ(word >> 22, plane(2, x, y)) << x << "," << y;
                ASSERT_EQ((word >> 12) & 1023, plane(0, x, y)) << x << "," << y;
                ASSERT_EQ((word >> 2) & 1023, plane(1, x, y)) << x << "," << y;
            }
    }
}

// ffmpeg's DPX has no film or television header (its image starts at
// 1664): the bytes where those would be are pixels, not a time code.
TEST_F(DpxTest, FfmpegFileWithoutIndustryHeaderHasNoTimeCode)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const std::string path = P("ff.dpx");
    int status = 0;
    zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=40x18:rate=25 -frames:v 1 -pix_fmt gbrp10be '" +
                          path + "'",
                      &status);
    ASSERT_EQ(status, 0);
    const std::string bytes = fmttest::ReadAll(path);
    // These checks hold the premise of the test. With pixels from byte 1664 on, offset 1920 is
    // pixel 64, which is x = 24 in row 1, and a reader that ignores the header sizes would take it
    // for a time code.
    ASSERT_EQ(Be32(bytes, 4), 1664u);
    ASSERT_EQ(Be32(bytes, 28), 0u);
    ASSERT_NE(Be32(bytes, 1920), 0xFFFFFFFFu);   // pixels lie where a time code would
    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kFrameNumber, 7);
    RynDataMedia m;
    ASSERT_EQ(ReadDpx(path, &image, &m), 0);
    EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), 0);
    // Without a time code the first one counts as 0, and the image gets its frame number instead:
    // 0 + 7 = 7.
    EXPECT_EQ(image.Get64(RynDataVideoImage::kTimeCode), 7);
    EXPECT_EQ(m.Get64(RynDataMedia::kFieldMode), 0);
    ZAVTimeBase tb;
    m.QueryTypeTimeBase(RynDataMedia::kFrameRate, &tb);
    EXPECT_EQ(tb.GetFrameTimeScale(), 30000);
    // An undefined time code in a full header is no time code either.
    FillImage(image, RynFourcc::Code("R10k"), 8, 2);
    ASSERT_EQ(WriteDpx(P("undefined.dpx"), image), 0);
    std::string ours = fmttest::ReadAll(P("undefined.dpx"));
    // Our writer makes a full 4096-byte header, so here the field does exist. Four 0xFF bytes mark
    // it as undefined and read the same in either byte order.
    ours.replace(1920, 4, std::string(4, char(0xFF)));
    fmttest::WriteAll(P("undefined.dpx"), ours);
    ASSERT_EQ(ReadDpx(P("undefined.dpx"), &image, &m), 0);
    EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), 0);
}

TEST_F(DpxTest, RefusesWhatItCannotHandOnUnchanged)
{
    RynDataVideoImage image;
    FillImage(image, RynFourcc::Code("r10k"), 16, 4);
    ASSERT_EQ(WriteDpx(P("good.dpx"), image), 0);
    const std::string good = fmttest::ReadAll(P("good.dpx"));
    // The good file is r10k, so its header is little-endian, and the bytes of a host integer can
    // be put in as they stand on a little-endian host.
    auto le = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Each row gives a name, an offset, the bytes put there and a length to cut the file to, 0 for
    // no cut. The two cut rows write the magic that is already there, so only the length changes:
    // the 4352-byte file loses one byte, or ends inside its header.
    const std::vector<stilltest::Damage> cases = {
        {"magic", 0, "ABCD", 0},
        {"descriptor (RGBA)", 800, std::string(1, char(51)), 0},
        {"bit size 12", 803, std::string(1, char(12)), 0},
        {"bit size 16", 803, std::string(1, char(16)), 0},
        {"packing 0", 804, std::string("\0\0", 2), 0},
        {"encoding (run length)", 806, std::string("\1\0", 2), 0},
        {"no element", 770, std::string("\0\0", 2), 0},
        {"zero width", 772, le(0), 0},
        {"huge height", 776, le(0x7FFFFFFF), 0},
        {"data offset past the file", 4, le(0x7FFFFFF0), 0},
        {"data offset inside the header", 4, le(16), 0},
        {"image cut short", 0, "XPDS", good.size() - 1},
        {"header cut short", 0, "XPDS", 1000},
    };
    stilltest::ExpectDamagedAnswers(good, cases, P("bad.dpx"), [](const std::string& path) {
        RynDataVideoImage back;
        return ReadDpx(path, &back);
    });
    RynDataVideoImage other;
    other.SetType64(RynDataVideoImage::kWidth, 4);
    other.SetType64(RynDataVideoImage::kHeight, 4);
    other.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
    other.SetType64(RynDataVideoImage::kPixelBytes, 64);
    // 2vuy is a 4:2:2 code and not a 10-bit RGB layout. The writer must answer 3 rather than
    // convert the picture.
    EXPECT_EQ(WriteDpx(P("other.dpx"), other), 3);
}

TEST_F(DpxTest, FrameRatesAreRoundedAndSnapped)
{
    // A rate near a multiple of 1000/1001 snaps to it, so 47.952 becomes 48000/1001. Others are
    // rounded to thousandths: 12.345678 becomes 12346/1000. Rates of 0.5 and 120 and a NaN are
    // refused, and the pair is then not looked at.
    struct Case {
        float fps;
        bool ok;
        int64_t scale, duration;
    } cases[] = {
        {23.976f, true, 24000, 1001}, {29.97f, true, 30000, 1001}, {59.94f, true, 60000, 1001},
        {47.952f, true, 48000, 1001}, {25.0f, true, 25000, 1000}, {24.0f, true, 24000, 1000},
        {12.345678f, true, 12346, 1000}, {0.5f, false, 0, 0}, {120.0f, false, 0, 0}, {std::nanf(""), false, 0, 0},
    };
    for (const Case& c : cases) {
        int64_t s = 0, d = 0;
        EXPECT_EQ(DpxRateToTimeBase(c.fps, &s, &d), c.ok) << c.fps;
        if (c.ok) {
            EXPECT_EQ(s, c.scale) << c.fps;
            EXPECT_EQ(d, c.duration) << c.fps;
        }
    }
    // An undefined rate in the file leaves the default 30000/1001.
    RynDataVideoImage image;
    FillImage(image, RynFourcc::Code("r10k"), 8, 2);
    ASSERT_EQ(WriteDpx(P("rate.dpx"), image), 0);
    std::string bytes = fmttest::ReadAll(P("rate.dpx"));
    // Offset 1940 holds the frame rate as a float. All bits set make a NaN in either byte order,
    // so the patch does not depend on how the file was written.
    bytes.replace(1940, 4, std::string(4, char(0xFF)));
    fmttest::WriteAll(P("rate.dpx"), bytes);
    RynDataVideoImage back;
    RynDataMedia m;
    ASSERT_EQ(ReadDpx(P("rate.dpx"), &back, &m), 0);
    ZAVTimeBase tb;
    m.QueryTypeTimeBase(RynDataMedia::kFrameRate, &tb);
    EXPECT_EQ(tb.GetFrameTimeScale(), 30000);
    EXPECT_EQ(tb.GetFrameDuration(), 1001);
}

TEST_F(DpxTest, StillSequenceThroughTheClip)
{
    // Must come before the clip is opened, since the clip is given just a path and has to find the
    // DPX module itself.
    InstallStillFileFactories();
    const int w = 64, h = 16;   // whole 4096-byte blocks for the unbuffered I/O
    {
        // The writing clip lives in its own block, so it is closed and gone before the files are
        // measured and read again.
        RynClip clip;
        RynDataFile f = fmttest::FileData(P("clip.dpx"), true, false);
        clip.Set(&f);
        ASSERT_EQ(clip.Open(), 0);
        for (int frame = 0; frame < 3; ++frame) {
            RynDataVideoImage image;
            FillImage(image, RynFourcc::Code("R10k"), w, h);
            // Mark each frame in its first pixel.
            uint32_t mark = __builtin_bswap32(PackWord({uint16_t(frame), 0, 0}));
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(image.Get64(RynDataVideoImage::kPixelAddress))),
                        &mark, 4);
            // The frame number chooses the file: frames 0 to 2 written to clip.dpx land in
            // clip00000000.dpx to clip00000002.dpx, each with 4096 + 4096 = 8192 bytes.
            image.SetType64(RynDataVideoImage::kFrameNumber, frame);
            ASSERT_EQ(clip.Write(&image), 0) << frame;
        }
        clip.Close();
    }
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(fmttest::ReadAll(P("clip0000000" + std::to_string(n) + ".dpx")).size(), 4096u + w * h * 4) << n;

    RynClip reader;
    RynDataFile f = fmttest::FileData(P("clip00000000.dpx"), false, true);
    reader.Set(&f);
    ASSERT_EQ(reader.Open(), 0);
    RynDataMedia m;
    reader.Query(&m);
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 3);
    // Reading backwards shows that the frame number picks the file, not the order of the calls.
    // The mark in red tells the frames apart, and pixel (5, 3), which the mark leaves alone, shows
    // that the rest of the picture came along.
    for (int frame = 2; frame >= 0; --frame) {
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kFrameNumber, frame);
        ASSERT_EQ(reader.Read(&image), 0) << frame;
        EXPECT_EQ(WordAt(image, 0, 0) >> 22, uint32_t(frame));
        EXPECT_EQ(WordAt(image, 5, 3), PackWord(Pattern(5, 3)));
    }
    reader.Close();
}

TEST_F(DpxTest, MutatedFilesNeverFaultTheReader)
{
    RynDataVideoImage image;
    FillImage(image, RynFourcc::Code("R10k"), 16, 8);
    ASSERT_EQ(WriteDpx(P("seed.dpx"), image), 0);
    std::vector<std::string> seeds = {fmttest::ReadAll(P("seed.dpx"))};
    // Orientation 3 (mirrored, bottom to top), and ffmpeg's file without
    // a television header.
    seeds.push_back(seeds[0]);
    // The seed is big-endian and the orientation is a 16-bit field at 768, so its low byte is at
    // 769.
    seeds.back()[769] = 3;
    int made = 0;
    zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=16x8:rate=25 -frames:v 1 -pix_fmt gbrp10be '" +
                          P("ff.dpx") + "'",
                      &made);
    // Without a working ffmpeg the test goes on with the first two seeds.
    if (made == 0)
        seeds.push_back(fmttest::ReadAll(P("ff.dpx")));
    // A fixed seed gives the same numbers on every run, so a failing round can be repeated by its
    // number.
    std::mt19937 rng(27109);
    int opened = 0;
    for (int round = 0; round < 600; ++round) {
        std::string bytes = seeds[static_cast<size_t>(round) % seeds.size()];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // Mostly the header fields that steer the reader.
            const size_t at = rng() % 4 == 0 ? rng() % bytes.size() : rng() % 2048;
            // The index stays in range because each seed is longer than 2048 bytes: ours has 4096
            // + 512 = 4608, ffmpeg's 1664 + 512 = 2176.
            bytes[at] = char(rng());
        }
        if (rng() % 5 == 0)
            bytes.resize(rng() % bytes.size());
        fmttest::WriteAll(P("m.dpx"), bytes);
        RynDataVideoImage back;
        const int s = ReadDpx(P("m.dpx"), &back);
        // A file is either refused at Open with 5 or read completely. The 100 of a read that fails
        // after a good Open is an error here, so Open must check all that Read relies on.
        EXPECT_TRUE(s == 0 || s == 5) << round << " gave " << s;
        opened += s == 0;
    }
    // If no mutated file ever opened, the rounds would exercise only the refusals and prove
    // nothing about reading pixels.
    EXPECT_GT(opened, 0);
}

} // namespace
