// Paints solid rectangles into a frame buffer in the frame's own pixel
// format: the scaler's black bars and the pattern generator's mattes.
#pragma once

#include "media/core/RynColor.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"

#include <cstdint>

class RynGraphics {
public:
    RynGraphics();
    virtual ~RynGraphics();

    // The frame to draw into; the object does not own the buffer. A
    // negative width or height puts that edge at the value and the other at 0.
    void SetTarget(uint8_t* buffer, int32_t width, int32_t height, uint32_t lineBytes, uint32_t code);
    // Fills the part of the rectangle inside the frame. Formats whose
    // groups hold several pixels ('v210') are filled in whole groups: the
    // edges move outward to group boundaries (never past the frame's line).
    void FillRect(const RynRect& rect);
    // Fills the frame around the rectangle (nothing when it misses the frame).
    void FillOutside(const RynRect& rect);

    RynColor fillColor;
    RynColor secondColor;  // kept for callers; no operation reads it
    RynRect frame;
    uint8_t* buffer;
    uint32_t lineBytes;
    RynFourcc format;
};
