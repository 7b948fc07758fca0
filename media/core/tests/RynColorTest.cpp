/*
 * Checks colour conversion between numbered spaces, which differ in model (RGB or YCbCr) and in
 * the range of their components. Small helpers build a colour, convert it and compare the four
 * results within a tolerance. The tests go from clamping and rescaling through the BT.601
 * equations and their inverse to truncated integers. The last one runs the same colours through
 * ffmpeg in both directions, so an error made alike in both of our directions would still show.
 */
#include "base/tests/support/OutsideTools.h"
#include "media/core/RynColor.h"
#include "FfmpegOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Values pass through SetValues, so they are clamped to the range of the space before any test
// sees them.
RynColor Color(double a, double b, double c, double d, int space)
{
    RynColor color;
    color.SetValues(a, b, c, d, space);
    return color;
}

// The output is filled with -99, which lies outside the ranges used here, so a component that
// ConvertTo did not write stands out.
std::vector<double> In(const RynColor& c, int space)
{
    double out[4] = {-99, -99, -99, -99};
    c.ConvertTo(out, space);
    return {out[0], out[1], out[2], out[3]};
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "component " << i;
}

} // namespace

TEST(RynColor, DefaultIsOpaqueBlack)
{
    RynColor c;
    EXPECT_EQ(c.GetSpace(), 0);
    ExpectNear(In(c, 0), {0, 0, 0, 255}, 0);
    ExpectNear(In(c, 1), {0, 0, 0, 1023}, 1e-9);
}

TEST(RynColor, SetValuesClampsToTheSpace)
{
    RynColor c = Color(300, -5, 10, 1000, 0);
    // 300 becomes 255 and -5 becomes 0, while 10 is in range and stays. The fourth component is
    // clamped as well, from 1000 to 255.
    ExpectNear(In(c, 0), {255, 0, 10, 255}, 0);
    RynColor video = Color(0, 1000, 500, -1, 8);
    // Space 8 has the video range 64 to 939, so 0 rises to 64 and 1000 drops to 939. Its fourth
    // component starts at 0, not 64, so -1 becomes 0.
    ExpectNear(In(video, 8), {64, 939, 500, 0}, 0);
    for (int bad : {11, -1, 1000}) {
        RynColor d = Color(1, 2, 3, 4, 0);
        // An unknown space must leave both the values and the space as they were, so the old
        // colour 1, 2, 3, 4 comes back.
        d.SetValues(9, 9, 9, 9, bad);
        EXPECT_EQ(d.GetSpace(), 0);
        ExpectNear(In(d, 0), {1, 2, 3, 4}, 0);
    }
}

TEST(RynColor, RescalesWithinAModel)
{
    // Full scale maps to full scale: 255 / 255 x 875 + 64 = 939. The fourth component uses the
    // whole range and reaches 1023.
    ExpectNear(In(Color(255, 255, 255, 255, 0), 3), {939, 939, 939, 1023}, 1e-9);
    ExpectNear(In(Color(0, 0, 0, 0, 0), 3), {64, 64, 64, 0}, 1e-9);
    // The result stays fractional: 0.5 x 65535 = 32767.5 is not rounded.
    ExpectNear(In(Color(1, 0.5, 0, 1, 4), 2), {65535, 32767.5, 0, 65535}, 1e-9);
    ExpectNear(In(Color(64, 64, 64, 0, 8), 10), {16, 16, 16, 0}, 1e-9);
    // 959 is first clamped to 939, and (939 - 64) / 875 x 255 then gives 255.
    ExpectNear(In(Color(959, 939, 939, 1023, 8), 6), {255, 255, 255, 255}, 1e-9);
    // A space beyond the table leaves the output unwritten.
    EXPECT_EQ(In(Color(1, 2, 3, 4, 0), 11), (std::vector<double>{-99, -99, -99, -99}));
}

TEST(RynColor, RgbToYcbcrUsesTheBt601Equations)
{
    // Red: Y = 0.299, Cb = 0.5 - 0.299 / 1.772, Cr = 0.5 + 0.701 / 1.402 = 1.
    ExpectNear(In(Color(255, 0, 0, 255, 0), 9), {0.299, 0.5 - 0.299 / 1.772, 1.0, 1.0}, 1e-12);
    // Grey has no chroma.
    ExpectNear(In(Color(128, 128, 128, 255, 0), 9), {128 / 255.0, 0.5, 0.5, 1.0}, 1e-12);
    // Blue is the mirror case: Cb = 0.5 + 0.886 / 1.772 = 1, the top of its range.
    ExpectNear(In(Color(0, 0, 255, 255, 0), 9), {0.114, 1.0, 0.5 - 0.114 / 1.402, 1.0}, 1e-12);
}

TEST(RynColor, YcbcrToRgbInvertsIt)
{
    // The primaries reach the ends of the chroma range, where a wrong coefficient or an early
    // clamp would show most.
    const double colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {16, 200, 90}, {255, 255, 255}, {3, 4, 5}};
    for (const auto& rgb : colours) {
        RynColor c = Color(rgb[0], rgb[1], rgb[2], 255, 0);
        double ycc[4];
        c.ConvertTo(ycc, 9);
        RynColor back = Color(ycc[0], ycc[1], ycc[2], ycc[3], 9);
        ExpectNear(In(back, 0), {rgb[0], rgb[1], rgb[2], 255}, 1e-9);
    }
    // Black in video-range 10-bit YCbCr is black in every RGB range.
    ExpectNear(In(Color(64, 512, 512, 1023, 8), 9), {0, (512 - 64) / 875.0, (512 - 64) / 875.0, 1}, 1e-12);
    // 127.5 is the exact middle of 0 to 255 and means no chroma, so zero luma gives zero in all
    // three colours.
    ExpectNear(In(Color(0, 127.5, 127.5, 255, 6), 0), {0, 0, 0, 255}, 1e-9);
}

TEST(RynColor, GetComponentsTruncatesTheConvertedColour)
{
    RynColor c = Color(255, 0, 0, 255, 0);
    int64_t out[4];
    c.GetComponents(out, 7);
    EXPECT_EQ(out[0], 305);   // 0.299 x 1023 = 305.877
    EXPECT_EQ(out[2], 1023);
    // Unlike ConvertTo, which leaves its output alone, GetComponents writes zeros for an unknown
    // space. The array still held 305 and 1023 from the call above.
    c.GetComponents(out, -1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);
}

// ffmpeg's full-range BT.601 conversion is an independent implementation of
// the same equations; it offsets chroma by 128 where the table's 0..255
// range puts the middle at 127.5, so the two agree within one step.
TEST(RynColor, AgreesWithFfmpegFullRangeBt601)
{
    ZAV_NEED_TOOLS("ffmpeg");
    const uint8_t colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {16, 200, 90}, {255, 255, 255},
                                  {40, 80, 160}, {128, 128, 128}, {250, 10, 130}};
    const int n = static_cast<int>(sizeof colours / sizeof colours[0]);
    const int width = 8;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * n * 2 * 3);
    // Each colour fills two rows of eight pixels. Colour i starts at pixel i x 16, so colour 3
    // begins at pixel 48, byte 144.
    for (int i = 0; i < n; ++i)
        for (int x = 0; x < width * 2; ++x)
            for (int k = 0; k < 3; ++k)
                frame[(static_cast<size_t>(i) * width * 2 + x) * 3 + k] = colours[i][k];
    const char* filter = "scale=in_range=full:out_range=full:out_color_matrix=bt601:flags=accurate_rnd+full_chroma_int";
    std::vector<uint8_t> out = ffmpeg_oracle::Convert(frame, width, n * 2, "rgb24", "yuvj444p", filter);
    ASSERT_EQ(out.size(), frame.size());
    // yuvj444p stores three full planes one after another. With 128 pixels per plane, the Cr of
    // colour 3 is at 2 x 128 + 48 = 304.
    const size_t plane = static_cast<size_t>(width) * n * 2;
    for (int i = 0; i < n; ++i) {
        double ours[4];
        Color(colours[i][0], colours[i][1], colours[i][2], 255, 0).ConvertTo(ours, 6);
        const size_t at = static_cast<size_t>(i) * width * 2;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(std::floor(ours[k] + 0.5), out[k * plane + at], 1.0) << "colour " << i << " component " << k;
    }

    // And back: YCbCr pixels to RGB.
    std::vector<uint8_t> yuv(plane * 3);
    const uint8_t samples[][3] = {{76, 85, 255}, {150, 44, 21}, {29, 255, 107}, {235, 128, 128}, {60, 200, 60}};
    const int m = static_cast<int>(sizeof samples / sizeof samples[0]);
    // There are only five samples but the picture keeps its sixteen rows; the rest stays zero and
    // is not compared.
    for (int i = 0; i < m; ++i)
        for (int x = 0; x < width * 2; ++x)
            for (int k = 0; k < 3; ++k)
                yuv[k * plane + static_cast<size_t>(i) * width * 2 + x] = samples[i][k];
    const char* back = "scale=in_range=full:out_range=full:in_color_matrix=bt601:flags=accurate_rnd+full_chroma_int";
    std::vector<uint8_t> rgb = ffmpeg_oracle::Convert(yuv, width, n * 2, "yuvj444p", "rgb24", back);
    ASSERT_EQ(rgb.size(), plane * 3);
    for (int i = 0; i < m; ++i) {
        // ffmpeg's chroma middle is 128, ours 127.5: shift by half a step.
        double ours[4];
        // A chroma of 128 becomes 127.5, so sample 235, 128, 128 is a pure grey in both. Our
        // values are not rounded here, which is why the tolerance is wider than above.
        Color(samples[i][0], samples[i][1] - 0.5, samples[i][2] - 0.5, 255, 6).ConvertTo(ours, 0);
        const size_t at = (static_cast<size_t>(i) * width * 2) * 3;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ours[k], rgb[at + k], 1.5) << "sample " << i << " component " << k;
    }
}
