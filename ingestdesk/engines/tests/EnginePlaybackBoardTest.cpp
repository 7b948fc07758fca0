// The playback engine end to end: a movie made by ffmpeg (testsrc2 1080p at
// 30000/1001 with a 1 kHz tone, v210 or 2vuy, 24-bit PCM) read by the clip
// module and played through the card module to a simulated board on its
// stepped clock. The board's output history gives back every frame it put
// out: pictures equal to ffmpeg's framemd5 of the range, in order, RP-188
// time code from the clip's start, the sound of each frame with the 29.97
// cadence; 2x, reverse and loop; and, with a slow modify step, repeats and
// dropped frames counted but never a frame out of order.
#include "base/tests/support/OutsideTools.h"
#include "base/tests/support/ProcessTag.h"
#include "ingestdesk/engines/EnginePlayback.h"

#include "base/common/ZAVTime.h"
#include "base/tests/support/ShellCommand.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVAudioBase.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "media/formats/audio/AudioFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kSignature = 0x5A6F5261;
constexpr int kClipFrames = 24;

// One frame the board put out.
struct Played {
    bool repeat = false;
    int64_t timeCode = -1;   // RP-188 as a frame count at 30 frames
    std::string md5;
    uint32_t audioBytes = 0;
    bool sound = false;      // any non-zero sample
    uint64_t tick = 0;       // of the board's output clock
};

class EnginePlaybackBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string tag = zavtest::NextTestTag();
        setenv("ZAV_SIMBOARD_PREFIX", ("zavplaytest." + tag + ".").c_str(), 1);
        shmPrefix_ = "zavplaytest" + tag;
        setenv("ZAV_SHM_PREFIX", shmPrefix_.c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4 serial=ZT4-0001; velmar88", 1);
        const char* base = getenv("ZAV_TEST_OUT");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zavplaytest.XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        ASSERT_NE(made, nullptr);
        dir_ = made;
        setenv("ZAV_USER_DATA_DIR", (dir_ + "/user").c_str(), 1);
        setenv("ZAV_COMMON_DATA_DIR", (dir_ + "/common").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/xdgconfig").c_str(), 1);
        VRDInstallSimBoardModels();
        InstallMovieFileFactories();
        InstallAudioFileFactories();
    }
    void TearDown() override
    {
        engine_.reset();
        clip_.reset();
        device_.reset();
        board_.reset();
        ZAVSimBoardRegistry::DestroyAll();
        unsetenv("ZAV_SIMBOARD_CONFIG");
        if (DIR* d = opendir("/dev/shm")) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.compare(0, shmPrefix_.size() + 1, shmPrefix_ + ".") == 0)
                    shm_unlink(("/" + name).c_str());
            }
            closedir(d);
        }
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // A movie of the suite (made once per codec), and ffmpeg's md5 of each
    // of its frames.
    void MakeMovie(const std::string& name, const std::string& video)
    {
        static std::map<std::string, std::vector<std::string>> made;
        movie_ = suiteDir_ + "/" + name + ".mov";
        movieMd5_ = made[name];
        if (!movieMd5_.empty())
            return;
        int st = 0;
        const std::string out =
            zavtest::RunShell("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30000/1001 -f lavfi "
                  "-i sine=frequency=1000:sample_rate=48000 -t " +
                      std::to_string(kClipFrames * 1001 / 30000.0) + " -map 0:v -map 1:a " + video +
                      " -c:a pcm_s24le -ac 2 '" + movie_ + "' 2>&1",
                  &st);
        ASSERT_EQ(st, 0) << out;
        const std::string md5 =
            zavtest::RunShell("ffmpeg -v error -i '" + movie_ + "' -map 0:v -c copy -f framemd5 - 2>&1", &st);
        ASSERT_EQ(st, 0) << md5;
        std::istringstream lines(md5);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::string sum = line.substr(line.rfind(',') + 1);
            sum.erase(0, sum.find_first_not_of(' '));
            movieMd5_.push_back(sum);
        }
        ASSERT_EQ(movieMd5_.size(), static_cast<size_t>(kClipFrames));
        made[name] = movieMd5_;
    }

    static void SetUpTestSuite()
    {
        const char* base = getenv("ZAV_TEST_OUT");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zavplaymovies.XXXXXX";
        if (char* made = mkdtemp(&pattern[0]))
            suiteDir_ = made;
    }
    static void TearDownTestSuite()
    {
        if (!suiteDir_.empty())
            std::system(("rm -rf '" + suiteDir_ + "'").c_str());
    }

    // Board, card module (playout, RP-188 on), clip and engine, opened.
    void OpenAll(EnginePlayback* engine = nullptr)
    {
        ZAVSimBoardRegistry registry;
        ASSERT_TRUE(registry.Attach());
        ZAVSimBoardRegistry::Entry entry;
        ASSERT_TRUE(registry.Find(0, &entry));
        board_ = ZAVSimBoard::Attach(entry.id, nullptr);
        ASSERT_TRUE(board_);
        ASSERT_TRUE(board_->SetClockControlled(true));
        device_.reset(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        ASSERT_TRUE(device_);
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, kSignature);
        record.SetType64(RynDataDevice::kDirection, RynDataDevice::kOutput);
        record.SetType64(RynDataDevice::kTransfer, 13);   // bit 8: RP-188 time code with every frame
        record.SetType64(RynDataDevice::kVideoFormat, ZAVVideoFormat(1920, 1080, 30000, 1001, 0, 0).GetIndex());
        device_->Set(&record);
        ASSERT_EQ(device_->Open(uint8_t(1)), 0);
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        ASSERT_EQ(device_->Write(&configure), 0);
        clip_ = std::make_unique<RynClip>();
        RynDataFile file;
        RynPath path(movie_.c_str());
        file.SetTypePath(RynDataFile::kPath, &path);
        file.SetType64(RynDataFile::kWrite, 0);
        file.SetType64(RynDataFile::kRead, 1);
        file.SetType64(RynDataFile::kUnbuffered, direct_ ? 1 : 0);
        clip_->Set(&file);
        ASSERT_EQ(clip_->Open(), 0);
        if (!engine) {
            engine_ = std::make_unique<EnginePlayback>();
            engine = engine_.get();
        }
        engine->AttachLib(device_.get(), 1);
        engine->AttachLib(clip_.get(), 2);
        ASSERT_EQ(engine->Open(), 0);
        played_ = board_->PlayedCount(0);
    }

    void Request(EnginePlayback& e, int64_t in, int64_t out, bool loop)
    {
        RynDataFramework r;
        r.SetType64(RynDataFramework::kDesktopDisplay, 0);    // no canvas here
        r.SetType64(RynDataFramework::kCaptionDisplay, 0);   // the movie has no captions
        r.SetType64(RynDataFramework::kLoop, loop ? 1 : 0);
        r.SetType64(RynDataFramework::kMarkIn, in);
        r.SetType64(RynDataFramework::kMarkOut, out);
        r.SetType64(RynDataFramework::kMediaIn, 0);
        r.SetType64(RynDataFramework::kMediaOut, kClipFrames);
        ASSERT_EQ(e.Set(&r), 0);
    }

    int Command(EnginePlayback& e, int64_t command, int64_t key2 = 0, int64_t speed = 100)
    {
        RynDataControl c;
        c.SetType64(RynDataControl::kCommand, command);
        c.SetType64(RynDataControl::kArgument, key2);
        c.SetType64(RynDataControl::kSpeed, speed);
        return e.Write(&c);
    }

    int64_t Status(EnginePlayback& e, int key)
    {
        RynDataFrameworkStatus s;
        e.Query(&s);
        return s.Get64(key);
    }

    int64_t Queued()
    {
        RynDataDevice d;
        device_->Query(&d);
        return d.Get64(RynDataDevice::kFramesWaiting);
    }

    template <typename P>
    static bool WaitFor(P pred, int ms = 30000)
    {
        for (int i = 0; i < ms / 2; ++i) {
            if (pred())
                return true;
            ZAVTime::Sleep(2);
        }
        return pred();
    }

    // Whether the card's output runs (not held for the pre-roll).
    bool OutputRuns()
    {
        zavsim::RingState ring{};
        return board_->RingflowStatus(0, &ring) && ring.state == zavsim::kRingRunning;
    }

    // Steps the board's clock one frame at a time while the engine plays.
    // Paced: only when a frame waits in the card and the output runs (no
    // underrun), or at a fixed real-time rate (a period in ms) that a slow
    // engine cannot keep.
    void Drive(EnginePlayback& e, int maxTicks, int periodMs = 0, int stopAfter = 0)
    {
        int ticks = 0;
        while (ticks < maxTicks && e.isPlaying()) {
            if (periodMs > 0)
                ZAVTime::Sleep(periodMs);
            else
                WaitFor([&] { return (Queued() >= 1 && OutputRuns()) || !e.isPlaying(); });
            if (!e.isPlaying())
                break;
            ASSERT_TRUE(board_->AdvanceFrames(0, 1));
            Collect();
            ++ticks;
            if (stopAfter > 0 && ticks == stopAfter)
                Command(e, 11);
        }
        ASSERT_FALSE(e.isPlaying()) << "play did not end in " << maxTicks << " frames";
    }

    // Reads back the frames the board put out since the last call. Called
    // after every step of the clock: the card's frame memory of a played
    // frame is only kept until the ring comes round to its slot again.
    void Collect()
    {
        const uint64_t end = board_->PlayedCount(0);
        std::ofstream file(dir_ + "/played.bin", std::ios::binary | std::ios::app);
        for (uint64_t i = played_; i < end; ++i) {
            zavsim::ZAVSimPlayedFrame info;
            uint32_t copied = 0;
            if (!board_->ReadPlayedFrame(0, i, &info, readPictures_ ? picture_.data() : nullptr, picture_.size(),
                                         audio_.data(), uint32_t(audio_.size() * 4), &copied)) {
                ADD_FAILURE() << "history entry " << i;
                continue;
            }
            Played p;
            p.repeat = info.repeat != 0;
            p.tick = info.tick;
            p.audioBytes = copied;
            for (uint32_t k = 0; k < copied / 4 && !p.sound; ++k)
                p.sound = audio_[k] != 0;
            p.timeCode = TimeCodeFrames(info.rp188[1], info.rp188[2]);
            collected_.push_back(p);
            if (readPictures_)
                file.write(reinterpret_cast<const char*>(picture_.data()), std::streamsize(frameBytes_));
        }
        played_ = end;
    }

    // Everything read back, with the md5 of each picture by Python's
    // hashlib (not by us); the collection starts anew.
    std::vector<Played> Finish()
    {
        Collect();
        std::vector<Played> out;
        out.swap(collected_);
        if (!readPictures_)
            return out;
        const std::string bin = dir_ + "/played.bin";
        int st = 0;
        const std::string md5 = zavtest::RunShell(std::string("python3 -c \"import hashlib,sys\nf=open(sys.argv[1],'rb')\nn=int(sys.argv[2])\n"
                                                  "while True:\n b=f.read(n)\n if not b: break\n print(hashlib.md5(b).hexdigest())\" '") +
                                          bin + "' " + std::to_string(frameBytes_),
                                      &st);
        std::istringstream lines(md5);
        for (Played& p : out)
            std::getline(lines, p.md5);
        std::remove(bin.c_str());
        return out;
    }

    // RP-188 words back to a frame count at 30 frames a second.
    static int64_t TimeCodeFrames(uint32_t low, uint32_t high)
    {
        auto bcd = [](uint32_t units, uint32_t tens) { return int64_t(units) + 10 * int64_t(tens); };
        const int64_t frames = bcd(low & 0xF, (low >> 8) & 0x3);
        const int64_t seconds = bcd((low >> 16) & 0xF, (low >> 24) & 0x7);
        const int64_t minutes = bcd(high & 0xF, (high >> 8) & 0x7);
        const int64_t hours = bcd((high >> 16) & 0xF, (high >> 24) & 0x3);
        return ((hours * 60 + minutes) * 60 + seconds) * 30 + frames;
    }

    // The frames shown (repeats left out), as clip frame numbers.
    static std::vector<int64_t> Shown(const std::vector<Played>& played)
    {
        std::vector<int64_t> out;
        for (const Played& p : played)
            if (!p.repeat)
                out.push_back(p.timeCode);
        return out;
    }

    static std::string suiteDir_;
    std::string shmPrefix_, dir_, movie_;
    std::vector<std::string> movieMd5_;
    uint64_t frameBytes_ = 0;
    bool direct_ = false;   // the clip opened unbuffered, as ingestdesk opens a movie to play
    uint64_t played_ = 0;
    bool readPictures_ = true;   // off where only order and timing matter
    std::vector<Played> collected_;
    std::vector<uint8_t> picture_ = std::vector<uint8_t>(16u << 20);
    std::vector<int32_t> audio_ = std::vector<int32_t>(256 * 1024);
    std::unique_ptr<ZAVSimBoard> board_;
    std::unique_ptr<RynDevice2Vrd> device_;
    std::unique_ptr<RynClip> clip_;
    std::unique_ptr<EnginePlayback> engine_;
};

std::string EnginePlaybackBoard::suiteDir_;

// A slow modify step, longer than a frame period.
class SlowEngine : public EnginePlayback {
public:
    ~SlowEngine() override { Close(); }
    std::atomic<int> delayMs{0};
    // Clip frames that take delayMs: those from slowFrom up to slowTo.
    std::atomic<int64_t> slowFrom{0};
    std::atomic<int64_t> slowTo{INT64_MAX};

protected:
    int ModifyFrame(RynDataFrame* f, RynDataFrame* a, RynDataFrame* b) override
    {
        RynData* image = f ? f->FindItem("RynDataVideoImage", 0) : nullptr;
        const int64_t index = image ? image->Get64(RynDataVideoImage::kFrameNumber) : -1;
        if (delayMs > 0 && index >= slowFrom && index < slowTo)
            ZAVTime::Sleep(delayMs);
        return EnginePlayback::ModifyFrame(f, a, b);
    }
};

}  // namespace

// The shown frames as expected: play starts with the frame it starts from,
// after the still of the go-to that the board put out before.
void ExpectShown(std::vector<int64_t> shown, const std::vector<int64_t>& expect)
{
    if (shown.size() == expect.size() + 1)
        shown.erase(shown.begin());
    EXPECT_EQ(shown, expect);
}

TEST_F(EnginePlaybackBoard, RangePlaysFrameForFrameAsFfmpegHasIt)
{
    ZAV_NEED_TOOLS("ffmpeg");
    struct Case {
        const char* name;
        const char* video;
        uint64_t rowBytes;
        bool direct;   // frames straight from the disk, each at its place in a sector
    };
    const Case cases[] = {{"v210", "-c:v v210", 5120, false},
                          {"2vuy", "-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", 3840, false},
                          {"v210", "-c:v v210", 5120, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.direct ? " direct" : ""));
        MakeMovie(c.name, c.video);
        frameBytes_ = c.rowBytes * 1080;
        direct_ = c.direct;
        OpenAll();
        EnginePlayback& e = *engine_;
        Request(e, 5, 20, false);
        ASSERT_EQ(Command(e, 1, 5), 0);
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 1; }));
        ASSERT_EQ(Command(e, 8, 0, 100), 0);
        Drive(e, 60);
        const std::vector<Played> played = Finish();
        std::vector<int64_t> expect;
        for (int64_t f = 5; f <= 20; ++f)
            expect.push_back(f);
        ExpectShown(Shown(played), expect);
        uint64_t perSample = 0;
        size_t shownSoFar = 0;
        for (const Played& p : played) {
            shownSoFar += p.repeat ? 0 : 1;
            ASSERT_FALSE(p.repeat);
            ASSERT_TRUE(p.timeCode >= 0 && p.timeCode < kClipFrames) << p.timeCode;
            SCOPED_TRACE(p.timeCode);
            // The picture as ffmpeg has it, and RP-188 counting from the clip's start.
            EXPECT_EQ(p.md5, movieMd5_[size_t(p.timeCode)]);
            // 1601 or 1602 samples, by the cadence counted from the clip's start.
            ZAVAudioBase audio;
            const uint64_t samples = audio.SamplesInFrame(p.timeCode, 30000, 1001);
            ASSERT_TRUE(samples == 1601 || samples == 1602);
            if (perSample == 0)
                perSample = p.audioBytes / samples;
            EXPECT_EQ(p.audioBytes, samples * perSample);
            if (shownSoFar > 1) {
                EXPECT_TRUE(p.sound);   // the tone (only the still after Open is silent)
            }
        }
        EXPECT_GT(perSample, 0u);
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0) << "dropped";
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kValue0), 20);
        EXPECT_EQ(Status(e, EnginePlayback::kStatusUnreadable), 0);
        e.Close();
        engine_.reset();
        clip_.reset();
        device_.reset();
    }
}

TEST_F(EnginePlaybackBoard, DoubleSpeedReverseAndLoop)
{
    ZAV_NEED_TOOLS("ffmpeg");
    MakeMovie("v210", "-c:v v210");
    frameBytes_ = 5120 * 1080;
    OpenAll();
    EnginePlayback& e = *engine_;
    {
        SCOPED_TRACE("2x");
        Request(e, 0, 20, false);
        ASSERT_EQ(Command(e, 1, 0), 0);
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 1; }));
        ASSERT_EQ(Command(e, 8, 0, 200), 0);
        Drive(e, 40);
        const std::vector<Played> played = Finish();
        std::vector<int64_t> expect;
        for (int64_t f = 0; f <= 20; f += 2)
            expect.push_back(f);
        ExpectShown(Shown(played), expect);
        for (const Played& p : played)
            EXPECT_EQ(p.md5, movieMd5_[size_t(p.timeCode)]) << p.timeCode;
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0);
    }
    {
        SCOPED_TRACE("reverse");
        Request(e, 0, kClipFrames - 1, false);
        ASSERT_EQ(Command(e, 1, 12), 0);
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 1 && Status(e, RynDataFrameworkStatus::kValue0) == 12; }));
        ASSERT_EQ(Command(e, 7, 0, -100), 0);
        Drive(e, 40);
        std::vector<int64_t> expect;
        for (int64_t f = 12; f >= 0; --f)
            expect.push_back(f);
        ExpectShown(Shown(Finish()), expect);
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0);
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kValue0), 0);
    }
    {
        SCOPED_TRACE("loop");
        Request(e, 3, 7, true);
        ASSERT_EQ(Command(e, 1, 3), 0);
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 1 && Status(e, RynDataFrameworkStatus::kValue0) == 3; }));
        ASSERT_EQ(Command(e, 8, 0, 100), 0);
        Drive(e, 40, 0, 13);   // stopped by the user after 13 frames
        std::vector<int64_t> shown = Shown(Finish());
        ASSERT_GE(shown.size(), 12u);
        if (shown[0] == shown[1])
            shown.erase(shown.begin());   // the still of the go-to, then play from it
        for (size_t i = 1; i < shown.size(); ++i) {
            const int64_t next = shown[i - 1] == 7 ? 3 : shown[i - 1] + 1;
            EXPECT_EQ(shown[i], next) << i;
        }
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0);
    }
}

// The output waits for a full ring before it runs, but never for more than
// there is to play: a range shorter than the ring plays whole and ends, and
// so does one of a single frame.
TEST_F(EnginePlaybackBoard, RangesShorterThanThePreRollPlayWholeAndEnd)
{
    ZAV_NEED_TOOLS("ffmpeg");
    MakeMovie("v210", "-c:v v210");
    frameBytes_ = 5120 * 1080;
    OpenAll();
    readPictures_ = false;
    EnginePlayback& e = *engine_;
    struct Case {
        int64_t in, out;
    };
    for (const Case& c : {Case{5, 7}, Case{10, 11}}) {
        SCOPED_TRACE(c.in);
        Request(e, c.in, c.out, false);
        ASSERT_EQ(Command(e, 1, c.in), 0);
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 1 && Status(e, RynDataFrameworkStatus::kValue0) == c.in; }));
        ASSERT_EQ(Command(e, 8, 0, 100), 0);
        ASSERT_TRUE(WaitFor([&] { return OutputRuns(); })) << "the output waits for frames that never come";
        Drive(e, 40);
        std::vector<int64_t> expect;
        for (int64_t f = c.in; f <= c.out; ++f)
            expect.push_back(f);
        ExpectShown(Shown(Finish()), expect);
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kValue0), c.out);
    }
}

// The frames of a play as the board put them out: the last `count` frames
// that were not repeats (what stood before them is the still of a go-to).
std::vector<Played> LastShown(const std::vector<Played>& played, size_t count)
{
    std::vector<Played> out;
    for (const Played& p : played)
        if (!p.repeat)
            out.push_back(p);
    if (out.size() > count)
        out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(count));
    return out;
}

// Play starts with the frame it starts from, and every played frame goes out
// with its own sound: the first frame of a clip too, whether play comes
// right after Open (no still before it) or after a go-to to it, and the in
// point of a range played from outside it.
TEST_F(EnginePlaybackBoard, EveryPlayedFrameGoesOutWithItsSound)
{
    ZAV_NEED_TOOLS("ffmpeg");
    MakeMovie("v210", "-c:v v210");
    frameBytes_ = 5120 * 1080;
    struct Case {
        const char* name;
        int64_t goTo;   // -1: no go-to after Open
        int64_t in, out;
    };
    const Case cases[] = {{"play right after Open", -1, 0, 5},
                          {"go-to the first frame, then play", 0, 0, 5},
                          {"range played from outside it", 12, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAll();
        readPictures_ = false;
        EnginePlayback& e = *engine_;
        Request(e, c.in, c.out, false);
        if (c.goTo >= 0) {
            ASSERT_EQ(Command(e, 1, c.goTo), 0);
            ASSERT_TRUE(WaitFor([&] { return Queued() >= 1 && Status(e, RynDataFrameworkStatus::kValue0) == c.goTo; }));
        }
        ASSERT_EQ(Command(e, 8, 0, 100), 0);
        Drive(e, 40);
        const std::vector<Played> played = Finish();
        const size_t count = size_t(c.out - c.in + 1);
        const std::vector<Played> shown = LastShown(played, count);
        ASSERT_EQ(shown.size(), count);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(shown[i].timeCode, c.in + int64_t(i));
            EXPECT_TRUE(shown[i].sound) << "frame " << shown[i].timeCode << " went out silent";
        }
        // Before them at most the still of the go-to.
        size_t before = 0;
        for (const Played& p : played)
            before += p.repeat ? 0 : 1;
        EXPECT_LE(before - count, c.goTo >= 0 ? 1u : 0u);
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0) << "dropped";
        e.Close();
        engine_.reset();
        clip_.reset();
        device_.reset();
    }
}

// A clip of sound only (a WAV file ffmpeg made): black pictures, its sound in
// every frame, from the first on, and no frame counted unreadable.
TEST_F(EnginePlaybackBoard, ASoundOnlyClipPlaysItsSoundUnderBlack)
{
    ZAV_NEED_TOOLS("ffmpeg");
    movie_ = dir_ + "/tone.wav";
    int st = 0;
    const std::string out = zavtest::RunShell(
        "ffmpeg -v error -y -f lavfi -i sine=frequency=1000:sample_rate=48000 -t " +
            std::to_string(kClipFrames * 1001 / 30000.0) + " -c:a pcm_s24le -ac 2 '" + movie_ + "' 2>&1",
        &st);
    ASSERT_EQ(st, 0) << out;
    frameBytes_ = 5120 * 1080;
    OpenAll();
    readPictures_ = false;
    EnginePlayback& e = *engine_;
    Request(e, 0, kClipFrames - 1, false);
    ASSERT_EQ(Command(e, 1, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return Queued() >= 1; }));
    ASSERT_EQ(Command(e, 8, 0, 100), 0);
    Drive(e, 80);
    const std::vector<Played> shown = LastShown(Finish(), kClipFrames);
    ASSERT_EQ(shown.size(), size_t(kClipFrames));
    for (int64_t i = 0; i < kClipFrames; ++i) {
        EXPECT_EQ(shown[size_t(i)].timeCode, i);
        EXPECT_TRUE(shown[size_t(i)].sound) << "frame " << i << " went out silent";
    }
    EXPECT_EQ(Status(e, EnginePlayback::kStatusUnreadable), 0);
    EXPECT_EQ(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0) << "dropped";
    e.Close();
}

// The board's clock runs on at its own pace while every modify step takes
// longer than a frame: the card repeats frames and counts them dropped, the
// engine reports them, and what it shows stays in order.
TEST_F(EnginePlaybackBoard, SlowModifyCountsDropsNeverReorders)
{
    ZAV_NEED_TOOLS("ffmpeg");
    MakeMovie("v210", "-c:v v210");
    frameBytes_ = 5120 * 1080;
    SlowEngine e;
    OpenAll(&e);
    readPictures_ = false;
    // Longer than the pre-roll (the board's ring, six frames), which the
    // output waits for before it runs.
    Request(e, 0, 11, false);
    ASSERT_EQ(Command(e, 1, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return Queued() >= 1; }));
    e.delayMs = 300;
    ASSERT_EQ(Command(e, 8, 0, 100), 0);
    Drive(e, 2000, 5);
    const std::vector<Played> played = Finish();
    const std::vector<int64_t> shown = Shown(played);
    ASSERT_GE(shown.size(), 3u);
    // Never out of order (the first two: the still of the go-to and play
    // starting from it).
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i] > shown[i - 1] || (i == 1 && shown[1] == shown[0])) << i;
    EXPECT_EQ(shown.back(), 11);
    // Repeats while play was under way (after its first frame was handed
    // over, before its last): the engine hears of them with the next frame.
    int repeats = 0, seen = 0;
    for (const Played& p : played) {
        if (!p.repeat)
            ++seen;
        else if (seen >= 2 && seen < static_cast<int>(shown.size()))
            ++repeats;
    }
    EXPECT_GT(repeats, 0);
    if (repeats > 0) {
        EXPECT_GT(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0) << "drops reported";
    }
    e.Close();
}

// Play starts with a margin: once the board's ring is full the output waits,
// on the board's own clock, until half the pool is ready too, for at most
// about a second of its frames. The clock here is stepped at 30 frames a
// second of real time while frames beyond the board's ring come slowly at
// first (a file not yet in the cache, a busy machine): with a stretch the
// pool catches up with, no frame of play is repeated; with frames that never
// keep up, play still starts within about the wait's cap.
TEST_F(EnginePlaybackBoard, PlayStartsWithAMarginInThePool)
{
    ZAV_NEED_TOOLS("ffmpeg");
    MakeMovie("v210", "-c:v v210");
    frameBytes_ = 5120 * 1080;
    struct Case {
        int64_t slowTo;      // frames 6 up to this one take 100 ms
        bool catchesUp;
    };
    const Case cases[] = {{12, true}, {kClipFrames, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slowTo);
        SlowEngine e;
        OpenAll(&e);
        readPictures_ = false;
        Request(e, 0, kClipFrames - 1, false);
        ASSERT_EQ(Command(e, 1, 0), 0);
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 1 && Status(e, RynDataFrameworkStatus::kValue0) == 0; }));
        e.slowFrom = 6;
        e.slowTo = c.slowTo;
        e.delayMs = 100;
        const uint64_t start = board_->CurrentFrameTick(0);
        ASSERT_EQ(Command(e, 8, 0, 100), 0);
        Drive(e, 600, 33);
        const std::vector<Played> played = Finish();
        // Ticks from play to its first frame (the still of the go-to goes out
        // just before it), and repeats from there to the last frame.
        int seen = 0, repeats = 0;
        int64_t lead = -1;
        const size_t shown = Shown(played).size();
        for (const Played& p : played) {
            if (!p.repeat && ++seen == 2)
                lead = int64_t(p.tick - start);
            else if (p.repeat && seen >= 2 && seen < static_cast<int>(shown))
                ++repeats;
        }
        EXPECT_EQ(shown, size_t(kClipFrames) + 1);
        // A second's cap of 30 ticks, and the board's ring before it: play
        // starts promptly however slow the pool.
        EXPECT_LE(lead, 60);
        if (c.catchesUp) {
            EXPECT_EQ(repeats, 0);
            EXPECT_EQ(Status(e, RynDataFrameworkStatus::kDroppedFrames), 0) << "dropped";
        } else {
            EXPECT_GE(lead, 25) << "the output waited for the pool";
        }
        e.Close();
        clip_.reset();
        device_.reset();
        board_.reset();
    }
}

// Opened before any clip, the engine sets the card to its default format; a
// card whose default was never set keeps the format it runs, where index 0
// would leave it with no format at all (later captures of 1x1 pictures).
TEST_F(EnginePlaybackBoard, WithoutAClipTheCardTakesItsDefaultFormatOnlyWhenOneIsSet)
{
    ZAVSimBoardRegistry registry;
    ASSERT_TRUE(registry.Attach());
    ZAVSimBoardRegistry::Entry entry;
    ASSERT_TRUE(registry.Find(0, &entry));
    board_ = ZAVSimBoard::Attach(entry.id, nullptr);
    ASSERT_TRUE(board_);
    const int running = ZAVVideoFormat(1920, 1080, 30000, 1001, 0, 0).GetIndex();
    const int fallback = ZAVVideoFormat(1280, 720, 60000, 1001, 0, 0).GetIndex();
    ASSERT_GT(running, 0);
    ASSERT_GT(fallback, 0);
    ASSERT_NE(running, fallback);
    const struct {
        uint32_t defaultRegister;
        int expected;
    } rows[] = {{0, running}, {uint32_t(ZAVVideoFormatVrd::CardFormat(fallback)), fallback}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.defaultRegister);
        ASSERT_TRUE(board_->WriteRegister(kVRegVideoFormat, row.defaultRegister, 0xFFFFFFFFu, 0));
        device_.reset(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        ASSERT_TRUE(device_);
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, kSignature);
        record.SetType64(RynDataDevice::kDirection, RynDataDevice::kOutput);
        record.SetType64(RynDataDevice::kTransfer, 13);
        record.SetType64(RynDataDevice::kVideoFormat, running);
        device_->Set(&record);
        ASSERT_EQ(device_->Open(uint8_t(1)), 0);
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        ASSERT_EQ(device_->Write(&configure), 0);
        ASSERT_EQ(device_->GetVideoFormat(), running);
        ASSERT_EQ(device_->GetDefaultVideoFormat(), row.defaultRegister ? fallback : 0);
        // The viewer's state attaches its clip module before any file.
        clip_ = std::make_unique<RynClip>();
        engine_ = std::make_unique<EnginePlayback>();
        engine_->AttachLib(device_.get(), 1);
        engine_->AttachLib(clip_.get(), 2);
        engine_->Open();
        EXPECT_EQ(device_->GetVideoFormat(), row.expected);
        engine_->Close();
        engine_.reset();
        clip_.reset();
        device_.reset();
    }
}
