// Picture of the board's generated input signal, drawn straight into a frame
// buffer in the channel's frame-buffer format: colour bars, a white stripe
// that moves 12 pixels a frame, the frame count in large digits and, in the
// top lines, the frame count as a 32-bit bar code (a white start block, then
// one block per bit, most significant first, white = 1) that a reader can
// decode. Drawn formats: 10-bit YCbCr (v210), 8-bit YCbCr (UYVY and YUY2),
// 8-bit RGBA orders and 24-bit RGB/BGR. Other formats get a byte ramp with
// the frame count in the first eight bytes (little-endian); so do pictures
// narrower than 216 pixels or lower than 64 lines.
//
// The bars are drawn once per raster and kept; a frame is a copy of them
// plus the moving parts, and a frame drawn over the previous picture of the
// same raster (Update) costs only the moving parts: the board pays about
// what a card pays for its live input, nothing like a copy of the frame.
#pragma once

#include <cstdint>

#include "simboard/ZAVSimBoardLayout.h"

class ZAVSimPicture {
public:
  // Draws frame `count` into `out` (raster.rowBytes x raster.height bytes,
  // cut to `capacity`).
  static void Draw(const zavsim::ZAVSimRaster& raster, uint64_t count, uint8_t* out, uint64_t capacity);
  // The same picture drawn over `out` when it holds frame `previous` of the
  // same raster exactly as Draw or Update left it: only what moves is drawn.
  static void Update(const zavsim::ZAVSimRaster& raster, uint64_t previous, uint64_t count, uint8_t* out,
                     uint64_t capacity);
  // The frame count read back from a picture Draw made (bar code, or the
  // first eight bytes for the undrawn formats); false when no bar code is
  // found.
  static bool ReadCounter(const zavsim::ZAVSimRaster& raster, const uint8_t* picture, uint64_t bytes,
                          uint32_t* count);
  // Whether Draw draws this frame-buffer format (else the byte ramp).
  static bool IsDrawn(uint32_t pixelFormat);
  // Width of one bar-code block in pixels, and the lines it covers.
  static uint32_t BlockWidth(uint32_t width);
  static constexpr uint32_t kBarcodeLines = 8;
};
