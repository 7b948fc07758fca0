// The output plug-in in the test host, with the capture plug-in loaded
// beside it: 600 host frames with audio delivered from the host's own thread
// at the board's (stepped) frame rate play out and read back equal and in
// order; a late host loses frames but never drifts; disconnect leaves the
// test pattern on the output.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/common/ZAVTestPatternGen.h"
#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "simboard/ZAVSimPicture.h"

using namespace wchost;

namespace {

constexpr int32_t kFormat1080p25 = 10;
constexpr uint32_t kSamplesPerFrame = 1920;  // 48 kHz at 25 frames per second

struct Offers {
    std::vector<std::string> registered;
    WCVideoFormatRecord video{};
    WCAudioFormatRecord audio{};
    static int32_t Register(const char* name, const char* display, const char* kind, const char* detail, void* ctx) {
        auto* o = static_cast<Offers*>(ctx);
        EXPECT_STREQ(name, display);
        EXPECT_STREQ(kind, "Dummy");
        EXPECT_STREQ(detail, "Dummy");
        o->registered.push_back(name);
        return 1;
    }
    static void OfferVideo(const WCVideoFormatRecord* r, void* user) { static_cast<Offers*>(user)->video = *r; }
    static void OfferAudio(const WCAudioFormatRecord* r, void* user) { static_cast<Offers*>(user)->audio = *r; }
};

// The host's media thread: delivers frames (picture with the sequence in its
// bar code, audio whose samples carry the sequence) up to a target it is
// given, skipping none.
class HostFeeder {
public:
    HostFeeder(const std::string& output, WCDeliverVideoFunction video, WCDeliverAudioFunction audio, bool withAudio)
        : m_output(output), m_video(video), m_audio(audio), m_withAudio(withAudio),
          m_raster(RasterOf(kFormat1080p25)), m_thread([this] { Run(); }) {}
    ~HostFeeder() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    // Delivers every frame below `target` and returns once they are delivered.
    void DeliverUpTo(int64_t target) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_target = std::max(m_target, target);
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_delivered >= m_target; });
    }
    int64_t Delivered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delivered;
    }

private:
    void Run() {
        std::vector<std::vector<uint8_t>> pictures;
        std::vector<int16_t> samples(kSamplesPerFrame * 2);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [&] { return m_quit || m_delivered < m_target; });
            if (m_quit) return;
            const int64_t first = m_delivered, end = m_target;
            lock.unlock();
            // Drawn first, then handed over back to back: a late host's
            // backlog arrives as one burst.
            if (pictures.size() < static_cast<size_t>(end - first)) pictures.resize(static_cast<size_t>(end - first));
            for (int64_t seq = first; seq < end; ++seq) {
                auto& picture = pictures[static_cast<size_t>(seq - first)];
                picture.resize(m_raster.frameBytes);
                ZAVSimPicture::Draw(m_raster, static_cast<uint64_t>(seq), picture.data(), picture.size());
            }
            for (int64_t seq = first; seq < end; ++seq) {
                const auto& picture = pictures[static_cast<size_t>(seq - first)];
                WCHostVideoFrame frame{kWCPixelCodeUYVY, static_cast<int32_t>(m_raster.width),
                                       static_cast<int32_t>(m_raster.height), static_cast<int32_t>(m_raster.rowBytes),
                                       seq * 1000, 7, 0, picture.data(), static_cast<int32_t>(picture.size()), 0};
                m_video(m_output.c_str(), nullptr, &frame);
                if (m_withAudio) {
                    for (uint32_t i = 0; i < kSamplesPerFrame; ++i) {
                        samples[2 * i] = static_cast<int16_t>(seq & 0x7FFF);
                        samples[2 * i + 1] = static_cast<int16_t>(-(seq & 0x7FFF));
                    }
                    WCHostAudioBuffer buffer{kWCSampleCodePCM, 48000, 2, 16, seq * 1000, 0,
                                             static_cast<int32_t>(samples.size() * 2), samples.data()};
                    m_audio(m_output.c_str(), nullptr, &buffer);
                }
            }
            lock.lock();
            m_delivered = end;
            m_cv.notify_all();
        }
    }
    std::string m_output;
    WCDeliverVideoFunction m_video;
    WCDeliverAudioFunction m_audio;
    bool m_withAudio;
    zavsim::ZAVSimRaster m_raster;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int64_t m_target = 0, m_delivered = 0;
    bool m_quit = false;
    std::thread m_thread;
};

// One channel-1 output on a Tolvan 4 at 1080p 25, ready to connect.
struct OutputRig {
    Environment env;
    OutputPlugin plugin{WC_OUTPUT_PLUGIN};
    Offers offers;
    std::string output;
    explicit OutputRig(const std::string& serial, bool audio = true) : env("Tolvan4 serial=" + serial) {
        CVRDDeviceScanner scanner(true, 256);
        VRDDeviceInfo info;
        EXPECT_TRUE(scanner.GetDeviceInfo(0, info));
        const std::string name = DeviceNameFromIdentifier(info.name);
        WriteDefaultSettings(DEVICE_ID_TOLVAN4, name, serial);
        auto store = OpenSettingsStore(name, serial);
        const std::string role = "output", source = "channel_1";
        int32_t format = kFormat1080p25, audioOn = audio ? 1 : 0;
        store->SetValue(MakeChannelKey(name, 1).c_str(), &role, ZAVPersistence::kTypeString, 0);
        store->SetValue(MakeChannelOutputFormatKey(name, 1).c_str(), &format, ZAVPersistence::kTypeInt32, 0);
        store->SetValue(MakeChannelAudioKey(name, 1).c_str(), &audioOn, ZAVPersistence::kTypeInt32, 0);
        store->SetValue(MakeOutputSourceKey(name, 1).c_str(), &source, ZAVPersistence::kTypeString, 0);
        EXPECT_TRUE(plugin.Ready());
        EXPECT_EQ(plugin.WCPO_InitializeLibrary(), 1);
        plugin.WCO_RegisterDynamicOutputs(nullptr, &Offers::Register, nullptr, &offers);
        EXPECT_EQ(offers.registered.size(), 1u);
        if (!offers.registered.empty()) output = offers.registered[0];
        EXPECT_EQ(output, info.name + " - Channel 1");
        EXPECT_EQ(plugin.WCPO_RequestVideoFormatsForPreset(output.c_str(), nullptr, &Offers::OfferVideo, &offers), 1);
        EXPECT_EQ(plugin.WCPO_RequestAudioFormatsForPreset(output.c_str(), nullptr, &Offers::OfferAudio, &offers), 1);
    }
    ~OutputRig() { plugin.WCPO_UninitializeLibrary(); }
};

// A card that tells its frame size.
struct FrameSizeCard : CVRDCard {
    using CVRDCard::CVRDCard;
    uint32_t FrameBytes() const { return m_frameBufferSize; }
};

// Status of the channel-1 ring, read through a card of the test's own.
VRDRingflowStatusMsg RingStatus(CVRDCard& card) {
    VRDRingflowStatusMsg status;
    card.RingflowGetStatus(0, status);
    return status;
}

// Frames the ring has taken so far (played and waiting).
uint64_t Taken(CVRDCard& card) {
    const auto s = RingStatus(card);
    return static_cast<uint64_t>(s.framesProcessed) + s.bufferLevel;
}

bool WaitUntil(const std::function<bool()>& f, int ms = 5000) {
    for (int i = 0; i < ms; ++i) {
        if (f()) return true;
        usleep(1000);
    }
    return f();
}

struct PlayedLog {
    std::vector<int64_t> counters;  // bar code of each played frame
    std::vector<int32_t> leftAudio;
    size_t mismatched = 0;
    std::vector<uint8_t> picture, expected;
    std::vector<int32_t> audio;
};

// Reads the frames played since the last call (the board keeps 128).
void ReadPlayed(ZAVSimBoard& board, PlayedLog& log) {
    const zavsim::ZAVSimRaster raster = RasterOf(kFormat1080p25);
    std::vector<uint8_t>& picture = log.picture;
    std::vector<uint8_t>& expected = log.expected;
    std::vector<int32_t>& audio = log.audio;
    picture.resize(raster.frameBytes);
    expected.resize(raster.frameBytes);
    audio.resize(kSamplesPerFrame * 8);
    for (uint64_t i = log.counters.size(); i < board.PlayedCount(0); ++i) {
        zavsim::ZAVSimPlayedFrame info;
        uint32_t copied = 0;
        ASSERT_TRUE(board.ReadPlayedFrame(0, i, &info, picture.data(), picture.size(), audio.data(),
                                          static_cast<uint32_t>(audio.size() * 4), &copied))
            << "played frame " << i << " gone before it was read";
        uint32_t counter = 0;
        ASSERT_TRUE(ZAVSimPicture::ReadCounter(raster, picture.data(), picture.size(), &counter)) << i;
        ZAVSimPicture::Draw(raster, counter, expected.data(), expected.size());
        if (picture != expected) ++log.mismatched;
        log.counters.push_back(counter);
        log.leftAudio.push_back(copied >= 4 ? audio[0] : INT32_MIN);
    }
}

}  // namespace

TEST(WCOutputPlayout, SixHundredFramesPlayEqualAndInOrderBesideACaptureSource) {
    OutputRig rig("WCO00001");
    ASSERT_FALSE(rig.output.empty());
    EXPECT_EQ(rig.offers.video.width, 1920);
    EXPECT_EQ(rig.offers.video.height, 1080);
    EXPECT_EQ(rig.offers.video.rateNumerator, 25000);
    EXPECT_EQ(rig.offers.video.rateDenominator, 1000);
    EXPECT_EQ(rig.offers.audio.sampleRate, 48000);
    ASSERT_NE(rig.offers.video.deliver, nullptr);
    ASSERT_NE(rig.offers.audio.deliver, nullptr);

    // The capture plug-in in the same host, capturing SDI In 2 meanwhile.
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 1, static_cast<VRDVideoFormat>(kFormat1080p25)));
    SourcePlugin source(WC_SOURCE_PLUGIN);
    ASSERT_TRUE(source.Ready());
    ASSERT_EQ(source.WCP_IntitializeLibrary(), 1);
    const std::string device = source.DeviceId(0);
    const std::string sdi2 = source.SourceId(device, 0);
    ASSERT_EQ(sdi2, "SDI In 2");
    CaptureSink sink;
    source.WCP_RegisterAudioDataArrivedCallback(device.c_str(), sdi2.c_str(), &CaptureSink::OnAudio, &sink);
    source.WCP_RegisterVideoDataArrivedCallback(device.c_str(), sdi2.c_str(), &CaptureSink::OnVideo, &sink);

    CVRDCard card(0);
    ASSERT_TRUE(card.IsOpen());
    ASSERT_EQ(rig.plugin.WCPO_ConnectOutput(rig.output.c_str()), 1);
    uint32_t length = 0;
    char menu[300];
    ASSERT_EQ(rig.plugin.WCO_GetUpdatedMenu(rig.output.c_str(), nullptr, nullptr, menu, &length), 1);
    EXPECT_NE(std::string(menu).find(">Stop<"), std::string::npos);
    EXPECT_NE(std::string(menu).find(">1080p25<"), std::string::npos);
    {
        HostFeeder feeder(rig.output, rig.offers.video.deliver, rig.offers.audio.deliver, true);
        feeder.DeliverUpTo(14);
        ASSERT_TRUE(WaitUntil([&] { return RingStatus(card).bufferLevel >= 8; }));
        PlayedLog log;
        for (size_t step = 0; step < kRunFrames + 40 && log.counters.size() < kRunFrames; ++step) {
            const uint64_t taken = Taken(card);
            ASSERT_TRUE(rig.env.Board().AdvanceFrames(0, 1));
            feeder.DeliverUpTo(std::min<int64_t>(static_cast<int64_t>(kRunFrames), static_cast<int64_t>(rig.env.Board().PlayedCount(0)) + 14));
            // The output thread refills the ring before the next frame.
            ASSERT_TRUE(WaitUntil([&] { return Taken(card) > taken || taken >= kRunFrames; })) << "step " << step;
            ReadPlayed(rig.env.Board(), log);
            ASSERT_FALSE(HasFailure());
        }
        ASSERT_GE(log.counters.size(), kRunFrames);
        EXPECT_EQ(log.mismatched, 0u);
        for (size_t i = 0; i < kRunFrames; ++i) {
            ASSERT_EQ(log.counters[i], static_cast<int64_t>(i)) << "played frame " << i;
            ASSERT_EQ(log.leftAudio[i], static_cast<int32_t>(i) * 65536) << "audio of frame " << i;
        }
    }
    // The capture source ran beside the output all along.
    EXPECT_GT(sink.Frames(), kRunFrames * 5 / 6);
    source.WCP_UninitializeLibrary();
    // Its ring stops at the next frame of the (stepped) clock.
    ASSERT_TRUE(rig.env.Board().AdvanceFrames(0, 2));

    // Disconnect: the idle output shows test pattern 1.
    rig.plugin.WCPO_DisconnectOutput(rig.output.c_str());
    std::vector<uint8_t> pattern, shown(1920 * 1080 * 2);
    ZAVTestPatternGen generator;
    ASSERT_TRUE(generator.DrawTestPattern(1, 1920, 1080, 2, pattern));
    uint32_t frame = 99;
    ASSERT_TRUE(card.GetOutputFrame(0, frame));
    EXPECT_EQ(frame, 0u);
    // Read as the output shows it (a DMA read would refresh the frame from a
    // capturing channel's live input).
    FrameSizeCard sized(0);
    ASSERT_GT(sized.FrameBytes(), 0u);
    ASSERT_TRUE(rig.env.Board().ReadOutputFrame(0, sized.FrameBytes(), shown.data(), shown.size()));
    size_t diff = 0, firstDiff = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != pattern[i]) { if (!diff) firstDiff = i; ++diff; }
    uint32_t c = 0;
    const bool isLive = ZAVSimPicture::ReadCounter(RasterOf(kFormat1080p25), shown.data(), shown.size(), &c);
    EXPECT_TRUE(shown == pattern) << diff << " bytes differ from " << firstDiff << " live " << isLive << " " << c;
    ASSERT_EQ(rig.plugin.WCO_GetUpdatedMenu(rig.output.c_str(), nullptr, nullptr, menu, &length), 1);
    EXPECT_NE(std::string(menu).find(">Start<"), std::string::npos);
}

TEST(WCOutputPlayout, ALateHostLosesFramesButNeverDrifts) {
    OutputRig rig("WCO00002");
    ASSERT_FALSE(rig.output.empty());
    CVRDCard card(0);
    ASSERT_EQ(rig.plugin.WCPO_ConnectOutput(rig.output.c_str()), 1);
    HostFeeder feeder(rig.output, rig.offers.video.deliver, rig.offers.audio.deliver, true);
    feeder.DeliverUpTo(14);
    ASSERT_TRUE(WaitUntil([&] { return RingStatus(card).bufferLevel >= 8; }));
    PlayedLog log;
    for (int step = 0; step < 160; ++step) {
        ASSERT_TRUE(rig.env.Board().AdvanceFrames(0, 1));
        const int64_t tick = static_cast<int64_t>(rig.env.Board().PlayedCount(0));
        // From step 60 to 84 the host is busy elsewhere; then it delivers
        // everything it owes at once.
        const uint64_t taken = Taken(card);
        if (step < 60 || step >= 85) feeder.DeliverUpTo(tick + 14);
        WaitUntil([&] { return Taken(card) > taken; }, step >= 60 && step < 100 ? 60 : 2000);
        ReadPlayed(rig.env.Board(), log);
        ASSERT_FALSE(HasFailure());
    }
    // Played frames never go back in time; frames are lost while the host
    // was away; and once it caught up every frame is again the one due at
    // its place in the output: no drift.
    size_t repeats = 0;
    std::vector<bool> seen(400, false);
    for (size_t i = 0; i < log.counters.size(); ++i) {
        if (i > 0) {
            ASSERT_GE(log.counters[i], log.counters[i - 1]) << i;
        }
        if (i > 0 && log.counters[i] == log.counters[i - 1]) ++repeats;
        seen[static_cast<size_t>(log.counters[i])] = true;
        if (i < 60 || i >= 120) {
            ASSERT_EQ(log.counters[i], static_cast<int64_t>(i)) << "drift at played frame " << i;
        }
    }
    EXPECT_GT(repeats, 5u);
    size_t lost = 0;
    for (size_t s = 0; s < log.counters.size(); ++s) lost += !seen[s];
    EXPECT_GT(lost, 5u);
    EXPECT_GE(log.counters.size(), 155u);
}

TEST(WCOutputPlayout, ChannelWithoutAudioPlaysWithoutHostAudio) {
    OutputRig rig("WCO00003", false);
    ASSERT_FALSE(rig.output.empty());
    CVRDCard card(0);
    ASSERT_EQ(rig.plugin.WCPO_ConnectOutput(rig.output.c_str()), 1);
    HostFeeder feeder(rig.output, rig.offers.video.deliver, rig.offers.audio.deliver, false);
    feeder.DeliverUpTo(14);
    ASSERT_TRUE(WaitUntil([&] { return RingStatus(card).bufferLevel >= 8; }));
    PlayedLog log;
    for (int step = 0; step < 30; ++step) {
        const uint64_t taken = Taken(card);
        ASSERT_TRUE(rig.env.Board().AdvanceFrames(0, 1));
        feeder.DeliverUpTo(static_cast<int64_t>(rig.env.Board().PlayedCount(0)) + 14);
        ASSERT_TRUE(WaitUntil([&] { return Taken(card) > taken; }));
        ReadPlayed(rig.env.Board(), log);
    }
    ASSERT_GE(log.counters.size(), 30u);
    for (size_t i = 0; i < 30; ++i) EXPECT_EQ(log.counters[i], static_cast<int64_t>(i));
}
