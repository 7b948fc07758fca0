// Format tables of the playback engine.
#include "ingestdesk/engines/PlaybackFormats.h"

#include "base/common/ZAVPixelFormat.h"
#include "captions/CVRDCaptionRenderer.h"
#include "media/core/RynFourcc.h"

#include <cmath>

namespace {
// Picks device formats, decode targets, preview sizes and pre-roll from constant tables and
// arithmetic, with nothing remembered between calls. One constexpr helper packs every
// four-character code, so clip codes, device codes and table rows compare as plain integers. The
// device choice tests the raster first, then the fixed table, then the codec families by bit
// depth. The decode choice finds the codec's family and then the device code within it. In both a
// result of 0 means no preference; only the caption check asks another module, the renderer.
constexpr uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

// Codecs whose device format is fixed: clip fourcc -> pixel-format id.
struct FixedRow {
    uint32_t fourcc;
    int32_t format;
};
constexpr FixedRow kFixed[] = {
    {F("2vuy"), 2}, {F("dv25"), 2}, {F("dv5n"), 2}, {F("dvh5"), 2}, {F("dvh6"), 2},
    {F("v210"), 1}, {F("24BG"), 4}, {F("BGRA"), 4}, {F("C10h"), 8}, {F("C10s"), 8},
    {F("R10g"), 8}, {F("R10k"), 8},
};

// Decode targets: for a codec family, which device fourccs it decodes into
// directly, and the target used for the remaining listed device fourccs.
struct TargetRow {
    uint32_t device;
    uint32_t target;   // 0: the device's own fourcc
};
struct CodecFamily {
    // Places a family does not fill are zero-initialised here and in rows, so a zero codec or
    // device code marks an unused place and must not count as a match.
    uint32_t codecs[4];
    TargetRow rows[5];
};
constexpr CodecFamily kFamilies[] = {
    {{F("AVdh"), F("AVdn")}, {{F("2vuy"), 0}, {F("ARGB"), 0}, {F("R10k"), 0}, {F("v210"), 0}}},
    {{F("ap4h")}, {{F("2vuy"), 0}, {F("BGRA"), 0}, {F("R10k"), 0}, {F("v210"), 0}, {F("ARGB"), F("BGRA")}}},
    {{F("apch"), F("apcn"), F("apco"), F("apcs")},
     {{F("2vuy"), 0}, {F("v210"), 0}, {F("ARGB"), F("BGRA")}, {F("BGRA"), F("BGRA")}, {F("R10k"), F("BGRA")}}},
};
}  // namespace

int32_t PlaybackFormats::DevicePixelFormat(uint32_t clipFourcc, int32_t width, int32_t height,
                                           int32_t currentFormat, int32_t currentBits)
{
    // The raster outranks the codec: a picture narrower than the full raster width takes the
    // compressed format even when its codec has a fixed row below.
    if (width < ZAVPixelFormat::QueryFullRasterWidth(width, height))
        return ZAVPixelFormat::QueryCompressedFormat(width, height);
    for (const FixedRow& r : kFixed)
        if (r.fourcc == clipFourcc)
            return r.format;
    const bool eightBit = currentBits == 8;
    if (clipFourcc == F("AVdh") || clipFourcc == F("AVdn")) {
        // A device already in format 4 or 8 stays there for these codecs; otherwise 8 bits gives 2
        // and any other depth gives 1.
        if (currentFormat == 4 || currentFormat == 8)
            return currentFormat;
        return eightBit ? 2 : 1;
    }
    if (clipFourcc == F("ap4h"))
        return eightBit ? 4 : 8;
    if (clipFourcc == F("apch") || clipFourcc == F("apcn") || clipFourcc == F("apco") || clipFourcc == F("apcs"))
        return eightBit ? 2 : 1;
    return 0;
}

uint32_t PlaybackFormats::DecodeTarget(uint32_t codec, uint32_t deviceFourcc)
{
    for (const CodecFamily& family : kFamilies) {
        bool member = false;
        for (uint32_t c : family.codecs)
            member = member || (c != 0 && c == codec);
        if (!member)
            continue;
        // A target of 0 stands for the device's own code: for 'ARGB', codec 'AVdh' yields 'ARGB'
        // while 'apcn' yields 'BGRA'.
        for (const TargetRow& row : family.rows)
            if (row.device != 0 && row.device == deviceFourcc)
                return row.target ? row.target : deviceFourcc;
        // No codec is in two families, so the search can end here when the device code is not
        // listed.
        return 0;
    }
    return 0;
}

void PlaybackFormats::FitPreview(int32_t displayWidth, int32_t height, int32_t canvasWidth, int32_t canvasHeight,
                                 int32_t* outWidth, int32_t* outHeight)
{
    int32_t w = canvasWidth, h = canvasHeight;
    // A size of zero or less skips the fit, which also keeps the divisions below from dividing by
    // zero; the canvas size is then returned.
    if (displayWidth > 0 && height > 0 && canvasWidth > 0 && canvasHeight > 0 &&
        !(canvasWidth == displayWidth && canvasHeight == height)) {
        const double picture = static_cast<double>(displayWidth) / height;
        const double canvas = static_cast<double>(canvasWidth) / canvasHeight;
        // The relatively wider shape keeps the full canvas width. A 1920x1080 picture in a 400x300
        // canvas has 1.78 against 1.33, so the width stays 400 and the height becomes 400 * 1080 /
        // 1920 = 225.
        if (picture > canvas)
            h = static_cast<int32_t>(std::llround(static_cast<double>(canvasWidth) * height / displayWidth));
        else
            w = static_cast<int32_t>(std::llround(static_cast<double>(canvasHeight) * displayWidth / height));
    }
    *outWidth = w;
    *outHeight = h;
}

bool PlaybackFormats::CaptionsFit(int32_t width, int32_t height)
{
    // The renderer's number for a 'BGRA' frame buffer.
    constexpr uint32_t kBgraFormat = 2;
    if (width <= 0 || height <= 0)
        return false;
    VRDSharedRef<CVRDCaptionRenderer> r =
        CVRDCaptionRenderer::GetRenderer(kBgraFormat, uint32_t(width), uint32_t(height), true);
    // Row 15, column 32 is the last cell of the grid, so its origin plus one glyph is the bottom
    // right corner of the whole grid.
    uint32_t top = 0, left = 0;
    if (!r || !r->IsOpen() || !r->GetCharacterRasterOrigin(15, 32, top, left))
        return false;
    return top + r->GetGlyphHeightInLines() <= uint32_t(height) && left + r->GetGlyphWidthInPixels() <= uint32_t(width);
}

int64_t PlaybackFormats::PreRollLength(int32_t lines, double framesPerSecond)
{
    // The small tolerance lets a computed rate a hair under 48 count as 48, while 48000/1001
    // (about 47.952) still gets 0.
    return lines == 2160 && framesPerSecond >= 48.0 - 1e-6 ? 6 : 0;
}
