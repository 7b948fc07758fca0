// Captures killed with SIGKILL at random moments: 1080i29.97 v210 from the
// simulated board's live input through the whole capture engine into a
// movie, written as ingestdesk writes a captured movie (through the clip,
// unbuffered), in a child process that is killed 3 to 15 s into its capture.
// Per run: the frames the killed file holds readable (the pictures' own
// frame counters, read by scripts/frame-counters.py from ffmpeg's decode;
// ffprobe and our reader open the file)
// against the frames the board offered from the capture's first frame to
// the kill, and how long before the kill the last readable frame was
// offered. Not a test: a sweep whose figures go in docs/benchmarks.md.
//
// ZAV_BENCH_DIR: where the movies go (each deleted after its run);
// ZAV_BENCH_KILL_RUNS (default 20) and ZAV_BENCH_KILL_SEED (default 75).
#include "ingestdesk/engines/EngineCapture.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/file/RynIoFile.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/movie/RynFileMov.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"

#include "BoardEnvironment.h"
#include "RealtimeCases.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchcases::BenchDir;
using benchcases::kZoRa;

const benchcases::RealtimeCase& Case() { return benchcases::kRealtimeCases[0]; }   // 1080i29.97

int Setting(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}


int64_t Status(EngineCapture& e, int key)
{
    RynDataFrameworkStatus s;
    e.Query(&s);
    return s.Get64(key);
}

// The child: captures until it is killed; says on `ready` when the first
// frame is in the file.
[[noreturn]] void CaptureUntilKilled(const std::string& path, int ready)
{
    const benchcases::RealtimeCase& c = Case();
    const int format = ZAVVideoFormat(c.width, c.height, c.rate, c.scale, c.interlaced ? 1 : 0, 0).GetIndex();
    std::unique_ptr<RynDevice2Vrd> device(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
    RynDataDevice record;
    record.SetType64(RynDataDevice::kBoardIndex, 0);
    record.SetType64(RynDataDevice::kSignature, kZoRa);
    record.SetType64(RynDataDevice::kDirection, RynDataDevice::kInput);
    record.SetType64(RynDataDevice::kTransfer, 13);
    record.SetType64(RynDataDevice::kPixelFormat, 1);   // v210
    record.SetType64(RynDataDevice::kVideoFormat, format);
    device->Set(&record);
    if (device->Open(uint8_t(1)) != 0)
        _exit(90);
    RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
    device->Write(&configure);
    RynClip clip;
    RynDataFile file;
    RynPath p(path.c_str());
    file.SetTypePath(RynDataFile::kPath, &p);
    file.SetType64(RynDataFile::kWrite, 1);
    file.SetType64(RynDataFile::kUnbuffered, 1);   // unbuffered, as ingestdesk writes a captured movie
    clip.Set(&file);
    RynDataClip use;
    use.SetType64(RynDataClip::kVideoUsed, 1);
    use.SetType64(RynDataClip::kAudioUsed, 1);
    clip.Set(&use);
    RynDataMedia media;
    media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("v210"));
    media.SetType64(RynDataMedia::kWidth, c.width);
    media.SetType64(RynDataMedia::kHeight, c.height);
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(c.rate, c.scale));
    media.SetType64(RynDataMedia::kFieldMode, 2);
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 3, 16, 0, 0, 1));
    clip.Set(&media);
    if (clip.Open() != 0)
        _exit(91);
    auto* engine = new EngineCapture;   // never torn down: the process is killed
    engine->AttachLib(device.get(), 1);
    engine->AttachLib(&clip, 2);
    engine->Set(&media);
    engine->Open();
    for (int w = 0; w < 600 && !engine->poolReady(); ++w)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
    start.SetType64(RynDataControl::kArgument, -1);
    start.SetType64(RynDataControl::kArgument2, 0);    // until stopped
    start.SetType64(RynDataControl::kArgument13, 3);   // no preview while capturing
    engine->Write(&start);
    while (Status(*engine, RynDataFrameworkStatus::kPosition) < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const char one = 1;
    if (write(ready, &one, 1) != 1)
        _exit(92);
    for (;;)
        pause();
}

// What scripts/frame-counters.py finds in the movie (ffprobe and ffmpeg's
// decode of the pictures' own bar codes): "frames=N first=A last=B ...
// gaps=G unreadable=U"; read false when it could not read the file.
struct Counted {
    bool read = false;
    int64_t frames = 0, first = -1, last = -1, gaps = 0, unreadable = 0;
    std::string line;
};

Counted CountFrames(const std::string& movie)
{
    Counted c;
    FILE* p = popen(("python3 '" ZAV_FRAME_COUNTERS "' '" + movie + "' 2>&1").c_str(), "r");
    if (!p)
        return c;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        c.line += buffer;
    c.read = pclose(p) == 0;
    auto field = [&](const char* key) {
        const std::string k = std::string(key) + "=";
        const size_t at = c.line.find(k);
        return at == std::string::npos ? int64_t(-1) : std::atoll(c.line.c_str() + at + k.size());
    };
    c.frames = field("frames");
    c.first = field("first");
    c.last = field("last");
    c.gaps = field("gaps");
    c.unreadable = field("unreadable");
    return c;
}

int64_t OurFrames(const std::string& movie)
{
    RynIoFile io;
    RynDataFile f;
    RynPath p(movie.c_str());
    f.SetTypePath(RynDataFile::kPath, &p);
    f.SetType64(RynDataFile::kRead, 1);
    if (io.Set(&f) != 0 || io.Open() != 0)
        return -1;
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    mov.Set(&f);
    int64_t frames = -1;
    if (mov.Open() == 0) {
        RynDataMedia m;
        mov.Query(&m);
        frames = m.Get64(RynDataMedia::kFrameCount);
        mov.Close();
    }
    io.Close();
    return frames;
}

void BM_CaptureKilled(benchmark::State& state)
{
    BoardEnvironment env("zavkillbench", "Tolvan4 serial=ZT4-0001");
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    if (!registry.Attach() || !registry.Find(0, &entry)) {
        state.SkipWithError("no simulated board");
        return;
    }
    std::unique_ptr<ZAVSimBoard> board = ZAVSimBoard::Attach(entry.id, nullptr);
    if (!board) {
        state.SkipWithError("the board did not map");
        return;
    }
    const int runs = Setting("ZAV_BENCH_KILL_RUNS", 20);
    std::mt19937 rng(static_cast<uint32_t>(Setting("ZAV_BENCH_KILL_SEED", 75)));
    std::uniform_real_distribution<double> moment(3.0, 15.0);
    const double frameSeconds = double(Case().scale) / double(Case().rate);
    const std::string path = BenchDir() + "/zavkillbench_" + std::to_string(getpid()) + ".mov";
    int opened = 0;
    double worst = 0, total = 0;
    for (auto _ : state) {
        std::printf("run  kill at  offered  readable  ours  gaps  unreadable  last frame before the kill\n");
        for (int run = 1; run <= runs; ++run) {
            const double at = moment(rng);
            int fds[2];
            if (pipe(fds) != 0) {
                state.SkipWithError("pipe");
                return;
            }
            const pid_t child = fork();
            if (child == 0) {
                close(fds[0]);
                CaptureUntilKilled(path, fds[1]);
            }
            close(fds[1]);
            pollfd ready{fds[0], POLLIN, 0};
            char one = 0;
            const bool started = poll(&ready, 1, 120000) == 1 && read(fds[0], &one, 1) == 1;
            close(fds[0]);
            const int64_t readyTick = int64_t(board->CurrentFrameTick(0));
            if (started)
                std::this_thread::sleep_for(std::chrono::duration<double>(at));
            const int64_t tick = int64_t(board->CurrentFrameTick(0));
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            if (!started) {
                std::printf("%3d  the capture did not start (status %d)\n", run, status);
                std::remove(path.c_str());
                continue;
            }
            const Counted counted = CountFrames(path);
            const bool ffmpegRead = counted.read;
            const bool probed = std::system(("ffprobe -v quiet '" + path + "'").c_str()) == 0;
            const int64_t ours = OurFrames(path);
            std::remove(path.c_str());
            const int64_t unreadable = counted.read ? counted.unreadable : 0;
            const int64_t readable = counted.read ? counted.frames - unreadable : 0;
            const int64_t gaps = counted.read ? counted.gaps : 0;
            const int64_t first = counted.read ? counted.first : -1;
            const int64_t last = counted.read ? counted.last : -1;
            // The frames the board offered from the capture's first frame to
            // the kill (the frame in progress at the kill not counted); when
            // the file shows none, from the board's frame when the child said
            // its first frame was written.
            const int64_t offered = tick - (first >= 0 ? first : readyTick);
            const double lost = last >= 0 ? double(tick - 1 - last) * frameSeconds : at;
            opened += (probed && ffmpegRead && ours == readable + unreadable) ? 1 : 0;
            worst = std::max(worst, lost);
            total += lost;
            std::printf("%3d  %6.2f s  %7lld  %8lld  %4lld  %4lld  %10lld  %.2f s%s\n", run, at,
                        static_cast<long long>(offered), static_cast<long long>(readable),
                        static_cast<long long>(ours), static_cast<long long>(gaps),
                        static_cast<long long>(unreadable), lost,
                        probed && ffmpegRead ? "" : "  (ffprobe or ffmpeg failed)");
            std::fflush(stdout);
        }
    }
    state.counters["runs"] = runs;
    state.counters["files_read"] = opened;   // by ffprobe, ffmpeg and our reader alike
    state.counters["mean_lost_s"] = runs > 0 ? total / runs : 0;
    state.counters["worst_lost_s"] = worst;
}
BENCHMARK(BM_CaptureKilled)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
