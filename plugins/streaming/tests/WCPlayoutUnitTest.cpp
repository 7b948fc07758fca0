// The output and capture objects on their own: 1000/1001 compensation,
// audio cut per frame, the 4K format table and frame durations, the queue
// limits, refusal of short host frames, and board claims shared by the
// sources of one board.
#include <gtest/gtest.h>

#include "base/system/ZAVProcess.h"
#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/wcoutput/VRDWirecastOutput.h"
#include "plugins/streaming/wcsource/VRDWirecastFrameGrabber.h"
#include "plugins/streaming/zwccommon/ZWCBoardClaims.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"

using namespace wchost;

// At 30000/1001 frames per second, 1001 frames of a nominal 30 fps count last as long as 1000 real
// ones, so one frame per 1001 is dropped. Below 3000 there is room for two drops, the first at
// 1001; frame 0 is kept.
TEST(WCPlayoutUnit, FrameNeededSkipsOneInAThousandAtFractionalRates) {
    int skipped = 0, first = -1;
    for (int64_t n = 0; n < 3000; ++n)
        if (VRDWirecastOutput::FrameNeeded(8, n) == 0) {  // 1080p 29.97
            ++skipped;
            if (first < 0) first = static_cast<int>(n);
        }
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(first, 1001);
    for (int64_t n = 0; n < 3000; ++n) ASSERT_EQ(VRDWirecastOutput::FrameNeeded(10, n), 1);  // 1080p 25
    int32_t r = 0, s = 0;
    VRDWirecastOutput::FrameRateOfFormat(101, r, s);
    EXPECT_EQ(r, 60000);
    EXPECT_EQ(s, 1001);
    // r and s still hold 60000 and 1001 from the call before, so the zeros prove that an unknown
    // format overwrites both results and does not leave them as they were.
    VRDWirecastOutput::FrameRateOfFormat(0, r, s);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(s, 0);
}

// One frame at 30000/1001 lasts 48000 * 1001 / 30000 = 1601.6 samples, so the cut must alternate
// between 1601 and 1602. Five frames make exactly 8008, for instance three of 1602 and two of
// 1601; rounding each frame alone would drift from the video.
TEST(WCPlayoutUnit, AudioIsCutToEachFramesSampleCount) {
    const ZAVTimeBase ntsc(30000, 1001);
    int64_t total = 0;
    for (int64_t n = 0; n < 5; ++n) {
        const int64_t k = VRDWirecastOutput::SamplesForFrame(ntsc, n);
        EXPECT_TRUE(k == 1601 || k == 1602) << k;
        total += k;
    }
    EXPECT_EQ(total, 8008);
    EXPECT_EQ(VRDWirecastOutput::SamplesForFrame(ZAVTimeBase(25000, 1000), 7), 1920);
    // A negative frame number is treated as frame 0.
    EXPECT_EQ(VRDWirecastOutput::SamplesForFrame(ntsc, -3), VRDWirecastOutput::SamplesForFrame(ntsc, 0));
}

TEST(WCPlayoutUnit, FourKFormatsAndFrameDurations) {
    EXPECT_EQ(VRDWirecastFrameGrabber::QuadFormatFor(23), 100);
    EXPECT_EQ(VRDWirecastFrameGrabber::QuadFormatFor(18), 100);
    EXPECT_EQ(VRDWirecastFrameGrabber::QuadFormatFor(24), 101);
    EXPECT_EQ(VRDWirecastFrameGrabber::QuadFormatFor(16), 87);
    // 2K psf 25 makes the 25 fps 4K psf format.
    EXPECT_EQ(VRDWirecastFrameGrabber::QuadFormatFor(27), 88);
    // Zero means that the format has no 4K counterpart.
    EXPECT_EQ(VRDWirecastFrameGrabber::QuadFormatFor(2), 0);
    // Durations are truncated, not rounded: 1001 / 30000 s is 33366.67 microseconds and gives
    // 33366. An unknown format such as 99 falls back to this same value.
    EXPECT_EQ(VRDWirecastFrameGrabber::FrameDurationMicroseconds(4), 33366);
    EXPECT_EQ(VRDWirecastFrameGrabber::FrameDurationMicroseconds(2), 16683);
    EXPECT_EQ(VRDWirecastFrameGrabber::FrameDurationMicroseconds(7), 41708);
    EXPECT_EQ(VRDWirecastFrameGrabber::FrameDurationMicroseconds(99), 33366);
}

// Walks one output through its states: open but not connected, connected, disconnected, connected
// again and shut down. Frames are refused before connecting, and disconnecting must empty both
// queues.
TEST(WCPlayoutUnit, QueuesKeepTheNewestAndRefuseShortFrames) {
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
    const std::string name = DeviceNameFromIdentifier(info.name);
    WriteDefaultSettings(DEVICE_ID_TOLVAN4, name, "");
    VRDWirecastOutput out(name, 0, 0, "test", true, "output", false);
    out.OpenCard();
    ASSERT_TRUE(out.IsCardOpen());
    std::vector<uint8_t> pixels(720 * 2 * 486, 0x80);
    WCHostVideoFrame frame{kWCPixelCodeUYVY, 720, 486, 1440, 0, 0, 0, pixels.data(),
                           static_cast<int32_t>(pixels.size()), 0};
    EXPECT_FALSE(out.DeliverVideo(&frame));  // not connected
    out.Connect();
    // Fewer bytes than rows times row bytes: refused.
    frame.byteLength = 1440 * 486 - 1;
    EXPECT_FALSE(out.DeliverVideo(&frame));
    // The length is made right again, so the null pointer is the only reason left to refuse the
    // frame.
    frame.pixels = nullptr;
    frame.byteLength = static_cast<int32_t>(pixels.size());
    EXPECT_FALSE(out.DeliverVideo(&frame));
    frame.pixels = pixels.data();
    EXPECT_EQ(out.QueuedVideo(), 0u);
    // The queue holds at most 21 items; with at least 10 queued the thread
    // starts the ring and may take some, so count what it keeps.
    for (int i = 0; i < 9; ++i) {
        frame.timeStamp = i * 1000;
        EXPECT_TRUE(out.DeliverVideo(&frame));
    }
    // The exact count holds because nine frames stay under the ten that start the ring, so the
    // thread has taken none.
    EXPECT_EQ(out.QueuedVideo(), 9u);
    std::vector<int16_t> samples(1920 * 2);
    WCHostAudioBuffer audio{kWCSampleCodePCM, 48000, 2, 16, 0, 0, static_cast<int32_t>(samples.size() * 2),
                            samples.data()};
    // All 30 deliveries report success although only 21 buffers remain: a full queue gives up an
    // item and does not refuse the new one.
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(out.DeliverAudio(&audio));
    EXPECT_EQ(out.QueuedAudio(), 21u);
    audio.byteLength = 0;
    EXPECT_FALSE(out.DeliverAudio(&audio));
    out.Disconnect();
    EXPECT_EQ(out.QueuedVideo(), 0u);
    EXPECT_EQ(out.QueuedAudio(), 0u);
    EXPECT_FALSE(out.IsConnected());
    // Connect and disconnect again: the thread restarts and stops cleanly.
    out.Connect();
    EXPECT_TRUE(out.IsConnected());
    out.Disconnect();
    out.Shutdown();
    EXPECT_FALSE(out.IsCardOpen());
}

// Claims on a board are counted per process, so the board must be released when its last source
// stops and not when the first one does.
TEST(WCPlayoutUnit, TwoSourcesOfOneBoardShareTheClaim) {
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
    const std::string name = DeviceNameFromIdentifier(info.name);
    WriteDefaultSettings(DEVICE_ID_TOLVAN4, name, "");
    CVRDCard card(0);
    // Asks the board anew on each call, through a card of the test's own, so the checks see the
    // owner recorded on the board and not a source's view of it.
    auto owner = [&] {
        uint32_t code = 0;
        int32_t pid = 0;
        card.GetBoardOwner(code, pid);
        return std::make_pair(code, pid);
    };
    const auto me = std::make_pair(kWirecastAppCode, static_cast<int32_t>(ZAVProcess::GetCurrentPid()));
    {
        VRDWirecastFrameGrabber a(name, 0, 0, "sdi1", false), b(name, 0, 1, "sdi2", false);
        a.StartSource();
        b.StartSource();
        ASSERT_TRUE(a.IsStarted());
        ASSERT_TRUE(b.IsStarted());
        EXPECT_EQ(owner(), me);
        a.StopSource();
        // The other source still runs: the board stays claimed by this process.
        EXPECT_EQ(owner(), me);
        b.StopSource();
        // Only the application code is compared, since all that matters after the last stop is
        // that this application no longer owns the board.
        EXPECT_NE(owner().first, kWirecastAppCode);
        EXPECT_EQ(ZWCBoardClaims::Users(0), 0u);
    }
}
