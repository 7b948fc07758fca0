// The capture source as a host meets it, on a stepped board clock so that
// every frame is accounted for: frames that waited in the ring before the
// host listened are not delivered, a host that was late gets every waiting
// frame at once, frames lost to a full ring show in the video stamps while
// the audio is filled and keeps time, a disconnected device delivers again
// after it is connected, initialisation does not pause, and the capture
// threads ask for real-time scheduling.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <thread>

#include "plugins/streaming/tests/ThreadSleepLog.h"
#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDSimInputSignals.h"

using namespace wchost;

namespace {

constexpr int32_t kFormat720p5994 = 4;
constexpr int32_t kFormat720p50 = 17;

struct Rig {
    explicit Rig(const char* config) : env(config), plugin(WC_SOURCE_PLUGIN) {}
    // Signals of `format` at the SDI inputs, then the plug-in initialised.
    bool Start(int32_t format, std::initializer_list<uint32_t> inputs = {0}) {
        if (!env.ok || !plugin.Ready()) return false;
        for (uint32_t input : inputs)
            if (!VRDSimPresentSDIInput(0, input, static_cast<VRDVideoFormat>(format))) return false;
        if (plugin.WCP_IntitializeLibrary() != 1) return false;
        device = plugin.DeviceId(0);
        return !device.empty();
    }
    // Registers the callbacks of `source` (state first, video last, as a
    // host does; a host may want only the pictures or only the sound) and
    // waits until the source has told its first state: from then on it looks
    // at its ring.
    enum Wants { kVideoAndAudio, kVideoOnly, kAudioOnly };
    bool Listen(const std::string& source, CaptureSink& sink, uint32_t channel, Wants wants = kVideoAndAudio) {
        sink.board = &env.Board();
        sink.channel = channel;
        plugin.WCP_RegisterSourceChangedCallback(device.c_str(), source.c_str(), &CaptureSink::OnState, &sink);
        if (wants != kVideoOnly)
            plugin.WCP_RegisterAudioDataArrivedCallback(device.c_str(), source.c_str(), &CaptureSink::OnAudio, &sink);
        if (wants != kAudioOnly)
            plugin.WCP_RegisterVideoDataArrivedCallback(device.c_str(), source.c_str(), &CaptureSink::OnVideo, &sink);
        return sink.WaitFor([&] { return !sink.states.empty(); });
    }
    ~Rig() {
        if (plugin.Ready()) plugin.WCP_UninitializeLibrary();
    }
    Environment env;
    SourcePlugin plugin;
    std::string device;
};

// Steps one frame and waits for its delivery.
::testing::AssertionResult StepOne(ZAVSimBoard& board, CaptureSink& sink, uint32_t channel) {
    const size_t before = sink.Frames();
    if (!board.AdvanceFrames(channel, 1)) return ::testing::AssertionFailure() << "clock did not move";
    if (!sink.WaitFor([&] { return sink.counters.size() > before; }))
        return ::testing::AssertionFailure() << "no frame after " << before;
    return ::testing::AssertionSuccess();
}

// Nothing more arrives for a while (the clock stands still).
bool StaysAt(CaptureSink& sink, size_t frames) {
    return !sink.WaitFor([&] { return sink.counters.size() > frames; }, 300);
}

}  // namespace

TEST(WCSourceLive, FramesThatWaitedBeforeTheHostListenedAreNotDelivered) {
    CaptureSink first, second;  // outlive the plug-in's threads
    Rig rig("Tolvan4");
    ASSERT_TRUE(rig.Start(kFormat720p5994, {0, 1}));
    ZAVSimBoard& board = rig.env.Board();

    // Three frames wait in the first source's ring when its host comes: only
    // the one captured at this very frame is live.
    ASSERT_TRUE(board.AdvanceFrames(0, 3));
    ASSERT_TRUE(rig.Listen("SDI In 1", first, 0));
    ASSERT_TRUE(first.WaitFor([&] { return !first.counters.empty(); }));
    EXPECT_TRUE(StaysAt(first, 1));
    {
        std::lock_guard<std::mutex> lock(first.mutex);
        EXPECT_EQ(first.counters[0], CurrentFrameTick(board, 0));
        EXPECT_LE(first.ticksAtDelivery[0] - first.counters[0], 1) << "at most one frame old";
        EXPECT_EQ(first.videoStamps[0], 0);
    }
    ASSERT_TRUE(StepOne(board, first, 0));

    // The second source's ring filled long ago (its newest frame is 30
    // frames old): nothing until the next frame, which comes live.
    ASSERT_TRUE(board.AdvanceFrames(0, 30));
    ASSERT_TRUE(rig.Listen("SDI In 2", second, 1));
    EXPECT_TRUE(StaysAt(second, 0));
    ASSERT_TRUE(StepOne(board, second, 1));
    std::lock_guard<std::mutex> lock(second.mutex);
    EXPECT_EQ(second.counters[0], CurrentFrameTick(board, 1));
    EXPECT_EQ(second.videoStamps[0], 0);
}

TEST(WCSourceLive, ALateHostGetsEveryWaitingFrameAtOnce) {
    CaptureSink sink;  // outlives the plug-in's threads
    Rig rig("Tolvan4");
    ASSERT_TRUE(rig.Start(kFormat720p5994));
    ZAVSimBoard& board = rig.env.Board();
    ASSERT_TRUE(rig.Listen("SDI In 1", sink, 0));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(StepOne(board, sink, 0));
    // Six frames pile up while the host is busy; they come in one go, with
    // no further frame needed to push them out.
    ASSERT_TRUE(board.AdvanceFrames(0, 6));
    ASSERT_TRUE(sink.WaitFor([&] { return sink.counters.size() >= 9; })) << sink.Frames();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(StepOne(board, sink, 0));
    EXPECT_TRUE(StaysAt(sink, 14));
    std::lock_guard<std::mutex> lock(sink.mutex);
    for (size_t i = 1; i < sink.counters.size(); ++i) {
        ASSERT_EQ(sink.counters[i], sink.counters[i - 1] + 1) << i;
        EXPECT_NEAR(static_cast<double>(sink.videoStamps[i]), i * 1e6 * 1001 / 60000, 1.0) << i;
    }
    EXPECT_EQ(sink.counters.back(), CurrentFrameTick(board, 0)) << "nothing left waiting";
}

// A host that registers only the pictures gets every live frame, in order
// and stamped at the board's frame times, and hears the source's state; one
// that registers only the sound gets its blocks. Before, the source waited
// for both callbacks and gave either host nothing at all.
TEST(WCSourceLive, AVideoOnlyOrAudioOnlyHostIsServed) {
    CaptureSink pictures, sound;  // outlive the plug-in's threads
    Rig rig("Tolvan4");
    ASSERT_TRUE(rig.Start(kFormat720p5994, {0, 1}));
    ZAVSimBoard& board = rig.env.Board();
    ASSERT_TRUE(rig.Listen("SDI In 1", pictures, 0, Rig::kVideoOnly));
    ASSERT_TRUE(rig.Listen("SDI In 2", sound, 1, Rig::kAudioOnly));
    // One clock drives both inputs: 30 frames of 800.8 samples at 48 kHz
    // make 15 blocks of 1600 for the second source.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(StepOne(board, pictures, 0));
    EXPECT_TRUE(StaysAt(pictures, 30));
    ASSERT_TRUE(sound.WaitFor([&] { return sound.audioStamps.size() >= 14; })) << sound.audioStamps.size();
    {
        std::lock_guard<std::mutex> lock(pictures.mutex);
        ASSERT_EQ(pictures.counters.size(), 30u);
        for (size_t i = 1; i < pictures.counters.size(); ++i) {
            ASSERT_EQ(pictures.counters[i], pictures.counters[i - 1] + 1) << i;
            EXPECT_NEAR(static_cast<double>(pictures.videoStamps[i]), i * 1e6 * 1001 / 60000, 1.0) << i;
        }
        EXPECT_EQ(pictures.counters.back(), CurrentFrameTick(board, 0));
        EXPECT_EQ(pictures.states, std::vector<uint32_t>{kStateSaving});
        EXPECT_TRUE(pictures.audioStamps.empty());
    }
    std::lock_guard<std::mutex> lock(sound.mutex);
    EXPECT_TRUE(sound.counters.empty());
    EXPECT_EQ(sound.states, std::vector<uint32_t>{kStateSaving});
    for (size_t k = 0; k < sound.audioStamps.size(); ++k)
        EXPECT_NEAR(static_cast<double>(sound.audioStamps[k]), k * 1600 * 1e6 / 48000, 1.0) << k;
    EXPECT_EQ(sound.audio.size(), sound.audioStamps.size() * 1470 * 2);
}

TEST(WCSourceLive, FramesLostToAFullRingShowInTheStampsAndTheAudioKeepsTime) {
    CaptureSink sink;  // outlives the plug-in's threads
    Rig rig("Tolvan4");
    ASSERT_TRUE(rig.Start(kFormat720p50));
    ZAVSimBoard& board = rig.env.Board();
    sink.keepFrames = false;
    ASSERT_TRUE(rig.Listen("SDI In 1", sink, 0));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(StepOne(board, sink, 0));
    // Fifteen frames while the ring holds ten: five are lost on the board.
    ASSERT_TRUE(board.AdvanceFrames(0, 15));
    ASSERT_TRUE(sink.WaitFor([&] { return sink.counters.size() >= 30; })) << sink.Frames();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(StepOne(board, sink, 0));
    ASSERT_TRUE(StaysAt(sink, 70));

    std::lock_guard<std::mutex> lock(sink.mutex);
    // Every picture is stamped at its own board time, so the loss shows as
    // one gap of six frame periods.
    const int64_t c0 = sink.counters[0];
    size_t gaps = 0;
    for (size_t i = 0; i < sink.counters.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(sink.videoStamps[i]), (sink.counters[i] - c0) * 20000.0, 1.0) << i;
        if (i > 0 && sink.counters[i] != sink.counters[i - 1] + 1) {
            ++gaps;
            EXPECT_EQ(sink.counters[i] - sink.counters[i - 1], 6) << i;
        }
    }
    EXPECT_EQ(gaps, 1u);
    // The sound of the lost frames is silence of their length: the blocks
    // follow one another, and the sound delivered reaches as far as the
    // pictures delivered (to within one block).
    for (size_t k = 0; k < sink.audioStamps.size(); ++k)
        ASSERT_NEAR(static_cast<double>(sink.audioStamps[k]), k * 1600 * 1e6 / 48000, 1.0) << k;
    const double videoEnd = static_cast<double>(sink.videoStamps.back()) + 20000.0;
    const double audioEnd = static_cast<double>(sink.audioStamps.size()) * 1600 * 1e6 / 48000;
    EXPECT_LE(audioEnd, videoEnd + 1e6 / 48000 + 1);  // to a sample
    EXPECT_GT(audioEnd, videoEnd - 1600 * 1e6 / 48000);
    size_t silent = 0;
    for (size_t i = 0; i < sink.audio.size(); i += 2) silent += sink.audio[i] == 0 && sink.audio[i + 1] == 0;
    // Five frames of 960 samples at 48 kHz, 882 each at 44.1 kHz (a few
    // more around the edges where the tone crosses zero).
    EXPECT_GE(silent, 5u * 882 - 8);
    EXPECT_LE(silent, 5u * 882 + 64);
}

TEST(WCSourceLive, ADisconnectedDeviceDeliversAgainOnceConnected) {
    CaptureSink sink;  // outlives the plug-in's threads
    Rig rig("Tolvan4");
    ASSERT_TRUE(rig.Start(kFormat720p5994));
    ZAVSimBoard& board = rig.env.Board();
    ASSERT_TRUE(rig.Listen("SDI In 1", sink, 0));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(StepOne(board, sink, 0));

    rig.plugin.WCP_DisconnectDevice(rig.device.c_str());
    ASSERT_TRUE(board.AdvanceFrames(0, 2));
    EXPECT_TRUE(StaysAt(sink, 2));
    EXPECT_EQ(rig.plugin.SourceId(rig.device, 0), "SDI In 1") << "the source stays listed";

    // Connected again: the source runs for the callbacks already registered,
    // tells its state again and delivers live frames on a new time line.
    ASSERT_EQ(rig.plugin.WCP_ConnectDevice(rig.device.c_str()), 1);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.states.size() >= 2; }));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(StepOne(board, sink, 0));
    std::lock_guard<std::mutex> lock(sink.mutex);
    ASSERT_EQ(sink.counters.size(), 5u);
    EXPECT_EQ(sink.counters[2], CurrentFrameTick(board, 0) - 2);
    EXPECT_EQ(sink.videoStamps[2], 0);
    EXPECT_EQ(sink.counters[4], sink.counters[2] + 2);
    EXPECT_EQ(sink.states, (std::vector<uint32_t>{kStateSaving, kStateSaving}));
}

namespace {

// The calling thread's time so far: on a processor, and runnable but waiting
// for one (the kernel's schedstat, nanoseconds). False where it is not kept.
bool ThreadTimes(int64_t* running, int64_t* queued) {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return false;
    long long run = 0, wait = 0;
    const bool read = std::fscanf(f, "%lld %lld", &run, &wait) == 2;
    std::fclose(f);
    *running = run;
    *queued = wait;
    return read;
}

}  // namespace

TEST(WCSourceLive, InitialisationDoesNotPause) {
    // Four sources on a board whose connectors turn round: the host calls
    // this on its GUI thread. The settle pauses it guards against slept
    // 0.5 s per turned connector (over 2 s here), directly or by waiting
    // for the board's frames (the clock is held, so each wait runs out).
    // What is checked is what the thread asked to sleep, which no load on
    // the machine changes; its time blocked otherwise (a disk sync, memory
    // the kernel must first free) is printed, as it is the machine's. The
    // speed itself is a benchmark's.
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    // Not the very first start, which also writes the device's defaults.
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
    WriteDefaultSettings(static_cast<uint32_t>(info.deviceID), DeviceNameFromIdentifier(info.name), "");
    SourcePlugin plugin(WC_SOURCE_PLUGIN);
    ASSERT_TRUE(plugin.Ready());
    int64_t running0 = 0, queued0 = 0, running1 = 0, queued1 = 0;
    const bool kept = ThreadTimes(&running0, &queued0);
    const auto start = std::chrono::steady_clock::now();
    int32_t initialised = 0;
    int64_t sleptMs = 0, longestMs = 0;
    int sleeps = 0;
    {
        ThreadSleepLog log;
        initialised = plugin.WCP_IntitializeLibrary();
        sleptMs = log.TotalNs() / 1000000;
        longestMs = log.LongestNs() / 1000000;
        sleeps = log.Calls();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(initialised, 1);
    EXPECT_EQ(plugin.WCP_GetSourceCount(plugin.DeviceId(0).c_str()), 4);
    const int64_t wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    std::printf("initialisation: %lld ms; asked to sleep %d times, %lld ms in all, %lld ms at most\n",
                static_cast<long long>(wallMs), sleeps, static_cast<long long>(sleptMs),
                static_cast<long long>(longestMs));
    if (kept && ThreadTimes(&running1, &queued1)) {
        const int64_t runMs = (running1 - running0) / 1000000, queuedMs = (queued1 - queued0) / 1000000;
        std::printf("%lld ms running, %lld ms waiting for a processor, %lld ms blocked or asleep\n",
                    static_cast<long long>(runMs), static_cast<long long>(queuedMs),
                    static_cast<long long>(wallMs - runMs - queuedMs));
    }
    // A lock's back-off or a retried settings write sleeps a millisecond or
    // two; one settle pause alone is 500.
    EXPECT_LT(longestMs, 50);
    EXPECT_LT(sleptMs, 100);
    plugin.WCP_UninitializeLibrary();
}

// Each capture thread asks for real-time scheduling and says once what it
// got; in a process of its own, so the one line is this test's.
TEST(WCSourceLiveDeathTest, EachCaptureThreadAsksForRealTimeScheduling) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                Environment env("Tolvan4");
                SourcePlugin plugin(WC_SOURCE_PLUGIN);
                if (!env.ok || !plugin.Ready() || plugin.WCP_IntitializeLibrary() != 1) std::exit(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                plugin.WCP_UninitializeLibrary();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Capture source thread: (SCHED_FIFO|SCHED_RR|nice|normal scheduling)");
}
