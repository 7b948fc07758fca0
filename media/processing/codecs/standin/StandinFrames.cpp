// Pixel layout moves and synchronous coding for the stand-in codec libraries.
#include "StandinFrames.h"

#include "base/common/ZAVWorkPool.h"
#include "media/processing/converters/planes/V210Planes.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace standin {

namespace {

// The widest raster the coders take.
constexpr int kMaxWidth = 8192;

// A codec library reports through its return values, not on the
// program's standard error.
__attribute__((constructor)) void QuietLibav()
{
    // Runs when the library is loaded, before a caller can reach an entry point. The level is
    // global to the loaded libavutil, not set per codec context.
    av_log_set_level(AV_LOG_QUIET);
}

// PackedToFrame and FrameToPacked branch off for v210 before they call this, as those lines go
// through planar 10-bit 4:2:2 and not straight to libswscale.
AVPixelFormat PackedFormat(Layout layout)
{
    switch (layout) {
    case Layout::Uyvy: return AV_PIX_FMT_UYVY422;
    case Layout::Argb: return AV_PIX_FMT_ARGB;
    case Layout::Rgb48: return AV_PIX_FMT_RGB48LE;
    case Layout::V210: return AV_PIX_FMT_YUV422P10LE;   // through planes
    }
    return AV_PIX_FMT_NONE;
}

// The scaler of one conversion, kept in *cached while its formats and
// rasters stay the same; false on failure.
bool Convert(SwsContext** cached, const uint8_t* const srcData[4], const int srcPitch[4], AVPixelFormat srcFormat,
             int srcW, int srcH, uint8_t* const dstData[4], const int dstPitch[4], AVPixelFormat dstFormat, int dstW,
             int dstH)
{
    *cached = sws_getCachedContext(*cached, srcW, srcH, srcFormat, dstW, dstH, dstFormat,
                                   SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    // sws_getCachedContext frees a context it cannot reuse, so its result must replace the cached
    // pointer even when it is null.
    if (!*cached)
        return false;
    // The whole picture goes in as one slice, so anything other than the full output height is a
    // failure.
    return sws_scale(*cached, srcData, srcPitch, 0, srcH, dstData, dstPitch) == dstH;
}

template <typename Sample>
Sample* PlaneRow(const AVFrame* f, int plane, int row)
{
    // linesize counts bytes, so the row offset is added before the cast to Sample. It is widened
    // to 64 bits first.
    return reinterpret_cast<Sample*>(f->data[plane] + int64_t(f->linesize[plane]) * row);
}

// Runs rows(first, end) over bands of a frame's rows on the calling thread
// and up to threads - 1 helpers of the work pool.
template <typename Rows>
void ForRows(int height, int threads, const Rows& rows)
{
    constexpr int kBand = 16;
    // Rounded up so that a short last band is kept: 1080 rows make 68 bands, the last one rows
    // 1072 to 1079.
    const int bands = (height + kBand - 1) / kBand;
    // The calling thread does its share, so 4 threads ask for 3 helpers, and 1 or less asks for
    // none.
    ZAVWorkPool::Run(bands, std::max(threads, 1) - 1,
                     [&](int b) { rows(b * kBand, std::min(height, (b + 1) * kBand)); });
}

// v210 rows into the planes of f, which are 10-bit, or 8-bit with the
// dither libswscale gives (through a row of 10-bit samples); false for
// other formats.
bool UnpackV210(const uint8_t* src, int64_t pitch, AVFrame* f, int threads)
{
    const zavconv::V210PlaneKernels& k = zavconv::V210Planes();
    const int w = f->width, chroma = (w + 1) / 2;
    if (f->format == AV_PIX_FMT_YUV422P10LE) {
        ForRows(f->height, threads, [&](int first, int end) {
            for (int row = first; row < end; ++row)
                k.toPlanes(src + pitch * row, w, PlaneRow<uint16_t>(f, 0, row), PlaneRow<uint16_t>(f, 1, row),
                           PlaneRow<uint16_t>(f, 2, row));
        });
        return true;
    }
    // The width limit protects the fixed row arrays below. On false, PackedToFrame goes through
    // libswscale instead.
    if (f->format != AV_PIX_FMT_YUV422P || w > kMaxWidth)
        return false;
    ForRows(f->height, threads, [&](int first, int end) {
        // Declared inside the band function, so bands running at the same time never share them.
        // Together they take 32 KiB of stack.
        uint16_t y[kMaxWidth], cb[kMaxWidth / 2], cr[kMaxWidth / 2];
        for (int row = first; row < end; ++row) {
            k.toPlanes(src + pitch * row, w, y, cb, cr);
            // The row number is that of the frame, not of the band, so the way rows are divided
            // among threads does not enter into it.
            k.narrowTo8(y, w, row, PlaneRow<uint8_t>(f, 0, row));
            k.narrowTo8(cb, chroma, row, PlaneRow<uint8_t>(f, 1, row));
            k.narrowTo8(cr, chroma, row, PlaneRow<uint8_t>(f, 2, row));
        }
    });
    return true;
}

// The 10-bit or 8-bit planes of f into v210 rows, the rest of each line
// zero; false for other formats.
bool PackV210(const AVFrame* f, uint8_t* dst, int64_t pitch, int threads)
{
    const zavconv::V210PlaneKernels& k = zavconv::V210Planes();
    const bool ten = f->format == AV_PIX_FMT_YUV422P10LE;
    if (!ten && f->format != AV_PIX_FMT_YUV422P)
        return false;
    const int64_t used = zavconv::V210SampleBytes(f->width);
    ForRows(f->height, threads, [&](int first, int end) {
        for (int row = first; row < end; ++row) {
            uint8_t* line = dst + pitch * row;
            if (ten)
                k.fromPlanes(PlaneRow<uint16_t>(f, 0, row), PlaneRow<uint16_t>(f, 1, row),
                             PlaneRow<uint16_t>(f, 2, row), f->width, line);
            else
                k.fromPlanes8(PlaneRow<uint8_t>(f, 0, row), PlaneRow<uint8_t>(f, 1, row),
                              PlaneRow<uint8_t>(f, 2, row), f->width, line);
            // Callers must pass a pitch no smaller than the used bytes, or the size here would
            // wrap round. FrameToPacked checks the pitch against LineBytes first.
            std::memset(line + used, 0, size_t(pitch - used));
        }
    });
    return true;
}

} // namespace

int64_t LineBytes(Layout layout, int width)
{
    switch (layout) {
    case Layout::Uyvy: return int64_t(width) * 2;
    case Layout::Argb: return int64_t(width) * 4;
    case Layout::Rgb48: return int64_t(width) * 6;
    // v210 lines come in blocks of 48 pixels in 128 bytes, rounded up: 1920 pixels take 40 blocks
    // or 5120 bytes, 1280 take 27 or 3456.
    case Layout::V210: return (int64_t(width) + 47) / 48 * 128;
    }
    return 0;
}

Conversions::~Conversions()
{
    sws_freeContext(m_toFrame);
    sws_freeContext(m_fromFrame);
    av_frame_free(&m_planes);
}

// Lends out a 10-bit 4:2:2 scratch frame that this object owns and keeps until another raster is
// asked for. Its contents last only until the next conversion, so one Conversions object must not
// serve two calls at once.
AVFrame* Conversions::Planes(int width, int height)
{
    if (m_planes && (m_planes->width != width || m_planes->height != height))
        av_frame_free(&m_planes);
    if (!m_planes) {
        m_planes = av_frame_alloc();
        if (!m_planes)
            return nullptr;
        m_planes->format = AV_PIX_FMT_YUV422P10LE;
        m_planes->width = width;
        m_planes->height = height;
        // av_frame_free also sets m_planes to null, so a failed allocation returns null and the
        // next call tries again.
        if (av_frame_get_buffer(m_planes, 0) != 0)
            av_frame_free(&m_planes);
    }
    return m_planes;
}

bool Conversions::PackedToFrame(Layout layout, const uint8_t* src, int64_t pitch, int64_t size, AVFrame* frame)
{
    const int w = frame->width, h = frame->height;
    // The frame must already carry its raster, format and buffers. Size has to cover the full
    // pitch of each row, the last one included.
    if (!src || w <= 0 || h <= 0 || pitch < LineBytes(layout, w) || size < pitch * h)
        return false;
    if (layout == Layout::V210) {
        // The direct path covers 10-bit and 8-bit 4:2:2. Other formats, such as the 4:4:4 and RGB
        // ones, are unpacked to scratch planes and converted from there.
        if (UnpackV210(src, pitch, frame, m_threads))
            return true;
        AVFrame* planes = Planes(w, h);
        if (!planes)
            return false;
        // Cannot fail: the scratch planes have the 10-bit format that UnpackV210 takes at any
        // width.
        UnpackV210(src, pitch, planes, m_threads);
        return Convert(&m_toFrame, planes->data, planes->linesize, AV_PIX_FMT_YUV422P10LE, w, h, frame->data,
                       frame->linesize, AVPixelFormat(frame->format), w, h);
    }
    const uint8_t* data[4] = {src, nullptr, nullptr, nullptr};
    const int pitches[4] = {int(pitch), 0, 0, 0};
    return Convert(&m_toFrame, data, pitches, PackedFormat(layout), w, h, frame->data, frame->linesize,
                   AVPixelFormat(frame->format), w, h);
}

bool Conversions::FrameToPacked(const AVFrame* frame, Layout layout, uint8_t* dst, int64_t pitch, int64_t size,
                                int width, int height)
{
    if (!dst || width <= 0 || height <= 0 || pitch < LineBytes(layout, width) || size < pitch * height)
        return false;
    if (layout == Layout::V210) {
        // PackV210 does not scale, so it is tried directly only when the rasters match. Otherwise
        // libswscale brings the frame to the output raster and 10-bit 4:2:2 in the scratch planes,
        // which are then packed.
        if (frame->width == width && frame->height == height && PackV210(frame, dst, pitch, m_threads))
            return true;
        AVFrame* planes = Planes(width, height);
        return planes &&
               Convert(&m_fromFrame, frame->data, frame->linesize, AVPixelFormat(frame->format), frame->width,
                       frame->height, planes->data, planes->linesize, AV_PIX_FMT_YUV422P10LE, width, height) &&
               PackV210(planes, dst, pitch, m_threads);
    }
    uint8_t* data[4] = {dst, nullptr, nullptr, nullptr};
    const int pitches[4] = {int(pitch), 0, 0, 0};
    // One pass changes the format and, if the rasters differ, scales to width x height.
    return Convert(&m_fromFrame, frame->data, frame->linesize, AVPixelFormat(frame->format), frame->width,
                   frame->height, data, pitches, PackedFormat(layout), width, height);
}

// Returns the packet size, 0 when the encoder wants more input before it gives a packet, and -1 on
// an error or when the packet exceeds capacity. Callers rely on one frame in giving one packet
// out.
int64_t EncodeOne(AVCodecContext* ctx, AVFrame* frame, uint8_t* out, int64_t capacity)
{
    if (avcodec_send_frame(ctx, frame) < 0)
        return -1;
    AVPacket* pkt = av_packet_alloc();
    int64_t result = 0;
    const int r = avcodec_receive_packet(ctx, pkt);
    if (r == 0) {
        // A packet that does not fit is dropped whole; no part of it is written to out.
        result = pkt->size <= capacity && out ? pkt->size : -1;
        if (result > 0)
            std::memcpy(out, pkt->data, size_t(pkt->size));
    } else if (r != AVERROR(EAGAIN)) {
        result = -1;
    }
    av_packet_free(&pkt);
    return result;
}

bool DecodeOne(AVCodecContext* ctx, const uint8_t* data, int64_t size, AVFrame* frame)
{
    // av_new_packet takes an int and adds the padding to it, so the sum must stay within the int
    // range.
    if (!data || size <= 0 || size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    AVPacket* pkt = av_packet_alloc();
    // The decoders read a little past the end: give them padded bytes.
    bool ok = av_new_packet(pkt, int(size)) == 0;
    if (ok) {
        std::memcpy(pkt->data, data, size_t(size));
        // Lets go of the previous picture, so a failed decode does not leave it behind as if it
        // were the new one.
        av_frame_unref(frame);
        // The frame must come out right after its packet; a decoder that held it back would count
        // as failed.
        ok = avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0;
    }
    av_packet_free(&pkt);
    return ok && frame->width > 0 && frame->height > 0;
}

// Must be called before avcodec_open2, which sets the threads up. Slice threads split the work
// within one frame. Frame threads would delay output by some frames and break the one in, one out
// scheme of EncodeOne and DecodeOne.
void SetThreads(AVCodecContext* ctx, int threads)
{
    ctx->thread_count = std::max(1, threads);
    ctx->thread_type = FF_THREAD_SLICE;
}

} // namespace standin
