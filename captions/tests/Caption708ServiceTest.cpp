// The 708 service, its block queue, window model and service information.
#include "captions/CVRDCaption708Service.h"
#include "captions/CVRDCaption708ServiceBlockQueue.h"
#include "captions/CVRDCaption708ServiceInfo.h"
#include "captions/CVRDCaption708Window.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

// Empties the service's queue and returns the blocks in order, headers included. The buffer
// exceeds the 33 bytes of the longest block.
std::vector<Bytes> PopAll(CVRDCaption708Service& service)
{
    std::vector<Bytes> blocks;
    uint8_t buffer[40];
    int n;
    while ((n = service.PopServiceBlock(buffer)) > 0)
        blocks.emplace_back(buffer, buffer + n);
    return blocks;
}
}  // namespace

TEST(Caption708ServiceBlockQueue, PeekPopAndStatistics)
{
    // A pushed block and what a peek should report for it, including the values left in the
    // outputs when the peek fails.
    struct Case
    {
        Bytes pushed;
        bool peekOK;
        int total, size, service;
        bool extended;
    };
    // The top three header bits are the service and the low five the size: 0x43 is service 2 with
    // 3 bytes, 4 in total. Service 7 marks an extended header, so 0xE2 0x0A is service 10 with 2
    // bytes. A lone 0xE5 lacks its second byte: the peek fails, but size 5 and service 7 are
    // already filled in.
    const Case cases[] = {
        {{0x43, 'a', 'b', 'c'}, true, 4, 3, 2, false},
        {{0xE2, 0x0A, 'x', 'y'}, true, 4, 2, 10, true},
        {{0xE5}, false, 0, 5, 7, false},
    };
    for (const Case& c : cases)
    {
        CVRDCaption708ServiceBlockQueue q;
        ASSERT_TRUE(q.PushServiceBlock(c.pushed.data(), int(c.pushed.size())));
        // No case expects -1, so an output the peek forgets to write is caught.
        int total = -1, size = -1, service = -1;
        bool extended = true;
        EXPECT_EQ(q.PeekNextServiceBlockInfo(total, size, service, extended), c.peekOK);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(service, c.service);
        EXPECT_EQ(extended, c.extended);
    }
    CVRDCaption708ServiceBlockQueue q;
    const Bytes a = {0x43, 'a', 'b', 'c'};
    q.PushServiceBlock(a.data(), 4);
    uint8_t out[40];
    // Returns the 3 data bytes without the header, yet removes the header too, so the queue ends
    // up empty.
    EXPECT_EQ(q.PopServiceBlockData(out), 3);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.PopServiceBlock(out), 0);
    const Bytes three = {0x22, 1, 2}, five = {0x24, 1, 2, 3, 4};
    q.PushServiceBlock(three.data(), 3);
    q.PushServiceBlock(five.data(), 5);
    // Push totals are cumulative: 3 blocks and 4 + 3 + 5 = 12 bytes. The greatest depth is 3 + 5 =
    // 8, because the first block had left before the other two arrived.
    EXPECT_EQ(q.GetBlocksPushed(), 3);
    EXPECT_EQ(q.GetBytesPushed(), 12);
    EXPECT_EQ(q.GetMaxQueueDepth(), 8);
    // Flushing drops the queued bytes but keeps the push totals.
    q.Flush();
    EXPECT_EQ(q.GetQueueDepth(), 0);
    EXPECT_EQ(q.GetBytesPushed(), 12);
    // The popped count is zero here, although PopServiceBlockData took a block out earlier.
    EXPECT_EQ(q.GetBlocksPopped(), 0);
}

TEST(Caption708ServiceBlockQueue, HeaderAnnouncingMoreThanQueuedNeverOverReads)
{
    CVRDCaption708ServiceBlockQueue q;
    const Bytes lying = {0x3F, 'a', 'b'};  // announces 31 bytes, holds 2
    q.PushServiceBlock(lying.data(), 3);
    uint8_t out[40];
    // A known fill makes any write past the returned bytes visible in out[3].
    std::fill(out, out + sizeof(out), 0xEE);
    // The pop is limited to what is queued: the header and two data bytes, not the 32 the header
    // implies.
    EXPECT_EQ(q.PopServiceBlock(out), 3);
    EXPECT_EQ(out[3], 0xEE);
    EXPECT_TRUE(q.IsEmpty());
    q.PushServiceBlock(lying.data(), 3);
    EXPECT_EQ(q.PopServiceBlockData(out), 2);
    EXPECT_TRUE(q.IsEmpty());
    const Bytes extendedCut = {0xE5};
    q.PushServiceBlock(extendedCut.data(), 1);
    // Nothing can be returned without the second header byte, but the stray byte is still removed,
    // so a drain loop cannot get stuck on it.
    EXPECT_EQ(q.PopServiceBlockData(out), 0);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(Caption708Service, SplitsBlockDataIntoOneCommandPerBlock)
{
    CVRDCaption708Service s2, s10;
    s2.Reset(2);
    s10.Reset(10);
    // A two-byte command, 0x8A with its window mask, followed by the character 0x41.
    const Bytes data = {0x8A, 0x03, 0x41};
    EXPECT_TRUE(s2.AddServiceBlockData(data.data(), 3));
    // In the second block the first 0x41 is the header, service 2 with size 1, and the second is
    // the character.
    EXPECT_EQ(PopAll(s2), (std::vector<Bytes>{{0x42, 0x8A, 0x03}, {0x41, 0x41}}));
    EXPECT_TRUE(s10.AddServiceBlockData(data.data(), 3));
    // The same split with extended headers: service code 7 and the size in the first byte, then
    // the number 10 in the second.
    EXPECT_EQ(PopAll(s10), (std::vector<Bytes>{{0xE2, 0x0A, 0x8A, 0x03}, {0xE1, 0x0A, 0x41}}));
    // A truncated command stops the split; those before it stay queued.
    const Bytes cut = {0x41, 0x92, 0x01};
    // 0x92 needs three bytes and has two, so the call reports failure, while the character before
    // it is already queued as the one block counted below.
    EXPECT_FALSE(s2.AddServiceBlockData(cut.data(), 3));
    EXPECT_EQ(PopAll(s2).size(), 1u);
    // Empty input counts as success, not as a truncated command.
    EXPECT_TRUE(s2.AddServiceBlockData(cut.data(), 0));
}

TEST(Caption708Service, CommandLongerThanABlockIsRefusedWithoutWriting)
{
    CVRDCaption708Service s;
    s.Reset(3);
    // EXT1 0x90 variable-length command announcing 31 + 3 bytes.
    Bytes longCommand = {0x10, 0x90, 0x1F};
    longCommand.resize(34, 0x20);
    // The length is computed correctly, so the refusal below is due to the block limit: 34 bytes
    // do not fit the 31 a five-bit size can express.
    EXPECT_EQ(s.GetCommandLength(longCommand.data(), 34), 34);
    EXPECT_FALSE(s.AddServiceBlockData(longCommand.data(), 34));
    EXPECT_EQ(s.GetQueueDepth(), 0);
}

TEST(Caption708Service, CommandLengths)
{
    CVRDCaption708Service s;
    struct Case
    {
        Bytes bytes;
        int length;
    };
    // The length is what the command needs, not what is present: 0x92 alone still gives 3, so
    // callers must compare it with the bytes they hold. Zero means it cannot be determined yet, as
    // for 0x10 alone or 0x10 0x95 without its length byte. With that byte, 0x02, the result is 3 +
    // 2 = 5.
    const Case cases[] = {
        {{0x03}, 1},         {{0x11}, 2},           {{0x18}, 3},       {{0x10, 0x05}, 2},   {{0x10, 0x0A}, 3},
        {{0x10, 0x12}, 4},   {{0x10, 0x1C}, 5},     {{0x10, 0x41}, 2}, {{0x10, 0xB0}, 2},   {{0x10, 0x84}, 6},
        {{0x10, 0x8C}, 7},   {{0x10, 0x95}, 0},     {{0x10, 0x95, 0x02}, 5}, {{0x10}, 0},   {{0x41}, 1},
        {{0xE9}, 1},         {{0x8B}, 2},           {{0x90}, 3},       {{0x91}, 4},         {{0x92}, 3},
        {{0x97}, 5},         {{0x9C}, 7},           {{0x85}, 1},       {{0x8F}, 1},         {{0x94}, 1},
    };
    // Streams the first byte so that a failure identifies its case.
    for (const Case& c : cases)
        EXPECT_EQ(s.GetCommandLength(c.bytes.data(), int(c.bytes.size())), c.length) << int(c.bytes[0]);
    EXPECT_EQ(s.GetCommandLength(nullptr, 3), 0);
}

TEST(Caption708Service, AppliesCommandsToTheWindowModel)
{
    CVRDCaption708Service s;
    s.Reset(1);
    // SPA before any DefineWindow of the current window changes nothing.
    const Bytes spa = {0x90, 0xF6, 0xFF};
    // The command is consumed in full even though no window takes it.
    EXPECT_EQ(s.Parse708Command(spa.data(), 3), 3);
    EXPECT_EQ(s.GetWindow(0).GetPenAttributes().textTag, 0);
    EXPECT_FALSE(s.GetWindow(0).GetPenAttributes().italics);
    // 0x9B defines window 3. 0x38 includes the visible bit, 0x80 | 50 is relative positioning with
    // vertical anchor 50, 0x24 is anchor point 2 and row count 4, and 0x12 is window style 2 and
    // pen style 2.
    const Bytes df3 = {0x9B, 0x38, 0x80 | 50, 10, 0x24, 31, 0x12};
    EXPECT_EQ(s.Parse708Command(df3.data(), 7), 7);
    // Defining a window also makes it current, which is why the pen and attribute commands that
    // follow land in window 3.
    EXPECT_EQ(s.GetCurrentWindow(), 3);
    const WindowDefinition& d = s.GetWindow(3).GetDefinition();
    EXPECT_EQ(d.anchorPt, 2);
    EXPECT_EQ(d.rowCount, 4);
    EXPECT_TRUE(d.visible);
    EXPECT_TRUE(d.relativePos);
    EXPECT_EQ(d.anchorV, 50);
    EXPECT_EQ(d.windowStyleID, 2);
    EXPECT_EQ(d.penStyleID, 2);
    // The bytes ignored earlier now take effect: 0xF6 splits into tag 15, offset 1 and size 2, and
    // 0xFF sets both flags and gives 7 for edge and font.
    EXPECT_EQ(s.Parse708Command(spa.data(), 3), 3);
    const PenAttributes& p = s.GetWindow(3).GetPenAttributes();
    EXPECT_EQ(p.textTag, 15);
    EXPECT_EQ(p.offset, 1);
    EXPECT_EQ(p.penSize, 2);
    EXPECT_TRUE(p.italics);
    EXPECT_TRUE(p.underline);
    EXPECT_EQ(p.edgeType, 7);
    EXPECT_EQ(p.fontStyle, 7);
    // Colour bytes hold four two-bit fields: opacity, red, green, blue. 0x6D is 1, 2, 3, 1. The
    // pen location is row 0x0E = 14 and column 0x29 = 41.
    const Bytes spc = {0x91, 0x6D, 0x80, 0x2A}, spl = {0x92, 0x0E, 0x29};
    s.Parse708Command(spc.data(), 4);
    s.Parse708Command(spl.data(), 3);
    EXPECT_EQ(s.GetWindow(3).GetPenColor().foreground.opacity, 1);
    EXPECT_EQ(s.GetWindow(3).GetPenColor().foreground.red, 2);
    EXPECT_EQ(s.GetWindow(3).GetPenColor().background.opacity, 2);
    EXPECT_EQ(s.GetWindow(3).GetPenColor().edge.blue, 2);
    EXPECT_EQ(s.GetWindow(3).GetPenLocation().row, 14);
    EXPECT_EQ(s.GetWindow(3).GetPenLocation().column, 41);
    // The border type is split over two bytes: the top bit of 0xD6 adds 4 to the 2 in the top bits
    // of 0x95, giving 6. The rest of 0xD6 is word wrap 1, print 1, scroll 1 and justify 2; 0x2B is
    // speed 2, direction 2 and effect 3.
    const Bytes swa = {0x97, 0xE4, 0x95, 0xD6, 0x2B};
    s.Parse708Command(swa.data(), 5);
    const WindowAttributes& a = s.GetWindow(3).GetAttributes();
    EXPECT_EQ(a.fillColor.opacity, 3);
    EXPECT_EQ(a.fillColor.red, 2);
    EXPECT_EQ(a.fillColor.green, 1);
    EXPECT_EQ(a.borderType, 6);
    EXPECT_TRUE(a.wordWrap);
    EXPECT_EQ(a.printDirection, 1);
    EXPECT_EQ(a.scrollDirection, 1);
    EXPECT_EQ(a.justify, 2);
    EXPECT_EQ(a.effectSpeed, 2);
    EXPECT_EQ(a.effectDirection, 2);
    EXPECT_EQ(a.displayEffect, 3);
    // ToggleWindows 0x05 twice leaves windows 0 and 2 as they were.
    const Bytes tgw = {0x8B, 0x05};
    // Bit n of the mask selects window n, so 0x05 means windows 0 and 2. Neither has been defined,
    // yet the toggle still flips their visibility.
    s.Parse708Command(tgw.data(), 2);
    EXPECT_TRUE(s.GetWindow(0).IsVisible());
    s.Parse708Command(tgw.data(), 2);
    EXPECT_FALSE(s.GetWindow(0).IsVisible());
    EXPECT_FALSE(s.GetWindow(2).IsVisible());
    // DeleteWindows resets the window under its own number.
    const Bytes dlw = {0x8C, 0x08};
    // Mask 0x08 is bit 3, the window defined above.
    s.Parse708Command(dlw.data(), 2);
    EXPECT_FALSE(s.GetWindow(3).IsDefined());
    EXPECT_EQ(s.GetWindow(3).GetWindowID(), 3);
    // Null input logs the error line when asked to.
    std::ostringstream log;
    // Stream and mask must both be in place before the failing call for its message to be
    // captured.
    s.SetLogStream(&log);
    s.SetLogMask(0x1000000);
    EXPECT_EQ(s.Parse708Command(nullptr, 2), 0);
    EXPECT_EQ(log.str(), "## ERROR:  Parse708Command:  Bad params\n");
}

TEST(Caption708Window, DefinedWindowsOnlyTakePenSettingsAndPrintTheDefinition)
{
    CVRDCaption708Window w;
    w.Reset(4);
    const std::string name = w.GetName();
    w.Reset(4);
    // Resetting to the same number must leave the name unchanged, not extend it.
    EXPECT_EQ(w.GetName(), name);
    EXPECT_EQ(name.substr(name.size() - 3), "[4]");
    PenColor red = CVRDCaption708Window::DefaultPenColor();
    // The default green is 3, so a zero shows whether the setter took effect.
    red.foreground.green = 0;
    w.SetPenColor(&red);
    EXPECT_EQ(w.GetPenColor().foreground.green, 3);
    // A null definition is ignored and does not count as defining the window.
    w.SetDefinition(nullptr);
    EXPECT_FALSE(w.IsDefined());
    const WindowDefinition d = CVRDCaption708Window::DefaultDefinition();
    w.SetDefinition(&d);
    // The same call that was ignored before now takes effect, because the window is defined.
    w.SetPenColor(&red);
    EXPECT_EQ(w.GetPenColor().foreground.green, 0);
    std::ostringstream log;
    w.SetLogStream(&log);
    w.SetLogMask(0x800000);
    w.PrintDefinition();
    const std::string text = log.str();
    EXPECT_EQ(text.find("## " + name + ":  Window [4] Parameters:\n"), 0u) << text;
    // Row and column counts are stored one below the real number, so 1 stands for two rows; the
    // print marks this with (+1).
    EXPECT_NE(text.find("   row count = 1 (+1)\n"), std::string::npos);
    EXPECT_NE(text.find("   col count = 32 (+1)\n"), std::string::npos);
    // Cleared so that the exact comparison below sees one print alone.
    log.str("");
    w.PrintPenLocation(nullptr, -1);
    EXPECT_EQ(log.str(), "Window [4] Pen Location:  row=0, column=0\n");
}

TEST(Caption708ServiceInfo, DefaultsIterationAndPrint)
{
    CVRDCaption708ServiceInfo info;
    EXPECT_EQ(info.CountActiveServices(0), 0);
    EXPECT_EQ(info.GetServiceNumber(5), 5);
    EXPECT_FALSE(info.GetDigitalCC(0));
    EXPECT_TRUE(info.GetDigitalCC(1));
    info.SetServiceActive(3, true);
    info.SetServiceActive(9, true);
    // Passing false continues from the iterator and true restarts the search, so service 3 comes
    // up twice before 9. After the last one the result is -1 and the iterator is back at 0.
    EXPECT_EQ(info.GetNextActiveService(false), 3);
    EXPECT_EQ(info.GetNextActiveService(true), 3);
    EXPECT_EQ(info.GetNextActiveService(false), 9);
    EXPECT_EQ(info.GetNextActiveService(false), -1);
    EXPECT_EQ(info.GetServiceIterator(), 0);
    // Service numbers end at 63, so 64 is refused.
    EXPECT_FALSE(info.SetServiceLanguage(64, "fra"));
    info.SetChanged(false);
    ServiceInfoBlock block = *info.GetServiceInfoBlock();
    // The change flag is cleared in both the object and the copy, so the true seen below must come
    // from SetServiceInfoBlock itself, even though the entries are identical.
    block.bChange = false;
    // Moves the iterator off 0 so that the check below shows the new block rewinding it.
    info.GetNextActiveService(false);
    EXPECT_TRUE(info.SetServiceInfoBlock(&block));
    EXPECT_TRUE(info.GetChanged());
    EXPECT_EQ(info.GetServiceIterator(), 0);
    // Null is accepted and keeps the entries: services 3 and 9 still print as active below.
    EXPECT_TRUE(info.SetServiceInfoBlock(nullptr));
    // The third character is a zero byte, which the print must show as a space to keep the columns
    // aligned.
    info.SetServiceLanguage(9, "sp\0");
    info.SetEasyReader(9, true);
    std::ostringstream out;
    info.Print(out);
    EXPECT_NE(out.str().find("         03: active  'eng'  digitalCC  \n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("         09: active  'sp '  digitalCC EasyReader \n"), std::string::npos);
    EXPECT_NE(out.str().find("         00: off\n"), std::string::npos);
}
