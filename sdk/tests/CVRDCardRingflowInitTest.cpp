// Ringflow set-up through the card, checked field by field on a stepped board
// clock: the frames and option bytes an init hands the board (also for an
// open-ended ring), the start time's split into two words, the free-frame
// search around rings already in use, the status of an idle ring, frame
// counts the init record cannot carry, and field waits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDChannelCodes.h"
#include "sdk/tests/CardTestSupport.h"
#include "simboard/ZAVSimInputSignals.h"

using cardtest::SimBoard;

namespace {

uint32_t Word(const uint8_t* status, uint32_t index) {
    uint32_t v;
    std::memcpy(&v, status + 4 * index, 4);
    return v;
}

int64_t Word64(const uint8_t* status, uint32_t offset) {
    int64_t v;
    std::memcpy(&v, status + offset, 8);
    return v;
}

// Channels 1 and 2 at 525i 29.97 (two fields a frame), 8-bit 4:2:2, on a clock
// the test steps.
struct Fixture {
    SimBoard sim{DEVICE_ID_TOLVAN4};
    CVRDCard card{0};
    std::unique_ptr<ZAVSimBoard> board;
    Fixture() {
        EXPECT_TRUE(card.IsOpen());
        for (uint32_t ch = 0; ch < 2; ++ch) {
            EXPECT_TRUE(card.SetVideoFormat(VRD_FORMAT_525_5994, false, false, ch));
            EXPECT_TRUE(card.SetFrameBufferFormat(ch, VRD_FBF_8BIT_YCBCR));
        }
        std::string error;
        board = ZAVSimInputSignals::OpenBoard(0, &error);
        EXPECT_TRUE(board) << error;
        if (board) {
            EXPECT_TRUE(board->SetClockControlled(true));
        }
    }
};

constexpr uint32_t kInput1 = 2, kOutput1 = 0;
const uint32_t kInput2 = static_cast<uint32_t>(ChannelToInputCirculationCode(VRD_CHANNEL2));

}  // namespace

// Every option bit reaches its own option byte, in the message status and in
// the 80-byte status; the audio byte follows the audio system.
TEST(CardRingflowInit, EachOptionBitReachesItsOwnByte) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(0, 1));  // capture: the channel's status is its input ring's
    // Option bytes 1-7 of the 80-byte status record per option bit 0-6.
    const uint32_t kStatusByte[7] = {1, 7, 2, 3, 4, 5, 6};
    for (uint32_t bit = 0; bit < 7; ++bit) {
        SCOPED_TRACE("option bit " + std::to_string(bit));
        ASSERT_TRUE(f.card.RingflowInitForInput(0, 3, 8, 1u << bit, 1));
        VRDRingflowStatusMsg status;
        ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
        EXPECT_EQ(status.optionFlags, 1u << bit);
        EXPECT_EQ(status.audioSystem, 8u);  // no audio asked for
        uint8_t old[80] = {};
        ASSERT_TRUE(f.card.RingflowGetStatusCode(kInput1, old));
        for (uint32_t b = 0; b < 7; ++b) EXPECT_EQ(old[68 + b], b == kStatusByte[bit] ? 1 : 0) << "byte " << b;
        ASSERT_TRUE(f.card.RingflowAbortCode(kInput1));
    }
    ASSERT_TRUE(f.card.RingflowInitForInput(0, 3, 2, 0, 1));
    VRDRingflowStatusMsg status;
    ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
    EXPECT_EQ(status.audioSystem, 2u);
    EXPECT_EQ(status.optionFlags, 0u);
    ASSERT_TRUE(f.card.RingflowAbortCode(kInput1));
}

// An explicit end frame is passed as given; an open end (negative) gives a
// ring of frames start to 10.
TEST(CardRingflowInit, EndFrameOfExplicitAndOpenRings) {
    Fixture f;
    uint8_t old[80] = {};
    ASSERT_TRUE(f.card.RingflowInitCode(kInput1, 3, 9, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(f.card.RingflowGetStatusCode(kInput1, old));
    EXPECT_EQ(Word(old, 2), 3u);
    EXPECT_EQ(Word(old, 3), 9u);
    EXPECT_EQ(Word(old, 4), 3u);  // the active frame starts at the first
    ASSERT_TRUE(f.card.RingflowAbortCode(kInput1));
    ASSERT_TRUE(f.card.RingflowInitCode(kOutput1, 4, -1, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(f.card.RingflowGetStatusCode(kOutput1, old));
    EXPECT_EQ(Word(old, 2), 4u);
    EXPECT_EQ(Word(old, 3), 10u);
    ASSERT_TRUE(f.card.RingflowAbortCode(kOutput1));
}

// A start time is sent as its high and low 32 bits and the ring waits for it.
TEST(CardRingflowInit, StartTimeIsSplitIntoHighAndLowWords) {
    Fixture f;
    const int64_t now = f.board->ClockNs();
    ASSERT_GT(now, int64_t(1) << 32) << "the board clock counts nanoseconds of the host clock";
    const int64_t frameNs = 1001000000 / 30;
    const uint64_t at = static_cast<uint64_t>(now + 5 * frameNs + 12345);
    ASSERT_TRUE(f.card.RingflowInitCode(kInput1, 0, 3, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(f.card.RingflowStartCode(kInput1, at));
    uint8_t old[80] = {};
    ASSERT_TRUE(f.card.RingflowGetStatusCode(kInput1, old));
    EXPECT_EQ(static_cast<uint64_t>(Word64(old, 48)), at);
    const uint32_t waiting = Word(old, 1);
    ASSERT_TRUE(f.board->AdvanceFrames(0, 4));
    ASSERT_TRUE(f.card.RingflowGetStatusCode(kInput1, old));
    EXPECT_EQ(Word(old, 1), waiting) << "not started before its time";
    ASSERT_TRUE(f.board->AdvanceFrames(0, 3));
    ASSERT_TRUE(f.card.RingflowGetStatusCode(kInput1, old));
    EXPECT_EQ(Word(old, 1), 5u) << "running once its time has come";
    ASSERT_TRUE(f.card.RingflowAbortCode(kInput1));
}

// The search skips every run of frames in use and takes the first gap that
// is large enough, also between two runs.
TEST(CardRingflowInit, FreeFramesAroundTwoRunsInUse) {
    Fixture f;
    ASSERT_TRUE(f.card.RingflowInitCode(kInput1, 0, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(f.card.RingflowInitCode(kOutput1, 5, 6, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0));
    uint32_t start = 99, end = 99;
    ASSERT_TRUE(f.card.RingflowFindFreeFrames(1, start, end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);
    ASSERT_TRUE(f.card.RingflowFindFreeFrames(2, start, end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 4u);
    ASSERT_TRUE(f.card.RingflowFindFreeFrames(3, start, end));
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(end, 9u);
    // A ring set up by channel takes the gap the search found.
    ASSERT_TRUE(f.card.RingflowInitForInput(1, 2, 8, 0, 1));
    uint8_t old[80] = {};
    ASSERT_TRUE(f.card.RingflowGetStatusCode(kInput2, old));
    EXPECT_EQ(Word(old, 2), 3u);
    EXPECT_EQ(Word(old, 3), 4u);
    ASSERT_TRUE(f.card.RingflowFindFreeFrames(1, start, end));
    EXPECT_EQ(start, 7u);
    // Once the first ring ends its frames are free again.
    ASSERT_TRUE(f.card.RingflowAbortCode(kInput1));
    ASSERT_TRUE(f.card.RingflowFindFreeFrames(3, start, end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    ASSERT_TRUE(f.card.RingflowAbortCode(kOutput1));
    ASSERT_TRUE(f.card.RingflowAbortCode(kInput2));
}

// A ring never set up reads as idle: no frames, no options, nothing counted.
TEST(CardRingflowInit, IdleRingStatus) {
    Fixture f;
    VRDRingflowStatusMsg status;
    ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
    EXPECT_EQ(status.state, 0u);
    EXPECT_EQ(status.startFrame, 0u);
    EXPECT_EQ(status.endFrame, 0u);
    EXPECT_EQ(status.activeFrame, 0u);
    EXPECT_EQ(status.optionFlags, 0u);
    EXPECT_EQ(status.audioSystem, 8u);
    EXPECT_EQ(status.framesProcessed, 0u);
    EXPECT_EQ(status.framesDropped, 0u);
    EXPECT_EQ(status.bufferLevel, 0u);
    uint8_t old[80];
    std::memset(old, 0xEE, sizeof old);
    ASSERT_TRUE(f.card.RingflowGetStatusCode(kOutput1, old));
    EXPECT_EQ(Word(old, 0), kOutput1);
    for (uint32_t w = 1; w <= 4; ++w) EXPECT_EQ(Word(old, w), 0u) << w;
    for (uint32_t w = 14; w <= 16; ++w) EXPECT_EQ(Word(old, w), 0u) << w;
    for (uint32_t b = 68; b < 75; ++b) EXPECT_EQ(old[b], 0) << b;
    uint32_t start = 0, end = 0;
    ASSERT_TRUE(f.card.RingflowFindFreeFrames(4, start, end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
}

// The init record carries the frame count in 8 bits: larger counts are
// refused, never cut to a ring of another size.
TEST(CardRingflowInit, FrameCountsTheRecordCannotCarryAreRefused) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(0, 1));
    uint32_t start = 0, end = 0;
    for (uint32_t count : {256u, 257u, 300u, 0x10001u}) {
        EXPECT_FALSE(f.card.RingflowFindFreeFrames(count, start, end)) << count;
        EXPECT_FALSE(f.card.RingflowInitForInput(0, count, 8, 0, 1)) << count;
        EXPECT_FALSE(f.card.RingflowInitForOutput(0, count, 8, 0, 1)) << count;
    }
    VRDRingflowStatusMsg status;
    ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
    EXPECT_EQ(status.state, 0u) << "no ring was set up";
    ASSERT_TRUE(f.card.RingflowInitForInput(0, 2, 8, 0, 1));
    ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
    EXPECT_EQ(status.endFrame - status.startFrame + 1, 2u);
    ASSERT_TRUE(f.card.RingflowAbortCode(kInput1));
}

// A field wait ends in the field asked for: stepping the clock one field at a
// time, a wait for the field the board enters ends after that one interrupt,
// a wait for the other field needs a second interrupt, which a stopped clock
// does not give.
TEST(CardRingflowInit, FieldWaitsEndInTheFieldAskedFor) {
    Fixture f;
    ASSERT_TRUE(f.board->AdvanceFrames(0, 1));  // at the start of a frame: field 0
    const int64_t fieldNs = 1001000000 / 60 + 1;
    struct Side {
        bool (CVRDCard::*subscribe)();
        bool (CVRDCard::*enable)();
        bool (CVRDCard::*wait)(uint32_t);
    } sides[] = {
        {&CVRDCard::SubscribeVerticalEvent, &CVRDCard::EnableOutput1Interrupt, &CVRDCard::WaitForOutput1FieldID},
        {&CVRDCard::SubscribeInput1VerticalEvent, &CVRDCard::EnableInput1Interrupt, &CVRDCard::WaitForInput1FieldID},
    };
    for (const Side& side : sides) {
        ASSERT_TRUE((f.card.*side.subscribe)());
        ASSERT_TRUE((f.card.*side.enable)());
        uint32_t field = 0;
        for (int step = 0; step < 4; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_TRUE(f.board->AdvanceClock(fieldNs));
            field ^= 1u;
            EXPECT_TRUE((f.card.*side.wait)(field));
        }
        // One field on: the board is in field 1; waiting for field 0 takes the
        // interrupt and then a second one that never comes.
        ASSERT_TRUE(f.board->AdvanceClock(fieldNs));
        EXPECT_FALSE((f.card.*side.wait)(0));
        ASSERT_TRUE(f.board->AdvanceClock(fieldNs));  // back to field 0
        EXPECT_TRUE((f.card.*side.wait)(0));
    }
}
