// Pixel layout moves and synchronous coding for the stand-in codec libraries.
#include "StandinFrames.h"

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

// A codec library reports through its return values, not on the
// program's standard error.
__attribute__((constructor)) void QuietLibav()
{
    av_log_set_level(AV_LOG_QUIET);
}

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

// Converts between two images of equal raster or scales; false on failure.
bool Convert(const uint8_t* const srcData[4], const int srcPitch[4], AVPixelFormat srcFormat, int srcW, int srcH,
             uint8_t* const dstData[4], const int dstPitch[4], AVPixelFormat dstFormat, int dstW, int dstH)
{
    SwsContext* sws = sws_getContext(srcW, srcH, srcFormat, dstW, dstH, dstFormat,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                     nullptr);
    if (!sws)
        return false;
    const int lines = sws_scale(sws, srcData, srcPitch, 0, srcH, dstData, dstPitch);
    sws_freeContext(sws);
    return lines == dstH;
}

// v210 is the 4:2:2 sample stream Cb Y Cr Y ... at 10 bits, three samples
// to each little-endian 32-bit word.
void UnpackV210Line(const uint8_t* line, int width, uint16_t* y, uint16_t* cb, uint16_t* cr)
{
    const int samples = 2 * width;
    for (int s = 0; s < samples; ++s) {
        const int w = s / 3;
        const uint32_t word = uint32_t(line[4 * w]) | uint32_t(line[4 * w + 1]) << 8 |
                              uint32_t(line[4 * w + 2]) << 16 | uint32_t(line[4 * w + 3]) << 24;
        const uint16_t v = uint16_t((word >> (10 * (s % 3))) & 0x3FF);
        const int pair = s / 4;
        switch (s % 4) {
        case 0: cb[pair] = v; break;
        case 1: y[2 * pair] = v; break;
        case 2: cr[pair] = v; break;
        case 3: y[2 * pair + 1] = v; break;
        }
    }
}

void PackV210Line(uint8_t* line, int64_t pitch, int width, const uint16_t* y, const uint16_t* cb,
                  const uint16_t* cr)
{
    std::memset(line, 0, size_t(pitch));
    const int samples = 2 * width;
    for (int s = 0; s < samples; ++s) {
        const int pair = s / 4;
        uint32_t v = 0;
        switch (s % 4) {
        case 0: v = cb[pair]; break;
        case 1: v = y[2 * pair]; break;
        case 2: v = cr[pair]; break;
        case 3: v = y[2 * pair + 1]; break;
        }
        const int w = s / 3;
        const uint32_t bits = (v & 0x3FF) << (10 * (s % 3));
        for (int b = 0; b < 4; ++b)
            line[4 * w + b] |= uint8_t(bits >> (8 * b));
    }
}

} // namespace

int64_t LineBytes(Layout layout, int width)
{
    switch (layout) {
    case Layout::Uyvy: return int64_t(width) * 2;
    case Layout::Argb: return int64_t(width) * 4;
    case Layout::Rgb48: return int64_t(width) * 6;
    case Layout::V210: return (int64_t(width) + 47) / 48 * 128;
    }
    return 0;
}

bool PackedToFrame(Layout layout, const uint8_t* src, int64_t pitch, int64_t size, AVFrame* frame)
{
    const int w = frame->width, h = frame->height;
    if (!src || w <= 0 || h <= 0 || pitch < LineBytes(layout, w) || size < pitch * h)
        return false;
    if (layout == Layout::V210) {
        AVFrame* planes = av_frame_alloc();
        planes->format = AV_PIX_FMT_YUV422P10LE;
        planes->width = w;
        planes->height = h;
        bool ok = av_frame_get_buffer(planes, 0) == 0;
        for (int row = 0; ok && row < h; ++row)
            UnpackV210Line(src + pitch * row, w, reinterpret_cast<uint16_t*>(planes->data[0] + planes->linesize[0] * row),
                           reinterpret_cast<uint16_t*>(planes->data[1] + planes->linesize[1] * row),
                           reinterpret_cast<uint16_t*>(planes->data[2] + planes->linesize[2] * row));
        ok = ok && Convert(planes->data, planes->linesize, AV_PIX_FMT_YUV422P10LE, w, h, frame->data,
                           frame->linesize, AVPixelFormat(frame->format), w, h);
        av_frame_free(&planes);
        return ok;
    }
    const uint8_t* data[4] = {src, nullptr, nullptr, nullptr};
    const int pitches[4] = {int(pitch), 0, 0, 0};
    return Convert(data, pitches, PackedFormat(layout), w, h, frame->data, frame->linesize,
                   AVPixelFormat(frame->format), w, h);
}

bool FrameToPacked(const AVFrame* frame, Layout layout, uint8_t* dst, int64_t pitch, int64_t size, int width,
                   int height)
{
    if (!dst || width <= 0 || height <= 0 || pitch < LineBytes(layout, width) || size < pitch * height)
        return false;
    if (layout == Layout::V210) {
        std::vector<uint16_t> y(size_t(width) + 2), cb(size_t(width) / 2 + 2), cr(size_t(width) / 2 + 2);
        AVFrame* planes = av_frame_alloc();
        planes->format = AV_PIX_FMT_YUV422P10LE;
        planes->width = width;
        planes->height = height;
        bool ok = av_frame_get_buffer(planes, 0) == 0 &&
                  Convert(frame->data, frame->linesize, AVPixelFormat(frame->format), frame->width, frame->height,
                          planes->data, planes->linesize, AV_PIX_FMT_YUV422P10LE, width, height);
        for (int row = 0; ok && row < height; ++row) {
            // Odd widths leave one chroma sample beyond the plane's width.
            std::memcpy(y.data(), planes->data[0] + planes->linesize[0] * row, size_t(width) * 2);
            std::memcpy(cb.data(), planes->data[1] + planes->linesize[1] * row, size_t((width + 1) / 2) * 2);
            std::memcpy(cr.data(), planes->data[2] + planes->linesize[2] * row, size_t((width + 1) / 2) * 2);
            PackV210Line(dst + pitch * row, pitch, width, y.data(), cb.data(), cr.data());
        }
        av_frame_free(&planes);
        return ok;
    }
    uint8_t* data[4] = {dst, nullptr, nullptr, nullptr};
    const int pitches[4] = {int(pitch), 0, 0, 0};
    return Convert(frame->data, frame->linesize, AVPixelFormat(frame->format), frame->width, frame->height, data,
                   pitches, PackedFormat(layout), width, height);
}

int64_t EncodeOne(AVCodecContext* ctx, AVFrame* frame, uint8_t* out, int64_t capacity)
{
    if (avcodec_send_frame(ctx, frame) < 0)
        return -1;
    AVPacket* pkt = av_packet_alloc();
    int64_t result = 0;
    const int r = avcodec_receive_packet(ctx, pkt);
    if (r == 0) {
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
    if (!data || size <= 0 || size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    AVPacket* pkt = av_packet_alloc();
    // The decoders read a little past the end: give them padded bytes.
    bool ok = av_new_packet(pkt, int(size)) == 0;
    if (ok) {
        std::memcpy(pkt->data, data, size_t(size));
        av_frame_unref(frame);
        ok = avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0;
    }
    av_packet_free(&pkt);
    return ok && frame->width > 0 && frame->height > 0;
}

void SetThreads(AVCodecContext* ctx, int threads)
{
    ctx->thread_count = std::max(1, threads);
    ctx->thread_type = FF_THREAD_SLICE;
}

} // namespace standin
