// Stand-in for the DV decoder library: DVNewDec, DVDecompressBuffer,
// DVGetInfoEx and DVDoneDec over libavcodec's dvvideo decoder. Frames are
// delivered as 2vuy at the raster asked for, scaled when the frame's own
// raster differs (DVCPRO HD stores 1440, 1280 or 960 samples per line).
#include "DvCodecCommon.h"

#include <new>

using dvstandin::Coder;

namespace {

bool Open(Coder* c)
{
    if (c->ctx)
        return true;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    if (!codec)
        return false;
    c->ctx = avcodec_alloc_context3(codec);
    standin::SetThreads(c->ctx, 1);
    c->frame = av_frame_alloc();
    if (avcodec_open2(c->ctx, codec, nullptr) < 0) {
        avcodec_free_context(&c->ctx);
        return false;
    }
    return true;
}

} // namespace

DV_EXPORT void* DVNewDec(void)
{
    return new (std::nothrow) Coder;
}

DV_EXPORT void DVDoneDec(void* handle)
{
    delete static_cast<Coder*>(handle);
}

// Non-zero on success.
DV_EXPORT int DVDecompressBuffer(void* handle, const uint8_t* source, int size, uint8_t* target, int pitch,
                                 int width, int height, int /*flags*/, uint32_t pixelFormat, int /*reserved1*/,
                                 int /*reserved2*/)
{
    auto* c = static_cast<Coder*>(handle);
    if (!c || !source || size <= 0 || !target || pitch <= 0 || width <= 0 || height <= 0 ||
        pixelFormat != dvstandin::kPixelUyvy || !Open(c))
        return 0;
    if (!standin::DecodeOne(c->ctx, source, size, c->frame))
        return 0;
    return c->conversions.FrameToPacked(c->frame, standin::Layout::Uyvy, target, pitch, int64_t(pitch) * height,
                                        width, height)
               ? 1
               : 0;
}

// Raster and family of a DV frame from its header block; non-zero on success.
DV_EXPORT int DVGetInfoEx(const uint8_t* source, int size, int* width, int* height, int* fiftyHz)
{
    if (!source || size < 80 * 6)
        return 0;
    // The header DIF block: bit 7 of byte 3 is the 625-line (50 Hz) flag.
    const bool fifty = (source[3] & 0x80) != 0;
    if (width) *width = 720;
    if (height) *height = fifty ? 576 : 480;
    if (fiftyHz) *fiftyHz = fifty ? 1 : 0;
    return 1;
}
