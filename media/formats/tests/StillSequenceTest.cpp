// Still sequences of every still format through the clip: three frames are
// written as numbered files by a fresh module each, the clip counts them on
// reading and every frame reads back with its own pixels.
#include "StillTestSupport.h"
#include "base/common/ZAVTimeBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/StillFileFactories.h"

#include <gtest/gtest.h>

namespace {

// Checks, for one still format at a time, that a clip can split frames into files and find them
// again. A small table of extension, pixel code and pixel size drives both the image builder and
// the test. The builder depends only on format and frame number, so the reading half calls it
// again for the expected pixels instead of keeping the written ones. The writing clip is closed
// and destroyed before the reading clip opens the first file.
struct Format {
    const char* ext;
    uint32_t code;
    int bytesPerPixel;   // 0: the packed 10-bit camera samples of a DNG
};

// GoogleTest builds a new fixture for each format, so every run has its own folder object for its
// "shot" files.
class StillSequenceTest : public ::testing::TestWithParam<Format> {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

// An image of the format whose bytes are a pattern marked with the frame.
void MakeFrame(const Format& f, int frame, RynDataVideoImage& image)
{
    const int w = 16, h = 8;
    // A DNG row holds two 10-bit samples per pixel of width: 16 * 2 * 10 / 8 = 40 bytes. With two
    // sample rows per pixel of height, the size is 40 * 8 * 2 = 640 bytes.
    const int64_t line = f.bytesPerPixel ? int64_t(w) * f.bytesPerPixel : int64_t(w) * 2 * 10 / 8;
    const int64_t size = f.bytesPerPixel ? line * h : line * h * 2;
    image.SetType64(RynDataVideoImage::kWidth, w);
    image.SetType64(RynDataVideoImage::kHeight, h);
    image.SetType64(RynDataVideoImage::kPixelFormat, f.code);
    image.SetType64(RynDataVideoImage::kRowBytes, line);
    image.SetType64(RynDataVideoImage::kFrameNumber, frame);
    image.SetType64(RynDataVideoImage::kPixelBytes, size);
    image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(25, 1));
    uint8_t* p = stilltest::Pixels(image);
    // i * 7 alone repeats every 256 bytes, which is four rows of 64; adding i >> 5 makes row 4
    // differ from row 0, so swapped rows show.
    for (int64_t i = 0; i < size; ++i)
        p[i] = uint8_t(i * 7 + (i >> 5));
    // TIFF reads deliver colours multiplied by alpha: keep it opaque.
    if (f.bytesPerPixel == 4 && f.code == RynFourcc::Code("RGBA"))
        for (int64_t i = 3; i < size; i += 4)
            p[i] = 255;
    // The only byte that differs between frames (160, 161, 162), so a read that returns the wrong
    // frame fails at row 0.
    p[0] = uint8_t(0xA0 + frame);
}

TEST_P(StillSequenceTest, FramesGoOutAsNumberedFilesAndComeBack)
{
    InstallStillFileFactories();
    const Format f = GetParam();
    const std::string base = std::string("shot.") + f.ext;
    {
        RynClip clip;
        RynDataFile file = fmttest::FileData(P(base), true, false);
        clip.Set(&file);
        ASSERT_EQ(clip.Open(), 0);
        for (int frame = 0; frame < 3; ++frame) {
            RynDataVideoImage image;
            MakeFrame(f, frame, image);
            ASSERT_EQ(clip.Write(&image), 0) << frame;
        }
        clip.Close();
    }
    // Seven zeros and one digit make the eight-digit number, which holds only while n stays below
    // 10.
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(fmttest::ReadAll(P("shot0000000" + std::to_string(n) + "." + f.ext)).empty()) << n;

    RynClip reader;
    RynDataFile file = fmttest::FileData(P(std::string("shot00000000.") + f.ext), false, true);
    reader.Set(&file);
    ASSERT_EQ(reader.Open(), 0);
    RynDataMedia m;
    reader.Query(&m);
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 3);
    // Backwards, so that each read must follow the requested frame number and not just the file
    // order.
    for (int frame = 2; frame >= 0; --frame) {
        SCOPED_TRACE(frame);
        RynDataVideoImage want;
        MakeFrame(f, frame, want);
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kFrameNumber, frame);
        ASSERT_EQ(reader.Read(&image), 0);
        const int64_t rows = f.bytesPerPixel ? 8 : 16;
        const int64_t line = want.Get64(RynDataVideoImage::kRowBytes);
        // The reader may pad its rows: each side steps by its own pitch, and only the written
        // bytes are compared.
        ASSERT_GE(image.Get64(RynDataVideoImage::kRowBytes), line);
        const uint8_t* got = stilltest::Pixels(image);
        const uint8_t* expected = stilltest::Pixels(want);
        for (int64_t y = 0; y < rows; ++y)
            ASSERT_EQ(
                std::memcmp(got + y * image.Get64(RynDataVideoImage::kRowBytes), expected + y * line, size_t(line)), 0)
                << "row " << y;
    }
    reader.Close();
}

// The extension becomes the test's name suffix, so it must be unique in this list and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Formats, StillSequenceTest,
                         ::testing::Values(Format{"cin", RynFourcc::Code("R10k"), 4}, Format{"tga", RynFourcc::Code("BGRA"), 4},
                                           Format{"bmp", RynFourcc::Code("24BG"), 3}, Format{"tif", RynFourcc::Code("RGBA"), 4},
                                           Format{"dng", RynFourcc::Code("C025"), 0}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.ext); });

} // namespace
