// What a capture from the simulated board on its stepped clock loses, checked
// against the pictures' own frame counters in the written file (their bar
// codes, read through ffmpeg) and against ffmpeg's own time-code numbering:
// - a stop while a slow disk holds frames back: every frame the board
//   offered from the file's first frame to the stop command is in the file
//   or in the count, the frames lost just before the stop included;
// - above 30 frames a second the first lost frame's time code is written in
//   the numbering of the file's time-code track (frames counted singly), as
//   ffmpeg reads it back;
// - a signal changed or removed at the board's input ends the capture's
//   frames and says which.
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/tests/DeckRig.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "media/devices/tests/DeviceTestSupport.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "sdk/src/VRDSimInputSignals.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kZoRa = 0x5A6F5261;
constexpr int k525i2997 = 2;
constexpr int k720p50 = 13;
constexpr int k720p5994 = 14;
constexpr int k1080i2997 = 17;
constexpr int k1080p2997 = 27;
constexpr uint32_t kInputRing = 2;   // circulation code of channel 1's input

using decktest::Gaps;
using decktest::Shell;

int64_t Status(EngineCapture& e, int key)
{
    RynDataFrameworkStatus s;
    e.Query(&s);
    return s.Get64(key);
}

// An engine whose every write takes `ms` milliseconds: a disk that cannot
// keep up with the input.
class SlowDiskCapture : public EngineCapture {
public:
    explicit SlowDiskCapture(int ms) : m_ms(ms) {}
    ~SlowDiskCapture() override { Close(); }
    int WriteFrame(RynDataFrame* frame) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_ms));
        return EngineCapture::WriteFrame(frame);
    }

private:
    int m_ms;
};

// An engine whose DMA thread, once asked, is held off the processor right
// after its next read (as a busy machine holds it) before it hands the
// frame on.
class HeldAfterReadCapture : public EngineCapture {
public:
    static constexpr std::chrono::milliseconds kHeld{300};
    ~HeldAfterReadCapture() override { Close(); }
    int ReadDeviceFrame(RynDataFrame* frame) override
    {
        const int result = EngineCapture::ReadDeviceFrame(frame);
        if (result == 0 && holdNext.exchange(false)) {
            held = true;
            std::this_thread::sleep_for(kHeld);
        }
        return result;
    }
    std::atomic<bool> holdNext{false};
    std::atomic<bool> held{false};
};

class CaptureLoss : public devtest::Boards {
protected:
    void SetUp() override
    {
        devtest::Boards::SetUp();
        InstallMovieFileFactories();
    }

    // The board's device module, channel 1 set for capture in `videoFormat`
    // ('2vuy' frames); 0 follows the board's input.
    std::unique_ptr<RynDevice2Vrd> MakeDevice(int videoFormat)
    {
        std::unique_ptr<RynDevice2Vrd> d(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, kZoRa);
        record.SetType64(RynDataDevice::kDirection, RynDataDevice::kInput);
        record.SetType64(RynDataDevice::kTransfer, 13);
        record.SetType64(RynDataDevice::kPixelFormat, 2);
        record.SetType64(RynDataDevice::kVideoFormat, videoFormat);
        d->Set(&record);
        EXPECT_EQ(d->Open(uint8_t(1)), 0);
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        EXPECT_EQ(d->Write(&configure), 0);
        return d;
    }

    // A movie clip for 2vuy frames of `format`, open for writing.
    bool OpenClip(RynClip& clip, RynDataMedia& media, const std::string& path, int format)
    {
        RynDataFile file;
        RynPath p(path.c_str());
        file.SetTypePath(RynDataFile::kPath, &p);
        file.SetType64(RynDataFile::kWrite, 1);
        clip.Set(&file);
        RynDataClip use;
        use.SetType64(RynDataClip::kVideoUsed, 1);
        use.SetType64(RynDataClip::kAudioUsed, 0);
        use.SetType64(RynDataClip::kAncillaryUsed, 0);
        clip.Set(&use);
        const ZAVVideoFormat f(format);
        media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("2vuy"));
        media.SetType64(RynDataMedia::kWidth, f.GetWidth());
        media.SetType64(RynDataMedia::kHeight, f.GetHeight());
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, f.GetTimeBase());
        media.SetType64(RynDataMedia::kFieldMode, f.GetFieldMode());
        clip.Set(&media);
        return clip.Open() == 0;
    }

    static void Start(EngineCapture& engine)
    {
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
        start.SetType64(RynDataControl::kArgument, -1);
        start.SetType64(RynDataControl::kArgument2, 0);
        ASSERT_EQ(engine.Write(&start), 0);
    }

    // One board frame, and until the engine has read it (or a limit).
    static void StepAndWait(ZAVSimBoard& board, EngineCapture& engine)
    {
        const int64_t before = Status(engine, RynDataFrameworkStatus::kValue0);
        board.AdvanceFrames(0, 1);
        for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kValue0) == before; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The board's frame clock now: the counter of the frame it offered last.
    static int64_t BoardTick(ZAVSimBoard& board)
    {
        zavsim::RingState ring{};
        board.RingflowStatus(kInputRing, &ring);
        return int64_t(ring.lastTick);
    }
};

// The frames' time codes by ffmpeg: the time-code track's samples spread
// over the frames (a sample covers as many frames as its duration).
std::vector<int64_t> ProbedTimeCodes(const std::string& path, const std::string& scratch)
{
    std::vector<int64_t> codes;
    int st = 0;
    Shell("ffmpeg -v error -y -i '" + path + "' -map 0:d:0 -c copy -f data '" + scratch + "'", &st);
    if (st != 0)
        return codes;
    std::ifstream in(scratch, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream packets(Shell("ffprobe -v error -select_streams d:0 -show_entries packet=duration -of "
                                     "csv=p=0 '" + path + "'"));
    const std::string frameDuration =
        Shell("ffprobe -v error -select_streams v:0 -show_entries packet=duration -of csv=p=0 '" + path +
              "' | head -1");
    const int64_t frame = std::stoll(frameDuration.empty() ? "1" : frameDuration);
    std::string line;
    for (size_t k = 0; std::getline(packets, line) && 4 * k + 4 <= raw.size(); ++k) {
        const auto* b = reinterpret_cast<const uint8_t*>(raw.data() + 4 * k);
        const int64_t value = (int64_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        const int64_t frames = line.empty() ? 1 : std::stoll(line) / (frame > 0 ? frame : 1);
        for (int64_t i = 0; i < frames; ++i)
            codes.push_back(value + i);
    }
    return codes;
}

// The frame count ffmpeg gives a time-code text at `rate` ("60000/1001"):
// it writes a movie whose time-code track starts there, and its sample
// is read back. -1 when ffmpeg refuses the text.
int64_t FfmpegFrameOfTimeCode(const std::string& text, const std::string& rate, const std::string& dir)
{
    const std::string movie = dir + "/timecode.mov", data = dir + "/timecode.bin";
    int st = 0;
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=64x64:rate=" + rate + " -frames:v 1 -timecode '" + text +
              "' -c:v rawvideo -pix_fmt uyvy422 '" + movie + "' && ffmpeg -v error -y -i '" + movie +
              "' -map 0:d:0 -c copy -f data '" + data + "'",
          &st);
    std::ifstream in(data, std::ios::binary);
    unsigned char b[4] = {};
    if (st != 0 || !in.read(reinterpret_cast<char*>(b), 4))
        return -1;
    return (int64_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

}  // namespace

// The writes take longer than a frame, so the pool fills and the board
// loses frames while the stop is asked for: those lost after the file's
// last frame count as well as those between its frames.
TEST_F(CaptureLoss, AStopUnderASlowDiskCountsEveryFrameTheBoardOfferedAndTheFileLacks)
{
    ZAV_NEED_TOOLS("ffmpeg");
    setenv("ZAV_CAPTURE_BUFFER_FRAMES", "10", 1);
    const std::string path = dir_ + "/slow.mov";
    auto board = Board(0);
    ASSERT_TRUE(board && board->SetClockControlled(true));
    auto device = MakeDevice(k525i2997);
    RynClip clip;
    RynDataMedia media;
    ASSERT_TRUE(OpenClip(clip, media, path, k525i2997));
    int64_t stopTick = -1;
    EngineCapture::Losses losses;
    {
        SlowDiskCapture engine(40);
        engine.AttachLib(device.get(), 1);
        engine.AttachLib(&clip, 2);
        ASSERT_EQ(engine.Set(&media), 0);
        ASSERT_EQ(engine.Open(), 0);
        board->AdvanceFrames(0, 2);
        Start(engine);
        for (int i = 0; i < 10; ++i)
            StepAndWait(*board, engine);
        // Faster than the disk: the pool (10), the later rings and the
        // board's own ring fill, then the board loses frames.
        for (int i = 0; i < 90; ++i) {
            board->AdvanceFrames(0, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The last ticks at once, so that the board loses frames after the
        // file's last however far a busy machine let the slow disk get.
        board->AdvanceFrames(0, 30);
        stopTick = BoardTick(*board);
        RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
        ASSERT_EQ(engine.Write(&stop), 0);
        losses = engine.losses();
        // What the board offers after the stop is not the capture's.
        board->AdvanceFrames(0, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(engine.losses().dropped, losses.dropped);
        engine.Close();
    }
    clip.Close();
    unsetenv("ZAV_CAPTURE_BUFFER_FRAMES");

    const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/slow.rgb", 720);
    ASSERT_GT(counters.size(), size_t(10));
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_GT(counters[i], counters[i - 1]) << "frame " << i;
    const int64_t offered = stopTick - counters.front() + 1;
    const int64_t afterLast = stopTick - counters.back();
    EXPECT_GT(afterLast, 10) << "the board lost frames after the file's last frame";
    EXPECT_EQ(losses.dropped, offered - int64_t(counters.size()))
        << "frames " << counters.front() << " to " << stopTick << " offered, " << counters.size() << " in the file";
    EXPECT_EQ(losses.dropped, Gaps(counters) + afterLast);
    EXPECT_FALSE(losses.firstLostText.empty());
}

// A stop a moment before the board's next frame: what is counted lost is
// what the board offered up to the stop and the file lacks, no more. (On the
// stepped clock the device hands its newest frame over only with the next
// one behind it, so the frame before a stop with the clock standing counts
// as lost; a start takes the frame the device still held.) Was: a stop
// within a hundredth of a frame before the next counted that frame too, and
// a start as soon after a frame on the running clock counted one lost
// before the file's first ("1 frame(s) lost ... before file frame 0").
TEST_F(CaptureLoss, AStopJustBeforeAFrameCountsOnlyWhatTheBoardOffered)
{
    ZAV_NEED_TOOLS("ffmpeg");
    const int64_t frameNs = 1001000000 / 30;   // 525i29.97, to the nanosecond below
    const struct {
        const char* name;
        int64_t apartNs;   // the start after a frame, the stop before the next
    } cases[] = {
        {"at a two-hundredth of a frame", frameNs / 200},
        {"at half a frame", frameNs / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/edges.mov";
        auto board = Board(0);
        ASSERT_TRUE(board && board->SetClockControlled(true));
        auto device = MakeDevice(k525i2997);
        RynClip clip;
        RynDataMedia media;
        ASSERT_TRUE(OpenClip(clip, media, path, k525i2997));
        int64_t startTick = -1, stopTick = -1;
        EngineCapture::Losses losses;
        {
            EngineCapture engine;
            engine.AttachLib(device.get(), 1);
            engine.AttachLib(&clip, 2);
            ASSERT_EQ(engine.Set(&media), 0);
            ASSERT_EQ(engine.Open(), 0);
            StepAndWait(*board, engine);
            StepAndWait(*board, engine);
            ASSERT_TRUE(board->AdvanceClock(c.apartNs));
            startTick = BoardTick(*board);
            Start(engine);
            for (int i = 0; i < 12; ++i)
                StepAndWait(*board, engine);
            ASSERT_TRUE(board->AdvanceClock(frameNs - c.apartNs));
            stopTick = BoardTick(*board);
            RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
            ASSERT_EQ(engine.Write(&stop), 0);
            losses = engine.losses();
            engine.Close();
        }
        clip.Close();
        const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/edges.rgb", 720);
        ASSERT_FALSE(counters.empty());
        EXPECT_EQ(counters.front(), startTick);
        EXPECT_EQ(Gaps(counters), 0);
        EXPECT_EQ(losses.dropped, stopTick - counters.back()) << losses.firstLostText;
        std::remove((dir_ + "/edges.rgb").c_str());
        std::remove(path.c_str());
        device->Close();
        device.reset();
        board.reset();
        ZAVSimBoardRegistry::DestroyAll();
    }
}

// A stop while the DMA thread holds the frame it has just read (held off
// the processor before it hands the frame on): that frame was offered
// before the stop and is the file's last. Was: the stop counted only the
// frames already handed on, so it ended without that one and counted it
// lost.
TEST_F(CaptureLoss, AFrameReadBeforeAStopReachesTheFileWhileItsThreadIsHeldOff)
{
    ZAV_NEED_TOOLS("ffmpeg");
    const std::string path = dir_ + "/held.mov";
    auto board = Board(0);
    ASSERT_TRUE(board && board->SetClockControlled(true));
    auto device = MakeDevice(k525i2997);
    RynClip clip;
    RynDataMedia media;
    ASSERT_TRUE(OpenClip(clip, media, path, k525i2997));
    int64_t stopTick = -1;
    EngineCapture::Losses losses;
    {
        HeldAfterReadCapture engine;
        engine.AttachLib(device.get(), 1);
        engine.AttachLib(&clip, 2);
        ASSERT_EQ(engine.Set(&media), 0);
        ASSERT_EQ(engine.Open(), 0);
        StepAndWait(*board, engine);
        StepAndWait(*board, engine);
        Start(engine);
        for (int i = 0; i < 10; ++i)
            StepAndWait(*board, engine);
        engine.holdNext = true;
        board->AdvanceFrames(0, 1);
        for (int w = 0; w < 2000 && !engine.held; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(engine.held);
        stopTick = BoardTick(*board);
        RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
        ASSERT_EQ(engine.Write(&stop), 0);
        losses = engine.losses();
        engine.Close();
    }
    clip.Close();
    const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/held.rgb", 720);
    ASSERT_GT(counters.size(), size_t(5));
    EXPECT_EQ(Gaps(counters), 0);
    // The device hands its newest frame over only with the next one behind
    // it: the frame read last is the one before the stop's.
    EXPECT_EQ(counters.back(), stopTick - 1) << "the frame read before the stop is missing";
    EXPECT_EQ(losses.dropped, stopTick - counters.back()) << losses.firstLostText;
}

// The board loses frames at 50 and 59.94 frames a second (its clock jumps
// past what its ring holds): the count is what the pictures' own counters
// miss, and the first lost frame's time code, as ffmpeg turns it back into
// a frame count, is the frame after the last one the file holds before the
// gap, by the file's own time-code track.
TEST_F(CaptureLoss, TheFirstLostTimeCodeIsInTheFilesNumberingAboveThirtyFramesASecond)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    struct Case {
        const char* name;
        int format;
        const char* rate;
    };
    const Case cases[] = {{"720p59.94", k720p5994, "60000/1001"}, {"720p50", k720p50, "50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/" + c.name + ".mov";
        auto board = Board(0);
        ASSERT_TRUE(board && board->SetClockControlled(true));
        // Far enough into the day that the minutes and seconds fields differ
        // from any frame-pair reading.
        board->AdvanceFrames(0, 41000);
        auto device = MakeDevice(c.format);
        RynClip clip;
        RynDataMedia media;
        ASSERT_TRUE(OpenClip(clip, media, path, c.format));
        EngineCapture::Losses losses;
        int64_t stopTick = -1;
        {
            EngineCapture engine;
            engine.AttachLib(device.get(), 1);
            engine.AttachLib(&clip, 2);
            ASSERT_EQ(engine.Set(&media), 0);
            ASSERT_EQ(engine.Open(), 0);
            board->AdvanceFrames(0, 2);
            Start(engine);
            for (int i = 0; i < 7; ++i)
                StepAndWait(*board, engine);
            zavsim::RingState ring{};
            for (int w = 0; w < 1000 && board->RingflowStatus(kInputRing, &ring) && ring.bufferLevel > 1; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            board->AdvanceFrames(0, 30);
            for (int i = 0; i < 12; ++i)
                StepAndWait(*board, engine);
            for (int w = 0; w < 1000 && engine.losses().dropped == 0; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stopTick = BoardTick(*board);
            RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
            engine.Write(&stop);
            losses = engine.losses();
            engine.Close();
        }
        clip.Close();
        device->Close();
        device.reset();
        board.reset();
        ZAVSimBoardRegistry::DestroyAll();

        // The count is what the pictures' own counters miss up to the stop.
        const std::vector<int64_t> counters =
            decktest::BoardCounters(path, dir_ + "/counters.rgb", uint32_t(ZAVVideoFormat(c.format).GetWidth()));
        ASSERT_GT(counters.size(), size_t(12));
        EXPECT_EQ(losses.dropped, stopTick - counters.front() + 1 - int64_t(counters.size()));
        EXPECT_GT(Gaps(counters), 0);

        const std::vector<int64_t> codes = ProbedTimeCodes(path, dir_ + "/tc.bin");
        ASSERT_GT(codes.size(), size_t(12));
        size_t gap = 0;
        for (size_t i = 1; i < codes.size() && gap == 0; ++i)
            if (codes[i] != codes[i - 1] + 1)
                gap = i;
        ASSERT_GT(gap, size_t(0)) << "no gap in the file's time codes";
        ASSERT_GT(losses.dropped, 0);
        const int64_t firstLost = codes[gap - 1] + 1;
        EXPECT_EQ(losses.firstLostTimeCode, firstLost);
        EXPECT_EQ(FfmpegFrameOfTimeCode(losses.firstLostText, c.rate, dir_), firstLost)
            << "our text " << losses.firstLostText;
        // And ffprobe names the file's first frame as we would.
        EXPECT_EQ(decktest::ProbeVideo(path, "stream_tags=timecode"),
                  EngineCapture::TimeCodeText(codes.front(), ZAVVideoFormat(c.format).GetTimeBase(),
                                              losses.dropFrame));
    }
}

// On the board's own running clock: the stop after an input change (or its
// loss) writes the frames read before it and ends; it waits for no frame of
// the new input, which the take never reads; the file holds the frames up
// to the change, one after another. Was: the stop waited for a frame past
// it that never came, until its five-second stall bound, and the program
// said "recording" all that time after "Change of video format detected,
// stopping capture.".
TEST_F(CaptureLoss, AStopAfterAnInputChangeWaitsForNoFrameOfTheNewInput)
{
    const struct {
        const char* name;
        int present;   // framework format presented mid-capture, 0 none
    } cases[] = {{"1080i29.97", k1080i2997}, {"none", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = Board(0);
        ASSERT_NE(board, nullptr);
        std::string error;
        auto present = [&error](int format) {
            return VRDSimPresentSDIInput(0, 0, VRDVideoFormat(ZAVVideoFormatVrd::CardFormat(format)), &error);
        };
        ASSERT_TRUE(present(k525i2997)) << error;
        auto device = MakeDevice(0);
        ASSERT_EQ(device->GetVideoFormat(), k525i2997);
        RynClip clip;
        RynDataMedia media;
        const std::string path = dir_ + "/live_changed_" + std::to_string(c.present) + ".mov";
        ASSERT_TRUE(OpenClip(clip, media, path, k525i2997));
        double stopSeconds = -1;
        int64_t counted = 0;
        {
            EngineCapture engine;
            engine.AttachLib(device.get(), 1);
            engine.AttachLib(&clip, 2);
            ASSERT_EQ(engine.Set(&media), 0);
            ASSERT_EQ(engine.Open(), 0);
            Start(engine);
            for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kPosition) < 10; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_GE(Status(engine, RynDataFrameworkStatus::kPosition), 10) << "waited 20 s for 10 frames written";
            ASSERT_TRUE(c.present ? present(c.present) : VRDSimPresentSDIInput(0, 0, VRDVideoFormat(0), &error))
                << error;
            for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kFormatChanged) == 0; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(Status(engine, RynDataFrameworkStatus::kFormatChanged), 1) << "waited 20 s for the change";
            const auto t0 = std::chrono::steady_clock::now();
            RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
            engine.Write(&stop);
            stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // On a running clock a busy machine may lose frames of the take
            // itself (the stepped-clock test above counts them exactly).
            counted = engine.losses().dropped;
            std::printf("%s: %lld frames counted lost\n", c.name, static_cast<long long>(counted));
            engine.Close();
        }
        clip.Close();
        std::printf("%s: the stop after the change took %.3f s\n", c.name, stopSeconds);
        // Far below the stall bound (5 s), which it used to reach; the pool's
        // frames before the change are small and few.
        EXPECT_LT(stopSeconds, 3.0) << "the stop waited for frames of the new input";
        // The file: the frames up to the change, in order, none missing
        // that the take did not count lost.
        const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/live.rgb", 720);
        EXPECT_GE(counters.size(), size_t(10)) << path;
        for (size_t i = 1; i < counters.size(); ++i)
            EXPECT_GT(counters[i], counters[i - 1]) << "frame " << i;
        const int64_t missing = Gaps(counters);
        std::printf("%s: %lld frames missing from the file\n", c.name, static_cast<long long>(missing));
        EXPECT_LE(missing, counted) << "frames missing that the take did not count";
        std::remove((dir_ + "/live.rgb").c_str());
        device->Close();
        device.reset();
        board.reset();
        ZAVSimBoardRegistry::DestroyAll();
    }
}

// A signal presented at, or taken from, the board's input from outside (as
// simboardctl does) while a capture runs: the capture's frames end there
// and the engine says whether the signal changed or went away. The card
// runs in its input's format (not in the device settings' 1080i29.97), and
// between captures follows the input's new format.
TEST_F(CaptureLoss, AnInputChangedOrRemovedDuringACaptureEndsItsFramesAndSaysWhich)
{
    struct Case {
        const char* name;
        int present;   // framework format presented mid-capture, 0 none
        bool lost;
    };
    const Case cases[] = {{"1080i29.97", k1080i2997, false}, {"none", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = Board(0);
        ASSERT_TRUE(board && board->SetClockControlled(true));
        std::string error;
        auto present = [&error](int format) {
            return VRDSimPresentSDIInput(0, 0, VRDVideoFormat(ZAVVideoFormatVrd::CardFormat(format)), &error);
        };
        ASSERT_TRUE(present(k1080p2997)) << error;
        auto device = MakeDevice(0);
        EXPECT_EQ(device->GetVideoFormat(), k1080p2997) << "the card follows its input";
        RynClip clip;
        RynDataMedia media;
        const std::string path = dir_ + "/changed_" + std::to_string(c.present) + ".mov";
        ASSERT_TRUE(OpenClip(clip, media, path, k1080p2997));
        {
            EngineCapture engine;
            engine.AttachLib(device.get(), 1);
            engine.AttachLib(&clip, 2);
            ASSERT_EQ(engine.Set(&media), 0);
            ASSERT_EQ(engine.Open(), 0);
            board->AdvanceFrames(0, 2);
            Start(engine);
            for (int i = 0; i < 5; ++i)
                StepAndWait(*board, engine);
            // Every frame read so far is written: the five first, then any
            // more until the position stands for a second (under a
            // sanitizer beside a hog on every core the writer was seen to
            // rest over 200 ms and write the old input's last frame after
            // the change had been made).
            constexpr auto kQuiet = std::chrono::milliseconds(1000);
            for (int w = 0; w < 10000 && Status(engine, RynDataFrameworkStatus::kPosition) < 5; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int64_t before = -1; Status(engine, RynDataFrameworkStatus::kPosition) != before;) {
                before = Status(engine, RynDataFrameworkStatus::kPosition);
                std::this_thread::sleep_for(kQuiet);
            }
            EXPECT_GE(Status(engine, RynDataFrameworkStatus::kPosition), 5);
            EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kFormatChanged), 0);
            ASSERT_TRUE(c.present ? present(c.present) : VRDSimPresentSDIInput(0, 0, VRDVideoFormat(0), &error))
                << error;
            const int64_t written = Status(engine, RynDataFrameworkStatus::kPosition);
            for (int i = 0; i < 4; ++i) {
                board->AdvanceFrames(0, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kFormatChanged) == 0; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kFormatChanged), 1);
            EXPECT_EQ(Status(engine, EngineCapture::kStatusSignalLost), c.lost ? 1 : 0);
            EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kPosition), written)
                << "no frame of the new input is written";
            RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
            engine.Write(&stop);
            EXPECT_EQ(engine.losses().dropped, 0) << "frames after the change are not the take's";
            // Between captures the card takes the new format (without a
            // signal it keeps its own).
            const int wanted = c.lost ? k1080p2997 : c.present;
            for (int w = 0; w < 200 && device->GetVideoFormat() != wanted; ++w) {
                board->AdvanceFrames(0, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(device->GetVideoFormat(), wanted);
            engine.Close();
        }
        clip.Close();
        device->Close();
        device.reset();
        board.reset();
        ZAVSimBoardRegistry::DestroyAll();
    }
}
