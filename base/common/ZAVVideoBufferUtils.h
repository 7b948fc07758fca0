// Moving video lines between the working form and the stored pixel formats.
//
// The working line is 4:2:2 YCbCr as unsigned 16-bit samples holding 10-bit
// values, Cb Y Cr Y per pixel pair. A working line of width w holds
// ZAVWorkingLineSamples(w) samples (whole pairs, so an odd width carries one
// spare sample pair). Converted lines hold 8 bytes per pixel.
//
// Every routine stays inside those sizes: group-wise packers pad their last
// group internally with zeros instead of reading or writing past the line.
#pragma once

#include <cstddef>
#include <cstdint>

// Samples of a working line of the given width (whole pixel pairs).
inline size_t ZAVWorkingLineSamples(int32_t width)
{
    return width > 0 ? size_t((width + 1) / 2) * 4 : 0;
}

// Bytes per row of a pixel format at a width; 0 for a format without rows.
int32_t RowBytesForPixelFormat(int32_t pixelFormat, int32_t width);

void FillYCbCr422Line(uint16_t* line, uint16_t y, uint16_t cb, uint16_t cr, int32_t width);
void MaskYCbCr10Line(uint16_t* line, int mask, int32_t width);

// Unpacks 10-bit packed 4:2:2 words (three samples per little-endian word) into
// the working line; reads (2 x width - 1) / 3 + 1 words, writes 2 x width samples.
void Unpack10BitWords(const uint32_t* packed, uint16_t* line, int32_t width);

// One pixel to 8-bit B, G, R, A (A is the low byte of 940).
void ConvertYCbCr10ToRGB8HD(uint16_t cb, uint16_t y, uint16_t cr, uint8_t* bgra);
void ConvertYCbCr10ToRGB8SD(uint16_t cb, uint16_t y, uint16_t cr, uint8_t* bgra);
// One pixel to 10-bit B, G, R, A (A is 940).
void ConvertYCbCr10ToRGB10SD(uint16_t cb, uint16_t y, uint16_t cr, uint16_t* bgra);

// Working line to RGB lines of width pixels (SD matrix below 1280 wide).
void ConvertYCbCr422LineToRGBA8(const uint16_t* line, uint8_t* bgra, int32_t width);
// The scalar loop alone, from pair firstPair on: the reference that the
// vector path of ConvertYCbCr422LineToRGBA8 is checked against.
// The vector part alone: the leading whole pairs of a line in the HD or SD
// 8-bit matrix with the given alpha; returns the pairs done (0 without AVX2).
int32_t ConvertYCbCr422PairsToRGBA8(const uint16_t* line, uint8_t* bgra, int32_t width, bool hd, uint8_t alpha);
void ConvertYCbCr422LineToRGBA8Reference(const uint16_t* line, uint8_t* bgra, int32_t width,
                                         int32_t firstPair = 0);
void ConvertYCbCr422LineToRGBA16(const uint16_t* line, uint16_t* bgra, int32_t width);
// The scalar loop alone, from pair firstPair on (the vector path's reference).
void ConvertYCbCr422LineToRGBA16Reference(const uint16_t* line, uint16_t* bgra, int32_t width,
                                          int32_t firstPair = 0);
void ConvertYCbCr422LineToRGBA16Full(const uint16_t* line, uint16_t* bgra, int32_t width);

// Byte-order and packing steps, in place unless an output is given.
void ConvertRGBAToBGRA(uint8_t* pixels, int32_t width);
void ConvertRGBAToABGR(uint8_t* pixels, int32_t width);
void PackRGBA16ToRGB10(uint16_t* pixels, int32_t width);
void PackRGBA16ToRGB12(uint16_t* pixels, int32_t width);
void PackYCbCr16ToDPX10(const uint16_t* line, uint32_t* words, int32_t width, bool bigEndian);

// Bytes a converted line of the format occupies (at most 8 x width).
size_t ConvertedLineBytes(int32_t pixelFormat, int32_t width);

// Working line to one line of the pixel format; output holds 8 bytes per pixel.
// Formats without a line conversion leave the output untouched.
void ConvertYCbCr422LineToPixelFormat(const uint16_t* line, uint8_t* out, int32_t width,
                                      int32_t pixelFormat);

// Catmull-Rom resampling of a working line (32 phases).
void ResampleYCbCr422Line(const uint16_t* in, uint16_t* out, int32_t sourceWidth,
                          int32_t destinationWidth);

// Writes a converted line into a frame: a row copy, or for the Bayer formats
// (26 to 29) one component per pixel in the format's packing.
void WriteLineToFrame(int32_t pixelFormat, int bayerPhase, int32_t y, int32_t width,
                      int32_t rowBytes, uint8_t* frame, const uint8_t* line);
