// The clip module over toy parsers: reading and writing, the stream flags,
// side audio and caption files, still sequences written and read back
// frame by frame through the unbuffered module, routing, overrides,
// performance lines and close.
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "RegistryEnvironment.h"
#include "TestSink.h"
#include "ToyParsers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class ClipTest : public ::testing::Test {
protected:
    // Each test gets its own directory, so files from one test cannot turn up as side files or
    // sequence frames in another. The toy log is shared by the tests in the process and is cleared
    // here, or Has() could match an entry an earlier test left behind.
    void SetUp() override
    {
        std::string pattern = std::string(ZAV_TEST_OUT) + "/clip_" + std::to_string(getpid()) + "_XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable,
        // null-terminated buffer; the finished name is read back from that buffer.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
        ToyLog().Clear();
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string P(const std::string& name) const { return dir + "/" + name; }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    static int64_t Size(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }

    // Sets the file data (and clip data) and opens.
    static int OpenClip(RynClip& clip, const std::string& path, bool write, RynDataClip* clipData = nullptr,
                        RynDataMedia* media = nullptr)
    {
        RynDataFile f;
        const RynPath p(path.c_str());
        f.SetTypePath(RynDataFile::kPath, &p);
        // Key 2 opens for writing and key 3 for reading. Exactly one of them is set, because Open
        // refuses a clip that has both.
        f.SetType64(write ? 2 : 3, 1);
        // All data is handed over before Open, which picks the parser, streams and side files from
        // it. The clip and media data are optional, and a null pointer leaves the clip with its
        // defaults.
        clip.Set(&f);
        if (clipData)
            clip.Set(clipData);
        if (media)
            clip.Set(media);
        return clip.Open();
    }

    std::string dir;
};

// The toy files carry a time code per frame, so the returned time code tells which frame was
// really read. It is preset to -1, and a failed read that leaves the image alone therefore returns
// -1. The result of Read itself comes back only through status.
int64_t ReadFrame(RynClip& clip, int64_t frame, int* status = nullptr)
{
    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kFrameNumber, frame);
    image.SetType64(RynDataVideoImage::kTimeCode, -1);
    const int s = clip.Read(&image);
    if (status)
        *status = s;
    return image.Get64(RynDataVideoImage::kTimeCode);
}

} // namespace

TEST_F(ClipTest, OpenWithoutPathAndTwice)
{
    TestSink sink;
    RynClip clip;
    clip.AttachLib(&sink, 0);
    // Without a path Open answers 5 and sends nothing to the attached sink.
    EXPECT_EQ(clip.Open(), 5);
    EXPECT_EQ(sink.All(), "");
    // The numbers after the path are frames, audio channels, audio samples, width and height.
    WriteToyFile(P("a.mov"), 3, 0, 0, 1920, 1080, false);
    ASSERT_EQ(OpenClip(clip, P("a.mov"), false), 0);
    EXPECT_TRUE(clip.IsOpen());
    // The sink collects texts, so it is emptied to let the exact comparison below see the second
    // Open alone.
    sink.texts.clear();
    // A second Open answers 2 and logs a line.
    EXPECT_EQ(clip.Open(), 2);
    EXPECT_EQ(sink.All(), "Open: RynClip\n");
    clip.Close();
    EXPECT_FALSE(clip.IsOpen());
    EXPECT_EQ(clip.GetFlags(), 0x04u);   // kept after Close
}

TEST_F(ClipTest, ReadingAMovieAndItsFrames)
{
    WriteToyFile(P("movie.mov"), 5, 0, 0, 1920, 1080, false);
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("movie.mov"), false), 0);
    // Only the picture bit 0x04 is set: the file has frames but no audio, and no side file lies
    // next to it.
    EXPECT_EQ(clip.GetFlags(), 0x04u);
    RynDataMedia media;
    ASSERT_EQ(clip.Query(&media), 0);
    EXPECT_EQ(media.Get64(RynDataMedia::kFrameCount), 5);
    // In a movie made by WriteToyFile the time code equals the frame index, so frame 3 reads back
    // as 3.
    EXPECT_EQ(ReadFrame(clip, 3), 3);
    RynDataFile file;
    ASSERT_EQ(clip.Query(&file), 0);
    EXPECT_EQ(file.Get64(RynDataFile::kSize), Size(P("movie.mov")));
    RynDataClip data;
    ASSERT_EQ(clip.Query(&data), 0);
    EXPECT_EQ(data.GetPath(RynDataClip::kPath).GetUtf8(), "");   // written only when writing
}

TEST_F(ClipTest, FileWithAudioOnlyBecomesNtscFrames)
{
    WriteToyFile(P("tone.wav"), 0, 2, 480480, 0, 0, false);
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("tone.wav"), false), 0);
    EXPECT_EQ(clip.GetFlags(), 0x08u);
    RynDataMedia media;
    clip.Query(&media);
    // The file has no frames to take a rate from, so the clip supplies one: 10.01 s x 30000 / 1001
    // gives exactly 300 frames.
    const ZAVTimeBase rate = media.GetTimeBase(RynDataMedia::kFrameRate);
    EXPECT_EQ(rate.GetFrameTimeScale(), 30000);
    EXPECT_EQ(rate.GetFrameDuration(), 1001);
    EXPECT_EQ(media.Get64(RynDataMedia::kFrameCount), 300);   // 480,480 samples at 48 kHz, 10.01 s
    // The file was written with width and height 0; 720 x 486 is the raster the clip reports in
    // their place.
    EXPECT_EQ(media.Get64(RynDataMedia::kWidth), 720);
    EXPECT_EQ(media.Get64(RynDataMedia::kHeight), 486);
}

TEST_F(ClipTest, NeitherFramesNorAudioAndUnknownExtensions)
{
    WriteToyFile(P("empty.mov"), 0, 0, 0, 0, 0, false);
    RynClip a;
    // The three failures have different codes: 3 for a file with neither frames nor audio, 7 for
    // an extension no parser serves, and 5 for a file that does not exist.
    EXPECT_EQ(OpenClip(a, P("empty.mov"), false), 3);
    WriteToyFile(P("x.unknown"), 3, 0, 0, 0, 0, false);
    RynClip b;
    EXPECT_EQ(OpenClip(b, P("x.unknown"), false), 7);
    RynClip c;
    EXPECT_EQ(OpenClip(c, P("missing.mov"), false), 5);
    // Upper-case names match the extension registered in lower case.
    WriteToyFile(P("CLIP.AVI"), 2, 0, 0, 0, 0, false);
    RynClip d;
    EXPECT_EQ(OpenClip(d, P("CLIP.AVI"), false), 0);
    EXPECT_TRUE(ToyLog().Has("RynFileAvi:Open:"));
}

TEST_F(ClipTest, PreferenceRowsChooseTheParser)
{
    WriteToyFile(P("plain.mov"), 2, 0, 0, 0, 0, false);
    WriteToyFile(P("qtok.mov"), 2, 0, 0, 0, 0, false);
    {
        // Without preferences RynFileMov gets the .mov file, even though RynFileQt would accept
        // this one, as the next block shows.
        RynClip clip;
        ASSERT_EQ(OpenClip(clip, P("qtok.mov"), false), 0);
        EXPECT_TRUE(ToyLog().Has("RynFileMov:Open:"));
        EXPECT_FALSE(ToyLog().Has("RynFileQt:Open:"));
    }
    RynDataClip prefs;
    // Extension and parser are paired by their shared row index 0. The row says MOV in upper case
    // and still applies to a .mov file.
    const RynPath ext("MOV"), type("RynFileQt");
    prefs.SetTypePathN(RynDataClip::kPreferredExtension, &ext, 0);
    prefs.SetTypePathN(RynDataClip::kPreferredParser, &type, 0);
    // Has() searches everything logged so far, so the log is cleared before each open; otherwise
    // the RynFileMov entry from the block above would break the EXPECT_FALSE below.
    ToyLog().Clear();
    {
        RynClip clip;
        ASSERT_EQ(OpenClip(clip, P("qtok.mov"), false, &prefs), 0);
        EXPECT_TRUE(ToyLog().Has("RynFileQt:Open:"));
        EXPECT_FALSE(ToyLog().Has("RynFileMov:Open:"));
    }
    ToyLog().Clear();
    {
        // The preferred parser refuses this file: the others are tried.
        RynClip clip;
        ASSERT_EQ(OpenClip(clip, P("plain.mov"), false, &prefs), 0);
        EXPECT_TRUE(ToyLog().Has("RynFileMov:Open:"));
    }
    // A preference naming the media-reference parser fails cleanly.
    RynDataClip ref;
    const RynPath refType("RynFileMcRef");
    ref.SetTypePathN(RynDataClip::kPreferredExtension, &ext, 0);
    ref.SetTypePathN(RynDataClip::kPreferredParser, &refType, 0);
    RynClip clip;
    // The open still answers 0, so a preference for this parser does not keep the .mov file from
    // being opened.
    EXPECT_EQ(OpenClip(clip, P("plain.mov"), false, &ref), 0);
}

TEST_F(ClipTest, PluginParsersServeTheirExtension)
{
    RynClip clip;
    // No Open runs in this test, so the registry is built explicitly before the lookup.
    BuildParserRegistry();
    RynDataFile file;
    // The test creates no such file: the parser is found by the extension alone, and again without
    // regard to case.
    const RynPath path("/any/thing.TOY");
    file.SetTypePath(RynDataFile::kPath, &path);
    int64_t flags = 0;
    // The caller owns the returned parser, hence the unique_ptr. For an extension nobody serves
    // the result is null, as the last line checks.
    std::unique_ptr<RynLib> toy(clip.OpenParserForFile(path, &file, nullptr, nullptr, &flags));
    ASSERT_NE(toy, nullptr);
    EXPECT_TRUE(toy->IsName("RynFileToy"));
    EXPECT_EQ(flags, 0x0F);
    EXPECT_EQ(clip.OpenParserForFile(RynPath("/any/thing.xyz"), &file, nullptr, nullptr), nullptr);
}

TEST_F(ClipTest, StillSequenceDetectionAndFrameReads)
{
    // The stills get time codes 107, 108 and 109, so the time code read back names the file it
    // came from.
    for (int n : {7, 8, 9})
        WriteToyStill(P("shot000" + std::to_string(n) + ".dpx"), 100 + n);
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("shot0007.dpx"), false), 0);
    // 0x80 marks a numbered sequence. Frame 0 is the file that was opened, so frame n is shot0007
    // plus n, and frame 2 is shot0009.dpx with time code 109.
    EXPECT_EQ(clip.GetFlags(), 0x80u);
    RynDataMedia media;
    clip.Query(&media);
    EXPECT_EQ(media.Get64(RynDataMedia::kFrameCount), 3);
    EXPECT_EQ(ReadFrame(clip, 2), 109);   // shot0009.dpx
    // Reading backwards after frame 2 checks that each read goes to the file for its own frame
    // number and not to the next one in turn.
    EXPECT_EQ(ReadFrame(clip, 0), 107);
    int status = 0;
    EXPECT_EQ(ReadFrame(clip, 3, &status), -1);   // shot0010.dpx does not exist
    EXPECT_EQ(status, 3);

    WriteToyStill(P("still.dpx"), 5);
    RynClip lone;
    ASSERT_EQ(OpenClip(lone, P("still.dpx"), false), 0);
    // A single still without a number in its name gets 0x40 instead of 0x80 and counts as one
    // frame.
    EXPECT_EQ(lone.GetFlags(), 0x40u);
    lone.Query(&media);
    EXPECT_EQ(media.Get64(RynDataMedia::kFrameCount), 1);
    EXPECT_EQ(ReadFrame(lone, 0), 5);
}

TEST_F(ClipTest, StillSequenceWrittenAndReadBackFrameByFrame)
{
    RynDataClip data;   // key 1: 8 digits by default
    RynDataMedia media;
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
    // Nothing in the test makes the cap directory, so it has to be created on the way to writing.
    const std::string base = P("cap/clip.dpx");
    {
        RynClip clip;
        ASSERT_EQ(OpenClip(clip, base, true, &data, &media), 0);
        // The last term is zero, so the expected value is 0x8B: sequence, audio and the two low
        // bits, which the clips opened for writing in these tests carry. The caption bit 0x20
        // stays clear here, while a written movie has it set.
        EXPECT_EQ(clip.GetFlags(), 0x83u | 0x08u | 0x20u * 0);
        for (int64_t frame = 0; frame < 4; ++frame) {
            RynDataVideoImage image;
            image.SetType64(RynDataVideoImage::kFrameNumber, frame);
            image.SetType64(RynDataVideoImage::kTimeCode, 1000 + frame);
            ASSERT_EQ(clip.Write(&image), 0) << frame;
        }
        RynDataClip back;
        clip.Query(&back);
        // The clip reports the first numbered file, not the base name it was given.
        EXPECT_EQ(back.GetPath(RynDataClip::kPath).GetUtf8(), P("cap/clip00000000.dpx"));
        RynDataBlip block;
        // Stills cannot carry the audio, so the block goes to a WAV file named after the base
        // name: cap/clip.wav.
        EXPECT_EQ(clip.Write(&block), 0);
        EXPECT_TRUE(ToyLog().Has("RynFileWav:Write:RynDataBlip"));
        // The clip is closed before the files are measured and read again, so that everything
        // written is on disk.
        clip.Close();
    }
    // The base name is only a pattern; no file of that name may be left behind.
    EXPECT_FALSE(Exists(base));
    EXPECT_TRUE(Exists(P("cap/clip.wav")));
    // Each frame has a file of its own, holding one header and one picture. A file that had
    // collected several frames would be larger, and a fifth file would mean that one too many was
    // started.
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(Size(P("cap/clip0000000" + std::to_string(n) + ".dpx")),
                  ToyParser::kStillHeader + ToyParser::kStillPicture);
    EXPECT_FALSE(Exists(P("cap/clip00000004.dpx")));

    RynClip reader;
    // The reader opens clip00000000.dpx yet finds clip.wav, so the frame digits are dropped when
    // the side file is looked for. The mask compares the low eight flag bits only.
    ASSERT_EQ(OpenClip(reader, P("cap/clip00000000.dpx"), false), 0);
    EXPECT_EQ(reader.GetFlags() & 0xFF, 0x80u | 0x10u);   // audio from the side file
    RynDataMedia m;
    reader.Query(&m);
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 4);
    EXPECT_EQ(m.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), 2);
    for (int64_t frame = 0; frame < 4; ++frame)
        EXPECT_EQ(ReadFrame(reader, frame), 1000 + frame);
}

TEST_F(ClipTest, RawVideoKeepsItsAudioInAZavaFile)
{
    RynDataMedia media;
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 2, 8, 0, 0, 1));
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("raw.zavv"), true, nullptr, &media), 0);
    // The sum is 0x1F. Both audio bits are set, 0x08 and the side file bit 0x10, because the audio
    // is kept next to the raw video.
    EXPECT_EQ(clip.GetFlags(), 0x17u | 0x08u);
    // The audio file exists as soon as the clip is open, before any block has been written.
    EXPECT_TRUE(Exists(P("raw.zava")));
    RynDataClip back;
    clip.Query(&back);
    // Raw video is one file, so the path comes back as given, unlike the numbered path of a still
    // sequence.
    EXPECT_EQ(back.GetPath(RynDataClip::kPath).GetUtf8(), P("raw.zavv"));
}

TEST_F(ClipTest, MovieReadsAudioFromASideFile)
{
    // The movie has no audio of its own, and scene.wav shares its base name. The six channels
    // below can therefore only come from the side file.
    WriteToyFile(P("scene.mov"), 4, 0, 0, 1920, 1080, false);
    WriteToyFile(P("scene.wav"), 0, 6, 96096, 0, 0, false);
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("scene.mov"), false), 0);
    EXPECT_EQ(clip.GetFlags(), 0x04u | 0x10u);
    RynDataMedia media;
    ASSERT_EQ(clip.Query(&media), 0);
    EXPECT_EQ(media.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), 6);
    RynDataBlip block;
    ToyLog().Clear();
    EXPECT_EQ(clip.Read(&block), 0);
    EXPECT_TRUE(ToyLog().Has("RynFileWav:Read:RynDataBlip"));
}

TEST_F(ClipTest, WritingFramesAndSwitchedOffStreams)
{
    RynDataClip data;
    data.SetType64(RynDataClip::kVideoUsed, 0);
    data.SetType64(RynDataClip::kAudioUsed, 0);
    TestSink sink;
    RynClip clip;
    clip.AttachLib(&sink, 0);
    clip.SetPerformance(true);
    ASSERT_EQ(OpenClip(clip, P("out.mov"), true, &data), 0);
    // The flags still show pictures 0x04 and audio 0x08: switching a stream off does not change
    // them, it only stops the data from reaching the parser.
    EXPECT_EQ(clip.GetFlags(), 0x2Fu);
    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kTimeCode, 77);
    // A write to a switched-off stream answers 0, the same as a successful one, so the log is what
    // proves that the parser was not called.
    EXPECT_EQ(clip.Write(&image), 0);
    RynDataBlip block;
    EXPECT_EQ(clip.Write(&block), 0);
    EXPECT_FALSE(ToyLog().Has("RynFileMov:Write:RynDataVideoImage"));
    EXPECT_FALSE(ToyLog().Has("RynFileMov:Write:RynDataBlip"));
    RynDataAncillary anc;
    anc.SetType64(RynDataAncillary::kHasData, 1);
    EXPECT_EQ(clip.Write(&anc), 0);   // ancillary data switched off by default
    // Switched-off streams are answered at once, without a timing line.
    EXPECT_EQ(sink.All().find("Write Performance:"), std::string::npos);
    RynDataMediaFeatures other;
    // This type belongs to none of the switched-off streams, so the call runs the full way, gets a
    // timing line and ends in 3.
    EXPECT_EQ(clip.Write(&other), 3);
    EXPECT_NE(sink.All().find("Write Performance: [RynDataMediaFeatures]"), std::string::npos);
    clip.Close();

    // The second clip gets no clip data and shows the default: pictures are written. Frame 2
    // carries time code 50 + 2 = 52.
    RynClip on;
    ASSERT_EQ(OpenClip(on, P("on.mov"), true), 0);
    for (int i = 0; i < 3; ++i) {
        image.SetType64(RynDataVideoImage::kFrameNumber, i);
        image.SetType64(RynDataVideoImage::kTimeCode, 50 + i);
        EXPECT_EQ(on.Write(&image), 0);
    }
    on.Close();
    RynClip reader;
    ASSERT_EQ(OpenClip(reader, P("on.mov"), false), 0);
    EXPECT_EQ(ReadFrame(reader, 2), 52);
}

TEST_F(ClipTest, CaptionFilesByRaster)
{
    for (const char* raster : {"sd", "hd"}) {
        const bool sd = std::string(raster) == "sd";
        const std::string name = std::string("cc_") + raster;
        WriteToyFile(P(name + ".mov"), 3, 0, 0, sd ? 720 : 1920, sd ? 486 : 1080, false);
        // Both caption files exist for both movies, so only the raster can decide: 720 x 486 reads
        // the .scc file and 1920 x 1080 the .mcc file.
        WriteToyFile(P(name + ".scc"), 0, 0, 0, 0, 0, false);
        WriteToyFile(P(name + ".mcc"), 0, 0, 0, 0, 0, false);
        RynClip clip;
        ASSERT_EQ(OpenClip(clip, P(name + ".mov"), false), 0);
        EXPECT_EQ(clip.GetFlags(), 0x04u | 0x20u);
        ToyLog().Clear();
        RynDataAncillary anc;
        EXPECT_EQ(clip.Read(&anc), 0);
        EXPECT_EQ(anc.Get64(RynDataAncillary::kHasData), 1);
        EXPECT_TRUE(ToyLog().Has(std::string(sd ? "RynFileScc" : "RynFileMcc") + ":Read:RynDataAncillary")) << raster;
    }
    WriteToyFile(P("plain.mov"), 3, 0, 0, 720, 486, false);
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("plain.mov"), false), 0);
    RynDataAncillary anc;
    // With no caption file the read answers 3 and must leave the caller's data alone; the preset 5
    // would show a reset to 0 or 1.
    anc.SetType64(RynDataAncillary::kHasData, 5);
    EXPECT_EQ(clip.Read(&anc), 3);
    EXPECT_EQ(anc.Get64(RynDataAncillary::kHasData), 5);
}

TEST_F(ClipTest, CaptionFilesAreWrittenAndFailuresReported)
{
    RynDataClip data;
    // Ancillary data is off by default, so it has to be switched on before any caption file is
    // expected.
    data.SetType64(RynDataClip::kAncillaryUsed, 1);
    {
        RynClip clip;
        ASSERT_EQ(OpenClip(clip, P("talk.mov"), true, &data), 0);
        EXPECT_EQ(clip.GetSideFileStatus(), 0);
        EXPECT_TRUE(clip.GetFlags() & 0x20u);
        RynDataAncillary anc;
        anc.SetType64(RynDataAncillary::kHasData, 1);
        anc.SetType64(RynDataAncillary::kPacketBytes, 4);
        ToyLog().Clear();
        // One write goes to three parsers: the movie itself and both caption files, whatever the
        // raster.
        EXPECT_EQ(clip.Write(&anc), 0);
        EXPECT_TRUE(ToyLog().Has("RynFileMov:Write:RynDataAncillary"));   // the movie carries captions
        EXPECT_TRUE(ToyLog().Has("RynFileMcc:Write:RynDataAncillary"));
        EXPECT_TRUE(ToyLog().Has("RynFileScc:Write:RynDataAncillary"));
    }
    // There is no Close call in the block above; the clip's destruction at its end comes before
    // these checks.
    EXPECT_TRUE(Exists(P("talk.scc")));
    EXPECT_TRUE(Exists(P("talk.mcc")));

    // A caption file that cannot be made is reported, the clip still opens.
    ASSERT_EQ(mkdir(P("busy.scc").c_str(), 0755), 0);
    // A directory now holds the name busy.scc, so no file can be created there. Open still answers
    // 0, and the failure shows in GetSideFileStatus and in the message that names the path.
    TestSink sink;
    RynClip clip;
    clip.AttachLib(&sink, 0);
    ASSERT_EQ(OpenClip(clip, P("busy.mov"), true, &data), 0);
    EXPECT_EQ(clip.GetSideFileStatus(), 5);
    EXPECT_NE(sink.All().find("cannot open the caption file " + P("busy.scc")), std::string::npos);
}

TEST_F(ClipTest, OverridesApplyToReadsAndTheMediaDescription)
{
    WriteToyFile(P("o.mov"), 2, 0, 0, 1920, 1080, false);
    RynDataClip data;
    // 15 has four bits set, and four values are overridden below: row order, frame rate, field
    // mode and pixel aspect.
    data.SetType64(RynDataClip::kOverrides, 15);
    data.SetType64(RynDataClip::kBottomUp, 1);
    const ZAVTimeBase pal(25, 1);
    const RynRect aspect(0, 0, 4, 3);
    ASSERT_EQ(data.SetTypeTimeBase(RynDataClip::kFrameRate, &pal), 0);
    data.SetType64(RynDataClip::kFieldMode, 2);
    ASSERT_EQ(data.SetTypeRect(RynDataClip::kPixelAspect, &aspect), 0);
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("o.mov"), false, &data), 0);
    RynDataVideoImage image;
    // The file knows nothing of these values; they must be put into the image on its way back from
    // the parser.
    clip.Read(&image);
    EXPECT_EQ(image.Get64(RynDataVideoImage::kBottomUp), 1);
    EXPECT_EQ(image.GetTimeBase(RynDataVideoImage::kFrameRate).GetFrameTimeScale(), 25);
    EXPECT_EQ(image.Get64(RynDataVideoImage::kFieldMode), 2);
    EXPECT_EQ(image.GetRect(RynDataVideoImage::kPixelAspect), RynRect(0, 0, 4, 3));
    RynDataMedia media;
    // The media description has to agree with the images, or a caller would see one frame rate in
    // the query and another in the frames.
    clip.Query(&media);
    EXPECT_EQ(media.GetTimeBase(RynDataMedia::kFrameRate).GetFrameTimeScale(), 25);
    EXPECT_EQ(media.Get64(RynDataMedia::kFieldMode), 2);
    EXPECT_EQ(media.GetRect(RynDataMedia::kPixelAspect), RynRect(0, 0, 4, 3));
}

TEST_F(ClipTest, PerformanceLinesAndFeatures)
{
    WriteToyFile(P("p.mov"), 2, 0, 0, 1920, 1080, false);
    TestSink sink;
    RynClip clip;
    clip.AttachLib(&sink, 0);
    clip.SetPerformance(true);
    ASSERT_EQ(OpenClip(clip, P("p.mov"), false), 0);
    // Opening with performance on may log lines of its own, so they are dropped before the read.
    sink.texts.clear();
    RynDataVideoImage image;
    clip.Read(&image);
    const std::string all = sink.All();
    // The microseconds differ from run to run, so the line is matched in two parts, before and
    // after the number.
    EXPECT_NE(all.find("[RynClip] [microsec:"), std::string::npos) << all;
    EXPECT_NE(all.find("] Read Performance: [RynDataVideoImage]\n"), std::string::npos) << all;

    RynClip fresh;
    RynDataMediaFeatures features;
    // The feature list can be queried on a clip that was never opened, but it cannot be set: Set
    // answers 3.
    ASSERT_EQ(fresh.Query(&features), 0);
    EXPECT_GT(features.Get64(RynDataMediaFeatures::kExtCount), 0);
    RynDataBlip unknown;
    EXPECT_EQ(fresh.Set(&features), 3);
}

TEST_F(ClipTest, ReadAndWriteBothAreRefused)
{
    WriteToyFile(P("rw.mov"), 2, 0, 0, 0, 0, false);
    RynDataFile f;
    const RynPath p(P("rw.mov").c_str());
    f.SetTypePath(RynDataFile::kPath, &p);
    f.SetType64(RynDataFile::kWrite, 1);
    f.SetType64(RynDataFile::kRead, 1);
    RynClip clip;
    clip.Set(&f);
    EXPECT_EQ(clip.Open(), 3);
    // The write flag must not have had any effect before the refusal, since opening for writing
    // could truncate the file.
    EXPECT_EQ(Size(P("rw.mov")), 64 + 16);   // untouched
}

TEST_F(ClipTest, CloseWaitsForStreamsInUse)
{
    WriteToyFile(P("busy.mov"), 50, 0, 0, 1920, 1080, false);
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("busy.mov"), false), 0);
    // Both variables are shared between the two threads, so they are atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            RynDataVideoImage image;
            // The remainder keeps the frame within the 50 the movie has, however long the loop
            // runs.
            image.SetType64(RynDataVideoImage::kFrameNumber, reads % 50);
            clip.Read(&image);
            ++reads;
        }
    });
    // Waiting for 20 reads makes sure the reader is in full swing when Close is called.
    while (reads < 20)
        std::this_thread::yield();
    EXPECT_EQ(clip.Close(), 0);
    // The reader is stopped only after Close, so its reads run before, during and after it. Their
    // results are ignored, because reads on the closed clip fail.
    stop = true;
    // The thread holds references to the clip and the counters, so it must end before they go out
    // of scope.
    reader.join();
    RynDataVideoImage image;
    EXPECT_EQ(clip.Read(&image), 3);
}

namespace {

// Audio processor at link 4 and audio sink at link 6.
class AudioProcessor : public RynLib {
public:
    // The processor answers through target and leaves its first argument unused. The odd time
    // stamp lets the test follow this block to the sink.
    int Do(RynData*, RynData* target) override
    {
        target->SetType64(RynDataBlip::kTimeStamp, 424242);   // the processed block's time stamp
        ++calls;
        return 0;
    }
    int calls = 0;
};

class AudioSink : public RynLib {
public:
    int Write(RynData* data) override
    {
        stamp = data->Get64(RynDataBlip::kTimeStamp);
        // 6 differs from the 0 of the processor, so the test can tell whose answer Read passes on.
        return 6;
    }
    int64_t stamp = 0;
};

} // namespace

TEST_F(ClipTest, AudioGoesThroughTheProcessorAndTheSink)
{
    WriteToyFile(P("sound.mov"), 2, 2, 96096, 1920, 1080, false);
    AudioProcessor processor;
    AudioSink sink;
    RynClip clip;
    // The link number gives the role: 4 is the processor and 6 the sink. Both are attached before
    // the clip opens.
    clip.AttachLib(&processor, 4);
    clip.AttachLib(&sink, 6);
    ASSERT_EQ(OpenClip(clip, P("sound.mov"), false), 0);
    EXPECT_EQ(clip.GetFlags(), 0x04u | 0x08u);
    RynDataBlip block;
    ToyLog().Clear();
    EXPECT_EQ(clip.Read(&block), 6);   // the sink's answer is the last
    EXPECT_TRUE(ToyLog().Has("RynFileMov:Read:RynDataBlip"));
    // One read runs the chain once: the parser fills the block, the processor restamps it, and the
    // sink gets the restamped block.
    EXPECT_EQ(processor.calls, 1);
    EXPECT_EQ(block.Get64(RynDataBlip::kTimeStamp), 424242);   // the block took the processed header
    EXPECT_EQ(sink.stamp, 424242);
}

TEST_F(ClipTest, FramesAreWrittenItemByItem)
{
    RynClip clip;
    ASSERT_EQ(OpenClip(clip, P("frames.mov"), true), 0);
    RynDataFrame frame;
    RynDataVideoImage* image = new RynDataVideoImage;
    image->SetType64(RynDataVideoImage::kTimeCode, 9);
    frame.AddItem(image, 0);
    ToyLog().Clear();
    // The parser never sees the frame as a whole: its log shows the image inside as a write of its
    // own.
    EXPECT_EQ(clip.Write(&frame), 0);
    EXPECT_TRUE(ToyLog().Has("RynFileMov:Write:RynDataVideoImage"));
    clip.Close();
    RynClip reader;
    ASSERT_EQ(OpenClip(reader, P("frames.mov"), false), 0);
    EXPECT_EQ(ReadFrame(reader, 0), 9);
}

namespace {
// The events are kept in a global because the observer is a plain function, which cannot capture a
// local.
std::vector<std::pair<std::string, bool>> gWriteEvents;
void RecordWrite(const RynPath& path, bool writing)
{
    gWriteEvents.emplace_back(path.GetUtf8(), writing);
}
} // namespace

// A reader waiting for a capture learns when the clip has opened its file
// for writing and when the file is closed and complete; reading and a
// failed open tell nothing.
TEST_F(ClipTest, WriteObserverHearsOpenAndClose)
{
    gWriteEvents.clear();
    // The observer belongs to the class and not to one clip, so it hears every clip in the process
    // until it is removed.
    RynClip::SetWriteObserver(&RecordWrite);
    {
        RynClip clip;
        ASSERT_EQ(OpenClip(clip, P("take.mov"), true), 0);
        // The size is asserted before indexing, so a missing event ends the test instead of
        // reading past the vector.
        ASSERT_EQ(gWriteEvents.size(), 1u);
        EXPECT_EQ(gWriteEvents[0], std::make_pair(P("take.mov"), true));
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kTimeCode, 5);
        EXPECT_EQ(clip.Write(&image), 0);
        clip.Close();
        ASSERT_EQ(gWriteEvents.size(), 2u);
        EXPECT_EQ(gWriteEvents[1], std::make_pair(P("take.mov"), false));
        EXPECT_TRUE(Exists(P("take.mov")));
        clip.Close();   // a second close tells nothing more
        EXPECT_EQ(gWriteEvents.size(), 2u);

        RynClip reader;
        ASSERT_EQ(OpenClip(reader, P("take.mov"), false), 0);
        reader.Close();
        RynClip unknown;
        // The failed open is for writing, so it shows that the event depends on success and not
        // only on the request.
        EXPECT_NE(OpenClip(unknown, P("take.unknownext"), true), 0);
        EXPECT_EQ(gWriteEvents.size(), 2u);

        // A clip dropped while writing closes its file and says so.
        auto dropped = std::make_unique<RynClip>();
        ASSERT_EQ(OpenClip(*dropped, P("dropped.mov"), true), 0);
        // Destruction alone must send the closing event. The open was event three and this is
        // event four, at index 3.
        dropped.reset();
        ASSERT_EQ(gWriteEvents.size(), 4u);
        EXPECT_EQ(gWriteEvents[3], std::make_pair(P("dropped.mov"), false));
    }
    // The observer is removed so that later tests stay silent; the clip written afterwards leaves
    // the count at 4.
    RynClip::SetWriteObserver(nullptr);
    RynClip after;
    ASSERT_EQ(OpenClip(after, P("after.mov"), true), 0);
    after.Close();
    EXPECT_EQ(gWriteEvents.size(), 4u);
}
