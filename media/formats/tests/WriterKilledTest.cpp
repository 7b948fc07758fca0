// A writer killed mid-file (kill -9 of the process writing it, as a crash or
// a power cut would end it) leaves a movie, an AVI or a WAV file that ffprobe,
// sox and our readers open, holding every frame and sample written more than
// the index interval before the kill, intact. The child process writes the
// simulated board's pictures (frame counter in a bar code) and counted sound
// in real time and reports each frame; the parent kills it and reads what the
// file holds: frames counted from the pictures' own bar codes
// (scripts/frame-counters.py), pictures and samples compared byte for byte.
#include "FormatTestSupport.h"
#include "WriterFaultSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "media/core/RynFourcc.h"
#include "media/formats/audio/RynFileWav.h"
#include "media/formats/avi/RynFileAvi.h"
#include "media/formats/movie/RynFileMov.h"
#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimPicture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using fmttest::ReadAll;

constexpr int64_t kScale = 30000, kDuration = 1001;
constexpr int kChannels = 2, kBytes = 3;
// The index interval the writers are given here, the time the child writes
// before it is killed, and how long before the child's last write a frame
// must have been written to be sure to be in the file (the interval, the
// sync and the commit with the next frame, with room for a busy machine:
// beside other processes' writes a sync took over 2.5 s, and the unbuffered
// module's sound, which waits for a whole block, came last).
constexpr double kInterval = 0.25;
constexpr double kRun = 6.0;
constexpr double kMargin = kInterval + 3.75;
// A run lasts longer by what the disk's syncs add to the margin, up to this.
constexpr double kMaxSyncWait = 20.0;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

using Kind = fmttest::WriterKind;

struct Case {
    const char* name;
    Kind kind;
    const char* extension;
    int width, height;
    double period;   // seconds between two frames the child writes
};

zavsim::ZAVSimRaster Raster(const Case& c) { return fmttest::V210Raster(c.width, c.height); }

std::string Picture(const Case& c, uint32_t n)
{
    const zavsim::ZAVSimRaster r = Raster(c);
    std::string p(r.frameBytes, '\0');
    ZAVSimPicture::Draw(r, n, reinterpret_cast<uint8_t*>(&p[0]), p.size());
    return p;
}

// One stereo pair (a movie's one sound track), interleaved.
ZAVAudioBase Sound()
{
    ZAVAudioBase a(48000, kBytes, kChannels, 0, 0, 1);
    a.SetChannelPaired(0, 1);
    return a;
}

// Interleaved 24-bit samples, each sample frame numbered: channel 0 counts
// up, channel 1 down.
std::string Samples(uint64_t first, uint64_t count)
{
    std::string s;
    s.reserve(count * kChannels * kBytes);
    for (uint64_t k = first; k < first + count; ++k)
        for (uint32_t v : {uint32_t(k), ~uint32_t(k)})
            for (int b = 0; b < kBytes; ++b)
                s.push_back(char(v >> (8 * b)));
    return s;
}

uint64_t FirstSample(int64_t frame) { return uint64_t(frame) * kDuration * 48000 / kScale; }
uint64_t SamplesIn(int64_t frame) { return Sound().SamplesInFrame(frame, kScale, kDuration); }

// The child: writes a frame (and its sound) every frame period, says after
// each which frame it wrote and when, and never ends on its own.
[[noreturn]] void WriteUntilKilled(const Case& c, const std::string& path, int report)
{
    std::unique_ptr<RynIoFile> io = fmttest::MakeWriterIo(c.kind);
    RynDataFile f = fmttest::FileData(path, true, false);
    if (io->Set(&f) != 0 || io->Open() != 0)
        _exit(90);
    std::unique_ptr<RynFile> file;
    std::function<const RynIndexKeeper*()> keeper;
    if (c.kind == Kind::kAvi) {
        auto avi = std::make_unique<RynFileAvi>();
        avi->SetIndexInterval(kInterval);
        keeper = [f = avi.get()] { return f->IndexKeeper(); };
        file = std::move(avi);
    } else if (c.kind == Kind::kWav) {
        auto wav = std::make_unique<RynFileWav>();
        wav->SetIndexInterval(kInterval);
        keeper = [f = wav.get()] { return f->IndexKeeper(); };
        file = std::move(wav);
    } else {
        auto mov = std::make_unique<RynFileMov>();
        mov->SetIndexInterval(kInterval);
        if (c.kind == Kind::kMovieGrowing)
            mov->SetFirstIndexArea(4096);   // outgrown within the first seconds
        keeper = [f = mov.get()] { return f->IndexKeeper(); };
        file = std::move(mov);
    }
    file->AttachLib(io.get(), 1);
    file->Set(&f);
    RynDataMedia media;
    media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("v210"));
    media.SetType64(RynDataMedia::kWidth, c.width);
    media.SetType64(RynDataMedia::kHeight, c.height);
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(kScale, kDuration));
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, Sound());
    file->Set(&media);
    if (file->Open() != 0)
        _exit(91);
    const zavsim::ZAVSimRaster r = Raster(c);
    RynDataVideoImage image;
    RynDataBlip blip;
    const double start = Now();
    // The longest the disk took to sync the file for the index: a commit
    // waits for one sync, the next snapshot for another. A sync still
    // going counts from when a report first found it.
    double syncStart = -1, syncTotal = 0;
    for (int64_t n = 0;; ++n) {
        if (c.kind != Kind::kWav) {
            fmttest::SetBarsPicture(image, r, n, ZAVTimeBase(kScale, kDuration));
            if (file->Write(&image) != 0)
                _exit(92);
        }
        const std::string sound = Samples(FirstSample(n), SamplesIn(n));
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, Sound());
        blip.SetType64(RynDataBlip::kChannels, kChannels);
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(sound.size()));
        int64_t address = 0;
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        memcpy(reinterpret_cast<void*>(address), sound.data(), sound.size());
        file->Write(&blip);
        const double done = Now();
        double longestSync = 0;
        if (const RynIndexKeeper* k = keeper ? keeper() : nullptr) {
            const RynIndexKeeper::Stats stats = k->GetStats();
            if (stats.syncSeconds != syncTotal)
                syncStart = -1;   // the one seen going has ended
            syncTotal = stats.syncSeconds;
            if (!k->Syncing())
                syncStart = -1;
            else if (syncStart < 0)
                syncStart = done;
            longestSync = std::max(stats.maxSyncSeconds, syncStart < 0 ? 0.0 : done - syncStart);
        }
        const double line[3] = {double(n), done, longestSync};
        if (write(report, line, sizeof line) != sizeof line)
            _exit(93);
        const double next = start + double(n + 1) * c.period;
        if (next > done)
            std::this_thread::sleep_for(std::chrono::duration<double>(next - done));
    }
}

struct Killed {
    int64_t written = 0;   // frames the child said it wrote
    int64_t safe = 0;      // of them, written the margin or more before the last
    double margin = 0;     // seconds
    bool ok = false;
};

Killed RunAndKill(const Case& c, const std::string& path)
{
    Killed k;
    int fds[2];
    if (pipe(fds) != 0)
        return k;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        WriteUntilKilled(c, path, fds[1]);
    }
    close(fds[1]);
    std::vector<double> times;
    double first = -1, longestSync = 0;
    // Reads the child's reports until it has written for kRun seconds and
    // what slow syncs add to the margin (or a bounded wait for the next
    // report runs out).
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        double line[3];
        if (read(fds[0], line, sizeof line) != sizeof line)
            break;
        times.push_back(line[1]);
        longestSync = line[2];
        if (first < 0)
            first = line[1];
        if (line[1] - first >= kRun + std::min(2 * longestSync, kMaxSyncWait))
            break;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The reports still in the pipe: on a busy machine this process may read
    // them seconds late, while the child went on writing.
    const size_t seen = times.size();
    double line[3];
    while (read(fds[0], line, sizeof line) == sizeof line) {
        times.push_back(line[1]);
        longestSync = line[2];
    }
    close(fds[0]);
    k.ok = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && seen > 0 && times[seen - 1] - first >= kRun;
    if (!k.ok)
        ADD_FAILURE() << "the child ended before the kill, or stopped writing (status " << status << ", "
                      << times.size() << " frames)";
    k.written = static_cast<int64_t>(times.size());
    // Safe: written the margin or more before the child's last write, on the
    // child's own time line (a child held off the processor writes nothing,
    // and commits nothing, however late the kill comes). The index waits for
    // the disk to hold what it names: twice the longest sync the child saw
    // is the disk's share, beyond what the writer answers for.
    k.margin = kMargin + 2 * longestSync;
    const double last = times.empty() ? 0 : times.back();
    for (double t : times)
        k.safe += t <= last - k.margin ? 1 : 0;
    return k;
}

// "frames=N first=A last=B ... gaps=G unreadable=U" of frame-counters.py.
int64_t Field(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 1);
}

void CheckPictures(const std::string& path, const Killed& k)
{
    // ffprobe and ffmpeg: the pictures' own counters, consecutive from 0.
    int st = 0;
    const std::string counted = zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR +
                                                      "/../../../scripts/frame-counters.py' '" + path + "' 2>&1",
                                                  &st);
    ASSERT_EQ(st, 0) << counted;
    const int64_t frames = Field(counted, "frames");
    EXPECT_GE(frames, k.safe) << counted;
    EXPECT_LE(frames, k.written) << counted;
    EXPECT_EQ(Field(counted, "first"), 0) << counted;
    EXPECT_EQ(Field(counted, "last"), frames - 1) << counted;
    EXPECT_EQ(Field(counted, "gaps"), 0) << counted;
    EXPECT_EQ(Field(counted, "unreadable"), 0) << counted;
    // The sound ffmpeg decodes: every sample of those frames, as written.
    const std::string raw = path + ".s24";
    zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:a:0 -c:a pcm_s24le -f s24le '" + raw + "' 2>&1",
                      &st);
    ASSERT_EQ(st, 0);
    const std::string sound = ReadAll(raw);
    const std::string expected = Samples(0, FirstSample(k.safe));
    ASSERT_GE(sound.size(), expected.size());
    size_t differ = 0;
    while (differ < expected.size() && sound[differ] == expected[differ])
        ++differ;
    EXPECT_EQ(differ, expected.size()) << "ffmpeg's samples are not those written (of " << sound.size() << ")";
}

template <class M>
void CheckOurReader(const Case& c, const std::string& path, const Killed& k, bool pictures)
{
    fmttest::ModuleReader<M> r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia media = r.Media();
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(kScale, kDuration));
    r.module.Set(&media);
    if (pictures) {
        const int64_t frames = media.Get64(RynDataMedia::kFrameCount);
        EXPECT_GE(frames, k.safe);
        EXPECT_LE(frames, k.written);
        // Every frame the index names is whole: the index names only what
        // reached the file.
        RynDataVideoImage image;
        for (int64_t n = 0; n < frames; ++n) {
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            ASSERT_EQ(r.module.Read(&image), 0) << "frame " << n;
            int64_t address = 0;
            image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
            ASSERT_TRUE(memcmp(reinterpret_cast<const void*>(address), Picture(c, uint32_t(n)).data(),
                               Raster(c).frameBytes) == 0)
                << "frame " << n;
        }
    } else {
        EXPECT_GE(media.Get64(RynDataMedia::kAudioSamples), static_cast<int64_t>(FirstSample(k.safe)));
    }
    // The sound of the frames before the margin, frame by frame.
    for (int64_t n = 0; n < k.safe; ++n) {
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        ASSERT_EQ(r.module.Read(&blip), 0) << "sound of frame " << n;
        int64_t address = 0, size = 0;
        blip.QueryType64(RynDataBlip::kSampleAddress, &address);
        blip.QueryType64(RynDataBlip::kSampleBytes, &size);
        const ZAVAudioBase got = blip.GetAudioBase(RynDataBlip::kAudioFormat);
        std::string s(reinterpret_cast<const char*>(address), static_cast<size_t>(size));
        const std::string interleaved = Samples(FirstSample(n), SamplesIn(n));
        if (got.GetInterleaved()) {
            ASSERT_TRUE(s == interleaved) << "sound of frame " << n;
        } else {
            // Planar: each channel's samples after the other's.
            std::string planar;
            for (int c = 0; c < kChannels; ++c)
                for (size_t i = 0; i < SamplesIn(n); ++i)
                    planar += interleaved.substr((i * kChannels + size_t(c)) * kBytes, kBytes);
            ASSERT_TRUE(s == planar) << "sound of frame " << n;
        }
    }
}

TEST(WriterKilled, FilesReadToAFewSecondsBeforeTheKill)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "sox");
    constexpr double kFrame = double(kDuration) / kScale;
    const Case cases[] = {
        {"movie", Kind::kMovie, "mov", 720, 486, kFrame},
        {"movie through the unbuffered module", Kind::kMovieDirect, "mov", 720, 486, kFrame},
        // Small pictures, eight times the rate: enough frames to outgrow it.
        {"movie whose index outgrows its reserve", Kind::kMovieGrowing, "mov", 384, 64, kFrame / 8},
        {"AVI", Kind::kAvi, "avi", 720, 486, kFrame},
        {"WAV", Kind::kWav, "wav", 720, 486, kFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/killed." + c.extension;
        const Killed k = RunAndKill(c, path);
        ASSERT_TRUE(k.ok);
        ASSERT_GE(k.safe, 15) << "too few frames before the margin to say anything";
        std::printf("%s: killed after %lld frames, %lld of them written %.2f s or more before the last\n", c.name,
                    static_cast<long long>(k.written), static_cast<long long>(k.safe), k.margin);
        if (c.kind == Kind::kWav) {
            // sox and ffprobe read the samples up to the last update.
            int st = 0;
            const std::string samples = zavtest::RunShell("sox --i -s '" + path + "' 2>&1", &st);
            ASSERT_EQ(st, 0) << samples;
            EXPECT_GE(std::atoll(samples.c_str()), static_cast<long long>(FirstSample(k.safe))) << samples;
            zavtest::RunShell("sox '" + path + "' -t raw '" + path + ".raw' 2>&1", &st);
            ASSERT_EQ(st, 0);
            const std::string sound = ReadAll(path + ".raw");
            const std::string expected = Samples(0, FirstSample(k.safe));
            ASSERT_GE(sound.size(), expected.size());
            EXPECT_TRUE(sound.compare(0, expected.size(), expected) == 0) << "sox's samples are not those written";
            const std::string duration = zavtest::RunShell(
                "ffprobe -v error -show_entries stream=duration -of csv=p=0 '" + path + "' 2>&1", &st);
            ASSERT_EQ(st, 0) << duration;
            EXPECT_GE(std::atof(duration.c_str()), double(k.safe) * kDuration / kScale - 0.01) << duration;
            CheckOurReader<RynFileWav>(c, path, k, false);
        } else {
            if (c.kind == Kind::kMovieGrowing) {
                // It did outgrow the first reserve: samples follow two of them.
                const std::string file = ReadAll(path);
                const std::string wide("\0\0\0\x08wide", 8);
                int segments = 0;
                for (size_t at = file.find(wide); at != std::string::npos; at = file.find(wide, at + 1))
                    segments += file.compare(at + 12, 4, "mdat") == 0 ? 1 : 0;
                EXPECT_GE(segments, 2);
            }
            CheckPictures(path, k);
            if (c.kind == Kind::kAvi)
                CheckOurReader<RynFileAvi>(c, path, k, true);
            else
                CheckOurReader<RynFileMov>(c, path, k, true);
        }
    }
}

} // namespace
