// RP-188 words through a simulated board: the time code of the board's
// generated input agrees with the words built here for the same frame, and
// words built here and sent with played frames come back from the output.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDVideoFormats.h"
#include "sdk/tests/CardTestSupport.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimInputSignals.h"

using cardtest::SimBoard;

namespace {

constexpr uint32_t kOptRP188 = 1u << 0;
// The time-code digits and the drop-frame flag (not the rate digits and flags).
constexpr uint32_t kLowTime = 0x070F030Fu | (1u << 10);
// Minutes sit in the low half and hours in the high half, units before tens; the gaps in the mask
// leave out the user bits and flag bits between the digits.
constexpr uint32_t kHighTime = 0x030F070Fu;

// Channels 1 and 2 at 525i 29.97, 8-bit 4:2:2, on a board clock the test steps.
struct Board {
    // Members are built in this order, so the simulated board exists before card opens board 0,
    // and it outlives card on destruction.
    SimBoard sim{DEVICE_ID_TOLVAN4};
    CVRDVidProc card{0};
    std::unique_ptr<ZAVSimBoard> board;
    uint32_t frameBytes = 0;
    // Failures here are only recorded, since a constructor cannot use the ASSERT macros; each test
    // therefore checks b.board before using it.
    Board() {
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
        // 486 is the line count of the 525i picture, so the buffers hold picture lines only.
        frameBytes = CalcRowBytesForFormat(VRD_FBF_8BIT_YCBCR, 720) * 486;
    }
};

TEST(CRP188Board, InputTimeCodeMatchesTheWordsBuiltHere)
{
    Board b;
    ASSERT_TRUE(b.board);
    ASSERT_TRUE(b.card.SetMode(0, 1));
    ASSERT_TRUE(b.card.RingflowInitForInput(0, 8, 0, kOptRP188, 1));
    ASSERT_TRUE(b.card.RingflowStart(0));
    std::vector<uint8_t> video(b.frameBytes);
    VRDRingflowTransferMsg x;
    // One buffer serves every transfer, because only the time code is compared and the picture may
    // be overwritten.
    x.SetVideoBuffer(video.data(), b.frameBytes);
    const ZAVTimeBase rate(30000, 1001);
    uint32_t frames = 0;
    for (int step = 0; step < 40; ++step) {
        // The clock moves one frame at a time and the inner loop then empties the ring, so
        // captured frames do not pile up.
        ASSERT_TRUE(b.board->AdvanceFrames(0, 1));
        VRDRingflowStatusMsg status;
        ASSERT_TRUE(b.card.RingflowGetStatus(0, status));
        while (status.bufferLevel > 0) {
            ASSERT_TRUE(b.card.RingflowTransfer(0, x));
            const VRDMsgTimecode& sent = x.status.frameStamp.ringflowTimecode;
            ZAVTimeCode tc;
            tc.SetStdTcForHighRates(false);
            tc.SetRP188(sent.dbb, sent.low, sent.high, rate);
            // The received words are decoded to a frame count, and CRP188 builds words from that
            // count; agreement shows that both classes number drop-frame time alike.
            const CRP188 rp(tc.GetFrame(), VRD_TCFORMAT_30FPS_DF);
            VRDRP188Data built;
            ASSERT_TRUE(rp.GetRP188Reg(built));
            EXPECT_EQ(built.low & kLowTime, sent.low & kLowTime) << std::hex << sent.low;
            EXPECT_EQ(built.high & kHighTime, sent.high & kHighTime) << std::hex << sent.high;
            std::string text;
            tc.QueryString(text, rate, true);
            EXPECT_EQ(rp.GetText(), text);
            ++frames;
            // Refreshes the level the loop tests; without it the loop would not see the ring run
            // empty.
            ASSERT_TRUE(b.card.RingflowGetStatus(0, status));
        }
    }
    // Guards against passing with nothing compared: at one frame per step, up to nine of the 40
    // may be missing.
    EXPECT_GT(frames, 30u);
    b.card.RingflowStop(0);
}

TEST(CRP188Board, PlayedWordsComeBackFromTheOutput)
{
    Board b;
    ASSERT_TRUE(b.board);
    ASSERT_TRUE(b.card.SetMode(1, 0));
    ASSERT_TRUE(b.card.RingflowInitForOutput(1, 6, 0, kOptRP188, 1));
    // Counts around a dropped minute and a ten-minute mark.
    const uint32_t first = 17982 - 3;
    std::vector<uint8_t> video(b.frameBytes, 0x80);
    // Counts accepted frames only, so a refused transfer is tried again later with the same time
    // code.
    uint32_t sent = 0;
    auto send = [&]() {
        VRDRingflowTransferMsg x;
        x.SetVideoBuffer(video.data(), b.frameBytes);
        VRDRP188Data words;
        // Ten drop-frame minutes hold 18000 - 18 = 17982 frames, so the first frame, 17979, is
        // 00:09:59;27 and the fourth is 00:10:00;00.
        if (!CRP188(first + sent, VRD_TCFORMAT_30FPS_DF).GetRP188Reg(words))
            return false;
        x.rp188.dbb = words.dbb;
        x.rp188.low = words.low;
        x.rp188.high = words.high;
        if (!b.card.RingflowTransfer(1, x))
            return false;
        ++sent;
        return true;
    };
    // Queues frames before the start, until all 12 are in or a transfer is refused, so that output
    // has frames to play from the beginning.
    while (sent < 12 && send()) {
    }
    ASSERT_TRUE(b.card.RingflowStart(1));
    uint64_t next = 0;
    // The step limit ends the test if playback stalls; 12 frames leave eight steps spare.
    for (int step = 0; step < 20 && next < 12; ++step) {
        ASSERT_TRUE(b.board->AdvanceFrames(1, 1));
        // Catches up with all frames played so far, whether a step added none, one or several.
        for (; next < b.board->PlayedCount(1) && next < 12; ++next) {
            zavsim::ZAVSimPlayedFrame p;
            uint32_t audioBytes = 0;
            ASSERT_TRUE(b.board->ReadPlayedFrame(1, next, &p, nullptr, 0, nullptr, 0, &audioBytes));
            // A repeated frame would shift the played index against the sent index, and the
            // comparison below relies on the two being equal.
            ASSERT_EQ(p.repeat, 0u);
            VRDRP188Data expected;
            CRP188(first + uint32_t(next), VRD_TCFORMAT_30FPS_DF).GetRP188Reg(expected);
            // Whole words are compared without masks, since these are the very words that were
            // sent.
            EXPECT_EQ(p.rp188[0], expected.dbb);
            EXPECT_EQ(p.rp188[1], expected.low) << next;
            EXPECT_EQ(p.rp188[2], expected.high) << next;
        }
        // Tops up the ring as playing frees places, until 12 frames are sent.
        while (sent < 12 && send()) {
        }
    }
    // Tells a full run from a loop that ended at its step limit.
    EXPECT_EQ(next, 12u);
    b.card.RingflowStop(1);
}

}  // namespace
