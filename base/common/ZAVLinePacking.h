// Component packers and the HD 10-bit colour matrix that the line converters
// build on. They work on byte buffers (loads and stores through memcpy) so that
// the in-place steps may reuse one buffer for records of different widths.
// n is a pixel count; a 4:2:2 line holds 2 x n components.
#pragma once

#include <cstdint>

namespace ZAVLinePacking
{
// Every 12 components become four little-endian words of three 10-bit fields
// (first component in bits 0-9). The last group is padded with zero
// components, so only 2 x n components are read; ceil(2n / 12) groups written.
void Pack16BitYCbCrTo10BitWords(const uint16_t* components, uint8_t* words, int32_t n);

// 2 x n components, each shifted right by 2, to bytes.
void Convert10BitTo8BitComponents(const uint16_t* components, uint8_t* bytes, int32_t n);

// Swaps the bytes of every 16-bit unit of a 2 x n byte line (UYVY <-> YUY2).
void SwapYUYVAndUYVY(uint8_t* bytes, int32_t n);

// In place: 16-bit B, G, R, A record i becomes the word R << 22 | G << 12 | B << 2,
// byte-swapped when bigEndian is set.
void PackRGB10ToDPX(uint8_t* records, int32_t n, bool bigEndian);

// In place: record i becomes bytes B >> 2, G >> 2, R >> 2 and the low two bits
// of B (bits 0-1), G (bits 2-3) and R (bits 4-5).
void PackRGB10ToSplitLow(uint8_t* records, int32_t n);

// 16-bit B, G, R, A records to 16-bit R, G, B triples (may be in place).
void RGBAlpha16ToRGB48(const uint8_t* records, uint8_t* out, int32_t n);

// 8-bit 4-byte pixels to 3 bytes: bytes 0, 1, 2 (RGB24) or 2, 1, 0 (BGR24).
// The output may be the input.
void ConvertRGBA8ToRGB24(const uint8_t* in, uint8_t* out, int32_t n);
void ConvertRGBA8ToBGR24(const uint8_t* in, uint8_t* out, int32_t n);

// Rec. 709 full-range 10-bit conversion of one pixel to B, G, R, A (A 940).
void YCbCr10ToRGB10Pixel(uint16_t cb, uint16_t y, uint16_t cr, uint16_t* bgra);
} // namespace ZAVLinePacking
