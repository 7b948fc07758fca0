// Sustained playout of the playback engine: a v210 movie (1080p and UHD,
// made by ffmpeg) read by the clip module and played through the card
// module to a simulated board whose clock is stepped as soon as a frame
// waits in the card, so the figure is what the engine can feed, with the
// preview drawn into a 960x540 canvas or off. Beside it, ffmpeg decoding the
// same file to raw 4:2:2 (the upper bound a user would compare with).
#include <benchmark/benchmark.h>

#include "base/common/ZAVTime.h"
#include "ingestdesk/engines/EnginePlayback.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynIo.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFramework.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"

#include <chrono>
#include <thread>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFrames = 48;

struct Setting {
    Setting()
    {
        const std::string tag = std::to_string(getpid());
        setenv("ZAV_SIMBOARD_PREFIX", ("zavbenchplay." + tag + ".").c_str(), 1);
        setenv("ZAV_SHM_PREFIX", ("zavbenchplay" + tag).c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4 serial=ZT4-0001; velmar88", 1);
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
        ZAVSimBoardRegistry::DestroyAll();
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
    // The movie of that height, made once.
    std::string Movie(int height)
    {
        const std::string path = dir + "/clip" + std::to_string(height) + ".mov";
        if (made[height])
            return path;
        const int width = height == 2160 ? 3840 : 1920;
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                                std::to_string(height) +
                                ":rate=30000/1001 -f lavfi -i sine=frequency=1000:sample_rate=48000 -t " +
                                std::to_string(kFrames * 1001 / 30000.0) +
                                " -map 0:v -map 1:a -c:v v210 -c:a pcm_s24le -ac 2 '" + path + "'";
        made[height] = std::system(cmd.c_str()) == 0;
        return made[height] ? path : std::string();
    }
    std::string dir;
    std::map<int, bool> made;
};

Setting& TheSetting()
{
    static Setting s;
    return s;
}

// A canvas of 960x540 that takes every preview and keeps none.
class NullCanvas : public RynIo {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataWindow"))
            return 3;
        data->SetType64(2, 960);
        data->SetType64(3, 540);
        return 0;
    }
    int Write(RynData*) override { return 0; }
};

int64_t Queued(RynDevice2Vrd& device)
{
    RynDataDevice d;
    device.Query(&d);
    return d.Get64(10);
}

void BM_EnginePlayout(benchmark::State& state)
{
    const int height = static_cast<int>(state.range(0));
    const bool preview = state.range(1) != 0;
    const std::string movie = TheSetting().Movie(height);
    if (movie.empty())
        return state.SkipWithError("ffmpeg could not make the movie");
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    if (!registry.Attach() || !registry.Find(0, &entry))
        return state.SkipWithError("no simulated board");
    std::unique_ptr<ZAVSimBoard> board = ZAVSimBoard::Attach(entry.id, nullptr);
    if (!board || !board->SetClockControlled(true))
        return state.SkipWithError("no stepped clock");
    RynDevice2Vrd device;
    RynDataDevice record;
    record.SetType64(1, 0);
    record.SetType64(3, 0x5A6F5261);
    record.SetType64(4, 1);
    record.SetType64(5, 13);
    record.SetType64(7, ZAVVideoFormat(height == 2160 ? 3840 : 1920, height, 30000, 1001, 0, 0).GetIndex());
    device.Set(&record);
    if (device.Open(uint8_t(1)) != 0)
        return state.SkipWithError("board did not open");
    RynDataControl configure(1, 34);
    device.Write(&configure);
    RynClip clip;
    RynDataFile file;
    RynPath path(movie.c_str());
    file.SetTypePath(1, &path);
    file.SetType64(3, 1);
    clip.Set(&file);
    if (clip.Open() != 0)
        return state.SkipWithError("clip did not open");
    NullCanvas canvas;
    EnginePlayback engine;
    engine.AttachLib(&device, 1);
    engine.AttachLib(&clip, 2);
    engine.AttachLib(&canvas, 6);
    RynDataFramework request;
    request.SetType64(9, preview ? 1 : 0);
    request.SetType64(13, 0);
    request.SetType64(18, 0);
    request.SetType64(19, kFrames - 1);
    request.SetType64(20, 0);
    request.SetType64(21, kFrames);
    engine.Set(&request);
    if (engine.Open() != 0)
        return state.SkipWithError("engine did not open");
    if (ZAVVideoFormat(device.GetVideoFormat()).GetHeight() != height)
        return state.SkipWithError("the board does not play this format");
    int64_t played = 0;
    for (auto _ : state) {
        RynDataControl go(1, 1);
        go.SetType64(2, 0);
        engine.Write(&go);
        for (int i = 0; i < 2000 && Queued(device) < 1; ++i)
            ZAVTime::Sleep(1);
        board->AdvanceFrames(0, 1);
        RynDataControl play(1, 8);
        play.SetType64(4, 100);
        engine.Write(&play);
        // Each frame is put out as soon as it waits in the card.
        while (engine.isPlaying()) {
            if (Queued(device) >= 1) {
                board->AdvanceFrames(0, 1);
                ++played;
            } else {
                std::this_thread::yield();
            }
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
    engine.Close();
    device.Close();
}
BENCHMARK(BM_EnginePlayout)
    ->ArgsProduct({{1080, 2160}, {0, 1}})
    ->ArgNames({"lines", "preview"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// ffmpeg reading the same movie to raw 4:2:2, as a user would run it.
void BM_FfmpegDecodeToRaw(benchmark::State& state)
{
    const int height = static_cast<int>(state.range(0));
    const std::string movie = TheSetting().Movie(height);
    if (movie.empty())
        return state.SkipWithError("ffmpeg could not make the movie");
    const std::string cmd = "ffmpeg -v error -i '" + movie + "' -f rawvideo -pix_fmt uyvy422 -y /dev/null";
    int64_t frames = 0;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0)
            return state.SkipWithError("ffmpeg failed");
        frames += kFrames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegDecodeToRaw)
    ->Arg(1080)
    ->Arg(2160)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
