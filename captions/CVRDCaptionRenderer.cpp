/*
 * Draws caption text into video frames by copying glyph cells out of pre-rendered strips, one
 * strip per set of attributes with flashing ignored. Open turns the frame size into a scale, cell
 * size and text origin, and must run before strips are built because it sets their byte size.
 * BurnString places each character through GetCharacterRasterOrigin, BurnChar fetches a renderer
 * and its strip, and Blit copies the cell. mRasterLock guards the strip map and is taken again by
 * nested calls, so it must allow re-entry by the owning thread. Strips belong to the renderer, and
 * pointers to them die with Close or destruction.
 */
#include "captions/CVRDCaptionRenderer.h"

#include "captions/CVRDCaptionRendererCache.h"
#include "captions/CaptionCharacterTables.h"
#include "captions/CaptionSdkBridge.h"

#include "base/system/ZAVAutoLock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

namespace
{
// Aborts in every build, unlike the standard assert, which NDEBUG removes.
[[noreturn]] void RendererAssertFailed(const char* condition)
{
    std::fprintf(stderr, "Assertion failed: %s, file vrdcaptionrenderer\n", condition);
    std::abort();
}

std::string FormatName(uint32_t format)
{
    return FrameBufferFormatToString(VRDFrameBufferFormat(format), false);
}

std::string AttributeText(const Line21Attributes& a)
{
    return Line21AttributesToString(a);
}
}  // namespace

bool ConvertLine_2vuy_to_v210(const uint8_t* line8, uint32_t* line10, uint32_t pixels)
{
    return Convert8BitYCbCrTo10BitWords(line8, line10, pixels);
}

// Keeps the font's address, so the font must outlive the renderer. Cell sizes and origins are
// worked out later, in Open.
CVRDCaptionRenderer::CVRDCaptionRenderer(const VRDCCFont& font, uint32_t format, uint32_t frameWidth,
                                         uint32_t frameHeight)
    : mFont(&font), pixelFormat(format), mFrameWidth(frameWidth), mFrameHeight(frameHeight)
{
}

// Close empties the map, so the loop after it has work only if the renderer did not count as open.
CVRDCaptionRenderer::~CVRDCaptionRenderer()
{
    if (IsOpen())
        Close();
    for (auto& entry : mpRasters)
        std::free(entry.second);
    mpRasters.clear();
}

CVRDCaptionRenderer& CVRDCaptionRenderer::operator=(const CVRDCaptionRenderer& other)
{
    pixelFormat = other.pixelFormat;
    return *this;
}

// Opening an open renderer closes it first, which discards its strips: their size depends on the
// scale and cell size computed here.
bool CVRDCaptionRenderer::Open()
{
    ZAVAutoLock guard(&mRasterLock);
    if (IsOpen())
        Close();
    if (!mpRasters.empty())
        RendererAssertFailed("mpRasters.empty ()");
    const uint32_t h = mFrameHeight;
    uint32_t geometry;
    // The scale follows the frame height alone: 2160 lines give 3, 1080 give 2, and 720 or 486
    // give 1. The geometry value picked alongside serves only to look up the nominal height d
    // below.
    if (h > 2100)
        mHScale = mVScale = 3, geometry = 16;
    else if (h > 1500)
        mHScale = mVScale = 2, geometry = 11;
    else if (h > 1000)
        mHScale = mVScale = 2, geometry = 0;
    else if (h > 650)
        mHScale = mVScale = 1, geometry = 1;
    else
        mHScale = mVScale = 1, geometry = 2;
    const int32_t d = int32_t(GetFrameGeometryHeight(VRDFrameGeometry(geometry)));
    mGlyphWidthInPixels = uint16_t(mFont->GetCellColumnCount() * mHScale);
    mGlyphWidthInBytes = uint16_t(CalcRowBytesForFormat(VRDFrameBufferFormat(pixelFormat), mGlyphWidthInPixels));
    mGlyphHeightInLines = uint16_t(mFont->GetCellRowCount() * mVScale);
    // The text band is the middle 80 percent of the nominal height. For d = 1080, s is 864 and a
    // margin of 108 lines remains above and below.
    const int32_t s = 80 * d / 100;
    // Measured up from the bottom of the frame, so any lines beyond the nominal height end up
    // above the text. With h = d = 1080 the band starts at 1080 - 108 - 864 = 108.
    int32_t top = int32_t(h) - (d - s) / 2 - s;
    // When 15 rows leave more than 5 lines of the band unused, the text sits on the bottom of the
    // band instead of starting at its top. With 52-line cells, 864 exceeds 785, so the top becomes
    // 1080 - 108 - 780 = 192.
    if (s > 15 * mGlyphHeightInLines + 5)
        top = int32_t(h) - (d - s) / 2 - 15 * mGlyphHeightInLines;
    mTopOrigin = uint16_t(top < 0 ? 0 : top);
    // Centres 32 columns; a 1920-pixel frame with 48-pixel cells leaves (1920 - 1536) / 2 = 192 on
    // the left.
    int32_t left = (int32_t(mFrameWidth) - 32 * mGlyphWidthInPixels) / 2;
    if (left < 0)
        left = 0;
    if (pixelFormat == 0)
    {
        // Format 0 stores 6 pixels in each 16-byte group, and Blit refuses positions inside a
        // group. Rounding the origin down, such as 200 to 198, and requiring a cell width
        // divisible by 6 puts each column on a group boundary.
        left -= left % 6;
        if (mGlyphWidthInPixels % 6 != 0)
            RendererAssertFailed("mGlyphWidthInPixels % 6 == 0");
    }
    mLeftOrigin = uint16_t(left);
    // One strip holds all the font's glyphs side by side, so a line of it is glyph count times
    // cell bytes.
    mRasterBytes = uint32_t(mGlyphWidthInBytes) * mGlyphHeightInLines * mFont->GetGlyphCount();
    return true;
}

// Frees the strips, so pointers handed out earlier become invalid. Zeroing the cell sizes is what
// makes IsOpen report false.
bool CVRDCaptionRenderer::Close()
{
    ZAVAutoLock guard(&mRasterLock);
    for (auto& entry : mpRasters)
        std::free(entry.second);
    mpRasters.clear();
    mHScale = mVScale = 0;
    mTopOrigin = mLeftOrigin = 0;
    mGlyphWidthInPixels = mGlyphWidthInBytes = mGlyphHeightInLines = 0;
    mRasterBytes = 0;
    return true;
}

// There is no separate open flag. A font or format that yields a zero cell size therefore reads as
// closed even after Open has returned true.
bool CVRDCaptionRenderer::IsOpen() const
{
    return mGlyphWidthInPixels != 0 && mGlyphWidthInBytes != 0 && mGlyphHeightInLines != 0;
}

uint32_t CVRDCaptionRenderer::GetPixelFormat() const { return pixelFormat; }
uint16_t CVRDCaptionRenderer::GetGlyphWidthInBytes() const { return mGlyphWidthInBytes; }
uint16_t CVRDCaptionRenderer::GetGlyphWidthInPixels() const { return mGlyphWidthInPixels; }
uint16_t CVRDCaptionRenderer::GetGlyphHeightInLines() const { return mGlyphHeightInLines; }
uint32_t CVRDCaptionRenderer::ScaleDotRowsToLines(uint32_t rows) const { return rows * mVScale; }
uint32_t CVRDCaptionRenderer::ScaleDotColumnsToPixels(uint32_t columns) const { return columns * mHScale; }

bool CVRDCaptionRenderer::GetCharacterRasterOrigin(uint16_t row, uint16_t column, uint32_t& outTopLine,
                                                   uint32_t& outLeftPixel) const
{
    if (row < 1 || row > 15 || column > 33)
    {
        outTopLine = 0;
        outLeftPixel = 0;
        return false;
    }
    outTopLine = uint32_t(mTopOrigin + (row - 1) * mGlyphHeightInLines);
    // Signed arithmetic is needed because column 0 lies one cell left of the origin and may fall
    // below zero, which is then clamped.
    const int32_t left = int32_t(mLeftOrigin) + (int32_t(column) - 1) * int32_t(mGlyphWidthInPixels);
    outLeftPixel = uint32_t(left < 0 ? 0 : left);
    return true;
}

// Takes no lock itself; its callers hold mRasterLock.
uint8_t* CVRDCaptionRenderer::FindRaster(uint16_t key) const
{
    const auto it = mpRasters.find(key);
    return it == mpRasters.end() ? nullptr : it->second;
}

// Builds the strip on first use. The lock spans both the check and the creation, so two threads
// cannot build the same strip. Returns null when creation fails.
const uint8_t* CVRDCaptionRenderer::GetGlyphsRasterForAttribute(const Line21Attributes& attributes)
{
    Line21Attributes steady = attributes;
    steady.SetFlashing(false);
    ZAVAutoLock guard(&mRasterLock);
    if (!HasPreloadedGlyphsRasterForAttribute(steady) && !CreatePreloadedGlyphsRasterForAttribute(steady))
        return nullptr;
    return GetPreloadedGlyphsRasterForAttribute(steady);
}

uint32_t CVRDCaptionRenderer::GetPreloadedGlyphsRasterRowBytes() const
{
    return uint32_t(mFont->GetGlyphCount()) * mGlyphWidthInBytes;
}

uint32_t CVRDCaptionRenderer::GetPreloadedGlyphsRasterHeightInLines() const
{
    return mGlyphHeightInLines;
}

uint32_t CVRDCaptionRenderer::GetPreloadedGlyphsRasterWidthInPixels() const
{
    return uint32_t(mFont->GetGlyphCount()) * mGlyphWidthInPixels;
}

uint64_t CVRDCaptionRenderer::GetTotalPreloadedBytes() const
{
    ZAVAutoLock guard(&mRasterLock);
    return uint64_t(mpRasters.size()) * mRasterBytes;
}

uint32_t CVRDCaptionRenderer::GetNumPreloadedGlyphsRasters() const
{
    ZAVAutoLock guard(&mRasterLock);
    return uint32_t(mpRasters.size());
}

// Returns a copy of the keys, so the caller can walk them without holding the lock.
std::set<uint16_t> CVRDCaptionRenderer::GetPreloadedAttributes() const
{
    ZAVAutoLock guard(&mRasterLock);
    std::set<uint16_t> keys;
    for (const auto& entry : mpRasters)
        keys.insert(entry.first);
    return keys;
}

bool CVRDCaptionRenderer::HasPreloadedGlyphsRasterForAttribute(const Line21Attributes& attributes) const
{
    ZAVAutoLock guard(&mRasterLock);
    return FindRaster(attributes.GetHashKeyWithoutFlash()) != nullptr;
}

// Strips are stored under steady keys only, so flashing attributes are a caller error and abort.
// Returns null, without building anything, when the strip does not exist yet.
const uint8_t* CVRDCaptionRenderer::GetPreloadedGlyphsRasterForAttribute(const Line21Attributes& attributes) const
{
    if (attributes.IsFlashing())
        RendererAssertFailed("!inAttribs.IsFlashing ()");
    ZAVAutoLock guard(&mRasterLock);
    return FindRaster(attributes.GetHashKey());
}

// Succeeds at once if the strip exists. Otherwise it renders the whole font into a new buffer,
// which enters the map only when complete; each failure path frees the buffer and leaves the map
// unchanged.
bool CVRDCaptionRenderer::CreatePreloadedGlyphsRasterForAttribute(const Line21Attributes& attributes)
{
    Line21Attributes steady = attributes;
    steady.SetFlashing(false);
    ZAVAutoLock guard(&mRasterLock);
    if (FindRaster(steady.GetHashKey()))
        return true;
    const std::string formatName = FormatName(pixelFormat);
    const std::string ycbcr8Name = FormatName(1);
    if (pixelFormat != 0 && pixelFormat != 1 && pixelFormat != 2 && pixelFormat != 3 && pixelFormat != 6)
    {
        std::cerr << "## ERROR:  CreatePreloadedGlyphsRasterForAttribute:  Unable to create pre-rendered glyphs raster for "
                  << AttributeText(steady) << " and " << formatName << " -- no conversion from " << ycbcr8Name
                  << std::endl;
        return false;
    }
    // Close leaves mRasterBytes at 0, so a closed renderer fails here rather than storing an empty
    // strip.
    uint8_t* raster = mRasterBytes ? static_cast<uint8_t*>(std::calloc(mRasterBytes, 1)) : nullptr;
    if (!raster)
    {
        std::cerr << "## ERROR:  CVRDCaptionRenderer::CreatePreloadedGlyphsRasterForAttribute:  Failed to allocate "
                  << mRasterBytes << " byte raster buffer for '" << formatName << "'" << std::endl;
        return false;
    }
    const uint32_t rowBytes = GetPreloadedGlyphsRasterRowBytes();
    const uint16_t glyphs = mFont->GetGlyphCount();
    if (pixelFormat == 1 || pixelFormat == 2 || pixelFormat == 3 || pixelFormat == 6)
    {
        for (uint16_t i = 0; i < glyphs; ++i)
        {
            // Glyph i starts i cells into the first line; the renderer reaches its further lines
            // by stepping a whole strip row, rowBytes, each time.
            uint8_t* at = raster + uint32_t(i) * mGlyphWidthInBytes;
            const bool ok = pixelFormat == 1
                                ? mFont->RenderGlyph8BitYCbCr(at, uint16_t(rowBytes), i, steady, mHScale, mVScale)
                                : mFont->RenderGlyph8BitRGB(pixelFormat, at, uint16_t(rowBytes), i, steady, mHScale,
                                                            mVScale);
            if (!ok)
            {
                std::cerr << "## ERROR:  CreatePreloadedGlyphsRasterForAttribute:  "
                          << (pixelFormat == 1 ? "RenderGlyph8BitYCbCr" : "RenderGlyph8BitRGB")
                          << " failed for glyph " << i << " with attribute '" << AttributeText(steady) << "' for '"
                          << formatName << "'" << std::endl;
                std::free(raster);
                return false;
            }
        }
    }
    else
    {
        // 10-bit: convert the 8-bit YCbCr renderer's raster line by line.
        VRDSharedRef<CVRDCaptionRenderer> source = GetRenderer(1, mFrameWidth, mFrameHeight, true);
        // The strip belongs to the source renderer, so that reference has to stay held until the
        // conversion is done. Format 1 renders directly, so this nesting goes one level deep.
        const uint8_t* source8 = source ? source->GetGlyphsRasterForAttribute(steady) : nullptr;
        if (!source8)
        {
            std::cerr << "## ERROR:  CreatePreloadedGlyphsRasterForAttribute:  Unable to create pre-rendered glyphs raster for "
                      << AttributeText(steady) << " and " << formatName << " from " << ycbcr8Name << std::endl;
            std::free(raster);
            return false;
        }
        const uint32_t numLines = source->GetPreloadedGlyphsRasterHeightInLines();
        // The loop below uses one line count for both strips; a mismatch would run past the end of
        // the shorter one.
        if (numLines != GetPreloadedGlyphsRasterHeightInLines())
            RendererAssertFailed("numLines == GetPreloadedGlyphsRasterHeightInLines ()");
        const uint32_t sourceRowBytes = source->GetPreloadedGlyphsRasterRowBytes();
        const uint32_t pixels = source->GetPreloadedGlyphsRasterWidthInPixels();
        // Converted per line because the two strips have different row lengths in bytes.
        for (uint32_t line = 0; line < numLines; ++line)
        {
            if (!ConvertLine_2vuy_to_v210(source8 + line * sourceRowBytes,
                                          reinterpret_cast<uint32_t*>(raster + line * rowBytes), pixels))
            {
                std::cerr << "## ERROR:  CreatePreloadedGlyphsRasterForAttribute:  'ConvertLine_2vuy_to_v210' failed "
                             "while converting from "
                          << ycbcr8Name << " to " << formatName << " for  " << AttributeText(steady) << std::endl;
                std::free(raster);
                return false;
            }
        }
    }
    try
    {
        // The map takes ownership here. The lock has been held since FindRaster found no entry, so
        // emplace cannot meet an existing key and leave the buffer without an owner.
        mpRasters.emplace(steady.GetHashKey(), raster);
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "## ERROR:  CreatePreloadedGlyphsRasterForAttribute:  Insertion failure on " << mRasterBytes
                  << "-byte raster buffer for " << AttributeText(steady) << " and '" << formatName << "'"
                  << std::endl;
        std::free(raster);
        return false;
    }
    return true;
}

// Takes the lock for the whole listing, and GetTotalPreloadedBytes then takes it again. The stored
// keys are turned back into attributes for the text.
std::ostream& CVRDCaptionRenderer::Print(std::ostream& stream) const
{
    if (!IsOpen())
        return stream << "[Renderer closed]";
    ZAVAutoLock guard(&mRasterLock);
    stream << "[Renderer for '" << mFont->GetName() << "', " << mFrameWidth << "x" << mFrameHeight << ", "
           << FormatName(pixelFormat) << ", scale " << mHScale << "x" << mVScale << ", glyphs "
           << mGlyphWidthInPixels << "x" << mGlyphHeightInLines << ", " << mpRasters.size()
           << " preloaded glyph rasters in " << GetTotalPreloadedBytes() << " bytes";
    bool first = true;
    for (const auto& entry : mpRasters)
    {
        stream << (first ? " " : ", ") << Line21AttributesFromHashKey(entry.first);
        first = false;
    }
    return stream << "]";
}

std::ostream& operator<<(std::ostream& stream, const CVRDCaptionRenderer& renderer)
{
    return renderer.Print(stream);
}

std::ostream& operator<<(std::ostream& stream, const VRDSharedRef<CVRDCaptionRenderer>& renderer)
{
    if (!renderer)
        return stream << "[null]";
    return renderer->Print(stream);
}

VRDSharedRef<CVRDCaptionRenderer> CVRDCaptionRenderer::GetRenderer(uint32_t format, uint32_t width, uint32_t height,
                                                                   bool open)
{
    return gCaptionRendererCache.Get(format, width, height, open);
}

bool CVRDCaptionRenderer::FlushRenderers()
{
    gCaptionRendererCache.Clear();
    return true;
}

// Draws one character with its top left corner at the given pixel. Fails if no open renderer or
// strip can be had, or if Blit rejects the position.
bool CVRDCaptionRenderer::BurnChar(uint16_t charCode, const Line21Attributes& attributes, uint8_t* frame,
                                   uint32_t frameWidth, uint32_t frameHeight, uint32_t format, uint32_t leftPixel,
                                   uint32_t topLine, uint32_t frameRowBytes)
{
    VRDSharedRef<CVRDCaptionRenderer> renderer = GetRenderer(format, frameWidth, frameHeight, true);
    if (!renderer || !renderer->IsOpen())
        return false;
    const VRDCCFont& font = *renderer->mFont;
    // Glyphs are numbered from code 0x20, so 0x41 is glyph 33. Codes below 0x20, or without a
    // glyph in the font, draw the one for 0x7F instead.
    uint16_t glyph = CharCodeToGlyphIndex(0x7F);
    if (charCode >= 0x20 && font.IsValidGlyphIndex(uint16_t(charCode - 0x20)))
        glyph = uint16_t(charCode - 0x20);
    const uint8_t* raster = renderer->GetGlyphsRasterForAttribute(attributes);
    if (!raster)
        return false;
    const uint32_t glyphHeight = renderer->GetGlyphHeightInLines();
    const uint32_t glyphWidth = renderer->GetGlyphWidthInPixels();
    // The cell is cut from the strip at glyph times cell width; glyph 33 with 48-pixel cells
    // starts at pixel 1584.
    return Blit(format, frame, frameRowBytes, frameHeight, topLine, leftPixel, raster,
                renderer->GetPreloadedGlyphsRasterRowBytes(), glyphHeight, 0, glyphHeight, glyph * glyphWidth,
                glyphWidth);
}

// Row and column are clamped to 1 to 15 and 1 to 32 instead of being refused, and an empty string
// counts as success. Drawing stops at the first failure, with the characters before it already in
// the frame.
bool CVRDCaptionRenderer::BurnString(const std::string& utf8, const Line21Attributes& attributes, uint8_t* frame,
                                     uint32_t frameWidth, uint32_t frameHeight, uint32_t format,
                                     uint32_t frameRowBytes, uint16_t row, uint16_t column)
{
    if (utf8.empty())
        return true;
    VRDSharedRef<CVRDCaptionRenderer> renderer = GetRenderer(format, frameWidth, frameHeight, true);
    if (!renderer)
        return false;
    if (row == 0)
        row = 1;
    if (row > 15)
        row = 15;
    if (column == 0)
        column = 1;
    if (column > 32)
        column = 32;
    const std::string codes = Utf8ToCCFontByteArray(utf8);
    for (unsigned char code : codes)
    {
        uint32_t top = 0, left = 0;
        // The result can be ignored because the clamped row and column are within range.
        renderer->GetCharacterRasterOrigin(row, column, top, left);
        if (!BurnChar(code, attributes, frame, frameWidth, frameHeight, format, left, top, frameRowBytes))
            return false;
        // Text does not wrap: starting at column 31, the third and later characters are all drawn
        // over column 32.
        if (column < 32)
            ++column;
    }
    return true;
}

// Copies a rectangle between two buffers of the same format without conversion or blending.
// Positions and sizes are in lines and pixels, strides in bytes. A start outside either buffer is
// refused, while a rectangle running over the bottom or right edge is cut to fit.
bool CVRDCaptionRenderer::Blit(uint32_t format, uint8_t* dst, uint32_t dstRowBytes, uint32_t dstHeight,
                               uint32_t dstTop, uint32_t dstLeft, const uint8_t* src, uint32_t srcRowBytes,
                               uint32_t srcHeight, uint32_t srcTop, uint32_t lines, uint32_t srcLeft,
                               uint32_t pixels)
{
    if (!dst || !src || dst == src || dstRowBytes == 0 || srcRowBytes == 0 || dstHeight == 0 || srcHeight == 0 ||
        dstTop >= dstHeight || srcTop >= srcHeight)
        return false;
    if (format != 0 && format != 1 && format != 2 && format != 3 && format != 6)
        return false;
    if (lines > srcHeight - srcTop)
        lines = srcHeight - srcTop;
    if (dstTop + lines > dstHeight)
        lines = dstHeight - dstTop;
    if (format == 1)
    {
        // No pixel width is passed in, so it is derived from the stride at 2 bytes per pixel.
        // Starts must be even because two neighbouring pixels share their colour samples.
        const uint32_t dstPixels = dstRowBytes / 2, srcPixels = srcRowBytes / 2;
        if ((dstLeft & 1) || (srcLeft & 1) || dstLeft >= dstPixels || srcLeft >= srcPixels)
            return false;
        // The checks above keep both lefts inside their rows, so these unsigned subtractions
        // cannot wrap.
        uint32_t n = pixels < srcPixels - srcLeft ? pixels : srcPixels - srcLeft;
        if (n > dstPixels - dstLeft)
            n = dstPixels - dstLeft;
        for (uint32_t y = 0; y < lines; ++y)
            std::memcpy(dst + size_t(dstTop + y) * dstRowBytes + dstLeft * 2,
                        src + size_t(srcTop + y) * srcRowBytes + srcLeft * 2, size_t(n) * 2);
        return true;
    }
    if (format == 0)
    {
        // Only whole 16-byte groups can be copied, since a pixel inside one has no byte address of
        // its own. Both row widths come out as multiples of 6, so the clipped count does too.
        if (dstLeft % 6 || srcLeft % 6 || pixels % 6 || dstRowBytes % 16 || srcRowBytes % 16)
            return false;
        const uint32_t dstPixels = dstRowBytes / 16 * 6, srcPixels = srcRowBytes / 16 * 6;
        if (dstLeft >= dstPixels || srcLeft >= srcPixels)
            return false;
        uint32_t n = pixels < srcPixels - srcLeft ? pixels : srcPixels - srcLeft;
        if (n > dstPixels - dstLeft)
            n = dstPixels - dstLeft;
        // Pixel 198 becomes byte 198 / 6 * 16 = 528, and a 48-pixel cell copies 128 bytes per
        // line.
        for (uint32_t y = 0; y < lines; ++y)
            std::memcpy(dst + size_t(dstTop + y) * dstRowBytes + dstLeft / 6 * 16,
                        src + size_t(srcTop + y) * srcRowBytes + srcLeft / 6 * 16, size_t(n) / 6 * 16);
        return true;
    }
    // The formats left here, 2, 3 and 6, use 4 bytes per pixel, so any pixel may start the copy.
    if (dstRowBytes % 4 || srcRowBytes % 4)
        return false;
    const uint32_t dstPixels = dstRowBytes / 4, srcPixels = srcRowBytes / 4;
    if (dstLeft >= dstPixels || srcLeft >= srcPixels)
        return false;
    uint32_t n = pixels < srcPixels - srcLeft ? pixels : srcPixels - srcLeft;
    if (n > dstPixels - dstLeft)
        n = dstPixels - dstLeft;
    for (uint32_t y = 0; y < lines; ++y)
        std::memcpy(dst + size_t(dstTop + y) * dstRowBytes + dstLeft * 4,
                    src + size_t(srcTop + y) * srcRowBytes + srcLeft * 4, size_t(n) * 4);
    return true;
}
