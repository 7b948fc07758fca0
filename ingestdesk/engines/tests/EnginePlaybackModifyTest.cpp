// The playback engine's read and modify steps: compressed pictures decoded
// by the codec collection into the format the device takes, pictures of
// another pixel format converted to the device's frame buffer, codecs
// nobody decodes shown black, and silence in the device's sound format,
// frame by frame with the 29.97 cadence, for a clip without sound.
#include "ingestdesk/engines/tests/PlaybackTestRig.h"

#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"

using namespace playtest;

namespace {

// A codec collection that decodes 'apch' into whatever pixel format it is
// asked for, filling the picture with the sample's first byte.
class FakePack : public RynLib {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataCodecFeatures"))
            return 3;
        data->SetType64N(RynDataCodecFeatures::kInputCode, RynFourcc::Code("apch"), 0);
        data->SetType64N(RynDataCodecFeatures::kDirection, RynDataCodecFeatures::kDecompress, 0);
        data->SetType64N(RynDataCodecFeatures::kInputCode, RynFourcc::Code("apch"), 1);
        data->SetType64N(RynDataCodecFeatures::kDirection, RynDataCodecFeatures::kCompress,
                         1); // an encoder row does not count
        data->SetType64N(RynDataCodecFeatures::kInputCode, RynFourcc::Code("apcn"), 2);
        data->SetType64N(RynDataCodecFeatures::kDirection, RynDataCodecFeatures::kCompress, 2);
        return 0;
    }
    int Do(RynData* source, RynData* target) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        uint32_t code = static_cast<uint32_t>(target->Get64(RynDataVideoImage::kPixelFormat));
        targets.push_back(code);
        if (code == 0)
            code = RynFourcc::Code("2vuy");
        const int64_t w = target->Get64(RynDataVideoImage::kWidth), h = target->Get64(RynDataVideoImage::kHeight);
        const int64_t row = RynFourcc(code).GetLineBytes(static_cast<unsigned>(w));
        target->SetType64(RynDataVideoImage::kPixelFormat, code);
        target->SetType64(RynDataVideoImage::kRowBytes, row);
        if (target->SetType64(RynDataVideoImage::kPixelBytes, row * h) != 0)
            return 4;
        int64_t from = 0, to = 0;
        source->QueryType64(RynDataVideoImage::kPixelAddress, &from);
        target->QueryType64(RynDataVideoImage::kPixelAddress, &to);
        if (!from || !to)
            return 3;
        std::memset(reinterpret_cast<void*>(to), *reinterpret_cast<const uint8_t*>(from), static_cast<size_t>(row * h));
        return 0;
    }
    std::mutex mutex;
    std::vector<uint32_t> targets;
};

void PlayAll(Rig& rig, int64_t frames)
{
    Request(rig.engine, 0, frames - 1, 0, frames, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    // Play right after Open: the device gets each frame of the clip once.
    ASSERT_EQ(Command(rig.engine, 7, 0, 100), 0);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }));
    rig.engine.Close();
}

}  // namespace

TEST(EnginePlaybackModify, CompressedPicturesAreDecodedIntoTheDeviceFormat)
{
    Rig rig;
    FakePack pack;
    rig.engine.AttachLib(&pack, 7);
    rig.clip.fourcc = RynFourcc::Code("apch");
    PlayAll(rig, 12);
    const std::vector<Shot> shots = rig.device.Shots();
    ASSERT_EQ(shots.size(), 12u) << ::testing::PrintToString(rig.device.Frames());
    // 'apch' plays in 2vuy or v210, whichever depth the device had.
    const uint32_t device = shots[0].fourcc;
    EXPECT_TRUE(device == RynFourcc::Code("2vuy") || device == RynFourcc::Code("v210")) << device;
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].index, static_cast<int64_t>(i));
        EXPECT_EQ(shots[i].fourcc, device);
        EXPECT_EQ(shots[i].width, 64);
        EXPECT_EQ(shots[i].rowBytes, RynFourcc(device).GetLineBytes(64));
        ASSERT_FALSE(shots[i].head.empty());
        EXPECT_EQ(shots[i].head[0], static_cast<uint8_t>(i)) << "decoded picture of frame " << i;
    }
    std::lock_guard<std::mutex> hold(pack.mutex);
    for (uint32_t t : pack.targets)
        EXPECT_EQ(t, device);   // decoded straight into the frame buffer's format
    EXPECT_EQ(Status(rig.engine, EnginePlayback::kStatusUnreadable), 0);
}

TEST(EnginePlaybackModify, PicturesNobodyDecodesAreBlackAndCounted)
{
    struct Case {
        const char* name;
        uint32_t fourcc;
        bool pack;
    };
    const Case cases[] = {{"encoder only", RynFourcc::Code("apcn"), true},
                          {"no collection", RynFourcc::Code("apch"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        FakePack pack;
        if (c.pack)
            rig.engine.AttachLib(&pack, 7);
        rig.clip.fourcc = c.fourcc;
        PlayAll(rig, 5);
        EXPECT_EQ(rig.device.Frames().size(), 5u);
        EXPECT_EQ(Status(rig.engine, EnginePlayback::kStatusUnreadable), 5);
        std::lock_guard<std::mutex> hold(pack.mutex);
        EXPECT_TRUE(pack.targets.empty());
    }
}

// The count says how many black pictures the user saw: a frame read again
// right after itself is the picture already on the screen (play's first
// frame after its still, the still left where play ended). Each step waits
// for its own read, so no command replaces one not yet carried out.
TEST(EnginePlaybackModify, ABlackPictureLeftOnTheScreenCountsOnce)
{
    Rig rig;
    rig.clip.frames = 6;
    rig.clip.bad = {0, 5};
    Request(rig.engine, 0, 5, 0, 6, false);
    ASSERT_EQ(rig.engine.Open(), 0);
    const auto unreadable = [&] { return Status(rig.engine, EnginePlayback::kStatusUnreadable); };
    const auto seek = [&](int64_t frame) {
        const int before = rig.clip.pictureReads;
        ASSERT_EQ(Command(rig.engine, 1, frame), 0);
        ASSERT_TRUE(WaitFor([&] { return rig.clip.pictureReads > before; })) << "still of " << frame;
    };
    seek(0);
    EXPECT_EQ(unreadable(), 1);
    ASSERT_EQ(Command(rig.engine, 7, 0, 100), 0);
    ASSERT_TRUE(WaitFor([&] { return !rig.engine.isPlaying(); }));
    EXPECT_EQ(unreadable(), 2) << "frame 0 once, frame 5 once";
    seek(5);   // the last frame again: still the same picture
    EXPECT_EQ(unreadable(), 2);
    seek(2);
    seek(0);   // another picture, then the first again: seen anew
    EXPECT_EQ(unreadable(), 3);
    rig.engine.Close();
}

TEST(EnginePlaybackModify, OtherPixelFormatsAreConvertedToTheFrameBuffer)
{
    Rig rig;
    rig.clip.fourcc = RynFourcc::Code("RGBA");   // plays in the device's own format
    rig.device.SetPixelFormat(2);                // 8-bit 4:2:2
    PlayAll(rig, 6);
    const std::vector<Shot> shots = rig.device.Shots();
    ASSERT_EQ(shots.size(), 6u);
    for (const Shot& s : shots) {
        EXPECT_EQ(s.fourcc, RynFourcc::Code("2vuy"));
        EXPECT_EQ(s.width, 64);
        EXPECT_EQ(s.height, 4);
        EXPECT_EQ(s.rowBytes, 128);
        EXPECT_GE(s.bytes, 128 * 4);
    }
    // Different frames, different pictures.
    EXPECT_NE(shots[1].head, shots[5].head);
}

TEST(EnginePlaybackModify, ClipWithoutSoundPlaysSilenceWithTheCadence)
{
    Rig rig;
    PlayAll(rig, 11);
    const std::vector<Shot> shots = rig.device.Shots();
    ASSERT_EQ(shots.size(), 11u);
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.index);
        EXPECT_EQ(s.audio.GetSampleRate(), 48000);
        EXPECT_EQ(s.audio.GetInterleaved(), 1);
        const int64_t perSample = int64_t(s.audio.GetChannels()) * s.audio.GetBytesPerSample();
        ASSERT_GT(perSample, 0);
        const uint64_t expect = s.audio.SamplesInFrame(s.index, 30000, 1001);
        EXPECT_TRUE(expect == 1601 || expect == 1602);
        EXPECT_EQ(s.soundBytes, perSample * int64_t(expect));
    }
}
