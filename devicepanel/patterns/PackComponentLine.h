// One line of 10-bit 4:2:2 components (Cb, Y, Cr, Y per pixel pair) packed
// into a frame-buffer format, with the SD colour matrix below 1280 pixels.
#pragma once

#include <cstdint>

// Handles formats 0-8, 12, 13, 15, 16 and 20 (answers true); any other
// format leaves the destination unchanged (answers false). The destination
// holds at least 8 bytes a pixel. fullRange: RGB targets use full range
// (else SMPTE levels); alphaFromLuma: the alpha of RGB targets is luma / 4.
bool PackComponentLine(const uint16_t* line, void* destination, uint32_t width, int32_t format, bool fullRange,
                       bool alphaFromLuma);
