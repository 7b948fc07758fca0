// The video-processing mixer on a simulated board: register values after the
// set-up and setter operations, from the expectation table; getters read the
// fields back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "CardTestSupport.h"
#include "sdk/src/CVRDVidProc.h"
#include "base/common/ZAVTestPatternGen.h"
#include "sdk/tests/TestData.h"

using cardtest::SimBoard;

namespace {

// Base 0 accepts decimal and 0x numbers, and reads a leading zero as octal. A minus sign wraps, so
// "-1" becomes 0xFFFFFFFF, which the operations taking signed arguments cast back to -1. Text that
// is no number gives 0.
uint32_t U(const std::string& text)
{
    return uint32_t(std::strtoul(text.c_str(), nullptr, 0));
}

// Picture size comes from the standard of channel 1; register 17 bit 9 says
// the size can be known.
void SetPicture(CVRDVidProc& card, VRDStandard standard)
{
    uint32_t flash = 0;
    // Only bit 9 is added; the other bits of register 17 are read first and written back as they
    // were.
    card.ReadRegister(17, flash);
    card.WriteRegister(17, flash | (1u << 9));
    card.SetStandard(standard, 0);
    card.SetFrameGeometry(VRD_FG_1920x1080, 0, 0);
}

TEST(CVRDVidProc, RegistersMatchTable)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDVidProc card(0);
    ASSERT_TRUE(card.IsOpen());
    // Maps the operation names of the table to calls with one common signature, so that a row can
    // name any of them. An operation with fewer than two arguments ignores the rest. Adding an
    // operation to the table needs an entry here too.
    const std::map<std::string, std::function<bool(CVRDVidProc&, uint32_t, uint32_t)>> ops = {
        {"SetupDefaultMixer", [](CVRDVidProc& c, uint32_t, uint32_t) { return c.SetupDefaultMixer(); }},
        {"SetupDefaultSplit", [](CVRDVidProc& c, uint32_t, uint32_t) { return c.SetupDefaultSplit(); }},
        {"SetVidProcMode", [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetVidProcMode(a); }},
        {"SetCh2OutputMode", [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetCh2OutputMode(a); }},
        {"SetForegroundVideoCrosspoint",
         [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetForegroundVideoCrosspoint(a); }},
        {"SetForegroundKeyCrosspoint",
         [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetForegroundKeyCrosspoint(a); }},
        {"SetBackgroundVideoCrosspoint",
         [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetBackgroundVideoCrosspoint(a); }},
        {"SetBackgroundKeyCrosspoint",
         [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetBackgroundKeyCrosspoint(a); }},
        {"SetSplitMode", [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetSplitMode(a); }},
        {"SetSplitParameters",
         [](CVRDVidProc& c, uint32_t a, uint32_t b) { return c.SetSplitParameters(int32_t(a), int32_t(b)); }},
        {"SetSlitParameters",
         [](CVRDVidProc& c, uint32_t a, uint32_t b) { return c.SetSlitParameters(int32_t(a), int32_t(b)); }},
        {"SetMixCoefficient", [](CVRDVidProc& c, uint32_t a, uint32_t) { return c.SetMixCoefficient(a); }},
        {"SetMatteValue", [](CVRDVidProc& c, uint32_t a, uint32_t b) { return c.SetMatteValue(a, b); }},
    };
    const auto rows = testdata::ReadTable("vidproc_registers.tsv");
    ASSERT_GE(rows.size(), 25u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[4] + " " + row[5] + " " + row[6] + " reg " + row[7]);
        // Each row sets its own starting state, so rows do not depend on their order: column 0 is
        // the standard, columns 1 to 3 the start values of registers 9, 10 and 12, while 11 and 13
        // start at zero. Column 4 names the operation, 5 and 6 are its arguments, 7 is the
        // register to read and 8 its expected value.
        SetPicture(card, VRDStandard(U(row[0])));
        card.WriteRegister(9, U(row[1]));
        card.WriteRegister(10, U(row[2]));
        card.WriteRegister(11, 0);
        card.WriteRegister(12, U(row[3]));
        card.WriteRegister(13, 0);
        auto op = ops.find(row[4]);
        // A name missing from the map has to end the test, as the iterator is used on the next
        // line.
        ASSERT_NE(op, ops.end());
        EXPECT_TRUE(op->second(card, U(row[5]), U(row[6])));
        uint32_t value = 0;
        ASSERT_TRUE(card.ReadRegister(U(row[7]), value));
        // The whole register is compared, so bits that the operation should leave alone must still
        // hold the row's start value.
        EXPECT_EQ(value, U(row[8])) << std::hex << value;
    }
}

TEST(CVRDVidProc, GettersReadFields)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDVidProc card(0);
    ASSERT_TRUE(card.IsOpen());
    for (uint32_t mode : {0u, 1u, 2u}) {
        card.SetVidProcMode(mode);
        EXPECT_EQ(card.GetVidProcMode(), mode);
    }
    card.SetCh2OutputMode(2);
    EXPECT_EQ(card.GetCh2OutputMode(), 2u);
    card.WriteRegister(10, 0);
    // All four crosspoints get different values before any is read, so a setter that spilled into
    // a neighbouring field would show.
    card.SetForegroundVideoCrosspoint(3);
    card.SetBackgroundVideoCrosspoint(4);
    card.SetForegroundKeyCrosspoint(5);
    card.SetBackgroundKeyCrosspoint(6);
    EXPECT_EQ(card.GetForegroundVideoCrosspoint(), 3u);
    EXPECT_EQ(card.GetBackgroundVideoCrosspoint(), 4u);
    EXPECT_EQ(card.GetForegroundKeyCrosspoint(), 5u);
    EXPECT_EQ(card.GetBackgroundKeyCrosspoint(), 6u);
    card.SetSplitMode(2);
    EXPECT_EQ(card.GetSplitMode(), 2u);
    card.SetMixCoefficient(0x8000);
    EXPECT_EQ(card.GetMixCoefficient(), 0x8000u);
}

TEST(CVRDVidProc, MatteColourGoesThroughTheGeneratorConversion)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDVidProc card(0);
    ASSERT_TRUE(card.IsOpen());
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    for (uint32_t colour : colours) {
        const uint8_t pixel[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
        uint16_t cb = 0, y = 0, cr = 0;
        // The expected components come from the pattern generator's own conversion, so the matte
        // colour has to agree with the colours of the test patterns.
        ConvertRGBPixelToYCbCr10(pixel, &cb, &y, &cr);
        EXPECT_TRUE(card.SetMatteColor(colour));
        uint32_t value = 0;
        card.ReadRegister(13, value);
        // Cb is in bits 0 to 9, luma in bits 10 to 19 and Cr in bits 20 to 29. Luma is stored less
        // the black level 64, so 940 becomes 876; anything below 64 is expected as 0, since the
        // unsigned subtraction would wrap.
        EXPECT_EQ(value & 0x3FF, cb) << std::hex << colour;
        EXPECT_EQ((value >> 10) & 0x3FF, y < 64 ? 0u : y - 64u) << std::hex << colour;
        EXPECT_EQ((value >> 20) & 0x3FF, cr) << std::hex << colour;
    }
}

// Two programs setting different fields of one register at the same time:
// each field must hold what its setter wrote, never a stale copy written back
// by the other. Each program counts the updates of its own it saw lost.
TEST(CVRDVidProc, ConcurrentSettersOfOneRegisterLoseNoUpdate)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    constexpr int kRounds = 10000;
    // Runs inside a child process and opens its own card there, so the two sides share the board
    // but no card object. A card that does not open counts as every round lost, so the test cannot
    // pass without having run.
    auto run = [](bool foreground) {
        CVRDVidProc card(0);
        if (!card.IsOpen())
            return kRounds;
        int lost = 0;
        for (int i = 0; i < kRounds; ++i) {
            // The value changes in every round, so an old copy written back by the other side
            // differs from what is expected.
            const uint32_t value = uint32_t(i) & 0xFu;
            if (foreground) {
                card.SetForegroundVideoCrosspoint(value);
                lost += card.GetForegroundVideoCrosspoint() != value;
                card.SetSplitMode(value & 3u);
                lost += card.GetSplitMode() != (value & 3u);
            } else {
                card.SetBackgroundKeyCrosspoint(value);
                lost += card.GetBackgroundKeyCrosspoint() != value;
                // This result is not read back; the call only adds writes that compete with the
                // other side's setters.
                card.SetSlitParameters(0x8000, 0);
            }
        }
        return lost;
    };
    pid_t children[2];
    for (int side = 0; side < 2; ++side) {
        children[side] = fork();
        ASSERT_GE(children[side], 0);
        // The child leaves through _exit, so it runs neither the rest of the test nor the
        // destructor of the board inherited from the parent. An exit status keeps only 8 bits:
        // without the cap, 256 lost updates would read as 0.
        if (children[side] == 0)
            _exit(std::min(run(side == 0), 255));
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "updates lost (255: 255 or more)";
    }
    // Opened after both children have ended, so these values come from the board itself. The last
    // round is 9999, which leaves 15 in the crosspoints and 3 in the split mode.
    CVRDVidProc card(0);
    EXPECT_EQ(card.GetForegroundVideoCrosspoint(), uint32_t(kRounds - 1) & 0xFu);
    EXPECT_EQ(card.GetBackgroundKeyCrosspoint(), uint32_t(kRounds - 1) & 0xFu);
    EXPECT_EQ(card.GetSplitMode(), uint32_t(kRounds - 1) & 3u);
}

TEST(CVRDVidProc, ClosedBoardAnswersFalse)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    // Constructing a card for a board that does not exist is allowed; the failure shows in IsOpen
    // and in the false that each operation returns.
    CVRDVidProc card(57);  // no such board
    EXPECT_FALSE(card.IsOpen());
    EXPECT_FALSE(card.SetupDefaultMixer());
    EXPECT_FALSE(card.SetMatteValue(0, 0));
}

}  // namespace
