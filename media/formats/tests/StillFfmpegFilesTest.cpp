// The still readers against files ffmpeg writes: bitmaps (24 and 32 bits,
// padded rows), Targa (raw and run-length, 24 and 32 bits) and TIFF (RGB,
// RGBA and 16-bit RGB; PackBits, LZW, deflate and none) read to the pixels
// of ffmpeg's own decode, in the row order our bottom-to-top flag names.
#include "StillTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/RynFileBmp.h"
#include "media/formats/stills/RynFileLibTiff.h"
#include "media/formats/stills/RynFileTga.h"

#include <gtest/gtest.h>

namespace {

using stilltest::ReadWith;

struct Case {
    const char* file;
    const char* options;   // ffmpeg's output options
    const char* reader;    // "bmp", "tga" or "tif"
    bool deep;             // 16-bit samples
};

class StillFfmpegFilesTest : public ::testing::TestWithParam<Case> {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

// Sample c (0 R, 1 G, 2 B, 3 A) of our image's pixel x in memory row y.
int OurSample(RynDataVideoImage& image, int x, int y, int c)
{
    const RynFourcc code(static_cast<uint32_t>(image.Get64(RynDataVideoImage::kPixelFormat)));
    const int bytes = code.GetBitsPerPixel() / 8;
    int order[4] = {0, 1, 2, 3};
    code.GetPositions(&order[0], &order[1], &order[2], &order[3]);
    if (c == 3 && bytes == 3)
        return 255;
    return stilltest::Pixels(image)[y * image.Get64(RynDataVideoImage::kRowBytes) + x * bytes + order[c]];
}

TEST_P(StillFfmpegFilesTest, ReadsToFfmpegsOwnDecode)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const Case c = GetParam();
    const int w = 38, h = 12;   // 24-bit bitmap rows need padding
    int status = 0;
    zavtest::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=38x12:rate=25 -frames:v 1 " +
                     std::string(c.options) + " '" + P(c.file) + "' && ffmpeg -nostdin -v error -y -i '" + P(c.file) +
                     "' -f rawvideo -pix_fmt " + (c.deep ? "rgba64le" : "rgba") + " '" + P("ref.raw") + "'",
                 &status);
    ASSERT_EQ(status, 0);
    const std::string ref = fmttest::ReadAll(P("ref.raw"));
    ASSERT_EQ(ref.size(), size_t(w) * h * 4 * (c.deep ? 2 : 1));

    RynDataVideoImage image;
    const std::string reader = c.reader;
    const int s = reader == "bmp"   ? ReadWith<RynFileBmp>(P(c.file), &image)
                  : reader == "tga" ? ReadWith<RynFileTga>(P(c.file), &image)
                                    : ReadWith<RynFileLibTiff>(P(c.file), &image);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(image.Get64(RynDataVideoImage::kWidth), w);
    ASSERT_EQ(image.Get64(RynDataVideoImage::kHeight), h);
    const bool bottomUp = image.Get64(RynDataVideoImage::kBottomUp) != 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k) {
                const int row = bottomUp ? h - 1 - y : y;   // ffmpeg's row for our memory row y
                const size_t at = (size_t(row) * w + x) * 4 + k;
                // libtiff hands 16-bit samples on as (v + 128) / 257.
                const int want = c.deep ? ((uint8_t(ref[at * 2]) | (uint8_t(ref[at * 2 + 1]) << 8)) + 128) / 257
                                        : uint8_t(ref[at]);
                ASSERT_EQ(OurSample(image, x, y, k), want) << x << "," << y << "," << k;
            }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StillFfmpegFilesTest,
    ::testing::Values(Case{"bgr24.bmp", "-pix_fmt bgr24", "bmp", false}, Case{"bgra.bmp", "-pix_fmt bgra", "bmp", false},
                      Case{"bgr24.tga", "-pix_fmt bgr24 -rle 0", "tga", false},
                      Case{"bgr24rle.tga", "-pix_fmt bgr24 -rle 1", "tga", false},
                      Case{"bgra.tga", "-pix_fmt bgra -rle 0", "tga", false},
                      Case{"bgrarle.tga", "-pix_fmt bgra -rle 1", "tga", false},
                      Case{"packbits.tif", "-pix_fmt rgb24 -compression_algo packbits", "tif", false},
                      Case{"raw.tif", "-pix_fmt rgb24 -compression_algo raw", "tif", false},
                      Case{"lzw.tif", "-pix_fmt rgba -compression_algo lzw", "tif", false},
                      Case{"deflate.tif", "-pix_fmt rgb24 -compression_algo deflate", "tif", false},
                      Case{"rgb48.tif", "-pix_fmt rgb48le -compression_algo deflate", "tif", true}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (ch == '.')
                ch = '_';
        return name;
    });

} // namespace
