// Capture from the simulated board's live input at 1080i29.97 into a movie
// ('2vuy' and 'v210') and a DPX sequence, checked by ffprobe/ffmpeg and
// numpy, not by our own readers: codec, raster, rate, frame count, the time
// code track's start, consecutive frame counters from the picture's bar code,
// 16 channels of 24-bit sound at the generator's pitches, the caption track,
// and no drops. The board runs on its stepped clock, one frame at a time, so
// the run is exact under any load. A long case captures 600 frames of a
// small raster, checked the same way. A further test fills the file-size limit
// (RLIMIT_FSIZE in a child process) to check that a full disk ends the
// capture with the frames so far intact. A stepped-clock case withholds
// frames from the board's ring at known points: the file keeps every other
// frame with its own time code (ffprobe's time-code samples and our reader),
// and the engine reports exactly the frames withheld; frames lost after the
// file's last frame before a stop count too, none after the stop.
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
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFile.h"
#include "media/devices/tests/DeviceTestSupport.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/movie/RynFileMov.h"
#include "media/formats/stills/StillFileFactories.h"
#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimCaptionPacket.h"
#include "simboard/ZAVSimPicture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kZoRa = 0x5A6F5261;
constexpr int k1080i2997 = 17;
constexpr int k525i2997 = 2;
constexpr int kFrames = 30;   // 1 s of input per format case: codec, pitch, captions
// The long run: 20 s of input at 525i29.97 (a small raster keeps the 600
// frames quick under the sanitizers and the file at about 420 MB).
constexpr int kLongFrames = 600;

using decktest::Shell;

std::string Probe(const std::string& path, const std::string& stream, const std::string& entry,
                  const std::string& input = "")
{
    return Shell("ffprobe -v error " + input + " -select_streams " + stream + " -show_entries " + entry +
               " -of default=nw=1:nk=1 '" + path + "' 2>/dev/null");
}

std::string TimeCodeText(int64_t frames, bool drop)
{
    int64_t f = frames;
    if (drop) {
        // 29.97 drop frame: two numbers dropped every minute except every tenth.
        const int64_t d = f / 17982, m = f % 17982;
        f += 18 * d + (m > 1 ? 2 * ((m - 2) / 1798) : 0);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%02lld", (long long)(f / 108000 % 24),
                  (long long)(f / 1800 % 60), (long long)(f / 30 % 60), drop ? ';' : ':', (long long)(f % 30));
    return text;
}

int64_t Status(EngineCapture& e, int key)
{
    RynDataFrameworkStatus s;
    e.Query(&s);
    return s.Get64(key);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Target {
    const char* name;
    const char* file;       // under the temporary folder
    uint32_t fourcc;
    int devicePixelFormat;  // 1 v210, 2 2vuy
    bool movie;
    // Written as ingestdesk writes a captured movie: through the unbuffered
    // I/O module (direct I/O where the file system takes it).
    bool unbuffered = false;
};

class CaptureBoard : public devtest::Boards {
protected:
    void SetUp() override
    {
        devtest::Boards::SetUp();
        InstallMovieFileFactories();
        InstallStillFileFactories();
    }

    std::unique_ptr<RynDevice2Vrd> MakeDevice(int pixelFormat, int videoFormat)
    {
        std::unique_ptr<RynDevice2Vrd> d(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, kZoRa);
        record.SetType64(RynDataDevice::kDirection, RynDataDevice::kInput);
        record.SetType64(RynDataDevice::kTransfer, 13);
        record.SetType64(RynDataDevice::kPixelFormat, pixelFormat);
        record.SetType64(RynDataDevice::kVideoFormat, videoFormat);
        d->Set(&record);
        EXPECT_EQ(d->Open(uint8_t(1)), 0);
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        EXPECT_EQ(d->Write(&configure), 0);
        return d;
    }

    static RynDataMedia TargetMedia(const Target& t, int64_t width, int64_t height)
    {
        RynDataMedia m;
        m.SetType64(RynDataMedia::kVideoCode, t.fourcc);
        m.SetType64(RynDataMedia::kWidth, width);
        m.SetType64(RynDataMedia::kHeight, height);
        m.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
        m.SetType64(RynDataMedia::kFieldMode, 2);
        if (t.movie) {
            m.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 3, 16, 0, 0, 1));
            m.SetType64(RynDataMedia::kHasCaptions, 1);
        }
        return m;
    }

    // Opens `clip` at `path` for writing `t`'s frames of width x height, its
    // sound and captions too for a movie; `media` is what it was set to.
    static bool OpenTargetClip(RynClip& clip, RynDataMedia& media, const Target& t, const std::string& path,
                               int64_t width, int64_t height)
    {
        RynDataFile file;
        RynPath p(path.c_str());
        file.SetTypePath(RynDataFile::kPath, &p);
        file.SetType64(RynDataFile::kWrite, 1);
        file.SetType64(RynDataFile::kUnbuffered, t.unbuffered ? 1 : 0);
        clip.Set(&file);
        RynDataClip use;
        use.SetType64(RynDataClip::kVideoUsed, 1);
        use.SetType64(RynDataClip::kAudioUsed, t.movie ? 1 : 0);
        use.SetType64(RynDataClip::kAncillaryUsed, t.movie ? 1 : 0);
        clip.Set(&use);
        media = TargetMedia(t, width, height);
        clip.Set(&media);
        return clip.Open() == 0;
    }

    // Runs a capture of `frames` frames (or until the engine ends it) and
    // answers the engine's final status keys 8, 1, 15, write failures.
    struct Result {
        int64_t written = 0, dropped = 0, firstTimeCode = -1, failures = 0, state = 0;
    };
    Result Capture(const Target& t, const std::string& path, int64_t frames, int64_t extraSteps,
                   int videoFormat = k1080i2997)
    {
        Result r;
        auto board = Board(0);
        if (!board || !board->SetClockControlled(true)) {
            ADD_FAILURE() << "no board";
            return r;
        }
        auto device = MakeDevice(t.devicePixelFormat, videoFormat);
        RynClip clip;
        const ZAVVideoFormat format(videoFormat);
        RynDataMedia media;
        if (!OpenTargetClip(clip, media, t, path, format.GetWidth(), format.GetHeight())) {
            ADD_FAILURE() << "clip did not open";
            return r;
        }
        {
            EngineCapture engine;
            engine.AttachLib(device.get(), 1);
            engine.AttachLib(&clip, 2);
            EXPECT_EQ(engine.Set(&media), 0);
            EXPECT_EQ(engine.Open(), 0);
            board->AdvanceFrames(0, 2);
            RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
            start.SetType64(RynDataControl::kArgument, -1);
            start.SetType64(RynDataControl::kArgument2, frames);
            EXPECT_EQ(engine.Write(&start), 0);
            // One input frame at a time; each is read before the next comes.
            for (int64_t step = 0;
                 step < frames + extraSteps && Status(engine, RynDataFrameworkStatus::kPosition) < frames; ++step) {
                const int64_t before = Status(engine, RynDataFrameworkStatus::kValue0);
                board->AdvanceFrames(0, 1);
                for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kValue0) == before; ++w)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (Status(engine, EngineCapture::kStatusWriteFailures) > 0)
                    break;
            }
            // Let the pipeline drain; after a failed write, until the
            // engine says the capture ended.
            for (int w = 0; w < 20000 && Status(engine, RynDataFrameworkStatus::kPosition) < frames &&
                            Status(engine, EngineCapture::kStatusWriteFailures) == 0;
                 ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int w = 0; w < 20000 && Status(engine, EngineCapture::kStatusWriteFailures) > 0 &&
                            Status(engine, RynDataFrameworkStatus::kEngineState) != 1;
                 ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            r.written = Status(engine, RynDataFrameworkStatus::kPosition);
            r.dropped = Status(engine, RynDataFrameworkStatus::kDroppedFrames);
            r.firstTimeCode = Status(engine, RynDataFrameworkStatus::kValue15);
            r.failures = Status(engine, EngineCapture::kStatusWriteFailures);
            r.state = Status(engine, RynDataFrameworkStatus::kEngineState);
            RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
            engine.Write(&stop);
            engine.Close();
        }
        clip.Close();
        device->Close();
        return r;
    }

};

TEST_F(CaptureBoard, LiveInputToMoviesAndDpxFrameForFrame)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const Target targets[] = {
        {"movie 2vuy", "cap_2vuy.mov", RynFourcc::Code("2vuy"), 2, true},
        {"movie v210", "cap_v210.mov", RynFourcc::Code("v210"), 1, true},
        {"movie v210 unbuffered", "cap_v210_direct.mov", RynFourcc::Code("v210"), 1, true, true},
        {"dpx sequence", "cap.dpx", RynFourcc::Code("R10k"), 1, false},
    };
    // Under ThreadSanitizer one movie is enough for the engine's threads;
    // the DPX case converts through OpenMP, whose uninstrumented worker
    // threads the sanitizer cannot follow.
#ifdef __SANITIZE_THREAD__
    const size_t count = 1;
#else
    const size_t count = sizeof targets / sizeof targets[0];
#endif
    for (size_t n = 0; n < count; ++n) {
        const Target& t = targets[n];
        SCOPED_TRACE(t.name);
        const std::string path = dir_ + "/" + t.file;
        const Result r = Capture(t, path, kFrames, 40);
        EXPECT_EQ(r.written, kFrames);
        EXPECT_EQ(r.dropped, 0);
        EXPECT_EQ(r.failures, 0);
        ASSERT_GE(r.firstTimeCode, 0);

        std::string input;
        std::string probed = path;
        if (t.movie) {
            EXPECT_EQ(Probe(path, "v:0", "stream=codec_tag_string"), t.movie && t.fourcc == RynFourcc::Code("2vuy")
                                                                           ? "2vuy"
                                                                           : "v210");
            EXPECT_EQ(Probe(path, "v:0", "stream=nb_frames"), std::to_string(kFrames));
            EXPECT_EQ(Probe(path, "v:0", "stream=r_frame_rate"), "30000/1001");
            const std::string tc = Probe(path, "v:0", "stream_tags=timecode");
            EXPECT_TRUE(tc == TimeCodeText(r.firstTimeCode, true) || tc == TimeCodeText(r.firstTimeCode, false))
                << tc << " vs first frame " << r.firstTimeCode;
            input = "-i '" + path + "' -map 0:v:0";
        } else {
            const std::string first = dir_ + "/cap00000000.dpx";
            const std::string last = dir_ + "/cap000000" + std::to_string(kFrames - 1) + ".dpx";
            EXPECT_TRUE(std::ifstream(first).good());
            EXPECT_TRUE(std::ifstream(last).good()) << last;
            probed = first;
            EXPECT_EQ(Probe(first, "v:0", "stream=codec_name"), "dpx");
            input = "-framerate 30000/1001 -start_number 0 -i '" + dir_ + "/cap%08d.dpx'";
            EXPECT_EQ(Shell("ls '" + dir_ + "' | grep -c '^cap[0-9]*\\.dpx$'"), std::to_string(kFrames));
        }
        EXPECT_EQ(Probe(probed, "v:0", "stream=width"), "1920");
        EXPECT_EQ(Probe(probed, "v:0", "stream=height"), "1080");

        const std::vector<int64_t> counters = decktest::BoardCountersOf(input, dir_ + "/frames.rgb", 1920);
        ASSERT_EQ(counters.size(), size_t(kFrames));
        for (size_t i = 1; i < counters.size(); ++i)
            ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
        std::remove((dir_ + "/frames.rgb").c_str());

        if (t.movie) {
            // Every channel's pitch, measured by numpy on ffmpeg's decode.
            int st = 0;
            const std::string script =
                "import json,subprocess,sys,numpy as np\n"
                "p=sys.argv[1]\n"
                "info=json.loads(subprocess.check_output(['ffprobe','-v','error','-select_streams','a','-show_"
                "entries','stream=index,channels,codec_name,bits_per_raw_sample,bits_per_sample','-of','json',p]))\n"
                "out=[]\n"
                "for s in info['streams']:\n"
                "  raw=subprocess.check_output(['ffmpeg','-v','error','-i',p,'-map','0:%d'%s['index'],'-f','f32le',"
                "'-acodec','pcm_f32le','-'])\n"
                "  a=np.frombuffer(raw,dtype='<f4').reshape(-1,s['channels'])\n"
                "  for c in range(s['channels']):\n"
                "    x=a[:,c]; sp=np.abs(np.fft.rfft(x*np.hanning(len(x))))\n"
                "    out.append(int(round(np.argmax(sp)*48000.0/len(x))))\n"
                "print(json.dumps({'codecs':[s['codec_name'] for s in info['streams']],'pitches':out}))\n";
            const std::string scriptPath = dir_ + "/pitch.py";
            std::ofstream(scriptPath) << script;
            const std::string out = Shell(std::string(ZAV_PYTHON) + " '" + scriptPath + "' '" + path + "'", &st);
            ASSERT_EQ(st, 0) << out;
            EXPECT_NE(out.find("pcm_s24"), std::string::npos) << out;
            std::string expected = "\"pitches\": [";
            for (int c = 0; c < 16; ++c)
                expected += (c ? ", " : "") + std::to_string(500 * (c / 2 + 1));
            expected += "]";
            EXPECT_NE(out.find(expected), std::string::npos) << out;

            // The caption track: ffmpeg demuxes its caption packets, and the
            // field-1 byte pairs (cc_type 0 after the 0xFC marker) of
            // consecutive frames spell the generator's text.
            const std::string tag = Probe(path, "s:0", "stream=codec_tag_string");
            EXPECT_TRUE(tag == "c708" || tag == "c608") << tag;
            const std::string cc = dir_ + "/cc.bin";
            Shell("ffmpeg -v error -y -i '" + path + "' -map 0:s:0 -c copy -f data '" + cc + "' 2>&1", &st);
            ASSERT_EQ(st, 0);
            const std::string bytes = ReadFile(cc);
            std::string text;
            for (size_t i = 0; i + 2 < bytes.size(); ++i)
                if (uint8_t(bytes[i]) == 0xFC) {
                    text += char(bytes[i + 1] & 0x7f);
                    text += char(bytes[i + 2] & 0x7f);
                    i += 2;
                }
            const std::string generator = ZAVSimCaptionPacket::Text();
            // Any 8 characters of the generator's text, in order.
            bool found = false;
            for (size_t at = 0; !found && at + 8 <= generator.size(); ++at)
                found = text.find(generator.substr(at, 8)) != std::string::npos;
            EXPECT_TRUE(found) << text.substr(0, 80);
        }
    }
}

TEST_F(CaptureBoard, SixHundredFramesFrameForFrame)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
#ifdef __SANITIZE_THREAD__
    // The same threads as the short cases, for minutes under the sanitizer.
    GTEST_SKIP() << "long run: AddressSanitizer build only";
#endif
    const Target t{"movie 2vuy 525i", "long.mov", RynFourcc::Code("2vuy"), 2, true};
    const std::string path = dir_ + "/" + t.file;
    const Result r = Capture(t, path, kLongFrames, 60, k525i2997);
    EXPECT_EQ(r.written, kLongFrames);
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.failures, 0);
    ASSERT_GE(r.firstTimeCode, 0);
    EXPECT_EQ(Probe(path, "v:0", "stream=codec_tag_string"), "2vuy");
    EXPECT_EQ(Probe(path, "v:0", "stream=nb_frames"), std::to_string(kLongFrames));
    EXPECT_EQ(Probe(path, "v:0", "stream=width"), "720");
    EXPECT_EQ(Probe(path, "v:0", "stream=height"), "486");
    EXPECT_EQ(Probe(path, "v:0", "stream=r_frame_rate"), "30000/1001");
    const std::string tc = Probe(path, "v:0", "stream_tags=timecode");
    EXPECT_TRUE(tc == TimeCodeText(r.firstTimeCode, true) || tc == TimeCodeText(r.firstTimeCode, false))
        << tc << " vs first frame " << r.firstTimeCode;
    const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/long.rgb", 720);
    ASSERT_EQ(counters.size(), size_t(kLongFrames));
    ASSERT_GE(counters[0], 0);
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
    std::remove((dir_ + "/long.rgb").c_str());
}

TEST_F(CaptureBoard, FullDiskEndsTheCaptureWithTheFramesSoFarIntact)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    // Buffered, and unbuffered as ingestdesk writes a capture (its index
    // waits in the module's blocks until the file is closed).
    const Target targets[] = {
        {"movie 2vuy", "full.mov", RynFourcc::Code("2vuy"), 2, true},
        {"movie 2vuy unbuffered", "full_direct.mov", RynFourcc::Code("2vuy"), 2, true, true},
    };
    // The board is made here, before the child attaches to it.
    ASSERT_NE(Board(0), nullptr);
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        const std::string path = dir_ + "/" + t.file;
        std::remove((dir_ + "/written.txt").c_str());
        // 2vuy 1920 x 1080 is 4,147,200 bytes a frame: room for about ten.
        const int status = devtest::InChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{45u << 20, 45u << 20};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 90;
            const Result r = Capture(t, path, 40, 10);
            if (r.failures < 1)
                return 91;
            if (r.written < 3 || r.written >= 40)
                return 92;
            if (r.state != 1)
                return 93;
            std::ofstream(dir_ + "/written.txt") << r.written;
            return ::testing::Test::HasFailure() ? 94 : 0;
        });
        ASSERT_EQ(status, 0);
        const std::string written = ReadFile(dir_ + "/written.txt");
        ASSERT_FALSE(written.empty());
        // The file holds every frame the engine counted, and each one decodes.
        EXPECT_EQ(Probe(path, "v:0", "stream=nb_frames"), written);
        const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/full.rgb", 1920);
        ASSERT_EQ(std::to_string(counters.size()), written);
        for (size_t i = 1; i < counters.size(); ++i)
            EXPECT_EQ(counters[i], counters[i - 1] + 1);
    }
}

// The frames' time codes as ffprobe has them: each time-code sample's code
// (from the raw track) plus the frames since its start, for `frames` video
// frames of `frameDuration` in the time-code track's time scale.
std::vector<int64_t> ProbedTimeCodes(const std::string& path, const std::string& scratch, int64_t frames,
                                     int64_t frameDuration)
{
    std::vector<int64_t> codes;
    int st = 0;
    Shell("ffmpeg -v error -y -i '" + path + "' -map 0:d:0 -c copy -f data '" + scratch + "'", &st);
    if (st != 0)
        return codes;
    const std::string raw = ReadFile(scratch);
    std::istringstream packets(Shell("ffprobe -v error -select_streams d:0 -show_entries packet=pts,duration -of "
                                     "csv=p=0 '" + path + "'"));
    std::vector<std::pair<int64_t, int64_t>> spans;   // pts, duration
    std::string line;
    while (std::getline(packets, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        spans.emplace_back(std::stoll(line.substr(0, comma)), std::stoll(line.substr(comma + 1)));
    }
    if (raw.size() != spans.size() * 4)
        return codes;
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t t = i * frameDuration;
        for (size_t k = 0; k < spans.size(); ++k) {
            if (t >= spans[k].first && t < spans[k].first + spans[k].second) {
                const auto* b = reinterpret_cast<const uint8_t*>(raw.data() + 4 * k);
                const int64_t value = (int64_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
                codes.push_back(value + (t - spans[k].first) / frameDuration);
                break;
            }
        }
    }
    return codes;
}

// The frames' time codes as our movie reader gives them (picture key 12).
std::vector<int64_t> ReaderTimeCodes(const std::string& path)
{
    std::vector<int64_t> codes;
    RynIoFile io;
    RynDataFile f;
    RynPath p(path.c_str());
    f.SetTypePath(RynDataFile::kPath, &p);
    f.SetType64(RynDataFile::kWrite, 0);
    f.SetType64(RynDataFile::kRead, 1);
    io.Set(&f);
    if (io.Open() != 0)
        return codes;
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    mov.Set(&f);
    if (mov.Open() == 0) {
        RynDataVideoImage image;
        for (int64_t n = 0;; ++n) {
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            if (mov.Read(&image) != 0)
                break;
            codes.push_back(image.Get64(RynDataVideoImage::kTimeCode));
        }
        mov.Close();
    }
    io.Close();
    return codes;
}

TEST_F(CaptureBoard, WithheldFramesKeepTheirTimeCodesAndAreCountedExactly)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const Target t{"movie 2vuy 525i", "withheld.mov", RynFourcc::Code("2vuy"), 2, true};
    const std::string path = dir_ + "/" + t.file;
    auto board = Board(0);
    ASSERT_TRUE(board && board->SetClockControlled(true));
    auto device = MakeDevice(t.devicePixelFormat, k525i2997);
    RynClip clip;
    RynDataMedia media;
    ASSERT_TRUE(OpenTargetClip(clip, media, t, path, 720, 486));
    auto boardDrops = [&] {
        RynDataDevice record;
        device->Query(&record);
        return record.Get64(RynDataDevice::kFramesDropped);
    };
    constexpr int64_t kLength = 40;
    int64_t withheld = 0;
    {
        EngineCapture engine;
        engine.AttachLib(device.get(), 1);
        engine.AttachLib(&clip, 2);
        ASSERT_EQ(engine.Set(&media), 0);
        ASSERT_EQ(engine.Open(), 0);
        board->AdvanceFrames(0, 2);
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
        start.SetType64(RynDataControl::kArgument, -1);
        start.SetType64(RynDataControl::kArgument2, kLength);
        ASSERT_EQ(engine.Write(&start), 0);
        // Waits until the engine has taken what the board holds: the board's
        // ring empty (an engine paused long, as under a loaded sanitizer run,
        // must not let the next single step overflow it), then no new frame
        // written for 50 ms.
        auto settle = [&] {
            zavsim::RingState ring{};
            for (int w = 0; w < 1000 && board->RingflowStatus(0, &ring) && ring.bufferLevel > 0; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int64_t before = -1;
            for (int w = 0; w < 200 && Status(engine, RynDataFrameworkStatus::kPosition) != before; ++w) {
                before = Status(engine, RynDataFrameworkStatus::kPosition);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        };
        auto step = [&](int64_t frames) {
            for (int64_t i = 0; i < frames && Status(engine, RynDataFrameworkStatus::kPosition) < kLength; ++i) {
                const int64_t before = Status(engine, RynDataFrameworkStatus::kValue0);
                board->AdvanceFrames(0, 1);
                for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kValue0) == before; ++w)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            settle();
        };
        step(6);
        const int64_t dropsBefore = boardDrops();
        // Two withholdings: the clock jumps past what the board's ring holds
        // (7 or 14 frames by model), so the board keeps the first frames of
        // the jump and loses the rest.
        board->AdvanceFrames(0, 24);
        settle();
        step(5);
        board->AdvanceFrames(0, 19);
        settle();
        step(kLength);
        for (int w = 0; w < 400 && Status(engine, RynDataFrameworkStatus::kPosition) < kLength; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        withheld = boardDrops() - dropsBefore;
        ASSERT_GT(withheld, 2);
        EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kPosition), kLength);
        EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kDroppedFrames), withheld)
            << "the engine's count is the board's";
        EXPECT_EQ(engine.losses().dropped, withheld);
        RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
        engine.Write(&stop);
        engine.Close();
    }
    clip.Close();

    // Counted from the pictures' own counters in the file.
    const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/withheld.rgb", 720);
    ASSERT_EQ(counters.size(), size_t(kLength));
    int64_t gaps = 0, gapCount = 0;
    for (size_t i = 1; i < counters.size(); ++i) {
        ASSERT_GT(counters[i], counters[i - 1]);
        gaps += counters[i] - counters[i - 1] - 1;
        gapCount += counters[i] - counters[i - 1] > 1 ? 1 : 0;
    }
    EXPECT_EQ(gapCount, 2);
    EXPECT_EQ(gaps, withheld) << "the file's own counters against the board's count";
    const std::vector<int64_t> probed = ProbedTimeCodes(path, dir_ + "/tc.bin", kLength, 1001);
    const std::vector<int64_t> read = ReaderTimeCodes(path);
    ASSERT_EQ(probed.size(), size_t(kLength));
    ASSERT_EQ(read.size(), size_t(kLength));
    // Each frame's code is the board's code of that frame: it moves on
    // exactly as the frame counter does, across the gaps too.
    for (size_t i = 0; i < counters.size(); ++i) {
        EXPECT_EQ(probed[i] - probed[0], counters[i] - counters[0]) << "ffprobe, frame " << i;
        EXPECT_EQ(read[i], probed[i]) << "reader, frame " << i;
    }
}

// The board loses frames and the operator stops before any frame after them
// is written: the frames it kept are written, the ones it lost up to the
// stop are counted (the count once covered only gaps between written frames,
// and these went missing silently), and nothing after the stop counts.
TEST_F(CaptureBoard, FramesLostAfterTheLastWrittenFrameOfAStoppedCaptureCount)
{
    ZAV_NEED_TOOLS("ffmpeg");
    const Target t{"movie 2vuy 525i", "stopped.mov", RynFourcc::Code("2vuy"), 2, true};
    const std::string path = dir_ + "/" + t.file;
    auto board = Board(0);
    ASSERT_TRUE(board && board->SetClockControlled(true));
    auto device = MakeDevice(t.devicePixelFormat, k525i2997);
    RynClip clip;
    RynDataMedia media;
    ASSERT_TRUE(OpenTargetClip(clip, media, t, path, 720, 486));
    int64_t stopTick = 0, dropped = 0;
    {
        EngineCapture engine;
        engine.AttachLib(device.get(), 1);
        engine.AttachLib(&clip, 2);
        ASSERT_EQ(engine.Set(&media), 0);
        ASSERT_EQ(engine.Open(), 0);
        board->AdvanceFrames(0, 2);
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
        start.SetType64(RynDataControl::kArgument, -1);
        start.SetType64(RynDataControl::kArgument2, 0);
        ASSERT_EQ(engine.Write(&start), 0);
        for (int i = 0; i < 8; ++i) {
            const int64_t before = Status(engine, RynDataFrameworkStatus::kValue0);
            board->AdvanceFrames(0, 1);
            for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kValue0) == before; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The board loses frames, and the operator stops before any frame
        // after them is written.
        board->AdvanceFrames(0, 30);
        zavsim::RingState ring{};
        ASSERT_TRUE(board->RingflowStatus(2, &ring));
        stopTick = int64_t(ring.lastTick);
        RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
        engine.Write(&stop);
        dropped = engine.losses().dropped;
        EXPECT_GT(dropped, 0);
        EXPECT_FALSE(engine.losses().firstLostText.empty());
        board->AdvanceFrames(0, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(engine.losses().dropped, dropped) << "frames after the stop are not the take's";
        engine.Close();
    }
    clip.Close();
    const std::vector<int64_t> counters = decktest::BoardCounters(path, dir_ + "/stopped.rgb", 720);
    ASSERT_GT(counters.size(), size_t(8));
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
    EXPECT_LT(counters.back(), stopTick);
    EXPECT_EQ(dropped, stopTick - counters.back()) << "every frame offered up to the stop is in the file or counted";
}

}  // namespace

// A status window polls the device on its own thread, as the ingest program's
// does, while the capture's DMA thread reads frames from it: the device reads
// its own settings on both, and a reading that noted its answer in the
// settings made each poll a data race with the frame being read (seen by
// ThreadSanitizer; the race itself keeps no mark in the result).
TEST_F(CaptureBoard, TheDeviceMayBePolledFromAnotherThreadWhileItsFramesAreRead)
{
    constexpr int64_t kLength = 20;
    const Target t{"movie 2vuy 525i", "polled.mov", RynFourcc::Code("2vuy"), 2, true};
    const std::string path = dir_ + "/" + t.file;
    auto board = Board(0);
    ASSERT_TRUE(board && board->SetClockControlled(true));
    auto device = MakeDevice(t.devicePixelFormat, k525i2997);
    RynClip clip;
    RynDataMedia media;
    ASSERT_TRUE(OpenTargetClip(clip, media, t, path, 720, 486));
    std::atomic<bool> polling{true};
    std::atomic<int64_t> polls{0}, failedPolls{0};
    {
        EngineCapture engine;
        engine.AttachLib(device.get(), 1);
        engine.AttachLib(&clip, 2);
        ASSERT_EQ(engine.Set(&media), 0);
        ASSERT_EQ(engine.Open(), 0);
        std::thread poller([&] {
            while (polling) {
                RynDataDevice record;
                if (device->Query(&record) != 0 || record.Get64(RynDataDevice::kDirection) != RynDataDevice::kInput)
                    ++failedPolls;
                ++polls;
            }
        });
        board->AdvanceFrames(0, 2);
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
        start.SetType64(RynDataControl::kArgument, -1);
        start.SetType64(RynDataControl::kArgument2, kLength);
        EXPECT_EQ(engine.Write(&start), 0);
        for (int64_t i = 0; i < 2 * kLength && Status(engine, RynDataFrameworkStatus::kPosition) < kLength; ++i) {
            const int64_t before = Status(engine, RynDataFrameworkStatus::kValue0);
            board->AdvanceFrames(0, 1);
            for (int w = 0; w < 2000 && Status(engine, RynDataFrameworkStatus::kValue0) == before; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int w = 0; w < 400 && Status(engine, RynDataFrameworkStatus::kPosition) < kLength; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        polling = false;
        poller.join();
        EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kPosition), kLength);
        RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
        engine.Write(&stop);
        engine.Close();
    }
    clip.Close();
    EXPECT_GT(polls.load(), kLength) << "the device was polled while its frames were read";
    EXPECT_EQ(failedPolls.load(), 0);
}
