// Burns caption characters into a video frame.  For one pixel format and
// frame size a renderer works out the 15 x 32 caption grid inside the safe
// area and the glyph cell size, and keeps for every attribute in use a
// pre-rendered raster holding all glyphs side by side, coloured and scaled;
// drawing a character is then a rectangle copy.  Renderers are shared
// through a process-wide cache keyed by pixel format and frame size.
#pragma once

#include "base/system/ZAVLock.h"
#include "captions/Line21Attributes.h"
#include "captions/VRDCCFont.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>

class CVRDCaptionRenderer
{
public:
    CVRDCaptionRenderer(const VRDCCFont& font, uint32_t pixelFormat, uint32_t frameWidth, uint32_t frameHeight);

    virtual bool Open();
    virtual bool Close();
    virtual bool IsOpen() const;
    virtual uint32_t GetPixelFormat() const;
    virtual uint16_t GetGlyphWidthInBytes() const;
    virtual uint16_t GetGlyphWidthInPixels() const;
    virtual uint16_t GetGlyphHeightInLines() const;
    virtual uint32_t ScaleDotRowsToLines(uint32_t rows) const;
    virtual uint32_t ScaleDotColumnsToPixels(uint32_t columns) const;
    virtual bool GetCharacterRasterOrigin(uint16_t row, uint16_t column, uint32_t& outTopLine,
                                          uint32_t& outLeftPixel) const;
    virtual const uint8_t* GetGlyphsRasterForAttribute(const Line21Attributes& attributes);
    virtual uint32_t GetPreloadedGlyphsRasterRowBytes() const;
    virtual uint32_t GetPreloadedGlyphsRasterHeightInLines() const;
    virtual uint32_t GetPreloadedGlyphsRasterWidthInPixels() const;
    virtual uint64_t GetTotalPreloadedBytes() const;
    virtual uint32_t GetNumPreloadedGlyphsRasters() const;
    virtual std::set<uint16_t> GetPreloadedAttributes() const;
    virtual std::ostream& Print(std::ostream& stream) const;
    virtual ~CVRDCaptionRenderer();
    // Copies the pixel format only.
    virtual CVRDCaptionRenderer& operator=(const CVRDCaptionRenderer& other);
    virtual bool CreatePreloadedGlyphsRasterForAttribute(const Line21Attributes& attributes);
    virtual bool HasPreloadedGlyphsRasterForAttribute(const Line21Attributes& attributes) const;
    virtual const uint8_t* GetPreloadedGlyphsRasterForAttribute(const Line21Attributes& attributes) const;

    CVRDCaptionRenderer(const CVRDCaptionRenderer&) = delete;

    uint32_t GetFrameWidth() const { return mFrameWidth; }
    uint32_t GetFrameHeight() const { return mFrameHeight; }
    uint16_t GetHorizontalScale() const { return mHScale; }
    uint16_t GetVerticalScale() const { return mVScale; }
    uint16_t GetTopOrigin() const { return mTopOrigin; }
    uint16_t GetLeftOrigin() const { return mLeftOrigin; }

    // Class-wide operations.
    static VRDSharedRef<CVRDCaptionRenderer> GetRenderer(uint32_t pixelFormat, uint32_t frameWidth,
                                                         uint32_t frameHeight, bool open);
    static bool FlushRenderers();
    static bool BurnChar(uint16_t charCode, const Line21Attributes& attributes, uint8_t* frame, uint32_t frameWidth,
                         uint32_t frameHeight, uint32_t pixelFormat, uint32_t leftPixel, uint32_t topLine,
                         uint32_t frameRowBytes);
    static bool BurnString(const std::string& utf8, const Line21Attributes& attributes, uint8_t* frame,
                           uint32_t frameWidth, uint32_t frameHeight, uint32_t pixelFormat, uint32_t frameRowBytes,
                           uint16_t row, uint16_t column);
    static bool Blit(uint32_t pixelFormat, uint8_t* destination, uint32_t destinationRowBytes,
                     uint32_t destinationHeight, uint32_t destinationTop, uint32_t destinationLeft,
                     const uint8_t* source, uint32_t sourceRowBytes, uint32_t sourceHeight, uint32_t sourceTop,
                     uint32_t lineCount, uint32_t sourceLeft, uint32_t pixelCount);

private:
    uint8_t* FindRaster(uint16_t key) const;

    const VRDCCFont* mFont;
    uint32_t pixelFormat;
    std::map<uint16_t, uint8_t*> mpRasters;
    uint16_t mHScale = 0;
    uint16_t mVScale = 0;
    uint16_t mTopOrigin = 0;
    uint16_t mLeftOrigin = 0;
    uint16_t mGlyphWidthInPixels = 0;
    uint16_t mGlyphWidthInBytes = 0;
    uint16_t mGlyphHeightInLines = 0;
    uint32_t mRasterBytes = 0;
    uint32_t mFrameWidth;
    uint32_t mFrameHeight;
    // Shared renderers are drawn with from any thread: the raster map is
    // filled on demand under this lock.
    mutable ZAVLock mRasterLock;
};

std::ostream& operator<<(std::ostream& stream, const CVRDCaptionRenderer& renderer);
std::ostream& operator<<(std::ostream& stream, const VRDSharedRef<CVRDCaptionRenderer>& renderer);

// Converts one line of 8-bit 4:2:2 (Cb Y Cr Y) into v210 packing.
bool ConvertLine_2vuy_to_v210(const uint8_t* line8, uint32_t* line10, uint32_t pixels);
