// Static tables, 608 vocabulary, attributes, printers, parity and the log
// configuration.
#include "base/tests/support/ShellCommand.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CaptionChangeInfo.h"
#include "captions/CaptionData.h"
#include "captions/CaptionLogEnvironmentReader.h"
#include "captions/CaptionStaticTables.h"
#include "captions/Line21Attributes.h"
#include "captions/Line21Types.h"
#include "captions/NulStreambuf.h"

#include <cstdio>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// Compares lookup tables, name parsers, attribute keys, stream printers, parity helpers and the
// logging setup with literal expected values. Most tests stand alone and call free functions or
// small value types directly. The logging tests also touch process-wide state: the default log
// mask, read from the environment at start-up, and the default log stream. The start-up path is
// therefore tested by running this same program again as a child with a filter, and the test that
// the child runs skips itself when its variable is absent.
TEST(CaptionTables, ByteTexts)
{
    EXPECT_STREQ("0A", gByteHexTexts[0x0A]);
    EXPECT_STREQ("FF", gByteHexTexts[0xFF]);
    EXPECT_STREQ("A5", gByteHexTexts[0xA5]);
    EXPECT_STREQ("00000101", gByteBinaryTexts[0x05]);
    EXPECT_STREQ("10100101", gByteBinaryTexts[0xA5]);
    EXPECT_STREQ("010", gByteOctalTexts[0x08]);
    EXPECT_STREQ("245", gByteOctalTexts[0xA5]);
}

// Numbers past the end of a name table give empty text. The parsers ignore case, and what they
// return for an unknown name differs by type, so both sides of each range are pinned here.
TEST(CaptionTables, NamesAndParsers)
{
    EXPECT_EQ("XDS", Line21ChannelToString(8));
    EXPECT_EQ("", Line21ChannelToString(9));
    EXPECT_EQ("", Line21ModeToString(0));
    EXPECT_EQ("", Line21FieldToString(0));
    EXPECT_EQ("blk", Line21ColorToString(7));
    EXPECT_EQ("", Line21ColorToString(8));
    EXPECT_EQ("tsp", Line21OpacityToString(2));
    EXPECT_EQ("Registered1", Line21CharacterSetToString(6));
    // Addresses are compared, not contents: an out-of-range number must return a reference to the
    // shared empty string, which stays valid after the call.
    EXPECT_EQ(&gEmptyText, &Line21CharacterSetToString(7));
    EXPECT_EQ(kLine21PopOn, StringToLine21Mode("POPON"));
    EXPECT_EQ(kLine21TX3, StringToLine21Channel("tx3"));
    // An unknown channel name falls back to CC1, so a caller cannot tell it from a real CC1. An
    // unknown field name has its own value instead.
    EXPECT_EQ(kLine21CC1, StringToLine21Channel("CC5"));
    EXPECT_EQ(kLine21Field1, StringToLine21Field("f1"));
    EXPECT_EQ(kLine21Field2, StringToLine21Field("F2"));
    EXPECT_EQ(kLine21FieldUnknown, StringToLine21Field("F3"));
    EXPECT_EQ(kLine21Magenta, StringToLine21Color("MAG"));
    EXPECT_EQ(kLine21Translucent, StringToLine21Opacity("Tsl"));
    EXPECT_EQ(VRD_CC608_KoreanCharacterSet, StringToLine21CharacterSet("korean"));
}

TEST(CaptionTables, ColourValuesFromDataFile)
{
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/line21_colors.txt");
    std::string line;
    int rows = 0;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        // Read as unsigned because extracting into a uint8_t would take one character, not a
        // number.
        unsigned color, y, cb, cr;
        fields >> color >> y >> cb >> cr;
        uint8_t gy, gcb, gcr;
        ASSERT_TRUE(Line21ColorToYCbCr(color, gy, gcb, gcr));
        EXPECT_EQ(y, gy);
        EXPECT_EQ(cb, gcb);
        EXPECT_EQ(cr, gcr);
        ++rows;
    }
    // The row count keeps the test from passing when the file is missing or empty, since the loop
    // would then compare nothing.
    EXPECT_EQ(8, rows);
    uint8_t a, b, c;
    // Colours run from 0 to 7, so 8 is the first value that both conversions must refuse.
    EXPECT_FALSE(Line21ColorToYCbCr(8, a, b, c));
    EXPECT_FALSE(Line21ColorToRGB(8, a, b, c));
    uint8_t r, g, bl;
    ASSERT_TRUE(Line21ColorToRGB(kLine21White, r, g, bl));
    EXPECT_EQ(180, r);
    EXPECT_EQ(180, g);
    EXPECT_EQ(180, bl);
    ASSERT_TRUE(Line21ColorToRGB(kLine21Red, r, g, bl));
    // Red is checked by range, which leaves room for rounding in the conversion; white is pinned
    // exactly at 180.
    EXPECT_GT(r, 150);
    EXPECT_LT(g, 40);
    EXPECT_LT(bl, 40);
}

// The key packs foreground in bits 0-2, italic in bit 3, background in bits 4-6, underline in bit
// 7, opacity in bits 8-9 and flash in bit 11. White is 0 and black is 7, so the default white on
// opaque black gives 0x070. Red is 4, so red italic gives 0x070 + 4 + 8 = 0x07C.
TEST(CaptionTables, AttributesKeysAndTexts)
{
    const Line21Attributes plain;
    EXPECT_TRUE(plain.IsDefault());
    EXPECT_EQ(0x070, plain.GetHashKey());
    // The hex text is not the plain key: default attributes print as three blanks, and key 0x07C
    // prints as 00C, without the 0x70 of the default black background.
    EXPECT_EQ("   ", plain.ToHexString());
    EXPECT_EQ("(wht-blk-opq-fiu)", Line21AttributesToString(plain));
    const Line21Attributes redItalic(kLine21Red, kLine21Black, kLine21Opaque, true, false, false);
    EXPECT_EQ(0x07C, redItalic.GetHashKey());
    EXPECT_EQ("00C", redItalic.ToHexString());
    Line21Attributes underlined;
    underlined.SetUnderline(true);
    // A flag prints as a capital letter when set and a small one when clear, so fiU means
    // underline alone.
    EXPECT_EQ("(wht-blk-opq-fiU)", Line21AttributesToString(underlined));
    const Line21Attributes flashing(kLine21White, kLine21Black, kLine21Opaque, false, false, true);
    EXPECT_EQ(0x870, flashing.GetHashKey());
    EXPECT_EQ(0x070, flashing.GetHashKeyWithoutFlash());
    EXPECT_TRUE(flashing.IsFlashing());

    const Line21Attributes parsed = Line21AttributesFromString("(red-blu-tsl-FiU)");
    EXPECT_EQ(kLine21Red, parsed.GetForegroundColor());
    EXPECT_EQ(kLine21Blue, parsed.GetBackgroundColor());
    EXPECT_EQ(kLine21Translucent, parsed.GetOpacity());
    EXPECT_TRUE(parsed.IsFlashing());
    EXPECT_FALSE(parsed.IsItalic());
    EXPECT_TRUE(parsed.IsUnderlined());
    // Without the closing parenthesis the whole text is refused and default attributes come back,
    // not the parts already read.
    EXPECT_TRUE(Line21AttributesFromString("(red-blu-tsl-FiU").IsDefault());

    // Opacity 3 has no name, and one unnamed part empties the whole text.
    Line21Attributes invalid;
    invalid.SetOpacity(3);
    EXPECT_EQ("", Line21AttributesToString(invalid));
}

// The table holds 8 foregrounds x 8 backgrounds x 3 opacities x 2 italic x 2 underline = 768
// entries, and the index equals the hash key. Flash is left out: its bit 0x800 would lie beyond
// the table, so a flashing key needs that bit removed before it can be an index. The last index,
// 767 = 0x2FF, splits into transparent (2), underline, black, italic, black.
TEST(CaptionTables, AttributeTable)
{
    EXPECT_EQ(768, gLine21AttributeTable.GetCount());
    for (uint16_t i = 0; i < 768; ++i)
        ASSERT_EQ(i, gLine21AttributeTable[i].GetHashKey());
    const Line21Attributes& last = gLine21AttributeTable[767];
    EXPECT_EQ(kLine21Black, last.GetForegroundColor());
    EXPECT_EQ(kLine21Black, last.GetBackgroundColor());
    EXPECT_EQ(kLine21Transparent, last.GetOpacity());
    EXPECT_TRUE(last.IsItalic());
    EXPECT_TRUE(last.IsUnderlined());
}

TEST(CaptionTables, CharacterCodesAndParity)
{
    // In the default set the first byte sits in bits 8-15 and the second in bits 0-7; the
    // character set number starts at bit 24.
    EXPECT_EQ(0x4100u, MakeLine21CharCode(0x41, 0, 0));
    EXPECT_EQ(0x01002233u, MakeLine21CharCode(0x22, 0x33, 1));
    EXPECT_EQ(0x4100, AsciiToLine21CharCode('A'));
    // Letters keep their ASCII value in the high byte. The 608 basic set shows other glyphs at
    // some ASCII positions, so '~', '*' and '|' need two-byte extended codes.
    EXPECT_EQ(0x132F, AsciiToLine21CharCode('~'));
    EXPECT_EQ(0x1228, AsciiToLine21CharCode('*'));
    EXPECT_EQ(0x132E, AsciiToLine21CharCode('|'));
    // Bit 7 is chosen to make the count of ones odd. 0x14 has two ones and becomes 0x94; 0x20 has
    // one and stays. An incoming bit 7 is dropped first, so 0xFF becomes 0x7F.
    EXPECT_EQ(0x94, AddOddParity608(0x14));
    EXPECT_EQ(0x20, AddOddParity608(0x20));
    EXPECT_EQ(0x80, AddOddParity608(0x00));
    EXPECT_EQ(0x7F, AddOddParity608(0xFF));
    std::string message;
    EXPECT_TRUE(Check608Parity(0x94, 0x20, message));
    EXPECT_FALSE(Check608Parity(0x14, 0x20, message));
    EXPECT_EQ("Char1 parity bad!", message);
    EXPECT_FALSE(Check608Parity(0x94, 0xA0, message));
    EXPECT_EQ("Char2 parity bad!", message);
    EXPECT_FALSE(Check608Parity(0x14, 0xA0, message));
    EXPECT_EQ("Char1 and Char2 parity bad!", message);
    EXPECT_EQ("Default|41|00, DoubleSize|11|30", Line21CharCodeSetToString({0x4100, 0x01001130}));
}

TEST(CaptionTables, Printers)
{
    std::ostringstream one;
    CaptionData f1;
    f1.f1_got608CaptionData = true;
    f1.f1_char1 = 0x94;
    f1.f1_char2 = 0x2C;
    one << f1;
    // Raw bytes come first, then the same bytes without parity in parentheses: 0x94 & 0x7F = 0x14.
    // A field without data is left out.
    EXPECT_EQ("CaptionData[F1 0x94 0x2C (0x14 0x2C)]", one.str());
    std::ostringstream two;
    two << CaptionData(0x94, 0x2C, 0x15, 0xAE);
    EXPECT_EQ("CaptionData[F1 0x94 0x2C (0x14 0x2C), F2 0x15 0xAE (0x15 0x2E)]", two.str());
    CaptionData empty;
    EXPECT_FALSE(empty.f1_got608CaptionData);
    // Unset bytes hold 0xFF, not zero; the got flag says whether a field carries data.
    EXPECT_EQ(0xFF, empty.f2_char1);

    struct Row
    {
        uint16_t kind, first, second;
        const char* text;
    };
    const Row rows[] = {{1, 2, 0, "{Tx1 chl chgd from CC3}"}, {2, 3, 4, "{Tx1 row chgd  3 => 4}"},
                        {4, 1, 2, "{Tx1 col chgd  1 => 2}"},   {8, 0, 1, "{Tx1 scrn chgd  0 => 1}"},
                        {16, 1, 3, "{Tx1 mode chgd  1 => 3}"}, {99, 0, 0, "{??}"}};
    for (const Row& r : rows)
    {
        CaptionChangeInfo change;
        change.kind = r.kind;
        change.channel = kLine21TX1;
        change.firstValue = r.first;
        change.secondValue = r.second;
        std::ostringstream text;
        text << change;
        EXPECT_EQ(r.text, text.str());
    }
    CaptionChangeInfo character;
    character.kind = CaptionChangeInfo::kCharacter;
    // For a character change the first value is the screen and the second the row, hence S1R15C3.
    // The old character goes into the overlay, which an attribute change uses for its new key, so
    // fill the member that matches the kind.
    character.firstValue = 1;
    character.secondValue = 15;
    character.column = 3;
    character.overlay.oldCharacter = 0x2A00;
    character.newCharacter = 0x1137;
    std::ostringstream ctext;
    ctext << character;
    EXPECT_EQ("{CC1 char chgd  [S1R15C3] 'á' => '♪'}", ctext.str());
    CaptionChangeInfo attribute;
    attribute.kind = CaptionChangeInfo::kAttribute;
    attribute.oldAttributeKey = 0x070;
    attribute.overlay.newAttributeKey = 0x874;  // flashing red
    std::ostringstream atext;
    atext << attribute;
    EXPECT_EQ("{CC1 attr chgd  [S0R0C0] (wht-blk-opq-fiu) => (red-blk-opq-Fiu)}", atext.str());
}

TEST(CaptionLogConfig, MaskStreamAndName)
{
    CVRDCaptionLogConfig config("Thing-1");
    EXPECT_EQ(GetDefaultLogMask(), config.GetLogMask());
    config.SetLogMask(0x1);
    // With false one shared bit is enough (0x3 & 0x1 is not zero); with true every bit asked for
    // must be set.
    EXPECT_TRUE(config.TestLogMask(0x3, false));
    EXPECT_FALSE(config.TestLogMask(0x3, true));
    std::ostringstream log;
    config.SetLogStream(&log);
    // A mask that is not enabled gets the discarding stream, so callers can write without testing
    // first.
    config.GetLogStreamForMask(0x2) << "hidden";
    config.GetLogStreamForMask(0x1) << "shown";
    EXPECT_EQ("shown", log.str());
    EXPECT_EQ(&BitBucket, &config.GetLogStreamForMask(0x4));
    config.SetLogStream(nullptr);
    EXPECT_EQ(&BitBucket, &config.GetLogStream());
    // Repeated writes must leave the discarding stream good: a buffer that reported failure would
    // set its error state.
    for (int i = 0; i < 1000; ++i)
        BitBucket << "nothing shows " << i;
    EXPECT_TRUE(BitBucket.good());
    config.AppendName("-x");
    EXPECT_EQ("Thing-1-x", config.GetName());
}

TEST(CaptionLogConfig, CaptionLogValues)
{
    unsigned long long mask = 0;
    // A mask must be 0x followed by exactly sixteen hex digits. The shorter form, the right length
    // without the prefix, and null are all refused.
    EXPECT_TRUE(CaptionLogEnvironmentReader::ParseMask("0x0000000001000000", mask));
    EXPECT_EQ(0x1000000ull, mask);
    EXPECT_FALSE(CaptionLogEnvironmentReader::ParseMask("0x1000000", mask));
    EXPECT_FALSE(CaptionLogEnvironmentReader::ParseMask("001000000000000000", mask));
    EXPECT_FALSE(CaptionLogEnvironmentReader::ParseMask(nullptr, mask));
}

namespace
{
// Runs this program again with ReportDefaultMask alone. It counts as passed
// only when exactly that one test ran and passed: a filter that selects
// nothing (a renamed test) also ends with status 0.
std::string RunReportChild(const std::string& environment)
{
    const std::string self = std::string(ZAV_BINARY_DIR) + "/captions/captions_tests";
    const std::string command = environment + " " + self + " --gtest_filter=CaptionLogConfig.ReportDefaultMask 2>&1";
    // Starting at -1 makes a run that never reports a status count as failed.
    int exitCode = -1;
    const std::string out = zavtest::RunShell(command, &exitCode);
    if (exitCode != 0)
        return "failed:\n" + out;
    if (out.find("[==========] 1 test from 1 test suite ran.") == std::string::npos ||
        out.find("[  PASSED  ] 1 test.") == std::string::npos)
        return "not exactly one test ran and passed:\n" + out;
    // Success is empty text, so the caller's comparison prints the child's whole output when
    // something goes wrong.
    return "";
}
}  // namespace

TEST(CaptionLogConfig, CaptionLogEnvironmentAtStartUp)
{
    // A child process reads CAPTIONLOG at its own start-up.
    EXPECT_EQ("", RunReportChild("CAPTIONLOG=0x0000000001000000 REPORT_EXPECTED=16777216"));
    // The parser refuses the short form, which leaves the default mask at 0.
    EXPECT_EQ("", RunReportChild("CAPTIONLOG=0x1000000 REPORT_EXPECTED=0"));
}

TEST(CaptionLogConfig, ReportDefaultMask)
{
    const char* expected = std::getenv("REPORT_EXPECTED");
    if (!expected)
        GTEST_SKIP() << "run by CaptionLogEnvironmentAtStartUp";
    EXPECT_EQ(std::strtoull(expected, nullptr, 10), GetDefaultLogMask());
}

TEST(CaptionLogConfig, HexDumpAndTexts)
{
    uint8_t bytes[40];
    for (int i = 0; i < 40; ++i)
        bytes[i] = uint8_t(0x41 + i % 26);
    std::ostringstream dump;
    // Base 16, four bytes per group and eight groups make 32 bytes per line, so 40 bytes give one
    // full line and one of 8. The second address, 20, is hex for 32, and its first byte is 0x41 +
    // 32 % 26 = 0x47, 'G'.
    HexDumpBytes(bytes, 40, dump, 16, 4, 8, 16, true, 0);
    std::istringstream lines(dump.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(0u, first.find("0000000000000000: 41424344 45464748"));
    EXPECT_EQ(0u, second.find("0000000000000020: 4748494A 4B4C4D4E"));
    EXPECT_EQ(first.size(), second.size() + 24);  // 8 text characters line up under 32
    EXPECT_EQ(first.find("ABCDEFGH"), second.find("GHIJKLMN"));
    std::ostringstream none;
    // A group size of zero must produce no output.
    HexDumpBytes(bytes, 40, none, 16, 0, 8, 16, true, 0);
    EXPECT_EQ("", none.str());
    std::ostringstream octal;
    HexDumpBytes(bytes, 2, octal, 8, 1, 2, 0, false, 0);
    EXPECT_EQ("101 102\n", octal.str());
    // The base comes first and the value second: 8 in base 8 is written 10, and 12 in base 10 is
    // written 12.
    EXPECT_EQ("0000000000000010: ", FormatDumpAddress(8, 8));
    EXPECT_EQ("0000000000000012: ", FormatDumpAddress(10, 12));
    EXPECT_EQ("1,3,5", IntSetToText({5, 1, 3}));
    EXPECT_EQ("", IntSetToText({}));
}

TEST(CaptionLogConfig, DefaultStreamChangeIsAnnounced)
{
    std::ostringstream before, after;
    std::ostream* old = GetDefaultLogStream();
    SetDefaultLogStream(&before);
    SetDefaultLogStream(&after);
    // The default stream is shared by the whole process, so the old one must be back before the
    // local streams are destroyed. The expected text shows the order: a stream is told "changed"
    // when it takes over and "Changing" when it is about to be replaced.
    SetDefaultLogStream(old);
    EXPECT_EQ("## DEBUG:  DAVUDOvo default log message output stream changed\n"
              "## DEBUG:  Changing DAVUDOvo default log message output stream\n",
              before.str());
}
