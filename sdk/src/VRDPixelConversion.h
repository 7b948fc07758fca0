// Stateless line helpers that move pixels between the card's frame-buffer
// formats and host formats.  Counts are pixels unless said otherwise; a 4:2:2
// line holds two components per pixel in the order Cb Y Cr Y.  Only the two
// 8/10-bit YCbCr packers check their arguments; the others trust the caller
// to size the buffers as stated (destinations rounded up to whole groups).
// No routine reads beyond the end of its source line.
#ifndef VRDPIXELCONVERSION_H
#define VRDPIXELCONVERSION_H

#include "sdk/include/VRDPixelRecords.h"

#include <cstdint>

// Component shuffles.
// Writes R, G, B (16-bit words) for each record; returns the end of the output.
uint16_t* RGBAlpha16ToRGB48(const VRDRGB16Pixel* in, uint16_t* out, uint32_t n);
// Swaps the two bytes of every 16-bit unit in place (UYVY <-> YUY2).
void SwapYUYVAndUYVY(uint8_t* buffer, uint32_t n);
void ConvertRGBA8ToRGB24(const uint8_t* in, uint8_t* out, uint32_t n);
void ConvertRGBA8ToBGR24(const uint8_t* in, uint8_t* out, uint32_t n);

// Packing and unpacking.  A 10-bit word holds three components in bits 0-9,
// 10-19 and 20-29 (six pixels in four words).
// 8-bit components x 4 into whole groups of four words.
bool Convert8BitYCbCrTo10BitWords(const uint8_t* in, uint32_t* words, uint32_t n);
// Each field >> 2 becomes a byte; (2n - 1) / 3 + 1 words are read and
// exactly 2n bytes written.
bool Convert10BitWordsTo8BitYCbCr(const uint32_t* words, uint8_t* out, uint32_t n);
// 2n components >> 2, truncated to 8 bits; may run in place.
void Convert10BitTo8BitComponents(const uint16_t* in, uint8_t* out, uint32_t n);
// 12 components into four words, (2n - 1) / 12 + 1 groups written.
void Pack16BitYCbCrTo10BitWords(const uint16_t* in, uint32_t* words, uint32_t n);
// The base library's unpacker: 2n components from (2n - 1) / 3 + 1 words.
void Unpack10BitWordsTo16Bit(const uint32_t* words, uint16_t* out, uint32_t n);
// In place: each of n words shifted left by 2 and stored big-endian.
void PackYCbCr10WordsToDPX(uint32_t* words, uint32_t n);
// In place: record i becomes the 32-bit DPX word i (R 22-31, G 12-21, B 2-11),
// byte-swapped when bigEndian.
void PackRGB10ToDPX(VRDRGB16Pixel* records, uint32_t n, bool bigEndian);
// In place: record i becomes the word of bytes B >> 2, G >> 2, R >> 2 and the
// low two bits of B, G and R (bits 0-1, 2-3, 4-5).
void PackRGB10ToSplitLow(VRDRGB16Pixel* records, uint32_t n);
// Word i = second value (bits 0-9), first value (bits 10-19), 940 (bits 20-29).
void PackPairTo10BitWordWithWhite(const uint16_t* pairs, uint32_t* words, uint32_t n);

// Fills and copies.
void FillYCbCr16Black(uint16_t* line, uint32_t n);
void FillYCbCr16Line(uint16_t* line, uint16_t y, uint16_t cb, uint16_t cr, uint32_t n);
// Resamples a 4:2:2 line with a 4-tap Catmull-Rom filter of 32 phases.
void ScaleLineYCbCr16(const uint16_t* src, uint16_t* dst, uint32_t srcPixels, uint32_t dstPixels);
// Copies 32-bit pixels centred: zero margins where the destination is larger,
// cropped evenly where it is smaller.
void CopyRasterCentered32(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst,
                          uint32_t dstWidth, uint32_t dstHeight);

// YCbCr to RGB, one pixel (alpha copied).
void YCbCr10ToRGB10Pixel(const VRDYCbCr16Pixel* in, VRDRGB16Pixel* out);
void YCbCr10ToRGB10PixelVideoRange(const VRDYCbCr16Pixel* in, VRDRGB16Pixel* out);
void YCbCr10ToRGB10Pixel601VideoRange(const VRDYCbCr16Pixel* in, VRDRGB16Pixel* out);
void YCbCr10ToRGB8PixelVideoRange(const VRDYCbCr16Pixel* in, VRDRGB8Pixel* out);
void YCbCr10ToRGB8Pixel601VideoRange(const VRDYCbCr16Pixel* in, VRDRGB8Pixel* out);
// Reads the bytes as {alpha, Cr, Y, Cb}.
void YCbCr8ToRGB8Pixel(const uint8_t* in, VRDRGB8Pixel* out);

// YCbCr to RGB, one 4:2:2 line of 16-bit components into n pixels.
void ConvertLineYCbCr10ToRGB10(const uint16_t* line, VRDRGB16Pixel* out, uint32_t n, bool rec601,
                               bool videoRange);
void ConvertLineYCbCr10ToRGB16(const uint16_t* line, VRDRGB16Pixel* out, uint32_t n, bool rec601,
                               bool videoRange);
void ConvertLineYCbCr10ToRGB8(const uint16_t* line, VRDRGB8Pixel* out, uint32_t n, bool rec601,
                              bool videoRange, bool alphaFromLuma);

#endif
