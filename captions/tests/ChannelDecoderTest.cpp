// The 608 channel decoder's screens, cursor, roll-up window, notifications
// and control codes, driven directly.
#include "captions/CVRDCaptionDecodeChannel608.h"
#include "captions/VRDCCFont.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Drives a single channel decoder with 7-bit byte pairs, without parity and without the field
// routing of the decoder that owns it. Tests start from a new channel, put it in a caption mode,
// send text with Put and control pairs with Code, then read the displayed screen back with Row or
// single cells with GetScreenCharacter. Screens are numbered 0 and 1, rows 1 to 15 and columns 1
// to 32. The order of calls inside a test matters, since cursor, mode and pen attributes carry
// over from one pair to the next.
VRDSharedRef<CVRDCaptionDecodeChannel608> NewChannel(uint32_t channel = 0)
{
    VRDSharedRef<CVRDCaptionDecodeChannel608> ref;
    // An ASSERT macro returns without a value, so it cannot stand in a function that returns a
    // reference; EXPECT records the failure instead.
    EXPECT_TRUE(CVRDCaptionDecodeChannel608::Create(ref));
    ref->SetChannel(channel);
    return ref;
}

// Only trailing blanks are cut, so an indent or an inner gap still shows in the comparison. A row
// of nothing but blanks gives an empty string.
std::string Row(const CVRDCaptionDecodeChannel608& c, uint16_t row)
{
    std::string text = c.GetRowText(row, false);
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// One character a pair, with 0 as the second byte, so texts of odd length need no padding and the
// cursor moves one character per call.
void Put(CVRDCaptionDecodeChannel608& c, const std::string& text)
{
    std::string d;
    for (char ch : text)
        c.DecodeBytePair(uint8_t(ch), 0, d);
}

void Code(CVRDCaptionDecodeChannel608& c, uint8_t b1, uint8_t b2)
{
    // Receives the description of the decoded pair, which is dropped here; tests that check it
    // call DecodeBytePair themselves.
    std::string d;
    c.DecodeBytePair(b1, b2, d);
}
}  // namespace

// Row and column are clamped into range, while a bad channel or caption mode is refused with
// false.
TEST(ChannelDecoder, CursorClampsAndReports)
{
    auto c = NewChannel();
    std::vector<CaptionChangeInfo> changes;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the user pointer, and each change is copied into it.
    c->SubscribeChangeNotification(
        [](void* user, const CaptionChangeInfo* change) {
            static_cast<std::vector<CaptionChangeInfo>*>(user)->push_back(*change);
        },
        &changes);
    c->SetRow(0);
    EXPECT_EQ(1, c->GetRow());
    c->SetRow(40);
    EXPECT_EQ(15, c->GetRow());
    c->SetColumn(33);
    EXPECT_EQ(32, c->GetColumn());
    c->SetColumn(1);
    // Drops the reports of the setup calls, so that the empty list below proves that a move
    // stopped at column 1 reports nothing.
    changes.clear();
    c->MoveColumn(-1);
    EXPECT_EQ(1, c->GetColumn());
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(c->SetChannel(9));
    EXPECT_FALSE(c->SetCaptionMode(0));
}

TEST(ChannelDecoder, CharactersAtRowEnd)
{
    auto c = NewChannel();
    c->SetCaptionMode(kLine21PaintOn);
    // 33 characters for 32 columns: the 'a's fill the row, the cursor stays on 32, and 'Z'
    // overwrites the last 'a', leaving 31 of them.
    Put(*c, std::string(32, 'a') + "Z");
    EXPECT_EQ(std::string(31, 'a') + "Z", Row(*c, 15));
    EXPECT_EQ(32, c->GetColumn());

    auto t = NewChannel(kLine21TX1);
    Code(*t, 0x14, 0x2A);  // Text Restart
    // On a text channel the 33rd character wraps to the next row instead of overwriting column 32.
    Put(*t, std::string(32, 'b') + "C");
    EXPECT_EQ(std::string(32, 'b'), Row(*t, 1));
    EXPECT_EQ("C", Row(*t, 2));
}

TEST(ChannelDecoder, StoresReportOnlyChanges)
{
    auto c = NewChannel();
    int count = 0;
    c->SubscribeChangeNotification([](void* user, const CaptionChangeInfo*) { ++*static_cast<int*>(user); }, &count);
    EXPECT_TRUE(c->SetScreenCharacter(0, 3, 3, 0x4100));
    EXPECT_EQ(1, count);
    // Storing the value a cell already holds succeeds but sends no notification, so the count
    // stays at 1.
    EXPECT_TRUE(c->SetScreenCharacter(0, 3, 3, 0x4100));
    EXPECT_EQ(1, count);
    const Line21Attributes red(kLine21Red, kLine21Black, kLine21Opaque, false, false, false);
    EXPECT_TRUE(c->SetScreenAttributes(0, 3, 3, red));
    // Passing 0 where the first store passed kLine21Opaque must count as the same attributes: the
    // first store raises the count to 2 and this one leaves it there.
    EXPECT_TRUE(c->SetScreenAttributes(0, 3, 3, Line21Attributes(kLine21Red, kLine21Black, 0, false, false, false)));
    EXPECT_EQ(2, count);
    EXPECT_FALSE(c->SetScreenCharacter(2, 3, 3, 0x4100));
    EXPECT_FALSE(c->SetScreenCharacter(0, 16, 3, 0x4100));
    EXPECT_FALSE(c->SetScreenCharacter(0, 3, 0, 0x4100));
    // Reading outside the screen gives 0, the same value an erased cell has, so a 0 does not tell
    // the two apart.
    EXPECT_EQ(0u, c->GetScreenCharacter(0, 0, 3));
}

TEST(ChannelDecoder, EffectiveAttributes)
{
    auto c = NewChannel();
    const Line21Attributes red(kLine21Red, kLine21Black, kLine21Opaque, false, false, false);
    // Attributes are stored at column 4 alone. Asking for column 10 searches left along the row
    // and finds them; row 6 has none and gives the default.
    c->SetScreenAttributes(0, 5, 4, red);
    Line21Attributes a;
    ASSERT_TRUE(c->GetEffectiveAttributes(0, 5, 10, a));
    EXPECT_EQ(red, a);
    ASSERT_TRUE(c->GetEffectiveAttributes(0, 6, 10, a));
    EXPECT_TRUE(a.IsDefault());
    EXPECT_FALSE(c->GetEffectiveAttributes(0, 5, 33, a));
    // A character stored with default attributes stops the search: it is white.
    c->SetScreenCharacter(0, 5, 7, 0x4100);
    ASSERT_TRUE(c->GetEffectiveAttributes(0, 5, 10, a));
    EXPECT_TRUE(a.IsDefault());
}

TEST(ChannelDecoder, CaptionModeChanges)
{
    auto c = NewChannel();
    c->SetScreenCharacter(0, 3, 3, 0x4100);
    // Moves the cursor off column 1, so that its return there on the mode change can be seen.
    c->SetColumn(9);
    ASSERT_TRUE(c->SetCaptionMode(kLine21RollUp3));  // from PopOn: erase, cursor to base row column 1
    EXPECT_EQ(0u, c->GetScreenCharacter(0, 3, 3));
    EXPECT_EQ(1, c->GetColumn());
    EXPECT_EQ(15, c->GetRow());
    c->SetScreenCharacter(0, 3, 3, 0x4100);
    // Going from one roll-up depth to another does not erase, so even row 3, far above the window
    // ending on row 15, keeps its character.
    c->SetCaptionMode(kLine21RollUp2);
    EXPECT_EQ(0x4100u, c->GetScreenCharacter(0, 3, 3));
}

TEST(ChannelDecoder, MovingTheRollUpWindow)
{
    auto c = NewChannel();
    c->SetCaptionMode(kLine21RollUp3);
    for (uint16_t r = 13; r <= 15; ++r)
        c->SetScreenCharacter(0, r, 1, MakeLine21CharCode(uint8_t('A' + r - 13), 0, 0));
    // A 'Z' outside both the old window (rows 13 to 15) and the new one (3 to 5); moving the
    // window must erase it too.
    c->SetScreenCharacter(0, 2, 1, 0x5A00);
    ASSERT_TRUE(c->SetRollUpBaseRow(5));
    EXPECT_EQ("A", Row(*c, 3));
    EXPECT_EQ("B", Row(*c, 4));
    EXPECT_EQ("C", Row(*c, 5));
    EXPECT_EQ("", Row(*c, 2));
    EXPECT_EQ("", Row(*c, 15));

    auto d = NewChannel();
    d->SetCaptionMode(kLine21RollUp3);
    for (uint16_t r = 13; r <= 15; ++r)
        d->SetScreenCharacter(0, r, 1, MakeLine21CharCode(uint8_t('A' + r - 13), 0, 0));
    // Three rows ending on row 2 would start on row 0, so the top line 'A' is lost and only 'B'
    // and 'C' are moved.
    ASSERT_TRUE(d->SetRollUpBaseRow(2));
    EXPECT_EQ("B", Row(*d, 1));
    EXPECT_EQ("C", Row(*d, 2));
    EXPECT_EQ("", Row(*d, 13));
}

TEST(ChannelDecoder, RowFilterOfDiagnostics)
{
    auto c = NewChannel();
    std::ostringstream log;
    c->SetLogStream(&log);
    c->SetLogMask(0x2000);
    c->SetDebugRowsOfInterest(5, 5, false);
    EXPECT_NE(log.str().find(":  SetDebugRowsOfInterest:  Filtering rows 5\n"), std::string::npos);
    c->SetRow(3);
    // Empties the log after the move to row 3, so that the next check sees only the move from 3 to
    // 4, both outside the filter.
    log.str("");
    c->SetRow(4);
    EXPECT_EQ("", log.str());
    c->SetRow(5);
    EXPECT_NE(log.str().find("[S0R05C01]  Row changed:  4  ==>  5\n"), std::string::npos);
    // A first row greater than the last switches the filter off.
    c->SetDebugRowsOfInterest(1, 0, false);
    EXPECT_NE(log.str().find(":  SetDebugRowsOfInterest:  Not filtering rows\n"), std::string::npos);
    c->SetDebugColsOfInterest(2, 4, true);
    EXPECT_NE(log.str().find(":  SetDebugColsOfInterest:  Filtering columns 2,3,4\n"), std::string::npos);
}

TEST(ChannelDecoder, PopOnLoadsHiddenScreen)
{
    auto c = NewChannel();
    Code(*c, 0x14, 0x20);
    Code(*c, 0x14, 0x70);
    Put(*c, "HELLO");
    Line21Attributes a;
    // In pop-on mode the text goes to screen 1 while screen 0 is displayed, so the viewer's cell
    // is still empty. The stored value below is 'H' (0x48) in the high byte.
    EXPECT_EQ(0, c->GetOnScreenCharacter(15, 1, a));
    EXPECT_EQ(0x4800u, c->GetScreenCharacter(1, 15, 1));
    c->SetScreenCharacter(0, 2, 1, 0x5800);  // old content of the displayed screen
    Code(*c, 0x14, 0x2F);
    EXPECT_EQ("HELLO", Row(*c, 15));
    EXPECT_EQ(1, c->GetDisplayedScreen());
    EXPECT_EQ(0x5800u, c->GetScreenCharacter(0, 2, 1));  // now the loading screen, unchanged
}

TEST(ChannelDecoder, PreambleAddressRowsAndRollUp)
{
    struct Case
    {
        uint8_t b1, b2;
        uint16_t row, column;
    };
    // The first byte selects a pair of rows and bit 0x20 of the second byte the later one: 0x11
    // 0x40 is row 1, 0x11 0x60 row 2. For indents the column is 1 plus 4 for each step in bits 1
    // to 3: 0x5E has 7 steps, so column 29. The last two cases have bit 0x08 set in the first
    // byte, the second data channel, and address the same rows as 0x14 and 0x10.
    const Case pacs[] = {{0x11, 0x40, 1, 1},  {0x11, 0x60, 2, 1},  {0x12, 0x40, 3, 1},  {0x15, 0x52, 5, 5},
                         {0x16, 0x54, 7, 9},  {0x17, 0x56, 9, 13}, {0x10, 0x58, 11, 17}, {0x13, 0x5A, 12, 21},
                         {0x13, 0x7C, 13, 25}, {0x14, 0x5E, 14, 29}, {0x1C, 0x70, 15, 1}, {0x18, 0x40, 11, 1}};
    for (const Case& p : pacs)
    {
        auto c = NewChannel();
        std::string d;
        c->DecodeBytePair(p.b1, p.b2, d);
        EXPECT_EQ(p.row, c->GetRow()) << std::hex << int(p.b1) << " " << int(p.b2);
        EXPECT_EQ(p.column, c->GetColumn()) << std::hex << int(p.b1) << " " << int(p.b2);
    }
    auto r = NewChannel();
    Code(*r, 0x14, 0x26);  // RU3
    Code(*r, 0x12, 0x40);  // row 3
    // In roll-up mode a preamble code moves the base row, and the window with it.
    EXPECT_EQ(3, r->GetRollUpBaseRow());
    Code(*r, 0x11, 0x40);  // row 1 -> at least 3
    EXPECT_EQ(3, r->GetRow());
    std::string d;
    r->DecodeBytePair(0x14, 0x5C, d);
    EXPECT_EQ("Indent", d);
    r->DecodeBytePair(0x14, 0x5D, d);
    EXPECT_EQ("PAC: Indent", d);
}

TEST(ChannelDecoder, BackspaceAndExtendedCharacters)
{
    auto c = NewChannel();
    c->SetCaptionMode(kLine21PaintOn);
    Put(*c, "AB");
    Code(*c, 0x14, 0x21);
    EXPECT_EQ("A", Row(*c, 15));
    EXPECT_EQ(2, c->GetColumn());
    // The cursor is on column 2, so the 'x's fill 2 to 31 and 'y' and 'z' both land on 32.
    Put(*c, std::string(30, 'x') + "yz");  // fills to column 32, 'z' over 'y'
    EXPECT_EQ("A" + std::string(30, 'x') + "z", Row(*c, 15));
    // The cursor stays on column 32: a backspace erases that cell alone ...
    Code(*c, 0x14, 0x21);
    EXPECT_EQ("A" + std::string(30, 'x'), Row(*c, 15));
    EXPECT_EQ(32, c->GetColumn());
    // ... and the next one the cell before it.
    Code(*c, 0x14, 0x21);
    EXPECT_EQ("A" + std::string(29, 'x'), Row(*c, 15));
    EXPECT_EQ(31, c->GetColumn());
    // After 31 characters the cursor waits on the empty column 32, and a
    // backspace erases column 31.
    Put(*c, "w");
    EXPECT_EQ(32, c->GetColumn());
    Code(*c, 0x14, 0x21);
    EXPECT_EQ("A" + std::string(29, 'x'), Row(*c, 15));
    EXPECT_EQ(31, c->GetColumn());
    auto e = NewChannel();
    e->SetCaptionMode(kLine21PaintOn);
    // '*' is on column 2 and the cursor on 3. The extended code steps back, writes over column 2
    // and leaves the cursor on 3.
    Put(*e, "Q*");
    Code(*e, 0x12, 0x2A);  // em dash replaces '*'
    EXPECT_EQ("Q—", Row(*e, 15));
    EXPECT_EQ(3, e->GetColumn());
    // 0x12 0x2C is the service mark, which only shares the registered sign's glyph.
    Put(*e, "S");
    Code(*e, 0x12, 0x2C);
    EXPECT_EQ("Q—\u2120", Row(*e, 15));
    EXPECT_EQ(0x80, GetNormalCCFont().GetCharCodeForCodePoint(e->GetScreenCharacter(0, 15, 3)));
}

// An extended character replaces the fallback sent before it, also at the
// end of a row, where the fallback may sit on column 32 under the cursor.
TEST(ChannelDecoder, ExtendedCharacterAtColumn32ReplacesOnlyItsFallback)
{
    // With 30 characters before it the fallback sits on column 31 and the cursor on the empty 32;
    // with 31 it sits on 32, under the cursor. The cursor column is 32 both times, so it alone
    // cannot tell which cell to replace.
    for (size_t before : {size_t(30), size_t(31)}) {
        auto c = NewChannel();
        c->SetCaptionMode(kLine21PaintOn);
        Put(*c, std::string(before, 'x') + "*");
        Code(*c, 0x12, 0x2A);  // em dash for '*'
        EXPECT_EQ(std::string(before, 'x') + "—", Row(*c, 15)) << before;
        EXPECT_EQ(32, c->GetColumn());
    }
}

TEST(ChannelDecoder, MidRowCodeSpaceAndColour)
{
    auto c = NewChannel();
    c->SetCaptionMode(kLine21PaintOn);
    Put(*c, "AB");
    Code(*c, 0x11, 0x28);  // red
    Put(*c, "C");
    // The mid-row code takes up column 3, which holds the font's empty cell code and not 0, and
    // carries the red that 'C' on column 4 picks up.
    EXPECT_EQ(MakeLine21CharCode(GetNormalCCFont().GetEmptyCellCharCode(), 0, 0), c->GetScreenCharacter(0, 15, 3));
    Line21Attributes a;
    c->GetEffectiveAttributes(0, 15, 3, a);
    EXPECT_EQ(kLine21Red, a.GetForegroundColor());
    EXPECT_EQ(0x43, c->GetOnScreenCharacter(15, 4, a));
    EXPECT_EQ(kLine21Red, a.GetForegroundColor());
    EXPECT_EQ(0, c->GetOnScreenCharacter(15, 3, a));  // the attribute space has no glyph of its own
}

TEST(ChannelDecoder, ControlCodeGroups)
{
    // One channel runs through all the codes, so each description also shows what earlier codes
    // left in the pen.
    auto c = NewChannel();
    c->SetCaptionMode(kLine21PaintOn);
    std::string d;
    c->DecodeBytePair(0x17, 0x2B, d);
    EXPECT_EQ("Unknown command code!", d);
    c->DecodeBytePair(0x17, 0x25, d);
    EXPECT_EQ("Select VRD_CC608_DoubleSizeCharacterSet", d);
    Put(*c, "D");
    EXPECT_EQ(VRD_CC608_DoubleSizeCharacterSet, c->GetOnScreenCharacterSet(15, 1));
    EXPECT_EQ(VRD_CC608_InvalidCharacterSet, c->GetOnScreenCharacterSet(0, 1));
    c->DecodeBytePair(0x17, 0x24, d);
    EXPECT_EQ("Select VRD_CC608_DefaultCharacterSet", d);
    c->DecodeBytePair(0x17, 0x22, d);
    EXPECT_EQ("[TO2] Tab Offset 2 Column", d);
    // 'D' moved the cursor to column 2, and the tab adds 2.
    EXPECT_EQ(4, c->GetColumn());
    c->DecodeBytePair(0x10, 0x29, d);
    EXPECT_EQ("[BRS] (wht-red-tsl-fiu)", d);
    c->DecodeBytePair(0x17, 0x2D, d);
    EXPECT_EQ("[BT]  (wht-red-tsp-fiu)", d);
    // Foreground black with underline changes only those two parts; the red, transparent
    // background set before remains.
    c->DecodeBytePair(0x17, 0x2F, d);
    EXPECT_EQ("[FAU] (blk-red-tsp-fiU)", d);
    c->DecodeBytePair(0x14, 0x22, d);
    EXPECT_EQ("[AOF] Alarm Off", d);
    EXPECT_FALSE(c->RollUpCaptions(5));
    EXPECT_FALSE(c->TextRestart());  // on a caption channel
    c->DecodeBytePair(0x11, 0x2E, d);
    // The italics code keeps the black foreground, but underline goes off and the background
    // returns to opaque black.
    EXPECT_EQ("Attribute: (blk-blk-opq-fIu)", d);
}

TEST(ChannelDecoder, DeleteToEndOfRowAndTextScroll)
{
    auto c = NewChannel();
    c->SetCaptionMode(kLine21PaintOn);
    Code(*c, 0x14, 0x50);  // row 14
    Put(*c, "KEEP");
    Code(*c, 0x14, 0x70);
    Put(*c, "ABCDEFGH");
    c->SetColumn(5);
    Code(*c, 0x14, 0x24);
    EXPECT_EQ("ABCD", Row(*c, 15));
    EXPECT_EQ("KEEP", Row(*c, 14));

    auto t = NewChannel(kLine21TX1);
    Code(*t, 0x14, 0x2A);
    // Fourteen carriage returns take the cursor to row 15. The fifteenth scrolls: L1 is lost, L2
    // reaches row 1 and row 15 is left blank.
    for (int i = 1; i <= 15; ++i)
    {
        Put(*t, "L" + std::to_string(i));
        Code(*t, 0x14, 0x2D);
    }
    EXPECT_EQ("L2", Row(*t, 1));
    EXPECT_EQ("L15", Row(*t, 14));
    EXPECT_EQ("", Row(*t, 15));
}

TEST(ChannelDecoder, ScreenTextPicture)
{
    auto c = NewChannel();
    c->SetCaptionMode(kLine21PaintOn);
    Put(*c, "Hi");
    const std::string text = c->GetScreenText(false);
    EXPECT_EQ(0u, text.find("┌"));
    EXPECT_NE(text.find("│Hi                              │\n└"), std::string::npos);
    // size() counts bytes: 128 for 32 columns, so this form takes four per column.
    EXPECT_EQ(128u, c->GetRowText(15, true).size());
}
