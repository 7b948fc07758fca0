// The image scaler: resizes a rectangle of a video frame into a rectangle
// of another raster in the same pixel format, keeps field structure and row
// order consistent, and paints the target outside its rectangle black
// (letterbox and pillarbox bars). The request (RynDataScale) is set on the
// module; the caller sets the target raster. Resizes go through the image
// primitives (linear) when present, else nearest-pixel own code; equal
// sizes are copied unscaled.
#pragma once

#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/processing/image/RynDataScale.h"
#include "media/processing/image/RynImage.h"

#include <cstdint>

class RynImageScale : public RynImage {
public:
    RynImageScale();
    ~RynImageScale() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    // 0 scaled; 3 not two video images, an empty source, or a format the
    // scaler cannot scale (the target is then painted black); 4 a source
    // shorter than its rows or a target that refuses its size (nothing
    // written).
    int Do(RynData* source, RynData* target) override;

    virtual int CopyPlaced(uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth, int32_t targetHeight,
                           const uint8_t* source, uint32_t sourceLineBytes, int32_t sourceWidth,
                           int32_t sourceHeight, int32_t dx, int32_t dy, uint32_t code, bool bottomUp);
    virtual int Scale(uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth, int32_t targetHeight,
                      RynRect targetRect, const uint8_t* source, uint32_t sourceLineBytes, int32_t sourceWidth,
                      int32_t sourceHeight, RynRect sourceRect, bool flip, uint32_t code);
    virtual int ScaleNearest(uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth, int32_t targetHeight,
                             RynRect targetRect, const uint8_t* source, uint32_t sourceLineBytes,
                             int32_t sourceWidth, int32_t sourceHeight, RynRect sourceRect, int mode);
    virtual int Flip(uint8_t* buffer, uint32_t lineBytes, int32_t width, int32_t height, uint32_t code);
    virtual int FlipLines(uint8_t* buffer, uint32_t lineBytes, int32_t width, int32_t height, uint32_t code);

    // Layout mode of a format: 2 four-byte and 3 three-byte 8-bit pixels,
    // 1 '2vuy', 0 everything else.
    static int LayoutMode(const RynFourcc& format);

    RynDataScale request;

private:
    int ResizeWithPrimitives(int mode, uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth,
                             int32_t targetHeight, const RynRect& targetRect, const uint8_t* source,
                             uint32_t sourceLineBytes, int32_t sourceWidth, int32_t sourceHeight,
                             const RynRect& sourceRect);
};
