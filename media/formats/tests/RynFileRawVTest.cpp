// Tests of the raw video file module: the header as Python's struct reads
// it, frames as ffmpeg's raw demuxer sees them past the header, frame-exact
// read-back in any order, the v210 padded pitch, a file cut inside its last
// frame, a larger header of a newer writer, rejected headers, and a bounded
// random mutation run of open and read.
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/RynFourcc.h"
#include "media/formats/rawvideo/RynFileRawV.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using fmttest::Pattern;
using fmttest::ReadAll;
using fmttest::WriteAll;


// No row bytes are set, so the module has to work out the line pitch from code and width. The
// pixel aspect 10:11 travels as the right and bottom of a rectangle.
RynDataMedia Media(uint32_t code, int width, int height)
{
    RynDataMedia m;
    m.SetType64(RynDataMedia::kVideoCode, code);
    m.SetType64(RynDataMedia::kWidth, width);
    m.SetType64(RynDataMedia::kHeight, height);
    m.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
    m.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, 10, 11));
    m.SetType64(RynDataMedia::kFieldMode, 2);
    m.SetType64(RynDataMedia::kFirstTimeCode, 107892);   // 01:00:00;00 at 29.97 drop frame
    return m;
}

// Hands over the whole string as the pixel buffer, even when it is longer than a frame; the
// oversized buffer test relies on that. Without a buffer address the copy is skipped and Write
// still gives the answer.
int WriteFrame(RynFileRawV& file, int64_t n, const std::string& bytes)
{
    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kFrameNumber, n);
    image.SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(bytes.size()));
    int64_t address = 0;
    image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
    if (address)
        memcpy(reinterpret_cast<void*>(address), bytes.data(), bytes.size());
    return file.Write(&image);
}

struct RawReader : fmttest::ModuleReader<RynFileRawV> {
    using ModuleReader::ModuleReader;
    // Another name for the base's module, so tests can also call it directly, as
    // r.file.DataStart() does.
    RynFileRawV& file = module;
    // The frame's bytes, or "<status>".
    std::string Frame(int64_t n, RynDataVideoImage* keep = nullptr)
    {
        RynDataVideoImage local;
        // With keep, the read fills the caller's image, whose time code, pitch and other
        // properties can be checked afterwards.
        RynDataVideoImage& image = keep ? *keep : local;
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        const int status = file.Read(&image);
        // The status becomes text such as "<5>", so one comparison covers both bytes and failure,
        // and a mismatch shows the status.
        if (status != 0)
            return "<" + std::to_string(status) + ">";
        int64_t address = 0, size = 0;
        image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
        image.QueryType64(RynDataVideoImage::kPixelBytes, &size);
        return std::string(reinterpret_cast<const char*>(address), static_cast<size_t>(size));
    }
};

// GoogleTest builds a new fixture for each test, so each gets a folder of its own and file names
// need to be unique only within a test.
class RawVideo : public ::testing::Test {
protected:
    fmttest::TempFolder dir;
    std::string Path(const char* name) { return dir.path + "/" + name; }

    // Writes the frames in the given order; true when every call answered 0.
    bool Write(const std::string& path, const RynDataMedia& media, const std::vector<std::string>& frames,
               const std::vector<int>& order)
    {
        // Declared before the file module, so it outlives it.
        auto io = fmttest::OpenIo(path, true);
        if (!io)
            return false;
        RynFileRawV file;
        fmttest::Attach(file, *io, path, true);
        // Set takes a pointer to a non-const object, so the constant argument is copied first.
        RynDataMedia m = media;
        file.Set(&m);
        // The call stands before "&& ok" in the loop and in the return below, so the remaining
        // frames are still written and the file still closed after a failure. The numbers in order
        // serve both as frame numbers and as indexes into frames.
        bool ok = file.Open() == 0;
        for (int n : order)
            ok = WriteFrame(file, n, frames[n]) == 0 && ok;
        return file.Close() == 0 && ok;
    }
};

TEST_F(RawVideo, WrittenFileHasTheHeaderLayoutAndReadsBackInAnyOrder)
{
    // 1280 is one of the widths whose v210 lines are padded (to 1296 pixels).
    const uint32_t v210 = RynFourcc::Code("v210");
    const int width = 1280, height = 8;
    // v210 packs 6 pixels into 16 bytes, so 1296 pixels take 1296 / 6 * 16 = 3456 bytes a line.
    // Eight lines make 27648, the frame size expected in the header.
    const size_t frameBytes = 3456u * height;
    std::vector<std::string> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(Pattern(frameBytes, 40 + i));
    const std::string path = Path("a.zavv");
    // Frame 4 is written before 3 and 2, so the writer must jump ahead and later fill the gap.
    ASSERT_TRUE(Write(path, Media(v210, width, height), frames, {0, 1, 4, 3, 2}));

    const std::string file = ReadAll(path);
    ASSERT_EQ(file.size(), RynFileRawV::kDataStart + 5 * frameBytes);
    // The four x skip the code at 36 to 39, which is printed separately as text. The seven 32-bit
    // numbers start at 40, and the last one, at 64, already lies in the part whose bytes must sum
    // to 0.
    const std::string py = std::string(ZAV_PYTHON) + " -c \"import struct,sys; d=open('" + path +
                           "','rb').read(); print(d[0:4].decode(), *struct.unpack_from('<QqqqxxxxIIIIIII', d, 4), "
                           "d[36:40].decode(), d[1024:1028].decode(), struct.unpack_from('<Q', d, 1028)[0], "
                           "sum(d[64:1024]))\"";
    int s = 0;
    EXPECT_EQ(zavtest::RunShell(py, &s), "zyvh 1024 30000 1001 107892 1280 8 27648 10 11 2 0 v210 zyvd 0 0\n");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(file.substr(RynFileRawV::kDataStart + i * frameBytes, frameBytes), frames[i]) << i;

    RawReader r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia m = r.Media();
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 5);
    // Taken from the padded width of 1296; the unpadded 1280 pixels would fit in 214 groups of 16
    // bytes, or 3424.
    EXPECT_EQ(m.Get64(RynDataMedia::kRowBytes), 3456);
    EXPECT_EQ(m.Get64(RynDataMedia::kVideoCode), v210);
    EXPECT_EQ(m.Get64(RynDataMedia::kWidth), width);
    EXPECT_EQ(m.Get64(RynDataMedia::kHeight), height);
    EXPECT_EQ(m.Get64(RynDataMedia::kFieldMode), 2);
    EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), 107892);
    EXPECT_EQ(m.GetRect(RynDataMedia::kPixelAspect), RynRect(0, 0, 10, 11));
    EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFrameTimeScale(), 30000);
    EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFrameDuration(), 1001);
    // Neither the written nor the natural order, so a reader that merely continued from its last
    // position would return wrong frames.
    for (int i : {3, 0, 4, 1, 2}) {
        RynDataVideoImage image;
        EXPECT_EQ(r.Frame(i, &image), frames[i]) << i;
        // Time codes count up from the first one, so frame 3 has 107895.
        EXPECT_EQ(image.Get64(RynDataVideoImage::kTimeCode), 107892 + i);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kRowBytes), 3456);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kWidth), width);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kPixelFormat), v210);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kFieldMode), 2);
        EXPECT_EQ(image.GetRect(RynDataVideoImage::kPixelAspect), RynRect(0, 0, 10, 11));
    }
    // Five frames end at number 4. One past the end answers 5, while a negative number has its own
    // status, 8.
    EXPECT_EQ(r.Frame(5), "<5>");
    EXPECT_EQ(r.Frame(-1), "<8>");
}

// An independent check that the pixels lie back to back behind the header. 2vuy is ffmpeg's
// uyvy422 with 2 bytes a pixel, so a frame is 64 * 2 * 16 = 2048 bytes.
TEST_F(RawVideo, FfmpegReadsTheFramesPastTheHeader)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const int width = 64, height = 16;
    std::vector<std::string> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(Pattern(width * 2 * height, 7 + i));
    const std::string path = Path("u.zavv");
    ASSERT_TRUE(Write(path, Media(RynFourcc::Code("2vuy"), width, height), frames, {0, 1, 2}));
    const std::string raw = Path("u.raw");
    int s = 0;
    // The 1036 skipped bytes are the 1024-byte header and the 12 bytes of data tag and length. The
    // size is spelled out in the command and must follow width and height above. Stream copy keeps
    // ffmpeg from converting the pixels.
    zavtest::RunShell("ffmpeg -v error -y -skip_initial_bytes 1036 -f rawvideo -pix_fmt uyvy422 -s 64x16 -i '" + path +
                     "' -c copy -f rawvideo '" + raw + "' 2>&1",
                 &s);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(ReadAll(raw), frames[0] + frames[1] + frames[2]);
}

TEST_F(RawVideo, OversizedImageBufferDoesNotSpillIntoTheNextFrame)
{
    const int width = 4, height = 2;
    const std::string path = Path("o.zavv");
    // Frame 1 first, then frame 0 with a buffer twice a frame's size.
    std::vector<std::string> given = {Pattern(32, 1), Pattern(32, 2)};
    given[0] += Pattern(32, 99);
    // The order matters: frame 1 is already in place at 1036 + 32 when frame 0 is written, so any
    // excess would overwrite it. In the natural order, writing frame 1 would hide the damage.
    ASSERT_TRUE(Write(path, Media(RynFourcc::Code("BGRA"), width, height), given, {1, 0}));
    RawReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 2);
    EXPECT_EQ(r.Frame(0), given[0].substr(0, 32));
    EXPECT_EQ(r.Frame(1), given[1]);
}

TEST_F(RawVideo, CutFileLargerHeaderAndRejectedHeaders)
{
    const int width = 8, height = 2;   // BGRA: 64-byte frames
    const std::string path = Path("c.zavv");
    std::vector<std::string> frames = {Pattern(64, 1), Pattern(64, 2), Pattern(64, 3)};
    ASSERT_TRUE(Write(path, Media(RynFourcc::Code("BGRA"), width, height), frames, {0, 1, 2}));
    const std::string good = ReadAll(path);

    // Cut inside the last frame: one frame fewer than begun.
    WriteAll(path, good.substr(0, good.size() - 10));
    {
        RawReader r(path);
        ASSERT_EQ(r.open, 0);
        // 1036 + 3 * 64 - 10 leaves 182 bytes of pixels, which is two whole frames and 54 bytes
        // that are not counted.
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 2);
        EXPECT_EQ(r.Frame(1), frames[1]);
    }
    // A newer writer's 2,048-byte header: the data chunk is found behind it.
    std::string bigger = good.substr(0, 1024) + std::string(1024, '\0') + good.substr(1024);
    const uint64_t size2048 = 2048;
    // The size field sits at offset 4, right behind the tag. Without this change the reader would
    // look for the data tag at 1024, where there are now zeros.
    memcpy(&bigger[4], &size2048, 8);
    WriteAll(path, bigger);
    {
        RawReader r(path);
        ASSERT_EQ(r.open, 0);
        EXPECT_EQ(r.file.DataStart(), 2060);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 3);
        EXPECT_EQ(r.Frame(2), frames[2]);
    }
    // One change to a good file: the bytes overwrite as many at the given offset, so the file
    // keeps its length and nothing behind them moves.
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
        int status;
    };
    // These are variables because the table below copies their bytes through a pointer.
    const uint64_t small = 1000, one = 1, past4GiB = uint64_t(1) << 32;
    const Case cases[] = {
        {"header tag", 0, "zavh", 18},
        {"header size below 1024", 4, std::string(reinterpret_cast<const char*>(&small), 8), 18},
        // The size is a 64-bit field: 4 GiB is no small header but nothing is there.
        {"header size past 4 GiB", 4, std::string(reinterpret_cast<const char*>(&past4GiB), 8), 5},
        {"data tag", 1024, "zavd", 18},
        {"data length not 0", 1028, std::string(reinterpret_cast<const char*>(&one), 8), 18},
    };
    for (const Case& c : cases) {
        // Starts from the good file again, so exactly one field is wrong in each case.
        std::string bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        WriteAll(path, bad);
        RawReader r(path);
        EXPECT_EQ(r.open, c.status) << c.what;
    }
    // 1030 bytes end inside the data length, which takes up 1028 to 1035. That is a short read and
    // answers 5, not the 18 of a wrong value.
    WriteAll(path, good.substr(0, 1030));
    RawReader cut(path);
    EXPECT_EQ(cut.open, 5);
}

// Nothing is expected of statuses or pixels: the test fails if open or read crashes. The fixed
// seed makes a failing iteration repeatable.
TEST_F(RawVideo, RandomlyMutatedFilesNeverFault)
{
    const std::string path = Path("f.zavv");
    std::vector<std::string> frames = {Pattern(64, 1), Pattern(64, 2)};
    ASSERT_TRUE(Write(path, Media(RynFourcc::Code("BGRA"), 8, 2), frames, {0, 1}));
    const std::string good = ReadAll(path);
    std::mt19937 rng(2024);
    for (int iteration = 0; iteration < 400; ++iteration) {
        std::string bad = good;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // Mostly the numbers of the header, sometimes anywhere.
            const size_t at = (rng() % 4) ? rng() % 64 : rng() % bad.size();
            bad[at] = static_cast<char>(rng() & 0xFF);
        }
        // The cut comes after the edits, so the positions above are always inside the string. It
        // may leave an empty file, which open must cope with too.
        if (rng() % 5 == 0)
            bad.resize(rng() % bad.size());
        WriteAll(path, bad);
        RawReader r(path);
        if (r.open != 0)
            continue;
        // The count comes from the damaged file itself and asks for the first frame past its end.
        // Frame 2^40 at 64 bytes each would start 2^46 bytes in, which tests the position
        // arithmetic as well as the range check.
        for (int64_t n : {int64_t(0), int64_t(1), r.Media().Get64(RynDataMedia::kFrameCount), int64_t(1) << 40})
            r.Frame(n);
    }
}

} // namespace
