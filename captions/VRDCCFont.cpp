/*
 * Maps caption code points to glyphs, prints glyphs as text and draws them into pixel buffers. A
 * lookup goes through gCCFontCharCodes to a character code and, by subtracting 0x20, to a glyph
 * index that selects 18 consecutive words in gCCFontDotMaps. Both renderers fetch those words
 * through GetDotMapRow and walk the cell row by row, adding margins, slant, underline and scaling.
 * The methods only read the shared tables and the font's metrics, so the tables must be filled
 * before the first lookup.
 */
#include "captions/VRDCCFont.h"

#include "captions/CCFontDotMaps.h"
#include "captions/CaptionCharacterTables.h"
#include "captions/CaptionStaticTables.h"

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace
{
[[noreturn]] void FontAssertFailed(const char* condition)
{
    std::fprintf(stderr, "Assertion failed: %s, file vrdccfont, line %d\n", condition, __LINE__);
    std::abort();
}
}  // namespace

VRDCCFont::VRDCCFont(const std::string& name) : mName(name)
{
}

bool VRDCCFont::HasGlyphForCodePoint(Line21CharCode codePoint) const
{
    return GetDotMapForCodePoint(codePoint) != nullptr;
}

// Returns the first of the glyph's 18 row words, or null for an unmapped code point. The pointer
// leads into the shared table, so the caller must not free it.
const uint16_t* VRDCCFont::GetDotMapForCodePoint(Line21CharCode codePoint) const
{
    const auto it = gCCFontCharCodes.find(codePoint);
    if (it == gCCFontCharCodes.end())
        return nullptr;
    // A character code below 0x20 wraps to a large value here, 0x1F giving 65535, and the index
    // check then rejects it.
    const uint16_t glyph = uint16_t(it->second - 0x20);
    if (!IsValidGlyphIndex(glyph))
        return nullptr;
    return &gCCFontDotMaps[glyph * GetDotMapRowCount()];
}

uint16_t VRDCCFont::GetDotMapRow(uint16_t inGlyphIndex, uint32_t inDotMapRow) const
{
    if (!(inGlyphIndex < GetGlyphCount()))
        FontAssertFailed("inGlyphIndex < GetGlyphCount ()");
    if (!(inDotMapRow < GetDotMapRowCount()))
        FontAssertFailed("inDotMapRow < GetDotMapRowCount ()");
    // The literal 18 must stay equal to GetDotMapRowCount, which GetDotMapForCodePoint uses as its
    // stride over the same table.
    return gCCFontDotMaps[inGlyphIndex * 18u + inDotMapRow];
}

// An unmapped code point gives 0, which is below 0x20 and so belongs to no glyph.
uint8_t VRDCCFont::GetCharCodeForCodePoint(Line21CharCode codePoint) const
{
    const auto it = gCCFontCharCodes.find(codePoint);
    return it == gCCFontCharCodes.end() ? 0 : uint8_t(it->second);
}

// Scans the whole map by value, because several code points can share one character code. An
// unknown code gives an empty set.
std::set<Line21CharCode> VRDCCFont::GetCodePointsForCharCode(uint8_t charCode) const
{
    std::set<Line21CharCode> result;
    for (const auto& entry : gCCFontCharCodes)
        if (entry.second == charCode)
            result.insert(entry.first);
    return result;
}

bool VRDCCFont::IsValidGlyphIndex(uint16_t glyphIndex) const
{
    return glyphIndex < GetGlyphCount();
}

uint16_t VRDCCFont::GetGlyphCount() const { return mGlyphCount; }
std::string VRDCCFont::GetName() const { return mName; }
uint16_t VRDCCFont::GetLastGlyphIndex() const { return mLastGlyphIndex; }
uint16_t VRDCCFont::GetEmptyCellGlyphIndex() const { return mEmptyCellGlyphIndex; }
uint8_t VRDCCFont::GetLastCharCode() const { return uint8_t(mLastGlyphIndex + 0x20); }
uint8_t VRDCCFont::GetEmptyCellCharCode() const { return uint8_t(mEmptyCellGlyphIndex + 0x20); }
// Gives row 22 of the cell (18 + 2 + 2). The dots end at row 19, so rows 20 and 21 stay free above
// the underline.
uint16_t VRDCCFont::GetUnderlineRow() const { return uint16_t(GetDotMapHeight() + GetTopMargin() + 2); }
uint16_t VRDCCFont::GetDotMapWidth() const { return mDotMapWidth; }
uint16_t VRDCCFont::GetLeftMargin() const { return mLeftMargin; }
uint16_t VRDCCFont::GetRightMargin() const { return mRightMargin; }
uint16_t VRDCCFont::GetCellColumnCount() const
{
    return uint16_t(GetRightMargin() + GetLeftMargin() + GetDotMapWidth());
}
uint16_t VRDCCFont::GetDotMapRowCount() const { return GetDotMapHeight(); }
uint16_t VRDCCFont::GetDotMapHeight() const { return mDotMapHeight; }
uint16_t VRDCCFont::GetTopMargin() const { return mTopMargin; }
uint16_t VRDCCFont::GetBottomMargin() const { return mBottomMargin; }
uint16_t VRDCCFont::GetCellRowCount() const
{
    return uint16_t(GetBottomMargin() + GetTopMargin() + GetDotMapHeight());
}

// Bit 15 is the leftmost dot. Each dot becomes one block character or one space, so the text is 16
// characters wide but may be longer in bytes.
std::string VRDCCFont::GetDotMapRowText(uint16_t glyphIndex, uint32_t row) const
{
    const uint16_t word = GetDotMapRow(glyphIndex, row);
    std::string text;
    const uint16_t width = GetDotMapWidth();
    for (uint16_t x = 0; x < width; ++x)
        text += (word & (0x8000 >> x)) ? "█" : " ";
    return text;
}

// Prints the glyphs side by side, which is why each text line loops over all of them before the
// newline. An index out of range prints nothing.
std::ostream& VRDCCFont::PrintGlyphs(std::ostream& stream, uint16_t first, uint16_t last) const
{
    if (first >= GetGlyphCount() || last >= GetGlyphCount())
        return stream;
    const std::string margin(5, ' ');
    const std::string line = RepeatText(GetDotMapWidth(), gSingleLineBox.horizontal);
    for (uint16_t g = first; g <= last; ++g)
        stream << margin << gSingleLineBox.upperLeft << line << gSingleLineBox.upperRight;
    stream << "\n" << std::flush;
    for (uint32_t row = 0; row < GetDotMapHeight(); ++row)
    {
        for (uint16_t g = first; g <= last; ++g)
            stream << margin << gSingleLineBox.vertical << GetDotMapRowText(g, row) << gSingleLineBox.vertical;
        stream << "\n" << std::flush;
    }
    for (uint16_t g = first; g <= last; ++g)
        stream << margin << gSingleLineBox.lowerLeft << line << gSingleLineBox.lowerRight;
    stream << "\n" << std::flush;
    for (uint16_t g = first; g <= last; ++g)
    {
        const uint16_t code = GlyphIndexToCharCode(g);
        const std::set<Line21CharCode> points = GetCodePointsForCharCode(uint8_t(code));
        const Line21CharCode firstPoint = points.empty() ? 0 : *points.begin();
        const std::string text = CodePointToUtf8(firstPoint);
        stream << margin << " " << std::hex << std::nouppercase << std::setfill('0') << std::setw(2) << g << " "
               << code << " " << std::setw(8) << firstPoint << " " << text << (text.empty() ? " " : "") << " ";
    }
    stream << std::dec << std::setfill('0') << "\n" << std::flush;
    return stream;
}

// Draws one cell at two bytes per pixel, in the byte order Cb, Y, Cr, Y. The buffer size is not
// checked: it needs 26 * vScale lines rowBytes apart, each with room for 36 * hScale bytes. A bad
// glyph index or a colour that cannot be converted returns false before anything is written.
bool VRDCCFont::RenderGlyph8BitYCbCr(uint8_t* buffer, uint16_t rowBytes, uint16_t glyphIndex,
                                     const Line21Attributes& attributes, uint32_t hScale, uint32_t vScale) const
{
    if (glyphIndex >= GetGlyphCount())
        return false;
    uint8_t fgY, fgCb, fgCr, bgY, bgCb, bgCr;
    if (!Line21ColorToYCbCr(attributes.GetForegroundColor(), fgY, fgCb, fgCr) ||
        !Line21ColorToYCbCr(attributes.GetBackgroundColor(), bgY, bgCb, bgCr))
        return false;
    const uint16_t cellRows = GetCellRowCount();
    const uint16_t cellColumns = GetCellColumnCount();
    const uint16_t underlineRow = GetUnderlineRow();
    uint8_t* line = buffer;
    for (uint16_t r = 0; r < cellRows; ++r)
    {
        // The underline fills the full cell width in rows 22 and 23, margins included. The empty
        // cell is never underlined.
        const bool underline = attributes.IsUnderlined() && (r == underlineRow || r == underlineRow + 1) &&
                               glyphIndex != GetEmptyCellGlyphIndex();
        uint32_t dots = 0;
        if (r >= GetTopMargin() && r < GetTopMargin() + GetDotMapHeight())
            dots = GetDotMapRow(glyphIndex, r - GetTopMargin());
        // Column c shows bit 19 - c of the shifted word, so the first dot, bit 15, lands in column
        // 4 - shift. Upright text puts it in column 1, after the left margin. Italic rows 2 to 6
        // put it in column 4, rows 7 to 13 in column 3 and rows 14 to 19 in column 2, which slants
        // the glyph.
        const uint32_t shift = attributes.IsItalic() ? r / 7u : 3u;
        for (uint32_t v = 0; v < vScale; ++v)
        {
            // Reloaded for each repeated line, since the column loop shifts the word away.
            uint32_t pattern = dots << shift;
            uint8_t* pixel = line;
            for (uint16_t c = 0; c < cellColumns; ++c)
            {
                const bool fg = underline || (pattern & (1u << 19)) != 0;
                for (uint32_t h = 0; h < hScale; ++h)
                {
                    // A pixel pair carries the chroma of its first pixel.
                    if ((reinterpret_cast<uintptr_t>(pixel) & 2) == 0)
                    {
                        // Address bit 1 tells the two pixels of a pair apart, so pairs must start
                        // at multiples of 4. The first pixel writes both Cb and Cr, the second
                        // only its own Y.
                        pixel[0] = fg ? fgCb : bgCb;
                        pixel[1] = fg ? fgY : bgY;
                        pixel[2] = fg ? fgCr : bgCr;
                    }
                    else
                        pixel[1] = fg ? fgY : bgY;
                    pixel += 2;
                }
                pattern <<= 1;
            }
            line += rowBytes;
        }
    }
    return true;
}

// Same cell walk as RenderGlyph8BitYCbCr, but at four bytes per pixel, so a line needs 72 * hScale
// bytes. Formats other than 2, 3 and 6 are refused.
bool VRDCCFont::RenderGlyph8BitRGB(uint32_t format, uint8_t* buffer, uint16_t rowBytes, uint16_t glyphIndex,
                                   const Line21Attributes& attributes, uint32_t hScale, uint32_t vScale) const
{
    if (glyphIndex >= GetGlyphCount() || (format != 2 && format != 3 && format != 6))
        return false;
    uint8_t fg[3], bg[3];
    if (!Line21ColorToRGB(attributes.GetForegroundColor(), fg[0], fg[1], fg[2]) ||
        !Line21ColorToRGB(attributes.GetBackgroundColor(), bg[0], bg[1], bg[2]))
        return false;
    // Opacity changes only the alpha of background pixels; their colour is still written, and
    // nothing is blended with the old buffer content.
    const uint8_t bgAlpha = attributes.GetOpacity() == kLine21Translucent    ? 0x6F
                            : attributes.GetOpacity() == kLine21Transparent ? 0
                                                                             : 255;
    const uint16_t cellRows = GetCellRowCount();
    const uint16_t cellColumns = GetCellColumnCount();
    const uint16_t underlineRow = GetUnderlineRow();
    uint8_t* line = buffer;
    for (uint16_t r = 0; r < cellRows; ++r)
    {
        const bool underline = attributes.IsUnderlined() && (r == underlineRow || r == underlineRow + 1) &&
                               glyphIndex != GetEmptyCellGlyphIndex();
        uint32_t dots = 0;
        if (r >= GetTopMargin() && r < GetTopMargin() + GetDotMapHeight())
            dots = GetDotMapRow(glyphIndex, r - GetTopMargin());
        const uint32_t shift = attributes.IsItalic() ? r / 7u : 3u;
        for (uint32_t v = 0; v < vScale; ++v)
        {
            uint32_t pattern = dots << shift;
            uint8_t* pixel = line;
            for (uint16_t c = 0; c < cellColumns; ++c)
            {
                const bool isFg = underline || (pattern & (1u << 19)) != 0;
                const uint8_t* rgb = isFg ? fg : bg;
                const uint8_t a = isFg ? 255 : bgAlpha;
                for (uint32_t h = 0; h < hScale; ++h)
                {
                    switch (format)
                    {
                    case 2:  // B, G, R, A
                        pixel[0] = rgb[2], pixel[1] = rgb[1], pixel[2] = rgb[0], pixel[3] = a;
                        break;
                    case 3:  // A, R, G, B
                        pixel[0] = a, pixel[1] = rgb[0], pixel[2] = rgb[1], pixel[3] = rgb[2];
                        break;
                    default:  // R, G, B, A
                        pixel[0] = rgb[0], pixel[1] = rgb[1], pixel[2] = rgb[2], pixel[3] = a;
                        break;
                    }
                    pixel += 4;
                }
                pattern <<= 1;
            }
            line += rowBytes;
        }
    }
    return true;
}

const VRDCCFont& GetNormalCCFont()
{
    return gNormalCCFont;
}

uint16_t GlyphIndexToCharCode(uint16_t glyphIndex)
{
    return uint16_t(glyphIndex + 0x20);
}

// Only the low byte counts, so 0x0141 gives 0x21. A low byte under 0x20 wraps to an index above
// the glyph count, which IsValidGlyphIndex rejects.
uint16_t CharCodeToGlyphIndex(uint16_t charCode)
{
    return uint16_t((charCode & 0xFF) - 0x20);
}

uint32_t PixelsToBytes(uint32_t format, uint32_t count)
{
    switch (format)
    {
    // Six pixels take 16 bytes, and a partial group rounds up to whole bytes: one pixel gives 21 /
    // 6 = 3.
    case 0: return (16 * count + 5) / 6;
    case 1: return 2 * count;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7: return 4 * count;
    default: return 0;
    }
}

std::string RepeatText(uint32_t count, const std::string& text)
{
    std::string result;
    for (uint32_t i = 0; i < count; ++i)
        result += text;
    return result;
}

void DumpCCFont(const VRDCCFont& font)
{
    std::cerr << "## DEBUG:  Dump of " << font.GetGlyphCount() << " glyph(s) of VRDCCFont '" << font.GetName() << "'"
              << std::endl;
    std::cerr << "   LEGEND: [charOffset]  [charOffset + 0x20]  [firstCodePoint]  [Utf8char], where [firstCodePoint] is "
                 "[charSet|00|cc1|cc2]"
              << std::endl;
    const uint16_t count = font.GetGlyphCount();
    for (uint16_t first = 0; first < count; first += 8)
    {
        // With 177 glyphs the strips of eight leave a last one holding only glyph 176. Without
        // this limit its end would be 183, and PrintGlyphs would print nothing.
        const uint16_t last = uint16_t(std::min<int>(first + 7, count - 1));
        font.PrintGlyphs(std::cerr, first, last);
    }
}
