// Frames through the fixed-record Ringflow transfers (descriptor, result and
// time-code block) on a stepped board clock: capture, playout with read-back,
// byte counts that bound every copy, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/include/VRDDriverRecords.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDVideoFormats.h"
#include "sdk/tests/CardTestSupport.h"
#include "simboard/ZAVSimInputSignals.h"
#include "simboard/ZAVSimPicture.h"
#include "simboard/ZAVSimTimecode.h"

using cardtest::SimBoard;

namespace {

// Moves whole frames between test buffers and a ring on the simulated board, then checks contents,
// counts and refusals. Fixture opens the board, configures two channels and takes over the clock,
// so frames pass when a test calls AdvanceFrames. Capture tests set the mode, initialise and start
// the ring, step the clock and then transfer; the playout test fills its ring first and starts it
// afterwards. Each transfer describes its buffers by address and byte count in a descriptor and
// reports back in a result record.
constexpr uint32_t kOptRP188 = 1u << 0;

// Channels 1 and 2 at 525i 29.97, 8-bit 4:2:2, eight audio channels.
struct Fixture {
    // Members are built in declaration order, so the simulated board exists before the card opens
    // it, and it is destroyed after the card.
    SimBoard sim{DEVICE_ID_TOLVAN4};
    CVRDCard card{0};
    std::unique_ptr<ZAVSimBoard> board;
    zavsim::ZAVSimRaster raster{};
    uint32_t frameBytes = 0;
    Fixture() {
        EXPECT_TRUE(card.IsOpen());
        for (uint32_t ch = 0; ch < 2; ++ch) {
            EXPECT_TRUE(card.SetVideoFormat(VRD_FORMAT_525_5994, false, false, ch));
            EXPECT_TRUE(card.SetFrameBufferFormat(ch, VRD_FBF_8BIT_YCBCR));
        }
        EXPECT_TRUE(card.SetNumberAudioChannels(8, 0));
        std::string error;
        board = ZAVSimInputSignals::OpenBoard(0, &error);
        EXPECT_TRUE(board) << error;
        // EXPECT does not stop the constructor, and the ASSERT macros cannot be used in one, so a
        // failed open has to be guarded before the pointer is used.
        if (board) {
            EXPECT_TRUE(board->SetClockControlled(true));
        }
        raster.width = 720;
        raster.height = 486;
        // The raster must match the format set on the channels, since pictures are drawn and read
        // with it; frameBytes follows from its row size and height.
        raster.rowBytes = CalcRowBytesForFormat(VRD_FBF_8BIT_YCBCR, 720);
        raster.pixelFormat = VRD_FBF_8BIT_YCBCR;
        frameBytes = raster.rowBytes * raster.height;
    }
};

// The descriptor carries plain 64-bit addresses and owns nothing, so a buffer has to stay alive
// and keep its size until the transfer returns.
uint64_t Address(const void* p) { return reinterpret_cast<uint64_t>(p); }

TEST(CardRingflowFixed, CaptureMovesEachFrameThroughTheDescriptor) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(0, 1));
    ASSERT_TRUE(f.card.RingflowInitForInput(0, 4, 0, kOptRP188, 1));
    ASSERT_TRUE(f.card.RingflowStart(0));
    std::vector<uint8_t> video(f.frameBytes);
    // Sized for the larger of the two sample counts a frame can bring, 1602 sample frames of eight
    // 32-bit channels.
    std::vector<int32_t> audio(1602 * 8);
    std::vector<uint8_t> timecodes(516, 0), extension(36, 0);
    VRDRingflowTransferDescriptor d{};
    d.code = 2;  // channel 1 input
    d.videoAddress = Address(video.data());
    d.videoBufferBytes = f.frameBytes;
    d.audioAddress = Address(audio.data());
    d.audioBytes = static_cast<uint32_t>(audio.size() * 4);
    int64_t last = -1;
    uint32_t moved = 0;
    for (int step = 0; step < 6; ++step) {
        ASSERT_TRUE(f.board->AdvanceFrames(0, 1));
        VRDRingflowTransferResult r{};
        // The three forms take turns; each moves the next frame.
        const bool ok = step % 3 == 0   ? f.card.RingflowTransferCode(&d, &r)
                        : step % 3 == 1 ? f.card.RingflowTransferCode11(&d, &r, timecodes.data())
                                        : f.card.RingflowTransferCode12(&d, &r, timecodes.data(), extension.data());
        if (!ok) continue;  // the first tick may only start the ring
        uint32_t counter = 0;
        ASSERT_TRUE(ZAVSimPicture::ReadCounter(f.raster, video.data(), video.size(), &counter));
        // The counter is read out of the captured picture itself, so a step of exactly one shows
        // that no frame was dropped or delivered twice. A value of -1 in last means that there is
        // no earlier frame to compare with.
        if (last >= 0) {
            EXPECT_EQ(counter, last + 1) << step;
        }
        last = counter;
        ++moved;
        EXPECT_EQ(r.state, 5u);
        // One transfer follows each clock step, so the ring is empty again after each successful
        // transfer.
        EXPECT_EQ(r.bufferLevel, 0u);
        // At 48 kHz and 29.97 frames a second, a frame lasts 1601.6 samples, so the counts vary
        // between 1601 and 1602; a sample frame is 8 channels of 4 bytes, or 32 bytes.
        EXPECT_TRUE(r.audioBytes == 1601 * 32 || r.audioBytes == 1602 * 32) << r.audioBytes;
        EXPECT_TRUE(r.rp188[0] & ZAVSimTimecode::kReceived);
    }
    EXPECT_GE(moved, 5u);
    EXPECT_TRUE(f.card.RingflowStop(0, true));
}

TEST(CardRingflowFixed, ByteCountsBoundEveryCopy) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(0, 1));
    ASSERT_TRUE(f.card.RingflowInitForInput(0, 4, 0, 0, 1));
    ASSERT_TRUE(f.card.RingflowStart(0));
    ASSERT_TRUE(f.board->AdvanceFrames(0, 3));
    // Buffers larger than the counts given, filled with a guard pattern.
    std::vector<uint8_t> video(4096, 0xA5), audio(512, 0xA5);
    VRDRingflowTransferDescriptor d{};
    d.code = 2;
    d.videoAddress = Address(video.data());
    // Three sizes differ on purpose: the vector has 4096 bytes, the descriptor declares 2048 and
    // asks for 1000. The copy must stop at the smallest.
    d.videoBufferBytes = 2048;
    d.videoBytes = 1000;
    d.audioAddress = Address(audio.data());
    d.audioBytes = 100;  // not a whole sample frame of eight channels
    VRDRingflowTransferResult r{};
    ASSERT_TRUE(f.card.RingflowTransferCode(&d, &r));
    for (size_t i = 1000; i < video.size(); ++i) ASSERT_EQ(video[i], 0xA5) << i;
    // Audio moves in whole sample frames of 32 bytes: 100 bytes hold three of them, so 96 are
    // copied and the last 4 stay untouched.
    EXPECT_EQ(r.audioBytes, 96u);
    for (size_t i = 96; i < audio.size(); ++i) ASSERT_EQ(audio[i], 0xA5) << i;
    EXPECT_TRUE(f.card.RingflowStop(0, true));
}

TEST(CardRingflowFixed, BadChannelsAndSizesAreRefused) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(0, 1));
    ASSERT_TRUE(f.card.RingflowInitForInput(0, 4, 0, 0, 1));
    ASSERT_TRUE(f.card.RingflowStart(0));
    // Lets frames arrive first, so that an empty ring cannot be the reason for a refusal on
    // channel 1.
    ASSERT_TRUE(f.board->AdvanceFrames(0, 3));
    std::vector<uint8_t> video(f.frameBytes);
    struct Case {
        const char* what;
        // A videoBytes of 0 sets no separate count, as in the capture test, where whole frames
        // move without one.
        uint32_t code, bufferBytes, videoBytes, audioBytes;
    } cases[] = {
        {"no such ring", 18, f.frameBytes, 0, 0},
        {"ring never initialised", 3, f.frameBytes, 0, 0},
        {"more bytes than the buffer", 2, 100, 200, 0},
        {"audio count not a multiple of 4", 2, f.frameBytes, 0, 6},
    };
    std::vector<uint8_t> audio(64);
    for (const Case& c : cases) {
        VRDRingflowTransferDescriptor d{};
        d.code = c.code;
        d.videoAddress = Address(video.data());
        d.videoBufferBytes = c.bufferBytes;
        d.videoBytes = c.videoBytes;
        d.audioAddress = Address(audio.data());
        d.audioBytes = c.audioBytes;
        VRDRingflowTransferResult r{};
        EXPECT_FALSE(f.card.RingflowTransferCode(&d, &r)) << c.what;
    }
    // Missing records are refused before the driver is asked.
    VRDRingflowTransferDescriptor d{};
    d.code = 2;
    EXPECT_FALSE(f.card.RingflowTransferCode(&d, nullptr));
    // Here d merely serves as a non-null second record, leaving the null descriptor as the cause
    // of the refusal.
    EXPECT_FALSE(f.card.RingflowTransferCode(nullptr, &d));
    EXPECT_TRUE(f.card.RingflowStop(0, true));
}

TEST(CardRingflowFixed, PlayoutIsReadBackWithCookieAndTimeCodes) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(1, 0));
    ASSERT_TRUE(f.card.RingflowInitForOutput(1, 6, 0, kOptRP188, 1));
    // Builds frame n from its number alone, so the same call yields the picture to send and,
    // later, the one to compare with.
    auto picture = [&](uint32_t n) {
        std::vector<uint8_t> v(f.frameBytes);
        ZAVSimPicture::Draw(f.raster, 7000 + n, v.data(), v.size());
        return v;
    };
    const uint32_t total = 4;
    // The ring is filled before it starts. Nothing is played meanwhile, so the level grows by one
    // per transfer, and the four frames fit in the ring of six.
    for (uint32_t n = 0; n < total; ++n) {
        std::vector<uint8_t> v = picture(n);
        VRDRingflowTransferDescriptor d{};
        d.code = 1;  // channel 2 output
        d.videoAddress = Address(v.data());
        d.videoBufferBytes = f.frameBytes;
        d.userCookie = 0x6B000000u + n;
        ZAVSimTimecode::Words(54000 + n, 30000, 1001, 0, d.rp188);
        // Filled with 0xFF so that time codes taken from this block, and not from the descriptor,
        // would fail the comparison after playout.
        std::vector<uint8_t> timecodes(516, 0xFF);
        VRDRingflowTransferResult r{};
        ASSERT_TRUE(f.card.RingflowTransferCode11(&d, &r, timecodes.data())) << n;
        EXPECT_EQ(r.bufferLevel, n + 1);
        EXPECT_EQ(r.userCookie, 0x6B000000u + n);
    }
    ASSERT_TRUE(f.card.RingflowStart(1));
    std::vector<uint8_t> back(f.frameBytes);
    uint64_t next = 0;
    // The step limit ends the test if frames stop coming; the inner loop catches up with however
    // many frames have been played since the last step.
    for (int step = 0; step < 8 && next < total; ++step) {
        ASSERT_TRUE(f.board->AdvanceFrames(1, 1));
        for (; next < f.board->PlayedCount(1) && next < total; ++next) {
            zavsim::ZAVSimPlayedFrame p;
            ASSERT_TRUE(f.board->ReadPlayedFrame(1, next, &p, back.data(), back.size(), nullptr, 0, nullptr));
            // A repeated frame would shift the later ones, and index next would no longer match
            // the number of the frame sent.
            ASSERT_EQ(p.repeat, 0u);
            EXPECT_TRUE(back == picture(static_cast<uint32_t>(next))) << "frame " << next;
            EXPECT_EQ(p.cookie, 0x6B000000u + next);
            EXPECT_EQ(ZAVSimTimecode::CountFromWords(p.rp188, 30000, 1001), 54000 + next);
        }
    }
    // Needed because the loop can also end at its step limit, with frames still unchecked.
    EXPECT_EQ(next, total);
    EXPECT_TRUE(f.card.RingflowStop(1, true));
}

}  // namespace
