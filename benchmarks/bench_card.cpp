// Cost of the card's accessors as programs call them on every frame: one
// generated field accessor (which also asks whether multi-format mode is on),
// the composed video-format read and an input-format detection.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace {

struct Boards {
    Boards() {
        setenv("ZAV_SIMBOARD_PREFIX", ("zavbenchcard." + std::to_string(getpid()) + ".").c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Velmar88", 1);
    }
    ~Boards() { ZAVSimBoardRegistry::DestroyAll(); }
};

Boards& TheBoards() {
    static Boards b;
    return b;
}

void BM_GetStandard(benchmark::State& state) {
    TheBoards();
    CVRDCard card(0);
    if (!card.IsOpen()) return state.SkipWithError("no board");
    VRDStandard s;
    for (auto _ : state) benchmark::DoNotOptimize(card.GetStandard(s, 3));
}
BENCHMARK(BM_GetStandard);

void BM_GetVideoFormat(benchmark::State& state) {
    TheBoards();
    CVRDCard card(0);
    if (!card.IsOpen()) return state.SkipWithError("no board");
    card.SetVideoFormat(VRD_FORMAT_1080p_2500);
    VRDVideoFormat f;
    for (auto _ : state) benchmark::DoNotOptimize(card.GetVideoFormat(f, 0));
}
BENCHMARK(BM_GetVideoFormat);

void BM_GetSDIInputVideoFormat(benchmark::State& state) {
    TheBoards();
    CVRDCard card(0);
    if (!card.IsOpen()) return state.SkipWithError("no board");
    VRDSimPresentSDIInput(0, 5, VRD_FORMAT_1080p_5994_B);
    for (auto _ : state) benchmark::DoNotOptimize(card.GetSDIInputVideoFormat(5, true));
}
BENCHMARK(BM_GetSDIInputVideoFormat);

}  // namespace
