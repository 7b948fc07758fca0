// The caption library's one bitmap font: 177 glyphs of 16 x 18 dots in a cell
// of 18 x 26 (margins 1/1 and 2/6), looked up by 608 character code, and
// drawn into 8-bit YCbCr or 32-bit RGB buffers with the 608 attributes.
#pragma once

#include "captions/Line21Attributes.h"
#include "captions/Line21Types.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

// Holds only metrics and a name; the dots and the code map live in shared tables. After
// construction no method changes a field, so one instance can serve several callers through const
// access. Glyph index g stands for character code g + 0x20, and the same offset is used in both
// directions.
class VRDCCFont
{
public:
    explicit VRDCCFont(const std::string& name = std::string());
    virtual bool HasGlyphForCodePoint(Line21CharCode codePoint) const;
    virtual const uint16_t* GetDotMapForCodePoint(Line21CharCode codePoint) const;
    virtual uint16_t GetDotMapRow(uint16_t inGlyphIndex, uint32_t inDotMapRow) const;
    virtual uint8_t GetCharCodeForCodePoint(Line21CharCode codePoint) const;
    virtual std::set<Line21CharCode> GetCodePointsForCharCode(uint8_t charCode) const;
    virtual bool IsValidGlyphIndex(uint16_t glyphIndex) const;
    virtual uint16_t GetGlyphCount() const;
    virtual std::string GetName() const;
    virtual uint16_t GetLastGlyphIndex() const;
    virtual uint16_t GetEmptyCellGlyphIndex() const;
    virtual uint8_t GetLastCharCode() const;
    virtual uint8_t GetEmptyCellCharCode() const;
    virtual uint16_t GetUnderlineRow() const;
    virtual uint16_t GetDotMapWidth() const;
    virtual uint16_t GetLeftMargin() const;
    virtual uint16_t GetRightMargin() const;
    virtual uint16_t GetCellColumnCount() const;
    virtual uint16_t GetDotMapRowCount() const;
    virtual uint16_t GetDotMapHeight() const;
    virtual uint16_t GetTopMargin() const;
    virtual uint16_t GetBottomMargin() const;
    virtual uint16_t GetCellRowCount() const;
    virtual std::string GetDotMapRowText(uint16_t glyphIndex, uint32_t row) const;
    virtual std::ostream& PrintGlyphs(std::ostream& stream, uint16_t firstGlyph, uint16_t lastGlyph) const;
    virtual bool RenderGlyph8BitYCbCr(uint8_t* buffer, uint16_t rowBytes, uint16_t glyphIndex,
                                      const Line21Attributes& attributes, uint32_t hScale, uint32_t vScale) const;
    virtual bool RenderGlyph8BitRGB(uint32_t frameBufferFormat, uint8_t* buffer, uint16_t rowBytes,
                                    uint16_t glyphIndex, const Line21Attributes& attributes, uint32_t hScale,
                                    uint32_t vScale) const;
    virtual ~VRDCCFont() = default;
    // The font is a single fixed table: assignment changes nothing.
    virtual VRDCCFont& operator=(const VRDCCFont&) { return *this; }

private:
    // Together with the assignment that does nothing, this keeps the font from being duplicated,
    // so pass it by reference.
    VRDCCFont(const VRDCCFont&) = delete;

    // Valid glyph indexes run from 0 to 176; mLastGlyphIndex must stay one less than this count.
    uint16_t mGlyphCount = 177;
    uint16_t mLastGlyphIndex = 176;
    // Has character code 0xCF (175 + 0x20). The renderers leave this glyph without an underline.
    uint16_t mEmptyCellGlyphIndex = 175;
    // One dot map row is one 16-bit word, so the width cannot grow past 16 without changing the
    // table's type.
    uint16_t mDotMapWidth = 16;
    uint16_t mLeftMargin = 1;
    uint16_t mRightMargin = 1;
    uint16_t mDotMapHeight = 18;
    // Rows 0 and 1 of the cell hold no dots, the glyph fills rows 2 to 19, and the underline falls
    // inside the bottom margin, rows 20 to 25.
    uint16_t mTopMargin = 2;
    uint16_t mBottomMargin = 6;
    std::string mName;
};

const VRDCCFont& GetNormalCCFont();
uint16_t GlyphIndexToCharCode(uint16_t glyphIndex);
uint16_t CharCodeToGlyphIndex(uint16_t charCode);
// Bytes that a number of pixels occupy in a frame-buffer format (0 unknown).
uint32_t PixelsToBytes(uint32_t frameBufferFormat, uint32_t pixelCount);
std::string RepeatText(uint32_t count, const std::string& text);
void DumpCCFont(const VRDCCFont& font);

extern VRDCCFont gNormalCCFont;
