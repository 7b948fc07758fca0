// Capture engine against a scripted device module and a recording clip:
// start and stop records, length, time-code base, start time, capture order
// and drop counting, preview rates, fitting a smaller picture into the file's
// raster, a format change during a capture, a failing write that ends the
// capture, sound grown into the file's wider format, two pictures a frame,
// and a close that joins every thread while frames are moving.
#include "ingestdesk/engines/EngineCapture.h"

#include "base/common/ZAVTime.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynDataWindow.h"
#include "media/devices/RynDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t k2vuy = RynFourcc::Code("2vuy");
constexpr int k1080i2997 = 17;

// Hands out one frame per permit: picture w x h '2vuy' whose first byte
// pair holds the frame number (1000 more in a second picture), time code = 1000 + n, capture time n x 33,367
// us, and 2 channels of 16-bit sound (1,601 samples).
class ScriptedDevice : public RynDevice {
public:
    int Read(RynData* data) override
    {
        if (!data || !data->IsName("RynDataFrame"))
            return 3;
        if (formatChange.exchange(false))
            return 22;
        if (permits.load() <= 0)
            return 13;
        --permits;
        auto* frame = static_cast<RynDataFrame*>(data);
        // Frames the device dropped are missing from its stream, as on a
        // board: their numbers, times and time codes are skipped.
        const int64_t lost = dropped.load() - skipped;
        if (lost > 0) {
            produced += lost;
            skipped += lost;
        }
        const int64_t n = produced++;
        const unsigned pictures = twoPictures ? 2 : 1;
        while (frame->CountItems("RynDataVideoImage") < pictures)
            frame->AddItem(new RynDataVideoImage, 0);
        while (frame->CountItems("RynDataVideoImage") > pictures)
            frame->RemoveItem("RynDataVideoImage");
        for (unsigned k = 0; k < pictures; ++k) {
            RynData* p = frame->FindItem("RynDataVideoImage", k);
            p->SetType64(RynDataVideoImage::kPixelFormat, k2vuy);
            p->SetType64(RynDataVideoImage::kWidth, width);
            p->SetType64(RynDataVideoImage::kHeight, height);
            p->SetType64(RynDataVideoImage::kRowBytes, width * 2);
            p->SetType64(RynDataVideoImage::kPixelBytes, width * 2 * height);
            p->SetType64(RynDataVideoImage::kFieldMode, 2);
            p->SetType64(RynDataVideoImage::kTimeCode, 1000 + n);
            p->SetType64(RynDataVideoImage::kCaptureTime, timeOrigin.load() + n * 33367);
            p->SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
            p->SetType64(RynDataVideoImage::kRateMultiplier, pictures);
            auto* px = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(p->Get64(RynDataVideoImage::kPixelAddress)));
            if (px) {
                // The second picture's counter is 1000 above the first's.
                const int64_t counter = n + 1000 * k;
                std::memset(px, 0x80, size_t(width * 2 * height));
                px[0] = uint8_t(counter & 0xff);
                px[1] = uint8_t((counter >> 8) & 0xff);
            }
        }
        RynData* blip = frame->FindItem("RynDataBlip", 0);
        blip->SetTypeAudioBase(RynDataBlip::kAudioFormat, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
        blip->SetType64(RynDataBlip::kSampleBytes, 1601 * 4);
        auto* s = reinterpret_cast<int16_t*>(static_cast<uintptr_t>(blip->Get64(RynDataBlip::kSampleAddress)));
        for (int i = 0; s && i < 1601 * 2; ++i)
            s[i] = int16_t(n + i);
        if (auto* anc = static_cast<RynDataAncillary*>(frame->FindItem("RynDataAncillary", 0))) {
            anc->SetType64(RynDataAncillary::kHasData, 1);
            if (n < int64_t(captions.size()))
                anc->SetCaptionData(captions[size_t(n)]);
        }
        return 0;
    }
    int Write(RynData* data) override
    {
        if (data && data->IsName("RynDataControl")) {
            std::lock_guard<std::mutex> hold(mutex);
            commands.push_back(data->Get64(RynDataControl::kCommand));
            return 0;
        }
        return 3;
    }
    int Query(RynData* data) override
    {
        if (data && data->IsName("RynDataDevice")) {
            data->SetType64(RynDataDevice::kPixelFormat, 1);
            data->SetType64(RynDataDevice::kVideoFormat, k1080i2997);
            data->SetType64(RynDataDevice::kFramesDropped, dropped.load());
            return 0;
        }
        return RynDevice::Query(data);
    }
    int GetVideoFormat() override { return k1080i2997; }
    uint32_t GetRateMultiplier() override { return twoPictures ? 2 : 1; }
    std::vector<int64_t> Commands()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return commands;
    }
    std::atomic<int64_t> permits{0};
    std::atomic<int64_t> produced{0};
    std::atomic<int64_t> dropped{0};
    int64_t skipped = 0;   // drops already taken out of the stream (read thread only)
    std::atomic<int64_t> timeOrigin{0};   // capture time of frame 0, microseconds
    std::atomic<bool> formatChange{false};
    std::atomic<bool> twoPictures{false};
    int64_t width = 64;
    int64_t height = 16;
    std::vector<CaptionData> captions;   // the 608 pairs of frame n (set before the engine opens)
    std::mutex mutex;
    std::vector<int64_t> commands;
};

struct Written {
    int64_t index;
    int64_t timeCode;
    int64_t counter;   // from the picture's first byte pair
    int64_t width, height;
    uint32_t fourcc;
    int64_t probed;   // the byte pair at the clip's probe offset
    uint32_t probed32;   // the 32-bit word there
};

// Keeps what the engine writes; write number failAt (from 0) and every later
// one fail when failAt >= 0.
class RecordingClip : public RynLib {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataMedia"))
            return 3;
        return 0;
    }
    int Write(RynData* data) override
    {
        if (!data)
            return 3;
        struct InWrite {
            std::atomic<int>& count;
            explicit InWrite(std::atomic<int>& c) : count(c) { ++count; }
            ~InWrite() { --count; }
        } inWrite(writing);
        std::lock_guard<std::mutex> hold(mutex);
        if (slowMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs.load()));
        if (data->IsName("RynDataVideoImage")) {
            if (failAt >= 0 && int64_t(pictures.size()) >= failAt) {
                ++failures;
                return 9;
            }
            const auto* px =
                reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(data->Get64(RynDataVideoImage::kPixelAddress)));
            Written w{data->Get64(RynDataVideoImage::kFrameNumber),
                      data->Get64(RynDataVideoImage::kTimeCode),
                      px ? px[0] | (px[1] << 8) : -1,
                      data->Get64(RynDataVideoImage::kWidth),
                      data->Get64(RynDataVideoImage::kHeight),
                      data->GetUInt(RynDataVideoImage::kPixelFormat),
                      -1,
                      0};
            if (px && probe >= 0 && probe + 1 < data->Get64(RynDataVideoImage::kPixelBytes))
                w.probed = px[probe] | (px[probe + 1] << 8);
            if (px && probe >= 0 && probe + 3 < data->Get64(RynDataVideoImage::kPixelBytes))
                std::memcpy(&w.probed32, px + probe, 4);
            pictures.push_back(w);
            return 0;
        }
        if (data->IsName("RynDataBlip")) {
            ZAVAudioBase f;
            data->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &f);
            blipBytes.push_back(data->Get64(RynDataBlip::kSampleBytes));
            blipFormats.push_back(f);
            const auto* s =
                reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(data->Get64(RynDataBlip::kSampleAddress)));
            blipFirst.push_back(s && data->Get64(RynDataBlip::kSampleBytes) >= 4
                                    ? s[0] | (s[1] << 8) | (s[2] << 16) | (s[3] << 24)
                                    : -1);
            return 0;
        }
        if (data->IsName("RynDataAncillary")) {
            ancillary.push_back(data->Get64(RynDataAncillary::kValue2));
            return 0;
        }
        return 3;
    }
    std::vector<Written> Pictures()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return pictures;
    }
    std::mutex mutex;
    std::vector<Written> pictures;
    std::vector<int64_t> blipBytes;
    std::vector<int64_t> blipFirst;
    std::vector<ZAVAudioBase> blipFormats;
    std::vector<int64_t> ancillary;
    std::atomic<int64_t> failAt{-1};
    std::atomic<int> failures{0};
    std::atomic<int> slowMs{0};
    std::atomic<int> writing{0};   // calls of Write under way
    std::atomic<int64_t> probe{-1};
};

// Counts what the preview draws.
class CountingCanvas : public RynLib {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataWindow"))
            return 3;
        data->SetType64(RynDataWindow::kWidth, 32);
        data->SetType64(RynDataWindow::kHeight, 8);
        data->SetType64(RynDataWindow::kValue6, 0x42475241);
        return 0;
    }
    int Write(RynData* data) override
    {
        if (data && data->IsName("RynDataFrame")) {
            RynData* p = static_cast<RynDataFrame*>(data)->FindItem("RynDataVideoImage", 0);
            if (p && p->Get64(RynDataVideoImage::kWidth) == 32 && p->Get64(RynDataVideoImage::kHeight) == 8 &&
                p->GetUInt(RynDataVideoImage::kPixelFormat) == 0x42475241)
                ++drawn;
            return 0;
        }
        return 3;
    }
    std::atomic<int> drawn{0};
};

// A canvas of a size that can change, keeping its last picture's size and
// how many of its pixels are unlike its top right one (the first pixels
// carry the frame counter).
class MarkingCanvas : public RynLib {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataWindow"))
            return 3;
        data->SetType64(RynDataWindow::kWidth, width.load());
        data->SetType64(RynDataWindow::kHeight, height.load());
        data->SetType64(RynDataWindow::kValue6, 0x42475241);
        return 0;
    }
    int Write(RynData* data) override
    {
        if (!data || !data->IsName("RynDataFrame"))
            return 3;
        RynData* p = static_cast<RynDataFrame*>(data)->FindItem("RynDataVideoImage", 0);
        const auto* px =
            p ? reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(p->Get64(RynDataVideoImage::kPixelAddress)))
              : nullptr;
        if (!px || p->GetUInt(RynDataVideoImage::kPixelFormat) != 0x42475241)
            return 0;
        const int64_t w = p->Get64(RynDataVideoImage::kWidth), h = p->Get64(RynDataVideoImage::kHeight),
                      row = p->Get64(RynDataVideoImage::kRowBytes);
        int64_t m = 0;
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x)
                m += std::memcmp(px + y * row + 4 * x, px + 4 * (w - 1), 3) != 0;
        std::lock_guard<std::mutex> hold(mutex);
        shownWidth = w;
        shownHeight = h;
        marked = m;
        ++shown;
        return 0;
    }
    std::atomic<int64_t> width{960}, height{540};
    std::mutex mutex;
    int64_t shownWidth = 0, shownHeight = 0, marked = 0;
    int shown = 0;
};

// Keeps the time-log lines the engine's threads send.
class LockedSink : public RynLib {
public:
    int Write(RynData* data) override
    {
        if (!data || !data->IsName("RynDataBuffer"))
            return 3;
        const auto* p = reinterpret_cast<const char*>(static_cast<intptr_t>(data->Get64(RynDataBuffer::kData)));
        std::lock_guard<std::mutex> hold(mutex);
        text.append(p, size_t(data->Get64(RynDataBuffer::kSize)));
        return 0;
    }
    std::string All()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return text;
    }
    std::mutex mutex;
    std::string text;
};

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 2) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

int64_t Status(EngineCapture& e, int key)
{
    RynDataFrameworkStatus s;
    e.Query(&s);
    return s.Get64(key);
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.AttachLib(&device, 1);
        engine.AttachLib(&clip, 2);
    }
    void TearDown() override { engine.Close(); }
    void SetTarget(uint32_t code, int64_t w, int64_t h, ZAVAudioBase audio = ZAVAudioBase(48000, 3, 2, 0, 0, 1))
    {
        RynDataMedia m;
        m.SetType64(RynDataMedia::kVideoCode, code);
        m.SetType64(RynDataMedia::kWidth, w);
        m.SetType64(RynDataMedia::kHeight, h);
        m.SetTypeAudioBase(RynDataMedia::kAudioFormat, audio);
        ASSERT_EQ(engine.Set(&m), 0);
    }
    int StartCapture(int64_t base, int64_t length, int64_t startTime = 0, int64_t rate = 0)
    {
        RynDataControl c(RynDataControl::kCommand, RynDataControl::kStart);
        c.SetType64(RynDataControl::kArgument, base);
        c.SetType64(RynDataControl::kArgument2, length);
        c.SetType64(RynDataControl::kArgument8, startTime);
        c.SetType64(RynDataControl::kArgument13, rate);
        return engine.Write(&c);
    }
    // Lets n frames through, one at a time, each fully read before the next.
    void Feed(int64_t n)
    {
        for (int64_t i = 0; i < n; ++i) {
            const int64_t before = device.produced.load();
            device.permits++;
            ASSERT_TRUE(WaitFor([&] { return device.produced.load() > before; }));
        }
    }
    ScriptedDevice device;
    RecordingClip clip;
    EngineCapture engine;
};

TEST_F(Capture, RecordsAndCommandsWithoutLinks)
{
    EngineCapture lone;
    RynDataControl startCmd(RynDataControl::kCommand, RynDataControl::kStart);
    EXPECT_EQ(lone.Write(&startCmd), 3);
    EXPECT_EQ(lone.Open(), 7);
    RynDataVideoImage image;
    EXPECT_EQ(lone.Read(&image), 3);
    EXPECT_EQ(lone.Query(&image), 3);
    EXPECT_EQ(lone.Set(&image), 3);
    RynDataControl other(RynDataControl::kCommand, 99);
    EXPECT_EQ(lone.Write(&other), 3);
    RynDataControl stopCmd(RynDataControl::kCommand, RynDataControl::kStop);
    EXPECT_EQ(lone.Write(&stopCmd), 0);
    char name[64];
    lone.GetName(name, sizeof name);
    EXPECT_STREQ(name, "EngineCapture");
    // Only the device: a start still needs the clip.
    ScriptedDevice dev;
    lone.AttachLib(&dev, 1);
    EXPECT_EQ(lone.Write(&startCmd), 3);
}

TEST_F(Capture, OpenStartsTheRingAndReportsThree)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    EXPECT_EQ(engine.Open(), 0);
    // 3 after Open; the write thread then reports 1 on every turn without a capture.
    EXPECT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kEngineState) == 1; }));
    EXPECT_EQ(device.Commands().front(), 7);
    engine.Close();
    EXPECT_EQ(device.Commands().back(), 12);
    EXPECT_FALSE(engine.isOpen());
}

TEST_F(Capture, WritesEveryFrameInOrderUntilTheLength)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    Feed(3);   // between captures: previewed, dropped by the modify stage
    ASSERT_EQ(StartCapture(-1, 20), 0);
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kEngineState), 2);
    Feed(25);
    ASSERT_TRUE(WaitFor([&] {
        return Status(engine, RynDataFrameworkStatus::kPosition) == 20 &&
               Status(engine, RynDataFrameworkStatus::kEngineState) == 1;
    }));
    const auto pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 20u);
    const int64_t first = pictures[0].counter;
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].index, int64_t(i));
        EXPECT_EQ(pictures[i].counter, first + int64_t(i));
        EXPECT_EQ(pictures[i].timeCode, 1000 + first + int64_t(i)) << "input time code kept";
    }
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kValue15), 1000 + first);
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kDroppedFrames), 0);
    // Ancillary items carry their frame's time code, which times the side
    // caption files as the movie is timed.
    ASSERT_EQ(clip.ancillary.size(), 20u);
    for (size_t i = 0; i < clip.ancillary.size(); ++i)
        EXPECT_EQ(clip.ancillary[i], pictures[i].timeCode);
    // Sound in the file's format: 24-bit, 2 channels, 1,601 samples; the
    // block grew from the device's 16-bit samples.
    ASSERT_EQ(clip.blipBytes.size(), 20u);
    EXPECT_EQ(clip.blipBytes[0], 1601 * 2 * 3);
    EXPECT_EQ(clip.blipFormats[0].GetBytesPerSample(), 3);
    RynDataControl stopCmd(RynDataControl::kCommand, RynDataControl::kStop);
    EXPECT_EQ(engine.Write(&stopCmd), 0);
}

TEST_F(Capture, TimeCodeBaseStampsFromItsValue)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(3600, 5), 0);
    Feed(6);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 5; }));
    const auto pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 5u);
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].timeCode, 3600 + int64_t(i));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kValue15), 3600);
}

TEST_F(Capture, StartTimeSkipsEarlierFramesAndIndexesFromZero)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    // Frames 0..9 are before 10 x 33,367 us.
    ASSERT_EQ(StartCapture(-1, 4, 10 * 33367), 0);
    Feed(16);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 4; }));
    const auto pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0].counter, 10);
    EXPECT_EQ(pictures[0].index, 0);
    EXPECT_EQ(pictures[3].counter, 13);
}

TEST_F(Capture, LengthZeroRunsUntilStopAndNothingIsWrittenAfter)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 0), 0);
    Feed(8);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 8; }));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kEngineState), 4);
    RynDataControl stopCmd(RynDataControl::kCommand, RynDataControl::kStop);
    ASSERT_EQ(engine.Write(&stopCmd), 0);
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kPosition), 0) << "status reset by the stop";
    const int64_t previews = engine.previewCount();
    Feed(5);
    ASSERT_TRUE(WaitFor([&] { return engine.previewCount() > previews; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(clip.Pictures().size(), 8u);
}

// The edit engine closes a line's clip as soon as its stop returns: a frame
// on its way to that clip must have reached it by then.
TEST_F(Capture, StopReturnsOnlyOnceTheFrameOnItsWayHasBeenWritten)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 0), 0);
    clip.slowMs = 300;
    device.permits++;
    ASSERT_TRUE(WaitFor([&] { return clip.writing.load() > 0; }));
    RynDataControl stopCmd(RynDataControl::kCommand, RynDataControl::kStop);
    ASSERT_EQ(engine.Write(&stopCmd), 0);
    EXPECT_EQ(clip.writing.load(), 0) << "the stop returned while the clip was being written";
    clip.slowMs = 0;
}

// An engine whose modify step waits at a gate: frames queue in the pool in
// front of it, as behind a busy machine's slow stages.
class GatedEngine : public EngineCapture {
public:
    ~GatedEngine() override { Close(); }
    int ModifyFrame(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* frame, RynDataFrame* scratch1,
                    RynDataFrame* scratch2, RynDataFrame* scratch3, int* which) override
    {
        WaitFor([&] { return open.load(); }, 60000);
        return EngineCapture::ModifyFrame(target, codec, frame, scratch1, scratch2, scratch3, which);
    }
    std::atomic<bool> open{false};
};

// The file holds the frames the device gave from the start command to the
// stop command, however far the stages behind the pool lag: frames read
// before the start are not written when they reach the writer after it,
// and frames read before the stop are written before the stop returns.
TEST(CaptureWindow, FramesFromTheStartToTheStopCommandWhileTheStagesLag)
{
    ScriptedDevice device;
    RecordingClip clip;
    GatedEngine engine;
    engine.AttachLib(&device, 1);
    engine.AttachLib(&clip, 2);
    RynDataMedia m;
    m.SetType64(RynDataMedia::kVideoCode, k2vuy);
    m.SetType64(RynDataMedia::kWidth, 64);
    m.SetType64(RynDataMedia::kHeight, 16);
    m.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 3, 2, 0, 0, 1));
    ASSERT_EQ(engine.Set(&m), 0);
    ASSERT_EQ(engine.Open(), 0);
    auto feed = [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            const int64_t before = device.produced.load();
            device.permits++;
            ASSERT_TRUE(WaitFor([&] { return device.produced.load() > before; }));
        }
    };
    feed(5);   // frames 0..4, read before the start and queued at the gate
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
    start.SetType64(RynDataControl::kArgument, -1);
    start.SetType64(RynDataControl::kArgument2, 0);
    ASSERT_EQ(engine.Write(&start), 0);
    engine.open = true;
    clip.slowMs = 15;   // each write lags: the frames queue behind the writer
    feed(10);           // frames 5..14
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    ASSERT_EQ(engine.Write(&stop), 0);
    const auto pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 10u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].counter, int64_t(5 + i)) << i;
        EXPECT_EQ(pictures[i].index, int64_t(i)) << i;
    }
    // Nothing reaches the clip after the stop returned.
    clip.slowMs = 0;
    feed(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(clip.Pictures().size(), 10u);
    EXPECT_EQ(engine.losses().dropped, 0);
}

TEST_F(Capture, DroppedFramesFromGapsAndFromTheDevice)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 0), 0);
    Feed(3);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 3; }));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kDroppedFrames), 0);
    // Frames the device drops leave a gap in its frame times: the frames
    // after it count them into key 1, with the time code of the first.
    device.permits = 40;   // more than the later rings hold at once
    clip.slowMs = 5;
    ASSERT_TRUE(WaitFor([&] { return device.produced.load() >= 43; }));
    device.dropped = 7;
    device.permits++;
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kDroppedFrames) == 7; }, 5000));
    EXPECT_EQ(Status(engine, EngineCapture::kStatusFirstLostTimeCode), 1000 + 43);
    EXPECT_EQ(Status(engine, EngineCapture::kStatusFirstLostFlags), 1);
    const EngineCapture::Losses losses = engine.losses();
    EXPECT_EQ(losses.dropped, 7);
    EXPECT_EQ(losses.firstLostText, "00:00:34:23");
    // The file holds every frame the device gave, none twice.
    const std::vector<Written> pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 44u);
    EXPECT_EQ(pictures.back().timeCode, 1000 + 50);
    // A stop keeps the last capture's losses for a script to ask.
    RynDataControl stopCmd(RynDataControl::kCommand, RynDataControl::kStop);
    ASSERT_EQ(engine.Write(&stopCmd), 0);
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kDroppedFrames), 0);
    EXPECT_EQ(engine.losses().dropped, 7);
}

// The device's drop counter counts for the file only between the start time
// and the last frame of the length: drops during a deck's preroll or after a
// complete file used to stop a capture with "Dropped frames" and leave an
// empty or whole file marked as failed.
TEST_F(Capture, DeviceDropsDuringThePrerollOrAfterTheLastFrameDoNotCount)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    const int64_t start = int64_t(ZAVTime::GetSystemMicroseconds()) + 400000;
    ASSERT_EQ(StartCapture(-1, 3, start), 0);
    device.permits = 2;   // preroll frames, before the start time: not written
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    device.dropped = 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kDroppedFrames), 0);
    while (int64_t(ZAVTime::GetSystemMicroseconds()) < start + 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device.timeOrigin = start - device.produced.load() * 33367;
    Feed(3);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 3; }));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kDroppedFrames), 0) << "drops before the start time";
    device.dropped = 9;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kDroppedFrames), 0) << "drops after the last frame";
    EXPECT_EQ(clip.Pictures().size(), 3u);
}

TEST_F(Capture, PreviewRateCodes)
{
    CountingCanvas canvas;
    engine.AttachLib(&canvas, 6);
    SetTarget(k2vuy, 64, 16);
    RynDataFramework request;
    request.SetType64(RynDataFramework::kDesktopDisplay, 1);
    engine.Set(&request);
    ASSERT_EQ(engine.Open(), 0);
    struct Case {
        int64_t code;
        int frames;
        int expected;
    } cases[] = {{0, 6, 6}, {1, 30, 2}, {2, 30, 1}, {3, 10, 0}, {7, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(StartCapture(-1, 0, 0, c.code), 0);
        const int before = canvas.drawn.load();
        const int64_t written = Status(engine, RynDataFrameworkStatus::kPosition);
        // One frame at a time, each written before the next: the preview
        // gives way while frames wait (on a loaded machine a burst would),
        // and the rate alone must decide here.
        for (int i = 1; i <= c.frames; ++i) {
            Feed(1);
            ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == written + i; }))
                << "frame " << i << " written";
        }
        EXPECT_EQ(canvas.drawn.load() - before, c.expected);
        RynDataControl stopCmd(RynDataControl::kCommand, RynDataControl::kStop);
        engine.Write(&stopCmd);
    }
    // Between captures the newest frame is shown: each one here, fed when
    // the one before has been (a frame with a newer one behind it is passed
    // over, as a loaded machine's burst would be).
    const int before = canvas.drawn.load();
    for (int i = 1; i <= 2; ++i) {
        Feed(1);
        ASSERT_TRUE(WaitFor([&] { return canvas.drawn.load() >= before + i; })) << "frame " << i << " shown";
    }
}

// Pop-on captions "HELLO" in the input (complete at frame 7): drawn into the
// preview at its own size, in one pass where the caption grid fits the
// preview and into the whole converted picture before it is scaled where it
// does not.
TEST_F(Capture, CaptionsAreDrawnIntoThePreviewAtItsSize)
{
    device.width = 1920;
    device.height = 1080;
    const uint8_t pairs[][2] = {{0x94, 0x20}, {0x94, 0x20}, {0xC8, 0x45}, {0x4C, 0x4C},
                                {0x4F, 0x80}, {0x94, 0x2F}, {0x94, 0x2F}};
    device.captions.assign(40, CaptionData(0x80, 0x80));
    for (int i = 0; i < 7; ++i)
        device.captions[size_t(1 + i)] = CaptionData(pairs[i][0], pairs[i][1]);
    MarkingCanvas canvas;
    engine.AttachLib(&canvas, 6);
    RynDataFramework request;
    request.SetType64(RynDataFramework::kDesktopDisplay, 1);
    request.SetType64(RynDataFramework::kCaptionDisplay, 1);
    request.SetType64(RynDataFramework::kDesktopCaptions, 1);
    engine.Set(&request);
    ASSERT_EQ(engine.Open(), 0);
    // Frames one at a time, each previewed before the next comes.
    auto markedAfter = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            int shown;
            {
                std::lock_guard<std::mutex> hold(canvas.mutex);
                shown = canvas.shown;
            }
            Feed(1);
            EXPECT_TRUE(WaitFor([&] {
                std::lock_guard<std::mutex> hold(canvas.mutex);
                return canvas.shown > shown;
            })) << "no preview of a frame";
        }
        std::lock_guard<std::mutex> hold(canvas.mutex);
        return canvas.marked;
    };
    // The picture is uniform but for the counter in its first pixels: before
    // the captions only those are marked.
    EXPECT_LE(markedAfter(1), 2);
    EXPECT_GT(markedAfter(11), 200) << "no captions in the 960x540 preview";
    EXPECT_EQ(canvas.shownWidth, 960);
    EXPECT_EQ(canvas.shownHeight, 540);
    // Too small for the caption grid: drawn before the scaling.
    canvas.width = 640;
    canvas.height = 360;
    EXPECT_GT(markedAfter(3), 50) << "no captions in the 640x360 preview";
    EXPECT_EQ(canvas.shownWidth, 640);
    EXPECT_EQ(canvas.shownHeight, 360);
}

TEST_F(Capture, SmallerPictureIsCentredInTheFileRaster)
{
    device.width = 16;
    device.height = 8;
    SetTarget(k2vuy, 32, 16);
    // 16 x 8 in 32 x 16 lands at (8, 4): row 4, byte 16 holds its first pixel pair.
    clip.probe = 4 * 64 + 16;
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 2), 0);
    Feed(3);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 2; }));
    const auto pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].width, 32);
    EXPECT_EQ(pictures[0].height, 16);
    EXPECT_EQ(pictures[0].fourcc, k2vuy);
    EXPECT_EQ(pictures[1].probed, pictures[0].probed + 1) << "the frame counters, placed";
    EXPECT_EQ(pictures[0].counter & 0xff, 0x80) << "bars around the picture, not the picture";
}

TEST_F(Capture, FileFormatOtherThanTheDevicesIsConverted)
{
    SetTarget(RynFourcc::Code("v210"), 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 3), 0);
    Feed(4);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 3; }));
    EXPECT_EQ(clip.Pictures()[0].fourcc, RynFourcc::Code("v210"));
}

TEST_F(Capture, ZeroWideTargetDropsEveryFrame)
{
    SetTarget(k2vuy, 0, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 3), 0);
    Feed(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(clip.Pictures().size(), 0u);
}

TEST_F(Capture, FormatChangeDuringACaptureIsFlagged)
{
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 0), 0);
    device.formatChange = true;
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kFormatChanged) == 1; }));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kValue5), 0) << "not a failed read";
}

TEST_F(Capture, FailedWriteEndsTheCaptureAndReachesTheStatus)
{
    clip.failAt = 5;
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 0), 0);
    Feed(12);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, EngineCapture::kStatusWriteFailures) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kPosition), 5);
    EXPECT_EQ(Status(engine, RynDataFrameworkStatus::kEngineState), 1);
    EXPECT_EQ(Status(engine, EngineCapture::kStatusWriteResult), 9);
    EXPECT_EQ(clip.failures.load(), 1) << "no write after the first failure";
    EXPECT_EQ(clip.Pictures().size(), 5u);
    // A new start writes again.
    clip.failAt = -1;
    ASSERT_EQ(StartCapture(-1, 2), 0);
    Feed(3);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 2; }));
}

TEST_F(Capture, TwoPicturesPerFrameCarryIndexesTwoNAndTwoNPlusOne)
{
    device.twoPictures = true;
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 3), 0);
    EXPECT_EQ(engine.picturesPerFrame(), 2);
    Feed(4);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 3; }));
    const auto pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 6u);
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].index, int64_t(i));
}

TEST_F(Capture, BothPicturesOfATwoPictureFrameAreFittedAndConverted)
{
    // 20 x 8 '2vuy' pictures into a 32 x 16 'v210' file: each lands at
    // (6, 4), the start of the second 6-pixel group of row 4, converted to
    // 10 bits. Read back from the written bytes: Cb in bits 0-9, Y in 10-19.
    device.twoPictures = true;
    device.width = 20;
    device.height = 8;
    const uint32_t v210 = RynFourcc::Code("v210");
    SetTarget(v210, 32, 16);
    const int64_t rowBytes = int64_t(RynFourcc(v210).GetLineBytes(32));
    clip.probe = 4 * rowBytes + 16;
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 3), 0);
    Feed(4);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 3; }));
    const auto pictures = clip.Pictures();
    ASSERT_EQ(pictures.size(), 6u);
    auto counter = [](uint32_t word) { return int64_t(((word & 0x3ff) >> 2) | ((((word >> 10) & 0x3ff) >> 2) << 8)); };
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[i].index, int64_t(i));
        EXPECT_EQ(pictures[i].fourcc, v210);
        EXPECT_EQ(pictures[i].width, 32);
        EXPECT_EQ(pictures[i].height, 16);
    }
    const int64_t firstFrame = counter(pictures[0].probed32);
    EXPECT_LT(firstFrame, 2);
    for (size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(counter(pictures[2 * j].probed32), firstFrame + int64_t(j));
        EXPECT_EQ(counter(pictures[2 * j + 1].probed32), firstFrame + int64_t(j) + 1000) << "the second picture, placed";
    }
    // A one-picture frame after them carries one picture, not a stale second.
    engine.Close();
    device.twoPictures = false;
    SetTarget(v210, 32, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 2), 0);
    Feed(3);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 2; }));
    const auto later = clip.Pictures();
    ASSERT_EQ(later.size(), 8u);
    EXPECT_EQ(later[6].index, 0);
    EXPECT_EQ(later[7].index, 1);
    EXPECT_LT(counter(later[7].probed32), 1000);
}

TEST_F(Capture, CloseJoinsEveryThreadWhileFramesMove)
{
    clip.slowMs = 3;
    SetTarget(k2vuy, 64, 16);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(engine.Open(), 0);
        ASSERT_EQ(StartCapture(-1, 0), 0);
        device.permits = 30;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.Close();
        // Nothing touches the clip or device once Close returned.
        const size_t written = clip.Pictures().size();
        const int64_t produced = device.produced.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        EXPECT_EQ(clip.Pictures().size(), written);
        EXPECT_EQ(device.produced.load(), produced);
        device.permits = 0;
        RynDataControl stopCmd(RynDataControl::kCommand, RynDataControl::kStop);
        engine.Write(&stopCmd);
    }
}

TEST_F(Capture, TimeLogNamesEveryThreadWhenPerformanceIsOn)
{
    LockedSink sink;
    engine.AttachLib(&sink, 0);
    engine.SetPerformance(true);
    SetTarget(k2vuy, 64, 16);
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(StartCapture(-1, 2), 0);
    Feed(3);
    ASSERT_TRUE(WaitFor([&] { return Status(engine, RynDataFrameworkStatus::kPosition) == 2; }));
    engine.Close();
    const std::string log = sink.All();
    for (const char* label : {"DoDMAThread", "DoGUIThread", "DoModifyThread", "ModifyFrame", "DoWriteThread"})
        EXPECT_NE(log.find(std::string(label) + " [RynDataFrame]"), std::string::npos) << label << "\n" << log;
    EXPECT_NE(log.find("[EngineCapture] [microsec:"), std::string::npos);
}

}  // namespace
