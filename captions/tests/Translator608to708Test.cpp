// The 608-to-708 translator: its queued commands for the usual caption
// sequences, and equivalence of what a 708 receiver shows (our decoder's
// window model plus the text its commands place) with what a 608 decoder
// shows, for pop-on, roll-up, paint-on and text captions.
#include "captions/CVRDCaption708Service.h"
#include "captions/CVRDCaptionDecodeChannel608.h"
#include "captions/CVRDCaptionDecoder708.h"
#include "captions/CVRDCaptionTranslator608to708.h"
#include "captions/Line21Types.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Builds 608 byte-pair scripts and checks what the translator makes of them in two ways. Some
// tests feed pairs straight to the translator and inspect its channels' queued commands and window
// records. The screen comparison goes the whole way instead: each frame's pair enters the
// translator, leaves as an ancillary packet, passes through the 708 decoder and updates a receiver
// that rebuilds the text, while a 608 decoder reads the same pair as the reference. Scripts hold
// bytes without parity, which is added just before the translator. Translator channels count from
// 0, and services from 1.
typedef std::vector<std::pair<uint8_t, uint8_t>> Pairs;

// Packs two characters into each pair, as 608 sends them. An odd length is filled with a zero
// byte: "ONE" becomes (O,N), (E,0).
Pairs Text(const std::string& text)
{
    Pairs pairs;
    for (size_t i = 0; i < text.size(); i += 2)
        pairs.emplace_back(uint8_t(text[i]), i + 1 < text.size() ? uint8_t(text[i + 1]) : 0);
    return pairs;
}

// Takes the left side by value, so a chain of + extends a copy and leaves the named scripts
// unchanged.
Pairs operator+(Pairs a, const Pairs& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Pairs C(uint8_t b1, uint8_t b2)
{
    return Pairs{{b1, b2}};
}

// Preamble address code for a row (1-15) at column 1, white.
Pairs PAC(int row, uint8_t channelBit = 0)
{
    // Indexed by row, with entry 0 as filler. Neighbouring rows share a first byte, and the second
    // table picks the half through the second byte: row 14 is 0x14 0x40 and row 15 is 0x14 0x60.
    // Row 11 is alone on 0x10.
    static const uint8_t kFirst[16] = {0, 0x11, 0x11, 0x12, 0x12, 0x15, 0x15, 0x16, 0x16, 0x17, 0x17, 0x10, 0x13, 0x13, 0x14, 0x14};
    static const bool kHigh[16] = {false, false, true, false, true, false, true, false, true, false, true, false, false, true, false, true};
    return C(uint8_t(kFirst[row] | channelBit), kHigh[row] ? 0x60 : 0x40);
}

// Every command of a queued block, as bytes, for one translator channel.
std::vector<std::vector<uint8_t>> Drain(CVRDCaptionTranslatorChannel608to708& channel)
{
    std::vector<std::vector<uint8_t>> commands;
    uint8_t data[40];
    int n;
    // The depth is tested before popping, and a negative count also ends the loop. The queue is
    // left empty, so a test can drain between steps and see just the commands of the next step.
    while (channel.GetQueueDepth() > 0 && (n = channel.PopServiceBlockData(data)) >= 0)
        commands.emplace_back(data, data + n);
    return commands;
}

// Goes around the frame calls: no packet is built, so the resulting commands stay in the queue for
// the test to look at.
void FeedChannel(CVRDCaptionTranslator608to708& t, const Pairs& pairs, int field = 1)
{
    for (const auto& p : pairs)
        t.Process608Pair(AddOddParity608(p.first), AddOddParity608(p.second), field);
}

// A 708 receiver: our service's window model, plus the text that its
// character commands put at each window's pen.
class TextService : public CVRDCaption708Service
{
public:
    // Cells are sparse, and row and column are the pen position within the window, counted from 0.
    struct Text
    {
        std::map<std::pair<int, int>, char> cells;  // (row, column) within the window
        int row = 0;
        int column = 0;
    };
    // One entry for each of the eight windows, kept beside the base class's window state;
    // overrides that change windows must update both.
    Text texts[8];

    void AddCharacter(int code, CharacterSet708 set) override
    {
        // The base class runs first so its own state follows. Characters from a set not handled
        // below become '?', which shows up as a difference in the screen comparison.
        CVRDCaption708Service::AddCharacter(code, set);
        Text& t = texts[GetCurrentWindow()];
        char c = '?';
        if (set == kCharacterSet708G0)
            c = char(code);
        else if (set == kCharacterSet708G2 && code == 0x20)
            c = ' ';  // transparent space
        else if (set == kCharacterSet708G1)
            c = '#';  // Latin-1 letters compare as one mark
        t.cells[{t.row, t.column}] = c;
        ++t.column;
    }
    void SetPenLocation(const PenLocation* location) override
    {
        CVRDCaption708Service::SetPenLocation(location);
        // Read back from the window after the base call, so the text pen follows the location the
        // service model actually holds and not the raw argument.
        const PenLocation& l = GetWindow(GetCurrentWindow()).GetPenLocation();
        texts[GetCurrentWindow()].row = l.row;
        texts[GetCurrentWindow()].column = l.column;
    }
    void CarriageReturn() override
    {
        Text& t = texts[GetCurrentWindow()];
        // The definition stores the row count less one, so 2 stands for three rows.
        const int rows = GetWindow(GetCurrentWindow()).GetDefinition().rowCount + 1;
        t.column = 0;
        if (t.row + 1 < rows)
        {
            ++t.row;
            return;
        }
        // On the last row the text scrolls instead of the pen moving down. With three rows and the
        // pen on row 2, row 1 moves to row 0, the old row 0 is dropped, and the pen stays on row 2
        // at column 0.
        std::map<std::pair<int, int>, char> moved;
        for (const auto& cell : t.cells)
            if (cell.first.first > 0)
                moved[{cell.first.first - 1, cell.first.second}] = cell.second;
        t.cells = moved;
    }
    void Backspace() override
    {
        Text& t = texts[GetCurrentWindow()];
        // Steps the pen left and erases the cell it lands on; at column 0 nothing happens.
        if (t.column > 0)
            t.cells.erase({t.row, --t.column});
    }
    uint8_t DeleteWindows(uint8_t mask) override
    {
        // Bit i stands for window i. Deleting resets the pen as well as the cells, whereas
        // clearing below keeps the pen where it was.
        for (int i = 0; i < 8; ++i)
            if (mask & (1 << i))
                texts[i] = Text();
        return CVRDCaption708Service::DeleteWindows(mask);
    }
    uint8_t ClearWindows(uint8_t mask) override
    {
        for (int i = 0; i < 8; ++i)
            if (mask & (1 << i))
                texts[i].cells.clear();
        return CVRDCaption708Service::ClearWindows(mask);
    }

    // The screen as 15 rows of 32 characters, from the visible windows.
    std::vector<std::string> Screen() const
    {
        std::vector<std::string> rows(15, std::string(32, ' '));
        for (int w = 0; w < 8; ++w)
        {
            const CVRDCaption708Window& window = GetWindow(w);
            // Hidden windows are skipped, so a pop-on caption still being loaded does not reach
            // the screen.
            if (!window.IsDefined() || !window.IsVisible())
                continue;
            const WindowDefinition& d = window.GetDefinition();
            const int rowCount = d.rowCount + 1;
            // A relative anchor is a percentage, and an absolute one counts steps of which five
            // make a row. Both give a zero-based row: 99 * 15 / 100 = 14 and 70 / 5 = 14, each the
            // bottom row.
            const int v = d.relativePos ? d.anchorV * 15 / 100 : d.anchorV / 5;
            // Anchor points from 6 up lie on the window's bottom edge, so the top is found by
            // counting back: row 14 with three rows gives 14 - 3 + 1 = 12.
            const int top = d.anchorPt >= 6 ? v - rowCount + 1 : v;
            for (const auto& cell : texts[w].cells)
            {
                const int r = top + cell.first.first, c = cell.first.second;
                // Text outside the window's rows or the 32 columns is cut off. Spaces are not
                // drawn, so a blank cell in one window cannot wipe out a character of another.
                if (r >= 0 && r < 15 && c >= 0 && c < 32 && cell.first.first < rowCount && cell.second != ' ')
                    rows[size_t(r)][size_t(c)] = cell.second;
            }
        }
        return rows;
    }
};

// Produces the same 15 by 32 layout as the receiver's screen so rows compare directly. The decoder
// counts rows and columns from 1.
std::vector<std::string> Screen608(const CVRDCaptionDecodeChannel608& decoder)
{
    std::vector<std::string> rows;
    for (uint16_t r = 1; r <= 15; ++r)
    {
        std::string row;
        for (uint16_t c = 1; c <= 32; ++c)
        {
            const std::string s = decoder.GetOnScreenCharacterUtf8(r, c);
            // Characters that need more than one UTF-8 byte become '#', the mark the receiver uses
            // for Latin-1 letters; an empty cell becomes a space.
            row += s.size() == 1 ? s[0] : (s.empty() ? ' ' : '#');
        }
        rows.push_back(row);
    }
    return rows;
}

// Runs pairs through translator, CDP, 708 decoder and receiver frame by
// frame and compares the receiver's screen with a 608 decoder's after every
// frame.
void ExpectSameScreens(const Pairs& pairs, int field, int channel608)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> translator;
    VRDSharedRef<CVRDCaptionDecoder708> decoder;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(translator));
    ASSERT_TRUE(CVRDCaptionDecoder708::Create(decoder));
    CVRDCaptionDecodeChannel608 reference;
    reference.SetChannel(uint32_t(channel608));
    TextService receiver;
    // Services follow the channels in order: CC1 (0) is service 1 and Tx1 (4) is service 5.
    const int service = channel608 + 1;
    receiver.Reset(service);
    bool sawText = false;
    // Extra frames let queued commands drain.
    const size_t frames = pairs.size() + 40;
    for (size_t f = 0; f < frames; ++f)
    {
        CaptionData data;
        if (f < pairs.size())
        {
            const uint8_t b1 = AddOddParity608(pairs[f].first), b2 = AddOddParity608(pairs[f].second);
            if (field == 1)
                data = CaptionData(b1, b2);
            else
            {
                // Filled by hand so that field 1 stays marked as having no data.
                data.f2_got608CaptionData = true;
                data.f2_char1 = b1;
                data.f2_char2 = b2;
            }
            std::string description;
            // The reference takes the pair without parity, while the translator gets the parity
            // bytes.
            reference.DecodeBytePair(pairs[f].first, pairs[f].second, description);
        }
        // Called on empty frames too: after the script ends, these packets carry the commands
        // still waiting.
        ASSERT_TRUE(translator->ProcessNew608FrameData(data));
        const uint16_t* words = nullptr;
        int count = 0;
        ASSERT_TRUE(translator->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1, words, count));
        // The decoder wants the payload alone. Six words precede it (three of ancillary data flag,
        // then DID, SDID and data count) and one checksum word follows, hence count - 7.
        ASSERT_TRUE(decoder->SetSMPTE334AncData(words + 6, uint32_t(count - 7)));
        ASSERT_TRUE(decoder->ParseSMPTE334AncPacket());
        uint8_t block[40];
        int n;
        // A packet can carry several service blocks, so pop until none is left before comparing.
        while ((n = decoder->PopServiceBlockData(uint32_t(service), block)) > 0)
            receiver.Parse708Command(block, n);
        // The 708 side lags while commands wait for room; compare once the
        // queues are empty.
        if (translator->GetChannel(channel608)->GetQueueDepth() == 0)
        {
            const std::vector<std::string> a = Screen608(reference), b = receiver.Screen();
            for (int r = 0; r < 15; ++r)
            {
                EXPECT_EQ(a[size_t(r)], b[size_t(r)]) << "row " << (r + 1) << " after frame " << f;
                sawText = sawText || a[size_t(r)].find_first_not_of(' ') != std::string::npos;
            }
        }
    }
    // Two blank screens would match on every row. This requires that the reference showed text in
    // at least one comparison, and so also that the queue was empty at least once.
    EXPECT_TRUE(sawText);
}
}  // namespace

// Each call builds its own translator, decoder and receiver, so no mode or window carries over.
// The last two arguments are the field and the zero-based channel. The '*' in the second caption
// is byte 0x2A, which 608 shows as á, so it also checks that an accented letter survives; both
// screens hold it as '#'.
TEST(Translator608to708, PopOnRollUpPaintOnAndTextShowTheSame)
{
    // Pop-on: two captions, the second on two rows.
    ExpectSameScreens(C(0x14, 0x20) + PAC(15) + Text("HI THERE") + C(0x14, 0x2F) + C(0x14, 0x20) + PAC(14) +
                          Text("SECOND") + PAC(15) + Text("CAPTION *") + C(0x14, 0x2F) + C(0x14, 0x2C),
                      1, 0);
    // Roll-up, three rows, with carriage returns scrolling the window.
    ExpectSameScreens(C(0x14, 0x26) + PAC(15) + Text("ONE") + C(0x14, 0x2D) + Text("TWO") + C(0x14, 0x2D) +
                          Text("THREE") + C(0x14, 0x2D) + Text("FOUR"),
                      1, 0);
    // Paint-on on CC3 (field 2), two rows, with a backspace.
    ExpectSameScreens(C(0x15, 0x29) + PAC(5, 0x01) + Text("PAINT") + PAC(6, 0x01) + Text("ONX") + C(0x15, 0x21) +
                          Text("N"),
                      2, 2);
    // Text mode on Tx1.
    ExpectSameScreens(C(0x14, 0x2A) + Text("TEXT MODE") + C(0x14, 0x2D) + Text("LINE 2"), 1, 4);
}

// Checks the exact command bytes of a first pop-on caption, then that the second one is loaded
// into the other window while the first is still displayed.
TEST(Translator608to708, PopOnQueuesWindowCommandsAndSwapsWindows)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(t));
    FeedChannel(*t, C(0x14, 0x20) + PAC(15) + Text("HI") + C(0x14, 0x2F));
    const auto commands = Drain(*t->GetChannel(0));
    const std::vector<std::vector<uint8_t>> expected = {
        {0x98, 0x1B, 70, 0x00, 0x00, 31, 0x14},  // DF0: invisible, locks, priority 3, anchorV 70, 1 row, 32 cols
        {0x90, 0x05, 0x03},                       // SPA: defaults
        {0x91, 0x3F, 0x00, 0x3F},                 // SPC: white on black
        {0x92, 0x00, 0x00},                       // SPL row 0 column 0
        {'H'},
        {'I'},
        {0x89, 0x01},  // DSW window 0
    };
    EXPECT_EQ(commands, expected);
    FeedChannel(*t, C(0x14, 0x20) + PAC(15) + Text("A") + C(0x14, 0x2F));
    const auto second = Drain(*t->GetChannel(0));
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[0][0], 0x99);  // the next caption loads window 1
    // Window masks use bit n for window n. The old caption's window 0 is deleted (0x01) right
    // before window 1 is displayed (0x02), so the two captions are not on screen together.
    EXPECT_EQ(second[second.size() - 2], (std::vector<uint8_t>{0x8C, 0x01}));
    EXPECT_EQ(second.back(), (std::vector<uint8_t>{0x89, 0x02}));
}

TEST(Translator608to708, RollUpWindowAndPenRow)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(t));
    FeedChannel(*t, C(0x14, 0x26) + PAC(15));
    const CVRDCaptionTranslatorChannel608to708& ch = *t->GetChannel(0);
    const WindowRecord& w = ch.GetWindowRecord(0);
    EXPECT_EQ(w.definition.anchorPt, 6);
    EXPECT_TRUE(w.definition.relativePos);
    EXPECT_EQ(w.definition.anchorV, 99);
    // The translator's record holds the real count, 3, unlike the receiver's definition, which
    // holds one less. Top row 12 plus pen row 2 gives 14, the zero-based number of row 15.
    EXPECT_EQ(w.definition.rowCount, 3);
    EXPECT_EQ(w.penLocation.row, 2);
    EXPECT_EQ(ch.GetWindowTopRow(0), 12);
    // Row 2 in RU4 is raised to row 4.
    VRDSharedRef<CVRDCaptionTranslator608to708> t4;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(t4));
    // Four rows ending on row 2 would start above the screen, so the base row moves down to row 4.
    // Its anchor of 25 percent gives 25 * 15 / 100 = 3, which is row 4 counted from 0.
    FeedChannel(*t4, C(0x14, 0x27) + PAC(2));
    EXPECT_EQ(t4->GetChannel(0)->GetWindowRecord(0).definition.anchorV, 25);
}

TEST(Translator608to708, DeleteToEndOfRowEraseAndDuplicates)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(t));
    // ENM right after a reset deletes every (invisible) window.
    FeedChannel(*t, C(0x14, 0x2E));
    EXPECT_EQ(Drain(*t->GetChannel(0)), (std::vector<std::vector<uint8_t>>{{0x8C, 0xFF}}));
    // DER at column 30: three transparent spaces and a pen location.
    FeedChannel(*t, C(0x14, 0x29) + PAC(3) + Text(std::string(29, 'x')));
    Drain(*t->GetChannel(0));
    ASSERT_EQ(t->GetChannel(0)->GetColumn(), 30);
    FeedChannel(*t, C(0x14, 0x24));
    const auto der = Drain(*t->GetChannel(0));
    // Columns 30, 31 and 32 are each overwritten with a transparent space (0x10 0x20), which moves
    // the pen, so a fourth command, SPL, has to set its location again.
    ASSERT_EQ(der.size(), 4u);
    EXPECT_EQ(der[0], (std::vector<uint8_t>{0x10, 0x20}));
    EXPECT_EQ(der[3][0], 0x92);
    // A doubled control code is handled once; a third copy counts again.
    VRDSharedRef<CVRDCaptionTranslator608to708> d;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(d));
    FeedChannel(*d, C(0x14, 0x20) + PAC(15) + Text("X") + C(0x14, 0x2F) + C(0x14, 0x2F));
    int displays = 0;
    for (const auto& c : Drain(*d->GetChannel(0)))
        displays += c[0] == 0x89;
    EXPECT_EQ(displays, 1);
    // The drain above emptied the queue but the caption is still displayed, so the first erase has
    // a window to delete. The second copy is dropped as a repeat.
    FeedChannel(*d, C(0x14, 0x2C) + C(0x14, 0x2C) + C(0x14, 0x2C));
    int deletes = 0;
    for (const auto& c : Drain(*d->GetChannel(0)))
        deletes += c[0] == 0x8C;
    EXPECT_EQ(deletes, 1);  // the third EDM finds nothing left to delete
}

TEST(Translator608to708, CharacterAndPenMapping)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(t));
    CVRDCaptionTranslatorChannel608to708& ch = *t->GetChannel(0);
    // Starts at 1 to prove that a one-byte mapping resets the second byte to 0.
    uint8_t second = 1;
    EXPECT_EQ(ch.Map608Character(0x41, second), 0x41);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(ch.Map608Character(0x7E, second), 0xF1);
    // The solid block lies in an extended set, so the result is the EXT1 prefix 0x10, with the
    // code itself, 0x30, in the second byte.
    EXPECT_EQ(ch.Map608Character(0x7F, second), 0x10);
    EXPECT_EQ(second, 0x30);
    // 0x1A 0x2A (data channel 2) maps like 0x12 0x2A: EXT1 0x7D, with no backspace.
    FeedChannel(*t, C(0x1C, 0x20) + C(0x1A, 0x2A));
    EXPECT_EQ(Drain(*t->GetChannel(1)), (std::vector<std::vector<uint8_t>>{{0x10, 0x7D}}));
    // Red foreground, blue translucent background, flashing.
    Line21Attributes a(kLine21Red, kLine21Blue, kLine21Translucent, false, false, true);
    ch.SetPenAttributes(a);
    PenColor c{};
    ch.UpdatePenColor(c);
    // Colour parts have two bits, so full red is 3. Flashing is carried by the opacity value 1 on
    // the foreground and the edge, which takes the foreground's colour; the background keeps
    // translucent, 2.
    EXPECT_EQ(c.foreground.red, 3);
    EXPECT_EQ(c.foreground.opacity, 1);
    EXPECT_EQ(c.background.blue, 3);
    EXPECT_EQ(c.background.opacity, 2);
    EXPECT_EQ(c.edge.red, 3);
    EXPECT_EQ(c.edge.opacity, 1);
    // The same structure is updated a second time, so the background must lose its blue setting's
    // place to black, and underline has to arrive through the pen attributes and not the colour.
    ch.SetPenAttributes(Line21Attributes(kLine21White, kLine21Black, kLine21Opaque, false, true, false));
    PenAttributes p{};
    ch.UpdatePenAttributes(p);
    EXPECT_TRUE(p.underline);
    ch.UpdatePenColor(c);
    EXPECT_EQ(c.foreground.red, 3);
    EXPECT_EQ(c.background.red, 0);
}

TEST(Translator608to708, PacketFitsTheFrameAndAnnouncesServices)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(t));
    const uint16_t* words = nullptr;
    int count = 0;
    CaptionData none;
    ASSERT_TRUE(t->ProcessNew608FrameData(none));
    ASSERT_TRUE(t->MakeSMPTE334AncPacket(VRD_FRAMERATE_5994, 1, words, count));
    const uint8_t* packet = nullptr;
    // Starting at -1 shows that the call really wrote the 0: with nothing queued there is no
    // caption packet.
    int size = -1;
    t->GetCaptionChannelPacket(packet, size);
    EXPECT_EQ(size, 0);
    const ServiceInfoBlock* info = t->GetEncoder()->GetServiceInfo().GetServiceInfoBlock();
    // Runs to 9 to reach the first entry that must be inactive: eight channels use services 1 to
    // 8, and entry 0 is active as well.
    for (int n = 0; n <= 9; ++n)
        EXPECT_EQ(info->entries[n].active, n <= 8) << n;
    // A long caption at 59.94: every packet at most 18 bytes.
    FeedChannel(*t, C(0x14, 0x20) + PAC(15) + Text("THE QUICK BROWN FOX JUMPS OVER") + C(0x14, 0x2F));
    // Thirty frames are enough to send the whole caption within the size limit, which the queue
    // depth of 0 afterwards confirms.
    for (int f = 0; f < 30; ++f)
    {
        ASSERT_TRUE(t->ProcessNew608FrameData(none));
        ASSERT_TRUE(t->MakeSMPTE334AncPacket(VRD_FRAMERATE_5994, 1, words, count));
        t->GetCaptionChannelPacket(packet, size);
        EXPECT_LE(size, 18);
        EXPECT_EQ(size % 2, 0);
    }
    EXPECT_EQ(t->GetChannel(0)->GetQueueDepth(), 0);
    // Rates outside the table take the nearest rate's capacity.
    EXPECT_EQ(t->GetCaptionChannelCapacity(VRD_FRAMERATE_11988), 18);
    EXPECT_EQ(t->GetCaptionChannelCapacity(VRD_FRAMERATE_4800), 24);
    EXPECT_EQ(t->GetCaptionChannelCapacity(VRD_FRAMERATE_1500), 44);
    EXPECT_EQ(t->GetCaptionChannelCapacity(VRD_FRAMERATE_UNKNOWN), 0);
}

TEST(Translator608to708, DisabledChannelsTrackWindowsAndField2StartsOnCC3)
{
    VRDSharedRef<CVRDCaptionTranslator608to708> t;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(t));
    ASSERT_TRUE(t->SetChannelEnabled(0, false));
    FeedChannel(*t, C(0x14, 0x20) + PAC(15) + Text("HI") + C(0x14, 0x2F));
    // A disabled channel queues nothing but still follows the captions, so its displayed window
    // and visibility match what an enabled channel would record.
    EXPECT_EQ(t->GetChannel(0)->GetQueueDepth(), 0);
    EXPECT_EQ(t->GetChannel(0)->GetDisplayedWindow(), 0);
    EXPECT_TRUE(t->GetChannel(0)->GetWindowRecord(0).definition.visible);
    // A disabled channel's service is not announced.
    const uint16_t* words = nullptr;
    int count = 0;
    ASSERT_TRUE(t->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1, words, count));
    // Channel 0 feeds service 1, so that service disappears from the announcement while service 2
    // stays.
    EXPECT_FALSE(t->GetEncoder()->GetServiceInfo().GetServiceActive(1));
    EXPECT_TRUE(t->GetEncoder()->GetServiceInfo().GetServiceActive(2));
    // A character pair on field 2 before any control code goes to CC3.
    EXPECT_EQ(t->DetermineChannel(AddOddParity608('A'), AddOddParity608('B'), 2), 2);
    FeedChannel(*t, C(0x15, 0x29) + PAC(1, 0x01) + Text("AB"), 2);
    EXPECT_GT(t->GetChannel(2)->GetQueueDepth(), 0);
    EXPECT_EQ(t->GetChannel(2)->GetCaptionMode(), kLine21PaintOn);
    EXPECT_EQ(t->GetChannelServiceNumber(2), 3);
    // Channels run from 0 to 7, so 8 is refused even though service 3 is a usable number.
    EXPECT_FALSE(t->SetChannelServiceNumber(8, 3));
}
