// The time-code track after frames were lost: wherever the frames' codes do
// not run on, the writer starts a new time-code sample, so that every frame
// reads back its own code, through ffprobe (each sample's code and span)
// and through our reader (picture key 12). A writer that stamps one code on
// every frame keeps a single sample, as before. Also a movie written through
// the unbuffered I/O module: frames on sector boundaries, same content.
#include "MovieTestSupport.h"

#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFileUnbuffered.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each frame's code by ffprobe: the raw time-code samples and their spans.
std::vector<int64_t> ProbedCodes(const std::string& path, const std::string& scratch, int frames)
{
    std::vector<int64_t> codes;
    int st = 0;
    zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:d:0 -c copy -f data '" + scratch + "' 2>&1", &st);
    if (st != 0)
        return codes;
    const std::string raw = fmttest::ReadAll(scratch);
    std::istringstream lines(zavtest::RunShell("ffprobe -v error -select_streams d:0 -show_entries "
                                               "packet=pts,duration -of csv=p=0 '" + path + "'"));
    std::vector<std::pair<int64_t, int64_t>> spans;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            spans.emplace_back(std::stoll(line.substr(0, comma)), std::stoll(line.substr(comma + 1)));
    }
    if (raw.size() != 4 * spans.size())
        return codes;
    for (int f = 0; f < frames; ++f) {
        const int64_t t = int64_t(f) * 1001;
        for (size_t k = 0; k < spans.size(); ++k)
            if (t >= spans[k].first && t < spans[k].first + spans[k].second) {
                const auto* b = reinterpret_cast<const uint8_t*>(raw.data() + 4 * k);
                codes.push_back(((int64_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]) +
                                (t - spans[k].first) / 1001);
                break;
            }
    }
    return codes;
}

TEST(RynFileMovTimecode, EveryFrameKeepsItsCodeAcrossLostFrames)
{
    fmttest::TempFolder tmp;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> breaks;
        size_t samples;
    };
    const Case cases[] = {
        {"no loss", {}, 1},
        {"one loss of 3", {{4, 3}}, 2},
        {"losses at 1 and 9", {{1, 1}, {9, 25}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.path + "/tc.mov";
        movtest::Recipe s;
        s.width = 48;
        s.height = 4;
        s.frames = 12;
        s.channels = 0;
        s.captions = false;
        s.timeCodeBreaks = c.breaks;
        ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
        movtest::Reader r(path);
        ASSERT_EQ(r.open, 0);
        for (int f = 0; f < s.frames; ++f) {
            RynDataVideoImage image;
            r.Frame(f, &image);
            EXPECT_EQ(image.Get64(RynDataVideoImage::kTimeCode), movtest::RecipeTimeCode(s, f))
                << "reader, frame " << f;
        }
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
        const std::vector<int64_t> probed = ProbedCodes(path, tmp.path + "/tc.bin", s.frames);
        ASSERT_EQ(probed.size(), size_t(s.frames));
        for (int f = 0; f < s.frames; ++f)
            EXPECT_EQ(probed[size_t(f)], movtest::RecipeTimeCode(s, f)) << "ffprobe, frame " << f;
        EXPECT_EQ(movtest::Probe(path, "d:0", "stream=nb_frames"), std::to_string(c.samples));
    }
}

TEST(RynFileMovTimecode, AWriterThatStampsOneCodeKeepsOneSample)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/one.mov";
    movtest::Recipe s;
    s.width = 48;
    s.height = 4;
    s.frames = 6;
    s.channels = 0;
    s.captions = false;
    // Every frame carries the start code (breaks of -1 each frame).
    for (int f = 1; f < s.frames; ++f)
        s.timeCodeBreaks.push_back({f, -1});
    ASSERT_EQ(movtest::WriteMovie(path, s).closeStatus, 0);
    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    for (int f = 0; f < s.frames; ++f) {
        RynDataVideoImage image;
        r.Frame(f, &image);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kTimeCode), s.timeCode + f) << "frame " << f;
    }
    {
        ZAV_NEED_TOOLS("ffprobe");
        EXPECT_EQ(movtest::Probe(path, "d:0", "stream=nb_frames"), "1");
    }
}

TEST(RynFileMovTimecode, UnbufferedWritesPutFramesOnSectorsAndKeepEveryByte)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/direct.mov";
    movtest::Recipe s;
    s.width = 96;
    s.height = 10;   // 1,920 bytes a frame: no frame fills a sector
    s.frames = 20;
    s.channels = 4;
    s.bytesPerSample = 3;
    s.timeCodeBreaks = {{7, 2}};
    movtest::Written w;
    uint32_t sector = 0;
    {
        RynIoFileUnbuffered io;
        RynDataFile f = fmttest::FileData(path, true, false);
        ASSERT_EQ(io.Set(&f), 0);
        ASSERT_EQ(io.Open(), 0);
        sector = io.SectorSize();
        w = movtest::WriteMovie(path, s, &io);
        io.Close();
    }
    ASSERT_EQ(w.writeStatus, 0);
    ASSERT_EQ(w.closeStatus, 0);
    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    const MovTrackRecord* video = r.mov.FindTrack(0, mov::Code("vide"));
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->chunkOffsets.size(), size_t(s.frames));
    for (uint64_t offset : video->chunkOffsets)
        EXPECT_EQ(offset % sector, 0u) << offset;
    for (int f = 0; f < s.frames; ++f) {
        RynDataVideoImage image;
        EXPECT_EQ(r.Frame(f, &image), w.frames[size_t(f)]) << "frame " << f;
        EXPECT_EQ(image.Get64(RynDataVideoImage::kTimeCode), movtest::RecipeTimeCode(s, f));
    }
    {
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
        EXPECT_EQ(movtest::Probe(path, "v:0", "stream=nb_frames"), std::to_string(s.frames));
        // ffmpeg's own copy of the video stream is the frames back to back.
        int st = 0;
        zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:v:0 -c copy -f rawvideo '" + tmp.path +
                              "/v.raw' 2>&1",
                          &st);
        ASSERT_EQ(st, 0);
        EXPECT_TRUE(fmttest::ReadAll(tmp.path + "/v.raw") == w.videoStream);
    }
}

}  // namespace
