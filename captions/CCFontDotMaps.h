// Glyph table of the caption glyph font (generated; see tools/make_ccfont.py).
#pragma once

#include <cstdint>

// 177 glyphs x 18 rows; bit 15 of a row word is the leftmost dot.
extern const uint16_t gCCFontDotMaps[177 * 18];
