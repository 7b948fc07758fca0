// The capture source as a streaming host runs it: the board on its real
// clock, the host registering its callbacks a few seconds after
// initialising, each source's host callback stalling for a few frames once,
// twenty seconds of capture from three inputs (1080i 59.94, 720p 59.94,
// 1080p 25) and one input without a signal, then a disconnection and a
// connection. Frames are counted by the counter each picture carries.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDSimInputSignals.h"

using namespace wchost;

namespace {

struct Input {
    const char* source;
    int32_t format;   // 0: no signal
    double rate;      // frames per second
};

const Input kInputs[4] = {
    {"SDI In 1", 2, 30000.0 / 1001},  // 1080i 59.94: one picture a frame
    {"SDI In 2", 4, 60000.0 / 1001},  // 720p 59.94
    {"SDI In 3", 10, 25.0},           // 1080p 25
    {"SDI In 4", 0, 0.0},
};

constexpr int kRunSeconds = 20;
constexpr double kBlockMicroseconds = 1600 * 1e6 / 48000;  // one audio block
constexpr double kSampleMicroseconds = 1e6 / 48000 + 1;     // one 48 kHz sample, rounded

int64_t NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CheckLiveSource(const Input& in, CaptureSink& sink, int64_t tickAtListen, int64_t tickAtEnd) {
    SCOPED_TRACE(in.source);
    std::lock_guard<std::mutex> lock(sink.mutex);
    ASSERT_FALSE(sink.counters.empty());
    const double period = 1e6 / in.rate;
    // Live from the first frame: the host registered seconds after the
    // rings had filled, yet what it gets first is the frame being captured
    // as it registered or a later one, never one that waited in the ring.
    // (Counted from the board's frame at the registration, not at the
    // delivery: on a loaded machine the source's thread may be held off
    // the processor for frames between taking a frame and delivering it,
    // and every frame from the first on must come all the same.)
    EXPECT_GE(sink.counters[0], tickAtListen) << "first frame delivered is from before the host listened";
    // Every frame from there on, through the stall; stamped at its own time.
    const int64_t c0 = sink.counters[0];
    for (size_t i = 1; i < sink.counters.size(); ++i)
        ASSERT_EQ(sink.counters[i], sink.counters[i - 1] + 1) << "gap at picture " << i;
    for (size_t i = 0; i < sink.counters.size(); ++i)
        ASSERT_NEAR(static_cast<double>(sink.videoStamps[i]), (sink.counters[i] - c0) * period, 1.0) << i;
    // The format's rate over the run, by the host's clock.
    const int64_t windowEnd = sink.hostMicroseconds[0] + kRunSeconds * 1000000LL;
    size_t inWindow = 0;
    while (inWindow < sink.hostMicroseconds.size() && sink.hostMicroseconds[inWindow] <= windowEnd) ++inWindow;
    const double expected = kRunSeconds * in.rate;
    EXPECT_NEAR(static_cast<double>(inWindow), expected, expected * 0.005 + 1) << "frames in " << kRunSeconds << " s";
    EXPECT_LE(tickAtEnd - sink.counters.back(), 3) << "the source fell behind";
    // Sound and picture together: the sound delivered with each picture ends
    // within that picture's frame (to a 48 kHz sample: the board starts a
    // frame's sound at the sample on or before the frame's time).
    ASSERT_FALSE(sink.audioStamps.empty());
    for (size_t k = 0; k < sink.audioStamps.size(); ++k) {
        const size_t before = sink.framesBeforeAudio[k];
        ASSERT_GE(before, 1u);
        const double end = static_cast<double>(sink.audioStamps[k]) + kBlockMicroseconds;
        const double picture = static_cast<double>(sink.videoStamps[before - 1]);
        ASSERT_GT(end, picture - kSampleMicroseconds) << "audio block " << k;
        ASSERT_LE(end, picture + period + kSampleMicroseconds) << "audio block " << k;
        ASSERT_NEAR(static_cast<double>(sink.audioStamps[k]), k * kBlockMicroseconds, 1.0) << k;
    }
    // No sample lost: the board's 500 Hz tone runs on without a jump.
    int peak = 0;
    for (size_t i = 0; i < sink.audio.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(sink.audio[i])));
    ASSERT_GT(peak, 1000);
    const double limit = peak * 2 * M_PI * 500 / 44100 * 1.25 + 8;
    for (size_t i = 2; i < sink.audio.size(); i += 2)
        ASSERT_LE(std::abs(sink.audio[i] - sink.audio[i - 2]), limit) << "jump at sample " << i / 2;
    EXPECT_EQ(sink.states, std::vector<uint32_t>{kStateSaving});
    EXPECT_EQ(sink.overlapping.load(), 0);
}

}  // namespace

TEST(WCSourceRealClock, AHostGetsLiveFramesAtTheirRateWithSoundAndPictureTogether) {
    CaptureSink sinks[4];  // outlive the plug-in's threads
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    ZAVSimBoard& board = env.Board();
    ASSERT_TRUE(board.SetClockControlled(false));
    for (uint32_t i = 0; i < 4; ++i) {
        if (!kInputs[i].format) continue;
        ASSERT_TRUE(VRDSimPresentSDIInput(0, i, static_cast<VRDVideoFormat>(kInputs[i].format)));
    }
    SourcePlugin plugin(WC_SOURCE_PLUGIN);
    ASSERT_TRUE(plugin.Ready());
    ASSERT_EQ(plugin.WCP_IntitializeLibrary(), 1);
    const std::string device = plugin.DeviceId(0);
    // The input without signal shows its test pattern in its channel's format.
    ASSERT_TRUE(CVRDCard(0).SetVideoFormat(static_cast<VRDVideoFormat>(10), false, false, 3));

    // The host comes a few seconds later; each callback stalls once, two
    // seconds in, for about six frames of the fastest input.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int64_t ticksAtListen[4];
    for (uint32_t i = 0; i < 4; ++i) {
        CaptureSink& s = sinks[i];
        ticksAtListen[i] = CurrentFrameTick(board, i);
        s.keepFrames = false;
        s.board = &board;
        s.channel = i;
        if (kInputs[i].format) {
            s.stallAt = static_cast<size_t>(2 * kInputs[i].rate);
            s.stallMs = 100;
        }
        const char* id = kInputs[i].source;
        plugin.WCP_RegisterSourceChangedCallback(device.c_str(), id, &CaptureSink::OnState, &s);
        plugin.WCP_RegisterAudioDataArrivedCallback(device.c_str(), id, &CaptureSink::OnAudio, &s);
        plugin.WCP_RegisterVideoDataArrivedCallback(device.c_str(), id, &CaptureSink::OnVideo, &s);
    }
    const int64_t registered = NowMicroseconds();
    std::this_thread::sleep_for(std::chrono::seconds(kRunSeconds + 1));
    int64_t ticks[4];
    for (uint32_t i = 0; i < 4; ++i) ticks[i] = CurrentFrameTick(board, i);

    // Disconnected: nothing more arrives. Connected: live frames again, on a
    // new time line.
    plugin.WCP_DisconnectDevice(device.c_str());
    size_t before[4], statesBefore[4];
    for (uint32_t i = 0; i < 4; ++i) {
        before[i] = sinks[i].Frames();
        statesBefore[i] = sinks[i].StatesSeen();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(sinks[i].Frames(), before[i]) << kInputs[i].source;
    int64_t ticksAtConnect[4];
    for (uint32_t i = 0; i < 4; ++i) ticksAtConnect[i] = CurrentFrameTick(board, i);
    ASSERT_EQ(plugin.WCP_ConnectDevice(device.c_str()), 1);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(sinks[i].WaitFor([&] { return sinks[i].counters.size() >= before[i] + 5; }, 5000))
            << kInputs[i].source << " delivers again";
    plugin.WCP_UninitializeLibrary();

    for (uint32_t i = 0; i < 4; ++i) {
        CaptureSink& s = sinks[i];
        if (!kInputs[i].format) continue;
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.counters.size() > before[i]) {
            EXPECT_EQ(s.videoStamps[before[i]], 0) << kInputs[i].source;
            EXPECT_GE(s.counters[before[i]], ticksAtConnect[i]) << kInputs[i].source << ": a frame from before";
        }
        // Only the run itself is checked for rate and continuity.
        s.counters.resize(before[i]);
        s.videoStamps.resize(before[i]);
        s.ticksAtDelivery.resize(before[i]);
        s.hostMicroseconds.resize(before[i]);
        size_t blocks = 0;
        while (blocks < s.framesBeforeAudio.size() && s.framesBeforeAudio[blocks] <= before[i]) ++blocks;
        s.audioStamps.resize(blocks);
        s.framesBeforeAudio.resize(blocks);
        s.audio.resize(blocks * 1470 * 2);
        s.states.resize(statesBefore[i]);
    }
    for (uint32_t i = 0; i < 3; ++i) CheckLiveSource(kInputs[i], sinks[i], ticksAtListen[i], ticks[i]);

    // The input without signal: told once, pictures stamped on and on.
    CaptureSink& none = sinks[3];
    std::lock_guard<std::mutex> lock(none.mutex);
    ASSERT_EQ(statesBefore[3], 1u);
    EXPECT_EQ(none.states.front(), kStateUnknown);
    ASSERT_GE(none.videoStamps.size(), 50u);
    for (size_t i = 1; i < before[3]; ++i) ASSERT_GT(none.videoStamps[i], none.videoStamps[i - 1]) << i;
    EXPECT_GT(none.videoStamps[before[3] - 1] - none.videoStamps[0], (kRunSeconds - 2) * 1000000LL);
    EXPECT_LT(none.hostMicroseconds[0] - registered, 1000000) << "the first pattern came late";
}
