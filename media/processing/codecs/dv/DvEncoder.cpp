// Stand-in for the DV encoder library: DVNewEnc, DVCompressBuffer and
// DVDoneEnc over libavcodec's dvvideo encoder. The encoder format code says
// the family (0x0A DV25, 0x10A DVCPRO50, 0x4x2 DVCPRO HD with 0x40 for the
// 50 Hz rates); the raster says NTSC or PAL and the HD variant.
#include "DvCodecCommon.h"

#include <new>

using dvstandin::Coder;

namespace {

struct Family {
    int format;            // encoder format code
    int width, height;
    AVPixelFormat pixels;
    AVRational rate;
};

const Family kFamilies[] = {
    {0x0A, 720, 480, AV_PIX_FMT_YUV411P, {30000, 1001}},
    {0x0A, 720, 576, AV_PIX_FMT_YUV420P, {25, 1}},
    {0x10A, 720, 480, AV_PIX_FMT_YUV422P, {30000, 1001}},
    {0x10A, 720, 576, AV_PIX_FMT_YUV422P, {25, 1}},
    {0x442, 1440, 1080, AV_PIX_FMT_YUV422P, {25, 1}},
    {0x402, 1280, 1080, AV_PIX_FMT_YUV422P, {30000, 1001}},
    {0x442, 960, 720, AV_PIX_FMT_YUV422P, {50, 1}},
    {0x402, 960, 720, AV_PIX_FMT_YUV422P, {60000, 1001}},
};

// Opens (or reopens for another family) the encoder context.
bool Prepare(Coder* c, const Family& f)
{
    if (c->ctx && c->width == f.width && c->height == f.height && c->format == f.format)
        return true;
    av_frame_free(&c->frame);
    avcodec_free_context(&c->ctx);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    if (!codec)
        return false;
    c->ctx = avcodec_alloc_context3(codec);
    c->ctx->width = f.width;
    c->ctx->height = f.height;
    c->ctx->pix_fmt = f.pixels;
    c->ctx->time_base = AVRational{f.rate.den, f.rate.num};
    c->ctx->framerate = f.rate;
    standin::SetThreads(c->ctx, 1);
    c->frame = av_frame_alloc();
    c->frame->format = f.pixels;
    c->frame->width = f.width;
    c->frame->height = f.height;
    if (avcodec_open2(c->ctx, codec, nullptr) < 0 || av_frame_get_buffer(c->frame, 0) < 0) {
        avcodec_free_context(&c->ctx);
        return false;
    }
    c->width = f.width;
    c->height = f.height;
    c->format = f.format;
    return true;
}

} // namespace

DV_EXPORT void* DVNewEnc(void)
{
    return new (std::nothrow) Coder;
}

DV_EXPORT void DVDoneEnc(void* handle)
{
    delete static_cast<Coder*>(handle);
}

// Returns the compressed size, 0 on failure.
DV_EXPORT int DVCompressBuffer(void* handle, const uint8_t* source, int pitch, uint8_t* target, int capacity,
                               int width, int height, int /*flags*/, int encoderFormat, uint32_t pixelFormat,
                               int /*reserved1*/, int /*reserved2*/)
{
    auto* c = static_cast<Coder*>(handle);
    if (!c || !source || !target || capacity <= 0 || pitch <= 0 || pixelFormat != dvstandin::kPixelUyvy)
        return 0;
    for (const Family& f : kFamilies) {
        if (f.format != encoderFormat || f.width != width || f.height != height)
            continue;
        if (!Prepare(c, f) || av_frame_make_writable(c->frame) < 0 ||
            !c->conversions.PackedToFrame(standin::Layout::Uyvy, source, pitch, int64_t(pitch) * height,
                                          c->frame))
            return 0;
        const int64_t n = standin::EncodeOne(c->ctx, c->frame, target, capacity);
        return n > 0 ? int(n) : 0;
    }
    return 0;
}
