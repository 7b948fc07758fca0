// Compressed frames with the codec base's image descriptions: a frame 0
// that carries a description (processor-order header, big-endian 'pasp' and
// 'fiel') is stored as the track's sample description in the file's order,
// so ffmpeg decodes the result; the reader hands the same description back,
// and a movie re-wrapped through reader and writer keeps every sample.
#include "MovieTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynCodec.h"

#include <gtest/gtest.h>

namespace {

using fmttest::ReadAll;
using movtest::Probe;

// ffmpeg's ProRes samples of a small clip, as our reader hands them out.
struct Clip {
    std::vector<std::string> frames;
    std::string description;
};

Clip ReadClip(const std::string& path)
{
    Clip c;
    movtest::Reader r(path);
    RynDataVideoImage image;
    for (int64_t f = 0; f < r.Media().Get64(RynDataMedia::kFrameCount); ++f) {
        c.frames.push_back(r.Frame(f, &image));
        if (f == 0)
            c.description.assign(
                static_cast<const char*>(movtest::Address(image, RynDataVideoImage::kAttachmentAddress)),
                static_cast<size_t>(image.Get64(RynDataVideoImage::kAttachmentBytes)));
    }
    return c;
}

std::string WriteClip(const std::string& path, const Clip& clip, const std::string& description)
{
    auto io = fmttest::OpenIo(path, true);
    RynFileMov mov;
    fmttest::Attach(mov, *io, path, true);
    EXPECT_EQ(mov.Open(), 0);
    std::string all;
    for (size_t f = 0; f < clip.frames.size(); ++f) {
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kWidth, 320);
        image.SetType64(RynDataVideoImage::kHeight, 240);
        image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("apch"));
        image.SetType64(RynDataVideoImage::kFrameNumber, static_cast<int64_t>(f));
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
        image.SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(clip.frames[f].size()));
        image.SetType64(RynDataVideoImage::kFieldMode, 2);
        image.SetTypeRect(RynDataVideoImage::kPixelAspect, RynRect(0, 0, 1, 1));
        memcpy(movtest::Address(image, RynDataVideoImage::kPixelAddress), clip.frames[f].data(), clip.frames[f].size());
        if (f == 0) {
            image.SetType64(RynDataVideoImage::kAttachmentBytes, static_cast<int64_t>(description.size()));
            memcpy(movtest::Address(image, RynDataVideoImage::kAttachmentAddress), description.data(),
                   description.size());
        }
        EXPECT_EQ(mov.Write(&image), 0);
        all += clip.frames[f];
    }
    EXPECT_EQ(mov.Close(), 0);
    io->Close();
    return all;
}

TEST(RynFileMovCodec, CodecDescriptionsTravelThroughTheFile)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    fmttest::TempFolder tmp;
    const std::string source = tmp.path + "/src.mov";
    int st = 0;
    zavtest::RunShell("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30000/1001:duration=0.2002 "
                      "-c:v prores_ks -profile:v 3 '" + source + "' 2>&1",
                      &st);
    ASSERT_EQ(st, 0);
    const Clip clip = ReadClip(source);
    ASSERT_EQ(clip.frames.size(), 6u);
    ASSERT_GE(clip.description.size(), 86u);

    // The codec base's description for the same frames.
    RynCodec codec;
    const int size = codec.ImageDescriptionSize(1);
    std::string description(static_cast<size_t>(size), '\0');
    codec.WriteImageDescription(reinterpret_cast<uint8_t*>(&description[0]), static_cast<uint32_t>(size),
                                RynFourcc::Code("appl"), "Apple ProRes 422 HQ", RynFourcc::Code("apch"), 320, 240,
                                1, 1, 2, 0, 1024, 24, 1);

    const struct {
        const char* name;
        const std::string& description;
    } cases[] = {{"codec base", description}, {"as read", clip.description}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.path + "/out.mov";
        const std::string samples = WriteClip(path, clip, c.description);
        EXPECT_EQ(Probe(path, "v:0", "stream=codec_name,codec_tag_string,width,height"), "prores\napch\n320\n240");
        // ffmpeg decodes every frame, and its stream copy is our samples.
        const std::string decoded =
            zavtest::RunShell("ffmpeg -v error -i '" + path + "' -f framemd5 - 2>&1 | grep -vc '^#'", &st);
        EXPECT_EQ(movtest::Trim(decoded), "6");
        zavtest::RunShell("ffmpeg -v error -y -i '" + path + "' -map 0:v -c copy -f data '" + tmp.path + "/v.bin' 2>&1",
                          &st);
        EXPECT_TRUE(ReadAll(tmp.path + "/v.bin") == samples);
        // The reader gives the description back in the processor's order.
        const Clip back = ReadClip(path);
        EXPECT_TRUE(back.description == c.description);
        EXPECT_TRUE(back.frames == clip.frames);
    }
    // The codec's field order and spacing reach ffprobe through the file.
    const std::string path = tmp.path + "/out.mov";
    WriteClip(path, clip, description);
    EXPECT_EQ(Probe(path, "v:0", "stream=field_order"), "tb");
    EXPECT_EQ(Probe(path, "v:0", "stream=sample_aspect_ratio"), "1:1");
}

} // namespace
