// Playback engine against a recording device module and a counting clip:
// records, commands and their limits, the play clock, the pipeline's order
// of frames, drops under a slow modify step, unreadable frames, and a close
// that joins every stage while frames are moving.
#include "ingestdesk/engines/tests/PlaybackTestRig.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataVideoImage.h"

using namespace playtest;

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
    EXPECT_EQ(Status(e, RynDataFrameworkStatus::kEngineState), 1);
    EXPECT_EQ(Status(e, RynDataFrameworkStatus::kValue0), -1);

    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kWidth, 8);
    image.SetType64(RynDataVideoImage::kHeight, 2);
    EXPECT_EQ(e.Read(&image), 0);
    EXPECT_EQ(image.Get64(RynDataVideoImage::kRowBytes), 32);
    EXPECT_EQ(image.Get64(RynDataVideoImage::kPixelBytes), 64);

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
        EXPECT_EQ(Status(e, RynDataFrameworkStatus::kValue0), c.expect)
            << c.cmd << " " << c.arg; // pending target, not yet shown
    }
    RynDataFramework back;
    EXPECT_EQ(e.Query(&back), 0);
    EXPECT_EQ(back.Get64(RynDataFramework::kMediaOut), 50);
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
    EXPECT_EQ(Status(rig.engine, RynDataFrameworkStatus::kEngineState), 1);
    const std::vector<int64_t> frames = rig.device.Frames();
    // The still of the go-to, then play from that frame on.
    std::vector<int64_t> expect{0, 0};
    for (int64_t f = 2; f <= 28; f += 2)
        expect.push_back(f);
    expect.push_back(29);   // the clock limits the last step to the end
    EXPECT_EQ(frames, expect);
    EXPECT_EQ(Status(rig.engine, RynDataFrameworkStatus::kDroppedFrames), 0);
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
    EXPECT_EQ(rig.device.Frames(), (std::vector<int64_t>{5, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(Status(rig.engine, RynDataFrameworkStatus::kValue0), 0);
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
    ASSERT_TRUE(WaitFor([&] { return Status(rig.engine, RynDataFrameworkStatus::kDroppedFrames) == 4; }));
    rig.engine.Close();
    const std::vector<int64_t> frames = rig.device.Frames();
    // In order (the still of the go-to, when it came before play, may be
    // followed by play from that frame).
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i] == (frames[i - 1] + 1) % 100 || (i == 1 && frames[1] == frames[0])) << i;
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
    // The still of the go-to, then play from it.
    EXPECT_EQ(rig.device.Frames(), (std::vector<int64_t>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(rig.device.blackFrames.load(), 2);
    RynDataFrameworkStatus clear;
    EXPECT_EQ(rig.engine.Set(&clear), 0);
    EXPECT_EQ(Status(rig.engine, EnginePlayback::kStatusUnreadable), 0);
}

// Black shown where the clip has no picture is no unreadable frame: before
// its first frame, past its last (a go-to may reach media out), or in a clip
// without pictures (the player's still before a clip is loaded). Frames the
// clip has but cannot give still count, and a reopened engine starts at 0.
TEST(EnginePlayback, OnlyFramesOfTheClipCountAsUnreadable)
{
    struct Case {
        const char* what;
        int64_t frames;
        uint32_t fourcc;
        std::set<int64_t> bad;
        int64_t mediaIn, mediaOut;
        std::vector<int64_t> targets;   // go-to targets, each shown in turn
        int64_t unreadable, black;   // black -1: not counted (the rig knows black only at media in 0)
    };
    const uint32_t bgra = 0x42475241;
    const Case cases[] = {
        {"no pictures", 0, 0, {}, 0, 0, {0}, 0, 1},
        {"audio only", 30, 0, {}, 0, 29, {0, 5}, 0, 2},
        {"past the last frame", 10, bgra, {}, 0, 15, {9, 12, 15}, 0, 2},
        {"start time code", 10, bgra, {}, 100, 110, {99, 105, 110}, 0, -1},
        {"unreadable inside", 10, bgra, {3}, 0, 10, {2, 3, 4, 10}, 1, 2},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.clip.frames = c.frames;
        rig.clip.fourcc = c.fourcc;
        rig.clip.bad = c.bad;
        rig.device.SetPixelFormat(4);   // 'BGRA', as a card would have one
        Request(rig.engine, c.mediaIn, c.mediaOut, c.mediaIn, c.mediaOut, false);
        ASSERT_EQ(rig.engine.Open(), 0) << c.what;
        for (size_t i = 0; i < c.targets.size(); ++i) {
            Command(rig.engine, 1, c.targets[i]);
            ASSERT_TRUE(WaitFor([&] { return rig.device.Frames().size() == i + 1; })) << c.what << " " << i;
        }
        EXPECT_EQ(Status(rig.engine, EnginePlayback::kStatusUnreadable), c.unreadable) << c.what;
        if (c.black >= 0) {
            EXPECT_EQ(rig.device.blackFrames.load(), c.black) << c.what;
        }
        // A new Open (the next clip) starts counting afresh.
        rig.engine.Close();
        ASSERT_EQ(rig.engine.Open(), 0) << c.what;
        EXPECT_EQ(Status(rig.engine, EnginePlayback::kStatusUnreadable), 0) << c.what;
    }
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
    r.SetType64(RynDataFramework::kOptionKind, 2);
    r.SetType64(RynDataFramework::kOptionValue, id);
    r.SetType64(RynDataFramework::kMediaOut, 99);
    ASSERT_EQ(rig.engine.Set(&r), 0);
    ZAVVideoFormat other(rig.device.GetVideoFormat());
    EXPECT_EQ(other.GetHeight(), 1080);
    EXPECT_NEAR(other.GetFrameRate(), 25.0, 0.01);
    rig.engine.Close();
}
