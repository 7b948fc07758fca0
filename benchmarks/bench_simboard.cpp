// Cost of one driver call on the simulated board (register read and write,
// a whole-frame DMA), as every program pays it through the driver boundary,
// and the board's own work for one frame of its live input (picture with
// moving stripe, counter and digits, time code, sixteen channels of tones,
// captions) at 1080i and 2160p v210, beside a memcpy of the frame: what a
// program that looks at a capture ring pays for the simulated hardware.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimPicture.h"

namespace {

// A register with no function on the board: the field write is all there is.
constexpr uint32_t kScratchRegister = 100;

struct Boards {
    Boards() {
        setenv("ZAV_SIMBOARD_PREFIX", ("zavbench." + std::to_string(getpid()) + ".").c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4", 1);
        VRDInstallSimBoardModels();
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
        card.ReadRegister(kRegDeviceID, v);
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
    for (auto _ : state) card.WriteRegister(kScratchRegister, ++i, 0x700, 8);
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

// A v210 frame of 1080 (interlaced) or 2160 lines.
zavsim::ZAVSimRaster V210Raster(int64_t lines)
{
    zavsim::ZAVSimRaster r{};
    r.width = lines == 2160 ? 3840 : 1920;
    r.height = static_cast<uint32_t>(lines);
    r.rowBytes = r.width / 6 * 16;
    r.pixelFormat = 0;
    r.frameBytes = (r.rowBytes * r.height + 4095) / 4096 * 4096;
    r.interlaced = lines == 1080 ? 1 : 0;
    return r;
}

// The board's work for one frame of its live input: an input ring of four
// frames with audio (sixteen channels) and captions on a stepped clock; each
// step draws the frame, and a transfer without buffers takes it out again
// (no copy), so only the board's drawing is timed.
void BM_BoardLiveInputFrame(benchmark::State& state)
{
    TheBoards();
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    if (!registry.Attach() || !registry.Find(0, &entry))
        return state.SkipWithError("no board");
    std::unique_ptr<ZAVSimBoard> board = ZAVSimBoard::Attach(entry.id, nullptr);
    if (!board || !board->SetClockControlled(true))
        return state.SkipWithError("no board clock");
    board->WriteRegister(RegAud1Control, 1u << 20, 0xFFFFFFFF, 0);  // audio system 1: sixteen channels
    const zavsim::ZAVSimRaster raster = V210Raster(state.range(0));
    constexpr uint32_t kInput1 = 2;
    const uint8_t options[8] = {1, 1, 0, 0, 0, 0, 1, 0};
    if (!board->RingflowCommand(0, kInput1, 0, 3, 0, 1, options, &raster) ||
        !board->RingflowCommand(1, kInput1, 0, 0, 0, 0, options))
        return state.SkipWithError("no ring");
    uint8_t xfer[600] = {};
    const uint32_t size = 600, code = kInput1;
    std::memcpy(xfer + 16, &size, 4);
    std::memcpy(xfer + 584, &code, 4);
    zavsim::RingState ring{};
    for (auto _ : state) {
        board->AdvanceFrames(0, 1);
        board->RingflowStatus(kInput1, &ring);  // the board draws the frame here
        state.PauseTiming();
        while (board->RingflowTransfer(xfer, sizeof xfer)) {
        }
        state.ResumeTiming();
    }
    board->RingflowCommand(9, kInput1, 0, 0, 0, 0, options);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * raster.rowBytes * raster.height);
}
BENCHMARK(BM_BoardLiveInputFrame)->Arg(1080)->Arg(2160)->ArgName("lines");

// The picture drawn whole (the bars copied, then what moves), as the board
// draws a frame that holds no earlier picture of its own.
void BM_BoardPictureWhole(benchmark::State& state)
{
    const zavsim::ZAVSimRaster raster = V210Raster(state.range(0));
    std::vector<uint8_t> frame(raster.frameBytes);
    uint64_t count = 0;
    for (auto _ : state) {
        ZAVSimPicture::Draw(raster, count++, frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * raster.rowBytes * raster.height);
}
BENCHMARK(BM_BoardPictureWhole)->Arg(1080)->Arg(2160)->ArgName("lines");

// What a user compares the board's work with: one memcpy of the frame.
void BM_MemcpyFrame(benchmark::State& state)
{
    const zavsim::ZAVSimRaster raster = V210Raster(state.range(0));
    const size_t bytes = static_cast<size_t>(raster.rowBytes) * raster.height;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyFrame)->Arg(1080)->Arg(2160)->ArgName("lines");

}  // namespace
