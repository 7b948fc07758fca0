// DPX files written by ImageMagick (10-bit RGB filled into big-endian 32-bit
// words, image data after an 8 KiB header; it writes no other byte order)
// read pixel-exact against ImageMagick's own decode of the same file.
#include "StillTestSupport.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/RynFileDpx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
    EXPECT_EQ(image.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code("R10k")));
    ASSERT_EQ(image.Get64(RynDataVideoImage::kWidth), w);
    ASSERT_EQ(image.Get64(RynDataVideoImage::kHeight), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t word;
            std::memcpy(&word, stilltest::Pixels(image) + y * image.Get64(RynDataVideoImage::kRowBytes) + x * 4, 4);
            word = __builtin_bswap32(word);
            for (int c = 0; c < 3; ++c) {
                const size_t o = (size_t(y) * w + x) * 6 + c * 2;
                const uint32_t v16 = uint8_t(raw[o]) | (uint8_t(raw[o + 1]) << 8);
                ASSERT_EQ((word >> (22 - 10 * c)) & 1023, (v16 * 1023 + 32767) / 65535) << x << "," << y << "," << c;
            }
        }
}

// Each orientation ImageMagick writes reads as the picture ImageMagick shows
// once it applies the orientation; transposed pictures are refused. Our own
// bottom-to-top file shows right way up in ImageMagick.
TEST_F(DpxMagickTest, OrientationsReadAndWriteAsImageMagickShowsThem)
{
    const int w = 40, h = 18;
    // 10-bit code values of ImageMagick's oriented decode, pixel (x, y) of
    // the picture as shown.
    auto shown = [&](const std::string& path, std::vector<uint32_t>* words) {
        int status = 0;
        zavtest::RunShell("convert '" + path + "' -auto-orient -set colorspace sRGB -endian LSB -depth 16 'rgb:" +
                              P("shown.raw") + "'",
                          &status);
        const std::string raw = fmttest::ReadAll(P("shown.raw"));
        if (status != 0 || raw.size() != size_t(w) * h * 6)
            return false;
        words->clear();
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            uint32_t word = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t v16 = uint8_t(raw[i * 6 + c * 2]) | (uint8_t(raw[i * 6 + c * 2 + 1]) << 8);
                word |= ((v16 * 1023 + 32767) / 65535) << (22 - 10 * c);
            }
            words->push_back(word);
        }
        return true;
    };
    // Our picture as shown: stored lines, turned over when bottom-to-top.
    auto ours = [&](RynDataVideoImage& image) {
        std::vector<uint32_t> words;
        for (int y = 0; y < h; ++y) {
            const int line = image.Get64(RynDataVideoImage::kBottomUp) ? h - 1 - y : y;
            for (int x = 0; x < w; ++x) {
                uint32_t word;
                std::memcpy(&word, stilltest::Pixels(image) + line * image.Get64(RynDataVideoImage::kRowBytes) + x * 4,
                            4);
                words.push_back(__builtin_bswap32(word) & ~3u);
            }
        }
        return words;
    };
    const struct {
        const char* orient;
        int code;   // the file's orientation field
        int bottomUp;
        bool read;
    } cases[] = {{"TopLeft", 0, 0, true},
                 {"TopRight", 1, 0, true},
                 {"BottomLeft", 2, 1, true},
                 {"BottomRight", 3, 1, true},
                 {"LeftTop", 4, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orient);
        int status = 0;
        // Different in every corner, so that any turn shows.
        zavtest::RunShell("convert -size 40x18 gradient:'#ff2000-#10a0ff' -fill '#00ff00' -draw 'rectangle 0,0 6,2' -alpha off "
                          "-orient " + std::string(c.orient) + " -depth 10 '" + P("im.dpx") + "'",
                          &status);
        ASSERT_EQ(status, 0);
        const std::string file = fmttest::ReadAll(P("im.dpx"));
        ASSERT_EQ(uint8_t(file[768]) << 8 | uint8_t(file[769]), c.code);
        RynDataVideoImage image;
        const int answer = stilltest::ReadWith<RynFileDpx>(P("im.dpx"), &image);
        if (!c.read) {
            EXPECT_EQ(answer, 5);
            continue;
        }
        ASSERT_EQ(answer, 0);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kBottomUp), c.bottomUp);
        std::vector<uint32_t> expected;
        ASSERT_TRUE(shown(P("im.dpx"), &expected));
        EXPECT_TRUE(ours(image) == expected);
    }

    // Our own bottom-to-top file: ImageMagick names it so and shows it the
    // right way up.
    RynDataVideoImage top;
    zavtest::RunShell("convert -size 40x18 gradient:'#ff2000-#10a0ff' -fill '#00ff00' -draw 'rectangle 0,0 6,2' "
                      "-alpha off -depth 10 '" + P("top.dpx") + "'",
                      nullptr);
    ASSERT_EQ(stilltest::ReadWith<RynFileDpx>(P("top.dpx"), &top), 0);
    std::vector<uint32_t> picture;
    ASSERT_TRUE(shown(P("top.dpx"), &picture));
    RynDataVideoImage flipped;
    flipped.SetType64(RynDataVideoImage::kWidth, w);
    flipped.SetType64(RynDataVideoImage::kHeight, h);
    flipped.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("R10k"));
    flipped.SetType64(RynDataVideoImage::kRowBytes, w * 4);
    flipped.SetType64(RynDataVideoImage::kPixelBytes, int64_t(w) * 4 * h);
    flipped.SetType64(RynDataVideoImage::kBottomUp, 1);
    for (int y = 0; y < h; ++y)
        std::memcpy(stilltest::Pixels(flipped) + (h - 1 - y) * w * 4,
                    stilltest::Pixels(top) + y * top.Get64(RynDataVideoImage::kRowBytes), w * 4);
    ASSERT_EQ(stilltest::WriteWith<RynFileDpx>(P("ours.dpx"), &flipped), 0);
    int status = 0;
    EXPECT_EQ(zavtest::RunShell("identify -format '%[orientation]' '" + P("ours.dpx") + "'", &status), "BottomLeft");
    std::vector<uint32_t> oursShown;
    ASSERT_TRUE(shown(P("ours.dpx"), &oursShown));
    EXPECT_TRUE(oursShown == picture);
}

} // namespace
