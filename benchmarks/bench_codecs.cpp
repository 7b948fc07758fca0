// DNxHD at 1080p through our codec layer (the codec collection, the DNxHD
// codec module and the DNxHD library it loads, v210 or 2vuy frames in and
// out) beside libavcodec's dnxhd encoder and decoder alone on the same
// picture in their own planar format, with the same profile, slice threads
// and thread count. The v210 rows also have the pipeline an ffmpeg user
// runs for v210 (libavcodec's v210 decoder before the encoder, its v210
// encoder after the decoder). Every row codes one untimed frame first.
// Time is wall-clock time; CPU is the whole process's (every thread's).
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynPack.h"
#include "media/processing/converters/planes/V210Planes.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A four-character code from its text.
uint32_t fcc(const char* s) { return uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | uint32_t(s[3]); }

int64_t get(RynData& d, int key)
{
    int64_t v = 0;
    d.QueryType64(key, &v);
    return v;
}

uint8_t* pixels(RynData& d)
{
    return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(d, RynDataVideoImage::kPixelAddress)));
}

// The picture: a smooth moving card in 10-bit 4:2:2 samples, as a camera
// gives (the encoders' work depends on the content).
void cardSamples(int x, int y, uint16_t& Y, uint16_t& Cb, uint16_t& Cr)
{
    const double fx = double(x) / kWidth, fy = double(y) / kHeight;
    Y = uint16_t(64 + 876 * (0.5 + 0.35 * std::sin(12.566 * fx) * std::cos(6.283 * fy) + 0.1 * (fx - 0.5)));
    Cb = uint16_t(512 + 300 * (fx - 0.5));
    Cr = uint16_t(512 + 300 * (fy - 0.5) * std::cos(3.1416 * fx));
}

// The card in 16-bit planes (10 or 8 significant bits).
struct Planes {
    std::vector<uint16_t> y, cb, cr;
    explicit Planes(int bits)
        : y(size_t(kWidth) * kHeight), cb(size_t(kWidth / 2) * kHeight), cr(size_t(kWidth / 2) * kHeight)
    {
        const int shift = 10 - bits;
        for (int r = 0; r < kHeight; ++r)
            for (int x = 0; x < kWidth; ++x) {
                uint16_t Y, Cb, Cr;
                cardSamples(x, r, Y, Cb, Cr);
                y[size_t(r) * kWidth + x] = uint16_t(Y >> shift);
                if (x % 2 == 0) {
                    cb[size_t(r) * kWidth / 2 + x / 2] = uint16_t(Cb >> shift);
                    cr[size_t(r) * kWidth / 2 + x / 2] = uint16_t(Cr >> shift);
                }
            }
    }
};

// The card as one packed v210 or 2vuy image of our framework.
void fillImage(RynDataVideoImage& img, uint32_t fourcc)
{
    const int64_t pitch = RynFourcc(fourcc).GetLineBytes(kWidth);
    img.SetType64(RynDataVideoImage::kWidth, kWidth);
    img.SetType64(RynDataVideoImage::kHeight, kHeight);
    img.SetType64(RynDataVideoImage::kPixelFormat, fourcc);
    img.SetType64(RynDataVideoImage::kRowBytes, pitch);
    img.SetType64(RynDataVideoImage::kPixelBytes, pitch * kHeight);
    const bool v210 = fourcc == RynFourcc::Code("v210");
    const Planes p(v210 ? 10 : 8);
    for (int r = 0; r < kHeight; ++r) {
        uint8_t* row = pixels(img) + pitch * r;
        std::memset(row, 0, size_t(pitch));
        for (int s = 0; s < 2 * kWidth; ++s) {
            const int pair = s / 4, k = s % 4;
            const uint16_t v = k == 0   ? p.cb[size_t(r) * kWidth / 2 + pair]
                               : k == 2 ? p.cr[size_t(r) * kWidth / 2 + pair]
                                        : p.y[size_t(r) * kWidth + 2 * pair + k / 2];
            if (v210) {
                const uint32_t bits = uint32_t(v) << (10 * (s % 3));
                for (int b = 0; b < 4; ++b)
                    row[4 * (s / 3) + b] |= uint8_t(bits >> (8 * b));
            } else {
                row[s] = uint8_t(v);
            }
        }
    }
}

// The collection as the application opens it, once, on the DNxHD library
// built beside the processing tests.
RynPack& pack()
{
    static RynPack* p = [] {
        setenv("ZAV_LIBRARY_DIR", ZAV_CODEC_DIR, 1);
        auto* c = new RynPack;
        c->Open();
        return c;
    }();
    return *p;
}

// The codec module's thread count: all processors but two, at least two.
int codecThreads() { return int(std::max(2L, std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)) - 2)); }

// One untimed pass of code (which answers whether it worked), then the
// timed ones; false, with the row skipped, when the first pass fails.
template <typename Code>
bool timedAfterWarmUp(benchmark::State& st, const Code& code, const char* failure)
{
    if (!code()) {
        st.SkipWithError(failure);
        return false;
    }
    for (auto _ : st)
        code();
    return true;
}

// ---- ours ---------------------------------------------------------------

void Ours_DnxhdEncode(benchmark::State& st, const char* in, const char* out)
{
    RynDataVideoImage src, dst;
    fillImage(src, fcc(in));
    auto code = [&] {
        dst.SetType64(RynDataVideoImage::kPixelFormat, fcc(out));
        return pack().Do(&src, &dst) == 0;
    };
    if (!timedAfterWarmUp(st, code, "no DNxHD codec"))
        return;
    st.SetBytesProcessed(st.iterations() * get(src, RynDataVideoImage::kPixelBytes));
    st.counters["frame_bytes"] = double(get(dst, RynDataVideoImage::kPixelBytes));
}

void Ours_DnxhdDecode(benchmark::State& st, const char* in, const char* profile, const char* out)
{
    RynDataVideoImage raw, coded, dst;
    fillImage(raw, fcc(in));
    coded.SetType64(RynDataVideoImage::kPixelFormat, fcc(profile));
    if (pack().Do(&raw, &coded) != 0) {
        st.SkipWithError("no DNxHD codec");
        return;
    }
    auto code = [&] {
        dst.SetType64(RynDataVideoImage::kPixelFormat, fcc(out));
        return pack().Do(&coded, &dst) == 0;
    };
    if (!timedAfterWarmUp(st, code, "decode failed"))
        return;
    st.SetBytesProcessed(st.iterations() * get(dst, RynDataVideoImage::kPixelBytes));
}

// ---- libavcodec ---------------------------------------------------------

struct Coder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = av_packet_alloc();
    ~Coder()
    {
        av_packet_free(&pkt);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

// The dnxhd encoder as the DNxHD library sets it up for a profile.
std::unique_ptr<Coder> dnxhdEncoder(AVPixelFormat format, int megabits)
{
    auto c = std::make_unique<Coder>();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DNXHD);
    c->ctx = avcodec_alloc_context3(codec);
    c->ctx->width = kWidth;
    c->ctx->height = kHeight;
    c->ctx->pix_fmt = format;
    c->ctx->time_base = AVRational{1, 25};
    c->ctx->bit_rate = int64_t(megabits) * 1000000;
    c->ctx->thread_count = codecThreads();
    c->ctx->thread_type = FF_THREAD_SLICE;
    av_opt_set(c->ctx->priv_data, "profile", "dnxhd", 0);
    if (avcodec_open2(c->ctx, codec, nullptr) < 0)
        return nullptr;
    c->frame = av_frame_alloc();
    c->frame->format = format;
    c->frame->width = kWidth;
    c->frame->height = kHeight;
    av_frame_get_buffer(c->frame, 0);
    return c;
}

std::unique_ptr<Coder> decoder(AVCodecID id, int threads)
{
    auto c = std::make_unique<Coder>();
    const AVCodec* codec = avcodec_find_decoder(id);
    c->ctx = avcodec_alloc_context3(codec);
    c->ctx->thread_count = threads;
    c->ctx->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(c->ctx, codec, nullptr) < 0)
        return nullptr;
    c->frame = av_frame_alloc();
    return c;
}

// Fills the encoder's frame with the card in its planar format.
void fillFrame(AVFrame* f)
{
    const bool ten = f->format == AV_PIX_FMT_YUV422P10LE;
    const Planes p(ten ? 10 : 8);
    const std::vector<uint16_t>* planes[3] = {&p.y, &p.cb, &p.cr};
    for (int i = 0; i < 3; ++i) {
        const int w = i ? kWidth / 2 : kWidth;
        for (int r = 0; r < kHeight; ++r) {
            const uint16_t* from = planes[i]->data() + size_t(r) * w;
            uint8_t* to = f->data[i] + f->linesize[i] * r;
            for (int x = 0; x < w; ++x) {
                if (ten)
                    std::memcpy(to + 2 * x, &from[x], 2);
                else
                    to[x] = uint8_t(from[x]);
            }
        }
    }
}

bool encodeFrame(Coder& c, AVFrame* frame)
{
    if (avcodec_send_frame(c.ctx, frame) < 0 || avcodec_receive_packet(c.ctx, c.pkt) < 0)
        return false;
    av_packet_unref(c.pkt);
    return true;
}

void Libavcodec_DnxhdEncode(benchmark::State& st, AVPixelFormat format, int megabits)
{
    auto c = dnxhdEncoder(format, megabits);
    if (c)
        fillFrame(c->frame);
    if (timedAfterWarmUp(st, [&] { return c && encodeFrame(*c, c->frame); }, "dnxhd encoder"))
        st.SetBytesProcessed(st.iterations() * int64_t(kWidth) * kHeight * 2);
}

// One packet of the card coded by the dnxhd encoder, with the padding the
// decoders read past its end.
std::vector<uint8_t> dnxhdPacket(AVPixelFormat format, int megabits)
{
    auto c = dnxhdEncoder(format, megabits);
    std::vector<uint8_t> bytes;
    fillFrame(c->frame);
    if (avcodec_send_frame(c->ctx, c->frame) == 0 && avcodec_receive_packet(c->ctx, c->pkt) == 0)
        bytes.assign(c->pkt->data, c->pkt->data + c->pkt->size);
    bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    return bytes;
}

// Decodes the packet of `size` bytes (padded after) into c's frame.
bool decodePacket(Coder& c, std::vector<uint8_t>& bytes, size_t size)
{
    av_frame_unref(c.frame);
    c.pkt->data = bytes.data();
    c.pkt->size = int(size);
    const bool ok = avcodec_send_packet(c.ctx, c.pkt) == 0 && avcodec_receive_frame(c.ctx, c.frame) == 0;
    c.pkt->data = nullptr;
    c.pkt->size = 0;
    return ok;
}

// The card as one padded v210 packet, and libavcodec's v210 coders.
std::vector<uint8_t> v210Packet(size_t* size)
{
    RynDataVideoImage img;
    fillImage(img, fcc("v210"));
    *size = size_t(get(img, RynDataVideoImage::kPixelBytes));
    std::vector<uint8_t> bytes(pixels(img), pixels(img) + *size);
    bytes.resize(*size + AV_INPUT_BUFFER_PADDING_SIZE);
    return bytes;
}
std::unique_ptr<Coder> v210Decoder()
{
    auto c = std::make_unique<Coder>();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_V210);
    c->ctx = avcodec_alloc_context3(codec);
    c->ctx->width = kWidth;
    c->ctx->height = kHeight;
    c->frame = av_frame_alloc();
    return avcodec_open2(c->ctx, codec, nullptr) < 0 ? nullptr : std::move(c);
}
std::unique_ptr<Coder> v210Encoder()
{
    auto c = std::make_unique<Coder>();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_V210);
    c->ctx = avcodec_alloc_context3(codec);
    c->ctx->width = kWidth;
    c->ctx->height = kHeight;
    c->ctx->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    c->ctx->time_base = AVRational{1, 25};
    c->frame = av_frame_alloc();
    c->frame->format = AV_PIX_FMT_YUV422P10LE;
    c->frame->width = kWidth;
    c->frame->height = kHeight;
    if (avcodec_open2(c->ctx, codec, nullptr) < 0 || av_frame_get_buffer(c->frame, 0) < 0)
        return nullptr;
    fillFrame(c->frame);
    return c;
}

void Libavcodec_DnxhdDecode(benchmark::State& st, AVPixelFormat format, int megabits)
{
    std::vector<uint8_t> bytes = dnxhdPacket(format, megabits);
    const size_t size = bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE;
    auto c = decoder(AV_CODEC_ID_DNXHD, codecThreads());
    if (timedAfterWarmUp(st, [&] { return c && decodePacket(*c, bytes, size); }, "dnxhd decoder"))
        st.SetBytesProcessed(st.iterations() * int64_t(kWidth) * kHeight * 2);
}

// v210 through libavcodec's v210 decoder, then the dnxhd encoder.
void Libavcodec_V210DecodeDnxhdEncode(benchmark::State& st)
{
    size_t size = 0;
    std::vector<uint8_t> v210 = v210Packet(&size);
    auto dec = v210Decoder();
    auto enc = dnxhdEncoder(AV_PIX_FMT_YUV422P10LE, 175);
    auto run = [&] { return dec && enc && decodePacket(*dec, v210, size) && encodeFrame(*enc, dec->frame); };
    if (timedAfterWarmUp(st, run, "v210 decoder or dnxhd encoder"))
        st.SetBytesProcessed(st.iterations() * int64_t(size));
}

// The dnxhd decoder, then libavcodec's v210 encoder.
void Libavcodec_DnxhdDecodeV210Encode(benchmark::State& st)
{
    std::vector<uint8_t> bytes = dnxhdPacket(AV_PIX_FMT_YUV422P10LE, 175);
    const size_t size = bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE;
    auto dec = decoder(AV_CODEC_ID_DNXHD, codecThreads());
    auto enc = v210Encoder();
    auto run = [&] { return dec && enc && decodePacket(*dec, bytes, size) && encodeFrame(*enc, dec->frame); };
    if (timedAfterWarmUp(st, run, "dnxhd decoder or v210 encoder"))
        st.SetBytesProcessed(st.iterations() * int64_t(kWidth) * kHeight * 2);
}

// ---- v210 and 10-bit planes on one thread ------------------------------

// The row kernels the DNxHD library moves v210 pictures with (to planes,
// or back), beside libavcodec's v210 decoder and encoder on the same frame.
void Ours_V210Planes(benchmark::State& st, bool toPlanes)
{
    RynDataVideoImage v210;
    fillImage(v210, fcc("v210"));
    const int64_t pitch = get(v210, RynDataVideoImage::kRowBytes);
    Planes p(10);
    const zavconv::V210PlaneKernels& k = zavconv::V210Planes();
    auto run = [&] {
        for (int r = 0; r < kHeight; ++r) {
            uint16_t *y = &p.y[size_t(r) * kWidth], *cb = &p.cb[size_t(r) * kWidth / 2],
                     *cr = &p.cr[size_t(r) * kWidth / 2];
            if (toPlanes)
                k.toPlanes(pixels(v210) + pitch * r, kWidth, y, cb, cr);
            else
                k.fromPlanes(y, cb, cr, kWidth, pixels(v210) + pitch * r);
        }
        benchmark::ClobberMemory();
        return true;
    };
    timedAfterWarmUp(st, run, "");
    st.SetBytesProcessed(st.iterations() * get(v210, RynDataVideoImage::kPixelBytes));
}

void Libavcodec_V210Decode(benchmark::State& st)
{
    size_t size = 0;
    std::vector<uint8_t> v210 = v210Packet(&size);
    auto dec = v210Decoder();
    if (timedAfterWarmUp(st, [&] { return dec && decodePacket(*dec, v210, size); }, "v210 decoder"))
        st.SetBytesProcessed(st.iterations() * int64_t(size));
}

void Libavcodec_V210Encode(benchmark::State& st)
{
    auto enc = v210Encoder();
    if (timedAfterWarmUp(st, [&] { return enc && encodeFrame(*enc, enc->frame); }, "v210 encoder"))
        st.SetBytesProcessed(st.iterations() * int64_t(kWidth + 47) / 48 * 128 * kHeight);
}

#define ROW ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()

// DNxHD 220x (10-bit, 175 Mb/s at 25 frames) from and to v210.
BENCHMARK_CAPTURE(Ours_DnxhdEncode, v210_220x, "v210", "AVdn") ROW;
BENCHMARK_CAPTURE(Libavcodec_DnxhdEncode, yuv422p10_220x, AV_PIX_FMT_YUV422P10LE, 175) ROW;
BENCHMARK(Libavcodec_V210DecodeDnxhdEncode) ROW;
BENCHMARK_CAPTURE(Ours_DnxhdDecode, 220x_v210, "v210", "AVdn", "v210") ROW;
BENCHMARK_CAPTURE(Libavcodec_DnxhdDecode, 220x_yuv422p10, AV_PIX_FMT_YUV422P10LE, 175) ROW;
BENCHMARK(Libavcodec_DnxhdDecodeV210Encode) ROW;
// DNxHD 220 (8-bit, 175 Mb/s) from and to v210 and 2vuy.
BENCHMARK_CAPTURE(Ours_DnxhdEncode, v210_220, "v210", "FKN1") ROW;
BENCHMARK_CAPTURE(Ours_DnxhdDecode, 220_v210, "v210", "FKN1", "v210") ROW;
BENCHMARK_CAPTURE(Ours_DnxhdEncode, 2vuy_220, "2vuy", "FKN1") ROW;
BENCHMARK_CAPTURE(Libavcodec_DnxhdEncode, yuv422p_220, AV_PIX_FMT_YUV422P, 175) ROW;
BENCHMARK_CAPTURE(Ours_DnxhdDecode, 220_2vuy, "2vuy", "FKN1", "2vuy") ROW;
BENCHMARK_CAPTURE(Libavcodec_DnxhdDecode, 220_yuv422p, AV_PIX_FMT_YUV422P, 175) ROW;

#define KERNEL ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK_CAPTURE(Ours_V210Planes, ToPlanes, true) KERNEL;
BENCHMARK(Libavcodec_V210Decode) KERNEL;
BENCHMARK_CAPTURE(Ours_V210Planes, FromPlanes, false) KERNEL;
BENCHMARK(Libavcodec_V210Encode) KERNEL;

} // namespace
