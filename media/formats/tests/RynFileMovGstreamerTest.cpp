// Our movies with 24-bit sound read by GStreamer's demuxer (qtdemux): it must
// find the sound description's 'enda' (the samples are little-endian), and so
// report S24LE and decode the samples ffmpeg decodes, which are the samples
// written. Movies written while the 'wave' atom declared four
// bytes more than it holds still open in our reader with their sound intact.
#include "MovieTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataMedia.h"

#include <gtest/gtest.h>

namespace {

using fmttest::ReadAll;

uint32_t Be32(const std::string& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// The samples of two channels as 32-bit little-endian integers, interleaved,
// as a decoder widens them (the sample in the high bits).
std::string Widened(const std::string& left, const std::string& right, int bytes)
{
    std::string out;
    const size_t n = left.size() / static_cast<size_t>(bytes);
    for (size_t k = 0; k < n; ++k)
        for (const std::string* c : {&left, &right}) {
            out.append(static_cast<size_t>(4 - bytes), '\0');
            out += c->substr(k * static_cast<size_t>(bytes), static_cast<size_t>(bytes));
        }
    return out;
}

movtest::Recipe SoundRecipe(int bytes)
{
    movtest::Recipe s;
    s.width = 64;
    s.height = 8;
    s.frames = 20;
    s.channels = 2;
    s.bytesPerSample = bytes;
    s.captions = false;
    return s;
}

// GStreamer 1.22's qtdemux takes 'in32' as big-endian whatever its 'enda'
// says (ffmpeg's own 32-bit movies read as S32BE there too), so only the
// 24-bit description, whose 'enda' it reads, is checked here.
TEST(RynFileMovGstreamer, TwentyFourBitSoundIsLittleEndianToQtdemux)
{
    ZAV_NEED_TOOLS("gst-launch-1.0", "ffmpeg");
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/s.mov";
    const movtest::Written w = movtest::WriteMovie(path, SoundRecipe(3));
    ASSERT_EQ(w.closeStatus, 0);

    // What qtdemux says the samples are (its own log line for the track:
    // gst-launch's -v caps lines come from notifications that a busy
    // machine's threads may pass by, and were missing in one run of six),
    // and the samples it hands on, widened to 32 bits by GStreamer's own
    // converter.
    int st = 0;
    const std::string gst = tmp.path + "/gst.raw";
    const std::string out = zavtest::RunShell(
        "GST_DEBUG=qtdemux:4 GST_DEBUG_NO_COLOR=1 gst-launch-1.0 filesrc location='" + path +
            "' ! qtdemux name=d d.audio_0 ! queue name=sound ! " +
            "audioconvert ! audio/x-raw,format=S32LE,layout=interleaved ! filesink location='" + gst +
            "' d.video_0 ! queue ! fakesink 2>&1",
        &st);
    ASSERT_EQ(st, 0) << out;
    EXPECT_NE(out.find("type in24 caps audio/x-raw, format=(string)S24LE"), std::string::npos) << out;

    const std::string ff = tmp.path + "/ff.raw";
    zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:a:0 -c:a pcm_s32le -f s32le '" + ff + "' 2>&1",
                      &st);
    ASSERT_EQ(st, 0);
    const std::string expected = Widened(w.channels[0], w.channels[1], 3);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadAll(ff) == expected) << "ffmpeg's samples are not those written";
    EXPECT_TRUE(ReadAll(gst) == ReadAll(ff)) << "GStreamer's samples differ from ffmpeg's";
}

TEST(RynFileMovGstreamer, OlderMoviesWithTheLongerWaveAtomStillOpen)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/old.mov";
    movtest::Recipe s = SoundRecipe(3);
    s.channels = 4;
    const movtest::Written w = movtest::WriteMovie(path, s);
    ASSERT_EQ(w.closeStatus, 0);
    // As the files written so far have it: each 'wave' declared 42 bytes.
    std::string file = ReadAll(path);
    int patched = 0;
    for (size_t at = file.find("wave"); at != std::string::npos; at = file.find("wave", at + 4)) {
        if (at < 4 || Be32(file, at - 4) != 38 || file.substr(at + 8, 4) != "frma")
            continue;
        file[at - 1] = char(42);
        ++patched;
    }
    ASSERT_EQ(patched, 2);   // one per stereo track
    fmttest::WriteAll(path, file);

    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia m = r.Media();
    EXPECT_EQ(m.GetUInt(RynDataMedia::kAudioCode), RynFourcc::Code("42ni"));
    const ZAVAudioBase format = m.GetAudioBase(RynDataMedia::kAudioFormat);
    EXPECT_EQ(format.GetChannels(), 4);
    EXPECT_EQ(format.GetBytesPerSample(), 3);
    EXPECT_EQ(format.GetBigEndian(), 0);
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), s.frames);
    // Every block as written, channel after channel.
    size_t at = 0;
    for (int f = 0; f < s.frames; ++f) {
        const std::string block = r.Block(f);
        const size_t n = ZAVAudioBase(48000, 3, 4, 0, 0, 0).SamplesInFrame(f, s.scale, s.duration) * 3;
        ASSERT_EQ(block.size(), 4 * n) << "frame " << f;
        for (size_t c = 0; c < 4; ++c)
            EXPECT_TRUE(block.substr(c * n, n) == w.channels[c].substr(at, n)) << "frame " << f << " channel " << c;
        at += n;
    }
}

} // namespace
