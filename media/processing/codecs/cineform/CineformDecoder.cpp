// Stand-in for the CineForm decoder library over libavcodec's cfhd decoder:
// a sample is decoded when the decode is prepared (which learns its
// raster) and delivered as 2vuy by the decode call.
#include "CineformCommon.h"

#include <new>

namespace {

struct Decoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    const void* sample = nullptr;   // the sample a prepared frame holds
    int size = 0;
    standin::Conversions conversions;
    ~Decoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

// A sample just prepared is not decoded twice; any other is decoded now.
bool Decode(Decoder* d, const void* sample, int size)
{
    const bool prepared = d->sample == sample && d->size == size;
    d->sample = nullptr;
    return prepared || standin::DecodeOne(d->ctx, static_cast<const uint8_t*>(sample), size, d->frame);
}

} // namespace

CFHD_EXPORT int CFHD_OpenDecoder(void** handle, void* /*allocator*/)
{
    if (!handle)
        return cfstandin::kBadArgument;
    *handle = nullptr;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_CFHD);
    if (!codec)
        return cfstandin::kUnsupported;
    auto* d = new (std::nothrow) Decoder;
    if (!d)
        return cfstandin::kCodecFailure;
    d->ctx = avcodec_alloc_context3(codec);
    standin::SetThreads(d->ctx, 1);
    d->frame = av_frame_alloc();
    if (avcodec_open2(d->ctx, codec, nullptr) < 0) {
        delete d;
        return cfstandin::kUnsupported;
    }
    *handle = d;
    return cfstandin::kOk;
}

CFHD_EXPORT int CFHD_CloseDecoder(void* handle)
{
    delete static_cast<Decoder*>(handle);
    return cfstandin::kOk;
}

CFHD_EXPORT int CFHD_GetOutputFormats(void* handle, const void* /*sample*/, int /*size*/, uint32_t* list,
                                      int capacity, int* count)
{
    if (!handle || !list || capacity < 1 || !count)
        return cfstandin::kBadArgument;
    list[0] = cfstandin::kFormat2vuy;
    *count = 1;
    return cfstandin::kOk;
}

CFHD_EXPORT int CFHD_PrepareToDecode(void* handle, int /*outputWidth*/, int /*outputHeight*/, uint32_t format,
                                     int /*resolution*/, int /*flags*/, const void* sample, int size,
                                     int* actualWidth, int* actualHeight, uint32_t* actualFormat)
{
    auto* d = static_cast<Decoder*>(handle);
    if (!d || !sample || size <= 0 || format != cfstandin::kFormat2vuy)
        return cfstandin::kBadArgument;
    d->sample = nullptr;
    if (!standin::DecodeOne(d->ctx, static_cast<const uint8_t*>(sample), size, d->frame))
        return cfstandin::kCodecFailure;
    d->sample = sample;
    d->size = size;
    if (actualWidth) *actualWidth = d->frame->width;
    if (actualHeight) *actualHeight = d->frame->height;
    if (actualFormat) *actualFormat = cfstandin::kFormat2vuy;
    return cfstandin::kOk;
}

// The output holds pitch x the sample's own height bytes.
CFHD_EXPORT int CFHD_DecodeSample(void* handle, const void* sample, int size, void* output, int pitch)
{
    auto* d = static_cast<Decoder*>(handle);
    if (!d || !sample || size <= 0 || !output || pitch <= 0 || !Decode(d, sample, size))
        return cfstandin::kBadArgument;
    const int w = d->frame->width, h = d->frame->height;
    return d->conversions.FrameToPacked(d->frame, standin::Layout::Uyvy, static_cast<uint8_t*>(output), pitch,
                                        int64_t(pitch) * h, w, h)
               ? cfstandin::kOk
               : cfstandin::kBadArgument;
}
