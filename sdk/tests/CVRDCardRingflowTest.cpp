// Frames through the card: Ringflow capture of the board's generated input
// and playout with read-back, on a board clock the test steps frame by frame;
// two processes sharing one board (and setting up rings on it at once); DMA (frames, audio ranges) and the
// interrupt forms; the free-frame search in frames of the channel's size.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDVideoFormats.h"
#include "sdk/tests/CardTestSupport.h"
#include "simboard/ZAVSimAudioTone.h"
#include "simboard/ZAVSimInputSignals.h"
#include "simboard/ZAVSimPicture.h"
#include "simboard/ZAVSimTimecode.h"

using cardtest::SimBoard;

namespace {

constexpr uint32_t kRingFrames = 8;
// Ringflow option bits: RP188, ancillary data.
constexpr uint32_t kOptRP188 = 1u << 0, kOptAnc = 1u << 6;

// Channel 1 and 2 at 525i 29.97, 8-bit 4:2:2, eight audio channels.
struct Fixture {
    SimBoard sim{DEVICE_ID_TOLVAN4};
    CVRDCard card{0};
    std::unique_ptr<ZAVSimBoard> board;
    zavsim::ZAVSimRaster raster{};
    uint32_t frameBytes = 0;
    explicit Fixture(bool controlled = true) {
        EXPECT_TRUE(card.IsOpen());
        for (uint32_t ch = 0; ch < 2; ++ch) {
            EXPECT_TRUE(card.SetVideoFormat(VRD_FORMAT_525_5994, false, false, ch));
            EXPECT_TRUE(card.SetFrameBufferFormat(ch, VRD_FBF_8BIT_YCBCR));
        }
        EXPECT_TRUE(card.SetNumberAudioChannels(8, 0));
        std::string error;
        board = ZAVSimInputSignals::OpenBoard(0, &error);
        EXPECT_TRUE(board) << error;
        if (board && controlled) {
            EXPECT_TRUE(board->SetClockControlled(true));
        }
        raster.width = 720;
        raster.height = 486;
        raster.rowBytes = CalcRowBytesForFormat(VRD_FBF_8BIT_YCBCR, 720);
        raster.pixelFormat = VRD_FBF_8BIT_YCBCR;
        frameBytes = raster.rowBytes * raster.height;
    }
};

TEST(CardRingflow, CaptureDeliversEveryFrameWithTimeCodeAudioAndCaptions) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(0, 1));  // capture
    ASSERT_TRUE(f.card.RingflowInitForInput(0, kRingFrames, 0, kOptRP188 | kOptAnc, 1));
    VRDRingflowStatusMsg status;
    ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
    EXPECT_EQ(status.circulationCode, 2u);
    EXPECT_EQ(status.state, 1u);  // initialising
    EXPECT_EQ(status.endFrame - status.startFrame + 1, kRingFrames);
    EXPECT_EQ(status.optionFlags, kOptRP188 | kOptAnc);
    EXPECT_EQ(status.audioSystem, 0u);
    ASSERT_TRUE(f.card.RingflowStart(0));

    std::vector<uint8_t> video(f.frameBytes);
    std::vector<int32_t> audio(410624 / 4);
    std::vector<uint8_t> anc1(2048), anc2(2048);
    VRDRingflowTransferMsg x;
    x.SetVideoBuffer(video.data(), f.frameBytes);
    x.SetAudioBuffer(audio.data(), static_cast<uint32_t>(audio.size() * 4));
    x.SetAncBuffers(anc1.data(), 2048, anc2.data(), 2048);
    int64_t last = -1, lastTc = -1;
    uint32_t lost = 0, frames = 0, cadence[2] = {0, 0};
    uint32_t dropsAtPause = 0;
    for (int step = 0; step < 360; ++step) {
        ASSERT_TRUE(f.board->AdvanceFrames(0, 1));
        if (step >= 250 && step < 290) continue;  // the caller looks away for 40 frames
        ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
        if (step == 249) dropsAtPause = status.framesDropped;
        ASSERT_EQ(status.state, 5u);
        while (status.bufferLevel > 0) {
            ASSERT_TRUE(f.card.RingflowTransfer(0, x));
            uint32_t counter = 0;
            ASSERT_TRUE(ZAVSimPicture::ReadCounter(f.raster, video.data(), video.size(), &counter));
            const uint32_t words[3] = {x.status.frameStamp.ringflowTimecode.dbb, x.status.frameStamp.ringflowTimecode.low,
                                       x.status.frameStamp.ringflowTimecode.high};
            ASSERT_TRUE(words[0] & ZAVSimTimecode::kReceived);
            const int64_t tc = static_cast<int64_t>(ZAVSimTimecode::CountFromWords(words, 30000, 1001));
            if (last >= 0) {
                lost += counter - static_cast<uint32_t>(last) - 1;
                EXPECT_EQ(tc - lastTc, static_cast<int64_t>(counter) - last);
            }
            // 8 channels of 32-bit samples; 1601 or 1602 of them a frame, as the cadence says.
            const uint32_t samples = x.status.audioTransferSize / 32;
            EXPECT_EQ(samples, ZAVSimAudioTone::SamplesOfFrame(counter, 30000, 1001));
            ASSERT_TRUE(samples == 1601 || samples == 1602);
            cadence[samples - 1601]++;
            // The caption packet: SMPTE 334, a CDP whose counter is the frame's.
            ASSERT_GT(x.status.ancField1Size, 7u);
            EXPECT_EQ(anc1[3], 0x61);
            EXPECT_EQ(anc1[4], 0x01);
            EXPECT_EQ((anc1[6] << 8) | anc1[7], 0x9669);
            EXPECT_EQ(static_cast<uint32_t>((anc1[11] << 8) | anc1[12]), counter & 0xFFFF);
            last = counter;
            lastTc = tc;
            ++frames;
            ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
        }
    }
    ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
    // 41 frames went by unread (the 40 skipped and the one before reading
    // resumed); the ring kept 8 of them.
    EXPECT_EQ(status.framesDropped - dropsAtPause, 41u - kRingFrames);
    EXPECT_EQ(lost, status.framesDropped);
    EXPECT_EQ(frames + status.framesDropped, status.framesProcessed + status.framesDropped - status.bufferLevel);
    // The cadence: two of 1601 and three of 1602 in every five frames.
    EXPECT_NEAR(static_cast<double>(cadence[0]) / (cadence[0] + cadence[1]), 0.4, 0.01);
    // Stop waits for field 0; the clock stands still, so the ring is still
    // stopping afterwards and is aborted.
    EXPECT_TRUE(f.card.RingflowStop(0));
    ASSERT_TRUE(f.card.RingflowGetStatus(0, status));
    EXPECT_EQ(status.state, 0u);
}

TEST(CardRingflow, PlayoutIsReadBackWithTimeCodesAndRepeatsWhenStarved) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(1, 0));  // playout on channel 2
    ASSERT_TRUE(f.card.RingflowInitForOutput(1, 6, 0, kOptRP188, 1));
    auto picture = [&](uint32_t n) {
        std::vector<uint8_t> v(f.frameBytes);
        ZAVSimPicture::Draw(f.raster, 4000 + n, v.data(), v.size());
        return v;
    };
    const uint32_t total = 50;
    uint32_t sent = 0;
    auto send = [&]() {
        std::vector<uint8_t> v = picture(sent);
        std::vector<int32_t> audio(1602 * 8, static_cast<int32_t>(sent));
        VRDRingflowTransferMsg x;
        x.SetVideoBuffer(v.data(), f.frameBytes);
        x.SetAudioBuffer(audio.data(), static_cast<uint32_t>(audio.size() * 4));
        x.userCookie = 0x5A000000u + sent;
        ZAVSimTimecode::Words(108000 + sent, 30000, 1001, 0, &x.rp188.dbb);
        if (!f.card.RingflowTransfer(1, x)) return false;
        ++sent;
        return true;
    };
    while (send()) {
    }
    EXPECT_EQ(sent, 6u);
    ASSERT_TRUE(f.card.RingflowStart(1));
    std::vector<uint8_t> back(f.frameBytes);
    std::vector<int32_t> audioBack(1602 * 8);
    uint64_t next = 0;
    for (int step = 0; step < 70; ++step) {
        ASSERT_TRUE(f.board->AdvanceFrames(1, 1));
        for (; next < f.board->PlayedCount(1); ++next) {
            zavsim::ZAVSimPlayedFrame p;
            uint32_t audioBytes = 0;
            ASSERT_TRUE(f.board->ReadPlayedFrame(1, next, &p, back.data(), back.size(), audioBack.data(),
                                                 static_cast<uint32_t>(audioBack.size() * 4), &audioBytes));
            if (next >= total) {
                EXPECT_EQ(p.repeat, 1u);
                EXPECT_EQ(p.cookie, 0x5A000000u + total - 1);
                continue;
            }
            ASSERT_EQ(p.repeat, 0u) << next;
            EXPECT_TRUE(back == picture(static_cast<uint32_t>(next))) << "frame " << next;
            EXPECT_EQ(ZAVSimTimecode::CountFromWords(p.rp188, 30000, 1001), 108000 + next);
            EXPECT_EQ(audioBack[0], static_cast<int32_t>(next));
        }
        while (sent < total && send()) {
        }
    }
    VRDRingflowStatusMsg status;
    ASSERT_TRUE(f.card.RingflowGetStatus(1, status));
    EXPECT_EQ(status.framesProcessed, total);
    EXPECT_EQ(status.framesDropped, 70u - total);
    // The frame stamp of the frame on the output carries its cookie.
    VRDFrameStampMsg stamp;
    ASSERT_TRUE(f.card.RingflowGetFrameStamp(1, status.activeFrame, stamp));
    EXPECT_EQ(stamp.currentUserCookie, 0x5A000000u + total - 1);
    EXPECT_TRUE(f.card.RingflowStop(1, true));
}

TEST(CardRingflow, TwoProcessesCaptureAndPlayOnOneBoard) {
    Fixture f(false);  // the board's own clock, shared by both processes
    ASSERT_TRUE(f.card.SetMode(0, 1));
    ASSERT_TRUE(f.card.SetMode(1, 0));
    const uint32_t frames = 20;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Capture input 1 until `frames` consecutive frames came.
        int code = 0;
        {
            CVRDCard card(0);
            std::vector<uint8_t> video(f.frameBytes);
            VRDRingflowTransferMsg x;
            x.SetVideoBuffer(video.data(), f.frameBytes);
            if (!card.IsOpen() || !card.SubscribeInputVerticalEvent(0) || !card.EnableInputInterrupt(0) ||
                !card.RingflowInitForInput(0, 30, 8, 0, 1) || !card.RingflowStart(0))
                code = 2;
            int64_t last = -1;
            uint32_t got = 0;
            for (int i = 0; code == 0 && got < frames && i < 400; ++i) {
                card.WaitForInputVerticalInterrupt(0);
                while (got < frames && card.RingflowTransfer(0, x)) {
                    uint32_t counter = 0;
                    if (!ZAVSimPicture::ReadCounter(f.raster, video.data(), video.size(), &counter) ||
                        (last >= 0 && counter != last + 1))
                        code = 3;
                    last = counter;
                    ++got;
                }
            }
            if (code == 0 && got < frames) code = 4;
            card.RingflowStop(0, true);
        }
        _exit(code);
    }
    // Meanwhile: play `frames` frames out of output 2 and read them back.
    ASSERT_TRUE(f.card.SubscribeOutputVerticalEvent(1));
    ASSERT_TRUE(f.card.EnableOutputInterrupt(1));
    ASSERT_TRUE(f.card.RingflowInitForOutput(1, 30, 8, 0, 1));
    std::vector<uint8_t> v(f.frameBytes);
    for (uint32_t n = 0; n < frames; ++n) {
        ZAVSimPicture::Draw(f.raster, 9000 + n, v.data(), v.size());
        VRDRingflowTransferMsg x;
        x.SetVideoBuffer(v.data(), f.frameBytes);
        ASSERT_TRUE(f.card.RingflowTransfer(1, x));
    }
    const uint64_t before = f.board->PlayedCount(1);
    ASSERT_TRUE(f.card.RingflowStart(1));
    for (int i = 0; i < 400 && f.board->PlayedCount(1) < before + frames; ++i) f.card.WaitForOutputVerticalInterrupt(1);
    std::vector<uint8_t> back(f.frameBytes);
    for (uint32_t n = 0; n < frames; ++n) {
        zavsim::ZAVSimPlayedFrame p;
        ASSERT_TRUE(f.board->ReadPlayedFrame(1, before + n, &p, back.data(), back.size(), nullptr, 0, nullptr));
        uint32_t counter = 0;
        ASSERT_TRUE(ZAVSimPicture::ReadCounter(f.raster, back.data(), back.size(), &counter));
        EXPECT_EQ(counter, 9000 + n);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 set-up, 3 gap in the captured frames, 4 too few frames";
    EXPECT_TRUE(f.card.RingflowStop(1, true));
}

// Two processes that set up rings on one board at the same moment: the free
// frames were found and then taken in two steps, so both could take the
// same frames, and each ring wrote over the other's pictures (a playout's
// frame read back "overwritten since" beside a capture started in another
// process). Each process sets up its ring, looks whether the other's shares
// a frame with it, and takes its own down again, many times over.
TEST(CardRingflow, RingsSetUpAtOnceByTwoProcessesNeverShareFrames) {
    Fixture f(false);
    ASSERT_TRUE(f.card.SetMode(0, 1));
    ASSERT_TRUE(f.card.SetMode(1, 1));
    // Rounds in which the other process's ring shared a frame with ours;
    // -1 when a ring could not be set up.
    auto rounds = [](CVRDCard& card, uint32_t mine, uint32_t other) {
        int shared = 0;
        for (int i = 0; i < 400; ++i) {
            if (!card.RingflowInitForInput(mine, kRingFrames, 0, 0, 1)) return -1;
            VRDRingflowStatusMsg own, theirs;
            if (card.RingflowGetStatus(mine, own) && card.RingflowGetStatus(other, theirs) && theirs.state != 0 &&
                own.startFrame <= theirs.endFrame && theirs.startFrame <= own.endFrame)
                ++shared;
            card.RingflowStop(mine, true);
        }
        return shared;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code;
        {
            CVRDCard card(0);
            const int shared = card.IsOpen() ? rounds(card, 0, 1) : -1;
            code = shared < 0 ? 2 : shared > 0 ? 1 : 0;
        }
        _exit(code);
    }
    const int shared = rounds(f.card, 1, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(shared, 0) << "rounds in which the other process's ring took frames of this one";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 the rings shared frames, 2 a ring could not be set up";
}

TEST(CardRingflow, FreeFramesAreCountedInFramesOfTheChannelsSize) {
    SimBoard sim(DEVICE_ID_TOLVAN4);
    CVRDCard card(0);
    ASSERT_TRUE(card.IsOpen());
    // UHD 10-bit RGB frames take several 8 MiB units each.
    ASSERT_TRUE(card.SetVideoFormat(VRD_FORMAT_4x1920x1080p_2997));
    ASSERT_TRUE(card.SetFrameBufferFormat(0, VRD_FBF_10BIT_RGB));
    VRDFrameGeometry geometry;
    VRDFrameBufferFormat format;
    ASSERT_TRUE(card.GetGeometryAndFormat(0, geometry, format));
    const uint32_t available = GetNumFrameBuffers(DEVICE_ID_TOLVAN4, geometry, format);
    ASSERT_LT(available, GetNumFrameBufferUnits(DEVICE_ID_TOLVAN4));
    uint32_t start = 0, end = 0;
    EXPECT_TRUE(card.RingflowFindFreeFrames(available, start, end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, available - 1);
    EXPECT_FALSE(card.RingflowFindFreeFrames(available + 1, start, end));
    EXPECT_FALSE(card.RingflowFindFreeFrames(0, start, end));
    // Rings in use are skipped: frames 0-2 taken, the next ring starts at 3.
    ASSERT_TRUE(card.RingflowInitCode(0, 0, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(card.RingflowFindFreeFrames(2, start, end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 4u);
    EXPECT_TRUE(card.RingflowAbortCode(0));
}

TEST(CardDMA, FramesMoveAndOutOfRangeTransfersAreRefused) {
    Fixture f;
    const uint32_t frame = f.card.GetFrameBufferBytes();
    ASSERT_GT(frame, 0u);
    std::vector<uint8_t> out(4096), in(4096);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(f.card.DMAWrite(1, 3, out.data(), 100, 4096, true));
    ASSERT_TRUE(f.card.DMARead(1, 3, in.data(), 100, 4096, true));
    EXPECT_EQ(in, out);
    // A frame sent by DMA and put on an output is read back from the board.
    ASSERT_TRUE(f.card.DMAWriteFrame(1, 5, out.data(), 4096, true));
    ASSERT_TRUE(f.card.SetOutputFrame(1, 5));
    std::vector<uint8_t> shown(4096);
    ASSERT_TRUE(f.board->ReadOutputFrame(1, frame, shown.data(), shown.size()));
    EXPECT_EQ(shown, out);
    std::vector<uint8_t> half(2048);
    ASSERT_TRUE(f.card.DMAWriteField(2, 4, 1, out.data(), 2048, true));
    ASSERT_TRUE(f.card.DMARead(2, 4, half.data(), frame / 2, 2048, true));
    EXPECT_TRUE(std::equal(half.begin(), half.end(), out.begin()));
    // A frame past card memory, or a count reaching past it, is refused.
    const uint32_t frames = static_cast<uint32_t>(f.board->Model().frameMemoryBytes / frame);
    EXPECT_FALSE(f.card.DMAWriteFrame(1, frames, out.data(), 16, true));
    EXPECT_FALSE(f.card.DMAWrite(1, frames - 1, out.data(), frame - 8, 16, true));
    // The DMA interrupt comes with a transfer.
    ASSERT_TRUE(f.card.SubscribeDMA1Event());
    ASSERT_TRUE(f.card.EnableInterrupt(eDMA1));
    ASSERT_TRUE(f.card.DMAReadFrame(1, 0, in.data(), 64, true));
    EXPECT_TRUE(f.card.WaitForDMA1Interrupt());
}

TEST(CardDMA, InputFramesShowTheLiveInput) {
    Fixture f;
    ASSERT_TRUE(f.card.SetMode(0, 1));
    ASSERT_TRUE(f.card.SetInputFrame(0, 2));
    std::vector<uint8_t> picture(f.frameBytes);
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(f.card.DMAReadFrame(1, 2, picture.data(), f.frameBytes, true));
    ASSERT_TRUE(ZAVSimPicture::ReadCounter(f.raster, picture.data(), picture.size(), &first));
    ASSERT_TRUE(f.board->AdvanceFrames(0, 3));
    ASSERT_TRUE(f.card.DMAReadFrame(1, 2, picture.data(), f.frameBytes, true));
    ASSERT_TRUE(ZAVSimPicture::ReadCounter(f.raster, picture.data(), picture.size(), &second));
    EXPECT_EQ(second, first + 3);
}

TEST(CardDMA, AudioGoesToItsSystemsBlockWithinRange) {
    Fixture f;  // Tolvan 4: audio base 0x37800000
    std::vector<uint8_t> data(1024, 0x5C), back(1024);
    ASSERT_TRUE(f.card.DMAWriteAudio(1, 0, data.data(), 0x100, 1024, true));
    // Audio system 1 owns the 8 MiB just below the base.
    ASSERT_TRUE(f.card.DMARead(1, 0, back.data(), 0x37000000 + 0x100, 1024, true));
    EXPECT_EQ(back, data);
    ASSERT_TRUE(f.card.DMAReadAudio(1, 0, back.data(), 0x100, 1024, true));
    EXPECT_EQ(back, data);
    uint32_t flag = 0;
    ASSERT_TRUE(f.card.ReadRegister(kVRegAudioDMA, flag));
    EXPECT_EQ(flag, 1u);
    // Audio system 8 is the last; beyond it, and past the end of a block, nothing moves.
    EXPECT_TRUE(f.card.DMAWriteAudio(1, 7, data.data(), 0x800000 - 1024, 1024, true));
    EXPECT_FALSE(f.card.DMAWriteAudio(1, 8, data.data(), 0, 1024, true));
    EXPECT_FALSE(f.card.DMAWriteAudio(1, 0, data.data(), 0x800000 - 1023, 1024, true));
    EXPECT_FALSE(f.card.DMAReadAudio(1, 0, back.data(), 0x900000, 4, true));
}

// Every frame a ring can be given lies below the audio area: audio written to
// all eight systems leaves the last offered frame as it was.
TEST(CardDMA, AudioNeverLandsInAFrameTheCardOffers) {
    SimBoard sim(DEVICE_ID_TOLVAN4);
    CVRDCard card(0);
    ASSERT_TRUE(card.IsOpen());
    ASSERT_TRUE(card.SetVideoFormat(VRD_FORMAT_1080i_5994));
    ASSERT_TRUE(card.SetFrameBufferFormat(0, VRD_FBF_8BIT_YCBCR));
    const uint32_t count = card.GetFrameBufferCount();
    ASSERT_GT(count, 0u);
    uint32_t start = 0, end = 0;
    ASSERT_TRUE(card.RingflowFindFreeFrames(count, start, end));
    const uint32_t frameBytes = card.GetFrameBufferBytes();
    std::vector<uint8_t> frame(frameBytes, 0xA5), audio(0x800000, 0x11), back(frameBytes);
    ASSERT_TRUE(card.DMAWriteFrame(1, end, frame.data(), frameBytes, true));
    for (uint32_t system = 0; system < 8; ++system)
        ASSERT_TRUE(card.DMAWriteAudio(1, system, audio.data(), 0, 0x800000, true)) << system;
    ASSERT_TRUE(card.DMAReadFrame(1, end, back.data(), frameBytes, true));
    EXPECT_TRUE(back == frame) << "audio overwrote frame " << end;
}

TEST(CardDMA, AudioNeedsAnAudioDMADevice) {
    SimBoard sim(DEVICE_ID_ONDRAXT);
    CVRDCard card(0);
    ASSERT_TRUE(card.IsOpen());
    std::vector<uint8_t> buffer(16, 0xEE);
    EXPECT_FALSE(card.DMAReadAudio(1, 0, buffer.data(), 0, 16, true));
    EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xEE));
    uint32_t flag = 0;
    ASSERT_TRUE(card.ReadRegister(kVRegAudioDMA, flag));
    EXPECT_EQ(flag, 0u);
}

TEST(CardInterrupts, CountsWaitsAndFieldWaits) {
    Fixture f;
    // Counts and event counts by channel and by type.
    ASSERT_TRUE(f.card.SetOutputVerticalEventCount(5, 2));
    uint32_t n = 0;
    ASSERT_TRUE(f.card.GetOutputVerticalEventCount(&n, 2));
    EXPECT_EQ(n, 5u);
    ASSERT_TRUE(f.card.GetInterruptEventCount(eOutput3, &n));
    EXPECT_EQ(n, 5u);
    EXPECT_FALSE(f.card.GetAudioInterruptCount(nullptr));
    EXPECT_FALSE(f.card.GetInput2VerticalEventCount(nullptr));
    // Without a subscription a wait times out.
    EXPECT_FALSE(f.card.WaitForOutputVerticalInterrupt(0));
    // Subscribed and enabled, a wait ends at the next field of the stepped clock.
    ASSERT_TRUE(f.card.SubscribeVerticalEvent());
    ASSERT_TRUE(f.card.EnableOutput1Interrupt());
    ASSERT_TRUE(f.board->AdvanceFrames(0, 1));
    EXPECT_TRUE(f.card.WaitForVerticalInterrupt());
    ASSERT_TRUE(f.card.GetVerticalEventCount(&n));
    EXPECT_EQ(n, 1u);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(f.card.GetVerticalInterruptCount(&a));
    ASSERT_TRUE(f.board->AdvanceFrames(0, 2));
    ASSERT_TRUE(f.card.GetOutputVerticalInterruptCount(&b, 0));
    EXPECT_EQ(b - a, 4u);  // two frames of two fields
    // Subscribing again restarts the event count.
    ASSERT_TRUE(f.card.UnsubscribeVerticalEvent());
    ASSERT_TRUE(f.card.SubscribeVerticalEvent());
    ASSERT_TRUE(f.card.GetVerticalEventCount(&n));
    EXPECT_EQ(n, 0u);
    // Field waits: the board is at field 0 after a whole number of frames, so
    // waiting for field 0 takes a second wait; neither comes on a stopped clock.
    EXPECT_FALSE(f.card.WaitForFieldID(0));
    uint32_t* first = &a;
    uint32_t* second = &b;
    EXPECT_TRUE(f.card.GetInterruptControls(first, second));
    uint32_t* none = nullptr;
    EXPECT_FALSE(f.card.GetInterruptControls(none, second));
    EXPECT_TRUE(f.card.EnableUartRxInterrupt());
    EXPECT_TRUE(f.card.DisableUart1RxInterrupt());
}

}  // namespace
