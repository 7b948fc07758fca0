// The playback engine's format choices, kept as tables apart from its
// threads: which device pixel format a clip plays in, which format a codec
// decodes straight into for a given frame buffer, the size a preview is
// drawn at inside a canvas and whether its captions fit it.
#pragma once

#include <cstdint>

namespace PlaybackFormats {

// Device pixel format (pixel-format table id) for a clip of that codec and
// raster, given the device's current format and its bit depth; 0 keeps the
// device's current format.
int32_t DevicePixelFormat(uint32_t clipFourcc, int32_t width, int32_t height, int32_t currentFormat,
                          int32_t currentBits);

// Format a codec decodes into for that device frame-buffer format; 0 lets
// the codec choose (the frame-buffer converter then does the rest).
uint32_t DecodeTarget(uint32_t codec, uint32_t deviceFourcc);

// Size of a preview of a picture (display width x height) fitted into a
// canvas, keeping the display aspect; the canvas size when it fits exactly.
void FitPreview(int32_t displayWidth, int32_t height, int32_t canvasWidth, int32_t canvasHeight,
                int32_t* outWidth, int32_t* outHeight);

// True when the caption renderer's whole grid (15 rows of 32 cells) fits a
// 'BGRA' picture of that size: below it the lowest rows would be cut off,
// so the previews then draw their captions before they scale.
bool CaptionsFit(int32_t width, int32_t height);

// Frames transferred before the device is resumed at the start of play:
// six for 2160-line formats at 48 frames per second or more.
int64_t PreRollLength(int32_t lines, double framesPerSecond);

}  // namespace PlaybackFormats
