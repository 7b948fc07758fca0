// The image modules on 1080p frames, as the engines call them once a frame:
// the image conversion module (BGRA to '2vuy' in BT.709, '2vuy' to BGRA,
// BGRA to 10-bit RGB, 'v210' to BGRA) and the scaler (1920x1080 into
// 1280x720), each with the image primitives loaded and with our own code
// only, beside libyuv doing the same conversion or scale on one thread.
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynImageConv.h"
#include "media/processing/image/RynImageScale.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

std::vector<uint8_t> RandomBytes(size_t n)
{
    std::vector<uint8_t> b(n);
    std::mt19937 rng(1);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

void Fill(RynDataVideoImage& image, uint32_t code, int w, int h)
{
    const unsigned row = RynFourcc(code).GetLineBytes(static_cast<unsigned>(w));
    image.SetType64(RynDataVideoImage::kPixelFormat, code);
    image.SetType64(RynDataVideoImage::kWidth, w);
    image.SetType64(RynDataVideoImage::kHeight, h);
    image.SetType64(RynDataVideoImage::kRowBytes, row);
    image.SetType64(RynDataVideoImage::kPixelBytes, int64_t(row) * h);
    int64_t a = 0;
    image.QueryType64(RynDataVideoImage::kPixelAddress, &a);
    const auto bytes = RandomBytes(size_t(row) * h);
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(a)), bytes.data(), bytes.size());
}

// Points the library search at the built primitives, or at nothing.
void UsePrimitives(bool on)
{
    if (on)
        setenv("ZAV_LIBRARY_DIR", IMAGEPRIMS_DIR, 1);
    else
        setenv("ZAV_LIBRARY_DIR", "/nonexistent-image-primitives", 1);
}

void Convert(benchmark::State& st, const char* from, const char* to, bool prims)
{
    UsePrimitives(prims);
    RynImageConv conv;
    conv.Open();
    if ((conv.primitives != nullptr) != prims) {
        st.SkipWithError("image primitives not as asked");
        return;
    }
    RynDataVideoImage src, dst;
    char f[5], t[5];
    std::memcpy(f, from, 5);
    std::memcpy(t, to, 5);
    Fill(src, F(f), kW, kH);
    dst.SetType64(RynDataVideoImage::kPixelFormat, F(t));
    for (auto _ : st)
        benchmark::DoNotOptimize(conv.Do(&src, &dst));
    conv.Close();
}

void Scale(benchmark::State& st, bool prims)
{
    UsePrimitives(prims);
    RynImageScale scaler;
    scaler.Open();
    RynDataVideoImage src, dst;
    Fill(src, F("BGRA"), kW, kH);
    dst.SetType64(RynDataVideoImage::kWidth, 1280);
    dst.SetType64(RynDataVideoImage::kHeight, 720);
    for (auto _ : st)
        benchmark::DoNotOptimize(scaler.Do(&src, &dst));
    scaler.Close();
}

void YuvArgbToUyvy(benchmark::State& st)
{
    const auto src = RandomBytes(size_t(4) * kW * kH);
    std::vector<uint8_t> dst(size_t(2) * kW * kH);
    for (auto _ : st)
        libyuv::ARGBToUYVY(src.data(), 4 * kW, dst.data(), 2 * kW, kW, kH);
}

void YuvUyvyToArgb(benchmark::State& st)
{
    const auto src = RandomBytes(size_t(2) * kW * kH);
    std::vector<uint8_t> dst(size_t(4) * kW * kH);
    for (auto _ : st)
        libyuv::UYVYToARGB(src.data(), 2 * kW, dst.data(), 4 * kW, kW, kH);
}

void YuvScale(benchmark::State& st)
{
    const auto src = RandomBytes(size_t(4) * kW * kH);
    std::vector<uint8_t> dst(size_t(4) * 1280 * 720);
    for (auto _ : st)
        libyuv::ARGBScale(src.data(), 4 * kW, kW, kH, dst.data(), 4 * 1280, 1280, 720, libyuv::kFilterBilinear);
}

}  // namespace

#define MS ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK_CAPTURE(Convert, BGRA_to_2vuy_prims, "BGRA", "2vuy", true) MS;
BENCHMARK_CAPTURE(Convert, BGRA_to_2vuy_own, "BGRA", "2vuy", false) MS;
BENCHMARK(YuvArgbToUyvy) MS;
BENCHMARK_CAPTURE(Convert, 2vuy_to_BGRA_prims, "2vuy", "BGRA", true) MS;
BENCHMARK_CAPTURE(Convert, 2vuy_to_BGRA_own, "2vuy", "BGRA", false) MS;
BENCHMARK(YuvUyvyToArgb) MS;
BENCHMARK_CAPTURE(Convert, BGRA_to_R10k_own, "BGRA", "R10k", false) MS;
BENCHMARK_CAPTURE(Convert, v210_to_BGRA_prims, "v210", "BGRA", true) MS;
BENCHMARK_CAPTURE(Convert, v210_to_BGRA_own, "v210", "BGRA", false) MS;
BENCHMARK_CAPTURE(Scale, 1080_to_720_prims, true) MS;
BENCHMARK_CAPTURE(Scale, 1080_to_720_own, false) MS;
BENCHMARK(YuvScale) MS;
