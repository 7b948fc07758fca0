// A capture source without a signal and one whose channel audio is off.
#include <gtest/gtest.h>

#include "base/common/ZAVTestPatternGen.h"
#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDSimInputSignals.h"

using namespace wchost;

// A source without signal tells the host so ('kunn', once) and delivers the
// test pattern in the channel's format with stamps that move on; when a
// signal arrives it reports the reconfiguration and the signal.
TEST(WCSourceSignal, NoSignalIsReportedAndItsTestPatternsMoveOn) {
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    SourcePlugin p(WC_SOURCE_PLUGIN);
    ASSERT_EQ(p.WCP_IntitializeLibrary(), 1);
    const std::string device = p.DeviceId(0);
    // Channel 2 has a format but its input (SDI In 2) no signal.
    CVRDCard card(0);
    ASSERT_TRUE(card.SetVideoFormat(static_cast<VRDVideoFormat>(10), false, false, 1));
    CaptureSink sink;
    p.WCP_RegisterSourceChangedCallback(device.c_str(), "SDI In 2", &CaptureSink::OnState, &sink);
    p.WCP_RegisterAudioDataArrivedCallback(device.c_str(), "SDI In 2", &CaptureSink::OnAudio, &sink);
    p.WCP_RegisterVideoDataArrivedCallback(device.c_str(), "SDI In 2", &CaptureSink::OnVideo, &sink);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.counters.size() >= 4; }));
    {
        std::lock_guard<std::mutex> lock(sink.mutex);
        EXPECT_EQ(sink.videoStamps[0], 0);
        for (size_t i = 0; i < sink.counters.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(sink.videoStamps[i], sink.videoStamps[i - 1]) << i;
            }
            EXPECT_EQ(sink.counters[i], -1);  // no bar code: not live input
            EXPECT_EQ(sink.widths[i], 1920);
        }
        std::vector<uint8_t> pattern;
        ZAVTestPatternGen generator;
        ASSERT_TRUE(generator.DrawTestPattern(1, 1920, 1080, 2, pattern));
        EXPECT_TRUE(sink.lastFrame == pattern);
        EXPECT_EQ(sink.states, std::vector<uint32_t>{kStateUnknown});
        EXPECT_TRUE(sink.audioStamps.empty());
    }
    // The signal arrives: reconfigured, then capturing.
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 1, static_cast<VRDVideoFormat>(10)));
    ASSERT_TRUE(sink.WaitFor([&] { return sink.states.size() >= 3; }));
    p.WCP_UninitializeLibrary();
    std::lock_guard<std::mutex> lock(sink.mutex);
    EXPECT_EQ(sink.states, (std::vector<uint32_t>{kStateUnknown, kStateFormatChange, kStateSaving}));
}

TEST(WCSourceSignal, ChannelAudioOffDeliversVideoOnly) {
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 0, static_cast<VRDVideoFormat>(8)));  // 1080p 29.97
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
    const std::string name = DeviceNameFromIdentifier(info.name);
    WriteDefaultSettings(DEVICE_ID_TOLVAN4, name, "");
    {
        auto store = OpenSettingsStore(name, "");
        int32_t off = 0;
        ASSERT_TRUE(store->SetValue(MakeChannelAudioKey(name, 1).c_str(), &off, ZAVPersistence::kTypeInt32, 0));
    }
    SourcePlugin p(WC_SOURCE_PLUGIN);
    ASSERT_EQ(p.WCP_IntitializeLibrary(), 1);
    const std::string device = p.DeviceId(0);
    CaptureSink sink;
    p.WCP_RegisterAudioDataArrivedCallback(device.c_str(), "SDI In 1", &CaptureSink::OnAudio, &sink);
    p.WCP_RegisterVideoDataArrivedCallback(device.c_str(), "SDI In 1", &CaptureSink::OnVideo, &sink);
    for (size_t k = 1; k <= 40; ++k) {
        ASSERT_TRUE(env.Board().AdvanceFrames(0, 1));
        if (k > 1) {
            ASSERT_TRUE(sink.WaitFor([&] { return sink.counters.size() >= k - 1; }));
        }
    }
    p.WCP_UninitializeLibrary();
    std::lock_guard<std::mutex> lock(sink.mutex);
    EXPECT_GE(sink.counters.size(), 39u);
    // Time stamps at 29.97: n x 33366.7 microseconds, from the board's frame times.
    for (size_t i = 0; i < sink.counters.size(); ++i)
        EXPECT_NEAR(static_cast<double>(sink.videoStamps[i]), i * 1e6 * 1001 / 30000, 1.0) << i;
    EXPECT_TRUE(sink.audioStamps.empty());
}
