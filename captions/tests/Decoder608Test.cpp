// Table tests of the 608 decoder: byte-pair streams in, displayed screen text
// and attributes out, for every caption mode and code group.
#include "captions/CVRDCaptionDecoder608.h"
#include "captions/VRDCCFont.h"
#include "CaptionTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using captiontest::Feed;
using captiontest::RowText;
using captiontest::Stream;

namespace
{
// Runs the whole 608 decoder: Feed adds odd parity to 7-bit pairs and hands them over one frame at
// a time, and RowText reads back the rows of the display channel. A table of streams with their
// expected rows and attributes covers the caption modes and code groups. The tests after it cover
// what a table row cannot show, such as repeated codes, parity errors, routing between channels
// and notifications. Decoder state carries over from one Feed to the next, and several tests rely
// on that.
struct AttributeCheck
{
    uint16_t row, column;
    uint32_t foreground;
    bool italic, underline, flash;
};

struct ScreenCase
{
    const char* name;
    // Channel index: 0 is CC1, 1 is CC2, 2 is CC3 and 4 is TX1.
    uint32_t displayChannel;
    uint32_t field;
    Stream stream;
    std::map<uint16_t, std::string> rows;  // rows not listed must be empty
    std::vector<AttributeCheck> attributes;
};

// Second bytes of the control pairs. The first byte is 0x14 for the first data channel, 0x1C for
// the second, and 0x15 in the field 2 streams.
const uint8_t RCL = 0x20, BS = 0x21, DER = 0x24, RU2 = 0x25, RU3 = 0x26, RU4 = 0x27, FON = 0x28, RDC = 0x29,
              TR = 0x2A, EDM = 0x2C, CR = 0x2D, ENM = 0x2E, EOC = 0x2F;

std::vector<ScreenCase> Cases()
{
    std::vector<ScreenCase> cases;
    cases.push_back({"PopOnHello", 0, 1,
                     Stream().C(0x14, RCL).C(0x14, ENM).C(0x14, 0x70).T("HELLO").C(0x14, EOC),
                     {{15, "HELLO"}},
                     {{15, 1, kLine21White, false, false, false}}});
    // The same text without the end code: an empty row list makes the test demand that all 15 rows
    // are blank.
    cases.push_back({"PopOnNotShownBeforeEndOfCaption", 0, 1, Stream().C(0x14, RCL).C(0x14, 0x70).T("HELLO"), {}, {}});
    // Each preamble code sets row and pen for the text after it, and the end code shows the four
    // rows at once. The indent leaves columns 1 to 8 blank, so row 14 reads back with eight
    // leading spaces.
    cases.push_back({"PopOnTwoRowsWithPacColoursAndIndent", 0, 1,
                     Stream()
                         .C(0x14, RCL)
                         .C(0x13, 0x42)  // row 12, green
                         .T("GREEN")
                         .C(0x13, 0x6E)  // row 13, white italics
                         .T("ITAL")
                         .C(0x14, 0x54)  // row 14, indent 8 (column 9)
                         .T("IN")
                         .C(0x11, 0x49)  // row 1, red underlined
                         .T("RU")
                         .C(0x14, EOC),
                     {{1, "RU"}, {12, "GREEN"}, {13, "ITAL"}, {14, "        IN"}},
                     {{12, 1, kLine21Green, false, false, false},
                      {12, 5, kLine21Green, false, false, false},
                      {13, 1, kLine21White, true, false, false},
                      {13, 4, kLine21White, true, false, false},
                      {14, 9, kLine21White, false, false, false},
                      {1, 2, kLine21Red, false, true, false}}});
    // Every mid-row code takes up one blank cell: AB is on 1 and 2, the red code on 3, CD on 4 and
    // 5, the white code on 6, EF on 7 and 8, the italics code on 9 and G on 10. The checked
    // columns follow from this.
    cases.push_back({"MidRowColoursAndBackToWhite", 0, 1,
                     Stream()
                         .C(0x14, RCL)
                         .C(0x14, 0x70)
                         .T("AB")
                         .C(0x11, 0x28)  // red
                         .T("CD")
                         .C(0x11, 0x20)  // white
                         .T("EF")
                         .C(0x11, 0x2F)  // italics underlined, colour kept
                         .T("G")
                         .C(0x14, EOC),
                     {{15, "AB CD EF G"}},
                     {{15, 1, kLine21White, false, false, false},
                      {15, 4, kLine21Red, false, false, false},
                      {15, 5, kLine21Red, false, false, false},
                      {15, 7, kLine21White, false, false, false},
                      {15, 8, kLine21White, false, false, false},
                      {15, 10, kLine21White, true, true, false}}});
    // The first carriage return rolls an empty window. The third pushes ONE out of the two rows
    // and leaves row 15 free for THREE.
    cases.push_back({"RollUp2KeepsTwoRows", 0, 1,
                     Stream().C(0x14, RU2).C(0x14, CR).T("ONE").C(0x14, CR).T("TWO").C(0x14, CR).T("THREE"),
                     {{14, "TWO"}, {15, "THREE"}},
                     {}});
    // Here the carriage return comes after the text, so the last one moves THREE up to row 14 and
    // leaves the base row blank.
    cases.push_back({"RollUp2ThreeLinesEachEndedByCarriageReturn", 0, 1,
                     Stream().C(0x14, RU2).T("ONE").C(0x14, CR).T("TWO").C(0x14, CR).T("THREE").C(0x14, CR),
                     {{14, "THREE"}},
                     {}});
    // The base row is 10, so the window is rows 8 to 10, and the third carriage return rolls A out
    // at the top.
    cases.push_back({"RollUp3AtPacRow", 0, 1,
                     Stream()
                         .C(0x14, RU3)
                         .C(0x17, 0x60)  // row 10
                         .T("A")
                         .C(0x14, CR)
                         .T("B")
                         .C(0x14, CR)
                         .T("C")
                         .C(0x14, CR)
                         .T("D"),
                     {{8, "B"}, {9, "C"}, {10, "D"}},
                     {}});
    // The fourth carriage return rolls the blue L1 out. L2 was written after a carriage return
    // without a new preamble code and is white, so the colour does not carry over to the next
    // line; L5 is blue because the code is sent again.
    cases.push_back({"RollUp4WithPacColour", 0, 1,
                     Stream()
                         .C(0x14, RU4)
                         .C(0x14, 0x64)  // row 15, blue
                         .T("L1")
                         .C(0x14, CR)
                         .T("L2")
                         .C(0x14, CR)
                         .T("L3")
                         .C(0x14, CR)
                         .T("L4")
                         .C(0x14, CR)
                         .C(0x14, 0x64)
                         .T("L5"),
                     {{12, "L2"}, {13, "L3"}, {14, "L4"}, {15, "L5"}},
                     {{12, 1, kLine21White, false, false, false}, {15, 2, kLine21Blue, false, false, false}}});
    cases.push_back({"RollUpPacAboveWindowRaisesRow", 0, 1,
                     Stream().C(0x14, RU3).C(0x11, 0x40).T("TOP"),  // row 1 in RollUp3 -> base row 3
                     {{3, "TOP"}},
                     {}});
    // Paint-on writes straight to the displayed screen, so no end code is needed.
    cases.push_back({"PaintOnShowsAtOnce", 0, 1,
                     Stream().C(0x14, RDC).C(0x15, 0x40).T("PAINT"),  // row 5
                     {{5, "PAINT"}},
                     {}});
    // The music note is a special character and takes a cell of its own, while each extended
    // character takes the cell of the fallback before it. The final '*' is the code for á in the
    // 608 character set.
    cases.push_back({"SpecialAndExtendedCharacters", 0, 1,
                     Stream()
                         .C(0x14, RDC)
                         .C(0x14, 0x70)
                         .C(0x11, 0x37)  // music note
                         .T("-")
                         .C(0x12, 0x2A)  // em dash replaces '-'
                         .T("e")
                         .C(0x12, 0x21)  // E acute replaces 'e'
                         .T("+")
                         .C(0x13, 0x3C)  // box corner replaces '+'
                         .T("*"),
                     {{15, "♪—É┌á"}},
                     {}});
    // The backspace erases H on column 8 and X takes its place; the tab skips column 9 and Y lands
    // on 10. Back on row 15 at column 1, the tab of 3 puts the cursor on column 4, and the delete
    // clears from there to the end, leaving ABC.
    cases.push_back({"BackspaceAndDeleteToEndOfRow", 0, 1,
                     Stream()
                         .C(0x14, RDC)
                         .C(0x14, 0x70)
                         .T("ABCDEFGH")
                         .C(0x14, BS)
                         .T("X")
                         .C(0x17, 0x21)  // tab 1
                         .T("Y")
                         .C(0x14, 0x50)  // row 14
                         .T("KEEP")
                         .C(0x14, 0x70)
                         .C(0x17, 0x23)  // tab 3 -> column 4
                         .C(0x14, DER),
                     {{14, "KEEP"}, {15, "ABC"}},
                     {}});
    cases.push_back({"EraseDisplayedMemory", 0, 1,
                     Stream().C(0x14, RDC).C(0x14, 0x70).T("GONE").C(0x14, EDM),
                     {},
                     {}});
    // First bytes with bit 0x08 set (0x1C, 0x19) address the second data channel. Text pairs name
    // no channel, so they follow the last control code.
    cases.push_back({"SecondDataChannelOnCC2", 1, 1,
                     Stream().C(0x1C, RCL).C(0x1C, 0x70).T("TWO").C(0x19, 0x37).C(0x1C, EOC),
                     {{15, "TWO♪"}},
                     {}});
    // The same kind of stream seen from CC1, which must stay blank.
    cases.push_back({"CC1IgnoresCC2Data", 0, 1,
                     Stream().C(0x1C, RDC).C(0x1C, 0x70).T("OTHER"),
                     {},
                     {}});
    cases.push_back({"TextChannelTX1", 4, 1,
                     Stream().C(0x14, TR).T("TEXT ONE").C(0x14, CR).T("TWO"),
                     {{1, "TEXT ONE"}, {2, "TWO"}},
                     {}});
    // The preamble code keeps 0x14 because its first byte selects the row: 0x15 0x70 would be row
    // 6.
    cases.push_back({"Field2DefaultsToCC3", 2, 2, Stream().C(0x15, RDC).C(0x14, 0x70).T("F2"), {{15, "F2"}}, {}});
    // The flash code takes up column 2 as a blank, so B is on column 3.
    cases.push_back({"FlashOnFlashesFollowingText", 0, 1,
                     Stream().C(0x14, RDC).C(0x14, 0x70).T("A").C(0x14, FON).T("B"),
                     {{15, "A B"}},
                     {{15, 1, kLine21White, false, false, false}, {15, 3, kLine21White, false, false, true}}});
    return cases;
}
}  // namespace

TEST(Decoder608, ScreensForByteStreams)
{
    for (const ScreenCase& c : Cases())
    {
        // Adds the name of the case to every failure in this round of the loop.
        SCOPED_TRACE(c.name);
        VRDSharedRef<CVRDCaptionDecoder608> decoder;
        ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
        ASSERT_TRUE(decoder->SetDisplayChannel(c.displayChannel));
        Feed(*decoder, c.stream.Get(), c.field);
        for (uint16_t row = 1; row <= 15; ++row)
        {
            const auto it = c.rows.find(row);
            // A row missing from the map is compared with an empty string, so text that strays to
            // another row fails the case.
            EXPECT_EQ(it == c.rows.end() ? std::string() : it->second, RowText(*decoder, row)) << "row " << row;
        }
        for (const AttributeCheck& a : c.attributes)
        {
            Line21Attributes attributes;
            // Called for the attributes it fills in; the character itself was checked with the
            // rows.
            decoder->GetOnScreenCharacter(a.row, a.column, attributes);
            EXPECT_EQ(a.foreground, attributes.GetForegroundColor()) << "row " << a.row << " col " << a.column;
            EXPECT_EQ(a.italic, attributes.IsItalic()) << "row " << a.row << " col " << a.column;
            EXPECT_EQ(a.underline, attributes.IsUnderlined()) << "row " << a.row << " col " << a.column;
            EXPECT_EQ(a.flash, attributes.IsFlashing()) << "row " << a.row << " col " << a.column;
        }
    }
}

TEST(Decoder608, RepeatedControlCodeIsDroppedOnceOnly)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    decoder->SetDisplayChannel(0);
    Feed(*decoder, Stream().C(0x14, RDC).C(0x14, RDC).C(0x14, 0x70).T("ABCD").C(0x14, BS).C(0x14, BS).Get());
    EXPECT_EQ("ABC", RowText(*decoder, 15));  // the repeat is the redundant copy
    // These follow the two backspaces above without a break. The last of those was dropped as a
    // repeat, so the first here is decoded, the second dropped and the third decoded: ABC becomes
    // AB, then A.
    Feed(*decoder, Stream().C(0x14, BS).C(0x14, BS).C(0x14, BS).Get());
    EXPECT_EQ("A", RowText(*decoder, 15));  // first and third of three are decoded
}

TEST(Decoder608, ParityErrors)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    decoder->SetDisplayChannel(0);
    Feed(*decoder, Stream().C(0x14, RDC).C(0x14, 0x70).T("OK").Get());
    // An Erase Displayed Memory with a bad first byte is not obeyed.
    decoder->ProcessNew608FrameData(CaptionData(0x14, AddOddParity608(EDM)));
    // The raw 0x14 has two bits set, an even number, so it fails the odd parity check; with parity
    // it would be 0x94.
    EXPECT_EQ("OK", RowText(*decoder, 15));
    // Its correct repeat right after is obeyed (the bad copy does not count).
    decoder->ProcessNew608FrameData(CaptionData(AddOddParity608(0x14), AddOddParity608(EDM)));
    EXPECT_EQ("", RowText(*decoder, 15));
    // A character with a parity error shows as the solid block.
    Feed(*decoder, Stream().C(0x14, 0x70).Get());
    decoder->ProcessNew608FrameData(CaptionData(AddOddParity608('H'), uint8_t(AddOddParity608('I') ^ 0x80)));
    // Flipping bit 0x80 spoils only the parity of 'I'. The pair is not dropped: 'H' is shown as
    // sent and the block marks the damaged character.
    EXPECT_EQ("H█", RowText(*decoder, 15));
    Line21Attributes a;
    EXPECT_EQ(0x7F, decoder->GetOnScreenCharacter(15, 2, a));
}

TEST(Decoder608, Field2RoutingThroughXDS)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    decoder->SetDisplayChannel(2);
    // The pair 0x01 0x03 switches field 2 to XDS, and a first byte of 0x0F ends the packet.
    Feed(*decoder, Stream().C(0x15, RDC).C(0x14, 0x70).T("AB").C(0x01, 0x03).T("XDS!").C(0x0F, 0x10).T("CD").Get(), 2);
    // XDS bytes do not land on CC3; the characters after the end code stay
    // on XDS until the next caption control code.
    EXPECT_EQ("AB", RowText(*decoder, 15));
    Feed(*decoder, Stream().C(0x14, 0x70).T("EF").Get(), 2);
    // The preamble code brings the text back to CC3 and the cursor to column 1, so EF overwrites
    // AB.
    EXPECT_EQ("EF", RowText(*decoder, 15));
    Feed(*decoder, Stream().C(0x01, 0x03).C(0x15, TR).T("TX3").Get(), 2);
    // The text was decoded while CC3 was displayed. Choosing another display channel shows what
    // that channel has already gathered.
    decoder->SetDisplayChannel(6);
    EXPECT_EQ("TX3", RowText(*decoder, 1));
}

TEST(Decoder608, EraseDisplayedMemoryOnTextChannelErasesCaptionChannel)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    decoder->SetDisplayChannel(0);
    // The restart code moves the following text to TX1, so the erase arrives while a text channel
    // is current. It clears CC1 of the same data channel and leaves the text alone.
    Feed(*decoder, Stream().C(0x14, RDC).C(0x14, 0x70).T("CAPTION").C(0x14, TR).T("TEXT").C(0x14, EDM).Get());
    EXPECT_EQ("", RowText(*decoder, 15));
    decoder->SetDisplayChannel(4);
    EXPECT_EQ("TEXT", RowText(*decoder, 1));
}

TEST(Decoder608, DisplayChannelAndNotifications)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    std::vector<std::string> seen;
    // Turns each change into text at once, so that the test can look for a whole message later.
    auto callback = [](void* context, const CaptionChangeInfo* change) {
        std::ostringstream text;
        text << *change;
        static_cast<std::vector<std::string>*>(context)->push_back(text.str());
    };
    decoder->SubscribeChangeNotification(callback, &seen);
    Feed(*decoder, Stream().C(0x14, RDC).T("A").Get());
    EXPECT_TRUE(seen.empty());  // nothing is relayed before a display channel is set
    EXPECT_FALSE(decoder->SetDisplayChannel(9));
    // A refused channel leaves the display channel as it was.
    EXPECT_EQ(kLine21CC1, decoder->GetDisplayChannel());
    ASSERT_TRUE(decoder->SetDisplayChannel(0));
    Feed(*decoder, Stream().T("B").Get());
    ASSERT_FALSE(seen.empty());
    // B is on column 2 because A was decoded on column 1 before, although no notification was sent
    // for it. The empty quotes stand for the blank cell it replaces.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "{CC1 char chgd  [S0R15C2] '' => 'B'}"), seen.end());
    EXPECT_TRUE(decoder->UnsubscribeChangeNotification(callback, &seen));
    // A subscription is found by callback and context together, and once removed it cannot be
    // removed again.
    EXPECT_FALSE(decoder->UnsubscribeChangeNotification(callback, &seen));
}

TEST(Decoder608, ExtraPairOnlyDecodesNothing)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    // Only the 30 to 24 pair is filled in, so the frame has no field 1 or field 2 data. The call
    // still succeeds.
    CaptionData data;
    data.got30to24Data = true;
    data.char30to24_1 = AddOddParity608(0x14);
    data.char30to24_2 = AddOddParity608(RDC);
    EXPECT_TRUE(decoder->ProcessNew608FrameData(data));
    // The pair would select paint-on if it were decoded, so a channel still in pop-on mode proves
    // that it was not.
    EXPECT_EQ(kLine21PopOn, decoder->GetChannelDecoder(0)->GetCaptionMode());
}

TEST(Decoder608, NamesAndTextModeAccessors)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    const std::string name = decoder->GetName();
    EXPECT_EQ(0u, name.find("CaptionDecoder608-"));
    EXPECT_EQ(name + "-DecodeChannel-CC3", decoder->GetChannelDecoder(2)->GetName());
    // Caption channels report 0 text rows, and text channels start with the full 15.
    EXPECT_EQ(0, decoder->GetTextModeRows(0));
    EXPECT_EQ(15, decoder->GetTextModeRows(4));
    EXPECT_TRUE(decoder->SetTextModeRows(5, 3));
    // More rows than the screen has are refused, and so is any setting for a caption channel; a
    // refused call leaves the earlier value of 3 on channel 5.
    EXPECT_FALSE(decoder->SetTextModeRows(5, 16));
    EXPECT_FALSE(decoder->SetTextModeRows(1, 3));
    EXPECT_EQ(3, decoder->GetTextModeRows(5));
    EXPECT_TRUE(decoder->GetTextModeAttributes(8).IsDefault());
}

TEST(Decoder608, DumpScreensDrawsBoxes)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    decoder->SetDisplayChannel(0);
    Feed(*decoder, Stream().C(0x14, RDC).C(0x14, 0x70).T("DUMP").Get());
    // The dump goes to stderr. Reading the capture also ends it, so the second dump needs a
    // capture of its own.
    testing::internal::CaptureStderr();
    decoder->DumpScreens(false, true, false);
    const std::string one = testing::internal::GetCapturedStderr();
    EXPECT_NE(one.find("┐  (CC1)\n"), std::string::npos);
    EXPECT_NE(one.find("│DUMP                            │\n"), std::string::npos);
    testing::internal::CaptureStderr();
    decoder->DumpScreens(true, true, false);
    const std::string four = testing::internal::GetCapturedStderr();
    // With the first argument true the frame has double lines and its corner comes first in the
    // output; with false the frame has single lines and the channel name follows its top edge.
    EXPECT_EQ(0u, four.find("╔"));
    EXPECT_NE(four.find("║DUMP                            ║"), std::string::npos);
}
