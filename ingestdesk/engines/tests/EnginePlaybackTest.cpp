// Playback engine against a recording device module and a counting clip:
// records, commands and their limits, the play clock, the pipeline's order
// of frames, drops under a slow modify step, unreadable frames, and a close
// that joins every stage while frames are moving.
#include "ingestdesk/engines/EnginePlayback.h"

#include "base/common/ZAVTime.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataStamp.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Keeps the commands and the clip indices of the frames written to it.
class RecordingDevice : public RynDevice {
public:
    int Write(RynData* data) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (data && data->IsName("RynDataControl")) {
            commands.push_back(data->Get64(1));
            return 0;
        }
        if (data && data->IsName("RynDataFrame")) {
            if (inWrite.exchange(true))
                overlap = true;
            auto* frame = static_cast<RynDataFrame*>(data);
            shown = frame->GetValue64();
            auto* image = frame->FindItem("RynDataVideoImage", 0);
            frames.push_back(image ? image->Get64(6) : -100);
            // A black pattern carries its absolute frame in key 12 and
            // zero colour bytes in the device's four-byte format.
            if (image && image->Get64(12) == image->Get64(6) && image->Get64(10) >= 4) {
                int64_t address = 0;
                image->QueryType64(8, &address);
                const auto* p = reinterpret_cast<const uint8_t*>(address);
                bool black = p != nullptr;
                for (int64_t i = 0; black && i + 3 < image->Get64(10); i += 4)
                    black = p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0;
                if (black)
                    ++blackFrames;
            }
            inWrite = false;
            return 0;
        }
        return 3;
    }
    int Query(RynData* data) override
    {
        if (data && data->IsName("RynDataDevice")) {
            data->SetType64(9, dropped.load());
            data->SetType64(10, 0);
            data->SetType64(11, 8);
            return 0;
        }
        if (data && data->IsName("RynDataStamp")) {
            // Shows at once what it was given last.
            data->SetType64(1, shown.load());
            return 0;
        }
        return RynDevice::Query(data);
    }
    std::vector<int64_t> Frames()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return frames;
    }
    std::vector<int64_t> Commands()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return commands;
    }
    std::mutex mutex;
    std::vector<int64_t> commands;
    std::vector<int64_t> frames;
    std::atomic<int64_t> dropped{0};
    std::atomic<int64_t> shown{0};
    std::atomic<bool> inWrite{false};
    std::atomic<bool> overlap{false};
    std::atomic<int> blackFrames{0};
};

// A clip of 100 frames of 64x4 'BGRA'; chosen indices cannot be read.
class CountingClip : public RynLib {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataMedia"))
            return 3;
        data->SetTypeTimeBase(6, ZAVTimeBase(30000, 1001));
        data->SetType64(2, 0x42475241);
        data->SetType64(13, width);
        data->SetType64(14, height);
        data->SetType64(5, 100);
        return 0;
    }
    int Read(RynData* data) override
    {
        if (!data)
            return 3;
        if (data->IsName("RynDataVideoImage")) {
            const int64_t index = data->Get64(6);
            if (bad.count(index))
                return 7;
            data->SetType64(1, width);
            data->SetType64(2, height);
            data->SetType64(4, fourcc);
            data->SetType64(5, width * 4);
            data->SetType64(10, width * 4 * height);
            int64_t address = 0;
            data->QueryType64(8, &address);
            // Every pixel names the frame: blue = index, green = index / 256.
            auto* p = reinterpret_cast<uint8_t*>(address);
            for (int64_t i = 0; p && i < width * height; ++i) {
                p[4 * i] = static_cast<uint8_t>(index);
                p[4 * i + 1] = static_cast<uint8_t>(index >> 8);
                p[4 * i + 2] = 0x80;
                p[4 * i + 3] = 0xFF;
            }
            return 0;
        }
        return 3;
    }
    std::set<int64_t> bad;
    uint32_t fourcc = 0x42475241;
    int64_t width = 64;
    int64_t height = 4;
};

class SlowEngine : public EnginePlayback {
public:
    // The stages call ModifyFrame: they must be joined before this class's
    // part of the object goes away.
    ~SlowEngine() override { Close(); }
    std::atomic<int> delayMs{0};

protected:
    int ModifyFrame(RynDataFrame* f, RynDataFrame* a, RynDataFrame* b) override
    {
        if (delayMs > 0)
            ZAVTime::Sleep(delayMs);
        return EnginePlayback::ModifyFrame(f, a, b);
    }
};

int Command(EnginePlayback& e, int64_t cmd, int64_t key2 = 0, int64_t speed = 100)
{
    RynDataControl c;
    c.SetType64(1, cmd);
    c.SetType64(2, key2);
    c.SetType64(4, speed);
    return e.Write(&c);
}

void Request(EnginePlayback& e, int64_t in, int64_t out, int64_t mediaIn, int64_t mediaOut, bool loop)
{
    RynDataFramework r;
    r.SetType64(17, loop ? 1 : 0);
    r.SetType64(18, in);
    r.SetType64(19, out);
    r.SetType64(20, mediaIn);
    r.SetType64(21, mediaOut);
    ASSERT_EQ(e.Set(&r), 0);
}

int64_t Status(EnginePlayback& e, int key)
{
    RynDataFrameworkStatus s;
    EXPECT_EQ(e.Query(&s), 0);
    return s.Get64(key);
}

// Waits (bounded) until pred holds; the machine is shared, so generously.
template <typename P>
bool WaitFor(P pred, int ms = 10000)
{
    for (int i = 0; i < ms / 2; ++i) {
        if (pred())
            return true;
        ZAVTime::Sleep(2);
    }
    return pred();
}

struct Rig {
    RecordingDevice device;
    CountingClip clip;
    SlowEngine engine;
    Rig()
    {
        engine.AttachLib(&device, 1);
        engine.AttachLib(&clip, 2);
    }
};

}  // namespace

TEST(EnginePlayback, RecordsAndCommandsWithoutLinks)
{
    EnginePlayback e;
    EXPECT_TRUE(e.IsName("EnginePlayback"));
    EXPECT_EQ(Command(e, 1, 5), 7);
    EXPECT_EQ(e.Open(), 7);
    RynDataMedia other;
    EXPECT_EQ(e.Query(&other), 3);
    EXPECT_EQ(e.Set(&other), 3);
    EXPECT_EQ(e.Write(&other), 3);
    EXPECT_EQ(Status(e, 9), 1);
    EXPECT_EQ(Status(e, 0), -1);

    RynDataVideoImage image;
    image.SetType64(1, 8);
    image.SetType64(2, 2);
    EXPECT_EQ(e.Read(&image), 0);
    EXPECT_EQ(image.Get64(5), 32);
    EXPECT_EQ(image.Get64(10), 64);

    RecordingDevice dev;
    e.AttachLib(&dev, 1);
    EXPECT_EQ(e.Open(), 3);   // no clip
    EXPECT_EQ(Command(e, 40), 3);
    EXPECT_EQ(Command(e, 10, 0, 900), 0);
    EXPECT_DOUBLE_EQ(e.speed(), 8.0);
    EXPECT_EQ(Command(e, 10, 0, -900), 0);
    EXPECT_DOUBLE_EQ(e.speed(), -8.0);
}

TEST(EnginePlayback, GoToAndStepAreLimitedAndStepFromPendingTarget)
{
    EnginePlayback e;
    RecordingDevice dev;
    e.AttachLib(&dev, 1);
    Request(e, 10, 20, 5, 50, false);
    struct Case { int64_t cmd, arg, expect; };
    const Case cases[] = {{1, 2, 5}, {1, 99, 50}, {1, 30, 30}, {2, 4, 34}, {2, -100, 5}, {2, 3, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(Command(e, c.cmd, c.arg), 0);
        EXPECT_EQ(Status(e, 0), c.expect) << c.cmd << " " << c.arg;   // pending target, not yet shown
    }
    RynDataFramework back;
    EXPECT_EQ(e.Query(&back), 0);
    EXPECT_EQ(back.Get64(21), 50);
}

TEST(EnginePlayback, PlayClockLimitsWrapsAndEnds)
{
    EnginePlayback e;
    RecordingDevice dev;
    e.AttachLib(&dev, 1);
    Request(e, 10, 13, 0, 20, false);
    // Play range from outside the range starts at the in point.
    Command(e, 1, 15);
    Command(e, 8, 0, 100);
    std::vector<int64_t> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(e.nextPlayPosition());
    EXPECT_EQ(got, (std::vector<int64_t>{11, 12, 13, -1, -1}));

    Request(e, 10, 13, 0, 20, true);
    Command(e, 8, 0, 200);
    got.clear();
    for (int i = 0; i < 4; ++i)
        got.push_back(e.nextPlayPosition());
    EXPECT_EQ(got, (std::vector<int64_t>{12, 10, 12, 10}));

    Command(e, 11);
    EXPECT_FALSE(e.isPlaying());
}

TEST(EnginePlayback, PlaysInOrderToTheDeviceAndStopsAtTheEnd)
{
    Rig rig;
    Request(rig.engine, 0, 29, 0, 30, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    ASSERT_EQ(Command(rig.engine, 1, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1; }));
    ASSERT_EQ(Command(rig.engine, 7, 0, 200), 0);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }));
    EXPECT_EQ(Status(rig.engine, 9), 1);
    const std::vector<int64_t> frames = rig.device.Frames();
    std::vector<int64_t> expect{0};
    for (int64_t f = 2; f <= 28; f += 2)
        expect.push_back(f);
    expect.push_back(29);   // the clock limits the last step to the end
    EXPECT_EQ(frames, expect);
    EXPECT_EQ(Status(rig.engine, 1), 0);
    rig.engine.Close();
    EXPECT_FALSE(rig.device.overlap.load());
    const std::vector<int64_t> cmds = rig.device.Commands();
    EXPECT_EQ(cmds.front(), 7);
    EXPECT_EQ(cmds.back(), 12);
}

TEST(EnginePlayback, ReversePlayStopsOnMediaIn)
{
    Rig rig;
    Request(rig.engine, 0, 19, 0, 20, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    Command(rig.engine, 1, 5);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1; }));
    Command(rig.engine, 7, 0, -100);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }));
    EXPECT_EQ(rig.device.Frames(), (std::vector<int64_t>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(Status(rig.engine, 0), 0);
}

TEST(EnginePlayback, SlowModifyNeverReordersAndCountsDrops)
{
    Rig rig;
    rig.engine.delayMs = 3;
    Request(rig.engine, 0, 99, 0, 100, true);
    ASSERT_EQ(rig.engine.Open(), 0);
    Command(rig.engine, 1, 0);
    Command(rig.engine, 7, 0, 100);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() >= 5; }));
    rig.device.dropped = 4;   // the device reports frames it had to repeat
    ASSERT_TRUE(WaitFor([&] { return Status(rig.engine, 1) == 4; }));
    rig.engine.Close();
    const std::vector<int64_t> frames = rig.device.Frames();
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], (frames[i - 1] + 1) % 100) << i;
}

TEST(EnginePlayback, UnreadableFramesAreBlackCountedAndLogged)
{
    Rig rig;
    rig.clip.bad = {3, 4};
    Request(rig.engine, 0, 9, 0, 10, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    Command(rig.engine, 1, 0);
    ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == 1; }));
    Command(rig.engine, 7, 0, 100);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }));
    EXPECT_EQ(Status(rig.engine, EnginePlayback::kStatusUnreadable), 2);
    EXPECT_EQ(rig.device.Frames(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(rig.device.blackFrames.load(), 2);
    RynDataFrameworkStatus clear;
    EXPECT_EQ(rig.engine.Set(&clear), 0);
    EXPECT_EQ(Status(rig.engine, EnginePlayback::kStatusUnreadable), 0);
}

// Close while frames stream and the modify step is slow: every stage is
// joined before the device hears the stop, and nothing writes afterwards.
TEST(EnginePlayback, CloseJoinsEveryStageBeforeStoppingTheDevice)
{
    for (int round = 0; round < 3; ++round) {
        Rig rig;
        rig.engine.delayMs = 5;
        Request(rig.engine, 0, 99, 0, 100, true);
        ASSERT_EQ(rig.engine.Open(), 0);
        Command(rig.engine, 1, 0);
        Command(rig.engine, 7, 0, 100);
        ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() >= 2; }));
        rig.engine.Close();
        const size_t n = rig.device.Frames().size();
        EXPECT_EQ(rig.device.Commands().back(), 12);
        ZAVTime::Sleep(30);
        EXPECT_EQ(rig.device.Frames().size(), n);
        EXPECT_FALSE(rig.engine.isOpen());
        // Open again on the same engine: the stages come back.
        ASSERT_EQ(rig.engine.Open(), 0);
        Command(rig.engine, 1, 7);
        ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() > n; }));
        EXPECT_EQ(rig.device.Frames().back(), 7);
        rig.engine.Close();
    }
}

// Open picks the device format of the clip's raster and rate; a request with
// key 24 = 2 moves the output to the rate of key 25.
TEST(EnginePlayback, DeviceFormatFollowsClipAndRequestedRate)
{
    Rig rig;
    rig.clip.width = 1920;
    rig.clip.height = 1080;
    ASSERT_EQ(rig.engine.Open(), 0);
    const int own = rig.device.GetVideoFormat();
    ZAVVideoFormat ownFormat(own);
    EXPECT_EQ(ownFormat.GetWidth(), 1920);
    EXPECT_EQ(ownFormat.GetHeight(), 1080);
    EXPECT_NEAR(ownFormat.GetFrameRate(), 29.97, 0.01);
    const int32_t id = ZAVTimeBase(25, 1).GetFrameRateId();
    ASSERT_GT(id, 0);
    RynDataFramework r;
    r.SetType64(24, 2);
    r.SetType64(25, id);
    r.SetType64(21, 99);
    ASSERT_EQ(rig.engine.Set(&r), 0);
    ZAVVideoFormat other(rig.device.GetVideoFormat());
    EXPECT_EQ(other.GetHeight(), 1080);
    EXPECT_NEAR(other.GetFrameRate(), 25.0, 0.01);
    rig.engine.Close();
}
