// Movies made by ffmpeg, read by the movie module: frame count, rate,
// raster, time-code start and channel counts as ffprobe reports them, and
// every frame and sample byte-identical to ffmpeg's own stream copy.
// ProRes is handed out as the compressed samples it is, never as pixels.
#include "MovieTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/movie/MovieFileFactories.h"

#include <gtest/gtest.h>

namespace {

using fmttest::ReadAll;
using movtest::Probe;

struct Case {
    const char* name;
    const char* video;                  // ffmpeg video options
    std::vector<const char*> audio;     // one sound track per entry: ffmpeg codec
    uint32_t code;
    const char* timecode;               // "" for none
    int64_t tcFrames;
    bool drop;
};

int Bytes(const std::string& codec)
{
    return codec == "pcm_s16le" ? 2 : codec == "pcm_s24le" ? 3 : 4;
}
std::string RawFormat(const std::string& codec) { return codec.substr(4); }

TEST(RynFileMovFfmpeg, MoviesMadeByFfmpegReadFrameForFrame)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const Case cases[] = {
        {"v210 24-bit", "-c:v v210", {"pcm_s24le"}, RynFourcc::Code("v210"), "01:02:03:04", 111694, false},
        {"2vuy 16-bit, two tracks", "-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", {"pcm_s16le", "pcm_s16le"},
         RynFourcc::Code("2vuy"), "00:59:59;28", 107890, true},
        {"v210 32-bit, three tracks", "-c:v v210", {"pcm_s32le", "pcm_s32le", "pcm_s32le"}, RynFourcc::Code("v210"),
         "", 0, false},
        {"prores", "-c:v prores_ks -profile:v 3", {"pcm_s24le"}, RynFourcc::Code("apch"), "10:00:00:00", 1080000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/ff.mov";
        std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30000/1001:duration=0.4004";
        for (size_t a = 0; a < c.audio.size(); ++a)
            cmd += " -f lavfi -t 0.4004 -i sine=frequency=" + std::to_string(440 * (a + 1)) + ":sample_rate=48000";
        cmd += " -map 0:v";
        for (size_t a = 0; a < c.audio.size(); ++a)
            cmd += " -map " + std::to_string(a + 1) + ":a -c:a:" + std::to_string(a) + " " + c.audio[a] +
                   " -ac:a:" + std::to_string(a) + " 2";
        cmd += std::string(" ") + c.video;
        if (*c.timecode)
            cmd += std::string(" -timecode '") + c.timecode + "'";
        cmd += " '" + path + "' 2>&1";
        int st = 0;
        const std::string out = zavtest::RunShell(cmd, &st);
        ASSERT_EQ(st, 0) << out;

        movtest::Reader r(path);
        ASSERT_EQ(r.open, 0);
        RynDataMedia m = r.Media();
        const std::string frames = Probe(path, "v:0", "stream=nb_frames");
        EXPECT_EQ(std::to_string(m.Get64(RynDataMedia::kFrameCount)), frames);
        EXPECT_EQ(m.Get64(RynDataMedia::kWidth), 320);
        EXPECT_EQ(m.Get64(RynDataMedia::kHeight), 240);
        const ZAVTimeBase rate = m.GetTimeBase(RynDataMedia::kFrameRate);
        EXPECT_EQ(Probe(path, "v:0", "stream=r_frame_rate"), "30000/1001");
        EXPECT_EQ(rate.GetFrameTimeScale() * 1001, rate.GetFrameDuration() * 30000);
        EXPECT_EQ(m.GetUInt(RynDataMedia::kVideoCode), c.code);
        if (*c.timecode) {
            EXPECT_EQ(Probe(path, "v:0", "stream_tags=timecode"), c.timecode);
            EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), c.tcFrames);
            EXPECT_EQ(m.Get64(RynDataMedia::kDropFrame), c.drop ? 1 : 0);
        }
        const ZAVAudioBase format = m.GetAudioBase(RynDataMedia::kAudioFormat);
        EXPECT_EQ(format.GetChannels(), static_cast<int>(2 * c.audio.size()));
        const int bytes = Bytes(c.audio[0]);
        EXPECT_EQ(format.GetBytesPerSample(), bytes);

        // Video: every frame as ffmpeg's stream copy has it.
        zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:v -c copy -f data '" + tmp.path + "/v.raw' 2>&1", &st);
        ASSERT_EQ(st, 0);
        const std::string video = ReadAll(tmp.path + "/v.raw");
        std::string ours;
        RynDataVideoImage image;
        for (int64_t f = 0; f < m.Get64(RynDataMedia::kFrameCount); ++f) {
            ours += r.Frame(f, &image);
            if (f == 0 && c.code == RynFourcc::Code("apch")) {
                // The compressed sample comes with its description, for a codec.
                ASSERT_GE(image.Get64(RynDataVideoImage::kAttachmentBytes), 86);
                const uint8_t* d =
                    static_cast<const uint8_t*>(movtest::Address(image, RynDataVideoImage::kAttachmentAddress));
                uint32_t code = 0;
                memcpy(&code, d + 4, 4);
                EXPECT_EQ(code, c.code);
                EXPECT_EQ(image.Get64(RynDataVideoImage::kRowBytes), 0);   // no pixel rows for a compressed frame
            }
            // ffmpeg pads each v210 row of 320 pixels to seven 48-pixel groups.
            if (f == 0 && c.code == RynFourcc::Code("v210")) {
                EXPECT_EQ(image.Get64(RynDataVideoImage::kRowBytes), 7 * 128);
            }
            if (f == 0 && c.code == RynFourcc::Code("2vuy")) {
                EXPECT_EQ(image.Get64(RynDataVideoImage::kRowBytes), 640);
            }
        }
        EXPECT_EQ(ours.size(), video.size());
        EXPECT_TRUE(ours == video);

        // Audio: each track's samples, from the planar blocks.
        std::vector<std::string> planes(static_cast<size_t>(format.GetChannels()));
        for (int64_t f = 0; f < m.Get64(RynDataMedia::kFrameCount); ++f) {
            const std::string block = r.Block(f);
            ASSERT_EQ(block[0] == '<', false) << block;
            const size_t n = block.size() / planes.size();
            for (size_t p = 0; p < planes.size(); ++p)
                planes[p] += block.substr(p * n, n);
        }
        for (size_t a = 0; a < c.audio.size(); ++a) {
            SCOPED_TRACE(a);
            EXPECT_EQ(Probe(path, "a:" + std::to_string(a), "stream=channels"), "2");
            const std::string raw = tmp.path + "/a.raw";
            zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:a:" + std::to_string(a) + " -c copy -f " +
                             RawFormat(c.audio[a]) + " '" + raw + "' 2>&1",
                         &st);
            ASSERT_EQ(st, 0);
            const std::string theirs = ReadAll(raw);
            std::string interleaved;
            const std::string& l = planes[2 * a];
            const std::string& rr = planes[2 * a + 1];
            for (size_t i = 0; i + bytes <= l.size(); i += bytes)
                interleaved += l.substr(i, bytes) + rr.substr(i, bytes);
            // Our blocks cover whole frames; ffmpeg's track may end a little
            // earlier or later, the part both have must agree byte for byte.
            const size_t common = std::min(interleaved.size(), theirs.size());
            EXPECT_GT(common, static_cast<size_t>(bytes) * 2 * 1601 * 11);
            EXPECT_TRUE(interleaved.substr(0, common) == theirs.substr(0, common));
            if (theirs.size() < interleaved.size()) {   // beyond the track's samples: silence
                EXPECT_EQ(interleaved.substr(common), std::string(interleaved.size() - common, '\0'));
            }
            EXPECT_EQ(std::to_string(m.Get64(RynDataMedia::kAudioSamples)),
                      Probe(path, "a:" + std::to_string(a), "stream=duration_ts"));
        }
    }
}

// ffmpeg's caption track: the 13 pairs of one SCC line in one sample
// (one pair a frame over its duration), placed by a 1 s empty edit. Every
// pair reads at its own frame, none before the edit.
TEST(RynFileMovFfmpeg, CaptionTrackPairsAtTheirFrames)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    fmttest::TempFolder tmp;
    const std::string scc = tmp.path + "/c.scc", path = tmp.path + "/c608.mov";
    const uint16_t words[13] = {0x9420, 0x9420, 0x94ae, 0x94ae, 0x9452, 0x9452, 0x97a2,
                                0x97a2, 0xc8c9, 0xd3c1, 0x942f, 0x942f, 0x9120};
    std::string line = "00:00:01;00\t";
    for (int i = 0; i < 13; ++i) {
        char hex[8];
        snprintf(hex, sizeof hex, "%s%04x", i ? " " : "", words[i]);
        line += hex;
    }
    fmttest::WriteAll(scc, "Scenarist_SCC V1.0\r\n\r\n" + line + "\r\n\r\n");
    int status = 0;
    zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x32:rate=30000/1001:duration=2 -i '" +
                          scc + "' -map 0 -map 1 -c:v rawvideo -pix_fmt uyvy422 -c:s copy '" + path + "' 2>&1",
                      &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Probe(path, "s:0", "stream=codec_tag_string"), "c608");
    EXPECT_EQ(Probe(path, "s:0", "stream=start_time"), "1.000000");
    movtest::Reader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kHasCaptions), 1);
    // Frame 30 (1.001 s) is the first at or after the edit.
    for (int64_t n = 0; n < 50; ++n) {
        SCOPED_TRACE(n);
        uint32_t pairs = 0;
        const int answer = r.Caption(n, &pairs);
        const uint16_t word = n >= 30 && n < 43 ? words[n - 30] : 0x8080;
        if (n < 30)
            EXPECT_EQ(answer, 3);
        else
            EXPECT_EQ(answer, 0);
        // The file's bytes in order: the word's high byte first.
        EXPECT_EQ(pairs & 0xFFFF, uint32_t(word >> 8) | uint32_t(word & 0xFF) << 8);
    }
}

// A fragmented movie is refused with a clear answer, never opened as an
// empty clip.
TEST(RynFileMovFfmpeg, FragmentedMovieIsRefused)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    fmttest::TempFolder tmp;
    for (const char* flags : {"frag_keyframe+empty_moov", "frag_keyframe"}) {
        SCOPED_TRACE(flags);
        const std::string path = tmp.path + "/frag.mov";
        int status = 0;
        zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x32:rate=25:duration=1 -f lavfi -i "
                          "sine=d=1 -c:v rawvideo -pix_fmt uyvy422 -c:a pcm_s16le -movflags " +
                              std::string(flags) + " '" + path + "' 2>&1",
                          &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Probe(path, "v:0", "stream=codec_tag_string"), "2vuy");
        movtest::Reader r(path);
        EXPECT_EQ(r.open, 5);
    }
}

// DNxHD without 'fiel': the picture header tells progressive from
// interlaced, where the raster alone would say 1080i.
TEST(RynFileMovFfmpeg, DnxhdFieldModeFromItsPictures)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    fmttest::TempFolder tmp;
    const struct {
        const char* options;
        int mode;
    } cases[] = {{"-b:v 145M", 0}, {"-b:v 120M -flags +ildct -field_order tt", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = tmp.path + "/dnx.mov";
        int status = 0;
        zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1920x1080:rate=30000/1001 -frames:v 2 "
                          "-c:v dnxhd -pix_fmt yuv422p " +
                              std::string(c.options) + " '" + path + "' 2>&1",
                          &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(fmttest::ReadAll(path).find("fiel"), std::string::npos);
        movtest::Reader r(path);
        ASSERT_EQ(r.open, 0);
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kVideoCode), RynFourcc::Code("AVdn"));
        EXPECT_EQ(r.Media().Get64(RynDataMedia::kFieldMode), c.mode);
    }
}

// Large uncompressed frames read straight from the disk (as playout reads
// them) hold exactly the bytes read through the cache and ffmpeg's own
// stream copy: in movies made by ffmpeg, whose frames lie anywhere in a
// sector (sound chunks between them), in one of ours (frames on pages), and
// through the clip opened unbuffered for reading. Cut through a frame or
// just past one, the file reads the same both ways: what it holds, and a
// refusal (3) for the frames it does not hold.
TEST(RynFileMovFfmpeg, FramesReadStraightFromTheDiskEqualThoseReadThroughTheCache)
{
    ZAV_NEED_TOOLS("ffmpeg");
    fmttest::TempFolder tmp;
    int st = 0;
    // 1920x216 v210: 1,105,920 bytes a frame, large enough to be read directly.
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=1920x216:rate=30000/1001 -f lavfi -i "
                             "sine=sample_rate=48000 -map 0:v -map 1:a -c:v v210 -c:a pcm_s24le -frames:v 8 -t 0.27 ";
    const std::string ff = tmp.path + "/ff.mov", fast = tmp.path + "/fast.mov";
    ASSERT_EQ((zavtest::RunShell(make + "'" + ff + "' 2>&1", &st), st), 0);
    ASSERT_EQ((zavtest::RunShell(make + "-movflags +faststart '" + fast + "' 2>&1", &st), st), 0);
    ASSERT_EQ((zavtest::RunShell("ffmpeg -v error -y -i '" + ff + "' -map 0:v -c copy -f data '" + tmp.path +
                                     "/v.raw' 2>&1",
                                 &st),
               st),
              0);
    const std::string ours = tmp.path + "/ours.mov";
    movtest::Recipe recipe;
    recipe.width = 1920;
    recipe.height = 216;
    recipe.code = RynFourcc::Code("v210");
    recipe.frames = 4;
    recipe.channels = 2;
    recipe.captions = false;
    ASSERT_EQ(movtest::WriteMovie(ours, recipe).closeStatus, 0);

    // Every frame both ways; the frames read directly that sat off a sector.
    auto compare = [](const std::string& path, int frames, std::string* all) {
        movtest::Reader cached(path), direct(path, true);
        EXPECT_EQ(cached.open, 0);
        EXPECT_EQ(direct.open, 0);
        int offSector = 0;
        for (int n = 0; n < frames; ++n) {
            RynDataVideoImage image;
            const std::string a = direct.Frame(n, &image), b = cached.Frame(n);
            EXPECT_TRUE(a == b) << path << " frame " << n << ": " << a.size() << " and " << b.size() << " bytes";
            offSector += image.Get64(RynDataVideoImage::kBufferOffset) != 0 ? 1 : 0;
            if (all)
                *all += a;
        }
        return offSector;
    };
    {
        movtest::Reader probe(ff, true);
        if (probe.io->DirectReadAlignment() == 0)
            GTEST_SKIP() << "the test folder has no direct reads";
    }
    std::string video;
    EXPECT_GT(compare(ff, 8, &video), 0);
    EXPECT_TRUE(video == ReadAll(tmp.path + "/v.raw"));
    EXPECT_EQ(video.size(), 8u * 1105920u);
    EXPECT_EQ(compare(ours, 4, nullptr), 0);

    // The clip opened unbuffered for reading (as ingestdesk opens a movie to
    // play) gives the same frames.
    {
        InstallMovieFileFactories();
        RynClip clip;
        RynDataFile f = fmttest::FileData(ff, false, true);
        f.SetType64(RynDataFile::kUnbuffered, 1);
        clip.Set(&f);
        ASSERT_EQ(clip.Open(), 0);
        std::string viaClip;
        for (int n = 0; n < 8; ++n) {
            RynDataVideoImage image;
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            ASSERT_EQ(clip.Read(&image), 0) << n;
            viaClip += std::string(static_cast<const char*>(movtest::Address(image, RynDataVideoImage::kPixelAddress)),
                                   static_cast<size_t>(RynDataVideoImage::BytesFromAddress(&image)));
        }
        EXPECT_TRUE(viaClip == video);
        EXPECT_GT(clip.GetFlags() & RynClip::kFrames, 0u);
    }

    // Cuts (the index first, so it survives): through frame 5, and 100 bytes
    // past the end of frame 3 (its last sector reaches past the file's end).
    const std::string whole = ReadAll(fast);
    uint64_t offset5 = 0, end3 = 0;
    {
        movtest::Reader r(fast);
        ASSERT_EQ(r.open, 0);
        const MovTrackRecord* t = r.mov.FindTrack(0, mov::Code("vide"));
        ASSERT_TRUE(t && t->chunkOffsets.size() == 8);
        offset5 = t->chunkOffsets[5];
        end3 = t->chunkOffsets[3] + t->SampleSize(3);
    }
    const struct {
        uint64_t length;
        int whole;
    } cuts[] = {{offset5 + 1105920 / 2, 5}, {end3 + 100, 4}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.length);
        const std::string path = tmp.path + "/cut.mov";
        fmttest::WriteAll(path, whole.substr(0, cut.length));
        compare(path, 8, nullptr);
        movtest::Reader direct(path, true);
        for (int n = 0; n < 8; ++n) {
            RynDataVideoImage image;
            EXPECT_EQ(direct.Frame(n, &image) == "<3>", n >= cut.whole) << n;
        }
    }
}

} // namespace

namespace {

// GStreamer's qtmux writes 24- and 32-bit PCM as 'sowt' or 'twos' with the
// width in the sound description's sample size: every sample reads as
// ffmpeg reads it, and the audio format has the width of the samples.
TEST(RynFileMovFfmpeg, QtmuxPcmWidthFromTheSampleSize)
{
    ZAV_NEED_TOOLS("gst-launch-1.0", "ffmpeg", "ffprobe");
    const struct {
        const char* gst;     // GStreamer's sample format
        const char* raw;     // ffmpeg's raw format of the stored samples
        int bytes;
        bool bigEndian;
        uint32_t code;
    } cases[] = {
        {"S24LE", "s24le", 3, false, RynFourcc::Code("42ni")}, {"S32LE", "s32le", 4, false, RynFourcc::Code("23ni")},
        {"S24BE", "s24be", 3, true, RynFourcc::Code("in24")},  {"S32BE", "s32be", 4, true, RynFourcc::Code("in32")},
        {"S16LE", "s16le", 2, false, RynFourcc::Code("sowt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gst);
        fmttest::TempFolder tmp;
        const std::string path = tmp.path + "/qtmux.mov";
        int st = 0;
        const std::string made = zavtest::RunShell(
            std::string("gst-launch-1.0 -q videotestsrc num-buffers=10 ! "
                        "video/x-raw,format=UYVY,width=64,height=48,framerate=25/1 ! mux. "
                        "audiotestsrc num-buffers=10 samplesperbuffer=1920 wave=saw ! audio/x-raw,format=") +
                c.gst + ",rate=48000,channels=2 ! mux. qtmux name=mux ! filesink location='" + path + "' 2>&1",
            &st);
        ASSERT_EQ(st, 0) << made;
        EXPECT_EQ(Probe(path, "a:0", "stream=codec_name"), std::string("pcm_") + c.raw);

        movtest::Reader r(path);
        ASSERT_EQ(r.open, 0);
        RynDataMedia m = r.Media();
        ASSERT_EQ(m.Get64(RynDataMedia::kFrameCount), 10);
        const ZAVAudioBase format = m.GetAudioBase(RynDataMedia::kAudioFormat);
        EXPECT_EQ(format.GetChannels(), 2);
        EXPECT_EQ(format.GetBytesPerSample(), c.bytes);
        EXPECT_EQ(format.GetBigEndian() != 0, c.bigEndian);
        EXPECT_EQ(m.GetUInt(RynDataMedia::kAudioCode), c.code);
        EXPECT_EQ(m.Get64(RynDataMedia::kAudioSamples), 19200);

        zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:a -c copy -f " + c.raw + " '" + tmp.path +
                              "/a.raw' 2>&1",
                          &st);
        ASSERT_EQ(st, 0);
        const std::string theirs = ReadAll(tmp.path + "/a.raw");
        ASSERT_EQ(theirs.size(), size_t(19200) * 2 * c.bytes);
        std::string interleaved;
        for (int64_t f = 0; f < 10; ++f) {
            const std::string block = r.Block(f);
            ASSERT_EQ(block.size(), size_t(1920) * 2 * c.bytes) << block;
            const size_t n = block.size() / 2;
            for (size_t i = 0; i < n; i += c.bytes)
                interleaved += block.substr(i, c.bytes) + block.substr(n + i, c.bytes);
        }
        EXPECT_TRUE(interleaved == theirs);
    }
}

} // namespace
