// Shared by the stand-in codec libraries: moves frames between the pixel
// layouts the codec modules hand over (2vuy, v210, ARGB, 48-bit RGB) and
// libavcodec's planar frames, and runs one packet or frame through a codec
// context synchronously (slice threads only, so nothing is held back).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdint>

struct SwsContext;

namespace standin {

enum class Layout { Uyvy, V210, Argb, Rgb48 };

// Bytes of one line of the layout (v210 padded to 48-pixel groups).
int64_t LineBytes(Layout layout, int width);

// Moves pictures between a packed layout and libavcodec's frames for one
// coder, one call at a time. What a move needs is made on its first use and
// kept while the formats and rasters stay the same: the scaler contexts
// and, for v210 pictures coded in other formats, a frame of 10-bit planes.
// v210 meets 10-bit and 8-bit 4:2:2 planes without a scaler (the vector row
// kernels, with the dither the scaler gives 8-bit planes).
class Conversions {
public:
    Conversions() = default;
    Conversions(const Conversions&) = delete;
    Conversions& operator=(const Conversions&) = delete;
    ~Conversions();

    // Threads a move may use in all (the caller's included): v210 rows are
    // spread over the base library's work pool.
    void SetThreads(int threads) { m_threads = threads; }

    // Fills frame (its format, width and height already set and allocated)
    // from packed pixels; false when the source is too small.
    bool PackedToFrame(Layout layout, const uint8_t* src, int64_t pitch, int64_t size, AVFrame* frame);
    // Writes a decoded frame into packed pixels of width x height (scaling
    // when the decoded raster differs); false when the target is too small.
    bool FrameToPacked(const AVFrame* frame, Layout layout, uint8_t* dst, int64_t pitch, int64_t size, int width,
                       int height);

private:
    AVFrame* Planes(int width, int height);

    SwsContext* m_toFrame = nullptr;
    SwsContext* m_fromFrame = nullptr;
    AVFrame* m_planes = nullptr;
    int m_threads = 1;
};

// One frame in, one packet out (copied into out, at most capacity bytes).
// Returns the packet size, 0 when the codec gave none, -1 on failure or
// when the packet does not fit.
int64_t EncodeOne(AVCodecContext* ctx, AVFrame* frame, uint8_t* out, int64_t capacity);
// One packet in, one frame out (into frame); false on failure.
bool DecodeOne(AVCodecContext* ctx, const uint8_t* data, int64_t size, AVFrame* frame);

// Slice threading with the count asked for (at least 1).
void SetThreads(AVCodecContext* ctx, int threads);

} // namespace standin
