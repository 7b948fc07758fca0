// Stand-in for the CineForm encoder library over libavcodec's cfhd encoder:
// 2vuy frames in, one CineForm sample out, kept until the next frame.
#include "CineformCommon.h"

#include <new>

namespace {

// PrepareToEncode fills ctx and frame, and width and height record the raster they were opened
// for. The handle owns the sample bytes, and an empty sample means there is nothing to hand out.
struct Encoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> sample;
    int width = 0, height = 0;
    standin::Conversions conversions;
    ~Encoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

} // namespace

CFHD_EXPORT int CFHD_OpenEncoder(void** handle, void* /*allocator*/)
{
    if (!handle)
        return cfstandin::kBadArgument;
    *handle = new (std::nothrow) Encoder;
    return *handle ? cfstandin::kOk : cfstandin::kCodecFailure;
}

CFHD_EXPORT int CFHD_CloseEncoder(void* handle)
{
    delete static_cast<Encoder*>(handle);
    return cfstandin::kOk;
}

CFHD_EXPORT int CFHD_GetInputFormats(void* handle, uint32_t* list, int capacity, int* count)
{
    if (!handle || !list || capacity < 1 || !count)
        return cfstandin::kBadArgument;
    list[0] = cfstandin::kFormat2vuy;
    *count = 1;
    return cfstandin::kOk;
}

// Flags: 1 interlaced, 4 standard definition; quality is fixed by the codec.
CFHD_EXPORT int CFHD_PrepareToEncode(void* handle, int width, int height, uint32_t format, int /*encoded*/,
                                     int flags, int /*quality*/)
{
    auto* e = static_cast<Encoder*>(handle);
    if (!e || width <= 0 || height <= 0 || width > 8192 || height > 8192 || format != cfstandin::kFormat2vuy)
        return cfstandin::kBadArgument;
    // Callers may prepare before each frame: a repeat for the raster already open keeps the
    // context and the frame.
    if (e->ctx && e->width == width && e->height == height)
        return cfstandin::kOk;
    // Both free calls accept null and set the pointer back to null, so a first prepare takes the
    // same path as a change of raster.
    av_frame_free(&e->frame);
    avcodec_free_context(&e->ctx);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CFHD);
    if (!codec)
        return cfstandin::kUnsupported;
    e->ctx = avcodec_alloc_context3(codec);
    e->ctx->width = width;
    e->ctx->height = height;
    e->ctx->pix_fmt = AV_PIX_FMT_YUV422P10;
    e->ctx->time_base = AVRational{1, 25};
    if (flags & 1)
        e->ctx->field_order = AV_FIELD_TT;
    standin::SetThreads(e->ctx, 1);
    e->frame = av_frame_alloc();
    e->frame->format = AV_PIX_FMT_YUV422P10;
    e->frame->width = width;
    e->frame->height = height;
    if (avcodec_open2(e->ctx, codec, nullptr) < 0 || av_frame_get_buffer(e->frame, 0) < 0) {
        // A null ctx makes CFHD_EncodeSample refuse work and the next prepare start afresh. The
        // frame goes then, or in the destructor.
        avcodec_free_context(&e->ctx);
        return cfstandin::kUnsupported;
    }
    e->width = width;
    e->height = height;
    return cfstandin::kOk;
}

CFHD_EXPORT int CFHD_EncodeSample(void* handle, const void* frame, int pitch)
{
    auto* e = static_cast<Encoder*>(handle);
    // 2vuy takes two bytes per pixel, so a 1920-wide frame needs a pitch of at least 3840.
    if (!e || !e->ctx || !frame || pitch < 2 * e->width)
        return cfstandin::kBadArgument;
    // The encoder may still hold a reference to the buffers of the previous frame; this gives the
    // frame its own before they are overwritten.
    if (av_frame_make_writable(e->frame) < 0 ||
        !e->conversions.PackedToFrame(standin::Layout::Uyvy, static_cast<const uint8_t*>(frame), pitch,
                                      int64_t(pitch) * e->height, e->frame))
        return cfstandin::kBadArgument;
    // Room for four bytes per pixel plus 64 KiB: 1920x1080 gives 8359936 bytes. At the 8192x8192
    // limit it is 268500992, so the size still fits the int that CFHD_GetSampleData returns.
    e->sample.resize(size_t(e->width) * e->height * 4 + 65536);
    const int64_t n = standin::EncodeOne(e->ctx, e->frame, e->sample.data(), int64_t(e->sample.size()));
    if (n <= 0) {
        e->sample.clear();
        return cfstandin::kCodecFailure;
    }
    e->sample.resize(size_t(n));
    return cfstandin::kOk;
}

// The pointer leads into the handle's own buffer. It holds until the next CFHD_EncodeSample or
// CFHD_CloseEncoder, and the caller must not free it.
CFHD_EXPORT int CFHD_GetSampleData(void* handle, void** sample, int* size)
{
    auto* e = static_cast<Encoder*>(handle);
    if (!e || !sample || !size || e->sample.empty())
        return cfstandin::kBadArgument;
    *sample = e->sample.data();
    *size = int(e->sample.size());
    return cfstandin::kOk;
}
