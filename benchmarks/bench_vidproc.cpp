// Cost of rendering a test pattern into a host buffer on a simulated
// 1080-line channel, and of building RP-188 words from a frame count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "sdk/src/CRP188.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace {

struct Boards {
    Boards() {
        setenv("ZAV_SIMBOARD_PREFIX", ("zavbenchvp." + std::to_string(getpid()) + ".").c_str(), 1);
        setenv("ZAV_SHM_PREFIX", ("zavbenchvp" + std::to_string(getpid())).c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4", 1);
        VRDInstallSimBoardModels();
    }
    ~Boards() { ZAVSimBoardRegistry::DestroyAll(); }
};

Boards& TheBoards() {
    static Boards b;
    return b;
}

void BM_PatternToBuffer(benchmark::State& state) {
    TheBoards();
    CVRDVidProc card(0);
    if (!card.IsOpen()) {
        state.SkipWithError("no board");
        return;
    }
    card.SetStandard(VRD_STANDARD_1080, 0);
    card.SetFrameGeometry(VRD_FG_1920x1080, 0, 0);
    card.SetTestPatternFrameBufferFormat(static_cast<VRDFrameBufferFormat>(state.range(1)));
    card.SetTestPatternFlipFrames(false);
    std::vector<uint8_t> buffer(1920 * 1080 * 8);
    const uint16_t pattern = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        card.DownloadTestPatternToBuffer(pattern, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// Colour bars (stored), border, slant ramp and zone plate; 10-bit YCbCr and ARGB.
BENCHMARK(BM_PatternToBuffer)->ArgsProduct({{0, 9, 10, 12}, {0, 2}})->Unit(benchmark::kMillisecond);

void BM_RP188FromFrameCount(benchmark::State& state) {
    uint32_t count = 0;
    CRP188 rp;
    for (auto _ : state) {
        rp.SetRP188FromFrameCount(count++, VRD_TCFORMAT_60FPS_DF);
        benchmark::DoNotOptimize(rp.GetLow());
    }
}
BENCHMARK(BM_RP188FromFrameCount);

}  // namespace
