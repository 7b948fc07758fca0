// The pixel converters the engines run on every frame, at 1920x1080 and
// 3840x2160, on one thread (a row loop) and on all threads (SSE_Frame),
// beside what a user would pick instead: libswscale with libavcodec's v210
// encoder and decoder, the fastest pipeline of those libraries and libyuv
// (libavcodec's v210 decoder then libyuv's 10-bit 4:2:2 to ARGB; libyuv's
// ARGB to 4:2:2 planes then the v210 encoder), libyuv alone where it has the
// conversion, and memcpy of the same bytes (on all threads both as an OpenMP
// team and through the frame runner's pool). Every row converts one frame
// untimed first, so no row pays for paging in its buffers. Those libraries
// are linked into this benchmark only.
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterRegistry.h"
#include "media/processing/converters/PixelConverters.h"
#include "PageAligned.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <omp.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Size {
    int w, h;
};

const Size kSizes[] = {{1920, 1080}, {3840, 2160}};

SystemFrameBytes randomBytes(size_t n) {
    SystemFrameBytes b(n);
    std::mt19937 rng(1);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// A source frame of the converter's input format; v210 gets valid samples.
SystemFrameBytes sourceFrame(zavconv::RowFormat f, int w, int h) {
    auto b = randomBytes(static_cast<size_t>(zavconv::RowBytes(f, w)) * h);
    if (f == zavconv::RowFormat::V210)
        for (size_t i = 0; i + 4 <= b.size(); i += 4) {
            uint32_t v;
            std::memcpy(&v, &b[i], 4);
            v = (64 + (v & 511)) | (64 + ((v >> 10) & 511)) << 10 | (64 + ((v >> 20) & 511)) << 20;
            std::memcpy(&b[i], &v, 4);
        }
    return b;
}

// One untimed pass of work, then the timed ones.
template <typename Work>
void warmedLoop(benchmark::State& st, const Work& work) {
    work();
    for (auto _ : st) {
        work();
        benchmark::ClobberMemory();
    }
}

// Converter `name` run through `fn`: its exported entry point, or one
// kernel set's own kernel.
void runConverter(benchmark::State& st, const char* name, SSE_RowConverter fn, bool allThreads) {
    const Size s = kSizes[st.range(0)];
    const zavconv::ConverterInfo* c = zavconv::FindConverter(name);
    const int srcStep = static_cast<int>(zavconv::RowBytes(c->src, s.w));
    const int dstStep = static_cast<int>(zavconv::RowBytes(c->dst, s.w));
    const auto src = sourceFrame(c->src, s.w, s.h);
    SystemFrameBytes dst(static_cast<size_t>(dstStep) * s.h);
    warmedLoop(st, [&] {
        if (allThreads) {
            SSE_Frame(fn, dst.data(), dstStep, src.data(), srcStep, s.w, s.h);
        } else {
            for (int y = 0; y < s.h; ++y)
                fn(dst.data() + static_cast<size_t>(y) * dstStep, src.data() + static_cast<size_t>(y) * srcStep, s.w);
        }
    });
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.size()));
}

void ours(benchmark::State& st, const char* name, bool allThreads) {
    SSE_Initialize();
    runConverter(st, name, zavconv::FindConverter(name)->fn, allThreads);
}


// The exported converter through the frame runner held to one thread: the
// frame call the system makes, one call a frame as libyuv's row makes it.
// Beside the row loop it shows the runner's own choices (streaming stores
// for frames too large to stay in the last-level cache).
void oursFrameOneThread(benchmark::State& st, const char* name) {
    SSE_Initialize();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    runConverter(st, name, zavconv::FindConverter(name)->fn, true);
    omp_set_num_threads(saved);
}

// memcpy of a frame of `bpp` bytes a pixel, on one thread or in bands.
void copyFrame(benchmark::State& st, int bppTimes2, bool allThreads) {
    const Size s = kSizes[st.range(0)];
    const size_t n = static_cast<size_t>(s.w) * s.h * bppTimes2 / 2;
    const auto src = randomBytes(n);
    SystemFrameBytes dst(n);
    warmedLoop(st, [&] {
        if (allThreads) {
#pragma omp parallel
            {
                const int t = omp_get_thread_num(), k = omp_get_num_threads();
                const size_t a = n / k * t, e = t == k - 1 ? n : n / k * (t + 1);
                std::memcpy(dst.data() + a, src.data() + a, e - a);
            }
        } else {
            std::memcpy(dst.data(), src.data(), n);
        }
    });
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(n));
}

// The same copy on all threads through the frame runner (its work pool):
// rows of `bpp` bytes a pixel copied by a row function, so the figure is
// memcpy's with the very hand-off the converters get.
void copyRow(void* dst, const void* src, int bytes) { std::memcpy(dst, src, static_cast<size_t>(bytes)); }
void copyFramePool(benchmark::State& st, int bppTimes2) {
    const Size s = kSizes[st.range(0)];
    const int step = s.w * bppTimes2 / 2;
    const auto src = randomBytes(static_cast<size_t>(step) * s.h);
    SystemFrameBytes dst(src.size());
    warmedLoop(st, [&] { SSE_Frame(&copyRow, dst.data(), step, src.data(), step, step, s.h); });
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.size()));
}

// The kernel set the exports run, in the header of every report
// (ZAV_KERNEL_SET=avx2 measures the AVX2 set on a processor with AVX-512).
[[maybe_unused]] const bool kSetNamed = [] {
    benchmark::AddCustomContext("kernel set", zavconv::ActiveKernelSetName());
    return true;
}();

// ---- ffmpeg -------------------------------------------------------------

struct Sws {
    SwsContext* ctx;
    Sws(int w, int h, AVPixelFormat from, AVPixelFormat to, bool bt709) {
        ctx = sws_getContext(w, h, from, w, h, to, SWS_BILINEAR, nullptr, nullptr, nullptr);
        const int* cs = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(ctx, cs, from == AV_PIX_FMT_BGRA || from == AV_PIX_FMT_ARGB, cs,
                                 to == AV_PIX_FMT_BGRA, 0, 1 << 16, 1 << 16);
    }
    ~Sws() { sws_freeContext(ctx); }
};

AVFrame* newFrame(int w, int h, AVPixelFormat f) {
    AVFrame* fr = av_frame_alloc();
    fr->format = f, fr->width = w, fr->height = h;
    av_frame_get_buffer(fr, 64);
    return fr;
}

// RGB (or 2vuy) through swscale into planar 4:2:2 and the v210 encoder.
void ffmpegToV210(benchmark::State& st, AVPixelFormat from, int srcBpp2, AVPixelFormat planar, bool bt709) {
    const Size s = kSizes[st.range(0)];
    const auto src = randomBytes(static_cast<size_t>(s.w) * s.h * srcBpp2 / 2);
    Sws sws(s.w, s.h, from, planar, bt709);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_V210);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = s.w, enc->height = s.h, enc->pix_fmt = planar, enc->time_base = {1, 25};
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        st.SkipWithError("v210 encoder");
        return;
    }
    AVFrame* fr = newFrame(s.w, s.h, planar);
    AVPacket* pkt = av_packet_alloc();
    const uint8_t* in[1] = {src.data()};
    const int inStep[1] = {s.w * srcBpp2 / 2};
    warmedLoop(st, [&] {
        sws_scale(sws.ctx, in, inStep, 0, s.h, fr->data, fr->linesize);
        avcodec_send_frame(enc, fr);
        avcodec_receive_packet(enc, pkt);
        av_packet_unref(pkt);
    });
    av_packet_free(&pkt);
    av_frame_free(&fr);
    avcodec_free_context(&enc);
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.size()));
}

void ffmpegSws(benchmark::State& st, AVPixelFormat from, int srcBpp2, AVPixelFormat to, int dstBpp2, bool bt709) {
    const Size s = kSizes[st.range(0)];
    const auto src = randomBytes(static_cast<size_t>(s.w) * s.h * srcBpp2 / 2);
    SystemFrameBytes dst(static_cast<size_t>(s.w) * s.h * dstBpp2 / 2);
    Sws sws(s.w, s.h, from, to, bt709);
    const uint8_t* in[1] = {src.data()};
    const int inStep[1] = {s.w * srcBpp2 / 2};
    uint8_t* out[1] = {dst.data()};
    const int outStep[1] = {s.w * dstBpp2 / 2};
    warmedLoop(st, [&] { sws_scale(sws.ctx, in, inStep, 0, s.h, out, outStep); });
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.size()));
}

// The v210 decoder and swscale to BGRA.
void ffmpegFromV210(benchmark::State& st, bool bt709) {
    const Size s = kSizes[st.range(0)];
    const int stride = (s.w + 47) / 48 * 128;
    auto v210 = sourceFrame(zavconv::RowFormat::V210, stride / 16 * 6, s.h);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_V210);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    dec->width = s.w, dec->height = s.h;
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* fr = av_frame_alloc();
    SystemFrameBytes dst(static_cast<size_t>(s.w) * s.h * 4);
    Sws sws(s.w, s.h, AV_PIX_FMT_YUV422P10, AV_PIX_FMT_BGRA, bt709);
    uint8_t* out[1] = {dst.data()};
    const int outStep[1] = {4 * s.w};
    warmedLoop(st, [&] {
        pkt->data = v210.data();
        pkt->size = static_cast<int>(v210.size());
        avcodec_send_packet(dec, pkt);
        if (avcodec_receive_frame(dec, fr) == 0) {
            sws_scale(sws.ctx, fr->data, fr->linesize, 0, s.h, out, outStep);
            av_frame_unref(fr);
        }
    });
    av_frame_free(&fr);
    pkt->data = nullptr, pkt->size = 0;
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(v210.size()));
}

// ---- libyuv (BT.601 only for these; its "ARGB" is BGRA in memory) -------

void yuvToUyvy(benchmark::State& st) {
    const Size s = kSizes[st.range(0)];
    const auto src = randomBytes(static_cast<size_t>(s.w) * s.h * 4);
    SystemFrameBytes dst(static_cast<size_t>(s.w) * s.h * 2);
    warmedLoop(st, [&] { libyuv::ARGBToUYVY(src.data(), 4 * s.w, dst.data(), 2 * s.w, s.w, s.h); });
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.size()));
}
void yuvFromUyvy(benchmark::State& st) {
    const Size s = kSizes[st.range(0)];
    const auto src = randomBytes(static_cast<size_t>(s.w) * s.h * 2);
    SystemFrameBytes dst(static_cast<size_t>(s.w) * s.h * 4);
    warmedLoop(st, [&] { libyuv::UYVYToARGB(src.data(), 2 * s.w, dst.data(), 4 * s.w, s.w, s.h); });
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.size()));
}

// libyuv's way to the same pixels as our 2vuy decoders, whose odd pixels
// take their neighbours' mean chroma (UYVYToARGB repeats each pair's
// chroma instead): UYVY to 4:2:2 planes, then its 4:2:2 to ARGB with the
// chroma filtered up (kFilterBilinear) and the matrix named, in strips of
// rows that keep the planes in the first-level cache.
void yuvFromUyvyFiltered(benchmark::State& st, bool bt709) {
    const Size s = kSizes[st.range(0)];
    const auto src = randomBytes(static_cast<size_t>(s.w) * s.h * 2);
    SystemFrameBytes dst(static_cast<size_t>(s.w) * s.h * 4);
    constexpr int kStrip = 4;
    SystemFrameBytes y(static_cast<size_t>(s.w) * kStrip), u(y.size() / 2), v(y.size() / 2);
    const libyuv::YuvConstants* m = bt709 ? &libyuv::kYuvH709Constants : &libyuv::kYuvI601Constants;
    warmedLoop(st, [&] {
        for (int r = 0; r < s.h; r += kStrip) {
            const int n = s.h - r < kStrip ? s.h - r : kStrip;
            libyuv::UYVYToI422(src.data() + static_cast<size_t>(r) * 2 * s.w, 2 * s.w, y.data(), s.w, u.data(), s.w / 2,
                               v.data(), s.w / 2, s.w, n);
            libyuv::I422ToARGBMatrixFilter(y.data(), s.w, u.data(), s.w / 2, v.data(), s.w / 2,
                                           dst.data() + static_cast<size_t>(r) * 4 * s.w, 4 * s.w, m, s.w, n,
                                           libyuv::kFilterBilinear);
        }
    });
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.size()));
}

// ---- the fastest peer pipelines --------------------------------------------

// libavcodec's v210 encoder on 8-bit 4:2:2 planes that `fill` writes.
template <typename Fill>
void planesThenV210(benchmark::State& st, int64_t srcBytes, const Fill& fill) {
    const Size s = kSizes[st.range(0)];
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_V210);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = s.w, enc->height = s.h, enc->pix_fmt = AV_PIX_FMT_YUV422P, enc->time_base = {1, 25};
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        st.SkipWithError("v210 encoder");
        avcodec_free_context(&enc);
        return;
    }
    AVFrame* fr = newFrame(s.w, s.h, AV_PIX_FMT_YUV422P);
    AVPacket* pkt = av_packet_alloc();
    warmedLoop(st, [&] {
        fill(fr);
        avcodec_send_frame(enc, fr);
        avcodec_receive_packet(enc, pkt);
        av_packet_unref(pkt);
    });
    av_packet_free(&pkt);
    av_frame_free(&fr);
    avcodec_free_context(&enc);
    st.SetBytesProcessed(st.iterations() * srcBytes);
}

// libyuv's ARGB (BGRA in memory) to 4:2:2 planes, then the v210 encoder.
// libyuv's RGB to YCbCr is BT.601 only: the BT.709 rows compare with the
// same work under the other matrix.
void peerBgraToV210(benchmark::State& st) {
    const Size s = kSizes[st.range(0)];
    const auto src = randomBytes(static_cast<size_t>(s.w) * s.h * 4);
    planesThenV210(st, static_cast<int64_t>(src.size()), [&](AVFrame* f) {
        libyuv::ARGBToI422(src.data(), 4 * s.w, f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                           f->linesize[2], s.w, s.h);
    });
}

// libyuv's UYVY to 4:2:2 planes, then the v210 encoder.
void peerUyvyToV210(benchmark::State& st) {
    const Size s = kSizes[st.range(0)];
    const auto src = randomBytes(static_cast<size_t>(s.w) * s.h * 2);
    planesThenV210(st, static_cast<int64_t>(src.size()), [&](AVFrame* f) {
        libyuv::UYVYToI422(src.data(), 2 * s.w, f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                           f->linesize[2], s.w, s.h);
    });
}

// libavcodec's v210 decoder, then libyuv's 10-bit 4:2:2 to ARGB (BGRA in
// memory): H210 for BT.709, I210 for BT.601.
void peerV210ToBgra(benchmark::State& st, bool bt709) {
    const Size s = kSizes[st.range(0)];
    const int stride = (s.w + 47) / 48 * 128;
    auto v210 = sourceFrame(zavconv::RowFormat::V210, stride / 16 * 6, s.h);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_V210);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    dec->width = s.w, dec->height = s.h;
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* fr = av_frame_alloc();
    SystemFrameBytes dst(static_cast<size_t>(s.w) * s.h * 4);
    auto plane = [&](int i) { return reinterpret_cast<const uint16_t*>(fr->data[i]); };
    warmedLoop(st, [&] {
        pkt->data = v210.data();
        pkt->size = static_cast<int>(v210.size());
        avcodec_send_packet(dec, pkt);
        if (avcodec_receive_frame(dec, fr) == 0) {
            (bt709 ? libyuv::H210ToARGB : libyuv::I210ToARGB)(plane(0), fr->linesize[0] / 2, plane(1),
                                                              fr->linesize[1] / 2, plane(2), fr->linesize[2] / 2,
                                                              dst.data(), 4 * s.w, s.w, s.h);
            av_frame_unref(fr);
        }
    });
    av_frame_free(&fr);
    pkt->data = nullptr, pkt->size = 0;
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(v210.size()));
}

#define SIZES ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()

#define OURS(name)                                                   \
    BENCHMARK_CAPTURE(ours, name##_1thread, #name, false) SIZES;     \
    BENCHMARK_CAPTURE(ours, name##_allthreads, #name, true) SIZES;

OURS(SSE_BGRA8_To_v210_709)
OURS(SSE_BGRA8_To_v210_601)
OURS(SSE_ARGB8_To_v210_709)
OURS(SSE_ARGB8_To_v210_601)
OURS(SSE_BGRA8_To_CbYCrY8_709)
OURS(SSE_BGRA8_To_CbYCrY8_601)
OURS(SSE_ARGB8_To_CbYCrY8_709)
OURS(SSE_ARGB8_To_CbYCrY8_601)
OURS(SSE_v210_709_To_BGRA8)
OURS(SSE_v210_601_To_BGRA8)
OURS(SSE_CbYCrY8_709_To_BGRA8)
OURS(SSE_CbYCrY8_601_To_BGRA8)
OURS(SSE_CbYCrY8_To_v210)
BENCHMARK_CAPTURE(oursFrameOneThread, SSE_CbYCrY8_709_To_BGRA8_frame_1thread, "SSE_CbYCrY8_709_To_BGRA8") SIZES;
BENCHMARK_CAPTURE(oursFrameOneThread, SSE_CbYCrY8_601_To_BGRA8_frame_1thread, "SSE_CbYCrY8_601_To_BGRA8") SIZES;

BENCHMARK_CAPTURE(ffmpegToV210, BGRA_To_v210_709, AV_PIX_FMT_BGRA, 8, AV_PIX_FMT_YUV422P10, true) SIZES;
BENCHMARK_CAPTURE(ffmpegToV210, BGRA_To_v210_601, AV_PIX_FMT_BGRA, 8, AV_PIX_FMT_YUV422P10, false) SIZES;
BENCHMARK_CAPTURE(ffmpegToV210, ARGB_To_v210_709, AV_PIX_FMT_ARGB, 8, AV_PIX_FMT_YUV422P10, true) SIZES;
BENCHMARK_CAPTURE(ffmpegToV210, CbYCrY8_To_v210, AV_PIX_FMT_UYVY422, 4, AV_PIX_FMT_YUV422P, false) SIZES;
BENCHMARK_CAPTURE(ffmpegSws, BGRA_To_CbYCrY8_709, AV_PIX_FMT_BGRA, 8, AV_PIX_FMT_UYVY422, 4, true) SIZES;
BENCHMARK_CAPTURE(ffmpegSws, BGRA_To_CbYCrY8_601, AV_PIX_FMT_BGRA, 8, AV_PIX_FMT_UYVY422, 4, false) SIZES;
BENCHMARK_CAPTURE(ffmpegSws, ARGB_To_CbYCrY8_709, AV_PIX_FMT_ARGB, 8, AV_PIX_FMT_UYVY422, 4, true) SIZES;
BENCHMARK_CAPTURE(ffmpegSws, CbYCrY8_To_BGRA_709, AV_PIX_FMT_UYVY422, 4, AV_PIX_FMT_BGRA, 8, true) SIZES;
BENCHMARK_CAPTURE(ffmpegSws, CbYCrY8_To_BGRA_601, AV_PIX_FMT_UYVY422, 4, AV_PIX_FMT_BGRA, 8, false) SIZES;
BENCHMARK_CAPTURE(ffmpegFromV210, v210_To_BGRA_709, true) SIZES;
BENCHMARK(yuvToUyvy) SIZES;
BENCHMARK(yuvFromUyvy) SIZES;
BENCHMARK_CAPTURE(yuvFromUyvyFiltered, 601, false) SIZES;
BENCHMARK_CAPTURE(yuvFromUyvyFiltered, 709, true) SIZES;
BENCHMARK(peerBgraToV210) SIZES;
BENCHMARK(peerUyvyToV210) SIZES;
BENCHMARK_CAPTURE(peerV210ToBgra, v210_To_BGRA_709, true) SIZES;
BENCHMARK_CAPTURE(peerV210ToBgra, v210_To_BGRA_601, false) SIZES;
BENCHMARK_CAPTURE(copyFrame, bgra_1thread, 8, false) SIZES;
BENCHMARK_CAPTURE(copyFrame, bgra_allthreads, 8, true) SIZES;
BENCHMARK_CAPTURE(copyFrame, v210_1thread, 16 * 2 / 6, false) SIZES;
BENCHMARK_CAPTURE(copyFrame, v210_allthreads, 16 * 2 / 6, true) SIZES;
BENCHMARK_CAPTURE(copyFrame, CbYCrY8_1thread, 4, false) SIZES;
BENCHMARK_CAPTURE(copyFrame, CbYCrY8_allthreads, 4, true) SIZES;
BENCHMARK_CAPTURE(copyFramePool, bgra_allthreads, 8) SIZES;
BENCHMARK_CAPTURE(copyFramePool, v210_allthreads, 16 * 2 / 6) SIZES;
BENCHMARK_CAPTURE(copyFramePool, CbYCrY8_allthreads, 4) SIZES;

}  // namespace
