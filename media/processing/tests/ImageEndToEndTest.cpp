// End to end through the image modules, checked by ffmpeg: a 1920 x 1080
// BGRA test card converted to 'v210' by the converter module; the card
// scaled into a 1280 x 720 box (and a 4:3 box) keeping its aspect, then
// converted; and the 'v210' colour bars of the pattern generator. Each
// frame is decoded by ffmpeg to a PNG, which is read back and sampled.
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynDataPattern.h"
#include "media/processing/image/RynDataScale.h"
#include "media/processing/image/RynImageConv2.h"
#include "media/processing/image/RynImagePattern.h"
#include "media/processing/image/RynImageScale.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace imagetest;

namespace {

struct Rgb {
    int r, g, b;
};

// Full-range bars: white, yellow, cyan, green, magenta, red, blue, black.
const Rgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                      {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
const Rgb kGrey = {128, 128, 128};

// The card: eight bars over the top two thirds, mid grey below.
std::vector<uint8_t> TestCard(int w, int h)
{
    std::vector<uint8_t> v(size_t(4 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division picks the bar: at 1920 wide each takes 240 columns, so x = 239
            // gives 1912 / 1920 = 0 and x = 240 gives 1. At 1080 high the bars fill rows 0 to 719.
            const Rgb c = y < h * 2 / 3 ? kBars[x * 8 / w] : kGrey;
            uint8_t* p = &v[size_t(4 * (y * w + x))];
            // BGRA holds blue first in memory, the reverse of the order in Rgb.
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
            p[3] = 255;
        }
    return v;
}

// The largest rectangle of the source's aspect inside the box, centred.
RynRect FitKeepingAspect(int sw, int sh, int bw, int bh)
{
    // Starts from the full box width and derives the height; only if that is too tall is the
    // height pinned and the width derived instead. 1920 x 1080 in 1280 x 960 gives 1280 * 1080 /
    // 1920 = 720, which fits. The products are taken in 64 bits so that they cannot overflow an
    // int.
    int w = bw, h = int(int64_t(bw) * sh / sw);
    if (h > bh) {
        h = bh;
        w = int(int64_t(bh) * sw / sh);
    }
    // For 720 rows in 960 this leaves 120 above, so the rectangle runs from row 120 to 840. An odd
    // leftover pixel goes to the right or bottom, as the halves round down.
    const int left = (bw - w) / 2, top = (bh - h) / 2;
    return RynRect(left, top, left + w, top + h);
}

// Runs each test with and without the image primitives and expects the same colours from both. The
// tests produce a 'v210' frame, pass it to DecodeV210 and sample the result with ExpectAt.
class ImageEndToEnd : public PrimitivesParam {
protected:
    void SetUp() override
    {
        // The base class points the library search at the right place, which has to happen before
        // a test opens a module.
        PrimitivesParam::SetUp();
        ZAV_NEED_TOOLS("ffmpeg");
        // The process id keeps parallel runs apart, and the suffix keeps the two parameter values
        // apart.
        base = std::string(ZAV_TEST_OUT) + "/image-e2e-" + std::to_string(getpid()) + (Present() ? "-p" : "-o");
    }
    // Writes a 'v210' frame, has ffmpeg decode it (BT.709, video range) to
    // a PNG and reads the PNG back as 8-bit RGB.
    std::vector<uint8_t> DecodeV210(RynDataVideoImage& image, const std::string& name)
    {
        const int w = int(Key(image, RynDataVideoImage::kWidth)), h = int(Key(image, RynDataVideoImage::kHeight));
        const std::string raw = base + "-" + name + ".v210", png = base + "-" + name + ".png",
                          back = base + "-" + name + ".rgb";
        {
            // The inner scope closes the stream, so the whole frame is on disk before ffmpeg opens
            // it.
            std::ofstream f(raw, std::ios::binary);
            const std::vector<uint8_t> bytes = Bytes(image);
            f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        // A raw 'v210' file has no header, so the frame size has to be given on the command line.
        const std::string toPng = "ffmpeg -nostdin -loglevel error -y -f v210 -video_size " + size + " -i '" + raw +
                                  "' -vf 'scale=in_color_matrix=bt709:in_range=tv:out_range=pc' -frames:v 1 "
                                  "-pix_fmt rgb24 '" + png + "'";
        const std::string fromPng = "ffmpeg -nostdin -loglevel error -y -i '" + png +
                                    "' -f rawvideo -pix_fmt rgb24 '" + back + "'";
        std::vector<uint8_t> rgb;
        // The second command runs only if the first succeeded. After any failure rgb stays empty,
        // and the size check below reports it.
        if (std::system(toPng.c_str()) == 0 && std::system(fromPng.c_str()) == 0) {
            std::ifstream f(back, std::ios::binary);
            rgb.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        std::remove(raw.c_str());
        std::remove(png.c_str());
        std::remove(back.c_str());
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function
        // returning void.
        EXPECT_EQ(rgb.size(), size_t(3 * w * h)) << name;
        return rgb;
    }

    static void ExpectAt(const std::vector<uint8_t>& rgb, int w, int x, int y, Rgb c, int tol, const char* what)
    {
        // A short or empty picture was already reported by DecodeV210, so this only avoids reading
        // past its end.
        if (rgb.size() < size_t(3 * (y * w + x + 1)))
            return;
        const uint8_t* p = &rgb[size_t(3 * (y * w + x))];
        EXPECT_NEAR(p[0], c.r, tol) << what << " at " << x << "," << y;
        EXPECT_NEAR(p[1], c.g, tol) << what << " at " << x << "," << y;
        EXPECT_NEAR(p[2], c.b, tol) << what << " at " << x << "," << y;
    }

    std::string base;
};

}  // namespace

TEST_P(ImageEndToEnd, TestCardToV210ThroughTheConverterModule)
{
    RynImageConv2 conv;
    ASSERT_EQ(conv.Open(), 0);
    RynDataVideoImage card, v210;
    Make(card, F("BGRA"), 1920, 1080, TestCard(1920, 1080));
    // Only the format is set on the target; its size and row bytes, read below, come from the
    // conversion.
    v210.SetType64(RynDataVideoImage::kPixelFormat, F("v210"));
    ASSERT_EQ(conv.Do(&card, &v210), 0);
    // 'v210' rows are padded to whole 128-byte blocks of 48 pixels: 1920 / 48 = 40 blocks, 5120
    // bytes.
    EXPECT_EQ(Key(v210, RynDataVideoImage::kRowBytes), 5120);
    const std::vector<uint8_t> rgb = DecodeV210(v210, "card");
    for (int k = 0; k < 8; ++k)
        ExpectAt(rgb, 1920, 120 + 240 * k, 300, kBars[k], 4, "bar");
    // Row 1000 lies in the grey third, which starts at row 720.
    ExpectAt(rgb, 1920, 960, 1000, kGrey, 3, "grey");
}

TEST_P(ImageEndToEnd, TestCardScaledIntoBoxesKeepingAspect)
{
    RynImageScale scaler;
    // Without the primitives Open answers 12, yet the test goes on: scaling must still work and
    // give the same picture.
    ASSERT_EQ(scaler.Open(), OpenStatus());
    RynImageConv2 conv;
    conv.Open();
    RynDataVideoImage card;
    Make(card, F("BGRA"), 1920, 1080, TestCard(1920, 1080));
    struct Box {
        int w, h;
    } boxes[] = {{1280, 720}, {1280, 960}};
    for (const Box& box : boxes) {
        const RynRect fit = FitKeepingAspect(1920, 1080, box.w, box.h);
        RynDataScale r;
        r.SetType64(RynDataScale::kUseTargetRect, 1);
        r.SetTypeRect(RynDataScale::kTargetRect, fit);
        ASSERT_EQ(scaler.Set(&r), 0);
        RynDataVideoImage scaled, v210;
        // The target has the size of the box, not of the fitted picture; the target rectangle set
        // above places the picture inside it.
        scaled.SetType64(RynDataVideoImage::kWidth, box.w);
        scaled.SetType64(RynDataVideoImage::kHeight, box.h);
        ASSERT_EQ(scaler.Do(&card, &scaled), 0);
        v210.SetType64(RynDataVideoImage::kPixelFormat, F("v210"));
        ASSERT_EQ(conv.Do(&scaled, &v210), 0);
        // 1280 / 48 is 26.7, rounded up to 27 blocks of 128 bytes.
        EXPECT_EQ(Key(v210, RynDataVideoImage::kRowBytes), 3456);  // 1,280 pixels: the widened row
        const std::string name = std::to_string(box.w) + "x" + std::to_string(box.h);
        const std::vector<uint8_t> rgb = DecodeV210(v210, name);
        // The width is the limit in both boxes, so the picture has the same size in each and only
        // its top differs: 0 or 120.
        EXPECT_EQ(fit.GetWidth(), 1280);
        EXPECT_EQ(fit.GetHeight(), 720);
        // Bars are now 160 wide, so 80 + 160 * k is the middle of each. They cover the first 480
        // rows of the picture, which puts row 200 in the bars and row 660 in the grey.
        for (int k = 0; k < 8; ++k)
            ExpectAt(rgb, box.w, 80 + 160 * k, fit.top + 200, kBars[k], 4, name.c_str());
        ExpectAt(rgb, box.w, 640, fit.top + 660, kGrey, 3, name.c_str());
        // Only the 4:3 box has borders; rows 60 and 900 are the middles of the two, which must be
        // black.
        if (fit.top > 0) {
            ExpectAt(rgb, box.w, 640, fit.top / 2, {0, 0, 0}, 3, "top bar");
            ExpectAt(rgb, box.w, 100, fit.bottom + fit.top / 2, {0, 0, 0}, 3, "bottom bar");
        }
    }
    scaler.Close();
}

TEST_P(ImageEndToEnd, PatternGeneratorColourBarsInV210)
{
    RynImagePattern pattern;
    ASSERT_EQ(pattern.Open(), OpenStatus());
    RynDataPattern r;
    r.SetType64(RynDataPattern::kPattern, 0);  // "Color Bars 100"
    // The pattern and the frame size go in through separate Set calls, both before Read produces
    // the frame.
    pattern.Set(&r);
    RynDataMedia m;
    m.SetType64(RynDataMedia::kWidth, 1920);
    m.SetType64(RynDataMedia::kHeight, 1080);
    pattern.Set(&m);
    RynDataVideoImage image;
    ASSERT_EQ(pattern.Read(&image), 0);
    // The test never asks for a pixel format, so this checks the one the generator chooses itself.
    EXPECT_EQ(Key(image, RynDataVideoImage::kPixelFormat), int64_t(F("v210")));
    const std::vector<uint8_t> rgb = DecodeV210(image, "bars");
    for (int k = 0; k < 8; ++k)
        ExpectAt(rgb, 1920, 120 + 240 * k, 300, kBars[k], 5, "pattern bar");
    pattern.Close();
}

// Bool() supplies false and true, and PrimsName turns them into the readable suffixes "OwnCode"
// and "WithPrimitives".
INSTANTIATE_TEST_SUITE_P(Image, ImageEndToEnd, ::testing::Bool(), PrimsName);
