// Throughput of the line converters (a whole frame of lines per iteration) and
// of the test-pattern renderer, at 1920x1080 and 3840x2160.
#include "base/common/ZAVLinePacking.h"
#include "base/common/ZAVTestPatternGen.h"
#include "base/common/ZAVVideoBufferUtils.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Working line to pixel format, one frame's worth of lines.
void BM_LineConverter(benchmark::State& state)
{
    // The arguments are read by position, so their order must match ConverterArgs and the names
    // given at registration.
    const int32_t format = int32_t(state.range(0));
    const int32_t width = int32_t(state.range(1)), height = int32_t(state.range(2));
    std::vector<uint16_t> line(ZAVWorkingLineSamples(width));
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = uint16_t(64 + (i * 7) % 876);
    std::vector<uint8_t> out(8 * size_t(width));
    for (auto _ : state)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            // The same input line and output buffer serve every row of the frame. The figure
            // therefore shows the cost of conversion on a small, reused working set and not that
            // of moving a whole frame through memory.
            ConvertYCbCr422LineToPixelFormat(line.data(), out.data(), width, format);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    // Counts bytes of the output format, so formats with different row sizes can show different
    // rates for the same time per frame.
    state.SetBytesProcessed(int64_t(state.iterations()) * RowBytesForPixelFormat(format, width) *
                            height);
}

// Packed 10-bit words back to a working line.
void BM_Unpack10BitWords(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0)), height = int32_t(state.range(1));
    // The row size for format 1 is in bytes and is divided by 4 to get 32-bit words. The content
    // is one repeated word, as only the speed of unpacking matters.
    std::vector<uint32_t> packed(size_t(RowBytesForPixelFormat(1, width)) / 4, 0x1F07C1F0u);
    std::vector<uint16_t> line(ZAVWorkingLineSamples(width));
    for (auto _ : state)
        for (int32_t y = 0; y < height; ++y)
        {
            Unpack10BitWords(packed.data(), line.data(), width);
            benchmark::DoNotOptimize(line.data());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * RowBytesForPixelFormat(1, width) * height);
}

void BM_Resample1920To2048(benchmark::State& state)
{
    const int32_t height = int32_t(state.range(0));
    // Both widths are fixed, so height is the only argument. The input is a flat line at 502.
    std::vector<uint16_t> in(ZAVWorkingLineSamples(1920), 502), out(ZAVWorkingLineSamples(2048));
    for (auto _ : state)
        for (int32_t y = 0; y < height; ++y)
        {
            ResampleYCbCr422Line(in.data(), out.data(), 1920, 2048);
            benchmark::DoNotOptimize(out.data());
        }
    // The rate counts the samples written, two bytes each, and not the 1920-pixel input.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()) * 2 * height);
}

// The generator and the frame live outside the timed loop, so whatever they keep between draws is
// reused by later iterations. The frame's size is read after the loop because it is the draw call
// that fills the vector.
void BM_TestPattern(benchmark::State& state)
{
    const int32_t pattern = int32_t(state.range(0)), format = int32_t(state.range(1));
    const int32_t width = int32_t(state.range(2)), height = int32_t(state.range(3));
    ZAVTestPatternGen gen;
    std::vector<uint8_t> frame;
    for (auto _ : state)
    {
        // A failed draw marks the run as an error, so that no throughput is reported for a frame
        // that was never drawn.
        if (!gen.DrawTestPattern(pattern, width, height, format, frame))
            state.SkipWithError("pattern not drawn");
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

// The 8-bit RGBA line converter with its vector path and as the scalar
// loop alone, side by side (ffmpeg and libyuv doing the comparable 4:2:2
// to BGRA work are in bench_pixelconverters).
void BM_RGBA8Line(benchmark::State& state)
{
    // The first argument chooses the path: nonzero for ConvertYCbCr422LineToRGBA8, 0 for its
    // Reference counterpart. Both get the same input, and the test of the flag sits inside the row
    // loop for both, so it doesn't favour either.
    const bool vector = state.range(0) != 0;
    const int32_t width = int32_t(state.range(1)), height = int32_t(state.range(2));
    std::vector<uint16_t> line(ZAVWorkingLineSamples(width));
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = uint16_t(64 + (i * 7) % 876);
    std::vector<uint8_t> out(4 * size_t(width));
    for (auto _ : state)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            if (vector)
                ConvertYCbCr422LineToRGBA8(line.data(), out.data(), width);
            else
                ConvertYCbCr422LineToRGBA8Reference(line.data(), out.data(), width);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()) * height);
}

// The packing steps after the 16-bit RGBA line, a frame of 16-bit B, G,
// R, A records per iteration (restored untimed, as most pack in place),
// beside memcpy of the same record bytes.
enum Packer
{
    // The numeric values are the benchmark's packer argument. PackerArgs loops from the first name
    // to the last, so new entries belong between them, and the list of numbers beside the
    // registration has to be kept in step.
    kDpxLittle,
    kDpxBig,
    kRGB10,
    kRGB12,
    kSplitLow,
    kRGB48,
    kMemcpy
};
void BM_RecordPacker(benchmark::State& state)
{
    const int packer = int(state.range(0));
    const int32_t width = int32_t(state.range(1)), height = int32_t(state.range(2));
    const size_t rowBytes = 8 * size_t(width), frameBytes = rowBytes * size_t(height);
    std::vector<uint8_t> pristine(frameBytes), frame(frameBytes), out(frameBytes);
    for (size_t i = 0; i < frameBytes; i += 2)
    {
        // i is a byte offset that moves in steps of 2, so each 16-bit sample gets a different
        // multiple of 74, wrapped at 65536.
        const uint16_t v = uint16_t((i * 37) & 0xFFFF);
        std::memcpy(pristine.data() + i, &v, 2);
    }
    for (auto _ : state)
    {
        // Without this restore the second iteration would pack data that is already packed. The
        // timer is stopped because the copy moves as many bytes as the memcpy case and would swamp
        // the figure. The copy is also made for the cases that leave frame unchanged, so all of
        // them start alike.
        state.PauseTiming();
        std::memcpy(frame.data(), pristine.data(), frameBytes);
        state.ResumeTiming();
        for (int32_t y = 0; y < height; ++y)
        {
            uint8_t* row = frame.data() + rowBytes * size_t(y);
            // The first five cases overwrite the row in place; RGB48 and the plain copy write to
            // out. That is why both buffers are handed to DoNotOptimize after the loop.
            switch (packer)
            {
            case kDpxLittle: ZAVLinePacking::PackRGB10ToDPX(row, width, false); break;
            case kDpxBig: ZAVLinePacking::PackRGB10ToDPX(row, width, true); break;
            case kRGB10: PackRGBA16ToRGB10(reinterpret_cast<uint16_t*>(row), width); break;
            case kRGB12: PackRGBA16ToRGB12(reinterpret_cast<uint16_t*>(row), width); break;
            case kSplitLow: ZAVLinePacking::PackRGB10ToSplitLow(row, width); break;
            case kRGB48: ZAVLinePacking::RGBAlpha16ToRGB48(row, out.data() + rowBytes * size_t(y), width); break;
            default: std::memcpy(out.data() + rowBytes * size_t(y), row, rowBytes); break;
            }
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts the 8 input bytes per pixel for each packer, whatever the size of its output, so the
    // rates can be set directly against memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frameBytes));
}

void PackerArgs(benchmark::internal::Benchmark* b)
{
    // Seven packers at two frame sizes make 14 runs.
    for (int packer = kDpxLittle; packer <= kMemcpy; ++packer)
        for (auto raster : {std::pair<int, int>{1920, 1080}, {3840, 2160}})
            b->Args({packer, raster.first, raster.second});
}

void ConverterArgs(benchmark::internal::Benchmark* b)
{
    // A selection of 16 format numbers, each at both frame sizes, which gives 32 runs. A format
    // added here also needs a nonzero row size, or its byte rate would read as zero.
    for (int format : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 16, 17, 21, 24, 26})
        for (auto raster : {std::pair<int, int>{1920, 1080}, {3840, 2160}})
            b->Args({format, raster.first, raster.second});
}

// Four patterns, four formats and two frame sizes give 32 runs. The values are passed in the order
// in which BM_TestPattern reads them.
void PatternArgs(benchmark::internal::Benchmark* b)
{
    // Stored bars, a computed flat frame, the per-line slant ramp and zone plate.
    for (int pattern : {0, 8, 12, 13})
        for (int format : {1, 2, 3, 24})
            for (auto raster : {std::pair<int, int>{1920, 1080}, {3840, 2160}})
                b->Args({pattern, format, raster.first, raster.second});
}
} // namespace

// One iteration is a whole frame, so the time in milliseconds can be held against a frame period,
// about 16.7 ms at 60 frames per second.
BENCHMARK(BM_LineConverter)->Apply(ConverterArgs)->ArgNames({"format", "width", "height"})->Unit(benchmark::kMillisecond);
// The two paths run one after the other at each size, which puts the figures to compare on
// neighbouring lines.
BENCHMARK(BM_RGBA8Line)
    ->Args({1, 1920, 1080})->Args({0, 1920, 1080})->Args({1, 3840, 2160})->Args({0, 3840, 2160})
    ->ArgNames({"vector", "width", "height"})->Unit(benchmark::kMillisecond);
// packer: 0 DPX LE, 1 DPX BE, 2 RGB10, 3 RGB12, 4 split-low, 5 RGB48, 6 memcpy.
BENCHMARK(BM_RecordPacker)->Apply(PackerArgs)->ArgNames({"packer", "width", "height"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack10BitWords)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
// The only argument is the number of lines, 1080.
BENCHMARK(BM_Resample1920To2048)->Arg(1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestPattern)->Apply(PatternArgs)->ArgNames({"pattern", "format", "width", "height"})->Unit(benchmark::kMillisecond);
