// Cost of one driver call on the simulated board (register read and write,
// a whole-frame DMA), as every program pays it through the driver boundary.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "sdk/src/CVRDWinDriverInterface.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace {

struct Boards {
    Boards() {
        setenv("ZAV_SIMBOARD_PREFIX", ("zavbench." + std::to_string(getpid()) + ".").c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4", 1);
    }
    ~Boards() { ZAVSimBoardRegistry::DestroyAll(); }
};

Boards& TheBoards() {
    static Boards b;
    return b;
}

void BM_ReadRegister(benchmark::State& state) {
    TheBoards();
    CVRDWinDriverInterface card;
    if (!card.Open(0, false, BOARDTYPE_VRD, nullptr)) {
        state.SkipWithError("no board");
        return;
    }
    uint32_t v = 0;
    for (auto _ : state) {
        card.ReadRegister(50, v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ReadRegister);

void BM_WriteRegisterField(benchmark::State& state) {
    TheBoards();
    CVRDWinDriverInterface card;
    if (!card.Open(0, false, BOARDTYPE_VRD, nullptr)) {
        state.SkipWithError("no board");
        return;
    }
    uint32_t i = 0;
    for (auto _ : state) card.WriteRegister(100, ++i, 0x700, 8);
}
BENCHMARK(BM_WriteRegisterField);

void BM_DmaFrame(benchmark::State& state) {
    TheBoards();
    CVRDWinDriverInterface card;
    if (!card.Open(0, false, BOARDTYPE_VRD, nullptr)) {
        state.SkipWithError("no board");
        return;
    }
    std::vector<uint8_t> frame(1920 * 1080 * 2, 0x80);
    for (auto _ : state) card.DmaTransfer(1, state.range(0) != 0, 2, frame.data(), 0, uint32_t(frame.size()), true);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_DmaFrame)->Arg(0)->Arg(1);

}  // namespace
