// AVX2 forms of the hottest working-line converters, used by the line
// converters when the processor has AVX2. Each handles a leading part of the
// line and returns how far it got; the scalar loop finishes the line. They
// give the scalar loops' results bit for bit (integer arithmetic only).
#pragma once

#include <cstdint>

namespace ZAVLineConvertAvx2
{
// True once the processor is known to run AVX2 code.
bool Available();

// Working line to 8-bit B, G, R, A with the 16.16 matrix (kY, kB, kR, kGb,
// kGr) and alpha byte; returns the whole pairs done (their next pair exists).
int32_t ToRGBA8Pairs(const uint16_t* line, uint8_t* bgra, int32_t width, const int32_t* k, uint8_t alpha);

// The same to 10-bit B, G, R, A records of four 16-bit values (A 940),
// each colour limited to 0..1023.
int32_t ToRGBA16Pairs(const uint16_t* line, uint16_t* bgra, int32_t width, const int32_t* k);

// Working line to 8-bit B, G, R, A in the video range: the 16.16 matrix
// (kY, kB, kR, kGb, kGr) over (Y - lumaOffset, C - chromaOffset), divided
// rounding half away from zero, plus 16, limited to 0..255; alpha the top
// eight bits of the pair's first Y, or 0. Samples are not masked: a block
// with a sample above 10 bits ends the vector part. Returns the pairs done.
int32_t ToRGB8VideoPairs(const uint16_t* line, uint8_t* bgra, int32_t width, const int32_t* k, int32_t lumaOffset,
                         int32_t chromaOffset, bool alphaFromLuma);

// Working line to B, G, R, 0 records of four 16-bit values: the 16.16 matrix
// (kY, kB, kR, kGb, kGr) over (Y - lumaOffset, C - chromaOffset), plus
// rangeOffset, limited to 0..1023, shifted left by shift. With floorRound
// the samples are masked to 10 bits and the division rounds x + 32768 down;
// without it the division rounds half away from zero and a block with a
// sample above 10 bits ends the vector part. Returns the pairs done.
int32_t ToRGB16Pairs(const uint16_t* line, uint16_t* bgra, int32_t width, const int32_t* k, int32_t lumaOffset,
                     int32_t chromaOffset, int32_t rangeOffset, bool floorRound, int shift);

// In place: records of four 16-bit values (B, G, R, A) become 32-bit words
// (B & 0x3FF) << shiftB | (G & 0x3FF) << shiftG | (R & 0x3FF) << shiftR,
// byte-swapped when bigEndian; word i at byte 4i. Returns the records done.
int32_t PackRecordsTo10BitWords(uint8_t* records, int32_t n, int shiftB, int shiftG, int shiftR, bool bigEndian);

// In place: records of four 16-bit values (B, G, R, A) become bytes
// (B & 0x3FF) >> 2, (G & 0x3FF) >> 2, (R & 0x3FF) >> 2 and the low two bits
// of B, G, R at bits 0-1, 2-3, 4-5; record i at byte 4i. Returns the records done.
int32_t SplitLowRecords(uint8_t* records, int32_t n);

// Records of four 16-bit values (B, G, R, A) to 16-bit R, G, B triples at
// byte 6i; out may be at or before records (in place). Returns the records done.
int32_t RecordsToRGB48(const uint8_t* records, uint8_t* out, int32_t n);

// In place: pairs of records of four 16-bit values (B, G, R, A) become
// 9 bytes each, the top 12 bits of R, G, B of both pixels packed
// little-endian in that order; pair j at byte 9j. Returns the records done
// (always even: a trailing single record is left to the caller).
int32_t PackRecordPairsTo12Bit(uint8_t* records, int32_t n);

// 10-bit components to packed words, 12 components a group; returns the
// groups done (each read only within the given component count).
int64_t PackGroups(const uint16_t* components, uint8_t* words, int64_t count);

// 8-bit components times 4 into packed 10-bit words, 12 components a group;
// returns the groups done (each read only within the given count).
int64_t WidenGroups(const uint8_t* components, uint8_t* words, int64_t count);
} // namespace ZAVLineConvertAvx2
