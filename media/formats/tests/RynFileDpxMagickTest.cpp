// DPX files written by ImageMagick (10-bit RGB filled into big-endian 32-bit
// words, image data after an 8 KiB header; it writes no other byte order)
// read pixel-exact against ImageMagick's own decode of the same file.
#include "StillTestSupport.h"
#include "media/core/RynFourcc.h"
#include "media/formats/stills/RynFileDpx.h"

#include <gtest/gtest.h>

namespace {

class DpxMagickTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

TEST_F(DpxMagickTest, ReadsImageMagickFilesPixelExact)
{
    const int w = 40, h = 18;
    int status = 0;
    // The code values as they stand: the file's colour space is not converted.
    zavtest::RunShell("convert -size 40x18 gradient:'#ff2000-#10a0ff' -depth 10 '" + P("im.dpx") + "' && convert '" +
                     P("im.dpx") + "' -set colorspace sRGB -endian LSB -depth 16 'rgb:" + P("im.raw") + "'",
                 &status);
    ASSERT_EQ(status, 0);
    const std::string raw = fmttest::ReadAll(P("im.raw"));
    ASSERT_EQ(raw.size(), size_t(w) * h * 6);
    const std::string file = fmttest::ReadAll(P("im.dpx"));
    ASSERT_EQ(file.substr(0, 4), "SDPX");
    ASSERT_EQ(uint8_t(file[4]) << 24 | uint8_t(file[5]) << 16 | uint8_t(file[6]) << 8 | uint8_t(file[7]), 8192);

    RynDataVideoImage image;
    ASSERT_EQ(stilltest::ReadWith<RynFileDpx>(P("im.dpx"), &image), 0);
    EXPECT_EQ(image.Get64(4), int64_t(RynFourcc::Code("R10k")));
    ASSERT_EQ(image.Get64(1), w);
    ASSERT_EQ(image.Get64(2), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t word;
            std::memcpy(&word, stilltest::Pixels(image) + y * image.Get64(5) + x * 4, 4);
            word = __builtin_bswap32(word);
            for (int c = 0; c < 3; ++c) {
                const size_t o = (size_t(y) * w + x) * 6 + c * 2;
                const uint32_t v16 = uint8_t(raw[o]) | (uint8_t(raw[o + 1]) << 8);
                ASSERT_EQ((word >> (22 - 10 * c)) & 1023, (v16 * 1023 + 32767) / 65535) << x << "," << y << "," << c;
            }
        }
}

} // namespace
