// Capture of the simulated board's live 2160p59.94 input as v210 into a
// movie, ten seconds in real time (the board's own clock), through the whole
// engine pipeline. Reported: frames written, frames dropped (the engine's
// status), and the file's write rate, beside dd's sequential write rate
// (1 GiB, fdatasync) on the same disk. The folder is ZAV_BENCH_DIR, else the
// current folder. No fixed numbers: these are measurements.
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
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t kZoRa = 0x5A6F5261;

std::string BenchDir()
{
    const char* d = std::getenv("ZAV_BENCH_DIR");
    return d && *d ? d : ".";
}

// This process's own boards and persistence folders.
struct Environment {
    std::string prefix, dir;
    Environment()
    {
        prefix = "zavcapbench" + std::to_string(getpid());
        setenv("ZAV_SIMBOARD_PREFIX", (prefix + ".").c_str(), 1);
        setenv("ZAV_SHM_PREFIX", prefix.c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4 serial=ZT4-0001; velmar88", 1);
        std::string pattern = BenchDir() + "/zavcapbench.XXXXXX";
        dir = mkdtemp(&pattern[0]) ? pattern : "/tmp";
        setenv("ZAV_USER_DATA_DIR", (dir + "/user").c_str(), 1);
        setenv("ZAV_COMMON_DATA_DIR", (dir + "/common").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/xdgconfig").c_str(), 1);
        VRDInstallSimBoardModels();
        InstallMovieFileFactories();
    }
    ~Environment()
    {
        ZAVSimBoardRegistry::DestroyAll();
        if (DIR* d = opendir("/dev/shm")) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.compare(0, prefix.size() + 1, prefix + ".") == 0)
                    shm_unlink(("/" + name).c_str());
            }
            closedir(d);
        }
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

int64_t Status(EngineCapture& e, int key)
{
    RynDataFrameworkStatus s;
    e.Query(&s);
    return s.Get64(key);
}

void BM_Capture2160p5994V210ToMovie(benchmark::State& state)
{
    Environment env;
    const int format = ZAVVideoFormat(3840, 2160, 60000, 1001, 0, 0).GetIndex();
    const std::string path = env.dir + "/capture.mov";
    for (auto _ : state) {
        std::unique_ptr<RynDevice2Vrd> device(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(1, 0);
        record.SetType64(3, kZoRa);
        record.SetType64(4, 2);
        record.SetType64(5, 13);
        record.SetType64(6, 1);   // v210
        record.SetType64(7, format);
        device->Set(&record);
        if (device->Open(uint8_t(1)) != 0) {
            state.SkipWithError("device did not open");
            return;
        }
        RynDataControl configure(1, 34);
        device->Write(&configure);

        RynClip clip;
        RynDataFile file;
        RynPath p(path.c_str());
        file.SetTypePath(1, &p);
        file.SetType64(2, 1);
        clip.Set(&file);
        RynDataClip use;
        use.SetType64(2, 1);
        use.SetType64(3, 1);
        clip.Set(&use);
        RynDataMedia media;
        media.SetType64(2, RynFourcc::Code("v210"));
        media.SetType64(13, 3840);
        media.SetType64(14, 2160);
        media.SetTypeTimeBase(6, ZAVTimeBase(60000, 1001));
        media.SetTypeAudioBase(7, ZAVAudioBase(48000, 3, 16, 0, 0, 1));
        clip.Set(&media);
        if (clip.Open() != 0) {
            state.SkipWithError("clip did not open");
            return;
        }
        EngineCapture engine;
        engine.AttachLib(device.get(), 1);
        engine.AttachLib(&clip, 2);
        engine.Set(&media);
        engine.Open();
        const int64_t frames = 600;   // ten seconds at 59.94
        RynDataControl start(1, 13);
        start.SetType64(2, -1);
        start.SetType64(3, frames);
        start.SetType64(13, 3);   // no preview while capturing
        const auto t0 = std::chrono::steady_clock::now();
        engine.Write(&start);
        while (Status(engine, 8) < frames && Status(engine, 9) != 1 &&
               std::chrono::steady_clock::now() - t0 < std::chrono::seconds(40))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const int64_t written = Status(engine, 8), dropped = Status(engine, 1);
        RynDataControl stop(1, 12);
        engine.Write(&stop);
        engine.Close();
        clip.Close();
        device->Close();
        struct stat st {};
        stat(path.c_str(), &st);
        state.counters["frames_written"] = double(written);
        state.counters["frames_dropped"] = double(dropped);
        state.counters["seconds"] = seconds;
        state.counters["write_MBps"] = double(st.st_size) / 1e6 / seconds;
        std::remove(path.c_str());
    }
}
BENCHMARK(BM_Capture2160p5994V210ToMovie)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// dd's sequential write of 1 GiB with a final fdatasync, on the same disk.
void BM_DdSequentialWrite(benchmark::State& state)
{
    const std::string path = BenchDir() + "/zavcapbench_dd." + std::to_string(getpid());
    for (auto _ : state) {
        const std::string cmd = "dd if=/dev/zero of='" + path +
                                "' bs=8M count=128 conv=fdatasync 2>&1 | tail -1";
        FILE* p = popen(cmd.c_str(), "r");
        char line[512] = {};
        if (!p || !fgets(line, sizeof line, p)) {
            state.SkipWithError("dd failed");
            if (p)
                pclose(p);
            break;
        }
        pclose(p);
        // "... copied, 1.23 s, 872 MB/s"
        double seconds = 0;
        if (const char* c = std::strstr(line, "copied, "))
            seconds = std::atof(c + 8);
        state.counters["write_MBps"] = seconds > 0 ? 1073.741824 / seconds : 0;
        std::remove(path.c_str());
    }
}
BENCHMARK(BM_DdSequentialWrite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
