// Rectangle fills: the colour is formatted once per call into a prepared
// line, then byte ranges of it are copied into each frame line.
#include "media/processing/image/RynGraphics.h"

#include "media/processing/image/ImageScratch.h"

#include <algorithm>
#include <cstring>

RynGraphics::RynGraphics() : buffer(nullptr), lineBytes(0) {}

RynGraphics::~RynGraphics() = default;

void RynGraphics::SetTarget(uint8_t* target, int32_t width, int32_t height, uint32_t bytes, uint32_t code)
{
    buffer = target;
    frame.Set(0, 0, width, height);
    lineBytes = bytes;
    format.Set(code);
}

void RynGraphics::FillRect(const RynRect& rect)
{
    if (!buffer)
        return;
    RynRect r = rect;
    if (!r.Intersect(frame) || r.GetWidth() <= 0 || r.GetHeight() <= 0 || r.left < 0 || r.top < 0)
        return;
    const int64_t P = std::max(1, format.GetPixelsPerGroup());
    const int64_t B = format.GetBytesPerGroup();
    if (B <= 0)
        return;
    // The prepared line holds whole groups up to the frame's right edge.
    const int64_t frameRight = std::max<int64_t>(frame.right, 0);
    const int64_t groups = (frameRight + P - 1) / P;
    // FillColor writes by its own pixel sizes (up to 16 bytes a pixel for
    // float RGB, 4 for the raw camera formats it treats as 10-bit RGB), which
    // can exceed the format's line: room for the largest.
    const int64_t prepared = std::max<int64_t>({int64_t(format.GetLineBytes(static_cast<unsigned>(frameRight))),
                                                groups * B, groups * P * 16});
    int64_t leftByte, rightByte;
    if (P > 1) {
        leftByte = (r.left / P) * B;
        rightByte = ((r.right + P - 1) / P) * B;
        const int64_t limit = (std::min<int64_t>(lineBytes, groups * B) / B) * B;
        rightByte = std::min(rightByte, limit);
    } else {
        leftByte = format.GetLineBytes(static_cast<unsigned>(r.left));
        rightByte = std::min<int64_t>(format.GetLineBytes(static_cast<unsigned>(r.right)), lineBytes);
    }
    if (rightByte <= leftByte)
        return;
    ImageScratch line(static_cast<size_t>(prepared));
    if (!line.get())
        return;
    format.FillColor(line.get(), static_cast<unsigned>(groups * P), &fillColor);
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(buffer + static_cast<size_t>(y) * lineBytes + leftByte, line.get() + leftByte,
                    static_cast<size_t>(rightByte - leftByte));
}

void RynGraphics::FillOutside(const RynRect& rect)
{
    RynRect c = rect;
    if (!c.Intersect(frame) || c.GetWidth() <= 0 || c.GetHeight() <= 0)
        return;
    FillRect(RynRect(frame.left, frame.top, frame.right, c.top));
    FillRect(RynRect(frame.left, c.top, c.left, c.bottom));
    FillRect(RynRect(rect.right, c.top, frame.right, c.bottom));
    FillRect(RynRect(frame.left, c.bottom, frame.right, frame.bottom));
}
