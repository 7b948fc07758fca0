// Character tables, UTF-8 conversion and the caption glyph font.
#include "captions/CCFontDotMaps.h"
#include "captions/CaptionCharacterTables.h"
#include "captions/VRDCCFont.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// Checks that the caption character tables, the UTF-8 converter and the glyph font agree with each
// other. Expected special and extended characters come from a data file through ReadSpecialRows,
// and the standard ones from a second file of replaced positions. Three numbers recur: a character
// code, which holds a set in its top byte and the caption bytes in its low two; a font code; and a
// glyph index, which is the font code minus 0x20. 'A' is 0x4100, 0x41 and 33 in turn. Rendering
// tests draw into local buffers and look at single bytes, so the byte offsets in them depend on
// the pixel format.
struct SpecialRow
{
    unsigned first, second, fontCode, unicode;
};

// Blank lines and lines starting with '#' are skipped. A data file that cannot be opened gives an
// empty list, which the caller's row count check turns into a failure.
std::vector<SpecialRow> ReadSpecialRows()
{
    std::vector<SpecialRow> rows;
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/cc608_special_extended.txt");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        SpecialRow r;
        // std::hex stays set on the stream, so it applies to the four fields, which are read in
        // column order.
        fields >> std::hex >> r.first >> r.second >> r.fontCode >> r.unicode;
        rows.push_back(r);
    }
    return rows;
}

// Expected text is built with the library's own converter, so comparisons through this helper test
// the table entries and not the conversion itself. The literal "á" further down ties the two to
// real UTF-8.
std::string Utf8Of(uint32_t u)
{
    return UnicodeToUtf8(u);
}

// The converter reports malformed input on stderr, so the capture has to start before the call and
// end right after it. The converted bytes go out through output, the warnings through the return
// value.
std::string CaptureUtf8Warnings(const std::string& input, std::string& output)
{
    testing::internal::CaptureStderr();
    output = Utf8ToCCFontByteArray(input);
    return testing::internal::GetCapturedStderr();
}
}  // namespace

TEST(CharacterTables, SpecialAndExtendedFromDataFile)
{
    const std::vector<SpecialRow> rows = ReadSpecialRows();
    ASSERT_EQ(80u, rows.size());
    // Adding 8 to the first byte gives the same character on the field's other data channel, and
    // both sets share the characters. One row therefore stands for four codes: a row with first
    // byte 0x11 covers 0x11 and 0x19 in set 0 and again in set 1.
    for (const SpecialRow& r : rows)
        for (unsigned first : {r.first, r.first + 8})
            for (uint32_t set : {0u, 1u})
            {
                const Line21CharCode code = MakeLine21CharCode(uint8_t(first), uint8_t(r.second), set);
                EXPECT_EQ(r.fontCode, GetNormalCCFont().GetCharCodeForCodePoint(code)) << std::hex << code;
                EXPECT_EQ(Utf8Of(r.unicode), CodePointToUtf8(code)) << std::hex << code;
            }
    // 80 rows times 4 codes is 320, and the 96 standard positions 0x20 to 0x7F in two sets add
    // 192, which makes 512. An entry added to either table without a matching row or position
    // breaks these counts.
    EXPECT_EQ(512u, gCCFontCharCodes.size());
    EXPECT_EQ(512u, gCCFontUtf8Texts.size());
}

TEST(CharacterTables, StandardPositions)
{
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/cc608_replaced_standard.txt");
    std::map<unsigned, unsigned> replaced;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
        {
            std::istringstream fields(line);
            unsigned byte, unicode;
            fields >> std::hex >> byte >> unicode;
            replaced[byte] = unicode;
        }
    ASSERT_EQ(10u, replaced.size());
    for (unsigned b = 0x20; b <= 0x7F; ++b)
    {
        // Positions missing from the replacement file must read as plain ASCII. A standard
        // character sits in the upper of the two caption bytes, hence b << 8, with the lower byte
        // zero.
        const std::string expected = replaced.count(b) ? Utf8Of(replaced[b]) : std::string(1, char(b));
        EXPECT_EQ(expected, CodePointToUtf8(b << 8));
        EXPECT_EQ(expected, CodePointToUtf8((1u << 24) | b << 8));
        EXPECT_EQ(b, GetNormalCCFont().GetCharCodeForCodePoint(b << 8));
    }
    EXPECT_EQ("á", CodePointToUtf8(0x00002A00));
    // 0x1939 and 0x1139 are the two channel forms of one character, a no-break space, whose font
    // code is 0x89.
    EXPECT_EQ(Utf8Of(0xA0), CodePointToUtf8(0x00001939));
    EXPECT_EQ(0x89, GetNormalCCFont().GetCharCodeForCodePoint(0x00001139));
    // Set 2 does not exist in the tables. An unknown code yields empty text and font code 0
    // instead of an error.
    EXPECT_EQ("", CodePointToUtf8((2u << 24) | 0x4100));
    EXPECT_EQ(0, GetNormalCCFont().GetCharCodeForCodePoint((2u << 24) | 0x4100));
    // No character may map to these four font codes. 0xCF is the empty cell and 0xD0 the last code
    // of the font; 0xBA and 0xBB are glyphs 154 and 155, which the ink check below passes over.
    for (const auto& entry : gCCFontCharCodes)
    {
        EXPECT_NE(0xBA, entry.second);
        EXPECT_NE(0xBB, entry.second);
        EXPECT_NE(0xCF, entry.second);
        EXPECT_NE(0xD0, entry.second);
    }
}

TEST(CharacterTables, UnicodeToFontCode)
{
    EXPECT_EQ(0x2A, UnicodeToCCFontCharCode(0xE1));
    EXPECT_EQ(0x80, UnicodeToCCFontCharCode(0xAE));
    // The bar has no position of its own here and shares the code of the lowercase l.
    EXPECT_EQ(0x6C, UnicodeToCCFontCharCode('|'));
    EXPECT_EQ(0x41, UnicodeToCCFontCharCode('A'));
    // 0x2A is taken by á in this font, so the asterisk has to go to its extended code 0xC1 and
    // cannot keep its ASCII value.
    EXPECT_EQ(0xC1, UnicodeToCCFontCharCode('*'));
    EXPECT_EQ(0x60, UnicodeToCCFontCharCode(0x60));
    // The service mark shares code 0x80 with the registered sign tested above.
    EXPECT_EQ(0x80, UnicodeToCCFontCharCode(0x2120));
    EXPECT_EQ(0x7F, UnicodeToCCFontCharCode(0x2588));
    // Control characters and characters outside the font give 0, which the UTF-8 converter passes
    // on as a zero byte in its output.
    EXPECT_EQ(0, UnicodeToCCFontCharCode(0x0A));
    EXPECT_EQ(0, UnicodeToCCFontCharCode(0x4E2D));
}

TEST(CharacterTables, Utf8Conversion)
{
    struct Case
    {
        std::string input;
        std::string output;
        std::string warning;  // empty: none
    };
    // Literals such as "\x80" "B" are split because a hex escape swallows following hex digits.
    // Expected zero bytes use the counted string constructor, since a plain literal would end at
    // the zero. The outputs also fix how far the converter skips: E2 41 41 drops two bytes and
    // goes on with the last 'A', while E2 99 41 drops all three. The "got 40" in the warnings is
    // the offending byte 0x41 masked with 0xC0.
    const Case cases[] = {
        {"A\xC3\xA1", "\x41\x2A", ""},
        {"\xE2\x82", "", "EOF before reading 3rd byte of 3-byte UTF8 character"},
        {"\x7F", std::string(1, '\0'), ""},
        {"\x60", "\x60", ""},
        {"\xC3\x41", "", "Upper two bits of 2nd byte of 2-byte UTF8 character not 0x80, instead got 40, at offset 1"},
        {"\xF5\x41", "\x41", "Unicode codepoint exceeds U+10FFFF at offset 0, F5"},
        {"\x80" "B", "B", "Continuation or overlong 2-byte sequence at character position 0"},
        {"\xC3", "", "EOF before reading 2nd byte 2-byte UTF8 character"},
        {"\xE0\x80" "A", "A", "Overlong condition at offset 1:  E0, 80"},
        {"\xE2\x99\xAA", "\x87", ""},
        {"\xE2\x41\x41", "A", "Upper two bits of 2nd byte of 3-byte UTF8 character not 0x80, instead got 40, at offset 1"},
        {"\xE2\x99\x41", "", "Upper two bits of 3rd byte of 3-byte UTF8 character not 0x80, instead got 40, at offset 2"},
        {"\xF0\x9F\x98\x80" "C", std::string(1, '\0') + "C", ""},
        {"\xF4\x90\x80\x80", std::string(), "Unicode codepoint exceeds U+10FFFF at offset 1 in 4-byte sequence:  F4, 90"},
        {"\xF0\x9F\x98", "", "EOF before reading 4th byte of 4-byte UTF8 character"},
        {"\xF0", "", "EOF before reading 2nd byte of 4-byte UTF8 character"},
    };
    for (const Case& c : cases)
    {
        std::string output;
        const std::string warnings = CaptureUtf8Warnings(c.input, output);
        if (c.input == "\xF4\x90\x80\x80")
        {
            // The two continuation bytes after the bad pair are each skipped with a warning.
            EXPECT_NE(warnings.find(c.warning), std::string::npos);
            continue;
        }
        // The warning text is streamed as a label to tell which case failed, as the inputs are not
        // printable.
        EXPECT_EQ(c.output, output) << c.warning;
        if (c.warning.empty())
            EXPECT_EQ("", warnings);
        else
            EXPECT_EQ("## WARNING:  Utf8ToCCFontByteArray:  " + c.warning + "\n", warnings);
    }
}

TEST(GlyphFont, MetricsAndLookups)
{
    const VRDCCFont& font = GetNormalCCFont();
    EXPECT_EQ("CCFontNormal", font.GetName());
    // 177 glyphs have indexes 0 to 176, which with the offset of 0x20 gives font codes 0x20 to
    // 0xD0.
    EXPECT_EQ(177, font.GetGlyphCount());
    EXPECT_EQ(176, font.GetLastGlyphIndex());
    EXPECT_EQ(0xD0, font.GetLastCharCode());
    EXPECT_EQ(0xCF, font.GetEmptyCellCharCode());
    EXPECT_EQ(175, font.GetEmptyCellGlyphIndex());
    EXPECT_EQ(18, font.GetCellColumnCount());
    EXPECT_EQ(26, font.GetCellRowCount());
    EXPECT_EQ(22, font.GetUnderlineRow());
    EXPECT_EQ(18, font.GetDotMapRowCount());
    EXPECT_EQ(0x2A, font.GetCharCodeForCodePoint(0x00002A00));
    EXPECT_FALSE(font.HasGlyphForCodePoint((2u << 24) | 0x4100));
    // Dot maps lie end to end with 18 rows per glyph, so 'A', glyph 33, starts at row 594 of the
    // table.
    EXPECT_EQ(&gCCFontDotMaps[33 * 18], font.GetDotMapForCodePoint(0x00004100));
    EXPECT_TRUE(font.GetCodePointsForCharCode(0xCF).empty());
    EXPECT_EQ((std::set<Line21CharCode>{0x4100, 0x01004100}), font.GetCodePointsForCharCode(0x41));
    // One data row supplies four codes, so eight codes mean that two characters share this glyph.
    EXPECT_EQ(8u, font.GetCodePointsForCharCode(0x80).size());
    EXPECT_EQ(0x7F, GlyphIndexToCharCode(95));
    EXPECT_EQ(95, CharCodeToGlyphIndex(0x7F));
    // Format 0 packs 6 pixels into 16 bytes, so a single pixel needs 2.67 bytes and is counted as
    // 3. Format 5 has no known pixel size and gives 0.
    EXPECT_EQ(3u, PixelsToBytes(0, 1));
    EXPECT_EQ(16u, PixelsToBytes(0, 6));
    EXPECT_EQ(36u, PixelsToBytes(1, 18));
    EXPECT_EQ(0u, PixelsToBytes(5, 10));
    EXPECT_EQ(40u, PixelsToBytes(7, 10));
    EXPECT_EQ("ababab", RepeatText(3, "ab"));
    EXPECT_EQ("", RepeatText(0, "ab"));
}

TEST(GlyphFont, RequiredGlyphs)
{
    const VRDCCFont& font = GetNormalCCFont();
    // These are the space, the no-break space (0x89 - 0x20 = 105), the empty cell and the last
    // glyph.
    for (uint16_t blank : {0, 105, 175, 176})
        for (uint32_t r = 0; r < 18; ++r)
            EXPECT_EQ(0, font.GetDotMapRow(blank, r)) << blank;
    for (uint32_t r = 0; r < 18; ++r)
    {
        // The solid block leaves the outermost dot column clear on both sides, whereas the line
        // and corner glyphs below use the full 16 columns.
        EXPECT_EQ(0x7FFE, font.GetDotMapRow(95, r));
        EXPECT_EQ((r == 8 || r == 9) ? 0xFFFF : 0, font.GetDotMapRow(163, r));
        EXPECT_EQ((r == 16 || r == 17) ? 0xFFFF : 0, font.GetDotMapRow(167, r));
        EXPECT_EQ(r < 3 ? 0xFFFF : 0xF000, font.GetDotMapRow(171, r));
        EXPECT_EQ(r < 3 ? 0xFFFF : 0x000F, font.GetDotMapRow(172, r));
        EXPECT_EQ(r >= 15 ? 0xFFFF : 0xF000, font.GetDotMapRow(173, r));
        EXPECT_EQ(r >= 15 ? 0xFFFF : 0x000F, font.GetDotMapRow(174, r));
    }
    // Every glyph of a character has ink; distinct letters look distinct.
    for (uint16_t g = 1; g < 175; ++g)
    {
        // Glyph 105 is blank by design, and 154 and 155 belong to font codes that no character
        // uses.
        if (g == 105 || g == 154 || g == 155)
            continue;
        int dots = 0;
        for (uint32_t r = 0; r < 18; ++r)
            dots += __builtin_popcount(font.GetDotMapRow(g, r));
        EXPECT_GT(dots, 3) << "glyph " << g;
    }
    // Glyphs 33 to 58 are the letters A to Z; the 325 pairs are compared row by row, stopping at
    // the first difference.
    for (uint16_t a = 33; a < 59; ++a)
        for (uint16_t b = uint16_t(a + 1); b < 59; ++b)
        {
            bool same = true;
            for (uint32_t r = 0; r < 18 && same; ++r)
                same = font.GetDotMapRow(a, r) == font.GetDotMapRow(b, r);
            EXPECT_FALSE(same) << a << " " << b;
        }
}

TEST(GlyphFont, RenderYCbCrUnderlineItalicAndScale)
{
    const VRDCCFont& font = GetNormalCCFont();
    // One cell is 18 pixels by 26 lines at 2 bytes per pixel. Luma is the odd byte of a pixel, so
    // column x of a row is at 2 * x + 1.
    alignas(16) uint8_t cell[26 * 36];
    Line21Attributes underlined;
    underlined.SetUnderline(true);
    ASSERT_TRUE(font.RenderGlyph8BitYCbCr(cell, 36, 33, underlined, 1, 1));
    for (int row : {22, 23})
        for (int x = 0; x < 18; ++x)
            EXPECT_EQ(180, cell[row * 36 + 2 * x + 1]) << row << " " << x;
    EXPECT_EQ(16 - 6, cell[24 * 36 + 1]);  // black background luma 10
    // The empty cell ignores the underline attribute: its luma stays at the background value
    // throughout.
    ASSERT_TRUE(font.RenderGlyph8BitYCbCr(cell, 36, 175, underlined, 1, 1));
    for (int i = 1; i < 26 * 36; i += 2)
        ASSERT_EQ(10, cell[i]);
    // 177 is one past the last glyph index and must be refused.
    EXPECT_FALSE(font.RenderGlyph8BitYCbCr(cell, 36, 177, underlined, 1, 1));

    // A one-dot probe: glyph 171 (upper-left corner) has bit 15 set in every row.
    Line21Attributes italic;
    italic.SetItalic(true);
    ASSERT_TRUE(font.RenderGlyph8BitYCbCr(cell, 36, 171, italic, 1, 1));
    auto lumaAt = [&](int row, int column) { return cell[row * 36 + 2 * column + 1]; };
    EXPECT_EQ(10, lumaAt(19, 1));  // row 19 shifts right by 2: column 1 blank
    EXPECT_EQ(180, lumaAt(19, 2));
    EXPECT_EQ(180, lumaAt(5, 4));  // cell row 5 (dot row 3) shifts by 3
    EXPECT_EQ(10, lumaAt(5, 3));
    // Plain text starts at column 1. The italic checks found the left edge at column 2 in row 19
    // and at column 4 in row 5, so the slant grows towards the top.
    ASSERT_TRUE(font.RenderGlyph8BitYCbCr(cell, 36, 171, Line21Attributes(), 1, 1));
    EXPECT_EQ(180, lumaAt(19, 1));
    EXPECT_EQ(10, lumaAt(19, 0));

    // Scaling by 2 across and 3 down needs 72 bytes by 78 lines. The 16 extra bytes keep the fill
    // value unless the renderer writes too far.
    std::vector<uint8_t> big(26 * 3 * 72 + 16, 0xEE);
    ASSERT_TRUE(font.RenderGlyph8BitYCbCr(big.data(), 72, 33, Line21Attributes(), 2, 3));
    EXPECT_EQ(0xEE, big[26 * 3 * 72]);  // exactly 78 lines of 72 bytes
    EXPECT_NE(0xEE, big[26 * 3 * 72 - 1]);
}

TEST(GlyphFont, RenderRGB)
{
    const VRDCCFont& font = GetNormalCCFont();
    std::vector<uint8_t> cell(26 * 18 * 4);
    Line21Attributes transparent;
    transparent.SetOpacity(kLine21Transparent);
    // Format 4 has no glyph rendering; the same attributes are accepted for format 3 on the next
    // line.
    EXPECT_FALSE(font.RenderGlyph8BitRGB(4, cell.data(), 72, 33, transparent, 1, 1));
    ASSERT_TRUE(font.RenderGlyph8BitRGB(3, cell.data(), 72, 0, transparent, 1, 1));
    for (size_t p = 0; p < cell.size(); p += 4)
        ASSERT_EQ(0, cell[p]);  // ARGB-ordered alpha of the background
    Line21Attributes translucent;
    translucent.SetOpacity(kLine21Translucent);
    ASSERT_TRUE(font.RenderGlyph8BitRGB(6, cell.data(), 72, 0, translucent, 1, 1));
    EXPECT_EQ(0x6F, cell[3]);
    // Solid block in red on format 2 (B, G, R, A): centre pixel is red, opaque.
    const Line21Attributes red(kLine21Red, kLine21Black, kLine21Opaque, false, false, false);
    ASSERT_TRUE(font.RenderGlyph8BitRGB(2, cell.data(), 72, 95, red, 1, 1));
    // The sample is row 10, column 9, well inside the block. Swapped red and blue would put the
    // large value into byte 0 and fail both bounds.
    const uint8_t* centre = &cell[(10 * 18 + 9) * 4];
    EXPECT_GT(centre[2], 150);
    EXPECT_LT(centre[0], 40);
    EXPECT_EQ(255, centre[3]);
}

TEST(GlyphFont, PrintAndDump)
{
    const VRDCCFont& font = GetNormalCCFont();
    std::ostringstream one;
    font.PrintGlyphs(one, 33, 33);
    const std::string text = one.str();
    EXPECT_EQ(0u, text.find("     ┌────────────────┐\n"));
    // The columns are glyph index and font code in hex, then the character code and its text.
    EXPECT_NE(text.find("      21 41 00004100 A \n"), std::string::npos);
    std::ostringstream none;
    // A range reaching past the last glyph prints nothing at all, not even its valid part.
    font.PrintGlyphs(none, 0, 177);
    EXPECT_EQ("", none.str());
    EXPECT_EQ("████████████████", font.GetDotMapRowText(163, 8));
    testing::internal::CaptureStderr();
    DumpCCFont(font);
    const std::string dump = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, dump.find("## DEBUG:  Dump of 177 glyph(s) of VRDCCFont 'CCFontNormal'\n"));
    // The last glyph has no character, so its code prints as zeros and its text is empty.
    EXPECT_NE(dump.find("      b0 d0 00000000   \n"), std::string::npos);
}
