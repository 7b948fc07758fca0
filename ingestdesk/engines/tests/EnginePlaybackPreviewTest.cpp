// The playback engine's preview: what reaches a recording canvas while the
// engine plays (in step with the device, fitted to the canvas, only
// described when the preview is off), the preview sizes of the fitting
// rule, and CEA-608 captions burnt into the preview, inside its own rows,
// never into the frames on their way to the device.
#include "ingestdesk/engines/tests/PlaybackTestRig.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynIo.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynDataWindow.h"

using namespace playtest;

namespace {

struct Preview {
    int64_t position = -1;
    int64_t sequence = -1;
    uint32_t fourcc = 0;
    int64_t width = 0, height = 0, rowBytes = 0;
    bool hasPixels = false;
    int64_t blue = -1;        // of the first pixel
    int64_t marked = 0;       // pixels whose red is unlike the first pixel's
};

int64_t Value(RynData* d, int key)
{
    int64_t v = 0;
    d->QueryType64(key, &v);
    return v;
}

// A canvas of a fixed size that keeps what is written to it.
class RecordingCanvas : public RynIo {
public:
    int Query(RynData* data) override
    {
        if (data && data->IsName("RynDataWindow")) {
            ++queries;
            if (queryDelayMs > 0)
                ZAVTime::Sleep(queryDelayMs);
            data->SetType64(RynDataWindow::kWidth, width);
            data->SetType64(RynDataWindow::kHeight, height);
            return 0;
        }
        return 3;
    }
    int Write(RynData* data) override
    {
        if (!data || !data->IsName("RynDataFrame"))
            return 3;
        auto* frame = static_cast<RynDataFrame*>(data);
        RynData* image = frame->FindItem("RynDataVideoImage", 0);
        Preview p;
        p.sequence = frame->GetValue64();
        if (image) {
            p.position = Value(image, RynDataVideoImage::kFrameNumber);
            p.fourcc = static_cast<uint32_t>(Value(image, RynDataVideoImage::kPixelFormat));
            p.width = Value(image, RynDataVideoImage::kWidth);
            p.height = Value(image, RynDataVideoImage::kHeight);
            p.rowBytes = Value(image, RynDataVideoImage::kRowBytes);
            const auto* px = reinterpret_cast<const uint8_t*>(Value(image, RynDataVideoImage::kPixelAddress));
            p.hasPixels = px != nullptr && Value(image, RynDataVideoImage::kPixelBytes) >= p.rowBytes * p.height;
            if (p.hasPixels && p.fourcc == RynFourcc::Code("BGRA")) {
                p.blue = px[0];
                // The clip's pictures are uniform: count pixels unlike the first.
                for (int64_t y = 0; y < p.height; ++y)
                    for (int64_t x = 0; x < p.width; ++x)
                        p.marked += std::abs(int(px[y * p.rowBytes + 4 * x + 2]) - int(px[2])) > 8;
            }
        }
        std::lock_guard<std::mutex> hold(mutex);
        previews.push_back(p);
        return 0;
    }
    std::vector<Preview> Previews()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return previews;
    }
    int64_t width = 32;
    int64_t height = 2;
    std::atomic<int> queries{0};       // one per preview made
    std::atomic<int> queryDelayMs{0};  // a slow screen (or a starved GUI thread)
    std::mutex mutex;
    std::vector<Preview> previews;
};

void SetPreview(EnginePlayback& e, int64_t frames, bool preview, bool captions)
{
    RynDataFramework r;
    r.SetType64(RynDataFramework::kDesktopDisplay, preview ? 1 : 0);
    r.SetType64(RynDataFramework::kCaptionDisplay, captions ? 1 : 0);
    r.SetType64(RynDataFramework::kDesktopCaptions, captions ? 1 : 0);
    r.SetType64(RynDataFramework::kLoop, 0);
    r.SetType64(RynDataFramework::kMarkIn, 0);
    r.SetType64(RynDataFramework::kMarkOut, frames - 1);
    r.SetType64(RynDataFramework::kMediaIn, 0);
    r.SetType64(RynDataFramework::kMediaOut, frames);
    ASSERT_EQ(e.Set(&r), 0);
}

void Play(Rig& rig, int64_t frames)
{
    ASSERT_EQ(rig.engine.Open(), 0);
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromStart, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1; }));
    // Play starts with the frame of the go-to's still.
    ASSERT_EQ(Command(rig.engine, RynDataControl::kPlay, 0, 100), 0);
    // Large pictures under the thread checker on a busy machine: patiently.
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }, 60000));
    EXPECT_EQ(Status(rig.engine, RynDataFrameworkStatus::kValue0), frames - 1);
    rig.engine.Close();
}

RynDataFrame* NewFrame()
{
    auto* f = new RynDataFrame();
    f->AddItem(new RynDataVideoImage(), 0);
    f->AddItem(new RynDataBlip(), 0);
    f->AddItem(new RynDataAncillary(), 0);
    return f;
}

}  // namespace

TEST(EnginePlaybackPreview, CanvasFollowsTheDeviceFittedAndInOrder)
{
    Rig rig;
    // Paced like a card: the preview, which gives way rather than hold the
    // output back, then keeps up.
    rig.device.writeDelayMs = 2;
    RecordingCanvas canvas;
    rig.engine.AttachLib(&canvas, 6);
    SetPreview(rig.engine, 30, true, false);
    // The go-to's still is on the canvas before play starts: on a busy
    // machine the preview may give way for every frame of so short a play,
    // and then only the last would show, leaving no order to check.
    ASSERT_EQ(rig.engine.Open(), 0);
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromStart, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1 && !canvas.Previews().empty(); }))
        << "the go-to's still never reached the device and the canvas";
    ASSERT_EQ(Command(rig.engine, RynDataControl::kPlay, 0, 100), 0);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }, 60000)) << "play never ended";
    EXPECT_EQ(Status(rig.engine, 0), 29);
    rig.engine.Close();
    const std::vector<Preview> shown = canvas.Previews();
    ASSERT_GE(shown.size(), 2u);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].fourcc, RynFourcc::Code("BGRA"));
        EXPECT_EQ(shown[i].width, 32);   // 64x4 fitted into 32x2
        EXPECT_EQ(shown[i].height, 2);
        EXPECT_TRUE(shown[i].hasPixels);
        EXPECT_EQ(shown[i].blue, shown[i].position);   // the picture of that frame
        EXPECT_EQ(shown[i].marked, 0);
        if (i > 0) {
            // (The still of frame 0 may be followed by play's frame 0.)
            EXPECT_TRUE(shown[i].position > shown[i - 1].position || (i == 1 && shown[i].position == 0));
            EXPECT_GT(shown[i].sequence, shown[i - 1].sequence);
        }
    }
    EXPECT_EQ(shown.back().position, 29);
}

// A preview that cannot keep up (here each takes half a second) gives
// way: the frames waiting only for it are reused, and the device gets every
// frame at its own pace instead of the preview's.
TEST(EnginePlaybackPreview, ASlowPreviewNeverHoldsTheOutputBack)
{
    Rig rig;
    rig.device.writeDelayMs = 1;
    RecordingCanvas canvas;
    canvas.queryDelayMs = 500;
    rig.engine.AttachLib(&canvas, 6);
    SetPreview(rig.engine, 100, true, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromStart, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1; }));
    ASSERT_EQ(Command(rig.engine, RynDataControl::kPlay, 0, 100), 0);
    // Every frame reaches the device while no more than a few previews could
    // be made (held back, the output would wait for them).
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 101; }, 120000));
    EXPECT_LE(canvas.queries.load(), 3);
    std::vector<int64_t> expect{0};   // the still of the go-to, then play from it
    for (int64_t f = 0; f < 100; ++f)
        expect.push_back(f);
    EXPECT_EQ(rig.device.Frames(), expect);
    rig.engine.Close();
}

TEST(EnginePlaybackPreview, PreviewOffOnlyDescribesThePicture)
{
    Rig rig;
    RecordingCanvas canvas;
    canvas.width = 16;
    canvas.height = 16;
    rig.engine.AttachLib(&canvas, 6);
    SetPreview(rig.engine, 10, false, false);
    Play(rig, 10);
    const std::vector<Preview> shown = canvas.Previews();
    ASSERT_FALSE(shown.empty());
    for (const Preview& p : shown) {
        EXPECT_EQ(p.fourcc, RynFourcc::Code("BGRA"));
        EXPECT_EQ(p.width, 16);   // 64x4 keeps its aspect in 16x16
        EXPECT_EQ(p.height, 1);
        EXPECT_EQ(p.rowBytes, 64);
    }
    EXPECT_EQ(shown.back().position, 9);
}

TEST(EnginePlaybackPreview, NoCanvasStillFollowsTheDeviceToTheEnd)
{
    Rig rig;
    SetPreview(rig.engine, 8, true, false);
    Play(rig, 8);
    EXPECT_EQ(rig.device.Frames().size(), 9u);   // the still of the go-to, then the eight played
}

// The fitting rule through buildPreview: conversion, direct and indirect
// scaling, and the described-only picture.
TEST(EnginePlaybackPreview, PreviewSizesKeepTheDisplayAspect)
{
    struct Case {
        const char* name;
        uint32_t fourcc;
        int32_t w, h, canvasW, canvasH;
        bool preview;
        int steps, outW, outH;
    };
    const Case cases[] = {
        {"SD 2vuy: one pass at the preview's size", RynFourcc::Code("2vuy"), 720, 486, 960, 540, true, 1, 800, 540},
        {"1080 v210: one pass at the preview's size", RynFourcc::Code("v210"), 1920, 1080, 960, 720, true, 1, 960,
         540},
        {"1440x1080 BGRA: direct scale", RynFourcc::Code("BGRA"), 1440, 1080, 960, 720, true, 1, 960, 540},
        {"canvas of the picture's size: convert only", RynFourcc::Code("2vuy"), 64, 8, 64, 8, true, 1, 64, 8},
        {"already the preview", RynFourcc::Code("BGRA"), 64, 8, 64, 8, true, 0, 0, 0},
        {"preview off", RynFourcc::Code("v210"), 1920, 1080, 960, 720, false, 1, 960, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePlayback engine;
        RynDataFramework r;
        r.SetType64(RynDataFramework::kDesktopDisplay, c.preview ? 1 : 0);
        r.SetType64(RynDataFramework::kMediaOut, 10);
        ASSERT_EQ(engine.Set(&r), 0);
        std::unique_ptr<RynDataFrame> frame(NewFrame()), s1(NewFrame()), s2(NewFrame());
        RynData* image = frame->GetItem(0);
        const int64_t row = RynFourcc(c.fourcc).GetLineBytes(static_cast<unsigned>(c.w));
        image->SetType64(RynDataVideoImage::kWidth, c.w);
        image->SetType64(RynDataVideoImage::kHeight, c.h);
        image->SetType64(RynDataVideoImage::kPixelFormat, c.fourcc);
        image->SetType64(RynDataVideoImage::kRowBytes, row);
        ASSERT_EQ(image->SetType64(RynDataVideoImage::kPixelBytes, row * c.h), 0);
        image->SetType64(RynDataVideoImage::kFrameNumber, 42);
        const int steps = engine.buildPreview(frame.get(), RynFourcc::Code("BGRA"), c.canvasW, c.canvasH, s1.get(),
                                              s2.get());
        ASSERT_EQ(steps, c.steps);
        if (steps == 0)
            continue;
        RynData* out = (steps == 1 ? s1 : s2)->GetItem(0);
        EXPECT_EQ(Value(out, RynDataVideoImage::kPixelFormat), RynFourcc::Code("BGRA"));
        EXPECT_EQ(Value(out, RynDataVideoImage::kWidth), c.outW);
        EXPECT_EQ(Value(out, RynDataVideoImage::kHeight), c.outH);
        EXPECT_EQ(Value(out, RynDataVideoImage::kRowBytes), c.outW * 4);
        EXPECT_GE(Value(out, RynDataVideoImage::kPixelBytes), int64_t(c.outW) * c.outH * 4);
        EXPECT_EQ(Value(out, RynDataVideoImage::kFrameNumber), 42);
    }
    // A picture shorter than its rows is refused before a row is touched.
    EnginePlayback engine;
    std::unique_ptr<RynDataFrame> frame(NewFrame()), s1(NewFrame()), s2(NewFrame());
    RynData* image = frame->GetItem(0);
    image->SetType64(RynDataVideoImage::kWidth, 64);
    image->SetType64(RynDataVideoImage::kHeight, 8);
    image->SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("BGRA"));
    image->SetType64(RynDataVideoImage::kRowBytes, 256);
    image->SetType64(RynDataVideoImage::kPixelBytes, 256 * 4);
    EXPECT_LT(engine.buildPreview(frame.get(), RynFourcc::Code("BGRA"), 32, 4, s1.get(), s2.get()), 0);
}

// Pop-on captions "HELLO" from the clip (complete at the end of caption,
// frame 6): drawn into the preview of a picture narrower than its display width
// (960x720 shows 1280 wide), at the size of the picture drawn into (the
// preview's own where the caption grid fits it, made in one pass, else the
// converted picture before it is scaled); the frames for the device stay
// untouched.
class PlaybackCaptions : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PlaybackCaptions, CaptionsAreBurntIntoThePreviewOnly)
{
    Rig rig;
    rig.clip.width = 960;
    rig.clip.height = 720;
    const uint8_t pairs[][2] = {{0x94, 0x20}, {0x94, 0x20}, {0xC8, 0x45}, {0x4C, 0x4C},
                                {0x4F, 0x80}, {0x94, 0x2F}, {0x94, 0x2F}};
    for (int i = 0; i < 7; ++i)
        rig.clip.captions[1 + i] = CaptionData(pairs[i][0], pairs[i][1]);
    for (int i = 8; i < 16; ++i)
        rig.clip.captions[i] = CaptionData(0x80, 0x80);
    RecordingCanvas canvas;
    canvas.width = GetParam().first;
    canvas.height = GetParam().second;
    rig.engine.AttachLib(&canvas, 6);
    SetPreview(rig.engine, 16, true, true);
    Play(rig, 16);
    const std::vector<Preview> shown = canvas.Previews();
    ASSERT_FALSE(shown.empty());
    bool captioned = false;
    for (const Preview& p : shown) {
        SCOPED_TRACE(p.position);
        EXPECT_EQ(p.width, GetParam().first);
        EXPECT_EQ(p.height, GetParam().second);
        // The decoder is fed as frames are modified, ahead of the preview, so
        // only the captions' presence later on is certain.
        if (p.position >= 6 && p.marked > 0)
            captioned = true;
    }
    EXPECT_TRUE(captioned);
    // The device's pictures are the clip's, untouched.
    for (const Shot& s : rig.device.Shots())
        EXPECT_EQ(s.marked, 0) << s.index;
}

INSTANTIATE_TEST_SUITE_P(EnginePlaybackPreview, PlaybackCaptions,
                         ::testing::Values(std::make_pair(640, 360), std::make_pair(960, 540)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// A card shows a frame some ticks after it is given. The still of a go-to
// that comes on screen after a newer go-to was taken is not where the
// transport is: the position (and a step, which goes from it) stays the
// newer go-to's until its own still is shown.
TEST(EnginePlaybackPreview, AStillShownLateIsNotThePositionOfANewerGoTo)
{
    Rig rig;
    RecordingCanvas canvas;
    rig.engine.AttachLib(&canvas, 6);
    SetPreview(rig.engine, 100, false, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromStart, 40), 0);
    ASSERT_TRUE(WaitFor([&] { return canvas.Previews().size() == 1; }));
    // From here the card shows nothing new until told.
    rig.device.showsUpTo = rig.device.Shots().back().sequence;
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromStart, 30), 0);
    // Its preview made (a newer still replaces one not made yet).
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 2 && canvas.queries >= 2; }));
    const int64_t late = rig.device.Shots().back().sequence;
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromStart, 20), 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 3; }));
    EXPECT_EQ(rig.device.Frames(), (std::vector<int64_t>{40, 30, 20}));
    // The card shows the still of 30 now.
    rig.device.showsUpTo = late;
    ASSERT_TRUE(WaitFor([&] { return canvas.Previews().size() == 2; }));
    EXPECT_EQ(canvas.Previews().back().position, 30);
    EXPECT_EQ(Status(rig.engine, RynDataFrameworkStatus::kValue0), 20);
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromCurrent, 1), 0);
    EXPECT_EQ(Status(rig.engine, RynDataFrameworkStatus::kValue0), 21);
    // Its own stills, once shown, are the position.
    rig.device.showsUpTo = INT64_MAX;
    ASSERT_TRUE(WaitFor([&] { return canvas.Previews().back().position == 21; }));
    EXPECT_EQ(rig.device.Frames(), (std::vector<int64_t>{40, 30, 20, 21}));
    EXPECT_EQ(Status(rig.engine, RynDataFrameworkStatus::kValue0), 21);
    rig.engine.Close();
}

namespace {

// A card's output on its own clock: each frame it takes stays on for a frame
// period (its write returns when the frame is on), and it names the format
// it runs, 1080i 29.97, so the engine knows that period.
class PacedDevice : public RecordingDevice {
public:
    int GetVideoFormat() override { return format; }
    int SetVideoFormat(int) override { return 0; }
    int Query(RynData* data) override
    {
        if (data && data->IsName("RynDataStamp"))
            ++stampQueries;
        return RecordingDevice::Query(data);
    }
    const int format = ZAVVideoFormat(1920, 1080, 30000, 1001, 1, 0).GetIndex();
    std::atomic<int64_t> stampQueries{0};
};

template <typename Device>
struct DeviceRig {
    Device device;
    CountingClip clip;
    SlowEngine engine;
    DeviceRig()
    {
        engine.AttachLib(&device, 1);
        engine.AttachLib(&clip, 2);
    }
};
using PacedRig = DeviceRig<PacedDevice>;

// A card's output ring on its own clock, 1080i 29.97: each tick shows the
// next frame given, if any, and a write waits while the ring of four is
// full. Its ticks come late by 0-5 ms, differently each time, as a busy
// card's interrupt does; what it shows follows from the time it is asked,
// so the machine's load changes nothing of it.
class ClockedDevice : public PacedDevice {
public:
    int Write(RynData* data) override
    {
        if (data && data->IsName("RynDataFrame")) {
            for (;;) {
                {
                    std::lock_guard<std::mutex> hold(m_ringLock);
                    advance();
                    if (m_ring.size() < kRingFrames)
                        break;
                }
                ZAVTime::Sleep(1);
            }
            const int64_t sequence = static_cast<RynDataFrame*>(data)->GetValue64();
            const int result = RecordingDevice::Write(data);
            std::lock_guard<std::mutex> hold(m_ringLock);
            m_ring.push_back(sequence);
            return result;
        }
        return RecordingDevice::Write(data);
    }
    int Query(RynData* data) override
    {
        if (data && data->IsName("RynDataStamp")) {
            ++stampQueries;
            std::lock_guard<std::mutex> hold(m_ringLock);
            advance();
            data->SetType64(RynDataStamp::kStamp, m_shown);
            return 0;
        }
        return PacedDevice::Query(data);
    }

private:
    static constexpr size_t kRingFrames = 4;
    static constexpr int64_t kPeriodNs = 33366667;
    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Tick k is due k periods after the first, late by 0-5 ms.
    int64_t tickTime(int64_t k) const
    {
        const uint64_t mixed = (static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ULL) >> 33;
        return m_start + k * kPeriodNs + static_cast<int64_t>(mixed % 5000000);
    }
    void advance()
    {
        for (const int64_t now = Now(); tickTime(m_tick) <= now; ++m_tick)
            if (!m_ring.empty()) {
                m_shown = m_ring.front();
                m_ring.erase(m_ring.begin());
            }
    }
    std::mutex m_ringLock;
    std::vector<int64_t> m_ring;
    int64_t m_shown = 0;
    int64_t m_tick = 0;
    const int64_t m_start = Now();
};

// Times the engine's thread of that name blocked (its voluntary context
// switches); -1 when it is not found.
int64_t WaitsOfThread(const char* name)
{
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return -1;
    int64_t waits = -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string thread;
        std::getline(comm, thread);
        if (thread != name)
            continue;
        std::ifstream status(task + "/status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, key.size(), key) == 0)
                waits = std::atoll(line.c_str() + key.size());
    }
    closedir(d);
    return waits;
}

// The canvas got previews in order up to the play's last frame. A frame on
// for a whole period is never missed, but a busy machine may hold the GUI
// thread back past a few.
void ExpectPreviewsInOrderToTheLast(RecordingCanvas& canvas, int64_t frames)
{
    const std::vector<Preview> shown = canvas.Previews();
    ASSERT_GE(shown.size(), 2u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i].sequence, shown[i - 1].sequence) << i;
    EXPECT_EQ(shown.back().position, frames - 1);
    EXPECT_GE(static_cast<int64_t>(shown.size()), frames / 2);
}

}  // namespace

// The screen thread asks the device for its frame when the device can have
// moved on (its next frame, learnt from the stamp's changes) or when a new
// preview is made, not every millisecond (about 33 times a frame at 29.97),
// and still shows the frames in order up to the last.
TEST(EnginePlaybackPreview, TheScreenAsksTheDeviceAboutOnceAFrame)
{
    constexpr int64_t kFrames = 30;
    PacedRig rig;
    ASSERT_GT(rig.device.format, 0);
    rig.device.writeDelayMs = 33;
    RecordingCanvas canvas;
    rig.engine.AttachLib(&canvas, 6);
    SetPreview(rig.engine, kFrames, true, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    ASSERT_EQ(Command(rig.engine, 1, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1 && !canvas.Previews().empty(); }))
        << "the go-to's still never reached the device and the canvas";
    const int64_t before = rig.device.stampQueries.load();
    ASSERT_EQ(Command(rig.engine, 7, 0, 100), 0);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }, 60000)) << "play never ended";
    const int64_t asked = rig.device.stampQueries.load() - before;
    rig.engine.Close();
    const int64_t played = static_cast<int64_t>(rig.device.Frames().size()) - 1;
    ASSERT_EQ(played, kFrames);
    EXPECT_LE(asked, 8 * played) << asked << " stamp queries for " << played << " frames";
    ExpectPreviewsInOrderToTheLast(canvas, kFrames);
}

// A card whose frames come late by a few milliseconds, differently each
// time: the screen thread asks for its stamp about once a frame (at the tick
// it learnt, once the frame handed to the card then is in, and again only
// while the frame is late), not every millisecond of the lateness nor
// throughout a transfer, and the GUI thread wakes about once a frame, for the
// frame handed to the card; the canvas still gets the frames in order up to
// the last.
TEST(EnginePlaybackPreview, ALateCardIsAskedAboutOnceAFrame)
{
    constexpr int64_t kFrames = 60;
    DeviceRig<ClockedDevice> rig;
    RecordingCanvas canvas;
    rig.engine.AttachLib(&canvas, 6);
    SetPreview(rig.engine, kFrames, true, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    ASSERT_EQ(Command(rig.engine, RynDataControl::kSeekFromStart, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1 && !canvas.Previews().empty(); }))
        << "the go-to's still never reached the device and the canvas";
    const int64_t asked0 = rig.device.stampQueries.load(), guiWaits0 = WaitsOfThread("zav-pb-gui");
    ASSERT_GE(guiWaits0, 0) << "no GUI thread of the engine in /proc/self/task";
    ASSERT_EQ(Command(rig.engine, RynDataControl::kPlay, 0, 100), 0);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }, 60000)) << "play never ended";
    const int64_t asked = rig.device.stampQueries.load() - asked0, guiWaits = WaitsOfThread("zav-pb-gui") - guiWaits0;
    rig.engine.Close();
    const int64_t played = static_cast<int64_t>(rig.device.Frames().size()) - 1;
    ASSERT_EQ(played, kFrames);
    EXPECT_LE(asked, 2 * played) << asked << " stamp queries for " << played << " frames";
    EXPECT_LE(guiWaits, 2 * played) << "the GUI thread blocked " << guiWaits << " times in " << played << " frames";
    ExpectPreviewsInOrderToTheLast(canvas, kFrames);
}
