// The viewer's one-pass preview: its AVX2 row steps give the scalar
// reference's results bit for bit over many widths and unaligned rows, and
// its pictures are those of the two-step road it replaces (the frame-buffer
// converter to 'BGRA', then the scaler with its fit keys) within a code or
// two, from every source format it reads, at the sizes a canvas asks for
// (down by two, by four, to an odd size, up, a compressed raster to its
// display width), from the first field of an interlaced frame, with the
// fields realigned and the rows turned over as the scaler turns them.
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/PreviewKernels.h"
#include "media/processing/image/PreviewKernelsMath.h"
#include "media/processing/image/PreviewScaler.h"
#include "media/processing/image/RynDataScale.h"
#include "media/processing/image/RynImageConv.h"
#include "media/processing/image/RynImageScale.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace imagetest;
using namespace previewkernels;

namespace {

std::vector<int16_t> Samples(size_t n, std::mt19937& rng)
{
    std::vector<int16_t> v(n);
    for (auto& s : v)
        s = previewmath::Sample(uint8_t(rng()));
    return v;
}

std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

class PreviewKernelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vec = PreviewKernelsAvx2();
        if (!vec)
            GTEST_SKIP() << "this processor has no AVX2";
    }
    const PreviewKernels& ref = PreviewKernelsReference();
    const PreviewKernels* vec = nullptr;
    std::mt19937 rng{81};
    // Widths around the 16-sample steps, odd ones, and a row of 1080 and 2160.
    const std::vector<int> widths{1, 2, 7, 15, 16, 17, 31, 33, 47, 64, 95, 130, 960, 1921, 3840};
};

TEST_F(PreviewKernelsTest, SplitsGiveTheReferencesPlanes)
{
    const int16_t weights[] = {0, 1, 16384, 12345, 32767};
    for (int n : widths) {
        for (int16_t w : weights) {
            // One byte in front: rows need not be aligned. A weight of 0
            // decodes one row, any other blends two.
            const std::vector<uint8_t> a = RandomBytes(16 * size_t(n) + 1, rng);
            const std::vector<uint8_t> b = RandomBytes(16 * size_t(n) + 1, rng);
            const uint8_t* second = w ? b.data() + 1 : nullptr;
            for (bool lumaFirst : {false, true}) {
                std::vector<int16_t> y1(2 * n + 16, -1), cb1(n + 16, -1), cr1(n + 16, -1);
                std::vector<int16_t> y2 = y1, cb2 = cb1, cr2 = cr1;
                ref.split422(a.data() + 1, second, w, n, lumaFirst, y1.data(), cb1.data(), cr1.data(), 0);
                vec->split422(a.data() + 1, second, w, n, lumaFirst, y2.data(), cb2.data(), cr2.data(), 64);
                EXPECT_EQ(y1, y2) << n << " pairs, weight " << w;
                EXPECT_EQ(cb1, cb2) << n << " pairs, weight " << w;
                EXPECT_EQ(cr1, cr2) << n << " pairs, weight " << w;
                std::vector<int16_t> h1(n + 16, -1), h2 = h1;
                ref.split422Halved(a.data() + 1, second, w, n, lumaFirst, h1.data(), cb1.data(), cr1.data(), 0);
                vec->split422Halved(a.data() + 1, second, w, n, lumaFirst, h2.data(), cb2.data(), cr2.data(), 64);
                EXPECT_EQ(h1, h2) << n << " pairs halved, weight " << w;
                EXPECT_EQ(cb1, cb2) << n << " pairs halved, weight " << w;
                EXPECT_EQ(cr1, cr2) << n << " pairs halved, weight " << w;
            }
            // 'v210': the planes up to the row's last group (the vector
            // kernel may write a few samples more into the room after it).
            const int groups = (n + 5) / 6;
            std::vector<int16_t> y1(6 * groups + 16, -1), cb1(3 * groups + 16, -1), cr1 = cb1;
            std::vector<int16_t> y2 = y1, cb2 = cb1, cr2 = cr1;
            ref.splitV210(a.data() + 1, second, w, n, y1.data(), cb1.data(), cr1.data(), 0);
            vec->splitV210(a.data() + 1, second, w, n, y2.data(), cb2.data(), cr2.data(), 64);
            EXPECT_TRUE(std::equal(y1.begin(), y1.begin() + 6 * groups, y2.begin())) << n << " pixels, weight " << w;
            EXPECT_TRUE(std::equal(cb1.begin(), cb1.begin() + 3 * groups, cb2.begin())) << n << " pixels, weight " << w;
            EXPECT_TRUE(std::equal(cr1.begin(), cr1.begin() + 3 * groups, cr2.begin())) << n << " pixels, weight " << w;
            ref.splitV210Halved(a.data() + 1, second, w, n, y1.data(), cb1.data(), cr1.data(), 0);
            vec->splitV210Halved(a.data() + 1, second, w, n, y2.data(), cb2.data(), cr2.data(), 64);
            EXPECT_TRUE(std::equal(y1.begin(), y1.begin() + 3 * groups, y2.begin())) << n << " halved, weight " << w;
            EXPECT_TRUE(std::equal(cb1.begin(), cb1.begin() + 3 * groups, cb2.begin())) << n << " halved, weight " << w;
            EXPECT_TRUE(std::equal(cr1.begin(), cr1.begin() + 3 * groups, cr2.begin())) << n << " halved, weight " << w;
            const int pos[3] = {2, 1, 0};
            for (int bpp : {3, 4}) {
                std::vector<int16_t> r1(n + 16, -1), g1 = r1, b1 = r1, r2 = r1, g2 = r1, b2 = r1;
                ref.splitRgb(a.data() + 1, second, w, n, bpp, pos, r1.data(), g1.data(), b1.data(), 0);
                vec->splitRgb(a.data() + 1, second, w, n, bpp, pos, r2.data(), g2.data(), b2.data(), 64);
                EXPECT_EQ(r1, r2);
                EXPECT_EQ(g1, g2);
                EXPECT_EQ(b1, b2);
            }
        }
    }
}

TEST_F(PreviewKernelsTest, TapsGiveTheReferencesSamples)
{
    for (int n : widths) {
        // Taps anywhere in a row of three times the width, weights summing to one.
        const std::vector<int16_t> in = Samples(3 * size_t(n) + 2, rng);
        std::vector<int32_t> index(n);
        std::vector<int16_t> weights(2 * size_t(n));
        for (int i = 0; i < n; ++i) {
            index[i] = int32_t(rng() % (3 * uint32_t(n) + 1));
            weights[2 * i + 1] = int16_t(rng() % (kTapOne + 1));
            weights[2 * i] = int16_t(kTapOne - weights[2 * i + 1]);
        }
        std::vector<int16_t> t1(n + 16, -1), t2 = t1;
        ref.resample(in.data(), index.data(), weights.data(), n, t1.data());
        vec->resample(in.data(), index.data(), weights.data(), n, t2.data());
        EXPECT_EQ(t1, t2) << n << " taps";
        std::vector<int16_t> h1(n + 16, -1), h2 = h1;
        ref.halve(in.data() + 1, n, h1.data());
        vec->halve(in.data() + 1, n, h2.data());
        EXPECT_EQ(h1, h2) << n << " halves";
        const std::vector<int16_t> wide = Samples(4 * size_t(n) + 2, rng);
        std::vector<int16_t> q1(n + 16, -1), q2 = q1;
        ref.quarter(wide.data() + 1, n, q1.data());
        vec->quarter(wide.data() + 1, n, q2.data());
        EXPECT_EQ(q1, q2) << n << " quarters";
    }
}

TEST_F(PreviewKernelsTest, ColoursGiveTheReferencesPixels)
{
    for (int n : widths) {
        const std::vector<int16_t> y = Samples(size_t(n) + 1, rng), cb = Samples(size_t(n) + 1, rng),
                                   cr = Samples(size_t(n) + 1, rng);
        std::vector<uint8_t> p1(4 * size_t(n) + 9, 0x5A), p2 = p1;
        ref.yccToBgra(y.data() + 1, cb.data() + 1, cr.data() + 1, n, p1.data() + 1);
        vec->yccToBgra(y.data() + 1, cb.data() + 1, cr.data() + 1, n, p2.data() + 1);
        EXPECT_EQ(p1, p2) << n << " pixels";
        EXPECT_EQ(p2[0], 0x5A);
        EXPECT_EQ(p2[4 * size_t(n) + 1], 0x5A) << "written past the row";
        ref.rgbToBgra(y.data() + 1, cb.data() + 1, cr.data() + 1, n, p1.data() + 1);
        vec->rgbToBgra(y.data() + 1, cb.data() + 1, cr.data() + 1, n, p2.data() + 1);
        EXPECT_EQ(p1, p2) << n << " pixels";
    }
}

TEST(PreviewKernelsReferenceTest, TheMatrixIsTheFrameBuffersBt601)
{
    // Every 8-bit Y, Cb and Cr on a coarse grid: within one code of the
    // formula the frame-buffer converter decodes 4:2:2 with.
    const PreviewKernels& ref = PreviewKernelsReference();
    int worst = 0;
    for (int y = 0; y < 256; y += 3)
        for (int cb = 0; cb < 256; cb += 5)
            for (int cr = 0; cr < 256; cr += 5) {
                const int16_t Y = previewmath::Sample(uint8_t(y)), Cb = previewmath::Sample(uint8_t(cb)),
                              Cr = previewmath::Sample(uint8_t(cr));
                uint8_t px[4];
                ref.yccToBgra(&Y, &Cb, &Cr, 1, px);
                const double l = 1.164383 * (y - 16);
                const double want[3] = {l + 2.017232 * (cb - 128), l - 0.391762 * (cb - 128) - 0.812968 * (cr - 128),
                                        l + 1.596027 * (cr - 128)};
                for (int c = 0; c < 3; ++c) {
                    const double w = std::min(255.0, std::max(0.0, want[c]));
                    worst = std::max(worst, int(std::ceil(std::fabs(px[c] - w) - 1e-9)));
                }
                ASSERT_EQ(px[3], 255);
            }
    EXPECT_LE(worst, 1);
}

// ---- Pictures ------------------------------------------------------------

struct Ycc {
    int y, cb, cr;   // 10-bit
};

// A test picture: 75% colour bars over the top half, a luma ramp with a
// fine grating and a chroma sweep below; odd rows (the second field) carry
// another picture, so that reading the wrong field shows.
Ycc PictureAt(int x, int y, int width, int height)
{
    static const Ycc kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                 {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
    if (y % 2 == 1)
        return {4 * (16 + (219 * (width - 1 - x)) / std::max(1, width - 1)), 512, 512};
    const int low = x % 4;   // the bits the 8-bit converter drops
    if (y < height / 2) {
        const Ycc b = kBars[std::min(7, 8 * x / width)];
        return {4 * b.y + low, 4 * b.cb + low, 4 * b.cr + low};
    }
    // Kept inside the RGB cube: a colour outside it is clamped before the
    // scaler blends it on the two-step road, and after on this one.
    const double ramp = 85 + 106.0 * x / std::max(1, width - 1);
    const double grating = 10 * std::sin(x * 0.7) * std::sin(y * 0.9);
    const int luma = int(std::lround(ramp + grating));
    const int cb = 128 + int(std::lround(20 * std::sin(x * 0.01)));
    const int cr = 128 + int(std::lround(20 * std::cos(y * 0.013)));
    return {4 * luma + low, 4 * cb, 4 * cr};
}

void PutWord(uint8_t* p, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w = (a & 0x3FF) | ((b & 0x3FF) << 10) | ((c & 0x3FF) << 20);
    std::memcpy(p, &w, 4);
}

// The test picture in `code` ('v210', '2vuy', 'YUY2', or an 8-bit RGB
// format, whose pixels are the picture's BT.601 colours).
void MakePicture(RynDataVideoImage& image, uint32_t code, int width, int height, int64_t field)
{
    const RynFourcc format(code);
    const int row = int(format.GetLineBytes(unsigned(width)));
    std::vector<uint8_t> bytes(size_t(row) * height, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* r = bytes.data() + size_t(y) * row;
        if (format.GetCanonical() == F("v210")) {
            std::vector<Ycc> px(size_t(width) + 6);
            for (int x = 0; x < width; ++x)
                px[x] = PictureAt(x, y, width, height);
            for (int g = 0; 6 * g < width; ++g) {
                const Ycc* p = &px[6 * g];
                uint8_t* w = r + 16 * g;
                PutWord(w, p[0].cb, p[0].y, p[0].cr);
                PutWord(w + 4, p[1].y, p[2].cb, p[2].y);
                PutWord(w + 8, p[2].cr, p[3].y, p[4].cb);
                PutWord(w + 12, p[4].y, p[4].cr, p[5].y);
            }
        } else if (format.GetCanonical() == F("2vuy") || format.GetCanonical() == F("YUY2")) {
            const bool lumaFirst = format.GetCanonical() == F("YUY2");
            for (int x = 0; x + 1 < width; x += 2) {
                const Ycc a = PictureAt(x, y, width, height), b = PictureAt(x + 1, y, width, height);
                uint8_t* p = r + 2 * x;
                p[lumaFirst ? 0 : 1] = uint8_t(a.y >> 2);
                p[lumaFirst ? 2 : 3] = uint8_t(b.y >> 2);
                p[lumaFirst ? 1 : 0] = uint8_t(a.cb >> 2);
                p[lumaFirst ? 3 : 2] = uint8_t(a.cr >> 2);
            }
        } else {
            int pos[4];
            format.GetPositions(&pos[0], &pos[1], &pos[2], &pos[3]);
            const int bpp = format.GetBitsPerPixel() / 8;
            for (int x = 0; x < width; ++x) {
                const Ycc c = PictureAt(x, y, width, height);
                const double l = 1.164383 * (c.y / 4.0 - 16), u = c.cb / 4.0 - 128, v = c.cr / 4.0 - 128;
                const double rgb[3] = {l + 1.596027 * v, l - 0.391762 * u - 0.812968 * v, l + 2.017232 * u};
                for (int k = 0; k < 3; ++k)
                    r[size_t(x) * bpp + pos[k]] = uint8_t(std::lround(std::min(255.0, std::max(0.0, rgb[k]))));
                if (bpp == 4 && pos[3] >= 0 && pos[3] < 4)
                    r[size_t(x) * bpp + pos[3]] = 255;
            }
        }
    }
    Make(image, code, width, height, bytes, row);
    image.SetType64(RynDataVideoImage::kFieldMode, field);
    image.SetType64(RynDataVideoImage::kFrameNumber, 1234);
    image.SetType64(RynDataVideoImage::kTimeCode, 108000);
}

struct Difference {
    int worst = 0;
    double mean = 0;
    int alpha = 255;   // lowest alpha seen
};

Difference Compare(RynDataVideoImage& a, RynDataVideoImage& b)
{
    Difference d;
    const int64_t w = Key(a, RynDataVideoImage::kWidth), h = Key(a, RynDataVideoImage::kHeight);
    const uint8_t *pa = Pixels(a), *pb = Pixels(b);
    if (!pa || !pb)
        return {999, 999, 0};
    double sum = 0;
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const int va = pa[y * Key(a, RynDataVideoImage::kRowBytes) + 4 * x + c],
                          vb = pb[y * Key(b, RynDataVideoImage::kRowBytes) + 4 * x + c];
                if (c == 3) {
                    d.alpha = std::min(d.alpha, va);
                    continue;
                }
                d.worst = std::max(d.worst, std::abs(va - vb));
                sum += std::abs(va - vb);
            }
    d.mean = sum / double(3 * w * h);
    return d;
}

struct Case {
    const char* format;
    int width, height;
    int64_t field;   // source field mode (0 progressive)
    int toWidth, toHeight;
};

std::string Name(const ::testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    return std::string(c.format) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) +
           (c.field ? "i" : "p") + "_to_" + std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight);
}

class PreviewScalerTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // The two-step road with the image primitives, as the engines open it.
        ASSERT_EQ(conv.Open(), 0);
        ASSERT_EQ(scale.Open(), 0);
        ASSERT_NE(scale.primitives, nullptr) << "the image primitives were not found beside the test";
        RynDataScale request;
        request.SetType64(RynDataScale::kKeepFieldMode, 1);
        request.SetType64(RynDataScale::kKeepBottomUp, 1);
        request.SetType64(RynDataScale::kSingleField, 1);
        scale.Set(&request);
    }
    void TearDown() override
    {
        conv.Close();
        scale.Close();
    }
    // The reference: the whole frame converted, then scaled.
    void Reference(RynDataVideoImage& src, RynDataVideoImage& out, int w, int h, int64_t targetField = 0)
    {
        RynDataVideoImage full;
        full.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
        ASSERT_EQ(conv.Do(&src, &full), 0);
        out.SetType64(RynDataVideoImage::kWidth, w);
        out.SetType64(RynDataVideoImage::kHeight, h);
        out.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
        out.SetType64(RynDataVideoImage::kFieldMode, targetField);
        ASSERT_EQ(scale.Do(&full, &out), 0);
    }
    RynImageConv conv;
    RynImageScale scale;
};

TEST_P(PreviewScalerTest, MatchesConvertingTheFrameThenScalingIt)
{
    const Case& c = GetParam();
    const uint32_t code = uint32_t(uint8_t(c.format[0])) << 24 | uint32_t(uint8_t(c.format[1])) << 16 |
                          uint32_t(uint8_t(c.format[2])) << 8 | uint8_t(c.format[3]);
    RynDataVideoImage src, want, got;
    MakePicture(src, code, c.width, c.height, c.field);
    Reference(src, want, c.toWidth, c.toHeight);
    ASSERT_TRUE(PreviewScaler::Handles(code));
    for (const PreviewKernels* kernels : {&PreviewKernelsReference(), PreviewKernelsAvx2()}) {
        if (!kernels)
            continue;
        PreviewScaler preview;
        preview.UseKernels(*kernels);
        got.SetType64(RynDataVideoImage::kWidth, c.toWidth);
        got.SetType64(RynDataVideoImage::kHeight, c.toHeight);
        ASSERT_EQ(preview.Scale(&src, &got), 0);
        EXPECT_EQ(Key(got, RynDataVideoImage::kPixelFormat), int64_t(F("BGRA")));
        EXPECT_EQ(Key(got, RynDataVideoImage::kWidth), c.toWidth);
        EXPECT_EQ(Key(got, RynDataVideoImage::kHeight), c.toHeight);
        EXPECT_EQ(Key(got, RynDataVideoImage::kRowBytes), int64_t(c.toWidth) * 4);
        EXPECT_EQ(Key(got, RynDataVideoImage::kFrameNumber), 1234);
        EXPECT_EQ(Key(got, RynDataVideoImage::kTimeCode), 108000);
        const Difference d = Compare(got, want);
        EXPECT_EQ(d.alpha, 255);
        EXPECT_LE(d.worst, 3);
        EXPECT_LE(d.mean, 0.6);
        // The same object again (its tables kept) gives the same picture.
        const std::vector<uint8_t> first = Bytes(got);
        ASSERT_EQ(preview.Scale(&src, &got), 0);
        EXPECT_EQ(Bytes(got), first);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewScalerTest,
    ::testing::Values(Case{"v210", 1920, 1080, 1, 960, 540}, Case{"2vuy", 1920, 1080, 1, 960, 540},
                      Case{"v210", 1920, 1080, 0, 960, 540}, Case{"2vuy", 1920, 1080, 0, 713, 401},
                      Case{"YUY2", 1920, 1080, 1, 713, 401}, Case{"v210", 3840, 2160, 0, 960, 540},
                      Case{"2vuy", 720, 486, 1, 800, 540}, Case{"2vuy", 1440, 1080, 1, 960, 540},
                      Case{"v210", 1280, 720, 0, 1001, 563}, Case{"BGRA", 1920, 1080, 0, 960, 540},
                      Case{"RGBA", 3840, 2160, 0, 960, 540},
                      Case{"ARGB", 1280, 720, 0, 640, 361}, Case{"24BG", 1920, 1080, 1, 713, 401}),
    Name);

TEST_F(PreviewScalerTest, RealignedFieldsAndTurnedRowsAreTheScalers)
{
    // A target of the other field order starts one line down (its first
    // row black); a bottom-up source comes out turned over. (Both at once
    // the scaler turns the picture before it paints the realigned row
    // black, so that it shows a row it never wrote: not copied here.)
    for (int64_t targetField : {int64_t(1), int64_t(2)}) {
        for (int64_t bottomUp : {int64_t(0), int64_t(1)}) {
            if (targetField == 2 && bottomUp)
                continue;
            RynDataVideoImage src, want, got;
            MakePicture(src, F("2vuy"), 1920, 1080, 1);
            src.SetType64(RynDataVideoImage::kBottomUp, bottomUp);
            Reference(src, want, 960, 540, targetField);
            got.SetType64(RynDataVideoImage::kWidth, 960);
            got.SetType64(RynDataVideoImage::kHeight, 540);
            got.SetType64(RynDataVideoImage::kFieldMode, targetField);
            PreviewScaler preview;
            ASSERT_EQ(preview.Scale(&src, &got), 0);
            const Difference d = Compare(got, want);
            EXPECT_LE(d.worst, 3) << "target field " << targetField << ", bottom-up " << bottomUp;
            EXPECT_LE(d.mean, 0.6) << "target field " << targetField << ", bottom-up " << bottomUp;
            EXPECT_EQ(Key(got, RynDataVideoImage::kFieldMode), targetField);
        }
    }
}

TEST(PreviewScalerRefusals, AnswersWhatTheScalerWouldNotRead)
{
    PreviewScaler preview;
    RynDataVideoImage src, dst;
    // A format it does not read is left to the two-step road.
    Make(src, F("R10k"), 64, 8);
    dst.SetType64(RynDataVideoImage::kWidth, 32);
    dst.SetType64(RynDataVideoImage::kHeight, 4);
    EXPECT_FALSE(PreviewScaler::Handles(F("R10k")));
    EXPECT_EQ(preview.Scale(&src, &dst), 3);
    // Memory shorter than the rows.
    RynDataVideoImage shortSrc;
    Make(shortSrc, F("2vuy"), 64, 8, std::vector<uint8_t>(64 * 2 * 7, 16));
    EXPECT_EQ(preview.Scale(&shortSrc, &dst), 4);
    // An empty target size.
    RynDataVideoImage ok;
    Make(ok, F("2vuy"), 64, 8);
    RynDataVideoImage empty;
    EXPECT_EQ(preview.Scale(&ok, &empty), 3);
    // A target that cannot have its memory.
    RefusingImage refusing(16);
    refusing.SetType64(RynDataVideoImage::kWidth, 32);
    refusing.SetType64(RynDataVideoImage::kHeight, 4);
    EXPECT_EQ(preview.Scale(&ok, &refusing), 4);
    // And one that can.
    EXPECT_EQ(preview.Scale(&ok, &dst), 0);
}

}  // namespace
