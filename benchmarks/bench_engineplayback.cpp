// Playout of v210 movies through the playback engine to the simulated board,
// in real time on the board's own clock, preview on (a 960x540 canvas), as
// ingestdesk plays a clip. Cases: 60 s of 1080i29.97 and 30 s of 1080p59.94
// from movies in ZAV_BENCH_DIR, 5 s of 2160p59.94 from a movie in tmpfs
// (/dev/shm); each on an idle machine and with a CPU hog on every core at
// normal priority that the case starts and stops itself, with and without
// real-time scheduling (ZAV_REALTIME auto or off). The movies hold the
// board's own test picture (frame counter as a bar code), made by ffmpeg
// from a pipe and synced to the disk; a disk movie is put out of the page
// cache before each case, so it is read from the disk as a stored movie
// larger than the memory is. Each is made before its format's first case
// and deleted after its last.
//
// Reported per case, counted from the picture's own counter as the board put
// it out (its output read-back, one entry per frame of the output clock):
// frames offered (the range asked to play), played (distinct frames of the
// range seen), repeated (output frames that showed the same picture again
// between the range's second frame and its last) and dropped (frames of the
// range never seen); the engine's own dropped count; CPU per frame (ms) of
// our pipeline (read, modify and transfer threads, without the board's own
// work: the DMA copy a real card does itself), of the preview threads and of
// the board's work, each beside a memcpy of the frame (the preview also
// beside one conversion of the whole frame to BGRA on one thread, the
// frame-buffer converter's row routine over every row, from frames out of
// the cache as the played ones are, measured beside the case in thread CPU
// time, and by thread: the GUI and the screen thread, each with the times it
// blocked a frame; and how many previews reached the canvas); minor page faults per
// frame of the transfer thread; what scheduling the transfer thread got; the
// load average before and after. Beside them: ffmpeg reading and decoding
// the same file (CPU per frame and frames per second).
//
// ZAV_BENCH_PLAYOUT_SCALE (default 1) scales every case's length, for quick
// trial runs. The clip is opened as ingestdesk opens a movie to play, large
// frames read straight from the disk where the file system allows it;
// ZAV_BENCH_PLAYOUT_READS=cached reads every byte through the page cache
// instead (as before), for a comparison in one build.
#include <benchmark/benchmark.h>

#include "CpuHog.h"
#include "ThreadStats.h"

#include "base/common/ZAVTime.h"
#include "ingestdesk/engines/EnginePlayback.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynIo.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataWindow.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/processing/converters/PixelConverters.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimPicture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "RealtimeCases.h"

namespace {

using benchcases::BenchDir;
using benchcases::kZoRa;
using benchcases::RasterOf;
using Case = benchcases::RealtimeCase;
const auto& kCases = benchcases::kRealtimeCases;

double Scale()
{
    const char* s = std::getenv("ZAV_BENCH_PLAYOUT_SCALE");
    const double v = s && *s ? std::atof(s) : 1.0;
    return v > 0 ? v : 1.0;
}

int FramesOf(const Case& c)
{
    return std::max(2, static_cast<int>(c.seconds * Scale() * double(c.rate) / double(c.scale)));
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// This process's own boards and persistence folders.
struct Setting {
    Setting()
    {
        const std::string tag = std::to_string(getpid());
        setenv("ZAV_SIMBOARD_PREFIX", ("zavbenchplay." + tag + ".").c_str(), 1);
        setenv("ZAV_SHM_PREFIX", ("zavbenchplay" + tag).c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4 serial=ZT4-0001", 1);
        char pattern[] = "/tmp/zavbenchplay.XXXXXX";
        if (char* made = mkdtemp(pattern))
            dir = made;
        setenv("ZAV_USER_DATA_DIR", (dir + "/user").c_str(), 1);
        setenv("ZAV_COMMON_DATA_DIR", (dir + "/common").c_str(), 1);
        VRDInstallSimBoardModels();
        InstallMovieFileFactories();
    }
    ~Setting()
    {
        DropMovie();
        ZAVSimBoardRegistry::DestroyAll();
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
    // The movie of a case: the board's picture of frames 0.. N-1 with a
    // tone, written by ffmpeg from a pipe. One at a time: the one of another
    // format is deleted first.
    std::string Movie(int index)
    {
        if (movieCase == index)
            return moviePath;
        DropMovie();
        const Case& c = kCases[index];
        const std::string folder = c.tmpfs ? std::string("/dev/shm") : BenchDir();
        const std::string path = folder + "/zavbenchplay." + std::to_string(getpid()) + "." + c.name + ".mov";
        const std::string cmd = "ffmpeg -v error -y -f v210 -video_size " + std::to_string(c.width) + "x" +
                                std::to_string(c.height) + " -framerate " + std::to_string(c.rate) + "/" +
                                std::to_string(c.scale) +
                                " -i pipe:0 -f lavfi -i sine=frequency=1000:sample_rate=48000 -map 0:v -map 1:a"
                                " -c:v copy" +
                                (c.interlaced ? " -field_order tt" : "") + " -c:a pcm_s24le -ac 2 -shortest '" + path +
                                "'";
        FILE* pipe = popen(cmd.c_str(), "w");
        if (!pipe)
            return std::string();
        const zavsim::ZAVSimRaster r = RasterOf(c);
        std::vector<uint8_t> picture(r.frameBytes);
        bool ok = true;
        for (int i = 0; i < FramesOf(c) && ok; ++i) {
            ZAVSimPicture::Draw(r, uint64_t(i), picture.data(), picture.size());
            ok = std::fwrite(picture.data(), 1, picture.size(), pipe) == picture.size();
        }
        ok = pclose(pipe) == 0 && ok;
        // On the disk before it plays, as a movie captured earlier is (a
        // direct read of a range still dirty in the page cache would first
        // wait for its write-back).
        const int fd = ok ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        ok = fd >= 0 && fdatasync(fd) == 0 && ok;
        if (fd >= 0)
            close(fd);
        if (!ok) {
            unlink(path.c_str());
            return std::string();
        }
        movieCase = index;
        moviePath = path;
        return path;
    }
    void DropMovie()
    {
        if (!moviePath.empty())
            unlink(moviePath.c_str());
        moviePath.clear();
        movieCase = -1;
    }
    std::string dir;
    int movieCase = -1;
    std::string moviePath;
};

Setting& TheSetting()
{
    static Setting s;
    return s;
}

// A 960x540 canvas that takes every preview, counts it and keeps none.
class NullCanvas : public RynIo {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataWindow"))
            return kRynNotSupported;
        data->SetType64(RynDataWindow::kWidth, 960);
        data->SetType64(RynDataWindow::kHeight, 540);
        return kRynOk;
    }
    int Write(RynData*) override
    {
        ++shown;
        return kRynOk;
    }
    std::atomic<int64_t> shown{0};   // previews written to it
};

// Reads the picture counter of every frame output channel 1 puts out, from
// the board's read-back of its output (the top lines of each picture only).
class OutputWatch {
public:
    OutputWatch(ZAVSimBoard& board, const zavsim::ZAVSimRaster& raster) : m_board(board), m_raster(raster)
    {
        m_next = m_board.PlayedCount(0);
        m_thread = std::thread([this] { Run(); });
    }
    ~OutputWatch() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Counter of each output frame in order (-1: no counter, -2: gone from
    // the read-back before it was read).
    std::vector<int64_t> counters;

private:
    void Run()
    {
        // Frames leave the read-back once the ring reuses their card frame
        // (about six frames on): the watch must never fall behind, hog or not.
        sched_param p{};
        p.sched_priority = 1;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
        std::vector<uint8_t> top(static_cast<size_t>(m_raster.rowBytes) * (ZAVSimPicture::kBarcodeLines / 2 + 1));
        while (!m_stop) {
            const uint64_t count = m_board.PlayedCount(0);
            for (; m_next < count; ++m_next) {
                zavsim::ZAVSimPlayedFrame info{};
                int64_t value = -2;
                if (m_board.ReadPlayedFrame(0, m_next, &info, top.data(), top.size(), nullptr, 0, nullptr)) {
                    uint32_t c = 0;
                    value = ZAVSimPicture::ReadCounter(m_raster, top.data(), top.size(), &c) ? int64_t(c) : -1;
                }
                counters.push_back(value);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ZAVSimBoard& m_board;
    zavsim::ZAVSimRaster m_raster;
    uint64_t m_next = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What the output showed of a range of frames 0..n-1 played once.
struct Tally {
    int64_t played = 0, repeated = 0, dropped = 0, unread = 0;
};

Tally Count(const std::vector<int64_t>& out, int64_t n)
{
    Tally t;
    std::set<int64_t> seen;
    for (int64_t v : out)
        if (v >= 0 && v < n)
            seen.insert(v);
    t.played = int64_t(seen.size());
    t.dropped = n - t.played;
    // From the range's second frame to its last: the first frame stood as
    // the still before play began.
    size_t last = out.size();
    for (size_t i = 0; i < out.size() && last == out.size(); ++i)
        if (out[i] == n - 1)
            last = i;
    size_t first = 0;
    for (size_t i = 0; i < last && i < out.size(); ++i)
        if (out[i] == 0)
            first = i + 1;
    if (last == out.size())
        last = out.empty() ? 0 : out.size() - 1;
    for (size_t i = first + 1; i <= last && i < out.size(); ++i) {
        if (out[i] < 0)
            ++t.unread;
        else if (out[i] == out[i - 1])
            ++t.repeated;
    }
    return t;
}

// Out of the page cache before each case, as a stored movie larger than
// the memory is: every read comes from the disk, through the cache or
// straight. Not for tmpfs, whose files are the memory itself.
void DropFromMemory(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

double MemcpyMs(size_t bytes)
{
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    std::memcpy(b.data(), a.data(), bytes);
    const int n = 20;
    const double t0 = Now();
    for (int i = 0; i < n; ++i) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    return (Now() - t0) * 1000.0 / n;
}

// The preview's peer: one conversion of a whole v210 frame to BGRA on one
// thread (the row converter over every row), each time another of eight
// frames: out of the cache, as a played frame is. Run by a thread of its own
// beside the case, a conversion every 100 ms (on the core ZAV_BENCH_PEER_CPU
// names when set), so that it meets the machine as the preview does; each
// weighed by its thread's CPU time, as the preview is, so that a hog
// taking the core in between does not count. Milliseconds a frame, the
// median.
class PeerConversion {
public:
    PeerConversion(int width, int height)
        : m_width(width), m_height(height), m_rowBytes(size_t((width + 47) / 48) * 128),
          m_src(kFrames, std::vector<uint8_t>(m_rowBytes * height, 0x5A)), m_dst(size_t(4) * width * height)
    {
        SSE_Initialize();
    }
    ~PeerConversion() { Stop(); }
    void Start()
    {
        m_stop = false;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double MedianMs()
    {
        if (m_rounds.empty())
            return -1;
        std::nth_element(m_rounds.begin(), m_rounds.begin() + m_rounds.size() / 2, m_rounds.end());
        return m_rounds[m_rounds.size() / 2];
    }

private:
    static constexpr int kFrames = 8;
    static double ThreadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    }
    void Convert(int i)
    {
        const uint8_t* src = m_src[size_t(i % kFrames)].data();
        for (int y = 0; y < m_height; ++y)
            SSE_v210_709_To_BGRA8(m_dst.data() + size_t(4) * m_width * y, src + m_rowBytes * y, m_width);
        benchmark::DoNotOptimize(m_dst.data());
    }
    void Run()
    {
        if (const char* core = std::getenv("ZAV_BENCH_PEER_CPU")) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(std::atoi(core), &one);
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        }
        Convert(0);
        for (int i = 1; !m_stop; ++i) {
            const double t0 = ThreadCpuMs();
            Convert(i);
            m_rounds.push_back(ThreadCpuMs() - t0);
            for (int k = 0; k < 10 && !m_stop; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const int m_width, m_height;
    const size_t m_rowBytes;
    std::vector<std::vector<uint8_t>> m_src;
    std::vector<uint8_t> m_dst;
    std::vector<double> m_rounds;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// ffmpeg reading and decoding the movie to raw 4:2:2 10-bit: CPU seconds
// and wall seconds.
bool FfmpegDecode(const std::string& movie, double* cpu, double* wall)
{
    const double t0 = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-i", movie.c_str(), "-map", "0:v", "-f", "rawvideo", "-pix_fmt",
               "yuv422p10le", "-y", "/dev/null", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return false;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *wall = Now() - t0;
    *cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    return true;
}

int64_t Queued(RynDevice2Vrd& device)
{
    RynDataDevice d;
    device.Query(&d);
    return d.Get64(RynDataDevice::kFramesWaiting);
}

void BM_Playout(benchmark::State& state)
{
    const bool realtime = state.range(0) != 0, hog = state.range(1) != 0;
    const int index = int(state.range(2));
    const Case& c = kCases[index];
    const std::string movie = TheSetting().Movie(index);
    if (movie.empty())
        return state.SkipWithError("ffmpeg could not make the movie");
    setenv("ZAV_REALTIME", realtime ? "auto" : "off", 1);
    if (!c.tmpfs)
        DropFromMemory(movie);
    const int frames = FramesOf(c);
    const zavsim::ZAVSimRaster raster = RasterOf(c);

    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    if (!registry.Attach() || !registry.Find(0, &entry))
        return state.SkipWithError("no simulated board");
    std::unique_ptr<ZAVSimBoard> board = ZAVSimBoard::Attach(entry.id, nullptr);
    if (!board || !board->SetClockControlled(false))
        return state.SkipWithError("no board clock");
    const int format = ZAVVideoFormat(c.width, c.height, c.rate, c.scale,
                                      uint8_t(c.interlaced ? 1 : 0), 0)
                           .GetIndex();
    RynDevice2Vrd device;
    RynDataDevice record;
    record.SetType64(RynDataDevice::kBoardIndex, 0);
    record.SetType64(RynDataDevice::kSignature, kZoRa);
    record.SetType64(RynDataDevice::kDirection, RynDataDevice::kOutput);
    record.SetType64(RynDataDevice::kTransfer, 13);
    record.SetType64(RynDataDevice::kVideoFormat, format);
    device.Set(&record);
    if (device.Open(uint8_t(1)) != 0)
        return state.SkipWithError("board did not open");
    RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
    device.Write(&configure);
    RynClip clip;
    RynDataFile file;
    RynPath path(movie.c_str());
    file.SetTypePath(RynDataFile::kPath, &path);
    file.SetType64(RynDataFile::kRead, 1);
    const char* reads = std::getenv("ZAV_BENCH_PLAYOUT_READS");
    const bool cached = reads && std::string(reads) == "cached";
    file.SetType64(RynDataFile::kUnbuffered, cached ? 0 : 1);
    clip.Set(&file);
    if (clip.Open() != 0)
        return state.SkipWithError("clip did not open");
    NullCanvas canvas;
    Tally tally;
    int64_t engineDropped = 0;
    double convertMs = 0;
    int64_t shown = 0;
    double seconds = 0, pipeline = 0, preview = 0, gui = 0, screen = 0, guiWaits = 0, screenWaits = 0, work = 0,
           faults = 0, loadBefore = 0, loadAfter = 0;
    std::string scheduling;
    unsigned pool = 0;
    double ffCpu = 0, ffWall = 0;
    bool ffOk = false;
    for (auto _ : state) {
        EnginePlayback engine;
        engine.AttachLib(&device, 1);
        engine.AttachLib(&clip, 2);
        engine.AttachLib(&canvas, 6);
        RynDataFramework request;
        request.SetType64(RynDataFramework::kVideoOn, 1);
        request.SetType64(RynDataFramework::kAudioOn, 1);
        request.SetType64(RynDataFramework::kDesktopDisplay, 1);
        request.SetType64(RynDataFramework::kMarkIn, 0);
        request.SetType64(RynDataFramework::kMarkOut, frames - 1);
        request.SetType64(RynDataFramework::kMediaIn, 0);
        request.SetType64(RynDataFramework::kMediaOut, frames);
        engine.Set(&request);
        if (engine.Open() != 0)
            return state.SkipWithError("engine did not open");
        if (device.GetVideoFormat() != format)
            return state.SkipWithError("the board does not play this format");
        pool = engine.poolFrames();
        RynDataControl go(RynDataControl::kCommand, RynDataControl::kSeekFromStart);
        go.SetType64(RynDataControl::kArgument, 0);
        engine.Write(&go);
        for (int i = 0; i < 3000 && Queued(device) < 1 && engine.currentPosition() != 0; ++i)
            ZAVTime::Sleep(1);
        // As after loading a clip in ingestdesk: the pool gets its memory
        // before play is asked for.
        for (int i = 0; i < 600 && !engine.poolWarm(); ++i)
            ZAVTime::Sleep(50);
        ZAVTime::Sleep(300);
        // From the still of frame 0 on: what the board showed before is gone.
        OutputWatch watch(*board, raster);
        ZAVTime::Sleep(100);
        loadBefore = LoadAverage1();
        std::unique_ptr<CpuHog> hogs;
        if (hog) {
            hogs.reset(new CpuHog);
            ZAVTime::Sleep(500);
        }
        PeerConversion peer(c.width, c.height);
        peer.Start();
        const int64_t shown0 = canvas.shown.load();
        const auto before = ThreadStatsByName();
        const int64_t work0 = ZAVSimBoard::WorkCpuNs();
        const double t0 = Now();
        RynDataControl play(RynDataControl::kCommand, RynDataControl::kLoopPlay);
        play.SetType64(RynDataControl::kSpeed, 100);
        engine.Write(&play);
        const double limit = 3.0 * frames * double(c.scale) / double(c.rate) + 20.0;
        ZAVTime::Sleep(100);
        while (engine.isPlaying() && Now() - t0 < limit)
            ZAVTime::Sleep(20);
        seconds = Now() - t0;
        const auto used = ThreadStatsSince(before, ThreadStatsByName());
        peer.Stop();
        convertMs = peer.MedianMs();
        shown = canvas.shown.load() - shown0;
        work = double(ZAVSimBoard::WorkCpuNs() - work0) * 1e-9;
        scheduling = SchedulingOf("zav-pb-xfer") + ", read thread " + SchedulingOf("zav-pb-read");
        ZAVTime::Sleep(300);
        watch.Stop();
        if (hog)
            ffOk = FfmpegDecode(movie, &ffCpu, &ffWall);
        hogs.reset();
        if (!hog)
            ffOk = FfmpegDecode(movie, &ffCpu, &ffWall);
        loadAfter = LoadAverage1();
        RynDataFrameworkStatus status;
        engine.Query(&status);
        engineDropped = status.Get64(RynDataFrameworkStatus::kDroppedFrames);
        engine.Close();
        tally = Count(watch.counters, frames);
        if (const char* trace = std::getenv("ZAV_BENCH_PLAYOUT_TRACE")) {
            FILE* f = std::fopen(trace, "a");
            for (int64_t v : watch.counters)
                std::fprintf(f, "%lld ", (long long)v);
            std::fprintf(f, "\n");
            for (const auto& kv : used)
                std::fprintf(f, "%s %.3f s %.0f faults %.0f waits\n", kv.first.c_str(), kv.second.cpuSeconds,
                             kv.second.minorFaults, kv.second.waits);
            std::fclose(f);
        }
        pipeline = CpuOfPrefix(used, "zav-pb-read") + CpuOfPrefix(used, "zav-pb-modify") +
                   CpuOfPrefix(used, "zav-pb-xfer") - work;
        gui = CpuOfPrefix(used, "zav-pb-gui");
        screen = CpuOfPrefix(used, "zav-pb-screen");
        preview = gui + screen;
        auto waitsOf = [&](const char* name) {
            auto it = used.find(name);
            return it == used.end() ? 0.0 : it->second.waits;
        };
        guiWaits = waitsOf("zav-pb-gui");
        screenWaits = waitsOf("zav-pb-screen");
        auto xfer = used.find("zav-pb-xfer");
        faults = xfer == used.end() ? 0 : xfer->second.minorFaults;
        state.SetIterationTime(seconds);
    }
    device.Close();
    clip.Close();
    const double copyMs = MemcpyMs(size_t(raster.rowBytes) * raster.height);
    const double perFrame = 1000.0 / frames;
    state.counters["offered"] = frames;
    state.counters["played"] = double(tally.played);
    state.counters["repeated"] = double(tally.repeated);
    state.counters["dropped"] = double(tally.dropped);
    state.counters["engine_dropped"] = double(engineDropped);
    state.counters["pipeline_ms"] = pipeline * perFrame;
    state.counters["pipeline_x_memcpy"] = pipeline * perFrame / copyMs;
    state.counters["preview_ms"] = preview * perFrame;
    state.counters["gui_ms"] = gui * perFrame;
    state.counters["screen_ms"] = screen * perFrame;
    state.counters["gui_waits"] = guiWaits / frames;
    state.counters["screen_waits"] = screenWaits / frames;
    state.counters["convert1_ms"] = convertMs;
    state.counters["previews"] = double(shown);
    state.counters["gui_ms_a_preview"] = shown > 0 ? gui * 1000.0 / double(shown) : -1;
    state.counters["board_ms"] = work * perFrame;
    state.counters["memcpy_ms"] = copyMs;
    state.counters["xfer_faults"] = faults / frames;
    state.counters["ffmpeg_ms"] = ffOk ? ffCpu * perFrame : -1;
    state.counters["ffmpeg_fps"] = ffOk ? frames / ffWall : -1;
    state.counters["load"] = loadBefore;
    std::printf("%s %s %s %s: offered %d played %lld repeated %lld dropped %lld (unread %lld, engine %lld) in %.1f s;"
                " per frame: pipeline %.2f ms (%.2fx memcpy %.2f), preview %.2f (%.2fx one-thread conversion %.2f;"
                " GUI thread %.2f, %.1f waits, screen thread %.2f, %.1f waits; %lld previews shown, GUI thread %.2f ms"
                " a preview),"
                " board %.2f, transfer faults %.1f;"
                " ffmpeg decode %.2f ms/frame %.0f fps; pool %u frames; transfer thread %s; load %.1f -> %.1f\n",
                c.name, hog ? "hog" : "idle", realtime ? "rt" : "nort", cached ? "cached" : "direct", frames, (long long)tally.played,
                (long long)tally.repeated, (long long)tally.dropped, (long long)tally.unread, (long long)engineDropped,
                seconds, pipeline * perFrame, pipeline * perFrame / copyMs, copyMs, preview * perFrame,
                preview * perFrame / convertMs, convertMs, gui * perFrame, guiWaits / frames, screen * perFrame,
                screenWaits / frames, (long long)shown, shown > 0 ? gui * 1000.0 / double(shown) : -1.0,
                work * perFrame, faults / frames,
                ffOk ? ffCpu * perFrame : -1.0, ffOk ? frames / ffWall : -1.0,
                pool, scheduling.c_str(), loadBefore, loadAfter);
    std::fflush(stdout);
    // The movie goes once its format's last case ran.
    if (hog && realtime)
        TheSetting().DropMovie();
}
BENCHMARK(BM_Playout)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})   // each format's four runs together
    ->ArgNames({"rt", "hog", "case"})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
