// Per-line cost of the SDK's pixel converters at HD and UHD widths.
#include "sdk/src/VRDPixelConversion.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times each converter on one line of video held in memory: every benchmark allocates its buffers
// and builds its input before the timed loop, then converts that same line once per iteration and
// reports width pixels of work for it. RandomLine makes the 16-bit samples, two per pixel, and
// V210Words sizes the packed buffers. The generator is seeded with the width, so runs at one width
// see identical data, and its samples stay within 4 to 1019, clear of the codes SDI reserves for
// timing at either end of the 10-bit range.
std::vector<uint16_t> RandomLine(uint32_t width)
{
    std::mt19937 rng(width);
    std::vector<uint16_t> line(size_t(width) * 2);
    for (uint16_t& s : line)
        s = uint16_t(4 + rng() % 1016);
    return line;
}

// Rounds the line up to whole groups of 48 pixels, each taking 32 words (128 bytes), so a width
// that is no multiple of 48 still gets a full last group. 1920 gives 40 groups and 1280 words;
// 1921 would give 41 groups and 1312 words.
uint32_t V210Words(uint32_t width)
{
    return (width + 47) / 48 * 32;
}

void BM_Pack16BitYCbCrTo10BitWords(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    const std::vector<uint16_t> line = RandomLine(width);
    std::vector<uint32_t> words(V210Words(width));
    for (auto _ : state) {
        Pack16BitYCbCrTo10BitWords(line.data(), words.data(), width);
        // Makes the output count as used; otherwise the compiler could drop a conversion whose
        // result nobody reads.
        benchmark::DoNotOptimize(words.data());
    }
    // Items are pixels, not samples or words, so the rates of the different converters can be
    // compared directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_Unpack10BitWordsTo16Bit(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    const std::vector<uint16_t> line = RandomLine(width);
    std::vector<uint32_t> words(V210Words(width));
    // Packed once outside the loop, so the unpacker gets realistic words and only its own work is
    // timed.
    Pack16BitYCbCrTo10BitWords(line.data(), words.data(), width);
    // A word holds three 10-bit samples, so this has room for every sample of the padded line:
    // 1280 words give 3840 samples at 1920, exactly two per pixel.
    std::vector<uint16_t> out(size_t(V210Words(width)) * 3);
    for (auto _ : state) {
        Unpack10BitWordsTo16Bit(words.data(), out.data(), width);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_Convert8BitYCbCrTo10BitWords(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    // Every byte is 128, so this input, unlike the random lines, has no variation from sample to
    // sample.
    std::vector<uint8_t> line(size_t(width) * 2, 128);
    std::vector<uint32_t> words(V210Words(width));
    for (auto _ : state) {
        Convert8BitYCbCrTo10BitWords(line.data(), words.data(), width);
        benchmark::DoNotOptimize(words.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_Convert10BitWordsTo8BitYCbCr(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    const std::vector<uint16_t> line = RandomLine(width);
    std::vector<uint32_t> words(V210Words(width));
    Pack16BitYCbCrTo10BitWords(line.data(), words.data(), width);
    // One byte per sample and three samples per word, with the padding of the last group included.
    std::vector<uint8_t> out(size_t(V210Words(width)) * 3);
    for (auto _ : state) {
        Convert10BitWordsTo8BitYCbCr(words.data(), out.data(), width);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_Convert10BitTo8BitComponents(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    const std::vector<uint16_t> line = RandomLine(width);
    // The input here is unpacked, so two bytes per pixel suffice and no group padding is needed.
    std::vector<uint8_t> out(size_t(width) * 2);
    for (auto _ : state) {
        Convert10BitTo8BitComponents(line.data(), out.data(), width);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_PackYCbCr10WordsToDPX(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    std::vector<uint32_t> words(V210Words(width), 0x12345678);
    for (auto _ : state) {
        // Takes a count of words rather than a width, and only one buffer: whatever one pass
        // writes there is the input of the next, so the fill value describes the first pass only.
        PackYCbCr10WordsToDPX(words.data(), uint32_t(words.size()));
        benchmark::DoNotOptimize(words.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_ConvertLineYCbCr10ToRGB10(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    // The second benchmark argument picks the matrix: zero passes false, anything else true.
    const bool rec601 = state.range(1) != 0;
    const std::vector<uint16_t> line = RandomLine(width);
    std::vector<VRDRGB16Pixel> out(width);
    for (auto _ : state) {
        ConvertLineYCbCr10ToRGB10(line.data(), out.data(), width, rec601, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_ConvertLineYCbCr10ToRGB16(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    const std::vector<uint16_t> line = RandomLine(width);
    std::vector<VRDRGB16Pixel> out(width);
    for (auto _ : state) {
        ConvertLineYCbCr10ToRGB16(line.data(), out.data(), width, false, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_ConvertLineYCbCr10ToRGB8(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    const bool rec601 = state.range(1) != 0;
    const std::vector<uint16_t> line = RandomLine(width);
    std::vector<VRDRGB8Pixel> out(width);
    for (auto _ : state) {
        ConvertLineYCbCr10ToRGB8(line.data(), out.data(), width, rec601, true, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_ScaleLineYCbCr16(benchmark::State& state)
{
    const uint32_t width = uint32_t(state.range(0));
    const std::vector<uint16_t> line = RandomLine(width);
    // 1920 grows to 2048 and 3840 to 4096, the same ratio of 16 to 15. Any other width would also
    // go to 4096.
    const uint32_t target = width == 1920 ? 2048 : 4096;
    std::vector<uint16_t> out(size_t(target) * 2);
    for (auto _ : state) {
        ScaleLineYCbCr16(line.data(), out.data(), width, target);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts source pixels, not the larger number written.
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

}  // namespace

BENCHMARK(BM_Pack16BitYCbCrTo10BitWords)->Arg(1920)->Arg(3840);
BENCHMARK(BM_Unpack10BitWordsTo16Bit)->Arg(1920)->Arg(3840);
BENCHMARK(BM_Convert8BitYCbCrTo10BitWords)->Arg(1920)->Arg(3840);
BENCHMARK(BM_Convert10BitWordsTo8BitYCbCr)->Arg(1920)->Arg(3840);
BENCHMARK(BM_Convert10BitTo8BitComponents)->Arg(1920)->Arg(3840);
BENCHMARK(BM_PackYCbCr10WordsToDPX)->Arg(1920)->Arg(3840);
// Each pair is width, then the rec601 switch, which the benchmark reads as range(0) and range(1);
// both must be given.
BENCHMARK(BM_ConvertLineYCbCr10ToRGB10)->Args({1920, 0})->Args({1920, 1})->Args({3840, 0})->Args({3840, 1});
BENCHMARK(BM_ConvertLineYCbCr10ToRGB16)->Arg(1920)->Arg(3840);
BENCHMARK(BM_ConvertLineYCbCr10ToRGB8)->Args({1920, 0})->Args({1920, 1})->Args({3840, 0})->Args({3840, 1});
BENCHMARK(BM_ScaleLineYCbCr16)->Arg(1920)->Arg(3840);
