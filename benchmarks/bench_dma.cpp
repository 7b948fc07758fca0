// Throughput of frame DMA and of Ringflow transfers on the simulated board,
// for 1080p (8-bit 4:2:2) and UHD (10-bit 4:2:2) frames, against memcpy of
// the same bytes: what the board adds on top of the copy itself. memcpy
// runs twice. BM_MemcpyCached copies between the same two buffers (both in
// the cache at 1080, as the frame DMA calls copy into one frame buffer).
// BM_MemcpyUncachedFrame copies into or out of the next frame of a ring too
// large for the cache, the host buffer staying the same: the job of a ring
// transfer, whose card frame was last touched by the board (a DMA engine
// on a real card) a ring's turn earlier and is no longer cached. It is the
// peer of the ring transfers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/common/ZAVCacheSize.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimInputSignals.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace {

struct Boards {
    Boards() {
        setenv("ZAV_SIMBOARD_PREFIX", ("zavbenchdma." + std::to_string(getpid()) + ".").c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4", 1);
        VRDInstallSimBoardModels();
    }
    ~Boards() { ZAVSimBoardRegistry::DestroyAll(); }
};

Boards& TheBoards() {
    static Boards b;
    return b;
}

// Frame sizes: 1920x1080 at 2 bytes a pixel, 3840x2160 v210 (5120 x 2 bytes a row).
uint32_t FrameBytes(int64_t uhd) { return uhd ? 10240u * 2160u : 3840u * 1080u; }

void Configure(CVRDCard& card, bool uhd) {
    card.SetVideoFormat(uhd ? VRD_FORMAT_4x1920x1080p_2997 : VRD_FORMAT_1080p_2997);
    card.SetFrameBufferFormat(0, uhd ? VRD_FBF_10BIT_YCBCR : VRD_FBF_8BIT_YCBCR);
}

void BM_MemcpyCached(benchmark::State& state) {
    const uint32_t bytes = FrameBytes(state.range(0));
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// memcpy into (to != 0) or out of the next frame of a ring in turn. The ring
// holds at least twice the last-level cache (and four frames), so that each
// frame has left the cache when its turn comes again.
void BM_MemcpyUncachedFrame(benchmark::State& state) {
    const uint32_t bytes = FrameBytes(state.range(0));
    const bool into = state.range(1) != 0;
    constexpr int kLeastFrames = 4;
    const int64_t cacheFrames = 2 * ZAVCacheSize::LastLevelBytes() / bytes + 1;
    const int frames = static_cast<int>(std::max<int64_t>(kLeastFrames, cacheFrames));
    std::vector<uint8_t> one(bytes, 1), ring(size_t(bytes) * frames, 2);
    int i = 0;
    for (auto _ : state) {
        uint8_t* frame = ring.data() + size_t(bytes) * i;
        if (into) std::memcpy(frame, one.data(), bytes);
        else std::memcpy(one.data(), frame, bytes);
        benchmark::ClobberMemory();
        i = (i + 1) % frames;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["ring_frames"] = frames;
}

void BM_DMAWriteFrame(benchmark::State& state) {
    TheBoards();
    CVRDCard card(0);
    if (!card.IsOpen()) return state.SkipWithError("no board");
    Configure(card, state.range(0) != 0);
    const uint32_t bytes = FrameBytes(state.range(0));
    std::vector<uint8_t> frame(bytes, 7);
    for (auto _ : state) card.DMAWriteFrame(1, 1, frame.data(), bytes, true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_DMAReadFrame(benchmark::State& state) {
    TheBoards();
    CVRDCard card(0);
    if (!card.IsOpen()) return state.SkipWithError("no board");
    Configure(card, state.range(0) != 0);
    const uint32_t bytes = FrameBytes(state.range(0));
    std::vector<uint8_t> frame(bytes);
    for (auto _ : state) card.DMAReadFrame(1, 1, frame.data(), bytes, true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// Playout transfers into an output ring; the board clock is stepped one frame
// between transfers (outside the timing) so the ring never fills.
void BM_RingflowTransferOut(benchmark::State& state) {
    TheBoards();
    CVRDCard card(0);
    if (!card.IsOpen()) return state.SkipWithError("no board");
    Configure(card, state.range(0) != 0);
    std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, nullptr);
    if (!board || !board->SetClockControlled(true)) return state.SkipWithError("no board clock");
    card.SetMode(0, 0);
    if (!card.RingflowInitForOutput(0, 4, 8, 0, 1) || !card.RingflowStart(0)) return state.SkipWithError("no ring");
    const uint32_t bytes = FrameBytes(state.range(0));
    std::vector<uint8_t> frame(bytes, 3);
    VRDRingflowTransferMsg x;
    x.SetVideoBuffer(frame.data(), bytes);
    for (auto _ : state) {
        while (!card.RingflowTransfer(0, x)) {
            state.PauseTiming();
            board->AdvanceFrames(0, 1);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    card.RingflowStop(0, true);
}

// Capture transfers from an input ring of the generated signal; drawing the
// pictures (the board's work when the clock steps) is outside the timing.
void BM_RingflowTransferIn(benchmark::State& state) {
    TheBoards();
    CVRDCard card(0);
    if (!card.IsOpen()) return state.SkipWithError("no board");
    Configure(card, state.range(0) != 0);
    std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, nullptr);
    if (!board || !board->SetClockControlled(true)) return state.SkipWithError("no board clock");
    card.SetMode(0, 1);
    if (!card.RingflowInitForInput(0, 4, 8, 0, 1) || !card.RingflowStart(0)) return state.SkipWithError("no ring");
    const uint32_t bytes = FrameBytes(state.range(0));
    std::vector<uint8_t> frame(bytes);
    VRDRingflowTransferMsg x;
    x.SetVideoBuffer(frame.data(), bytes);
    VRDRingflowStatusMsg status;
    for (auto _ : state) {
        while (!card.RingflowTransfer(0, x)) {
            state.PauseTiming();
            board->AdvanceFrames(0, 1);
            card.RingflowGetStatus(0, status);  // the board draws the frame here
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    card.RingflowStop(0, true);
}

}  // namespace

BENCHMARK(BM_MemcpyCached)->Arg(0)->Arg(1)->ArgName("uhd");
BENCHMARK(BM_MemcpyUncachedFrame)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"uhd", "to"});
BENCHMARK(BM_DMAWriteFrame)->Arg(0)->Arg(1)->ArgName("uhd");
BENCHMARK(BM_DMAReadFrame)->Arg(0)->Arg(1)->ArgName("uhd");
BENCHMARK(BM_RingflowTransferOut)->Arg(0)->Arg(1)->ArgName("uhd");
BENCHMARK(BM_RingflowTransferIn)->Arg(0)->Arg(1)->ArgName("uhd");
BENCHMARK_MAIN();
