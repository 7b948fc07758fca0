// The capture-source plug-in in the test host: live input of the simulated
// board at 1080p 59.94 and UHD p50 on a stepped board clock, with frame
// counters, time stamps and audio checked, a format change, and unloading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "simboard/ZAVSimAudioTone.h"

using namespace wchost;

namespace {

constexpr int32_t kFormat1080p5994 = 24;  // VRD_FORMAT_1080p_5994_A
constexpr int32_t kFormat1080p50 = 23;    // VRD_FORMAT_1080p_5000_A
constexpr int32_t kFormatUHDp50 = 100;

struct Registered {
    SourcePlugin& plugin;
    std::string device, source;
    CaptureSink& sink;
    Registered(SourcePlugin& p, const std::string& d, const std::string& s, CaptureSink& k)
        : plugin(p), device(d), source(s), sink(k) {
        plugin.WCP_RegisterSourceChangedCallback(d.c_str(), s.c_str(), &CaptureSink::OnState, &sink);
        plugin.WCP_RegisterAudioDataArrivedCallback(d.c_str(), s.c_str(), &CaptureSink::OnAudio, &sink);
        plugin.WCP_RegisterVideoDataArrivedCallback(d.c_str(), s.c_str(), &CaptureSink::OnVideo, &sink);
    }
};

// Steps the board one frame at a time; each step's frame is delivered at
// once, so after k steps the source has delivered k frames.
void StepAndCollect(ZAVSimBoard& board, CaptureSink& sink, uint32_t channel, size_t frames) {
    const size_t start = sink.Frames();
    for (size_t k = 1; k <= frames; ++k) {
        ASSERT_TRUE(board.AdvanceFrames(channel, 1));
        ASSERT_TRUE(sink.WaitFor([&] { return sink.counters.size() >= start + k; })) << "frame " << k;
    }
}

// Frames one after another, each stamped from the board's frame time: one
// frame period (to the microsecond) after the one before.
void CheckContinuous(CaptureSink& sink, size_t from, size_t frames, double frameMicroseconds) {
    std::lock_guard<std::mutex> lock(sink.mutex);
    ASSERT_GE(sink.counters.size(), from + frames);
    for (size_t i = from + 1; i < from + frames; ++i) {
        ASSERT_GE(sink.counters[i], 0) << i;
        ASSERT_EQ(sink.counters[i], sink.counters[i - 1] + 1) << "missed frame at " << i;
        ASSERT_NEAR(static_cast<double>(sink.videoStamps[i] - sink.videoStamps[from]),
                    static_cast<double>(i - from) * frameMicroseconds, 1.0)
            << i;
    }
}

// Audio blocks of 1470 stereo samples, each stamped at its first 48 kHz
// sample (1600 a block), and the board's tone (500 Hz on channels 1-2)
// without a jump anywhere.
void CheckAudio(CaptureSink& sink, size_t videoFrames, double fps) {
    std::lock_guard<std::mutex> lock(sink.mutex);
    const double expectedBlocks = videoFrames * 48000.0 / fps / 1600.0;
    EXPECT_NEAR(static_cast<double>(sink.audioStamps.size()), expectedBlocks, 2.0);
    for (size_t i = 0; i < sink.audioStamps.size(); ++i)
        ASSERT_NEAR(static_cast<double>(sink.audioStamps[i]), i * 1600 * 1e6 / 48000, 1.0) << i;
    ASSERT_EQ(sink.audio.size(), sink.audioStamps.size() * 1470 * 2);
    int peak = 0;
    for (size_t i = 0; i < sink.audio.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(sink.audio[i])));
    ASSERT_GT(peak, 1000);
    // Largest step of a 500 Hz sine sampled at 44.1 kHz, with room for the
    // interpolator.
    const double limit = peak * 2 * M_PI * 500 / 44100 * 1.25 + 8;
    for (size_t i = 2; i < sink.audio.size(); i += 2) {
        ASSERT_LE(std::abs(sink.audio[i] - sink.audio[i - 2]), limit) << "left jump at " << i / 2;
        ASSERT_LE(std::abs(sink.audio[i + 1] - sink.audio[i - 1]), limit) << "right jump at " << i / 2;
    }
}

std::string StoreDeviceName() {
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    return scanner.GetDeviceInfo(0, info) ? DeviceNameFromIdentifier(info.name) : std::string();
}

}  // namespace

TEST(WCSourceCapture, LiveInput1080p5994ArrivesWholeAndInOrder) {
    Environment env("Tolvan4 serial=WCS00001");
    ASSERT_TRUE(env.ok);
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 0, static_cast<VRDVideoFormat>(kFormat1080p5994)));
    SourcePlugin plugin(WC_SOURCE_PLUGIN);
    ASSERT_TRUE(plugin.Ready()) << plugin.lib.Error();
    ASSERT_EQ(plugin.WCP_IntitializeLibrary(), 1);
    ASSERT_EQ(plugin.WCP_GetDeviceCount(), 1);
    const std::string device = plugin.DeviceId(0);
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(plugin.WCP_GetSourceCount(device.c_str()), 4);
    const std::string source = plugin.SourceId(device, 0);
    EXPECT_EQ(source, "SDI In 1");
    EXPECT_EQ(plugin.WCP_GetTimescaleTicksPerSec(), 1000000);
    CaptureSink sink;
    {
        Registered reg(plugin, device, source, sink);
        StepAndCollect(env.Board(), sink, 0, kRunFrames);
        ASSERT_FALSE(HasFailure());
        CheckContinuous(sink, 0, kRunFrames, 1e6 * 1001 / 60000);
        {
            std::lock_guard<std::mutex> lock(sink.mutex);
            EXPECT_EQ(sink.widths[0], 1920);
            EXPECT_EQ(sink.heights[0], 1080);
            EXPECT_EQ(sink.videoStamps[0], 0);
            ASSERT_FALSE(sink.states.empty());
            EXPECT_EQ(sink.states[0], kStateSaving);
        }
        CheckAudio(sink, kRunFrames, 60000.0 / 1001);
        EXPECT_EQ(sink.overlapping.load(), 0);

        // The input changes to 1080p 50: one 'kfor', then frames again from
        // time stamp 0.
        const size_t before = sink.Frames();
        ASSERT_TRUE(VRDSimPresentSDIInput(0, 0, static_cast<VRDVideoFormat>(kFormat1080p50)));
        ASSERT_TRUE(sink.WaitFor([&] {
            for (uint32_t s : sink.states)
                if (s == kStateFormatChange) return true;
            return false;
        }));
        const size_t afterChange = sink.Frames();
        StepAndCollect(env.Board(), sink, 0, 20);
        ASSERT_FALSE(HasFailure());
        std::lock_guard<std::mutex> lock(sink.mutex);
        EXPECT_EQ(afterChange, before);
        EXPECT_EQ(sink.videoStamps[afterChange], 0);
        EXPECT_EQ(sink.videoStamps[afterChange + 1], 20000);
        EXPECT_EQ(sink.states.back(), kStateSaving);
        size_t changes = 0;
        for (uint32_t s : sink.states) changes += s == kStateFormatChange;
        EXPECT_EQ(changes, 1u);
    }
    // A null source-changed registration with no context ends the loop; the
    // uninitialisation then stops everything and the library unloads.
    plugin.WCP_RegisterSourceChangedCallback(device.c_str(), source.c_str(), nullptr, nullptr);
    plugin.WCP_UninitializeLibrary();
}

TEST(WCSourceCapture, UhdP50FromFourInputsArrivesWholeAndInOrder) {
    Environment env("Tolvan4 serial=WCS00002");
    ASSERT_TRUE(env.ok);
    for (uint32_t input = 0; input < 4; ++input)
        ASSERT_TRUE(VRDSimPresentSDIInput(0, input, static_cast<VRDVideoFormat>(kFormat1080p50)));
    // Group 1 set to 4K capture with audio.
    const std::string name = StoreDeviceName();
    ASSERT_FALSE(name.empty());
    WriteDefaultSettings(DEVICE_ID_TOLVAN4, name, "WCS00002");
    {
        auto store = OpenSettingsStore(name, "WCS00002");
        int32_t one = 1;
        ASSERT_TRUE(store->SetValue(MakeFourKKey(name, 1).c_str(), &one, ZAVPersistence::kTypeInt32, 0));
        ASSERT_TRUE(store->SetValue(MakeFourKAudioKey(name, 1).c_str(), &one, ZAVPersistence::kTypeInt32, 0));
    }
    SourcePlugin plugin(WC_SOURCE_PLUGIN);
    ASSERT_TRUE(plugin.Ready());
    ASSERT_EQ(plugin.WCP_IntitializeLibrary(), 1);
    const std::string device = plugin.DeviceId(0);
    EXPECT_EQ(plugin.WCP_GetSourceCount(device.c_str()), 1);
    const std::string source = plugin.SourceId(device, 0);
    EXPECT_EQ(source, "4K ");
    CaptureSink sink;
    {
        Registered reg(plugin, device, source, sink);
        StepAndCollect(env.Board(), sink, 0, kRunFrames);
        ASSERT_FALSE(HasFailure());
        CheckContinuous(sink, 0, kRunFrames, 20000);
        {
            std::lock_guard<std::mutex> lock(sink.mutex);
            EXPECT_EQ(sink.widths[0], 3840);
            EXPECT_EQ(sink.heights[0], 2160);
        }
        CheckAudio(sink, kRunFrames, 50.0);
    }
    plugin.WCP_UninitializeLibrary();
}
