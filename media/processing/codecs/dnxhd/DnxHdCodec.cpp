// Stand-in for the DNxHD codec library: the entry points the DNxHD codec
// module calls, over libavcodec's dnxhd encoder and decoder. Compression ids
// pick the libavcodec profile (DNxHD by bit rate, DNxHR by profile name);
// the format values say which packed layout the caller's pixels are in.
#include "../standin/StandinFrames.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstdio>
#include <cstring>
#include <new>

#define DNX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum Status {
    kOk = 0,
    kBadArgument = -1001,
    kUnsupported = -1002,
    kCodecFailure = -1003,
    kTooSmall = -1005,
};

// For the "dnxhd" rows libavcodec finds the id from raster, bit depth, bit rate and interlacing,
// so these fields must agree with the id. 1237 and 1238 differ here only in megabits, 1235 and
// 1238 only in pixel format. The DNxHR rows are chosen by name and leave the rate at 0.
struct Profile {
    int cid;
    const char* name;      // libavcodec profile
    int megabits;          // DNxHD: the bit rate that selects the id
    AVPixelFormat yuv;     // format coded from YCbCr input
    AVPixelFormat rgb;     // format coded from RGB input
    bool interlaced;
};

// libavcodec cannot write DNxHD 444 (1256); its frames are written as DNxHR
// 444 instead, which every DNx reader also accepts.
const Profile kProfiles[] = {
    {1235, "dnxhd", 175, AV_PIX_FMT_YUV422P10, AV_PIX_FMT_YUV422P10, false},
    {1237, "dnxhd", 115, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
    {1238, "dnxhd", 175, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
    {1241, "dnxhd", 185, AV_PIX_FMT_YUV422P10, AV_PIX_FMT_YUV422P10, true},
    {1242, "dnxhd", 120, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, true},
    {1243, "dnxhd", 185, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, true},
    {1250, "dnxhd", 90, AV_PIX_FMT_YUV422P10, AV_PIX_FMT_YUV422P10, false},
    {1251, "dnxhd", 90, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
    {1252, "dnxhd", 60, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
    {1253, "dnxhd", 36, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
    {1256, "dnxhr_444", 0, AV_PIX_FMT_YUV444P10, AV_PIX_FMT_GBRP10, false},
    {1270, "dnxhr_444", 0, AV_PIX_FMT_YUV444P10, AV_PIX_FMT_GBRP10, false},
    {1271, "dnxhr_hqx", 0, AV_PIX_FMT_YUV422P10, AV_PIX_FMT_YUV422P10, false},
    {1272, "dnxhr_hq", 0, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
    {1273, "dnxhr_sq", 0, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
    {1274, "dnxhr_lb", 0, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, false},
};

// The result points into the static table, so it stays valid and is not freed. Null means the id
// is not supported.
const Profile* FindProfile(int cid)
{
    for (const Profile& p : kProfiles)
        if (p.cid == cid)
            return &p;
    return nullptr;
}

// The packed layout the format values name: 1024 bits v210, 16 with 64 the
// 48-bit RGB, 4 ARGB, otherwise 2vuy.
standin::Layout LayoutOf(int depth, int layout)
{
    // The order of the tests matters: depth 1024 gives v210 whatever the layout value is. Depth 16
    // with layout 4 fails the second test and ends as ARGB.
    if (depth == 1024)
        return standin::Layout::V210;
    if (depth == 16 && layout == 64)
        return standin::Layout::Rgb48;
    if (layout == 4)
        return standin::Layout::Argb;
    return standin::Layout::Uyvy;
}

// Chooses between the rgb and yuv columns of a Profile when an encoder is created.
bool IsRgb(standin::Layout l) { return l == standin::Layout::Argb || l == standin::Layout::Rgb48; }

// Serves as the handle of both encoders and decoders. Layout, raster and pitch are set at creation
// and hold for each later frame. The destructor accepts null members, so a half-built coder can
// simply be deleted when creation fails.
struct Coder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    standin::Layout layout = standin::Layout::Uyvy;
    int width = 0;
    int height = 0;
    int64_t pitch = 0;
    standin::Conversions conversions;
    ~Coder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

// The upper limit also keeps int arithmetic in range: 8192 x 8192 x 2 + 65536 is 134283264.
bool ValidRaster(int width, int height) { return width > 0 && height > 0 && width <= 8192 && height <= 8192; }

} // namespace

// There is no global state to set up or tear down here; each handle owns its codec context.
DNX_EXPORT int DNX_Initialize(void) { return kOk; }
DNX_EXPORT int DNX_Finalize(void) { return kOk; }

// Any of the pointers may be null. The library value is libavcodec's version packed in one
// integer.
DNX_EXPORT int DNX_GetVersion(int* major, int* minor, int* revision, int* build, int* library)
{
    const unsigned v = avcodec_version();
    if (major) *major = 2;
    if (minor) *minor = 0;
    if (revision) *revision = 0;
    if (build) *build = 0;
    if (library) *library = int(v);
    return kOk;
}

// The text buffer is taken to hold 256 bytes. A code outside the enum still succeeds, with the
// text "unknown error".
DNX_EXPORT int DNX_GetErrorString(int code, char* text)
{
    if (!text)
        return kBadArgument;
    const char* s = "unknown error";
    switch (code) {
    case kOk: s = "no error"; break;
    case kBadArgument: s = "bad argument"; break;
    case kUnsupported: s = "unsupported compression id or format"; break;
    case kCodecFailure: s = "coding failed"; break;
    case kTooSmall: s = "buffer too small"; break;
    }
    std::snprintf(text, 256, "%s", s);
    return kOk;
}

// Upper bound of one compressed frame: DNxHR 444 needs under two bytes per
// pixel; the header and padding fit in the extra.
DNX_EXPORT int DNX_GetCompressedBufferSize(int cid, int width, int height)
{
    if (!FindProfile(cid) || !ValidRaster(width, height))
        return 0;
    // For 1920x1080 this is 4147200 + 65536 = 4212736 bytes. An unknown id or a bad raster gives 0
    // instead of a status code.
    return width * height * 2 + 65536;
}

DNX_EXPORT int DNX_CreateEncoder(int cid, int depth, int color, int layout, int /*value4*/, int fieldCode, int pitch,
                                 int /*reserved*/, int threads, int width, int height, void** handle)
{
    (void)color;
    (void)fieldCode;
    const Profile* p = FindProfile(cid);
    if (!handle || !ValidRaster(width, height))
        return kBadArgument;
    *handle = nullptr;
    // The handle was set to null just before, so from here on a failed call leaves the caller with
    // null and not a stale pointer.
    if (!p)
        return kUnsupported;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DNXHD);
    if (!codec)
        return kUnsupported;
    auto* c = new (std::nothrow) Coder;
    if (!c)
        return kCodecFailure;
    c->layout = LayoutOf(depth, layout);
    c->width = width;
    c->height = height;
    // A pitch of zero or less asks for the layout's own line size: 1920 pixels give 3840 bytes for
    // 2vuy and 5120 for v210.
    c->pitch = pitch > 0 ? pitch : standin::LineBytes(c->layout, width);
    c->ctx = avcodec_alloc_context3(codec);
    c->ctx->width = width;
    c->ctx->height = height;
    // ARGB with id 1270 is coded as GBRP10 and stays RGB, while ARGB with id 1237 is converted to
    // 8-bit 4:2:2 YCbCr.
    c->ctx->pix_fmt = IsRgb(c->layout) ? p->rgb : p->yuv;
    c->ctx->time_base = AVRational{1, 25};
    // Widened before the multiplication; id 1238 gives 175000000 bits per second.
    c->ctx->bit_rate = int64_t(p->megabits) * 1000000;
    if (p->interlaced)
        c->ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    // The profile is a private option of the encoder, read while it opens, so it has to be set
    // before avcodec_open2.
    av_opt_set(c->ctx->priv_data, "profile", p->name, 0);
    standin::SetThreads(c->ctx, threads);
    c->conversions.SetThreads(threads);
    c->frame = av_frame_alloc();
    c->frame->format = c->ctx->pix_fmt;
    c->frame->width = width;
    c->frame->height = height;
    if (avcodec_open2(c->ctx, codec, nullptr) < 0 || av_frame_get_buffer(c->frame, 0) < 0) {
        // The Coder destructor releases the context and the frame along with the handle.
        delete c;
        return kUnsupported;
    }
    *handle = c;
    return kOk;
}

DNX_EXPORT int DNX_CreateDecoder(int cid, int depth, int color, int layout, int /*value4*/, int /*value5*/,
                                 int /*fieldCode*/, int pitch, int /*reserved*/, int threads, int width, int height,
                                 void** handle)
{
    (void)color;
    if (!handle || !ValidRaster(width, height))
        return kBadArgument;
    *handle = nullptr;
    // The id only has to be one from the table; it is not passed to the decoder, which reads the
    // id from each frame.
    if (!FindProfile(cid))
        return kUnsupported;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DNXHD);
    if (!codec)
        return kUnsupported;
    auto* c = new (std::nothrow) Coder;
    if (!c)
        return kCodecFailure;
    c->layout = LayoutOf(depth, layout);
    c->width = width;
    c->height = height;
    c->pitch = pitch > 0 ? pitch : standin::LineBytes(c->layout, width);
    c->ctx = avcodec_alloc_context3(codec);
    standin::SetThreads(c->ctx, threads);
    c->conversions.SetThreads(threads);
    c->frame = av_frame_alloc();
    // No raster is set on the context. Each frame brings its own, and DNX_DecodeFrame compares it
    // with the one stored here.
    if (avcodec_open2(c->ctx, codec, nullptr) < 0) {
        delete c;
        return kUnsupported;
    }
    *handle = c;
    return kOk;
}

DNX_EXPORT int DNX_EncodeFrame(void* handle, const void* source, void* target, unsigned sourceBytes,
                               unsigned targetSize, unsigned* compressedSize)
{
    auto* c = static_cast<Coder*>(handle);
    if (!c || !source || !target || !compressedSize)
        return kBadArgument;
    *compressedSize = 0;
    // The encoder may still refer to the last frame's buffers, so they are made writable first.
    // The source must hold pitch x height bytes: 4147200 for 1920x1080 2vuy with tight lines.
    if (av_frame_make_writable(c->frame) < 0 ||
        !c->conversions.PackedToFrame(c->layout, static_cast<const uint8_t*>(source), c->pitch, sourceBytes,
                                      c->frame))
        return kBadArgument;
    const int64_t n = standin::EncodeOne(c->ctx, c->frame, static_cast<uint8_t*>(target), targetSize);
    if (n <= 0)
        return n < 0 ? kTooSmall : kCodecFailure;
    *compressedSize = unsigned(n);
    return kOk;
}

DNX_EXPORT int DNX_DecodeFrame(void* handle, const void* source, void* target, unsigned sourceSize,
                               unsigned targetSize)
{
    auto* c = static_cast<Coder*>(handle);
    if (!c || !source || !target)
        return kBadArgument;
    if (!standin::DecodeOne(c->ctx, static_cast<const uint8_t*>(source), sourceSize, c->frame))
        return kCodecFailure;
    // The frame must be the raster this decoder was made for.
    if (c->frame->width != c->width || c->frame->height != c->height)
        return kBadArgument;
    // The rasters are equal by now, so only the pixel format changes. The target must hold pitch x
    // height bytes, with the pitch fixed at creation.
    return c->conversions.FrameToPacked(c->frame, c->layout, static_cast<uint8_t*>(target), c->pitch, targetSize,
                                        c->width, c->height)
               ? kOk
               : kTooSmall;
}

// Reads the frame header: compression id (big-endian at byte 40), raster
// (lines at 24, samples per line at 26), interlace and bit depth.
DNX_EXPORT int DNX_GetInfoFromCompressedFrame(const void* source, unsigned size, int* cid, int* width, int* height,
                                              int* interlaced, int* bitDepth, int* isRgb)
{
    const auto* b = static_cast<const uint8_t*>(source);
    // The last byte read below is at offset 43, hence the minimum of 44.
    if (!b || size < 44)
        return kBadArgument;
    // Each byte is widened to unsigned before the shift so the top one cannot run into the sign
    // bit. The bytes 00 00 04 D3 give 1235.
    const int id = int(uint32_t(b[40]) << 24 | uint32_t(b[41]) << 16 | uint32_t(b[42]) << 8 | b[43]);
    // An unknown id returns before any output is written. Each output pointer may be null.
    if (!FindProfile(id))
        return kUnsupported;
    if (cid) *cid = id;
    // Both sizes are 16-bit big-endian: 04 38 gives 1080 lines and 07 80 gives 1920 samples.
    if (height) *height = b[24] << 8 | b[25];
    if (width) *width = b[26] << 8 | b[27];
    if (interlaced) *interlaced = (b[5] & 2) ? 1 : 0;
    // Bits 5 and 6 of byte 33 hold the depth code: 2 means 10 bits, 3 means 12, and other values
    // are reported as 8. A byte of 0x58 gives code 2, so 10 bits.
    if (bitDepth) *bitDepth = (b[33] >> 5 & 3) == 2 ? 10 : (b[33] >> 5 & 3) == 3 ? 12 : 8;
    if (isRgb) *isRgb = (id == 1256 || id == 1270) ? 1 : 0;   // 4:4:4 frames may hold RGB
    return kOk;
}

DNX_EXPORT int DNX_DeleteEncoder(void* handle)
{
    // Deleting null does nothing, so a handle left null by a failed create can be passed here.
    delete static_cast<Coder*>(handle);
    return kOk;
}

DNX_EXPORT int DNX_DeleteDecoder(void* handle)
{
    delete static_cast<Coder*>(handle);
    return kOk;
}
