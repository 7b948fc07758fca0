// CPU time the capture source spends per frame, beside what a user would
// otherwise pay at least: one memcpy of the frame; and the time starting four
// sources takes, against a frame period (16.7 ms at 59.94). The source runs
// in this process on a simulated board whose clock the benchmark steps;
// process CPU time counts the capture thread and the board's drawing of the
// live input.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "plugins/streaming/wcsource/VRDWirecastFrameGrabber.h"
#include "plugins/streaming/zwccommon/ZWCResampler.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimInputSignals.h"

namespace {

struct Frames {
    std::atomic<uint64_t> count{0};
    static void OnVideo(void* c, const WCVideoFrameDescriptor*) { static_cast<Frames*>(c)->count++; }
    static void OnAudio(void*, const WCAudioBlockDescriptor*) {}
};

void Capture(benchmark::State& state, int32_t inputFormat, bool fourK) {
    static int run = 0;
    const std::string tag = std::to_string(getpid()) + "." + std::to_string(run++);
    setenv("ZAV_SIMBOARD_PREFIX", ("zavbenchwc." + tag + ".").c_str(), 1);
    setenv("ZAV_SHM_PREFIX", ("zavbenchwc" + tag).c_str(), 1);
    setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4", 1);
    char folder[] = "/tmp/zavbenchwc.XXXXXX";
    setenv("ZAV_USER_DATA_DIR", mkdtemp(folder), 1);
    for (uint32_t i = 0; i < (fourK ? 4u : 1u); ++i)
        VRDSimPresentSDIInput(0, i, static_cast<VRDVideoFormat>(inputFormat));
    std::string error;
    auto board = ZAVSimInputSignals::OpenBoard(0, &error);
    if (!board || !board->SetClockControlled(true)) return state.SkipWithError("no board");
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    scanner.GetDeviceInfo(0, info);
    const std::string name = DeviceNameFromIdentifier(info.name);
    {
        VRDWirecastFrameGrabber grabber(name, 0, 0, fourK ? "fourk1" : "sdi1", fourK);
        grabber.StartSource();
        if (!grabber.IsStarted()) return state.SkipWithError("source did not start");
        Frames frames;
        grabber.SetAudioCallback(&Frames::OnAudio, &frames);
        grabber.SetVideoCallback(&Frames::OnVideo, &frames);
        board->AdvanceFrames(0, 1);
        for (auto _ : state) {
            const uint64_t before = frames.count;
            board->AdvanceFrames(0, 1);
            while (frames.count == before) usleep(50);
        }
        state.SetItemsProcessed(state.iterations());
        grabber.StopSource();
    }
    board.reset();
    ZAVSimBoardRegistry::DestroyAll();
    std::filesystem::remove_all(folder);
}

void BM_Capture1080p5994(benchmark::State& state) { Capture(state, 24, false); }
BENCHMARK(BM_Capture1080p5994)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_CaptureUHDp50(benchmark::State& state) { Capture(state, 23, true); }
BENCHMARK(BM_CaptureUHDp50)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Starting the four sources of a board whose SDI connectors turn round, as
// initialisation does on the host's GUI thread: claim, routing, format,
// audio and Ringflow set-up, and the threads' start (and stop, untimed).
void BM_StartFourSources(benchmark::State& state) {
    static int run = 0;
    const std::string tag = std::to_string(getpid()) + ".s" + std::to_string(run++);
    setenv("ZAV_SIMBOARD_PREFIX", ("zavbenchwc." + tag + ".").c_str(), 1);
    setenv("ZAV_SHM_PREFIX", ("zavbenchwc" + tag).c_str(), 1);
    setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4", 1);
    char folder[] = "/tmp/zavbenchwc.XXXXXX";
    setenv("ZAV_USER_DATA_DIR", mkdtemp(folder), 1);
    for (uint32_t i = 0; i < 4; ++i) VRDSimPresentSDIInput(0, i, static_cast<VRDVideoFormat>(24));
    // The board's clock stands still: the simulated rings capture (and draw)
    // nothing while the sources start, so only the start itself is timed.
    std::string error;
    auto board = ZAVSimInputSignals::OpenBoard(0, &error);
    if (!board || !board->SetClockControlled(true)) return state.SkipWithError("no board");
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    if (!scanner.GetDeviceInfo(0, info)) return state.SkipWithError("no board");
    const std::string name = DeviceNameFromIdentifier(info.name);
    WriteDefaultSettings(static_cast<uint32_t>(info.deviceID), name, "");
    for (auto _ : state) {
        std::vector<std::unique_ptr<VRDWirecastFrameGrabber>> sources;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < 4; ++i) {
            sources.push_back(std::make_unique<VRDWirecastFrameGrabber>(name, 0, i, "sdi" + std::to_string(i + 1), false));
            sources.back()->StartSource();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (auto& s : sources) s->StopSource();
    }
    state.SetItemsProcessed(state.iterations() * 4);
    board.reset();
    ZAVSimBoardRegistry::DestroyAll();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StartFourSources)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_MemcpyFrame(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
// 1080p and UHD, 8-bit 4:2:2.
BENCHMARK(BM_MemcpyFrame)->Arg(1920 * 1080 * 2)->Arg(3840 * 2160 * 2)->Unit(benchmark::kMillisecond);

void BM_ResampleStereoBlock(benchmark::State& state) {
    std::vector<int16_t> left(1600), right(1600), out(2940);
    for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = static_cast<int16_t>(i * 37);
    for (auto _ : state) {
        ResampleCubic(left.data(), out.data(), 0, 1600, 1600, 1470, 2);
        ResampleCubic(right.data(), out.data() + 1, 0, 1600, 1600, 1470, 2);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ResampleStereoBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
