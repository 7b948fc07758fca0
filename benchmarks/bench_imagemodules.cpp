// The image modules on 1080p frames, as the engines call them once a frame:
// the image conversion module (BGRA to '2vuy' in BT.709, '2vuy' to BGRA,
// BGRA to 10-bit RGB, 'v210' to BGRA) and the scaler (1920x1080 into
// 1280x720), each with the image primitives loaded and with our own code
// only, beside libyuv doing the same conversion or scale on one thread.
// The viewer's preview (a 960x540 'BGRA' picture of a 1080i, 1080p or
// 2160p frame, from the first field when interlaced): the one-pass preview
// on one thread and the two-step road it replaced (the whole frame
// converted, then scaled), beside one conversion of the whole frame to BGRA
// on one thread (our row converter over the frame's rows) and libyuv's
// UYVYToARGB then ARGBScale (bilinear) for '2vuy'. CPU time is what counts
// here: the two-step road runs on several threads.
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/converters/PixelConverters.h"
#include "media/processing/image/PreviewScaler.h"
#include "media/processing/image/RynDataScale.h"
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

// The preview cases: source format, size, field mode.
struct PreviewCase {
    const char* format;
    int width, height;
    int64_t field;
};
const PreviewCase kPreviews[] = {{"v210", 1920, 1080, 1}, {"2vuy", 1920, 1080, 1}, {"v210", 1920, 1080, 0},
                                 {"v210", 3840, 2160, 0}, {"2vuy", 3840, 2160, 0}};

uint32_t CodeOf(const char* s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

void Label(benchmark::State& st, const PreviewCase& c)
{
    st.SetLabel(std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                (c.field ? "i" : "p") + " to 960x540");
}

// Sources: one frame over and over (in the cache), or a frame out of 24
// in turn (out of it, as a captured or played frame is: the pools hold
// about a second of frames).
constexpr int kColdFrames = 24;

void PreviewOnePass(benchmark::State& st)
{
    const PreviewCase& c = kPreviews[st.range(0)];
    const int frames = st.range(1) ? kColdFrames : 1;
    std::vector<RynDataVideoImage> src(frames);
    for (auto& s : src) {
        Fill(s, CodeOf(c.format), c.width, c.height);
        s.SetType64(RynDataVideoImage::kFieldMode, c.field);
    }
    RynDataVideoImage dst;
    PreviewScaler preview;
    int i = 0;
    for (auto _ : st) {
        dst.SetType64(RynDataVideoImage::kWidth, 960);
        dst.SetType64(RynDataVideoImage::kHeight, 540);
        benchmark::DoNotOptimize(preview.Scale(&src[i], &dst));
        i = (i + 1) % frames;
    }
    Label(st, c);
}

void PreviewTwoStep(benchmark::State& st)
{
    const PreviewCase& c = kPreviews[st.range(0)];
    UsePrimitives(true);
    RynImageConv conv;
    RynImageScale scaler;
    conv.Open();
    scaler.Open();
    RynDataScale request;
    request.SetType64(RynDataScale::kKeepFieldMode, 1);
    request.SetType64(RynDataScale::kKeepBottomUp, 1);
    request.SetType64(RynDataScale::kSingleField, 1);
    scaler.Set(&request);
    RynDataVideoImage src, full, dst;
    Fill(src, CodeOf(c.format), c.width, c.height);
    src.SetType64(RynDataVideoImage::kFieldMode, c.field);
    for (auto _ : st) {
        full.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
        conv.Do(&src, &full);
        dst.SetType64(RynDataVideoImage::kWidth, 960);
        dst.SetType64(RynDataVideoImage::kHeight, 540);
        benchmark::DoNotOptimize(scaler.Do(&full, &dst));
    }
    conv.Close();
    scaler.Close();
    Label(st, c);
}

// One conversion of the whole frame to BGRA on one thread: the row
// converter called for every row.
void PreviewPeerConversion(benchmark::State& st)
{
    const PreviewCase& c = kPreviews[st.range(0)];
    SSE_Initialize();
    const bool v210 = std::string(c.format) == "v210";
    const SSE_RowConverter row = v210 ? SSE_v210_709_To_BGRA8 : SSE_CbYCrY8_601_To_BGRA8;
    const unsigned srcRow = RynFourcc(CodeOf(c.format)).GetLineBytes(unsigned(c.width));
    const int frames = st.range(1) ? kColdFrames : 1;
    std::vector<std::vector<uint8_t>> src(frames, RandomBytes(size_t(srcRow) * c.height));
    std::vector<uint8_t> dst(size_t(4) * c.width * c.height);
    int i = 0;
    for (auto _ : st) {
        for (int y = 0; y < c.height; ++y)
            row(dst.data() + size_t(4) * c.width * y, src[i].data() + size_t(srcRow) * y, c.width);
        i = (i + 1) % frames;
    }
    Label(st, c);
}

void PreviewLibyuv(benchmark::State& st)
{
    const PreviewCase& c = kPreviews[st.range(0)];
    const int rows = c.field ? c.height / 2 : c.height, step = c.field ? 2 : 1;
    const auto src = RandomBytes(size_t(2) * c.width * c.height);
    std::vector<uint8_t> full(size_t(4) * c.width * rows), dst(size_t(4) * 960 * 540);
    for (auto _ : st) {
        libyuv::UYVYToARGB(src.data(), 2 * c.width * step, full.data(), 4 * c.width, c.width, rows);
        libyuv::ARGBScale(full.data(), 4 * c.width, c.width, rows, dst.data(), 4 * 960, 960, 540,
                          libyuv::kFilterBilinear);
    }
    Label(st, c);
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
BENCHMARK(PreviewOnePass)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->ArgNames({"case", "cold"})->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewTwoStep)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewPeerConversion)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->ArgNames({"case", "cold"})->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewLibyuv)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
