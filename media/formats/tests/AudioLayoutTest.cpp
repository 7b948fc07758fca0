// Channel layout of WAV and AVI audio: multichannel files made by ffmpeg,
// read block by block and converted the way the playback path does (to
// interleaved samples by RynAudioConv), equal ffmpeg's own raw decode; and
// planar, big-endian and float blocks we write read the same in ffmpeg and
// in our readers.
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/RynFourcc.h"
#include "media/formats/audio/RynFileWav.h"
#include "media/formats/avi/RynFileAvi.h"
#include "media/processing/RynAudioConv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using fmttest::ReadAll;

// Runs a shell command and gives back what it printed. The exit status is dropped, so the callers
// judge a command by its text or by the file it leaves behind.
std::string Sh(const std::string& command)
{
    int status = 0;
    return zavtest::RunShell(command, &status);
}

constexpr int kChannels = 6;
// At 48000 samples per second a frame holds 1920 samples, so five frames make 9600 samples, which
// is the 0.2 seconds both ffmpeg sources are told to last. Change one and the others must follow.
constexpr int kFrames = 5;   // video frames at 25 per second

// One sine per channel, each at its own pitch, so a swapped channel shows.
std::string SixSines()
{
    // aevalsrc takes one expression per channel, parted by a bar. Channel 0 gets 200 Hz, channel 1
    // gets 400 Hz, and so on up to 1200 Hz for channel 5.
    std::string e;
    for (int c = 0; c < kChannels; ++c)
        e += (c ? "|" : "") + std::string("0.8*sin(") + std::to_string(200 * (c + 1)) + "*2*PI*t)";
    // The single quotes keep the shell from taking the bars and parentheses as its own syntax.
    return "'aevalsrc=" + e + ":s=48000:d=0.2'";
}

// Frame n's audio block read from the module and converted to the
// interleaved layout the board takes; "<status>" when a step failed.
std::string PlayedBlock(RynLib& module, int64_t n)
{
    RynDataBlip blip;
    blip.SetType64(RynDataBlip::kFrameNumber, n);
    const int status = module.Read(&blip);
    // The short text stands in for a whole block, so the caller's size check fails instead of the
    // error passing unseen.
    if (status != 0)
        return "<" + std::to_string(status) + ">";
    ZAVAudioBase format;
    blip.QueryTypeAudioBase(RynDataBlip::kAudioFormat, &format);
    // The target starts as a copy of the source format, so rate, channel count and sample width
    // stay the same and only the arrangement changes: interleaved, little-endian, integer.
    ZAVAudioBase board(format);
    board.SetInterleaved(1);
    board.SetBigEndian(0);
    board.SetFloat(0);
    RynDataBlip out;
    out.SetTypeAudioBase(RynDataBlip::kAudioFormat, board);
    RynAudioConv conv;
    if (conv.Do(&blip, &out) != 0)
        return "<conv>";
    // The length is passed along because samples contain zero bytes, and the bytes are copied here
    // because `out` ends with this function.
    return std::string(reinterpret_cast<const char*>(out.Get64(RynDataBlip::kSampleAddress)),
                       static_cast<size_t>(out.Get64(RynDataBlip::kSampleBytes)));
}

struct FfmpegAudioCase {
    const char* name;
    const char* container;   // "wav" or "avi"
    const char* codec;       // ffmpeg's raw sample format
};

class AudioFromFfmpeg : public ::testing::TestWithParam<FfmpegAudioCase> {
protected:
    fmttest::TempFolder dir;
};

TEST_P(AudioFromFfmpeg, PlayedChannelsEqualFfmpegsDecode)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const FfmpegAudioCase& c = GetParam();
    const std::string path = dir.path + "/in." + c.container, raw = dir.path + "/a.raw";
    const bool avi = std::string(c.container) == "avi";
    // The AVI also gets a picture stream at 25 frames per second, lasting as long as the sound, so
    // each audio block belongs to a video frame.
    const std::string video = avi ? "-f lavfi -i testsrc=size=64x32:rate=25:duration=0.2 " : "";
    const std::string videoCodec = avi ? "-c:v rawvideo -pix_fmt uyvy422 " : "";
    Sh("ffmpeg -nostdin -v error -y " + video + "-f lavfi -i " + SixSines() + " " + videoCodec + "-c:a pcm_" + c.codec +
       " '" + path + "' 2>&1");
    // The same name serves as codec suffix above and as raw output format here, so ffmpeg writes
    // the samples out in the width they were stored in, without any header.
    Sh("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:a -f " + c.codec + " '" + raw + "' 2>&1");
    const std::string expected = ReadAll(raw);
    // Output is empty when either ffmpeg command failed; without this stop, two empty strings
    // could count as equal.
    ASSERT_FALSE(expected.empty());
    std::string played;
    if (avi) {
        fmttest::ModuleReader<RynFileAvi> r(path);
        ASSERT_EQ(r.open, 0);
        ASSERT_EQ(r.Media().GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), kChannels);
        for (int n = 0; n < kFrames; ++n)
            played += PlayedBlock(r.module, n);
    } else {
        fmttest::ModuleReader<RynFileWav> r(path);
        ASSERT_EQ(r.open, 0);
        RynDataMedia media = r.Media();
        ASSERT_EQ(media.GetAudioBase(RynDataMedia::kAudioFormat).GetChannels(), kChannels);
        // A WAV file carries no video frame rate, so the reader must be told one before blocks can
        // be asked for by frame number. At 25 per second each block is 1920 samples.
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(25, 1));
        r.module.Set(&media);
        for (int n = 0; n < kFrames; ++n)
            played += PlayedBlock(r.module, n);
    }
    // For six channels of 16 bits the size is 9600 * 6 * 2 = 115200 bytes. The contents are then
    // compared inside EXPECT_TRUE, which keeps a mismatch from printing all that binary data.
    ASSERT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected) << "channels scrambled";
}

const FfmpegAudioCase kFfmpegAudio[] = {
    {"wav_s16", "wav", "s16le"},
    {"wav_s24", "wav", "s24le"},
    {"wav_s32", "wav", "s32le"},
    {"avi_s16", "avi", "s16le"},
    {"avi_s24", "avi", "s24le"},
};

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, AudioFromFfmpeg, ::testing::ValuesIn(kFfmpegAudio),
                         [](const ::testing::TestParamInfo<FfmpegAudioCase>& info) { return info.param.name; });

// Samples of frame n for `channels` channels, interleaved little-endian
// integers of `bytes` bytes (or 32-bit floats in -1..1).
std::string Interleaved(int n, int samples, int channels, int bytes, bool isFloat)
{
    std::string s;
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c) {
            // The value runs from -10000 to 9999 and depends on frame, sample and channel, so a
            // block, sample or channel in the wrong place shows. Sample 0 of frame 0 is -10000 on
            // channel 0 and -5901 on channel 1.
            const int v = ((n * 977 + i * 31 + c * 4099) % 20000) - 10000;
            if (isFloat) {
                // Dividing by a power of two is exact in a float, and the result stays within
                // about -0.61 to 0.61.
                const float f = static_cast<float>(v) / 16384.0f;
                char b[4];
                memcpy(b, &f, 4);
                s.append(b, 4);
            } else {
                // The value is moved to the top 16 bits of the sample and the channel number added
                // at the bottom, so lost low bytes show too. For 3 bytes, -5901 on channel 1
                // becomes -5901 * 256 + 1 = -1510655, stored as 01 F3 E8. The width must be at
                // least 2, or the shift count turns negative.
                const int32_t w = v * (1 << (8 * (bytes - 2))) + c;
                for (int k = 0; k < bytes; ++k)
                    s.push_back(static_cast<char>(static_cast<uint32_t>(w) >> (8 * k)));
            }
        }
    return s;
}

// The same samples in `layout`'s arrangement (planar and/or big-endian).
std::string Arranged(const std::string& inter, const ZAVAudioBase& layout)
{
    // The source format differs from the layout only in arrangement; the float flag, width and
    // channel count carry over.
    ZAVAudioBase from(layout);
    from.SetInterleaved(1);
    from.SetBigEndian(0);
    // One frame here is one sample of every channel: 15360 bytes of four 16-bit channels give
    // 15360 / 8 = 1920.
    const uint64_t frames = inter.size() / static_cast<size_t>(layout.GetChannels() * layout.GetBytesPerSample());
    std::string out(inter.size(), '\0');
    EXPECT_TRUE(RynAudioConv::Convert(from, reinterpret_cast<const uint8_t*>(inter.data()), layout,
                                      reinterpret_cast<uint8_t*>(&out[0]), frames));
    return out;
}

struct WrittenLayoutCase {
    const char* name;
    const char* container;
    ZAVAudioBase layout;    // the blocks handed to the writer
    const char* ffCodec;    // ffprobe's codec name and raw format of the stored audio
    const char* ffRaw;
};

class AudioWritten : public ::testing::TestWithParam<WrittenLayoutCase> {
protected:
    fmttest::TempFolder dir;
};

TEST_P(AudioWritten, StoredInterleavedLittleEndianAndDeclaredAsItIs)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const WrittenLayoutCase& c = GetParam();
    const bool avi = std::string(c.container) == "avi";
    const std::string path = dir.path + "/out." + c.container;
    const ZAVAudioBase& layout = c.layout;
    const int channels = layout.GetChannels(), bytes = layout.GetBytesPerSample();
    std::string expected;
    {
        // This inner scope ends the module and then the io object before the outside tools open
        // the file. The module is declared after the io object it is attached to, so it is
        // destroyed first.
        auto io = fmttest::OpenIo(path, true);
        ASSERT_TRUE(io);
        std::unique_ptr<RynLib> module;
        if (avi)
            module = std::make_unique<RynFileAvi>();
        else
            module = std::make_unique<RynFileWav>();
        fmttest::Attach(*module, *io, path, true);
        RynDataMedia media;
        media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("2vuy"));
        media.SetType64(RynDataMedia::kWidth, 16);
        media.SetType64(RynDataMedia::kHeight, 8);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(25, 1));
        media.SetTypeAudioBase(RynDataMedia::kAudioFormat, layout);
        // The picture and sound description goes in before Open, and the layout given here is the
        // one the blocks below really have.
        module->Set(&media);
        ASSERT_EQ(module->Open(), 0);
        for (int n = 0; n < kFrames; ++n) {
            if (avi) {
                RynDataVideoImage image;
                image.SetType64(RynDataVideoImage::kFrameNumber, n);
                // The size is set before the address is asked for, because the data object
                // supplies the buffer and the test only fills it. A 16 by 8 picture at 2 bytes per
                // pixel takes 256 bytes.
                image.SetType64(RynDataVideoImage::kPixelBytes, 16 * 2 * 8);
                memset(reinterpret_cast<void*>(image.Get64(RynDataVideoImage::kPixelAddress)), 0x80, 16 * 2 * 8);
                ASSERT_EQ(module->Write(&image), 0);
            }
            const std::string inter = Interleaved(n, 1920, channels, bytes, layout.GetFloat() != 0);
            const std::string block = Arranged(inter, layout);
            RynDataBlip blip;
            blip.SetType64(RynDataBlip::kFrameNumber, n);
            blip.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(block.size()));
            memcpy(reinterpret_cast<void*>(blip.Get64(RynDataBlip::kSampleAddress)), block.data(), block.size());
            blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, layout);
            ASSERT_EQ(module->Write(&blip), 0);
            // The interleaved form is collected, not the block handed over, because the file must
            // hold interleaved little-endian samples whatever layout came in.
            expected += inter;
        }
        ASSERT_EQ(module->Close(), 0);
    }
    const std::string probe = Sh("ffprobe -v error -select_streams a -show_entries stream=codec_name,channels -of csv=p=0 '" +
                                 path + "' 2>&1");
    // ffprobe prints the codec and channel count on one line, such as "pcm_s24le,8".
    EXPECT_EQ(probe, std::string(c.ffCodec) + "," + std::to_string(channels) + "\n");
    const std::string raw = dir.path + "/ff.raw";
    // With -c copy ffmpeg passes the stored bytes on undecoded, so the comparison below is with
    // the file's own audio data.
    Sh("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:a -c copy -f " + c.ffRaw + " '" + raw + "' 2>&1");
    EXPECT_TRUE(ReadAll(raw) == expected) << "ffmpeg reads other samples";

    // Our reader gives the stored samples back, described as they are.
    std::string read;
    ZAVAudioBase format;
    if (avi) {
        fmttest::ModuleReader<RynFileAvi> r(path);
        ASSERT_EQ(r.open, 0);
        format = r.Media().GetAudioBase(RynDataMedia::kAudioFormat);
        // PlayedBlock converts to integer samples, which changes nothing here because the AVI
        // cases are all integer.
        for (int n = 0; n < kFrames; ++n)
            read += PlayedBlock(r.module, n);
    } else {
        fmttest::ModuleReader<RynFileWav> r(path);
        ASSERT_EQ(r.open, 0);
        RynDataMedia media = r.Media();
        format = media.GetAudioBase(RynDataMedia::kAudioFormat);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(25, 1));
        r.module.Set(&media);
        // These blocks are read without conversion, since PlayedBlock would turn the float cases
        // into integers and they could no longer equal what was written.
        for (int n = 0; n < kFrames; ++n) {
            RynDataBlip blip;
            blip.SetType64(RynDataBlip::kFrameNumber, n);
            ASSERT_EQ(r.module.Read(&blip), 0);
            read += std::string(reinterpret_cast<const char*>(blip.Get64(RynDataBlip::kSampleAddress)),
                                static_cast<size_t>(blip.Get64(RynDataBlip::kSampleBytes)));
        }
    }
    // Planar input must come back described as interleaved, while the float flag must survive from
    // writer to reader.
    EXPECT_EQ(format.GetInterleaved(), 1);
    EXPECT_EQ(format.GetFloat(), layout.GetFloat());
    EXPECT_TRUE(read == expected) << "read back differs";
}

// The layout arguments are rate, bytes per sample, channels, then the big-endian, float and
// interleaved flags. So (48000, 3, 8, 0, 0, 0) is eight planar channels of 24-bit little-endian
// integers.
const WrittenLayoutCase kWritten[] = {
    {"wav_planar_s16", "wav", ZAVAudioBase(48000, 2, 4, 0, 0, 0), "pcm_s16le", "s16le"},
    {"wav_planar_s24", "wav", ZAVAudioBase(48000, 3, 8, 0, 0, 0), "pcm_s24le", "s24le"},
    {"wav_big_endian_s32", "wav", ZAVAudioBase(48000, 4, 2, 1, 0, 1), "pcm_s32le", "s32le"},
    {"wav_float", "wav", ZAVAudioBase(48000, 4, 2, 0, 1, 1), "pcm_f32le", "f32le"},
    {"wav_planar_float", "wav", ZAVAudioBase(48000, 4, 3, 0, 1, 0), "pcm_f32le", "f32le"},
    {"avi_planar_s16", "avi", ZAVAudioBase(48000, 2, 4, 0, 0, 0), "pcm_s16le", "s16le"},
    {"avi_planar_s24", "avi", ZAVAudioBase(48000, 3, 8, 0, 0, 0), "pcm_s24le", "s24le"},
    {"avi_interleaved_s32", "avi", ZAVAudioBase(48000, 4, 2, 0, 0, 1), "pcm_s32le", "s32le"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, AudioWritten, ::testing::ValuesIn(kWritten),
                         [](const ::testing::TestParamInfo<WrittenLayoutCase>& info) { return info.param.name; });

} // namespace
