// Capture of the simulated board's live input as v210 into a movie, in real
// time on the board's own clock, through the whole engine pipeline (no
// preview). Cases: 60 s of 1080i29.97 and 30 s of 1080p59.94 into a movie in
// ZAV_BENCH_DIR, 5 s of 2160p59.94 into a movie in tmpfs (/dev/shm); each
// on an idle machine and with a CPU hog on every core at normal priority
// that the case starts and stops itself, with and without real-time
// scheduling (ZAV_REALTIME). Files are deleted after each case.
//
// Reported per case: frames offered (the board's frames from the file's
// first to its last, by the pictures' own counters), written and dropped
// (counted from the counters in the file, read back through ffmpeg), the
// engine's own dropped count, CPU per frame (ms) of the process, of the DMA
// thread (the simulated board's per-frame work, which a real board does
// itself, plus the DMA copy), of the threads behind it (conversion, writing,
// ring moves), of our pipeline (the threads behind the DMA plus one memcpy
// for the DMA copy), of the board's picture drawing alone (measured apart),
// and of a memcpy of the frame (warm and cold); the floor of writing the
// same bytes (plain write(2) of each frame into a fresh file in the same
// folder, under the same load) and our pipeline's CPU above it; the written
// rate and the load average.
// Beside them: memcpy of a frame, that plain write alone, ffmpeg writing
// the same raw v210 stream from a pipe to the same folder (its CPU per
// frame and rate), and fio's sequential O_DIRECT write rate on the same
// folder.
//
// ZAV_BENCH_CAPTURE_SCALE (default 1) scales every case's length, for quick
// trial runs.
#include "ingestdesk/engines/EngineCapture.h"

#include "media/core/RynBuffer.h"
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
#include "media/formats/movie/MovieFileFactories.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimPicture.h"

#include "CpuHog.h"
#include "ThreadStats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BoardEnvironment.h"
#include "RealtimeCases.h"

namespace {

using benchcases::BenchDir;
using benchcases::RasterOf;
using benchcases::kZoRa;
using Case = benchcases::RealtimeCase;
const auto& kCases = benchcases::kRealtimeCases;

std::string FolderOf(const Case& c)
{
    return c.tmpfs ? std::string("/dev/shm") : BenchDir();
}

double Scale()
{
    const char* s = std::getenv("ZAV_BENCH_CAPTURE_SCALE");
    const double v = s && *s ? std::atof(s) : 1.0;
    return v > 0 ? v : 1.0;
}

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

uint64_t V210Bytes(int32_t width, int32_t height)
{
    return uint64_t(RynFourcc(RynFourcc::Code("v210")).GetLineBytes(uint32_t(width))) * uint64_t(height);
}


// Voluntary context switches (each a sleep and a wake-up) of this process's
// threads by name, from /proc.
std::map<std::string, double> SleepsByName()
{
    std::map<std::string, double> sleeps;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return sleeps;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
        std::string line, name;
        double count = 0;
        while (std::getline(status, line)) {
            if (line.compare(0, 5, "Name:") == 0)
                name = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0)
                count = std::atof(line.c_str() + 24);
        }
        sleeps[name] += count;
    }
    closedir(d);
    return sleeps;
}

int64_t Status(EngineCapture& e, int key)
{
    RynDataFrameworkStatus s;
    e.Query(&s);
    return s.Get64(key);
}

// The board's frame counter of every picture in the movie, read from its
// bar code in ffmpeg's decode of the top lines (not from our reader).
std::vector<int64_t> FileCounters(const std::string& movie, int32_t width)
{
    std::vector<int64_t> counters;
    const std::string cmd = "ffmpeg -v error -i '" + movie + "' -map 0:v:0 -vf crop=" + std::to_string(width) +
                            ":64:0:0 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return counters;
    zavsim::ZAVSimRaster r{};
    r.width = uint32_t(width);
    r.height = 64;
    r.rowBytes = r.width * 3;
    r.pixelFormat = VRD_FBF_24BIT_RGB;
    r.frameBytes = r.rowBytes * r.height;
    std::vector<uint8_t> frame(r.frameBytes);
    while (fread(frame.data(), 1, frame.size(), p) == frame.size()) {
        uint32_t count = 0;
        counters.push_back(ZAVSimPicture::ReadCounter(r, frame.data(), frame.size(), &count) ? int64_t(count) : -1);
    }
    pclose(p);
    return counters;
}

// CPU seconds of the board's drawing of one frame of the case (the picture
// with its counter), which the simulated board does inside our DMA thread.
double BoardDrawSeconds(const Case& c)
{
    const zavsim::ZAVSimRaster r = RasterOf(c);
    std::vector<uint8_t> out(r.frameBytes);
    ZAVSimPicture::Draw(r, 0, out.data(), out.size());   // warm
    const int n = 10;
    const double t0 = ThreadCpuSeconds();
    for (int i = 1; i <= n; ++i)
        ZAVSimPicture::Draw(r, uint64_t(i), out.data(), out.size());
    return (ThreadCpuSeconds() - t0) / n;
}

double MemcpySeconds(uint64_t bytes)
{
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    std::memcpy(b.data(), a.data(), bytes);   // warm
    const int n = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        a[size_t(i)] = uint8_t(i);
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

// A memcpy of one frame among 16 source and 16 destination frames, which
// the cache does not hold (the capture's one copy, from the board's ring
// into the next pool frame, is such a copy).
double MemcpyColdSeconds(uint64_t bytes)
{
    constexpr size_t kFrames = 16;
    std::vector<std::vector<uint8_t>> from(kFrames, std::vector<uint8_t>(bytes, 1));
    std::vector<std::vector<uint8_t>> to(kFrames, std::vector<uint8_t>(bytes, 2));
    const int n = 32;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        std::memcpy(to[size_t(i) % kFrames].data(), from[size_t(i + 7) % kFrames].data(), bytes);
        benchmark::DoNotOptimize(to[size_t(i) % kFrames].data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

// The floor any writer of the stream pays to the file system: the frame's
// bytes written with one write(2) per frame, frame after frame, into a fresh
// file in the case's folder, the CPU of the writing thread per frame (the
// final fsync and the unlink not counted). Buffered (what most writers do),
// and opened O_DIRECT where the folder takes it (what our capture does);
// both from one frame of the same memory the capture's pool uses (warm, so
// the floor is if anything low). One second of frames, at least 30.
struct WriteFloor {
    double buffered = 0, direct = 0;   // CPU seconds per frame; 0: not measured
    double Floor() const { return direct > 0 && direct < buffered ? direct : buffered; }
};

double WriteSecondsPerFrame(const std::string& path, bool direct, const uint8_t* frame, uint64_t bytes, int frames)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (direct ? O_DIRECT : 0), 0644);
    if (fd < 0)
        return 0;
    const double t0 = ThreadCpuSeconds();
    bool whole = true;
    for (int i = 0; i < frames && whole; ++i)
        whole = write(fd, frame, bytes) == ssize_t(bytes);
    const double cpu = ThreadCpuSeconds() - t0;
    fsync(fd);
    close(fd);
    std::remove(path.c_str());
    return whole ? cpu / frames : 0;
}

WriteFloor MeasureWriteFloor(const Case& c)
{
    const uint64_t bytes = V210Bytes(c.width, c.height);
    RynBuffer frame{uint32_t(bytes)};
    WriteFloor floor;
    if (!frame.data)
        return floor;
    const zavsim::ZAVSimRaster r = RasterOf(c);
    ZAVSimPicture::Draw(r, 7, frame.data, bytes);
    const int frames = std::max(30, int(double(c.rate) / double(c.scale) + 0.5));
    const std::string path = FolderOf(c) + "/zavcapbench_write_" + std::to_string(getpid());
    floor.buffered = WriteSecondsPerFrame(path, false, frame.data, bytes, frames);
    // Direct writes need whole 4,096-byte blocks (both v210 frames are).
    if (bytes % 4096 == 0)
        floor.direct = WriteSecondsPerFrame(path, true, frame.data, bytes, frames);
    return floor;
}

void BM_Capture(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const bool hog = state.range(1) != 0;
    const bool realtime = state.range(2) != 0;
    if (realtime)
        unsetenv("ZAV_REALTIME");
    else
        setenv("ZAV_REALTIME", "off", 1);
    BoardEnvironment env("zavcapbench", "Tolvan4 serial=ZT4-0001; velmar88");
    const int format = ZAVVideoFormat(c.width, c.height, c.rate, c.scale, c.interlaced ? 1 : 0, 0).GetIndex();
    const std::string path = FolderOf(c) + "/zavcapbench_" + std::to_string(getpid()) + ".mov";
    const int64_t frames = int64_t(c.seconds * Scale() * double(c.rate) / double(c.scale) + 0.5);
    const uint64_t frameBytes = V210Bytes(c.width, c.height);
    const double drawSeconds = BoardDrawSeconds(c);
    const double memcpySeconds = MemcpySeconds(frameBytes);
    const double memcpyColdSeconds = MemcpyColdSeconds(frameBytes);
    for (auto _ : state) {
        const double load = LoadAverage1();
        std::unique_ptr<RynDevice2Vrd> device(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, kZoRa);
        record.SetType64(RynDataDevice::kDirection, RynDataDevice::kInput);
        record.SetType64(RynDataDevice::kTransfer, 13);
        record.SetType64(RynDataDevice::kPixelFormat, 1);   // v210
        record.SetType64(RynDataDevice::kVideoFormat, format);
        device->Set(&record);
        if (device->Open(uint8_t(1)) != 0) {
            state.SkipWithError("device did not open");
            return;
        }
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
        media.SetType64(RynDataMedia::kFieldMode, c.interlaced ? 2 : 0);
        media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 3, 16, 0, 0, 1));
        clip.Set(&media);
        if (clip.Open() != 0) {
            state.SkipWithError("clip did not open");
            return;
        }
        std::unique_ptr<CpuHog> hogs;
        if (hog)
            hogs.reset(new CpuHog);
        // Under the same load as the capture (the hog runs), before the
        // engine's pool and the movie take their memory.
        const WriteFloor floor = MeasureWriteFloor(c);
        int64_t written = 0, engineDropped = 0;
        double seconds = 0, cpu = 0;
        std::map<std::string, ThreadStats> threads0, threads;
        std::map<std::string, double> sleeps0, sleeps;
        {
            EngineCapture engine;
            engine.AttachLib(device.get(), 1);
            engine.AttachLib(&clip, 2);
            engine.Set(&media);
            engine.Open();
            // As an operator's capture starts some time after the viewer
            // opened: the pool's buffers have their memory by then.
            for (int w = 0; w < 600 && !engine.poolReady(); ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
            start.SetType64(RynDataControl::kArgument, -1);
            start.SetType64(RynDataControl::kArgument2, frames);
            start.SetType64(RynDataControl::kArgument13, 3);   // no preview while capturing
            const double cpu0 = ProcessCpuSeconds();
            threads0 = ThreadStatsByName();
            sleeps0 = SleepsByName();
            const auto t0 = std::chrono::steady_clock::now();
            engine.Write(&start);
            const auto limit = std::chrono::duration<double>(c.seconds * Scale() * 3 + 20);
            while (Status(engine, RynDataFrameworkStatus::kPosition) < frames &&
                   std::chrono::steady_clock::now() - t0 < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            cpu = ProcessCpuSeconds() - cpu0;
            threads = ThreadStatsByName();
            sleeps = SleepsByName();
            written = Status(engine, RynDataFrameworkStatus::kPosition);
            engineDropped = engine.losses().dropped;
            RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
            engine.Write(&stop);
            engine.Close();
        }
        if (hogs)
            hogs->Stop();
        clip.Close();
        device->Close();
        struct stat st {};
        stat(path.c_str(), &st);
        const std::vector<int64_t> counters = FileCounters(path, c.width);
        std::remove(path.c_str());
        int64_t unreadable = 0;
        for (int64_t v : counters)
            unreadable += v < 0 ? 1 : 0;
        const int64_t offered = counters.size() >= 2 && counters.front() >= 0 && counters.back() >= 0
                                    ? counters.back() - counters.front() + 1
                                    : int64_t(counters.size());
        const double perFrame = written > 0 ? cpu / double(written) : 0;
        auto threadPerFrame = [&](const char* name) {
            return written > 0 ? (threads[name].cpuSeconds - threads0[name].cpuSeconds) / double(written) : 0;
        };
        // The DMA thread runs the simulated board's work for each frame
        // (drawing the picture, tones, captions) and the DMA copy; a real
        // board does the former itself, so our pipeline's share of that
        // thread is counted as one memcpy of the frame. The rest of the
        // pipeline is the other engine threads as measured.
        const double dma = threadPerFrame("zav-cap-dma");
        const double behind = threadPerFrame("zav-cap-write") + threadPerFrame("zav-cap-modify") +
                              threadPerFrame("zav-cap-gui");
        const double pipeline = std::min(dma, memcpySeconds) + behind;
        double wakes = 0;
        for (const char* name : {"zav-cap-write", "zav-cap-modify", "zav-cap-gui"})
            wakes += sleeps[name] - sleeps0[name];
        state.counters["load1"] = load;
        state.counters["offered"] = double(offered);
        state.counters["written"] = double(counters.size());
        state.counters["dropped"] = double(offered - int64_t(counters.size()));
        state.counters["unreadable"] = double(unreadable);
        state.counters["engine_dropped"] = double(engineDropped);
        state.counters["cpu_ms_frame"] = 1e3 * perFrame;
        state.counters["board_draw_ms"] = 1e3 * drawSeconds;
        state.counters["dma_thread_ms"] = 1e3 * dma;
        state.counters["behind_dma_ms"] = 1e3 * behind;
        state.counters["pipeline_ms"] = 1e3 * pipeline;
        state.counters["behind_wakes"] = written > 0 ? wakes / double(written) : 0;
        state.counters["memcpy_ms"] = 1e3 * memcpySeconds;
        state.counters["pipeline_x_memcpy"] = memcpySeconds > 0 ? pipeline / memcpySeconds : 0;
        state.counters["memcpy_cold_ms"] = 1e3 * memcpyColdSeconds;
        state.counters["pipeline_x_cold"] = memcpyColdSeconds > 0 ? pipeline / memcpyColdSeconds : 0;
        // The file system's own cost of taking the bytes, which no writer
        // avoids, and what our pipeline spends above it.
        state.counters["plain_write_ms"] = 1e3 * floor.buffered;
        state.counters["direct_write_ms"] = 1e3 * floor.direct;
        state.counters["write_floor_ms"] = 1e3 * floor.Floor();
        state.counters["above_write_ms"] = 1e3 * (pipeline - floor.Floor());
        state.counters["above_write_x_cold"] =
            memcpyColdSeconds > 0 ? (pipeline - floor.Floor()) / memcpyColdSeconds : 0;
        state.counters["write_MBps"] = seconds > 0 ? double(st.st_size) / 1e6 / seconds : 0;
    }
    state.SetLabel(std::string(c.name) + (hog ? " hog" : " idle") + (realtime ? " rt" : " no-rt"));
}
BENCHMARK(BM_Capture)
    ->ArgNames({"case", "hog", "rt"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({2, 0, 1})
    ->Args({2, 1, 1})
    ->Args({2, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A memcpy of one frame of the case, warmed.
void BM_MemcpyFrame(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const uint64_t bytes = V210Bytes(c.width, c.height);
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    std::memcpy(b.data(), a.data(), bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetLabel(c.name);
}
BENCHMARK(BM_MemcpyFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// A memcpy of one frame of the case from and into memory the cache does not
// hold, as the capture's one copy is (from the board's ring into the next
// pool frame): 16 source and 16 destination frames in turn (90 MB at 1080,
// 350 MB at 2160p, beyond the 32 MB cache), every frame touched before.
void BM_MemcpyFrameCold(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const uint64_t bytes = V210Bytes(c.width, c.height);
    constexpr size_t kFrames = 16;
    std::vector<std::vector<uint8_t>> from(kFrames, std::vector<uint8_t>(bytes, 1));
    std::vector<std::vector<uint8_t>> to(kFrames, std::vector<uint8_t>(bytes, 2));
    size_t k = 0;
    for (auto _ : state) {
        std::memcpy(to[k].data(), from[(k + 7) % kFrames].data(), bytes);
        benchmark::DoNotOptimize(to[k].data());
        k = (k + 1) % kFrames;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetLabel(c.name);
}
BENCHMARK(BM_MemcpyFrameCold)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// ffmpeg muxing the same raw v210 stream from a pipe into a movie in the
// same folder: its CPU per frame and the rate it wrote at.
void BM_FfmpegRawPipe(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const std::string path = FolderOf(c) + "/zavcapbench_ff_" + std::to_string(getpid()) + ".mov";
    const uint64_t bytes = V210Bytes(c.width, c.height);
    const int64_t frames = int64_t(std::min(c.seconds * Scale(), 5.0) * double(c.rate) / double(c.scale));
    std::vector<uint8_t> frame(bytes);
    const zavsim::ZAVSimRaster r = RasterOf(c);
    ZAVSimPicture::Draw(r, 7, frame.data(), frame.size());
    for (auto _ : state) {
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", c.width, c.height);
        const std::string cmd = "ffmpeg -v error -y -f v210 -video_size " + std::string(size) + " -framerate " +
                                std::to_string(c.rate) + "/" + std::to_string(c.scale) + " -i - -c:v copy '" + path +
                                "'";
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const auto t0 = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "w");
        if (!p) {
            state.SkipWithError("ffmpeg did not start");
            break;
        }
        for (int64_t i = 0; i < frames; ++i)
            if (fwrite(frame.data(), 1, bytes, p) != bytes)
                break;
        const int status = pclose(p);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        getrusage(RUSAGE_CHILDREN, &after);
        auto secs = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
        const double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
        struct stat st {};
        stat(path.c_str(), &st);
        std::remove(path.c_str());
        if (status != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        state.counters["frames"] = double(frames);
        state.counters["cpu_ms_frame"] = 1e3 * cpu / double(frames);
        state.counters["write_MBps"] = double(st.st_size) / 1e6 / seconds;
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_FfmpegRawPipe)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The floor of writing the stream (see MeasureWriteFloor): plain write(2)
// of the frame's bytes, frame after frame, into a fresh file in the folder
// of the case; CPU per frame, buffered and direct.
void BM_PlainWrite(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    for (auto _ : state) {
        const WriteFloor floor = MeasureWriteFloor(c);
        state.counters["plain_write_ms"] = 1e3 * floor.buffered;
        state.counters["direct_write_ms"] = 1e3 * floor.direct;
    }
    state.SetLabel(std::string(c.name) + " " + FolderOf(c));
}
BENCHMARK(BM_PlainWrite)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// fio's sequential O_DIRECT write rate on the folder of the case (8 MiB
// blocks, 2 GiB, fsync at the end); tmpfs takes no O_DIRECT, so buffered there.
void BM_FioSequentialWrite(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const std::string dir = FolderOf(c);
    for (auto _ : state) {
        const std::string cmd = "fio --name=zavcapbench" + std::to_string(getpid()) + " --directory='" + dir +
                                "' --rw=write --bs=8M --size=2G --ioengine=psync --end_fsync=1 --unlink=1 --direct=" +
                                (c.tmpfs ? "0" : "1") + " --output-format=json 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        if (!p || pclose(p) != 0) {
            state.SkipWithError("fio failed (is it installed?)");
            break;
        }
        const size_t w = out.find("\"write\" : {");
        const size_t bw = w == std::string::npos ? w : out.find("\"bw_bytes\"", w);
        if (bw == std::string::npos) {
            state.SkipWithError("no rate in fio's answer");
            break;
        }
        state.counters["write_MBps"] = std::atof(out.c_str() + out.find(':', bw) + 1) / 1e6;
    }
    state.SetLabel(dir);
}
BENCHMARK(BM_FioSequentialWrite)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
