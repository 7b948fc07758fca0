// Speed of the image primitives the media framework calls, beside libyuv,
// OpenCV and swscale doing the same work on the same frames. Sizes: 1080p
// and 2160p; the resizes go 1080p to 720p and 2160p to 1080p. Our
// primitives and OpenCV run on all cores and again held to one thread;
// libyuv and swscale run on one. The conversion frames are placed as the
// framework's are (on a page; frames of 2 MiB or more on large pages), and
// every conversion row converts one frame untimed first.
#include "base/common/ZAVKernelSet.h"
#include "imageprims/ImagePrims.h"
#include "PageAligned.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libswscale/swscale.h>
}

#include <omp.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

// The kernel set the library runs, by its own rule (its features: AVX2;
// AVX-512 BW with VBMI), in the header of every report: ZAV_KERNEL_SET=avx2
// measures the AVX2 set on a processor with AVX-512.
[[maybe_unused]] const bool kSetNamed = [] {
  // Both features must be present for this to be true: a processor with AVX-512 BW but no VBMI
  // passes false here.
  const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  // A namespace-scope initializer runs before main, so the line is registered before the
  // benchmarks run and the report header is printed.
  benchmark::AddCustomContext("kernel set",
                              ZAVKernelSet::Name(ZAVKernelSet::Choose(__builtin_cpu_supports("avx2"), avx512)));
  // The returned value only gives the constant something to hold. The call above is what matters,
  // hence maybe_unused.
  return true;
}();

// Holds ours (OpenMP) and OpenCV to one thread while it lives, when asked.
class ThreadLimit {
 public:
  // Both counts are read in the initializer list, before the body lowers either, so the destructor
  // has the earlier values to put back.
  explicit ThreadLimit(bool one) : one_(one), omp_(omp_get_max_threads()), cv_(cv::getNumThreads()) {
    if (one_) {
      // OpenMP keeps this setting for the calling thread, so the limit holds for primitives called
      // from the thread that built this object, as the benchmark bodies do.
      omp_set_num_threads(1);
      cv::setNumThreads(1);
    }
  }
  ~ThreadLimit() {
    if (one_) {
      // The rows run one after another in one process. Without this, a row asking for all cores
      // after a one-thread row would still run on one.
      omp_set_num_threads(omp_);
      cv::setNumThreads(cv_);
    }
  }
  // A copy would put the counts back at its own end, lifting the limit while the first object
  // still lives. This also makes Frame and ResizeFrame impossible to copy.
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;

 private:
  bool one_;
  int omp_, cv_;
};

// Buffers for one conversion row, built from the row's arguments (width, height, one_thread). a
// and b hold four bytes a pixel, so the 2- and 3-byte formats fit in their front part: at 1080p,
// 8,294,400 bytes, of which 4:2:2 uses 4,147,200. u and v are quarter-size 4:2:0 planes, 960x540
// at 1080p. w and h must stay declared before the buffers, whose sizes are worked out from them.
struct Frame {
  int w, h;
  SystemFrameBytes a, b, y, u, v;
  ThreadLimit limit;
  explicit Frame(const benchmark::State& st)
      : w(static_cast<int>(st.range(0))), h(static_cast<int>(st.range(1))),
        a(static_cast<size_t>(w) * h * 4), b(static_cast<size_t>(w) * h * 4), y(static_cast<size_t>(w) * h),
        u(static_cast<size_t>(w / 2) * (h / 2)), v(static_cast<size_t>(w / 2) * (h / 2)),
        limit(st.range(2) != 0) {
    // The fixed seed gives every row of one size the same input, so ours and the libraries work on
    // equal bytes. b is left out because the packed conversions only write to it.
    std::mt19937 rng(1);
    for (auto& p : a) p = static_cast<uint8_t>(rng());
    for (auto& p : y) p = static_cast<uint8_t>(rng());
    for (auto& p : u) p = static_cast<uint8_t>(rng());
    for (auto& p : v) p = static_cast<uint8_t>(rng());
  }
  ImpSize size() const { return ImpSize{w, h}; }
};

// One untimed pass of work, then the timed ones, so that no row pays for
// its first touch of the frames or a library's one-time set-up.
template <typename Work>
void warmedLoop(benchmark::State& st, const Work& work) {
  // Timing starts when the loop below begins, so this call is not counted. The library may call a
  // benchmark function several times while it settles the iteration count; each call builds its
  // Frame anew and so needs this pass again.
  work();
  for (auto _ : st) work();
}

void done(benchmark::State& st, const Frame& f) {
  // An item is a pixel, so formats of different byte sizes compare directly: one 1080p pass counts
  // 2,073,600 items.
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(f.w) * f.h);
}

// Third argument: 1 holds ours to one thread (libyuv always runs on one).
#define SIZES                                                                                          \
  ->Args({1920, 1080, 0})->Args({3840, 2160, 0})->Args({1920, 1080, 1})->Args({3840, 2160, 1})      \
  ->ArgNames({"w", "h", "one_thread"})->UseRealTime()->Unit(benchmark::kMillisecond)

// --- channel order --------------------------------------------------------
void Ours_SwapChannels_C3C4(benchmark::State& st) {
  Frame f(st);
  // Bytes 0 and 2 trade places, as in RAWToARGB below: libyuv's RAW is R, G, B in memory and its
  // ARGB is B, G, R, A. Entry 3 lies past the source's channels 0 to 2; 255 is the alpha value,
  // which libyuv also writes.
  const int order[4] = {2, 1, 0, 3};
  // Steps are in bytes and rows are packed without padding: at 1080p, 5760 in and 7680 out.
  warmedLoop(st, [&] { SwapChannels_8u_C3C4R(f.a.data(), f.w * 3, f.b.data(), f.w * 4, f.size(), order, 255); });
  done(st, f);
}
void Libyuv_RAWToARGB(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { libyuv::RAWToARGB(f.a.data(), f.w * 3, f.b.data(), f.w * 4, f.w, f.h); });
  done(st, f);
}
void Ours_SwapChannels_C4C3(benchmark::State& st) {
  Frame f(st);
  // Three entries, one for each output channel; the source's fourth byte has no place in the
  // output.
  const int order[3] = {2, 1, 0};
  warmedLoop(st, [&] { SwapChannels_8u_C4C3R(f.a.data(), f.w * 4, f.b.data(), f.w * 3, f.size(), order); });
  done(st, f);
}
void Libyuv_ARGBToRAW(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { libyuv::ARGBToRAW(f.a.data(), f.w * 4, f.b.data(), f.w * 3, f.w, f.h); });
  done(st, f);
}
void Ours_SwapChannels_C3(benchmark::State& st) {
  Frame f(st);
  const int order[3] = {2, 1, 0};
  warmedLoop(st, [&] { SwapChannels_8u_C3R(f.a.data(), f.w * 3, f.b.data(), f.w * 3, f.size(), order); });
  done(st, f);
}
void Libyuv_RAWToRGB24(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { libyuv::RAWToRGB24(f.a.data(), f.w * 3, f.b.data(), f.w * 3, f.w, f.h); });
  done(st, f);
}
BENCHMARK(Ours_SwapChannels_C3C4) SIZES;
// ThreadLimit does not reach libyuv, so its one_thread 0 and 1 rows do the same work; both are
// kept so that each of our rows has a partner with equal arguments.
BENCHMARK(Libyuv_RAWToARGB) SIZES;
BENCHMARK(Ours_SwapChannels_C4C3) SIZES;
BENCHMARK(Libyuv_ARGBToRAW) SIZES;
BENCHMARK(Ours_SwapChannels_C3) SIZES;
BENCHMARK(Libyuv_RAWToRGB24) SIZES;

// --- 4:2:2 <-> BGRA ------------------------------------------------------
void Ours_YCbCr422ToBGR_C2C4(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { YCbCr422ToBGR_8u_C2C4R(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.size(), 255); });
  done(st, f);
}
void Libyuv_YUY2ToARGB(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { libyuv::YUY2ToARGB(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.w, f.h); });
  done(st, f);
}
void OpenCV_YUY2ToBGRA(benchmark::State& st) {
  Frame f(st);
  // These Mats only wrap the frame's memory and do not own it, so f must outlive them. dst already
  // has the size and type cvtColor produces, so OpenCV writes into f.b and allocates no new image
  // in the loop.
  cv::Mat src(f.h, f.w, CV_8UC2, f.a.data()), dst(f.h, f.w, CV_8UC4, f.b.data());
  warmedLoop(st, [&] { cv::cvtColor(src, dst, cv::COLOR_YUV2BGRA_YUY2); });
  done(st, f);
}
void Ours_CbYCr422ToBGR_C2C4(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { CbYCr422ToBGR_8u_C2C4R(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.size(), 255); });
  done(st, f);
}
void Libyuv_UYVYToARGB(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { libyuv::UYVYToARGB(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.w, f.h); });
  done(st, f);
}
void Ours_BGRToCbYCr422_AC4C2(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { BGRToCbYCr422_8u_AC4C2R(f.a.data(), f.w * 4, f.b.data(), f.w * 2, f.size()); });
  done(st, f);
}
void Libyuv_ARGBToUYVY(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] { libyuv::ARGBToUYVY(f.a.data(), f.w * 4, f.b.data(), f.w * 2, f.w, f.h); });
  done(st, f);
}
void Swscale_BGRAToUYVY(benchmark::State& st) {
  Frame f(st);
  // The context is made once, outside the timed loop, and freed after it, so its set-up is not
  // measured. Source and destination sizes are equal: only the format changes.
  SwsContext* ctx = sws_getContext(f.w, f.h, AV_PIX_FMT_BGRA, f.w, f.h, AV_PIX_FMT_UYVY422, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  const uint8_t* src[1] = {f.a.data()};
  const int ss[1] = {f.w * 4};
  uint8_t* dst[1] = {f.b.data()};
  const int ds[1] = {f.w * 2};
  warmedLoop(st, [&] { sws_scale(ctx, src, ss, 0, f.h, dst, ds); });
  sws_freeContext(ctx);
  done(st, f);
}
BENCHMARK(Ours_YCbCr422ToBGR_C2C4) SIZES;
BENCHMARK(Libyuv_YUY2ToARGB) SIZES;
BENCHMARK(OpenCV_YUY2ToBGRA) SIZES;
BENCHMARK(Ours_CbYCr422ToBGR_C2C4) SIZES;
BENCHMARK(Libyuv_UYVYToARGB) SIZES;
BENCHMARK(Ours_BGRToCbYCr422_AC4C2) SIZES;
BENCHMARK(Libyuv_ARGBToUYVY) SIZES;
BENCHMARK(Swscale_BGRAToUYVY) SIZES;

// --- 4:2:0 <-> 4:2:2 -----------------------------------------------------
void Ours_YCrCb420ToCbYCr422(benchmark::State& st) {
  Frame f(st);
  // Our call takes the planes as Y, Cr, Cb, so v comes before u; libyuv takes u before v. Keep
  // this order, or the two would read chroma differently.
  const uint8_t* planes[3] = {f.y.data(), f.v.data(), f.u.data()};
  int steps[3] = {f.w, f.w / 2, f.w / 2};
  warmedLoop(st, [&] { YCrCb420ToCbYCr422_8u_P3C2R(planes, steps, f.b.data(), f.w * 2, f.size()); });
  done(st, f);
}
void Libyuv_I420ToUYVY(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] {
    libyuv::I420ToUYVY(f.y.data(), f.w, f.u.data(), f.w / 2, f.v.data(), f.w / 2, f.b.data(), f.w * 2, f.w, f.h);
  });
  done(st, f);
}
void Ours_YCbCr422ToYCrCb420(benchmark::State& st) {
  // Here the planes are the output, so their random contents are overwritten. The order is again
  // Y, Cr, Cb, with chroma steps of half the width.
  Frame f(st);
  uint8_t* planes[3] = {f.y.data(), f.v.data(), f.u.data()};
  int steps[3] = {f.w, f.w / 2, f.w / 2};
  warmedLoop(st, [&] { YCbCr422ToYCrCb420_8u_C2P3R(f.a.data(), f.w * 2, planes, steps, f.size()); });
  done(st, f);
}
void Libyuv_YUY2ToI420(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] {
    libyuv::YUY2ToI420(f.a.data(), f.w * 2, f.y.data(), f.w, f.u.data(), f.w / 2, f.v.data(), f.w / 2, f.w, f.h);
  });
  done(st, f);
}
void Ours_CbYCr422ToYCrCb420(benchmark::State& st) {
  Frame f(st);
  uint8_t* planes[3] = {f.y.data(), f.v.data(), f.u.data()};
  int steps[3] = {f.w, f.w / 2, f.w / 2};
  warmedLoop(st, [&] { CbYCr422ToYCrCb420_8u_C2P3R(f.a.data(), f.w * 2, planes, steps, f.size()); });
  done(st, f);
}
void Libyuv_UYVYToI420(benchmark::State& st) {
  Frame f(st);
  warmedLoop(st, [&] {
    libyuv::UYVYToI420(f.a.data(), f.w * 2, f.y.data(), f.w, f.u.data(), f.w / 2, f.v.data(), f.w / 2, f.w, f.h);
  });
  done(st, f);
}
BENCHMARK(Ours_YCrCb420ToCbYCr422) SIZES;
BENCHMARK(Libyuv_I420ToUYVY) SIZES;
BENCHMARK(Ours_YCbCr422ToYCrCb420) SIZES;
BENCHMARK(Libyuv_YUY2ToI420) SIZES;
BENCHMARK(Ours_CbYCr422ToYCrCb420) SIZES;
BENCHMARK(Libyuv_UYVYToI420) SIZES;

// --- resizes --------------------------------------------------------------
// Arguments: source width and height, destination width and height, and
// the threads: 0 all cores (ours through OpenMP, OpenCV through its own
// pool), 1 one thread for both. libyuv always runs on one.
void ResizeArgs(benchmark::internal::Benchmark* b) {
  // Gives four rows for each benchmark: a reduction by 1.5 (1920 to 1280) and one by 2 (3840 to
  // 1920), each on all cores and then on one thread.
  for (int t : {0, 1}) {
    b->Args({1920, 1080, 1280, 720, t});
    b->Args({3840, 2160, 1920, 1080, t});
  }
  // The order of the names must match the argument positions ResizeFrame reads, 0 to 4.
  b->ArgNames({"sw", "sh", "dw", "dh", "one_thread"});
  // Real time is needed for the threaded rows: the default CPU time covers the calling thread and
  // would miss work done by helper threads.
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The resize counterpart of Frame: packed source and destination of bpp bytes a pixel, with the
// thread limit taken from the fifth argument. The sizes must stay declared before the vectors,
// which are sized from them.
struct ResizeFrame {
  int sw, sh, dw, dh;
  std::vector<uint8_t> src, dst;
  ThreadLimit limit;
  ResizeFrame(const benchmark::State& st, int bpp)
      : sw(int(st.range(0))), sh(int(st.range(1))), dw(int(st.range(2))), dh(int(st.range(3))),
        src(size_t(sw) * sh * bpp), dst(size_t(dw) * dh * bpp), limit(st.range(4) != 0) {
    // Each pixel's channels share a ramp value of 0 to 250, plus 0 to 3 of noise, so the sum is at
    // most 253 and never wraps in a byte. At width 1920 each row starts 163 further along the ramp
    // (1920 % 251), which slants the pattern.
    std::mt19937 rng(2);
    // Smooth content with noise, like a picture rather than pure noise.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i / bpp) % 251 + (rng() & 3));
  }
  // Counts destination pixels, not source ones: 921,600 a pass for 1080p to 720p.
  void done(benchmark::State& st) const { st.SetItemsProcessed(st.iterations() * int64_t(dw) * dh); }
};

void Ours_ResizeYUV422(benchmark::State& st) {
  ResizeFrame f(st, 2);
  // The factors are destination over source, about 0.667 for 1080p to 720p and 0.5 for 2160p to
  // 1080p. Without the casts to double, integer division would make them 0.
  for (auto _ : st)
    ResizeYUV422_8u_C2R(f.src.data(), ImpSize{f.sw, f.sh}, f.sw * 2, ImpRect{0, 0, f.sw, f.sh}, f.dst.data(),
                        f.dw * 2, ImpSize{f.dw, f.dh}, double(f.dw) / f.sw, double(f.dh) / f.sh, impInterLinear);
  f.done(st);
}
// The same bytes through OpenCV as a two-channel image: luma and chroma of
// a pair differ, so this is a measure of the work, not the same picture.
void OpenCV_ResizeC2(benchmark::State& st) {
  ResizeFrame f(st, 2);
  // dst is made at the target size first, because the resize call takes its size from dst.size();
  // the two zeros then let OpenCV derive the factors from the sizes.
  cv::Mat src(f.sh, f.sw, CV_8UC2, f.src.data()), dst(f.dh, f.dw, CV_8UC2, f.dst.data());
  for (auto _ : st) cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
  f.done(st);
}
void Swscale_ResizeYUYV(benchmark::State& st) {
  ResizeFrame f(st, 2);
  // Told that the data is YUYV, swscale treats luma and chroma separately, unlike the two-channel
  // OpenCV row above.
  SwsContext* ctx = sws_getContext(f.sw, f.sh, AV_PIX_FMT_YUYV422, f.dw, f.dh, AV_PIX_FMT_YUYV422, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
  const uint8_t* src[1] = {f.src.data()};
  const int ss[1] = {f.sw * 2};
  uint8_t* dst[1] = {f.dst.data()};
  const int ds[1] = {f.dw * 2};
  for (auto _ : st) sws_scale(ctx, src, ss, 0, f.sh, dst, ds);
  sws_freeContext(ctx);
  f.done(st);
}

// Interpolations side by side with OpenCV's nearest, linear, cubic, area
// and Lanczos (its cubic and Lanczos kernels differ a little from ours).
template <int Bpp, int Interp>
void Ours_ResizeSqrPixel(benchmark::State& st) {
  ResizeFrame f(st, Bpp);
  const ImpRect sr{0, 0, f.sw, f.sh}, dr{0, 0, f.dw, f.dh};
  int size = 0;
  // Asked with the same rectangles, channel count and interpolation as the resize below. The work
  // buffer is then allocated once and reused, so neither step is timed.
  ResizeGetBufSize(sr, dr, Bpp, Interp, &size);
  std::vector<uint8_t> buf(size);
  // Only 3 and 4 have a function; another Bpp would compile but leave fn null, so instantiate this
  // with those two only.
  auto fn = Bpp == 4 ? ResizeSqrPixel_8u_C4R : Bpp == 3 ? ResizeSqrPixel_8u_C3R : nullptr;
  for (auto _ : st)
    fn(f.src.data(), ImpSize{f.sw, f.sh}, f.sw * Bpp, sr, f.dst.data(), f.dw * Bpp, dr, double(f.dw) / f.sw,
       double(f.dh) / f.sh, 0, 0, Interp, buf.data());
  f.done(st);
}
template <int Bpp, int CvInterp>
void OpenCV_Resize(benchmark::State& st) {
  ResizeFrame f(st, Bpp);
  cv::Mat src(f.sh, f.sw, CV_8UC(Bpp), f.src.data()), dst(f.dh, f.dw, CV_8UC(Bpp), f.dst.data());
  for (auto _ : st) cv::resize(src, dst, dst.size(), 0, 0, CvInterp);
  f.done(st);
}
template <libyuv::FilterMode Mode>
void Libyuv_ARGBScale(benchmark::State& st) {
  ResizeFrame f(st, 4);
  for (auto _ : st)
    libyuv::ARGBScale(f.src.data(), f.sw * 4, f.sw, f.sh, f.dst.data(), f.dw * 4, f.dw, f.dh, Mode);
  f.done(st);
}
// Times the size query alone; the frame only supplies w and h. Multiplying before dividing keeps
// two thirds exact: 1920 * 2 / 3 is 1280, and 3840 gives 2560.
void Ours_ResizeGetBufSize(benchmark::State& st) {
  Frame f(st);
  int size = 0;
  for (auto _ : st) {
    ResizeGetBufSize(ImpRect{0, 0, f.w, f.h}, ImpRect{0, 0, f.w * 2 / 3, f.h * 2 / 3}, 4, impInterLinear, &size);
    // Marks the result as used, so the compiler cannot treat it as dead.
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(Ours_ResizeYUV422)->Apply(ResizeArgs);
BENCHMARK(OpenCV_ResizeC2)->Apply(ResizeArgs);
BENCHMARK(Swscale_ResizeYUYV)->Apply(ResizeArgs);
BENCHMARK(Ours_ResizeSqrPixel<4, impInterLinear>)->Apply(ResizeArgs);
BENCHMARK(OpenCV_Resize<4, cv::INTER_LINEAR>)->Apply(ResizeArgs);
BENCHMARK(Libyuv_ARGBScale<libyuv::kFilterBilinear>)->Apply(ResizeArgs);
// ARGBScale takes four-byte pixels, so the three-channel rows have only OpenCV beside them.
BENCHMARK(Ours_ResizeSqrPixel<3, impInterLinear>)->Apply(ResizeArgs);
BENCHMARK(OpenCV_Resize<3, cv::INTER_LINEAR>)->Apply(ResizeArgs);
BENCHMARK(Ours_ResizeSqrPixel<4, impInterNN>)->Apply(ResizeArgs);
BENCHMARK(OpenCV_Resize<4, cv::INTER_NEAREST>)->Apply(ResizeArgs);
BENCHMARK(Libyuv_ARGBScale<libyuv::kFilterNone>)->Apply(ResizeArgs);
BENCHMARK(Ours_ResizeSqrPixel<4, impInterCubic>)->Apply(ResizeArgs);
BENCHMARK(OpenCV_Resize<4, cv::INTER_CUBIC>)->Apply(ResizeArgs);
// Set beside INTER_AREA and kFilterBox, which average the source pixels each output pixel covers
// when reducing.
BENCHMARK(Ours_ResizeSqrPixel<4, impInterSuper>)->Apply(ResizeArgs);
BENCHMARK(OpenCV_Resize<4, cv::INTER_AREA>)->Apply(ResizeArgs);
BENCHMARK(Libyuv_ARGBScale<libyuv::kFilterBox>)->Apply(ResizeArgs);
BENCHMARK(Ours_ResizeSqrPixel<4, impInterLanczos>)->Apply(ResizeArgs);
BENCHMARK(OpenCV_Resize<4, cv::INTER_LANCZOS4>)->Apply(ResizeArgs);
BENCHMARK(Ours_ResizeSqrPixel<3, impInterCubic>)->Apply(ResizeArgs);
BENCHMARK(OpenCV_Resize<3, cv::INTER_CUBIC>)->Apply(ResizeArgs);
// Frames a few milliseconds apart, as a preview resizes them: the helper
// threads have gone to sleep between frames, so each call pays for waking
// them. All cores; 1080p to 720p.
constexpr auto kFrameGap = std::chrono::milliseconds(3);
template <typename Resize>
void Paced(benchmark::State& st, const Resize& resize) {
  // The sleep falls between pause and resume, so the gap is not counted, while the waking of
  // helper threads happens inside resize() and is.
  for (auto _ : st) {
    st.PauseTiming();
    std::this_thread::sleep_for(kFrameGap);
    st.ResumeTiming();
    resize();
  }
}
void PacedArgs(benchmark::internal::Benchmark* b) {
  // The last argument stays 0 because one thread would have no helpers to wake; ResizeFrame still
  // reads it, so it cannot be dropped.
  b->Args({1920, 1080, 1280, 720, 0})->ArgNames({"sw", "sh", "dw", "dh", "one_thread"});
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}
template <int Bpp>
void Ours_ResizeSqrPixelPaced(benchmark::State& st) {
  ResizeFrame f(st, Bpp);
  const ImpRect sr{0, 0, f.sw, f.sh}, dr{0, 0, f.dw, f.dh};
  int size = 0;
  ResizeGetBufSize(sr, dr, Bpp, impInterLinear, &size);
  std::vector<uint8_t> buf(size);
  // Any Bpp other than 4 takes the three-channel function here, so only 3 and 4 are valid.
  auto fn = Bpp == 4 ? ResizeSqrPixel_8u_C4R : ResizeSqrPixel_8u_C3R;
  Paced(st, [&] {
    fn(f.src.data(), ImpSize{f.sw, f.sh}, f.sw * Bpp, sr, f.dst.data(), f.dw * Bpp, dr, double(f.dw) / f.sw,
       double(f.dh) / f.sh, 0, 0, impInterLinear, buf.data());
  });
  f.done(st);
}
void Ours_ResizeYUV422Paced(benchmark::State& st) {
  ResizeFrame f(st, 2);
  Paced(st, [&] {
    ResizeYUV422_8u_C2R(f.src.data(), ImpSize{f.sw, f.sh}, f.sw * 2, ImpRect{0, 0, f.sw, f.sh}, f.dst.data(),
                        f.dw * 2, ImpSize{f.dw, f.dh}, double(f.dw) / f.sw, double(f.dh) / f.sh, impInterLinear);
  });
  f.done(st);
}
template <int Channels>
void OpenCV_ResizePaced(benchmark::State& st) {
  ResizeFrame f(st, Channels);
  cv::Mat src(f.sh, f.sw, CV_8UC(Channels), f.src.data()), dst(f.dh, f.dw, CV_8UC(Channels), f.dst.data());
  Paced(st, [&] { cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR); });
  f.done(st);
}
BENCHMARK(Ours_ResizeSqrPixelPaced<4>)->Apply(PacedArgs);
BENCHMARK(OpenCV_ResizePaced<4>)->Apply(PacedArgs);
BENCHMARK(Ours_ResizeSqrPixelPaced<3>)->Apply(PacedArgs);
BENCHMARK(OpenCV_ResizePaced<3>)->Apply(PacedArgs);
BENCHMARK(Ours_ResizeYUV422Paced)->Apply(PacedArgs);
// Two channels, to stand beside the 4:2:2 row above with the same number of bytes.
BENCHMARK(OpenCV_ResizePaced<2>)->Apply(PacedArgs);
// Frame reads a third argument, hence the 0. The query does not touch pixels, so it is reported in
// nanoseconds.
BENCHMARK(Ours_ResizeGetBufSize)->Args({1920, 1080, 0})->Args({3840, 2160, 0})->Unit(benchmark::kNanosecond);

// --- mirror and test images ----------------------------------------------
void Ours_Mirror_C4IR(benchmark::State& st) {
  Frame f(st);
  // Works in place, so each pass flips the result of the one before; the amount of work stays the
  // same.
  for (auto _ : st) Mirror_8u_C4IR(f.a.data(), f.w * 4, f.size(), impAxsHorizontal);
  done(st, f);
}
void OpenCV_FlipInPlace(benchmark::State& st) {
  Frame f(st);
  cv::Mat img(f.h, f.w, CV_8UC4, f.a.data());
  // Code 0 flips about the horizontal axis, turning the picture upside down; passing img twice
  // makes it in place, like ours.
  for (auto _ : st) cv::flip(img, img, 0);
  done(st, f);
}
void Ours_ImageJaehne(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) ImageJaehne_8u_AC4R(f.b.data(), f.w * 4, f.size());
  done(st, f);
}
void Ours_ImageRamp(benchmark::State& st) {
  Frame f(st);
  // 255 / 1920 is about 0.133, so 1919 steps of it from 0 come to about 254.87, just within a
  // byte, whatever the width.
  for (auto _ : st) ImageRamp_8u_AC4R(f.b.data(), f.w * 4, f.size(), 0.0f, 255.0f / f.w, impAxsHorizontal);
  done(st, f);
}
BENCHMARK(Ours_Mirror_C4IR) SIZES;
BENCHMARK(OpenCV_FlipInPlace) SIZES;
BENCHMARK(Ours_ImageJaehne) SIZES;
BENCHMARK(Ours_ImageRamp) SIZES;

}  // namespace
