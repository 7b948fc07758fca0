// Tests of the AVI module. Written files: checked by a Python RIFF walker
// (reserves, index flags, every index entry followed to its chunk), ffprobe,
// mediainfo and an ffmpeg stream copy (byte-identical), in the plain form,
// in the OpenDML form under a lowered segment limit and past the real 1 GiB
// limit (sparse writes keep that fast). Read files: ffmpeg-made AVIs of
// several pixel formats, sizes and PCM widths read frame-exact against
// ffmpeg's own extraction; hand-edited files for the index and format
// rules; failed writes reported; and a bounded random mutation run.
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/clip/RynClip.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/formats/avi/RynFileAvi.h"
#include "media/formats/rawvideo/RawVideoFileFactories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>

namespace {

using fmttest::Pattern;
using fmttest::ReadAll;
using fmttest::WriteAll;


// Tools end their output with a newline, which would break the exact string comparisons of the
// tests.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// A failing command leaves its exit status at the end of the text. A comparison with the expected
// output then fails, and its message shows why, without the callers having to check a status.
std::string Sh(const std::string& command)
{
    int status = 0;
    std::string out = zavtest::RunShell(command, &status);
    if (status != 0)
        out += "<exit " + std::to_string(status) + ">";
    return out;
}

// The walker's error output is merged into its text, so a Python error shows up in the failed
// comparison.
std::string Walk(const std::string& path)
{
    return Trim(Sh(std::string(ZAV_PYTHON) + " " + ZAV_TEST_DIR + "/fixtures/avi_riff_walk.py '" + path + "' 2>&1"));
}

// A file I/O module that stores the zero tail of each write as a hole, so
// a file past 1 GiB costs little disk and time; and that can be told to
// fail every write from a given byte count on.
class TestIo : public RynIoFile {
public:
    // With this set, a zero tail is skipped by a seek rather than written.
    bool sparse = false;
    // The default can't be reached, so no write is refused unless a test lowers it.
    uint64_t failAfter = UINT64_MAX;
    // Counts the bytes of the accepted writes, not a position in the file: going back to rewrite a
    // header adds to it again.
    uint64_t written = 0;

    int Write(RynData* data) override
    {
        const uint64_t length = static_cast<uint64_t>(data->Get64(RynDataBuffer::kSize));
        // A write that would cross the limit is refused whole and not counted, so a shorter one
        // that still fits under the limit can pass after it. Zero transferred bytes and the status
        // 5 are what the AVI module gets to see.
        if (written + length > failAfter) {
            data->SetType64(RynDataBuffer::kTransferred, 0);
            return 5;
        }
        written += length;
        // Zeros are looked for in blocks of 64 KiB, so a shorter write can't hold a block worth
        // skipping and goes straight through.
        if (!sparse || length < 65536)
            return RynIoFile::Write(data);
        const uint8_t* bytes =
            reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(data->Get64(RynDataBuffer::kData)));
        static const uint8_t kZeros[65536] = {};
        uint64_t keep = length;
        // Steps back from the end one block at a time while the block is all zero. For an 8 MiB
        // buffer with data only in its first 4 KiB, keep drops from 8388608 to 65536: the first
        // block holds data and is written whole.
        while (keep >= sizeof kZeros && memcmp(bytes + keep - sizeof kZeros, kZeros, sizeof kZeros) == 0)
            keep -= sizeof kZeros;
        if (keep >= length)
            return RynIoFile::Write(data);
        RynDataBuffer head;
        head.SetType64(RynDataBuffer::kData, data->Get64(RynDataBuffer::kData));
        head.SetType64(RynDataBuffer::kSize, static_cast<int64_t>(keep));
        // A buffer of nothing but zeros leaves keep at 0, and then there is no head to write, only
        // the seek.
        if (keep != 0 && RynIoFile::Write(&head) != 0)
            return 5;
        // Moving forward by the skipped length leaves the position where a full write would have
        // left it, so the next chunk lands at the right offset.
        RynDataControl skip(RynDataControl::kCommand, RynDataControl::kSeekFromCurrent, RynDataControl::kArgument,
                            static_cast<int64_t>(length - keep));
        if (Set(&skip) != 0)
            return 5;
        // The base class saw at most the head, so the full length has to be set here; otherwise
        // the caller would take the write for a short one.
        data->SetType64(RynDataBuffer::kTransferred, static_cast<int64_t>(length));
        return 0;
    }
};

// The defaults describe a picture of 64 * 2 * 32 = 4096 bytes, the size several tests count on. A
// default-made ZAVAudioBase as the audio gives a file without sound.
struct AviSpec {
    uint32_t code = RynFourcc::Code("2vuy");
    int width = 64;
    int height = 32;
    ZAVTimeBase rate = ZAVTimeBase(30000, 1001);
    // 48000 Hz, three bytes per sample, two channels, interleaved: one sample of both channels
    // takes 6 bytes.
    ZAVAudioBase audio = ZAVAudioBase(48000, 3, 2, 0, 0, 1);
    int64_t startTc = 108000;   // 01:00:00:00
    const char* author = "Avi Tester";
    const char* copyright = "(c) Test";
    // Zero leaves the module's own limit in force. A low value makes a small file split into
    // segments.
    uint64_t segmentLimit = 0;
    // Where the pictures' code, size and rate are given: in the media before
    // the open, in the media after it, or only in each picture (as a capture
    // from the viewer gives them).
    enum class Described { kBeforeOpen, kAfterOpen, kByPictures } described = Described::kBeforeOpen;
};

// What was handed to the module and what it answered. The frame lists hold accepted pictures only,
// so their index is the frame's number in the file and not the number it was written under. The
// results hold the status of each write in order: the picture's, then its block's when there is
// audio. Open and close stay -1 when they were not reached.
struct Written {
    std::vector<std::string> frames;
    std::vector<std::string> blocks;
    std::string video;
    std::string audio;
    std::vector<int> results;
    int open = -1;
    int close = -1;
};

// Writes `count` frames, each followed by its audio block; `frame` (index,
// string) fills a reused string with the frame's bytes.
template <typename FrameFn>
Written WriteAvi(const std::string& path, const AviSpec& spec, int count, FrameFn frame, TestIo* io = nullptr,
                 bool keepFrames = true)
{
    Written w;
    std::unique_ptr<TestIo> own;
    // Without a TestIo from the caller a private one serves. A caller's own is left open on
    // return, so tests close it before they look at the file.
    if (!io) {
        own = std::make_unique<TestIo>();
        io = own.get();
    }
    RynDataFile f = fmttest::FileData(path, true, false);
    if (io->Set(&f) != 0 || io->Open() != 0)
        return w;
    // Declared after the private I/O module, so it is destroyed before the module it is attached
    // to.
    RynFileAvi avi;
    // The limit goes in before the open, along with the rest of the setup.
    if (spec.segmentLimit)
        avi.SetSegmentLimit(spec.segmentLimit);
    fmttest::Attach(avi, *io, path, true);
    RynDataMedia media;
    // Fills the one media record that is used both before and after the open. A second Set
    // therefore repeats the audio, time code and metadata unchanged and adds the picture's
    // description.
    auto describe = [&] {
        media.SetType64(RynDataMedia::kVideoCode, spec.code);
        media.SetType64(RynDataMedia::kWidth, spec.width);
        media.SetType64(RynDataMedia::kHeight, spec.height);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, spec.rate);
    };
    if (spec.described == AviSpec::Described::kBeforeOpen)
        describe();
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, spec.audio);
    media.SetType64(RynDataMedia::kFirstTimeCode, spec.startTc);
    RynMetadata metadata;
    metadata.SetField(spec.author, 1);
    metadata.SetField(spec.copyright, 2);
    media.SetTypeMetadata(RynDataMedia::kMetadata, &metadata);
    avi.Set(&media);
    w.open = avi.Open();
    if (w.open != 0)
        return w;
    if (spec.described == AviSpec::Described::kAfterOpen) {
        describe();
        avi.Set(&media);
    }
    // The bytes of one sample across all channels, and 0 when there is no audio, which is the sign
    // used below to write pictures alone.
    const int blockAlign = spec.audio.GetChannels() * spec.audio.GetBytesPerSample();
    RynDataVideoImage image;
    std::string bytes;
    // In this case alone the image itself carries code, size and rate. In the other two it brings
    // just its number and bytes, so the file can be right only through the media record.
    if (spec.described == AviSpec::Described::kByPictures) {
        image.SetType64(RynDataVideoImage::kPixelFormat, spec.code);
        image.SetType64(RynDataVideoImage::kWidth, spec.width);
        image.SetType64(RynDataVideoImage::kHeight, spec.height);
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, spec.rate);
    }
    for (int n = 0; n < count; ++n) {
        frame(n, bytes);
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        // The byte count is set before the address is asked for, because the copy needs room for
        // that many bytes. Both are done anew for each picture, as sizes may differ within one
        // file.
        image.SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(bytes.size()));
        memcpy(reinterpret_cast<void*>(image.Get64(RynDataVideoImage::kPixelAddress)), bytes.data(), bytes.size());
        w.results.push_back(avi.Write(&image));
        // A refused picture is left out, so that the kept bytes are what the file should hold.
        // Tests with very large files turn keeping off to save the memory.
        if (w.results.back() == 0 && keepFrames) {
            w.frames.push_back(bytes);
            w.video += bytes;
        }
        if (blockAlign == 0)
            continue;
        // At 30000/1001 a picture lasts 1601.6 samples at 48000 Hz, so the count changes from
        // picture to picture and depends on the number n. Five pictures together take exactly 8008
        // samples; at 25 pictures a second it is always 1920.
        const uint64_t samples =
            spec.audio.SamplesInFrame(n, spec.rate.GetFrameTimeScale(), spec.rate.GetFrameDuration());
        const std::string block = Pattern(samples * blockAlign, 5000 + n);
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(block.size()));
        memcpy(reinterpret_cast<void*>(blip.Get64(RynDataBlip::kSampleAddress)), block.data(), block.size());
        blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, spec.audio);
        w.results.push_back(avi.Write(&blip));
        w.blocks.push_back(block);
        w.audio += block;
    }
    w.close = avi.Close();
    return w;
}

// Opens a file in the AVI module and returns pictures and sound as strings. A failed read comes
// back as its status in angle brackets, so one comparison covers both the bytes and the failure.
struct AviReader : fmttest::ModuleReader<RynFileAvi> {
    using ModuleReader::ModuleReader;
    RynFileAvi& avi = module;
    // The frame's stored bytes (the index entry's size), or "<status>".
    std::string Frame(int64_t n, size_t size, RynDataVideoImage* keep = nullptr)
    {
        // A caller that passes its own image can check the time code, the pixel format or the
        // bottom-up flag after the read.
        RynDataVideoImage local;
        RynDataVideoImage& image = keep ? *keep : local;
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        const int status = avi.Read(&image);
        if (status != 0)
            return "<" + std::to_string(status) + ">";
        // The smaller of the two counts is copied, so asking for more than the image holds does
        // not read past its buffer.
        return std::string(reinterpret_cast<const char*>(image.Get64(RynDataVideoImage::kPixelAddress)),
                           std::min<size_t>(size, static_cast<size_t>(image.Get64(RynDataVideoImage::kPixelBytes))));
    }
    // The stored size comes from the module's index and may be odd. The at() call throws for a
    // frame that is not indexed, so use it for known frames.
    size_t EntrySize(int64_t n) { return avi.State()->videoIndex.at(static_cast<size_t>(n)).size; }
    std::string Audio(int64_t n)
    {
        RynDataBlip blip;
        blip.SetType64(RynDataBlip::kFrameNumber, n);
        const int status = avi.Read(&blip);
        if (status != 0)
            return "<" + std::to_string(status) + ">";
        return std::string(reinterpret_cast<const char*>(blip.Get64(RynDataBlip::kSampleAddress)),
                           static_cast<size_t>(blip.Get64(RynDataBlip::kSampleBytes)));
    }
};

class Avi : public ::testing::Test {
protected:
    fmttest::TempFolder dir;
    std::string Path(const std::string& name) { return dir.path + "/" + name; }

    // ffmpeg's stream copy of one stream as raw bytes.
    std::string Extract(const std::string& path, const char* map, const char* format)
    {
        // The same output name serves every call. Removing it afterwards keeps a failed ffmpeg run
        // from returning the bytes of an earlier stream.
        const std::string out = Path("extract.bin");
        Sh("ffmpeg -v error -y -i '" + path + "' -map " + map + " -c copy -f " + format + " '" + out + "' 2>&1");
        std::string bytes = ReadAll(out);
        std::remove(out.c_str());
        return bytes;
    }
    // The packets are counted by reading the file through, so the number doesn't rest on what the
    // header claims.
    std::string Probe(const std::string& path)
    {
        return Trim(Sh("ffprobe -v error -count_packets -show_entries "
                       "stream=codec_type,codec_tag_string,width,height,r_frame_rate,nb_read_packets,sample_rate,"
                       "channels -of compact=p=0 '" +
                       path + "' 2>&1"));
    }
    // Video and audio need separate templates, so the tool runs twice and the two answers are
    // joined with a bar.
    std::string MediaInfo(const std::string& path)
    {
        return Trim(Sh("mediainfo --Inform='Video;%Width% %Height% %FrameCount% %FrameRate% %CodecID%' '" + path +
                       "' 2>&1")) +
               " | " +
               Trim(Sh("mediainfo --Inform='Audio;%SamplingRate% %Channel(s)% %BitDepth%' '" + path + "' 2>&1"));
    }
};

TEST_F(Avi, PlainFileIsAcceptedByOutsideToolsAndCopiesByteIdentical)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "mediainfo");
    AviSpec spec;
    const std::string path = Path("plain.avi");
    // Frame 3 has an odd size: its pad byte must be skipped by everyone.
    const size_t picture = 64 * 2 * 32;
    // A picture is 4096 bytes and frame 3 has 4095. A reader that forgot the pad byte after it
    // would look for the next chunk one byte too early.
    Written w = WriteAvi(path, spec, 40, [&](int n, std::string& f) { f = Pattern(n == 3 ? picture - 1 : picture, n); });
    ASSERT_EQ(w.open, 0);
    ASSERT_EQ(w.close, 0);
    // Each frame gave two results, picture and block, and all of them must be 0 before the file is
    // worth comparing.
    for (int r : w.results)
        ASSERT_EQ(r, 0);
    // 40 blocks: two chunks of 16 and the rest at close.
    EXPECT_EQ(Walk(path), "segments=1 frames=40 audio_chunks=3 opendml=0 idx1=43 tc=01:00:00:00 "
                          "info=ISFT=ZAV AVI Writer 1.0,ICOP=(c) Test,IART=Avi Tester");
    EXPECT_EQ(Probe(path), "codec_type=video|codec_tag_string=2vuy|width=64|height=32|r_frame_rate=30000/1001|"
                           "nb_read_packets=40\n"
                           "codec_type=audio|codec_tag_string=[1][0][0][0]|sample_rate=48000|channels=2|"
                           "r_frame_rate=0/0|nb_read_packets=65");
    EXPECT_EQ(MediaInfo(path), "64 32 40 29.970 2vuy | 48000 2 24");
    EXPECT_TRUE(Extract(path, "0:v", "rawvideo") == w.video);
    EXPECT_TRUE(Extract(path, "0:a", "s24le") == w.audio);

    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia m = r.Media();
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 40);
    EXPECT_EQ(m.Get64(RynDataMedia::kVideoCode), RynFourcc::Code("2vuy"));
    EXPECT_EQ(m.Get64(RynDataMedia::kRowBytes), 128);
    // One hour at 30 frames a second is 3600 * 30 = 108000, the same time code that the walker
    // prints as 01:00:00:00.
    EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), 108000);
    EXPECT_EQ(m.GetAudioBase(RynDataMedia::kAudioFormat).GetSampleRate(), 48000);
    EXPECT_EQ(m.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), 2);
    EXPECT_EQ(m.Get64(RynDataMedia::kAudioCode), RynFourcc::Code("42ni"));
    char author[64] = {};
    m.GetMetadata(RynDataMedia::kMetadata).GetField(author, sizeof author, 1);
    EXPECT_STREQ(author, "Avi Tester");
    for (int n = 0; n < 40; ++n) {
        RynDataVideoImage image;
        // The length comes from the index, so frame 3 is compared over its 4095 bytes and not over
        // a full picture.
        EXPECT_TRUE(r.Frame(n, r.EntrySize(n), &image) == w.frames[n]) << n;
        EXPECT_EQ(image.Get64(RynDataVideoImage::kTimeCode), 108000 + n);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kBottomUp), 0);
        EXPECT_TRUE(r.Audio(n) == w.blocks[n]) << n;
    }
    // The frames are numbered 0 to 39, so 40 is the first that isn't there, and the read must say
    // so with status 3.
    EXPECT_EQ(r.Frame(40, 1), "<3>");
    // Audio past the indexed chunks is not there: no silence passes for it.
    EXPECT_EQ(r.Audio(41), "<3>");
}

// The viewer opens a capture's file before it knows the pictures' code,
// size and rate, which the frames then carry: the header must say what the
// frames are all the same (it said 0 x 0 and no code, and ffmpeg could
// decode no frame of such a capture).
TEST_F(Avi, PicturesDescribedAfterTheOpenAreDescribedInTheFile)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "mediainfo");
    for (const auto described : {AviSpec::Described::kAfterOpen, AviSpec::Described::kByPictures}) {
        SCOPED_TRACE(described == AviSpec::Described::kAfterOpen ? "media after the open" : "pictures only");
        AviSpec spec;
        spec.described = described;
        // This differs from the rate other files get by default, so a header that fell back on
        // that rate would be noticed.
        spec.rate = ZAVTimeBase(25, 1);
        const std::string path = Path("described_late.avi");
        Written w = WriteAvi(path, spec, 20, [&](int n, std::string& f) { f = Pattern(64 * 2 * 32, n); });
        ASSERT_EQ(w.open, 0);
        ASSERT_EQ(w.close, 0);
        for (int r : w.results)
            ASSERT_EQ(r, 0);
        const std::string probed = Probe(path);
        // The first line is the video stream. The audio line doesn't depend on when the pictures
        // were described and is left out.
        EXPECT_EQ(probed.substr(0, probed.find('\n')),
                  "codec_type=video|codec_tag_string=2vuy|width=64|height=32|r_frame_rate=25/1|nb_read_packets=20");
        EXPECT_EQ(MediaInfo(path), "64 32 20 25.000 2vuy | 48000 2 24");
        EXPECT_TRUE(Extract(path, "0:v", "rawvideo") == w.video);
        // Both rounds use the same name, so the file goes away before the next round could find
        // it.
        std::remove(path.c_str());
    }
}

TEST_F(Avi, OpenDmlSegmentsUnderALoweredLimit)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "mediainfo");
    AviSpec spec;
    spec.code = RynFourcc::Code("v210");
    spec.width = 48;
    spec.height = 16;
    spec.audio = ZAVAudioBase(48000, 2, 2, 0, 0, 1);
    // The video alone takes 60 * 2048 = 122880 bytes, so this limit is crossed well before the end
    // and the file needs more than one segment.
    spec.segmentLimit = 40000;
    const std::string path = Path("odml.avi");
    // A v210 line of 48 pixels takes 128 bytes, which gives 2048 for a picture of 16 lines.
    Written w = WriteAvi(path, spec, 60, [](int n, std::string& f) { f = Pattern(128 * 16, 100 + n); });
    ASSERT_EQ(w.open, 0);
    ASSERT_EQ(w.close, 0);
    const std::string walk = Walk(path);
    // The 60 blocks make three audio chunks of 16 and one of 12. How many segments they fall into
    // is left open; the check after this one only rules out a single segment.
    EXPECT_NE(walk.find("frames=60 audio_chunks=4 opendml=1"), std::string::npos) << walk;
    EXPECT_EQ(walk.find("segments=1 "), std::string::npos) << walk;
    EXPECT_EQ(Probe(path), "codec_type=video|codec_tag_string=v210|width=48|height=16|r_frame_rate=30000/1001|"
                           "nb_read_packets=60\n"
                           "codec_type=audio|codec_tag_string=[1][0][0][0]|sample_rate=48000|channels=2|"
                           "r_frame_rate=0/0|nb_read_packets=97");
    EXPECT_EQ(MediaInfo(path), "48 16 60 29.970 v210 | 48000 2 16");
    EXPECT_TRUE(Extract(path, "0:v", "rawvideo") == w.video);
    EXPECT_TRUE(Extract(path, "0:a", "s16le") == w.audio);

    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_TRUE(r.avi.IsOpenDml());
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 60);
    for (int n : {0, 1, 17, 30, 59}) {
        EXPECT_TRUE(r.Frame(n, 2048) == w.frames[n]) << n;
        EXPECT_TRUE(r.Audio(n) == w.blocks[n]) << n;
    }

    // Stored under the swapped id "00ix" the standard indexes still count;
    // with "idx1" broken the frames can only have come from them.
    std::string bytes = ReadAll(path);
    // The new id has the same length, so every offset in the file stays valid.
    for (size_t at = bytes.find("ix00"); at != std::string::npos; at = bytes.find("ix00", at + 4))
        bytes.replace(at, 4, "00ix");
    const size_t idx1 = bytes.find("idx1");
    ASSERT_NE(idx1, std::string::npos);
    // An entry is 16 bytes: id, flags, offset and size, four each. The loop starts after the 8
    // bytes of the chunk's header and adds 2 to the lowest offset byte of the first 20 entries, so
    // that these no longer point at their chunks.
    for (size_t i = idx1 + 8; i + 16 <= idx1 + 8 + 16 * 20; i += 16)
        bytes[i + 8] = static_cast<char>(bytes[i + 8] + 2);
    const std::string swapped = Path("swapped.avi");
    WriteAll(swapped, bytes);
    AviReader s(swapped);
    ASSERT_EQ(s.open, 0);
    for (int n : {0, 5, 59})
        EXPECT_TRUE(s.Frame(n, 2048) == w.frames[n]) << n;
}

TEST_F(Avi, FilePastOneGibibyteSplitsIntoAnAvixSegment)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "mediainfo");
    AviSpec spec;
    spec.code = RynFourcc::Code("BGRA");
    spec.width = 1024;
    spec.height = 2048;   // 8 MiB frames, mostly a zero tail stored as a hole
    const size_t frameBytes = 1024 * 2048 * 4;
    // At 8 MiB a picture, 128 pictures make exactly 1 GiB. Four more carry the video past the
    // limit with little extra to write.
    const int count = 132;   // 1.03 GiB of video
    const std::string path = Path("big.avi");
    TestIo io;
    io.sparse = true;
    // A 4 KiB head Python can rebuild, then zeros.
    auto frame = [&](int n, std::string& f) {
        // The string is reused, so its zeros are laid down once and later calls rewrite just the
        // head. Byte i of frame n is (n * 7 + i) & 255: frame 1 starts with 7 and frame 2 with 14.
        // As 7 is odd, no two of the 132 frames have the same head.
        if (f.size() != frameBytes)
            f.assign(frameBytes, '\0');
        for (size_t i = 0; i < 4096; ++i)
            f[i] = static_cast<char>((n * 7 + i) & 0xFF);
    };
    // The last argument turns off the keeping of pictures, which would take more than 1 GiB of
    // memory. The frames are made again when they are compared.
    Written w = WriteAvi(path, spec, count, frame, &io, false);
    ASSERT_EQ(w.open, 0);
    ASSERT_EQ(w.close, 0);
    // The other programs and the reader open the file by its path, so the writer's handle is
    // closed first.
    io.Close();
    const std::string walk = Walk(path);
    // The 132 blocks fill eight audio chunks of 16 and leave 4 for a ninth.
    EXPECT_EQ(walk.rfind("segments=2 frames=132 audio_chunks=9 opendml=1", 0), 0u) << walk;
    const std::string header = Trim(Sh("ffprobe -v error -show_entries stream=codec_type,nb_frames,width,height "
                                       "-of compact=p=0 '" + path + "' 2>&1"));
    // These counts are the header's own, as no packets are counted here. The audio count is in
    // samples: 132 pictures of 1601.6 samples come to 211411 whole ones.
    EXPECT_EQ(header, "codec_type=video|width=1024|height=2048|nb_frames=132\ncodec_type=audio|nb_frames=211411");
    EXPECT_EQ(MediaInfo(path), "1024 2048 132 29.970 BGRA | 48000 2 24");
    // ffmpeg's hash of each copied stream against the bytes written.
    const std::string sums = Sh("ffmpeg -v error -i '" + path + "' -map 0 -c copy -f streamhash -hash adler32 - 2>&1");
    const std::string audioFile = Path("audio.bin");
    WriteAll(audioFile, w.audio);
    // Python works out the same checksum without a file of the pictures: it rebuilds the head of
    // each, adds the zeros after it and passes the running value v on. The start value 1 is that
    // of Adler-32. The printed lines copy ffmpeg's format, so the two outputs can be compared as
    // they are.
    const std::string expected = Sh(std::string(ZAV_PYTHON) + " -c \"import zlib\n"
                                    "v = 1\n"
                                    "zeros = bytes(" + std::to_string(frameBytes - 4096) + ")\n"
                                    "for n in range(" + std::to_string(count) + "):\n"
                                    "    v = zlib.adler32(bytes((n * 7 + i) & 255 for i in range(4096)), v)\n"
                                    "    v = zlib.adler32(zeros, v)\n"
                                    "a = zlib.adler32(open('" + audioFile + "', 'rb').read())\n"
                                    "print('0,v,adler32=%08x' % v); print('1,a,adler32=%08x' % a)\"");
    EXPECT_EQ(sums, expected);

    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_TRUE(r.avi.IsOpenDml());
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), count);
    // Frames 127 and 128 lie on either side of 1 GiB of picture data, where the split into
    // segments matters most; 0 and 131 are the two ends.
    for (int n : {0, 127, 128, 131}) {
        std::string f;
        frame(n, f);
        EXPECT_TRUE(r.Frame(n, frameBytes) == f) << n;
        EXPECT_TRUE(r.Audio(n) == w.blocks[n]) << n;
    }
}

} // namespace

namespace {

// One AVI for ffmpeg to make and what the reader must report for it. A zero code or rate means
// that the stream is to be left out while the other one still reads.
struct FfmpegCase {
    const char* name;
    const char* size;
    const char* video;   // ffmpeg video options
    const char* audio;   // ffmpeg audio options
    uint32_t code;       // the code the reader reports (0: video left out)
    int bottomUp;
    int rate;            // the audio rate reported (0: audio left out)
    int bytesPerSample;
    const char* rawAudio;   // ffmpeg's raw format of the audio stream
};

// The names become part of the test names, so they must be unique and hold nothing but letters,
// digits and underscores. Besides plain formats the rows cover bottom-up rows, DV passed on in its
// compressed form, a refused video codec with usable audio, and float audio left out beside usable
// video.
const FfmpegCase kFfmpegCases[] = {
    {"v210_720x486", "720x486", "-c:v v210", "-c:a pcm_s24le", RynFourcc::Code("v210"), 0, 48000, 3, "s24le"},
    {"v210_1280x720", "1280x720", "-c:v v210", "-c:a pcm_s16le", RynFourcc::Code("v210"), 0, 48000, 2, "s16le"},
    {"uyvy_352x240", "352x240", "-c:v rawvideo -pix_fmt uyvy422", "-c:a pcm_s16le -ar 44100",
     RynFourcc::Code("UYVY"), 0, 44100, 2, "s16le"},
    {"bgra_top_down", "64x32", "-c:v rawvideo -pix_fmt bgra", "-c:a pcm_s24le", RynFourcc::Code("BGRA"), 0, 48000, 3,
     "s24le"},
    {"bgra_bottom_up", "64x32", "-c:v rawvideo -pix_fmt bgra -flipped_raw_rgb 1", "-c:a pcm_s16le",
     RynFourcc::Code("BGRA"), 1, 48000, 2, "s16le"},
    {"dv_handed_through", "720x480", "-c:v dvvideo -pix_fmt yuv411p", "-c:a pcm_s16le", RynFourcc::Code("dvsd"), 0,
     48000, 2, "s16le"},
    {"mjpeg_refused", "64x32", "-c:v mjpeg", "-c:a pcm_s16le", 0, 0, 48000, 2, "s16le"},
    {"float_audio_left_out", "64x32", "-c:v rawvideo -pix_fmt uyvy422", "-c:a pcm_f32le", RynFourcc::Code("UYVY"), 0,
     0, 4, "f32le"},
};

class AviFromFfmpeg : public ::testing::TestWithParam<FfmpegCase> {
protected:
    fmttest::TempFolder dir;
};

TEST_P(AviFromFfmpeg, ReadsFrameExactAgainstFfmpegsExtraction)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const FfmpegCase& c = GetParam();
    const std::string path = dir.path + "/in.avi";
    const int frames = 5;
    // At 30000/1001 the sixth picture would start at 0.16683 seconds, just after the given end of
    // 0.1668, so exactly five are made. The sound runs for 0.3 seconds and so outlasts them.
    Sh(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=") + c.size +
       ":rate=30000/1001:duration=0.1668 -f lavfi -i 'aevalsrc=sin(440*2*PI*t)|cos(330*2*PI*t):s=48000:d=0.3' " + c.video + " " + c.audio + " '" + path + "' 2>&1");
    const std::string video = dir.path + "/v.raw", audio = dir.path + "/a.raw";
    // Both streams are copied without decoding, so the reader is compared with the stored bytes,
    // DV included.
    Sh("ffmpeg -v error -y -i '" + path + "' -map 0:v -c copy -f rawvideo '" + video + "' -map 0:a -c copy -f " +
       c.rawAudio + " '" + audio + "' 2>&1");
    const std::string v = ReadAll(video), a = ReadAll(audio);
    // An empty extraction would make the comparisons below meaningless, so it ends the test here.
    ASSERT_FALSE(v.empty());
    ASSERT_FALSE(a.empty());

    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia m = r.Media();
    EXPECT_EQ(m.Get64(RynDataMedia::kVideoCode), c.code);
    // With the video left out there are no frames, and even frame 0 reads as missing.
    if (c.code == 0) {
        EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 0);
        EXPECT_EQ(r.Frame(0, 1), "<3>");
    } else {
        int width = 0, height = 0;
        sscanf(c.size, "%dx%d", &width, &height);
        EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), frames);
        EXPECT_EQ(m.Get64(RynDataMedia::kWidth), width);
        EXPECT_EQ(m.Get64(RynDataMedia::kHeight), height);
        EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFramesPerSecondDouble(), 30000.0 / 1001);
        // The pictures of one file all have the same size here, so the extracted stream can be cut
        // into five equal parts.
        const size_t frameBytes = v.size() / frames;
        for (int n = 0; n < frames; ++n) {
            RynDataVideoImage image;
            EXPECT_TRUE(r.Frame(n, r.EntrySize(n), &image) == v.substr(n * frameBytes, frameBytes)) << n;
            EXPECT_EQ(image.Get64(RynDataVideoImage::kBottomUp), c.bottomUp);
            EXPECT_EQ(image.Get64(RynDataVideoImage::kPixelFormat), c.code);
        }
        EXPECT_EQ(r.Frame(frames, 1), "<3>");
    }
    ZAVAudioBase format = m.GetAudioBase(RynDataMedia::kAudioFormat);
    // Left-out audio shows no channels and no code, and its reads fail. There is no sound to
    // compare then, so the test ends.
    if (c.rate == 0) {
        EXPECT_EQ(format.GetChannels(), 0);
        EXPECT_EQ(m.Get64(RynDataMedia::kAudioCode), 0);
        EXPECT_EQ(r.Audio(0), "<3>");
        return;
    }
    EXPECT_EQ(format.GetSampleRate(), c.rate);
    EXPECT_EQ(format.GetChannels(), 2);
    EXPECT_EQ(format.GetBytesPerSample(), c.bytesPerSample);
    // Read back over the time base of a video-less reader as well: the
    // audio of frames 0..n-1 is the start of ffmpeg's stream.
    std::string read;
    for (int n = 0; n < frames; ++n)
        read += r.Audio(n);
    // Five pictures cover less time than the 0.3 seconds of sound, so what was read is compared
    // with the start of the extraction and the rest is left alone.
    ASSERT_LE(read.size(), a.size());
    EXPECT_TRUE(read == a.substr(0, read.size()));
}

INSTANTIATE_TEST_SUITE_P(Files, AviFromFfmpeg, ::testing::ValuesIn(kFfmpegCases),
                         [](const ::testing::TestParamInfo<FfmpegCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST_F(Avi, FailedFrameWriteIsReportedAndLeavesOnlyWholeChunks)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "mediainfo");
    AviSpec spec;
    // Without audio each frame has a single result, and the picture is its only write of 4096
    // bytes.
    spec.audio = ZAVAudioBase();
    const std::string path = Path("fail.avi");
    // The third frame's data write fails; the others go through.
    const size_t frame = 4096;
    // Picks out the picture data by its size, so header and index writes don't count. The counter
    // equals 3 just once, which makes frame 2 the one that fails while later frames pass.
    struct FailOnce : TestIo {
        int writes = 0;
        int Write(RynData* data) override
        {
            if (data->Get64(RynDataBuffer::kSize) == 4096 && ++writes == 3) {
                data->SetType64(RynDataBuffer::kTransferred, 0);
                return 5;
            }
            return TestIo::Write(data);
        }
    } once;
    Written w = WriteAvi(path, spec, 5, [&](int n, std::string& f) { f = Pattern(frame, 300 + n); }, &once);
    ASSERT_EQ(w.close, 0);
    once.Close();
    // The frames after the failure are accepted again: one failed picture doesn't stop the file.
    EXPECT_EQ(w.results, (std::vector<int>{0, 0, 5, 0, 0}));
    EXPECT_EQ(Walk(path).rfind("segments=1 frames=4 audio_chunks=0 opendml=0 idx1=4", 0), 0u) << Walk(path);
    EXPECT_TRUE(Extract(path, "0:v", "rawvideo") == w.video);
    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 4);
    // The failed picture was not kept, so place 2 holds the picture written as frame 3, and the
    // file must show it at the same place.
    EXPECT_TRUE(r.Frame(2, frame) == w.frames[2]);

    // Every write failing from some point on (after the header and the
    // index reserve): the frame and the closing header rewrite both report it.
    TestIo broken;
    // Reserve and header must fit below the limit, as the open is expected to succeed. The counter
    // never goes down, so once it is near the limit even rewriting the header at close is refused.
    broken.failAfter = 20000 + 32 + 8 * RynFileAvi::kReserveVideoEntries;
    Written b = WriteAvi(Path("broken.avi"), spec, 5, [&](int n, std::string& f) { f = Pattern(frame, n); }, &broken);
    EXPECT_EQ(b.open, 0);
    // How many pictures get through before the limit is left open; at least one of them must
    // report the status 5.
    EXPECT_NE(std::find(b.results.begin(), b.results.end(), 5), b.results.end());
    EXPECT_EQ(b.close, 5);
}

TEST_F(Avi, SuperIndexReserveBoundsTheSegmentCount)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "mediainfo");
    AviSpec spec;
    spec.audio = ZAVAudioBase();
    spec.segmentLimit = 20000;   // every segment after the first holds one frame
    const std::string path = Path("full.avi");
    // The byte count given with each picture decides its chunk's size, so 20000 bytes are stored
    // although the described format would need 4096.
    Written w = WriteAvi(path, spec, 520, [](int n, std::string& f) { f = Pattern(20000, n); });
    ASSERT_EQ(w.close, 0);
    // 510 segments fill the reserve; the frame that needs one more is refused.
    std::vector<int> expected(510, 0);
    // The first 510 writes answer 0 and the last ten answer 4. The refusals come back from the
    // writes alone; the close above still returns 0.
    expected.resize(520, 4);
    EXPECT_EQ(w.results, expected);
    const std::string walk = Walk(path);
    EXPECT_EQ(walk.rfind("segments=510 frames=510 audio_chunks=0 opendml=1", 0), 0u) << walk;
    EXPECT_NE(Probe(path).find("nb_read_packets=510"), std::string::npos);
    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 510);
    // The refused pictures were not kept, so 509 is the last one in both the list and the file.
    EXPECT_TRUE(r.Frame(509, 20000) == w.frames[509]);
}

TEST_F(Avi, IndexIdsTimeCodeTextAndRegistration)
{
    AviSpec spec;
    const std::string path = Path("rules.avi");
    Written w = WriteAvi(path, spec, 6, [](int n, std::string& f) { f = Pattern(64 * 2 * 32, 70 + n); });
    ASSERT_EQ(w.close, 0);
    std::string bytes = ReadAll(path);
    // "00db" video chunks (and their idx1 entries) read as video.
    for (size_t at = bytes.find("00dc"); at != std::string::npos; at = bytes.find("00dc", at + 4))
        bytes.replace(at, 4, "00db");
    // A drop-frame start time code at 29.97.
    const size_t tc = bytes.find("01:00:00:00");
    ASSERT_NE(tc, std::string::npos);
    // The eight characters of "01:00:00" come before the separator of the frames. A semicolon
    // there marks the time code as drop-frame.
    bytes[tc + 8] = ';';
    const std::string edited = Path("edited.avi");
    WriteAll(edited, bytes);
    AviReader r(edited);
    ASSERT_EQ(r.open, 0);
    // Drop-frame counting skips two numbers in each minute except every tenth. One hour has 54
    // such minutes, so the count is 108000 - 2 * 54 = 107892.
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFirstTimeCode), 107892);
    for (int n = 0; n < 6; ++n)
        EXPECT_TRUE(r.Frame(n, 4096) == w.frames[n]) << n;

    // What the format offers is asked of a module that has no file and was never opened.
    RynFileAvi avi;
    RynDataMediaFeatures f;
    avi.Query(&f);
    RynPath ext, description, toolkit;
    f.QueryTypePathN(RynDataMediaFeatures::kExtension, &ext, 0);
    f.QueryTypePathN(RynDataMediaFeatures::kExtDescription, &description, 0);
    f.QueryTypePathN(RynDataMediaFeatures::kToolkit, &toolkit, 0);
    int64_t flags = 0, video = 0;
    f.QueryType64N(RynDataMediaFeatures::kExtFlags, &flags, 0);
    f.QueryType64N(RynDataMediaFeatures::kVideoCode, &video, 0);
    char text[128];
    ext.GetNarrow(text, sizeof text);
    EXPECT_STREQ(text, "avi");
    description.GetNarrow(text, sizeof text);
    EXPECT_STREQ(text, "AVI File");
    toolkit.GetNarrow(text, sizeof text);
    EXPECT_STREQ(text, "ZAV AVI File Parser");
    EXPECT_EQ(flags, 15);
    EXPECT_EQ(video, RynFourcc::Code("CONT"));
    std::vector<int64_t> audio(3);
    for (unsigned i = 0; i < 3; ++i)
        f.QueryType64N(RynDataMediaFeatures::kAudioCode, &audio[i], i);
    EXPECT_EQ(audio, (std::vector<int64_t>{RynFourcc::Code("sowt"), RynFourcc::Code("42ni"), RynFourcc::Code("23ni")}));

    // The factories must be installed before the registry can make a module by its name. Each
    // module must then give back the very name it was made under.
    InstallAviFileFactories();
    InstallRawVideoFileFactories();
    for (const char* name : {"RynFileAvi", "RynFileRawV"}) {
        std::unique_ptr<RynLib> m(RynParserRegistry::CreateByName(name));
        ASSERT_TRUE(m) << name;
        EXPECT_STREQ(m->TypeName(), name);
    }
}

// Chunk tags whose size or count fields the mutation aims at.
const char* const kTags[] = {"RIFF", "LIST", "avih", "strh", "strf", "indx", "ix00", "ix01", "idx1",
                             "dmlh", "tc_O", "ISFT", "JUNK", "00dc", "01wb", "movi", "vprp"};

// Damages copies of a good file and reads each one. Nothing is checked about the answers: the run
// passes when every open and read returns. The seed fixes the whole sequence, so a run that fails
// can be repeated with the same files.
void MutateAndRead(const std::string& good, const std::string& path, uint32_t seed, int iterations)
{
    std::mt19937 rng(seed);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::string bad = good;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // Of ten draws, five overwrite one byte, four hit a field behind a tag and one cuts
            // the file short. Edits add up within one copy, so a later edit works on what an
            // earlier one left.
            const int kind = static_cast<int>(rng() % 10);
            if (kind < 5) {
                // Single bytes are changed near the start, where the headers are; spread over the
                // whole file most would land in picture data.
                bad[rng() % std::min<size_t>(bad.size(), 20000)] = static_cast<char>(rng() & 0xFF);
            } else if (kind < 9) {
                // A size or count right after a tag: random, huge or tiny.
                const char* tag = kTags[rng() % (sizeof kTags / sizeof kTags[0])];
                std::vector<size_t> places;
                for (size_t at = bad.find(tag); at != std::string::npos; at = bad.find(tag, at + 4))
                    places.push_back(at);
                // An earlier edit may have cut away or overwritten every place of the tag. This
                // edit is then spent without effect.
                if (places.empty())
                    continue;
                // Aims at the four bytes after the tag, its size, or at one of the next three
                // words. For a tag at 1000 that is 1004, 1008, 1012 or 1016.
                const size_t at = places[rng() % places.size()] + 4 + 4 * (rng() % 4);
                // Besides a random number these are the edges: the largest unsigned value, both
                // sides of the sign bit, and sizes too small for any header.
                const uint32_t values[] = {static_cast<uint32_t>(rng()), 0xFFFFFFFFu, 0x7FFFFFFFu, 0, 1, 3,
                                           0x80000000u};
                const uint32_t v = values[rng() % (sizeof values / sizeof values[0])];
                if (at + 4 <= bad.size())
                    memcpy(&bad[at], &v, 4);
            } else {
                bad.resize(rng() % bad.size());
            }
        }
        WriteAll(path, bad);
        AviReader r(path);
        // Refusing a damaged file is a proper answer; the reads matter for those that still open.
        if (r.open != 0)
            continue;
        RynDataMedia m = r.Media();
        const int64_t frames = m.Get64(RynDataMedia::kFrameCount);
        // With no frames left, frames - 1 asks for -1. The last number has no bits in its lower
        // 32, so a reader that cut it down would mistake it for frame 0.
        for (int64_t n : {int64_t(0), int64_t(1), frames - 1, frames, int64_t(1) << 33})
            r.Frame(n, 16);
        for (int64_t n : {int64_t(0), int64_t(3), frames, int64_t(1) << 40})
            r.Audio(n);
    }
}

TEST_F(Avi, RandomlyMutatedFilesNeverFault)
{
    AviSpec spec;
    spec.audio = ZAVAudioBase(48000, 2, 2, 0, 0, 1);
    // Low enough for 12 pictures and their sound to need several segments, so there are segment
    // indexes to damage as well.
    spec.segmentLimit = 30000;
    const std::string ours = Path("ours.avi");
    Written w = WriteAvi(ours, spec, 12, [](int n, std::string& f) { f = Pattern(64 * 2 * 32, n); });
    ASSERT_EQ(w.close, 0);
    MutateAndRead(ReadAll(ours), Path("mutated.avi"), 11, 400);
    // Without any index: the "movi" list is walked.
    std::string bare = ReadAll(ours);
    // The new name has the same length, so the chunks stay where they are and are passed over as
    // filler.
    for (const char* id : {"idx1", "indx", "ix00", "ix01"})
        for (size_t at = bare.find(id); at != std::string::npos; at = bare.find(id, at + 4))
            bare.replace(at, 4, "JUNK");
    MutateAndRead(bare, Path("mutated0.avi"), 13, 300);
    // The two rounds above work on the module's own files, so this check comes after them and they
    // run without ffmpeg too.
    ZAV_NEED_TOOLS("ffmpeg");
    const std::string theirs = Path("theirs.avi");
    Sh("ffmpeg -v error -y -f lavfi -i testsrc=size=32x16:rate=25:duration=0.4 -f lavfi -i "
       "'aevalsrc=sin(440*2*PI*t):s=48000:d=0.4' -c:v rawvideo -pix_fmt bgra -c:a pcm_s24le '" +
       theirs + "' 2>&1");
    MutateAndRead(ReadAll(theirs), Path("mutated2.avi"), 12, 400);
    // Empty video chunks (ffmpeg's stream copy of a source that skips frames).
    const std::string gaps = Path("gaps.nut"), copied = Path("gaps.avi");
    // Leaves out picture 2, and the stream copy that follows fills its place in the AVI with an
    // empty chunk.
    Sh("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x16:rate=25 -frames:v 6 "
       "-vf \"select='not(eq(n\\,2))'\" -fps_mode passthrough -enc_time_base 1:25 -c:v rawvideo -pix_fmt uyvy422 '" +
       gaps + "' 2>&1");
    Sh("ffmpeg -nostdin -v error -y -i '" + gaps + "' -c copy -r 25 '" + copied + "' 2>&1");
    MutateAndRead(ReadAll(copied), Path("mutated3.avi"), 14, 300);
    // idx1 offsets from the file's start (GStreamer's avimux).
    ZAV_NEED_TOOLS("gst-launch-1.0");
    const std::string avimux = Path("avimux.avi");
    Sh("gst-launch-1.0 -q videotestsrc num-buffers=4 ! video/x-raw,format=UYVY,width=32,height=16,framerate=25/1 ! "
       "mux. audiotestsrc num-buffers=4 samplesperbuffer=1920 ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! mux. "
       "avimux name=mux ! filesink location='" + avimux + "' 2>&1");
    MutateAndRead(ReadAll(avimux), Path("mutated4.avi"), 15, 300);
}

} // namespace

namespace {

TEST_F(Avi, ClipWritesAndReadsVideoWithAudio)
{
    InstallAviFileFactories();
    const std::string path = Path("clip.avi");
    const ZAVAudioBase audio(48000, 2, 2, 0, 0, 1);
    const std::string picture = Pattern(64 * 2 * 32, 1);
    {
        // The block closes and destroys the writing clip before a second one opens the same file.
        RynClip clip;
        RynDataFile f = fmttest::FileData(path, true, false);
        clip.Set(&f);
        RynDataClip use;
        use.SetType64(RynDataClip::kVideoUsed, 1);
        use.SetType64(RynDataClip::kAudioUsed, 1);
        clip.Set(&use);
        RynDataMedia media;
        media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("2vuy"));
        media.SetType64(RynDataMedia::kWidth, 64);
        media.SetType64(RynDataMedia::kHeight, 32);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(25, 1));
        media.SetTypeAudioBase(RynDataMedia::kAudioFormat, audio);
        clip.Set(&media);
        ASSERT_EQ(clip.Open(), 0);
        for (int n = 0; n < 3; ++n) {
            RynDataVideoImage image;
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            image.SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(picture.size()));
            memcpy(reinterpret_cast<void*>(image.Get64(RynDataVideoImage::kPixelAddress)), picture.data(),
                   picture.size());
            // The pictures are alike but for their first byte, which is the frame number. It tells
            // below whether the right one came back.
            reinterpret_cast<char*>(image.Get64(RynDataVideoImage::kPixelAddress))[0] = static_cast<char>(n);
            EXPECT_EQ(clip.Write(&image), 0);
            RynDataBlip blip;
            blip.SetType64(RynDataBlip::kFrameNumber, n);
            // At 25 pictures a second and 48000 Hz a picture has 1920 samples, each of two
            // channels with two bytes.
            blip.SetType64(RynDataBlip::kSampleBytes, 1920 * 4);
            // Block n is filled with 10 + n, so any byte of block 1 must read back as 11.
            memset(reinterpret_cast<void*>(blip.Get64(RynDataBlip::kSampleAddress)), 10 + n, 1920 * 4);
            blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, audio);
            EXPECT_EQ(clip.Write(&blip), 0);
        }
        EXPECT_EQ(clip.Close(), 0);
    }
    RynClip reader;
    RynDataFile f = fmttest::FileData(path, false, true);
    reader.Set(&f);
    RynDataClip use;
    use.SetType64(RynDataClip::kVideoUsed, 1);
    use.SetType64(RynDataClip::kAudioUsed, 1);
    reader.Set(&use);
    ASSERT_EQ(reader.Open(), 0);
    RynDataMedia m;
    reader.Query(&m);
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 3);
    EXPECT_EQ(m.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), 2);
    RynDataVideoImage image;
    image.SetType64(RynDataVideoImage::kFrameNumber, 2);
    ASSERT_EQ(reader.Read(&image), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(image.Get64(RynDataVideoImage::kPixelAddress))[0], 2);
    RynDataBlip blip;
    blip.SetType64(RynDataBlip::kFrameNumber, 1);
    ASSERT_EQ(reader.Read(&blip), 0);
    ASSERT_EQ(blip.Get64(RynDataBlip::kSampleBytes), 1920 * 4);
    EXPECT_EQ(reinterpret_cast<const char*>(blip.Get64(RynDataBlip::kSampleAddress))[100], 11);
}

TEST_F(Avi, FileWithoutAnyIndexIsReadForTheChunksItHolds)
{
    AviSpec spec;
    const std::string path = Path("noindex.avi");
    Written w = WriteAvi(path, spec, 4, [](int n, std::string& f) { f = Pattern(64 * 2 * 32, n); });
    ASSERT_EQ(w.close, 0);
    std::string bytes = ReadAll(path);
    // The index comes after the chunks, so the search runs from the end. Renaming it to filler of
    // the same size leaves everything else in place, and the reader has to find the chunks by
    // walking the file.
    const size_t idx1 = bytes.rfind("idx1");
    ASSERT_NE(idx1, std::string::npos);
    bytes.replace(idx1, 4, "JUNK");
    WriteAll(path, bytes);
    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(r.Frame(n, w.frames[n].size()) == w.frames[n]) << n;
        EXPECT_TRUE(r.Audio(n) == w.blocks[n]) << n;
    }
    EXPECT_EQ(r.Frame(4, 1), "<3>");
    EXPECT_EQ(r.Audio(40), "<3>");
}

// ffmpeg's recording cut off before its index: the frames and audio the
// file still holds are read as ffmpeg reads them; past them nothing is
// reported as read, and the header's placeholder count is not believed.
TEST_F(Avi, CutFfmpegFileReadsWhatItHolds)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const std::string whole = Path("whole.avi"), path = Path("cut.avi");
    Sh("ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=25:duration=2 -f lavfi -i "
       "'aevalsrc=sin(440*2*PI*t)|cos(330*2*PI*t):s=48000:d=2' -c:v rawvideo -pix_fmt uyvy422 -c:a pcm_s16le '" +
       whole + "' 2>&1");
    std::string bytes = ReadAll(whole);
    ASSERT_GT(bytes.size(), 100000u);
    // Keeping two fifths loses the index at the end and cuts somewhere inside the stored chunks.
    bytes.resize(bytes.size() * 2 / 5);
    // A recorder that never finished its header leaves the count open.
    const size_t avih = bytes.find("avih");
    ASSERT_NE(avih, std::string::npos);
    // The frame count is the fifth 32-bit field: 8 bytes of tag and size, then 16 bytes of other
    // fields. All bits set gives a number far beyond what the file holds.
    bytes.replace(avih + 8 + 16, 4, std::string(4, '\xFF'));
    WriteAll(path, bytes);
    const std::string video = Path("v.raw"), audio = Path("a.raw");
    Sh("ffmpeg -v error -y -i '" + path + "' -map 0:v -c copy -f rawvideo '" + video + "' -map 0:a -c copy -f s16le '" +
       audio + "' 2>&1");
    const std::string v = ReadAll(video), a = ReadAll(audio);
    const size_t frameBytes = 64 * 2 * 32;
    ASSERT_GT(v.size(), 0u);
    // The division drops a remainder, so a picture that the cut left incomplete doesn't count.
    const int64_t frames = static_cast<int64_t>(v.size() / frameBytes);
    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), frames);
    for (int64_t n = 0; n < frames; ++n)
        EXPECT_TRUE(r.Frame(n, frameBytes) == v.substr(static_cast<size_t>(n) * frameBytes, frameBytes)) << n;
    EXPECT_EQ(r.Frame(frames, 1), "<3>");
    std::string read;
    int64_t n = 0;
    for (std::string block; (block = r.Audio(n)).substr(0, 1) != "<"; ++n)
        read += block;
    ASSERT_GT(n, 0);
    // The whole file held 2 seconds, or 50 pictures' worth of sound. Reading fewer shows that the
    // end was reported where the data ends.
    EXPECT_LT(n, 50);
    // The whole chunks held read as ffmpeg reads them; only the chunk the
    // cut split (which ffmpeg reads in part) is left out, and the last
    // frame's tail past it is silence.
    const size_t held = read.find_last_not_of('\0') + 1;
    ASSERT_LE(held, a.size());
    EXPECT_TRUE(read.substr(0, held) == a.substr(0, held));
    // Bounds what may be missing: less than 4096 bytes of what ffmpeg extracted, room for the one
    // chunk that the cut split.
    EXPECT_GT(held + 4096, a.size());
}

} // namespace

namespace {

// ffmpeg switches to OpenDML only past 1 GiB, so this file is that large.
TEST_F(Avi, ReadsFfmpegsOpenDmlFileFrameExact)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const std::string path = Path("ffmpeg_odml.avi");
    // A picture takes 4 MiB, so 256 of them make 1 GiB and 260 go past it.
    Sh("ffmpeg -v error -y -f lavfi -i testsrc=size=1024x1024:rate=25 -frames:v 260 -c:v rawvideo -pix_fmt bgra '" +
       path + "' 2>&1");
    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    EXPECT_TRUE(r.avi.IsOpenDml());
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 260);
    EXPECT_EQ(r.Media().Get64(RynDataMedia::kVideoCode), RynFourcc::Code("BGRA"));
    const std::string one = Path("one.raw");
    // Looks at both ends, the middle, and the two frames where the picture data reaches 1 GiB.
    for (int n : {0, 150, 255, 256, 259}) {
        char seek[32];
        // A picture lasts 0.04 seconds, so two decimals give its start exactly: frame 259 is at
        // 10.36.
        snprintf(seek, sizeof seek, "%.2f", n / 25.0);
        Sh(std::string("ffmpeg -v error -y -ss ") + seek + " -i '" + path +
           "' -map 0:v -c copy -frames:v 1 -f rawvideo '" + one + "' 2>&1");
        const std::string expected = ReadAll(one);
        ASSERT_EQ(expected.size(), 1024u * 1024 * 4) << n;
        RynDataVideoImage image;
        EXPECT_TRUE(r.Frame(n, expected.size(), &image) == expected) << n;
        EXPECT_EQ(image.Get64(RynDataVideoImage::kBottomUp), 0);
    }
}

} // namespace

namespace {

// ffmpeg's decode of one stream as raw bytes.
std::string FfmpegDecode(const std::string& path, const char* map, const char* format)
{
    // The decoded bytes arrive on standard output, so messages must be kept out of them. The
    // passthrough mode stops ffmpeg from adding pictures to fill gaps. A failure adds its exit
    // status to the bytes, which the size checks of the callers then catch.
    return Sh("ffmpeg -nostdin -v error -i '" + path + "' -map " + map + " -fps_mode passthrough -f " + format +
              " - 2>/dev/null");
}

// GStreamer's avimux counts idx1 offsets from the file's start, not from
// the "movi" list: every picture and every sample still reads as ffmpeg
// decodes them.
TEST_F(Avi, ReadsGstreamersAvimuxFileFrameExact)
{
    ZAV_NEED_TOOLS("gst-launch-1.0", "ffmpeg");
    const std::string path = Path("avimux.avi");
    const int frames = 8;
    // Each audio buffer has 1920 samples, the length of one picture at 25 a second, so eight of
    // both end together.
    Sh("gst-launch-1.0 -q videotestsrc num-buffers=8 pattern=ball ! "
       "video/x-raw,format=UYVY,width=64,height=48,framerate=25/1 ! mux. "
       "audiotestsrc num-buffers=8 samplesperbuffer=1920 wave=saw ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! mux. "
       "avimux name=mux ! filesink location='" + path + "' 2>&1");
    const std::string v = FfmpegDecode(path, "0:v", "rawvideo"), a = FfmpegDecode(path, "0:a", "s16le");
    const size_t frameBytes = 64 * 2 * 48;
    ASSERT_EQ(v.size(), frameBytes * frames);
    ASSERT_EQ(a.size(), size_t(1920) * 4 * frames);

    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    RynDataMedia m = r.Media();
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), frames);
    EXPECT_EQ(m.Get64(RynDataMedia::kVideoCode), RynFourcc::Code("UYVY"));
    for (int n = 0; n < frames; ++n)
        EXPECT_TRUE(r.Frame(n, frameBytes) == v.substr(n * frameBytes, frameBytes)) << n;
    std::string read;
    for (int n = 0; n < frames; ++n)
        read += r.Audio(n);
    // Sound and pictures have the same length here, so the whole stream must match and not just
    // its start.
    EXPECT_TRUE(read == a) << read.size() << " bytes";
}

// ffmpeg's stream copy keeps the frame rate of a source that skips frames
// with empty video chunks: each reads as the picture before it (the last
// one ffmpeg decodes at or before its time), never as a black or green one.
TEST_F(Avi, EmptyChunkRepeatsThePictureBeforeIt)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const std::string source = Path("gaps.nut"), path = Path("gaps.avi");
    // Pictures 3, 4 and 7 are left out, so the ten that are kept run up to number 12.
    Sh("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 10 "
       "-vf \"select='not(eq(n\\,3)+eq(n\\,4)+eq(n\\,7))'\" -fps_mode passthrough -enc_time_base 1:25 "
       "-c:v rawvideo -pix_fmt uyvy422 '" + source + "' 2>&1");
    Sh("ffmpeg -nostdin -v error -y -i '" + source + "' -c copy -r 25 '" + path + "' 2>&1");
    // ffmpeg decodes the ten pictures the file holds, each at its time.
    const std::string v = FfmpegDecode(path, "0:v", "rawvideo");
    const size_t frameBytes = 64 * 2 * 48;
    ASSERT_EQ(v.size(), frameBytes * 10);
    std::vector<int> times;
    std::istringstream listed(Sh("ffprobe -v error -select_streams v -show_entries frame=pts -of csv=p=0 '" + path + "'"));
    for (int t = 0; listed >> t;)
        times.push_back(t);
    // Makes sure that the file has the gaps this test is about, at 3 and 4 and at 7, before the
    // reader is judged by them.
    ASSERT_EQ(times, (std::vector<int>{0, 1, 2, 5, 6, 8, 9, 10, 11, 12}));

    AviReader r(path);
    ASSERT_EQ(r.open, 0);
    // The empty chunks count as frames: ten pictures and three gaps make 13.
    ASSERT_EQ(r.Media().Get64(RynDataMedia::kFrameCount), 13);
    size_t shown = 0;
    for (int n = 0; n < 13; ++n) {
        // Moves on to the last picture whose time is not after n. For n = 4 the next time is 5, so
        // the picture of time 2 stays; for n = 7 it is the one of time 6.
        while (shown + 1 < times.size() && times[shown + 1] <= n)
            ++shown;
        EXPECT_TRUE(r.Frame(n, frameBytes) == v.substr(shown * frameBytes, frameBytes)) << n;
    }
}

} // namespace
