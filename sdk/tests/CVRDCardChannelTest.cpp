// Channel control, frames, quad and multi-format modes, frame-store size,
// addresses, the watchdog and the batch register write.
#include <gtest/gtest.h>

#include "CardTestSupport.h"

using cardtest::RecordingCard;
using cardtest::SimBoard;

// Plants register values in a card on a simulated board, calls a card method, and compares the
// registers, the answer and the output argument with what is expected. The board object is made
// before the card in these tests because the card opens on it by index 0. Setting failRead or
// failWrite to a register number makes that access fail, and 0xFFFFFFFF ends the failure; the log
// is cleared just before a call whose accesses are checked. Register 267 carries the global
// channel flags, the quad modes and the switch for per-channel size registers, so tests that
// depend on it set it first.
TEST(CVRDCardChannel, ModeAndEnable) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    for (uint32_t ch = 0; ch < 8; ++ch) {
        const uint32_t reg = vrdreg::ChannelControl.reg[ch];
        card.SetRaw(reg, 0);
        ASSERT_TRUE(card.SetMode(ch, 1, true));
        EXPECT_EQ(card.Raw(reg), 1u);
        ASSERT_TRUE(card.DisableChannel(ch));
        // Disabling sets bit 7 and leaves the mode alone: 1 | 0x80 = 0x81. IsChannelEnabled
        // therefore has to invert that bit.
        EXPECT_EQ(card.Raw(reg), 0x81u);
        bool enabled = true;
        ASSERT_TRUE(card.IsChannelEnabled(ch, enabled));
        EXPECT_FALSE(enabled);
        ASSERT_TRUE(card.EnableChannel(ch));
        ASSERT_TRUE(card.IsChannelEnabled(ch, enabled));
        EXPECT_TRUE(enabled);
        // The three-bit value is split over the register: its lowest bit goes to bit 17 and the
        // upper two to bits 25-26. So 7 gives 1 and 3, while 2 gives 0 and 1 and must be joined to
        // 2 again by the getter.
        ASSERT_TRUE(card.SetChannelControlBits17And25To26(ch, 7));
        EXPECT_EQ(card.Raw(reg), 1u | (1u << 17) | (3u << 25));
        ASSERT_TRUE(card.SetChannelControlBits17And25To26(ch, 2));
        uint32_t v = 0;
        ASSERT_TRUE(card.GetChannelControlBits17And25To26(ch, v));
        EXPECT_EQ(v, 2u);
    }
    uint32_t mode = 0;
    EXPECT_FALSE(card.GetMode(8, mode));
    EXPECT_FALSE(card.SetMode(8, 1, true));
    card.failRead = 1;
    uint32_t v = 0;
    EXPECT_FALSE(card.GetChannelControlBits17And25To26(0, v));
    // A failed read still writes the output: v was 0 and comes back as 5. Callers must go by the
    // bool, since 5 is also a value the field can hold.
    EXPECT_EQ(v, 5u);
}

TEST(CVRDCardChannel, FramesAndFlip) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // Channel index 2 keeps its host frame in register 289, its output frame in 258 and its input
    // frame in 259. Three different numbers make a mixed-up register show.
    ASSERT_TRUE(card.SetPCIAccessFrame(2, 5, false));
    ASSERT_TRUE(card.SetOutputFrame(2, 6));
    ASSERT_TRUE(card.SetInputFrame(2, 7));
    EXPECT_EQ(card.Raw(289), 5u);
    EXPECT_EQ(card.Raw(258), 6u);
    EXPECT_EQ(card.Raw(259), 7u);
    // The flip exchanges the host and output frames, 5 and 6. Both have to be read before either
    // is written, or one number would be lost.
    ASSERT_TRUE(card.FlipFrames(2));
    EXPECT_EQ(card.Raw(289), 6u);
    EXPECT_EQ(card.Raw(258), 5u);
    // A failed output-frame read stops the flip before any write.
    card.failRead = 258;
    card.log.clear();
    EXPECT_FALSE(card.FlipFrames(2));
    EXPECT_TRUE(card.Writes().empty());
    card.failRead = 0xFFFFFFFF;
    // Waiting for an output interrupt that nobody subscribed gives up; the
    // write still answers.
    EXPECT_TRUE(card.SetPCIAccessFrame(0, 3, true));
    EXPECT_EQ(card.Raw(2), 3u);
    // The global channel flag answers 2 when it cannot read.
    uint32_t flag = 0;
    card.failRead = 267;
    EXPECT_FALSE(card.GetGlobalChannelFlag(5, flag));
    EXPECT_EQ(flag, 2u);
    card.failRead = 0xFFFFFFFF;
    ASSERT_TRUE(card.SetGlobalChannelFlag(5, 1));
    ASSERT_TRUE(card.GetGlobalChannelFlag(5, flag));
    EXPECT_EQ(flag, 1u);
    // The flag of index 5 lies in bit 31 of register 267, and the other bits are masked out here
    // because the board may hold values there.
    EXPECT_EQ(card.Raw(267) & (1u << 31), 1u << 31);
    EXPECT_FALSE(card.GetGlobalChannelFlag(8, flag));
}

TEST(CVRDCardChannel, QuadModes) {
    SimBoard board(DEVICE_ID_VELMAR88);  // quad and multi-format
    RecordingCard card(0);
    ASSERT_TRUE(DeviceCanDoQuadFormats(DEVICE_ID_VELMAR88));
    ASSERT_TRUE(DeviceCanDoMultiFormat(DEVICE_ID_VELMAR88));
    card.SetRaw(267, 0);
    // Quad frame of the group off: enabling clears bit 12 and answers false.
    card.SetRaw(267, 1u << 3);
    // Index 5 belongs to the second group of four, whose quad bit is 12. Bit 3 is the first
    // group's and must survive the refused call.
    EXPECT_FALSE(card.SetQuadFrameEnable(true, 5));
    EXPECT_EQ(card.Raw(267), 1u << 3);
    EXPECT_TRUE(card.SetQuadFrameEnable(false, 5));
    // Group on: enabling sets quad frame and clears the quad-quad bits.
    card.SetRaw(267, (1u << 12) | (1u << 22) | (1u << 23));
    EXPECT_TRUE(card.SetQuadFrameEnable(true, 5));
    EXPECT_EQ(card.Raw(267), 1u << 12);
    bool on = false;
    // Any index of the group gives the same answer, so 6 reports what was set through 5. Index 1
    // looks at bit 3, which is clear.
    ASSERT_TRUE(card.GetQuadFrameEnable(on, 6));
    EXPECT_TRUE(on);
    ASSERT_TRUE(card.GetQuadFrameEnable(on, 1));
    EXPECT_FALSE(on);
    EXPECT_FALSE(card.GetQuadFrameEnable(on, 8));
    // Quad-quad: enabling from quad mode sets both quad-quad bits and clears quad.
    EXPECT_TRUE(card.SetQuadQuadFrameEnable(true, 5));
    EXPECT_EQ(card.Raw(267), (1u << 22) | (1u << 23));
    bool qq = false;
    ASSERT_TRUE(card.GetQuadQuadFrameEnable(qq, 5));
    EXPECT_TRUE(qq);
    // Bit 12 is clear by now, yet quad frame still reads as on: the getter counts quad-quad as
    // quad. Code that needs to tell the two apart must ask GetQuadQuadFrameEnable as well.
    ASSERT_TRUE(card.GetQuadFrameEnable(on, 5));
    EXPECT_TRUE(on);
    // Quad mode on over quad-quad leaves quad frame off; off clears all three.
    EXPECT_TRUE(card.SetQuadMode(true, 4));
    EXPECT_EQ(card.Raw(267) & (1u << 12), 0u);
    EXPECT_TRUE(card.SetQuadMode(false, 4));
    EXPECT_EQ(card.Raw(267), 0u);
    // From an all-clear register, SetQuadMode turns the first group on through bit 3 alone. It is
    // the step that switches a group on; SetQuadFrameEnable above refused to do so.
    EXPECT_TRUE(card.SetQuadMode(true, 0));
    EXPECT_EQ(card.Raw(267), 1u << 3);
    EXPECT_FALSE(card.SetQuadQuadFrameEnable(true, 6));  // group 5-8 is off
}

TEST(CVRDCardChannel, QuadRefusedWhereTheModelLacksIt) {
    // This model has no quad formats, so setters and the quad-quad getter must answer false even
    // for a valid index.
    SimBoard board(DEVICE_ID_VELMAR22);
    RecordingCard card(0);
    ASSERT_FALSE(DeviceCanDoQuadFormats(DEVICE_ID_VELMAR22));
    EXPECT_FALSE(card.SetQuadFrameEnable(true, 0));
    EXPECT_FALSE(card.SetQuadQuadFrameEnable(true, 0));
    bool qq = true;
    EXPECT_FALSE(card.GetQuadQuadFrameEnable(qq, 0));
    EXPECT_FALSE(card.SetMultiFormatMode(true));
    EXPECT_FALSE(card.IsMultiFormatActive());
}

TEST(CVRDCardChannel, FrameStoreSizeCodes) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // Bit 17 of register 267 selects the per-channel size registers, which start at 498 for index
    // 0.
    card.SetRaw(267, 1u << 17);
    card.SetRaw(498, 0);
    ASSERT_TRUE(card.SetFrameStoreSizeCode(0, 4));
    EXPECT_EQ(card.Raw(498) & 0x1F, 3u);
    // Indexed by code, giving the number the register holds. Codes 0-3 are the powers of two 1, 2,
    // 4 and 8, and codes 4-15 take the remaining numbers in rising order, so code 4 is stored as 3
    // and code 15 as 16.
    const uint32_t kValues[16] = {1, 2, 4, 8, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (uint32_t code = 0; code < 16; ++code) {
        ASSERT_TRUE(card.SetFrameStoreSizeCode(5, code));  // the channel is not used: register 498
        EXPECT_EQ(card.Raw(498), kValues[code]);
        uint32_t back = 99;
        // The getter does use its channel, unlike the setter, so only index 0 reads back register
        // 498.
        ASSERT_TRUE(card.GetFrameStoreSizeCode(0, back));
        EXPECT_EQ(back, code);
    }
    EXPECT_FALSE(card.SetFrameStoreSizeCode(0, 16));
    // 17 is not in the table above, so the getter has no code to answer and must fail instead of
    // guessing.
    card.SetRaw(499, 17);
    uint32_t code = 0;
    EXPECT_FALSE(card.GetFrameStoreSizeCode(1, code));
    // A channel register holding 0 falls back to register 1.
    card.SetRaw(500, 0);
    card.SetRaw(1, 2u << 20);
    ASSERT_TRUE(card.GetFrameStoreSizeCode(2, code));
    EXPECT_EQ(code, 2u);
    EXPECT_FALSE(card.GetFrameStoreSizeCode(8, code));
    // Without per-channel registers only codes 0-3 fit, in register 1.
    card.SetRaw(267, 0);
    EXPECT_FALSE(card.SetFrameStoreSizeCode(0, 4));
    ASSERT_TRUE(card.SetFrameStoreSizeCode(0, 3));
    EXPECT_EQ((card.Raw(1) >> 20) & 3, 3u);
}

TEST(CVRDCardChannel, ComputeFrameSizeAndCount) {
    for (VRDDeviceID model : cardtest::AllModels()) {
        if (!DeviceHasFeatureL(model)) continue;
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        RecordingCard card(0);
        const uint32_t n = GetNumFrameBufferUnits(model);
        card.SetRaw(267, 0);
        card.SetRaw(0, 0);
        const uint32_t kMiB[4] = {2, 4, 8, 16};
        // Size times count stays at 8 * n MiB whatever the code: 2 * 4n, 4 * 2n, 8 * n and 16 *
        // n/2.
        const uint32_t kCount[4] = {4 * n, 2 * n, n, n / 2};
        for (uint32_t code = 0; code < 4; ++code) {
            // Bit 29 has to be set for the size code in bits 20-21 to be used; with the register
            // at 0, the call below fails although code 0 itself is valid.
            card.SetRaw(1, (1u << 29) | (code << 20));
            uint32_t size = 0, count = 0;
            ASSERT_TRUE(card.ComputeFrameSizeAndCount(size, count));
            EXPECT_EQ(size, kMiB[code] * 1048576u);
            EXPECT_EQ(count, kCount[code]);
            if (DeviceCanDoQuadFormats(model)) {
                card.SetRaw(267, 1u << 3);  // quad: geometry 0 reads as 16
                ASSERT_TRUE(card.ComputeFrameSizeAndCount(size, count));
                EXPECT_EQ(size, 4 * kMiB[code] * 1048576u);
                EXPECT_EQ(count, kCount[code] / 4);
                // Quad has to be off again before the next code, whose first check expects the
                // unscaled size.
                card.SetRaw(267, 0);
            }
        }
        card.SetRaw(1, 0);
        uint32_t size = 7, count = 7;
        EXPECT_FALSE(card.ComputeFrameSizeAndCount(size, count));
        // Both outputs started at 7, so a sum of 14 shows that the failed call left them alone.
        EXPECT_EQ(size + count, 14u);
    }
}

// The host's frame address: a frame at or beyond the count points at frame 0.
TEST(CVRDCardChannel, FrameBufferAddress) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    void* base = nullptr;
    ASSERT_TRUE(card.GetBaseAddress(base));
    ASSERT_NE(base, nullptr);
    const uint32_t count = card.GetFrameBufferCount(), bytes = card.GetFrameBufferBytes();
    ASSERT_GT(count, 1u);
    void* address = nullptr;
    // The list covers both sides of the limit: count - 1 is the last frame with its own address,
    // while count and count + 5 must give the base address.
    for (uint32_t frame : {0u, 1u, count - 1, count, count + 5}) {
        ASSERT_TRUE(card.SetPCIAccessFrame(1, frame, false));
        ASSERT_TRUE(card.GetFrameBufferAddress(1, address));
        uint32_t expected = frame < count ? frame : 0;
        // The product is formed in 64 bits because frame size times frame number can pass 32 bits.
        EXPECT_EQ(static_cast<uint8_t*>(address) - static_cast<uint8_t*>(base),
                  static_cast<ptrdiff_t>(uint64_t(bytes) * expected))
            << frame;
    }
    void* reg = nullptr;
    ASSERT_TRUE(card.GetRegisterAddress(10, reg));
    void* reg0 = nullptr;
    ASSERT_TRUE(card.GetRegisterAddress(0, reg0));
    // Registers are four bytes wide, so register 10 lies 40 bytes after register 0.
    EXPECT_EQ(static_cast<uint8_t*>(reg) - static_cast<uint8_t*>(reg0), 40);
    // Four times 0x40000000 is 2^32, which wraps to 0 in 32 bits; without a range check the call
    // could answer the address of register 0.
    EXPECT_FALSE(card.GetRegisterAddress(0x40000000, reg));
    void* window = nullptr;
    EXPECT_TRUE(card.GetMemoryWindowAddress(window));
    CVRDCard closed;
    EXPECT_FALSE(closed.GetFrameBufferAddress(0, address));
}

TEST(CVRDCardChannel, WatchdogGuard) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    // A failed first unlock write still makes the second, then nothing more.
    card.failWrite = 313;
    card.log.clear();
    EXPECT_FALSE(card.SetWatchdogTimeout(500));
    std::vector<uint32_t> regs;
    for (const RecordingCard::Access& w : card.Writes()) regs.push_back(w.reg);
    EXPECT_EQ(regs, (std::vector<uint32_t>{313, 312}));
    card.failWrite = 0xFFFFFFFF;
    card.log.clear();
    ASSERT_TRUE(card.SetWatchdogTimeout(500));
    regs.clear();
    for (const RecordingCard::Access& w : card.Writes()) regs.push_back(w.reg);
    // The order matters: 313 and 312 unlock, and only then is the timeout written to 311.
    EXPECT_EQ(regs, (std::vector<uint32_t>{313, 312, 311}));
    uint32_t timeout = 0;
    ASSERT_TRUE(card.GetWatchdogTimeout(timeout));
    EXPECT_EQ(timeout, 500u);
    // Bits: 1 only for a value of 1 (low byte for bits 4 and 5).
    card.SetRaw(310, 0);
    ASSERT_TRUE(card.SetWatchdogBit0(1));
    ASSERT_TRUE(card.SetWatchdogBit1(2));
    ASSERT_TRUE(card.SetWatchdogBit4(0x101));
    ASSERT_TRUE(card.SetWatchdogBit5(0x100));
    // Bit 1 stays clear because 2 is not 1. Bit 4 is set because the low byte of 0x101 is 1, and
    // bit 5 stays clear because the low byte of 0x100 is 0.
    EXPECT_EQ(card.Raw(310), 1u | (1u << 4));
    uint32_t v = 0;
    EXPECT_FALSE(card.ReadWriteRegister310Field(nullptr, 1, 0, true));
    // The last argument, true, asks for a read. Mask 0x10 and shift 4 bring bit 4 down to 1.
    ASSERT_TRUE(card.ReadWriteRegister310Field(&v, 0x10, 4, true));
    EXPECT_EQ(v, 1u);
    // The state record: bits 8, 9 and 12 are read but not written.
    card.SetRaw(310, (1u << 8) | (1u << 12) | (1u << 5));
    WatchdogState state{};
    ASSERT_TRUE(card.GetWatchdogState(state));
    EXPECT_EQ(state.bit0, 0u);
    EXPECT_EQ(state.bit8, 1u);
    EXPECT_EQ(state.bit9, 0u);
    EXPECT_EQ(state.bit12, 1u);
    EXPECT_EQ(state.bit4, 0u);
    EXPECT_EQ(state.bit5, 1u);
    EXPECT_EQ(state.timeout, 500u);
    WatchdogState wanted{1, 1, 0, 1, 0, 1, 0, 77};
    EXPECT_TRUE(card.SetWatchdogState(wanted));
    // Bits 8 and 12 are left over from the value planted above, while bit 5, also set there, is
    // cleared by the record.
    EXPECT_EQ(card.Raw(310), 1u | 2u | (1u << 4) | (1u << 8) | (1u << 12));
    EXPECT_EQ(card.Raw(311), 77u);
    // The timeout is needed to complete the record, so its failed read must leave all the caller's
    // fields as they were, here at 9.
    card.failRead = 311;
    WatchdogState untouched{9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(card.GetWatchdogState(untouched));
    EXPECT_EQ(untouched.timeout, 9u);
    EXPECT_EQ(untouched.bit0, 9u);
}

TEST(CVRDCardChannel, RegisterList) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    VRDRegisterList list{};
    list.count = 33;
    card.log.clear();
    // A count of 33 is refused before any entry is used, so not even a read reaches the log.
    EXPECT_FALSE(card.WriteRegisterList(list));
    EXPECT_TRUE(card.log.empty());
    list.count = 0;
    EXPECT_TRUE(card.WriteRegisterList(list));
    card.SetRaw(130, 0xFFFFFFFF);
    list.count = 2;
    // The entry holds register, mask, shift and value. 9 << 8 is 0x900, which the mask 0x700 cuts
    // to 0x100, so from all ones only bits 9 and 10 are cleared.
    list.entries[0] = {130, 0x700, 8, 9};
    list.entries[1] = {0xFFFFFFF0, 0xFFFFFFFF, 0, 1};  // a failing write does not stop the list
    EXPECT_TRUE(card.WriteRegisterList(list));
    EXPECT_EQ(card.Raw(130), 0xFFFFF9FFu);
}
