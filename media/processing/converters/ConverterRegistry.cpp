// The converter list as data: names, entry points and row formats.
#include "media/processing/converters/ConverterRegistry.h"

#include <cstring>

namespace zavconv {

namespace {
// Expanding the converter list through a macro that turns each name into a string makes one table,
// which serves listing and lookup by name. ConvertFrame sizes the source and destination rows with
// RowBytes, tests both buffers with fits, and only then hands the frame to SSE_Frame.
const ConverterInfo kConverters[] = {
#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...) {#name, &name, RowFormat::srcFormat, RowFormat::dstFormat},
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
};
}  // namespace

const ConverterInfo* AllConverters(int& count) {
    count = static_cast<int>(sizeof kConverters / sizeof kConverters[0]);
    return kConverters;
}

const ConverterInfo* FindConverter(const char* name) {
    if (!name) return nullptr;
    for (const ConverterInfo& c : kConverters)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

int64_t RowBytes(RowFormat format, int width) {
    // Widened to 64 bits first, so the products below cannot overflow for any int width.
    const int64_t w = width < 0 ? 0 : width;
    switch (format) {
    case RowFormat::Argb8:
    case RowFormat::Bgra8:
    case RowFormat::Rgba8:
    case RowFormat::DpxWord: return 4 * w;
    case RowFormat::A64b:
    case RowFormat::B64a: return 8 * w;
    case RowFormat::Rgb48: return 6 * w;
    case RowFormat::Frgb:
    case RowFormat::Bgrf: return 16 * w;
    case RowFormat::CbYCrY8: return 2 * w;
    // A partial group still takes its full 16 bytes: width 7 gives (7 + 5) / 6 = 2 groups, 32
    // bytes.
    case RowFormat::V210: return 16 * ((w + 5) / 6);
    case RowFormat::Bgra8Half: return 4 * (w / 2);
    case RowFormat::Bgra8HalfBlocks: return 16 * (w / 8);
    }
    return 0;
}

namespace {
bool fits(int rowBytes, int64_t bytes, int64_t need, int height) {
    if (height == 0) return true;
    // A single row never advances by the step, so a short step matters only from two rows up.
    if (rowBytes < need && height > 1) return false;
    // The last row needs only its pixels, not a whole step: 3 rows with step 100 and need 80 take
    // 280 bytes.
    return static_cast<int64_t>(height - 1) * rowBytes + need <= bytes;
}
}  // namespace

bool ConvertFrame(const ConverterInfo& c, void* dst, int dstRowBytes, int64_t dstBytes, const void* src,
                  int srcRowBytes, int64_t srcBytes, int width, int height) {
    if (!dst || !src || width < 0 || height < 0 || dstRowBytes < 0 || srcRowBytes < 0) return false;
    if (!fits(srcRowBytes, srcBytes, RowBytes(c.src, width), height) ||
        !fits(dstRowBytes, dstBytes, RowBytes(c.dst, width), height))
        return false;
    SSE_Frame(c.fn, dst, dstRowBytes, src, srcRowBytes, width, height);
    return true;
}

}  // namespace zavconv
