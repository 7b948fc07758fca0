// Speed of the image primitives the media framework calls, beside libyuv,
// OpenCV and swscale doing the same work on the same frames. Sizes: 1080p
// and 2160p; the resizes go to two thirds of the size. Our primitives and
// OpenCV use all cores; libyuv and swscale run on one.
#include "imageprims/ImagePrims.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Frame {
  int w, h;
  std::vector<uint8_t> a, b, y, u, v;
  explicit Frame(const benchmark::State& st)
      : w(static_cast<int>(st.range(0))), h(static_cast<int>(st.range(1))),
        a(static_cast<size_t>(w) * h * 4), b(static_cast<size_t>(w) * h * 4), y(static_cast<size_t>(w) * h),
        u(static_cast<size_t>(w / 2) * (h / 2)), v(static_cast<size_t>(w / 2) * (h / 2)) {
    std::mt19937 rng(1);
    for (auto& p : a) p = static_cast<uint8_t>(rng());
    for (auto& p : y) p = static_cast<uint8_t>(rng());
    for (auto& p : u) p = static_cast<uint8_t>(rng());
    for (auto& p : v) p = static_cast<uint8_t>(rng());
  }
  ImpSize size() const { return ImpSize{w, h}; }
};

void done(benchmark::State& st, const Frame& f) {
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(f.w) * f.h);
}

#define SIZES ->Args({1920, 1080})->Args({3840, 2160})->UseRealTime()->Unit(benchmark::kMillisecond)

// --- channel order --------------------------------------------------------
void Ours_SwapChannels_C3C4(benchmark::State& st) {
  Frame f(st);
  const int order[4] = {2, 1, 0, 3};
  for (auto _ : st) SwapChannels_8u_C3C4R(f.a.data(), f.w * 3, f.b.data(), f.w * 4, f.size(), order, 255);
  done(st, f);
}
void Libyuv_RAWToARGB(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) libyuv::RAWToARGB(f.a.data(), f.w * 3, f.b.data(), f.w * 4, f.w, f.h);
  done(st, f);
}
void Ours_SwapChannels_C4C3(benchmark::State& st) {
  Frame f(st);
  const int order[3] = {2, 1, 0};
  for (auto _ : st) SwapChannels_8u_C4C3R(f.a.data(), f.w * 4, f.b.data(), f.w * 3, f.size(), order);
  done(st, f);
}
void Libyuv_ARGBToRAW(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) libyuv::ARGBToRAW(f.a.data(), f.w * 4, f.b.data(), f.w * 3, f.w, f.h);
  done(st, f);
}
void Ours_SwapChannels_C3(benchmark::State& st) {
  Frame f(st);
  const int order[3] = {2, 1, 0};
  for (auto _ : st) SwapChannels_8u_C3R(f.a.data(), f.w * 3, f.b.data(), f.w * 3, f.size(), order);
  done(st, f);
}
void Libyuv_RAWToRGB24(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) libyuv::RAWToRGB24(f.a.data(), f.w * 3, f.b.data(), f.w * 3, f.w, f.h);
  done(st, f);
}
BENCHMARK(Ours_SwapChannels_C3C4) SIZES;
BENCHMARK(Libyuv_RAWToARGB) SIZES;
BENCHMARK(Ours_SwapChannels_C4C3) SIZES;
BENCHMARK(Libyuv_ARGBToRAW) SIZES;
BENCHMARK(Ours_SwapChannels_C3) SIZES;
BENCHMARK(Libyuv_RAWToRGB24) SIZES;

// --- 4:2:2 <-> BGRA ------------------------------------------------------
void Ours_YCbCr422ToBGR_C2C4(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) YCbCr422ToBGR_8u_C2C4R(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.size(), 255);
  done(st, f);
}
void Libyuv_YUY2ToARGB(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) libyuv::YUY2ToARGB(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.w, f.h);
  done(st, f);
}
void OpenCV_YUY2ToBGRA(benchmark::State& st) {
  Frame f(st);
  cv::Mat src(f.h, f.w, CV_8UC2, f.a.data()), dst(f.h, f.w, CV_8UC4, f.b.data());
  for (auto _ : st) cv::cvtColor(src, dst, cv::COLOR_YUV2BGRA_YUY2);
  done(st, f);
}
void Ours_CbYCr422ToBGR_C2C4(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) CbYCr422ToBGR_8u_C2C4R(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.size(), 255);
  done(st, f);
}
void Libyuv_UYVYToARGB(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) libyuv::UYVYToARGB(f.a.data(), f.w * 2, f.b.data(), f.w * 4, f.w, f.h);
  done(st, f);
}
void Ours_BGRToCbYCr422_AC4C2(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) BGRToCbYCr422_8u_AC4C2R(f.a.data(), f.w * 4, f.b.data(), f.w * 2, f.size());
  done(st, f);
}
void Libyuv_ARGBToUYVY(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) libyuv::ARGBToUYVY(f.a.data(), f.w * 4, f.b.data(), f.w * 2, f.w, f.h);
  done(st, f);
}
void Swscale_BGRAToUYVY(benchmark::State& st) {
  Frame f(st);
  SwsContext* ctx = sws_getContext(f.w, f.h, AV_PIX_FMT_BGRA, f.w, f.h, AV_PIX_FMT_UYVY422, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  const uint8_t* src[1] = {f.a.data()};
  const int ss[1] = {f.w * 4};
  uint8_t* dst[1] = {f.b.data()};
  const int ds[1] = {f.w * 2};
  for (auto _ : st) sws_scale(ctx, src, ss, 0, f.h, dst, ds);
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
  const uint8_t* planes[3] = {f.y.data(), f.v.data(), f.u.data()};
  int steps[3] = {f.w, f.w / 2, f.w / 2};
  for (auto _ : st) YCrCb420ToCbYCr422_8u_P3C2R(planes, steps, f.b.data(), f.w * 2, f.size());
  done(st, f);
}
void Libyuv_I420ToUYVY(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st)
    libyuv::I420ToUYVY(f.y.data(), f.w, f.u.data(), f.w / 2, f.v.data(), f.w / 2, f.b.data(), f.w * 2, f.w, f.h);
  done(st, f);
}
void Ours_YCbCr422ToYCrCb420(benchmark::State& st) {
  Frame f(st);
  uint8_t* planes[3] = {f.y.data(), f.v.data(), f.u.data()};
  int steps[3] = {f.w, f.w / 2, f.w / 2};
  for (auto _ : st) YCbCr422ToYCrCb420_8u_C2P3R(f.a.data(), f.w * 2, planes, steps, f.size());
  done(st, f);
}
void Libyuv_YUY2ToI420(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st)
    libyuv::YUY2ToI420(f.a.data(), f.w * 2, f.y.data(), f.w, f.u.data(), f.w / 2, f.v.data(), f.w / 2, f.w, f.h);
  done(st, f);
}
void Ours_CbYCr422ToYCrCb420(benchmark::State& st) {
  Frame f(st);
  uint8_t* planes[3] = {f.y.data(), f.v.data(), f.u.data()};
  int steps[3] = {f.w, f.w / 2, f.w / 2};
  for (auto _ : st) CbYCr422ToYCrCb420_8u_C2P3R(f.a.data(), f.w * 2, planes, steps, f.size());
  done(st, f);
}
void Libyuv_UYVYToI420(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st)
    libyuv::UYVYToI420(f.a.data(), f.w * 2, f.y.data(), f.w, f.u.data(), f.w / 2, f.v.data(), f.w / 2, f.w, f.h);
  done(st, f);
}
BENCHMARK(Ours_YCrCb420ToCbYCr422) SIZES;
BENCHMARK(Libyuv_I420ToUYVY) SIZES;
BENCHMARK(Ours_YCbCr422ToYCrCb420) SIZES;
BENCHMARK(Libyuv_YUY2ToI420) SIZES;
BENCHMARK(Ours_CbYCr422ToYCrCb420) SIZES;
BENCHMARK(Libyuv_UYVYToI420) SIZES;

// --- resizes (to two thirds, bilinear) -----------------------------------
void Ours_ResizeYUV422(benchmark::State& st) {
  Frame f(st);
  const int dw = f.w * 2 / 3, dh = f.h * 2 / 3;
  for (auto _ : st)
    ResizeYUV422_8u_C2R(f.a.data(), f.size(), f.w * 2, ImpRect{0, 0, f.w, f.h}, f.b.data(), dw * 2, ImpSize{dw, dh},
                        double(dw) / f.w, double(dh) / f.h, impInterLinear);
  done(st, f);
}
void Swscale_ResizeYUYV(benchmark::State& st) {
  Frame f(st);
  const int dw = f.w * 2 / 3, dh = f.h * 2 / 3;
  SwsContext* ctx = sws_getContext(f.w, f.h, AV_PIX_FMT_YUYV422, dw, dh, AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  const uint8_t* src[1] = {f.a.data()};
  const int ss[1] = {f.w * 2};
  uint8_t* dst[1] = {f.b.data()};
  const int ds[1] = {dw * 2};
  for (auto _ : st) sws_scale(ctx, src, ss, 0, f.h, dst, ds);
  sws_freeContext(ctx);
  done(st, f);
}
template <int Bpp>
void Ours_ResizeSqrPixel(benchmark::State& st) {
  Frame f(st);
  const int dw = f.w * 2 / 3, dh = f.h * 2 / 3;
  const ImpRect sr{0, 0, f.w, f.h}, dr{0, 0, dw, dh};
  int size = 0;
  ResizeGetBufSize(sr, dr, Bpp, impInterLinear, &size);
  std::vector<uint8_t> buf(size);
  for (auto _ : st)
    (Bpp == 4 ? ResizeSqrPixel_8u_C4R : ResizeSqrPixel_8u_C3R)(f.a.data(), f.size(), f.w * Bpp, sr, f.b.data(),
                                                               dw * Bpp, dr, double(dw) / f.w, double(dh) / f.h, 0, 0,
                                                               impInterLinear, buf.data());
  done(st, f);
}
template <int Bpp>
void OpenCV_Resize(benchmark::State& st) {
  Frame f(st);
  const int dw = f.w * 2 / 3, dh = f.h * 2 / 3;
  cv::Mat src(f.h, f.w, CV_8UC(Bpp), f.a.data()), dst(dh, dw, CV_8UC(Bpp), f.b.data());
  for (auto _ : st) cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
  done(st, f);
}
void Libyuv_ARGBScale(benchmark::State& st) {
  Frame f(st);
  const int dw = f.w * 2 / 3, dh = f.h * 2 / 3;
  for (auto _ : st)
    libyuv::ARGBScale(f.a.data(), f.w * 4, f.w, f.h, f.b.data(), dw * 4, dw, dh, libyuv::kFilterBilinear);
  done(st, f);
}
void Ours_ResizeGetBufSize(benchmark::State& st) {
  Frame f(st);
  int size = 0;
  for (auto _ : st) {
    ResizeGetBufSize(ImpRect{0, 0, f.w, f.h}, ImpRect{0, 0, f.w * 2 / 3, f.h * 2 / 3}, 4, impInterLinear, &size);
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(Ours_ResizeYUV422) SIZES;
BENCHMARK(Swscale_ResizeYUYV) SIZES;
BENCHMARK(Ours_ResizeSqrPixel<4>) SIZES;
BENCHMARK(OpenCV_Resize<4>) SIZES;
BENCHMARK(Libyuv_ARGBScale) SIZES;
BENCHMARK(Ours_ResizeSqrPixel<3>) SIZES;
BENCHMARK(OpenCV_Resize<3>) SIZES;
BENCHMARK(Ours_ResizeGetBufSize)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kNanosecond);

// --- mirror and test images ----------------------------------------------
void Ours_Mirror_C4IR(benchmark::State& st) {
  Frame f(st);
  for (auto _ : st) Mirror_8u_C4IR(f.a.data(), f.w * 4, f.size(), impAxsHorizontal);
  done(st, f);
}
void OpenCV_FlipInPlace(benchmark::State& st) {
  Frame f(st);
  cv::Mat img(f.h, f.w, CV_8UC4, f.a.data());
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
  for (auto _ : st) ImageRamp_8u_AC4R(f.b.data(), f.w * 4, f.size(), 0.0f, 255.0f / f.w, impAxsHorizontal);
  done(st, f);
}
BENCHMARK(Ours_Mirror_C4IR) SIZES;
BENCHMARK(OpenCV_FlipInPlace) SIZES;
BENCHMARK(Ours_ImageJaehne) SIZES;
BENCHMARK(Ours_ImageRamp) SIZES;

}  // namespace
