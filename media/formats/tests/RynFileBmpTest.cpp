// Bitmap files checked against ImageMagick and PIL: both show the pixels of
// the padded rows we write in either row order, and we read what they write
// (24-bit and 32-bit, odd widths) pixel-exact through the row stride. Header
// variants and damaged files are checked on files made here.
#include "StillTestSupport.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/RynFileBmp.h"

#include <gtest/gtest.h>

namespace {

using stilltest::ReadWith;
using stilltest::Sample;
using stilltest::WriteWith;

const int kBgra[4] = {2, 1, 0, 3};

uint32_t Le32(const std::string& b, size_t o) { return uint8_t(b[o]) | (uint8_t(b[o + 1]) << 8) | (uint8_t(b[o + 2]) << 16) | (uint32_t(uint8_t(b[o + 3])) << 24); }
std::string Le32s(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Top-first RGBA of a file as PIL decodes it, as hex text.
std::string PilRgba(const std::string& path)
{
    int status = 0;
    std::string out = stilltest::Python(
        "from PIL import Image\nim = Image.open('" + path + "').convert('RGBA')\nprint(im.tobytes().hex())\n", &status);
    return status == 0 ? out : "failed: " + out;
}

int HexByte(const std::string& hex, size_t index) { return std::stoi(hex.substr(index * 2, 2), nullptr, 16); }

class BmpTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

TEST_F(BmpTest, WrittenFilesPadTheirRowsAndShowTheirPixelsInImageMagickAndPil)
{
    const int w = 5, h = 3;   // 15 bytes a row at 24 bits: one byte of padding
    struct Case {
        uint32_t code;
        int bytes;
        bool bottomUp;
    } cases[] = {{RynFourcc::Code("24BG"), 3, true}, {RynFourcc::Code("24BG"), 3, false},
                 {RynFourcc::Code("BGRA"), 4, true}, {RynFourcc::Code("BGRA"), 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes * 8) + (c.bottomUp ? " bottom-up" : " top-down"));
        RynDataVideoImage image;
        stilltest::FillPattern(image, c.code, w, h, kBgra, c.bytes, 4, c.bottomUp);
        ASSERT_EQ(WriteWith<RynFileBmp>(P("out.bmp"), &image), 0);
        const std::string b = fmttest::ReadAll(P("out.bmp"));
        const size_t stride = (size_t(w) * c.bytes + 3) & ~size_t(3);
        ASSERT_EQ(b.size(), 54 + stride * h);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(Le32(b, 2), b.size());
        EXPECT_EQ(Le32(b, 10), 54u);
        EXPECT_EQ(Le32(b, 14), 40u);
        EXPECT_EQ(int32_t(Le32(b, 22)), c.bottomUp ? h : -h);
        EXPECT_EQ(uint8_t(b[28]), c.bytes * 8);

        // ImageMagick keeps the file's row order in its raw output only
        // when told nothing; ask for the picture the right way up instead.
        int status = 0;
        zavtest::RunShell("convert '" + P("out.bmp") + "' -auto-orient -depth 8 'rgb:" + P("im.raw") + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        const std::string im = fmttest::ReadAll(P("im.raw"));
        ASSERT_EQ(im.size(), size_t(w) * h * 3);
        const std::string pil = PilRgba(P("out.bmp"));
        ASSERT_EQ(pil.size(), size_t(w) * h * 8 + 1) << pil;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Memory row y is the picture's row y when top-down.
                const int row = c.bottomUp ? h - 1 - y : y;
                for (int s = 0; s < 3; ++s) {
                    ASSERT_EQ(uint8_t(im[(size_t(y) * w + x) * 3 + s]), Sample(x, row, s)) << x << "," << y << "," << s;
                    ASSERT_EQ(HexByte(pil, (size_t(y) * w + x) * 4 + s), Sample(x, row, s)) << x << "," << y << "," << s;
                }
            }

        RynDataVideoImage back;
        back.SetType64(RynDataVideoImage::kFrameNumber, 7);
        RynDataMedia m;
        ASSERT_EQ(ReadWith<RynFileBmp>(P("out.bmp"), &back, &m), 0);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat), int64_t(c.code));
        EXPECT_EQ(back.Get64(RynDataVideoImage::kBottomUp), c.bottomUp ? 1 : 0);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kTimeCode), 7);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kBufferOffset), 54);
        EXPECT_EQ(m.Get64(RynDataMedia::kRowBytes), w * c.bytes);
        ASSERT_EQ(back.Get64(RynDataVideoImage::kRowBytes), int64_t(stride));
        const uint8_t* p = stilltest::Pixels(back);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int i = 0; i < c.bytes; ++i)
                    ASSERT_EQ(p[y * stride + x * c.bytes + i], Sample(x, y, kBgra[i])) << x << "," << y << "," << i;
    }
}

TEST_F(BmpTest, ReadsImageMagickAndPilFilesPixelExact)
{
    int status = 0;
    const int w = 7, h = 5;
    zavtest::RunShell("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                     " gradient:'#ff2000-#10a0ff' -type TrueColor 'BMP3:" + P("im24.bmp") + "' 2>&1",
                 &status);
    ASSERT_EQ(status, 0);
    // PIL writes RGBA as 32-bit pixels without bit fields.
    const std::string made = stilltest::Python(
        "from PIL import Image\nim = Image.new('RGBA', (" + std::to_string(w) + ", " + std::to_string(h) +
            "))\nim.putdata([((x * 37) & 255, (y * 50) & 255, (x * y * 9) & 255, (200 - x * 20) & 255) for y in range(" +
            std::to_string(h) + ") for x in range(" + std::to_string(w) + ")])\nim.save('" + P("pil32.bmp") + "')\n",
        &status);
    ASSERT_EQ(status, 0) << made;
    for (const char* name : {"im24.bmp", "pil32.bmp"}) {
        SCOPED_TRACE(name);
        const bool deep = std::string(name) == "pil32.bmp";
        const std::string pil = PilRgba(P(name));
        ASSERT_EQ(pil.size(), size_t(w) * h * 8 + 1) << pil;
        RynDataVideoImage image;
        ASSERT_EQ(ReadWith<RynFileBmp>(P(name), &image), 0);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kWidth), w);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kHeight), h);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code(deep ? "BGRA" : "24BG")));
        const int bytes = deep ? 4 : 3;
        const int64_t stride = image.Get64(RynDataVideoImage::kRowBytes);
        EXPECT_EQ(stride, (w * bytes + 3) & ~3);
        const bool bottomUp = image.Get64(RynDataVideoImage::kBottomUp) != 0;
        const uint8_t* p = stilltest::Pixels(image);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int row = bottomUp ? h - 1 - y : y;   // PIL's row for our memory row y
                for (int i = 0; i < 3; ++i)
                    ASSERT_EQ(p[y * stride + x * bytes + i], HexByte(pil, (size_t(row) * w + x) * 4 + kBgra[i]))
                        << x << "," << y << "," << i;
                // PIL takes the fourth byte of a plain 32-bit bitmap as padding; it holds what PIL was given.
                if (deep) {
                    ASSERT_EQ(p[y * stride + x * bytes + 3], (200 - x * 20) & 255) << x << "," << y;
                }
            }
    }
}

// ImageMagick writes a 32-bit bitmap with alpha under a version 5 header
// with bit-field masks naming blue, green, red and alpha bytes: it reads as
// BGRA, each pixel as ImageMagick decodes it, in either row order.
TEST_F(BmpTest, ReadsImageMagicksBitFieldBitmapsPixelExact)
{
    ZAV_NEED_TOOLS("convert");
    const int w = 7, h = 5;
    for (const char* orientation : {"", " -orient TopLeft"}) {
        SCOPED_TRACE(std::string("ImageMagick") + orientation);
        int status = 0;
        zavtest::RunShell("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                              " gradient:'#ff2000-#10a0ff' -alpha set -channel A -fx '(i+1)/8' +channel" + orientation +
                              " '" + P("im32.bmp") + "' 2>&1",
                          &status);
        ASSERT_EQ(status, 0);
        const std::string b = fmttest::ReadAll(P("im32.bmp"));
        ASSERT_GE(b.size(), 70u);
        ASSERT_EQ(Le32(b, 14), 124u);   // version 5 header
        ASSERT_EQ(Le32(b, 30), 3u);     // bit fields
        const std::string theirs = zavtest::RunShell("convert '" + P("im32.bmp") + "' -depth 8 rgba:- 2>/dev/null", &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(theirs.size(), size_t(w) * h * 4);
        RynDataVideoImage image;
        ASSERT_EQ(ReadWith<RynFileBmp>(P("im32.bmp"), &image), 0);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code("BGRA")));
        EXPECT_EQ(image.Get64(RynDataVideoImage::kBufferOffset), int64_t(Le32(b, 10)));
        const bool bottomUp = image.Get64(RynDataVideoImage::kBottomUp) != 0;
        const int64_t stride = image.Get64(RynDataVideoImage::kRowBytes);
        const uint8_t* p = stilltest::Pixels(image);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int row = bottomUp ? h - 1 - y : y;   // ImageMagick's row for our memory row y
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ(p[y * stride + x * 4 + i], uint8_t(theirs[(size_t(row) * w + x) * 4 + kBgra[i]]))
                        << x << "," << y << "," << i;
            }
        // Masks naming another byte order are still refused.
        std::string swapped = b;
        swapped.replace(54, 4, Le32s(0x000000FF));
        swapped.replace(62, 4, Le32s(0x00FF0000));
        fmttest::WriteAll(P("swapped.bmp"), swapped);
        RynDataVideoImage refused;
        EXPECT_EQ(ReadWith<RynFileBmp>(P("swapped.bmp"), &refused), 3);
    }
}

TEST_F(BmpTest, HeaderVariantsAndDamagedFiles)
{
    RynDataVideoImage image;
    stilltest::FillPattern(image, RynFourcc::Code("24BG"), 6, 4, kBgra, 3, 0, true);
    ASSERT_EQ(WriteWith<RynFileBmp>(P("good.bmp"), &image), 0);
    const std::string good = fmttest::ReadAll(P("good.bmp"));
    const std::string pixels = good.substr(54);

    // A 108-byte info header with a gap before the pixels: the header's
    // offset is used; so it is with bytes trailing the pixels.
    std::string v4 = good.substr(0, 54) + std::string(54 + 10, '\0') + pixels;
    v4.replace(10, 4, Le32s(54 + 64));
    v4.replace(14, 4, Le32s(108));
    std::string trailing = good + std::string(100, 'x');
    for (const auto& variant : {std::make_pair(std::string("v4.bmp"), v4), std::make_pair(std::string("tail.bmp"), trailing)}) {
        SCOPED_TRACE(variant.first);
        fmttest::WriteAll(P(variant.first), variant.second);
        RynDataVideoImage back;
        ASSERT_EQ(ReadWith<RynFileBmp>(P(variant.first), &back), 0);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kBufferOffset), int64_t(Le32(variant.second, 10)));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(stilltest::Pixels(back)), pixels.size()), pixels);
    }

    const std::vector<stilltest::Damage> cases = {
        {"signature", 0, "MB", 0, 3},
        {"info header size 64", 14, Le32s(64), 0, 3},
        {"two planes", 26, std::string("\2\0", 2), 0, 3},
        {"8-bit palette", 28, std::string("\x08\0", 2), 0, 3},
        {"bit fields", 30, Le32s(3), 0, 3},
        {"zero width", 18, Le32s(0), 0, 5},
        {"huge height", 22, Le32s(0x7FFFFFFF), 0, 5},
        {"most negative height", 22, Le32s(0x80000000u), 0, 5},
        {"pixels cut short", 0, "BM", good.size() - 1, 5},
        {"header cut short", 0, "BM", 40, 5},
    };
    stilltest::ExpectDamagedAnswers(good, cases, P("bad.bmp"), [](const std::string& path) {
        RynDataVideoImage back;
        return ReadWith<RynFileBmp>(path, &back);
    });

    RynDataVideoImage other;
    stilltest::FillPattern(other, RynFourcc::Code("RGBA"), 4, 4, kBgra, 4);
    EXPECT_EQ(WriteWith<RynFileBmp>(P("other.bmp"), &other), 18);
    RynDataVideoImage small;
    stilltest::FillPattern(small, RynFourcc::Code("BGRA"), 4, 4, kBgra, 4);
    small.SetType64(RynDataVideoImage::kRowBytes, 32);   // a pitch the buffer cannot hold
    EXPECT_EQ(WriteWith<RynFileBmp>(P("small.bmp"), &small), 3);
}

} // namespace
