// The row converters by name, with the row formats they read and write, so
// that in-process callers can size rows and refuse a frame whose rows are
// shorter than the converter reads or writes (the converters themselves
// check nothing).
#pragma once

#include "media/processing/converters/PixelConverters.h"

#include <cstdint>

namespace zavconv {

enum class RowFormat {
    Argb8, Bgra8, Rgba8,  // 4 bytes a pixel
    A64b, B64a,           // 8
    Rgb48,                // 6
    Frgb, Bgrf,           // 16
    DpxWord,              // 4: the 10-bit RGB word
    CbYCrY8,              // 2vuy: 2 bytes a pixel
    V210,                 // 16 bytes per 6 pixels (also the DPX 4:2:2 words)
    Bgra8Half,            // BGRA of every second pixel
    Bgra8HalfBlocks,      // BGRA of 4 pixels per 8 source pixels
};

struct ConverterInfo {
    const char* name;
    SSE_RowConverter fn;
    RowFormat src, dst;
};

// Every exported row converter, in list order.
const ConverterInfo* AllConverters(int& count);
// The converter of that exported name, or null.
const ConverterInfo* FindConverter(const char* name);
// Bytes a row of `format` needs for `width` source pixels.
int64_t RowBytes(RowFormat format, int width);
// SSE_Frame after the checks: false (nothing converted) for a null buffer,
// a negative size, a row step shorter than a row, or a buffer (of the given
// length in bytes) that does not hold every row.
bool ConvertFrame(const ConverterInfo& c, void* dst, int dstRowBytes, int64_t dstBytes, const void* src,
                  int srcRowBytes, int64_t srcBytes, int width, int height);

}  // namespace zavconv
