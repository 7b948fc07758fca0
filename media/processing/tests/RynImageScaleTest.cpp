// The image scaler, with the image primitives present and absent: the
// request object, unscaled placement with black bands, centring a wider
// source, flips between opposite row orders, single-field scaling, formats
// it cannot scale, resizes into a target rectangle, refused targets, and
// bounded random requests.
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynDataScale.h"
#include "media/processing/image/RynImageScale.h"

#include "ImageTestSupport.h"
#include "media/core/tests/TestSink.h"

#include <gtest/gtest.h>

#include <random>

using namespace imagetest;

namespace {

// Runs the scaler over small synthetic pictures and reads the result back byte by byte. The
// fixture opens one scaler per test, and each test fills a source, gives the target a size, stores
// a request in the scaler and calls Do. The request stays in the scaler, so it has to be set
// before the Do it is meant for and also governs later ones. Test pictures carry their own
// coordinates or flat blocks, which lets an output pixel tell which source pixel it came from. The
// parameter decides whether the primitives are present, and expectations that depend on it go
// through OpenStatus and Present.
class RynImageScaleTest : public PrimitivesParam {
protected:
    void SetUp() override
    {
        // The base is set up before the scaler opens and torn down after it closes, so the scaler
        // lives entirely inside the base's environment.
        PrimitivesParam::SetUp();
        ASSERT_EQ(scaler.Open(), OpenStatus());
    }
    void TearDown() override
    {
        scaler.Close();
        PrimitivesParam::TearDown();
    }
    // Builds a new request each time, so nothing from an earlier one leaks in; flags not named
    // here go as a new RynDataScale holds them. A failed ASSERT leaves only this helper, and the
    // calling test carries on.
    void Request(bool useTargetRect, RynRect targetRect = RynRect(), bool singleField = false)
    {
        RynDataScale r;
        r.SetType64(RynDataScale::kUseTargetRect, useTargetRect);
        r.SetTypeRect(RynDataScale::kTargetRect, targetRect);
        r.SetType64(RynDataScale::kSingleField, singleField);
        ASSERT_EQ(scaler.Set(&r), 0);
    }
    RynImageScale scaler;
};

// A BGRA image whose pixel (x, y) is (x & 255, y & 255, x >> 8 | (y >> 8) << 4, 255).
std::vector<uint8_t> Coordinates(int w, int h)
{
    std::vector<uint8_t> v(size_t(4 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &v[size_t(4 * (y * w + x))];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // The third byte holds the high bits of both coordinates, which keeps pixels distinct
            // up to 4095 each way. Pixel (1983, 0) becomes 191, 0, 7, 255.
            p[2] = uint8_t((x >> 8) | ((y >> 8) << 4));
            p[3] = 255;
        }
    return v;
}

// Alpha has to be 255 as well, so memory that was merely zeroed doesn't pass as painted black.
bool IsBlackBgra(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
}

}  // namespace

TEST(RynDataScale, FlagsRectanglesCopyAndReset)
{
    RynDataScale r;
    for (int key : {RynDataScale::kKeepFieldMode, RynDataScale::kKeepBottomUp, RynDataScale::kUseSourceRect,
                    RynDataScale::kUseTargetRect, RynDataScale::kSingleField, RynDataScale::kCarried}) {
        // 0x100 has a zero low byte: a flag cut down to eight bits would read back as 0, while one
        // tested for non-zero reads back as 1.
        EXPECT_EQ(r.SetType64(key, 0x100), 0);
        EXPECT_EQ(r.Get64(key), 1);
    }
    // Each setter answers 3 for a key of the other kind: a rectangle key refuses a number here,
    // and a flag key refuses a rectangle below.
    EXPECT_EQ(r.SetType64(RynDataScale::kSourceRect, 1), 3);
    EXPECT_EQ(r.SetType64(9, 1), 3);   // key 9 by number on purpose: the request has none
    EXPECT_EQ(r.SetTypeRect(RynDataScale::kSourceRect, RynRect(1, 2, 3, 4)), 0);
    EXPECT_EQ(r.SetTypeRect(RynDataScale::kTargetRect, RynRect(5, 6, 7, 8)), 0);
    EXPECT_EQ(r.SetTypeRect(RynDataScale::kUseTargetRect, RynRect()), 3);
    RynDataScale copy;
    ASSERT_EQ(copy.Set(&r), 0);
    EXPECT_EQ(copy.Get64(RynDataScale::kCarried), 1);
    EXPECT_EQ(copy.GetRect(RynDataScale::kTargetRect), RynRect(5, 6, 7, 8));
    // Reset clears the use flag but leaves the rectangle's numbers in place, so a rectangle read
    // back after Reset doesn't mean it is in use.
    copy.Reset();
    EXPECT_EQ(copy.Get64(RynDataScale::kUseSourceRect), 0);
    EXPECT_EQ(copy.GetRect(RynDataScale::kSourceRect), RynRect(1, 2, 3, 4));
    EXPECT_TRUE(copy.IsName("RynDataScale"));
}

TEST_P(RynImageScaleTest, QueryAndSetTakeOnlyTheRequest)
{
    RynDataScale r;
    r.SetType64(RynDataScale::kKeepBottomUp, 1);
    EXPECT_EQ(scaler.Set(&r), 0);
    RynDataScale back;
    EXPECT_EQ(scaler.Query(&back), 0);
    EXPECT_EQ(back.Get64(RynDataScale::kKeepBottomUp), 1);
    RynDataVideoImage image;
    // An image is valid data elsewhere but not as settings, so both Set and Query answer 3. Do
    // likewise refuses a request object in the target's place.
    EXPECT_EQ(scaler.Set(&image), 3);
    EXPECT_EQ(scaler.Query(&image), 3);
    EXPECT_EQ(scaler.Do(&image, &r), 3);
}

TEST_P(RynImageScaleTest, EqualSizesArePlacedUnscaledWithBlackBands)
{
    const int sw = 64, sh = 36, tw = 100, th = 60;
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), sw, sh, Coordinates(sw, sh));
    src.SetType64(RynDataVideoImage::kFrameNumber, 42);
    // The target gets nothing but a size; pixel format, frame number and row length must come from
    // Do.
    dst.SetType64(RynDataVideoImage::kWidth, tw);
    dst.SetType64(RynDataVideoImage::kHeight, th);
    // The rectangle is exactly as large as the source, so pixels are copied without resampling.
    // The bands differ on every side (20 left, 16 right, 10 above, 14 below), so a mirrored or
    // swapped offset would show.
    Request(true, RynRect(20, 10, 20 + sw, 10 + sh));
    ASSERT_EQ(scaler.Do(&src, &dst), 0);
    EXPECT_EQ(Key(dst, RynDataVideoImage::kPixelFormat), int64_t(F("BGRA")));
    EXPECT_EQ(Key(dst, RynDataVideoImage::kFrameNumber), 42);
    // Rows are packed at 400 bytes with no padding, which the pixel addressing below relies on.
    EXPECT_EQ(Key(dst, RynDataVideoImage::kRowBytes), 4 * tw);
    const uint8_t* p = Pixels(dst);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const uint8_t* q = p + 4 * (y * tw + x);
            if (x >= 20 && x < 20 + sw && y >= 10 && y < 10 + sh) {
                // The comparison is exact with and without primitives, because an unscaled
                // placement must not blend neighbours.
                ASSERT_EQ(q[0], x - 20);
                ASSERT_EQ(q[1], y - 10);
            } else {
                ASSERT_TRUE(IsBlackBgra(q)) << x << "," << y;
            }
        }
}

TEST_P(RynImageScaleTest, WiderSourceIsCentred)
{
    const int sw = 2048, tw = 1920, h = 4;
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), sw, h, Coordinates(sw, h));
    dst.SetType64(RynDataVideoImage::kWidth, tw);
    dst.SetType64(RynDataVideoImage::kHeight, h);
    // -64 is (1920 - 2048) / 2. The rectangle runs to 1984, so 64 columns are cut off at each side
    // and target column x shows source column x + 64.
    Request(true, RynRect(-64, 0, -64 + sw, h));
    ASSERT_EQ(scaler.Do(&src, &dst), 0);
    const uint8_t* p = Pixels(dst);
    // Target column 0 shows source column 64, column 1919 source column 1983.
    EXPECT_EQ(p[0], 64);
    // The low byte alone can't tell column 64 from column 320; the high bits can, being 0 for the
    // first and 1 for the second.
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[4 * 1919], 1983 & 255);
    EXPECT_EQ(p[4 * 1919 + 2], 1983 >> 8);
}

TEST_P(RynImageScaleTest, OppositeRowOrdersFlip)
{
    const int w = 16, h = 8;
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), w, h, Coordinates(w, h));
    dst.SetType64(RynDataVideoImage::kWidth, w);
    dst.SetType64(RynDataVideoImage::kHeight, h);
    dst.SetType64(RynDataVideoImage::kBottomUp, 1);
    RynDataScale r;
    r.SetType64(RynDataScale::kKeepBottomUp, 1);  // keep the target's bottom-up flag
    scaler.Set(&r);
    ASSERT_EQ(scaler.Do(&src, &dst), 0);
    EXPECT_EQ(Key(dst, RynDataVideoImage::kBottomUp), 1);
    // The second byte is the source row, so stored row 0 must hold 7 and stored row 7 must hold 0.
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(Pixels(dst)[4 * y * w + 1], h - 1 - y);
    // Scaled (not just placed) frames flip too.
    RynDataVideoImage big;
    // The second target is twice as large in both directions and reuses the request already
    // stored, so the flip is checked on the resampling path too.
    big.SetType64(RynDataVideoImage::kWidth, 2 * w);
    big.SetType64(RynDataVideoImage::kHeight, 2 * h);
    big.SetType64(RynDataVideoImage::kBottomUp, 1);
    ASSERT_EQ(scaler.Do(&src, &big), 0);
    // A range is accepted because interpolation may mix the two outermost source rows: 6 or 7 at
    // the top, 0 or 1 at the bottom.
    EXPECT_GE(Pixels(big)[1], h - 2);  // the top line shows the source's bottom
    EXPECT_LE(Pixels(big)[size_t(4 * (2 * h - 1) * 2 * w) + 1], 1);
}

TEST_P(RynImageScaleTest, SingleFieldUsesTheEvenLines)
{
    const int w = 8, h = 16;
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), w, h, Coordinates(w, h));
    src.SetType64(RynDataVideoImage::kFieldMode, 1);
    dst.SetType64(RynDataVideoImage::kWidth, w);
    // Half the source height, so the eight even lines fit one to one and no vertical scaling is
    // left to do.
    dst.SetType64(RynDataVideoImage::kHeight, h / 2);
    Request(false, RynRect(), true);
    ASSERT_EQ(scaler.Do(&src, &dst), 0);
    // Target row 3 must carry source row 6; taking the odd lines would give 7.
    for (int y = 0; y < h / 2; ++y)
        EXPECT_EQ(Pixels(dst)[4 * y * w + 1], 2 * y) << y;
}

TEST_P(RynImageScaleTest, FormatsItCannotScaleGiveThreeAndBlack)
{
    for (uint32_t code : {F("v210"), F("YUY2"), F("r10k")}) {
        const int sw = 48, sh = 4;
        RynDataVideoImage src, dst;
        const int row = int(RynFourcc(code).GetLineBytes(sw));
        Make(src, code, sw, sh, std::vector<uint8_t>(size_t(row * sh), 0x99));
        // The target already has the same format and a larger size, so the call needs real
        // scaling, and its old bytes are a known marker.
        Make(dst, code, 96, 8, std::vector<uint8_t>(RynFourcc(code).GetLineBytes(96) * 8, 0x77));
        // Status 3 doesn't mean the target is untouched: it is painted over before the call
        // returns.
        ASSERT_EQ(scaler.Do(&src, &dst), 3);
        // Every byte was painted: no stale 0x77 remains.
        const std::vector<uint8_t> out = Bytes(dst);
        size_t stale = 0;
        for (uint8_t b : out)
            stale += b == 0x77;
        EXPECT_EQ(stale, 0u) << std::string(reinterpret_cast<const char*>(&code), 4);
    }
}

TEST_P(RynImageScaleTest, TwoVuyResizesIntoTheTargetRectangle)
{
    // A 2:1 downscale of flat 8-pixel blocks into the right half of the target.
    const int sw = 64, sh = 16, tw = 64, th = 8;
    std::vector<uint8_t> yuv(size_t(2 * sw * sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            // In 2vuy each pixel has a chroma byte followed by its luma byte, with Cb on even
            // pixels and Cr on odd ones. Distinct values, 90 and 160, reveal swapped sites.
            yuv[size_t(2 * (y * sw + x))] = uint8_t(x % 2 ? 160 : 90);  // Cr / Cb
            // Luma rises by 20 per block, from 16 in the first to 156 in the eighth.
            yuv[size_t(2 * (y * sw + x) + 1)] = uint8_t(16 + 20 * (x / 8));
        }
    RynDataVideoImage src, dst;
    Make(src, F("2vuy"), sw, sh, yuv);
    dst.SetType64(RynDataVideoImage::kWidth, tw);
    dst.SetType64(RynDataVideoImage::kHeight, th);
    // The 64 x 16 source goes into 32 x 8, so each 8-pixel block becomes 4 pixels wide, starting
    // at column 32.
    Request(true, RynRect(32, 0, 64, 8));
    ASSERT_EQ(scaler.Do(&src, &dst), 0);
    const uint8_t* p = Pixels(dst);
    for (int y = 0; y < th; ++y) {
        // Left half: black bars (FillColor's 2vuy black).
        EXPECT_EQ(p[size_t(y * 2 * tw) + 1], p[1]);
        // 128 is neutral chroma, so the bars carry no colour.
        EXPECT_EQ(p[size_t(y * 2 * tw) + 0], 128);
        for (int b = 0; b < 8; ++b) {
            // For b = 3 this is column 46, where luma must be 76. The column is always even, so
            // its own chroma byte is Cb and the next pixel's is Cr.
            const int x = 32 + 4 * b + 2;  // centre of each 4-pixel block
            // Without primitives the value must be exact; with them a difference of 2 is allowed.
            EXPECT_NEAR(p[size_t(y * 2 * tw + 2 * x + 1)], 16 + 20 * b, Present() ? 2 : 0) << x;
            // Chroma keeps its sites: Cb on even pixels, Cr on odd ones.
            EXPECT_NEAR(p[size_t(y * 2 * tw + 2 * x)], 90, Present() ? 2 : 0);
            EXPECT_NEAR(p[size_t(y * 2 * tw + 2 * x + 2)], 160, Present() ? 2 : 0);
        }
    }
}

TEST_P(RynImageScaleTest, DownscaleAgreesWithOrWithoutPrimitives)
{
    // 1920 x 1080 of 48-pixel blocks into a 1280 x 720 box: linear and
    // nearest agree at the block centres.
    const int sw = 1920, sh = 1080, tw = 1280, th = 720;
    std::vector<uint8_t> card(size_t(4 * sw * sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            uint8_t* q = &card[size_t(4 * (y * sw + x))];
            // The largest values are 39 * 6 = 234 and 22 * 11 = 242, so neither ramp wraps in a
            // byte.
            q[0] = uint8_t((x / 48) * 6);
            q[1] = uint8_t((y / 48) * 11);
            q[2] = 200;
            q[3] = 255;
        }
    RynDataVideoImage src, dst;
    Make(src, F("BGRA"), sw, sh, card);
    dst.SetType64(RynDataVideoImage::kWidth, tw);
    dst.SetType64(RynDataVideoImage::kHeight, th);
    Request(false);
    ASSERT_EQ(scaler.Do(&src, &dst), 0);
    const uint8_t* p = Pixels(dst);
    // Stops before block row 22, which is only 24 lines high because 1080 / 48 is 22.5; the centre
    // formula doesn't hold there.
    for (int by = 0; by < 22; by += 3)
        for (int bx = 0; bx < 40; bx += 3) {
            // For bx = 3 the source centre 168 lands on target column 112, the middle of a
            // 32-pixel block and far from edges where filters differ.
            const int x = (bx * 48 + 24) * 2 / 3, y = (by * 48 + 24) * 2 / 3;
            const uint8_t* q = p + 4 * (y * tw + x);
            EXPECT_EQ(q[0], bx * 6);
            EXPECT_EQ(q[1], uint8_t(by * 11));
            EXPECT_EQ(q[2], 200);
        }
}

TEST_P(RynImageScaleTest, RefusedTargetsAndShortSources)
{
    RynDataVideoImage src;
    Make(src, F("BGRA"), 32, 32, Coordinates(32, 32));
    RefusingImage dst(64);
    Make(dst, F("BGRA"), 4, 4, std::vector<uint8_t>(64, 0x44));
    // The image holds 64 bytes, while 64 x 64 BGRA needs 16384, so Do has to ask for more room and
    // is refused.
    dst.SetType64(RynDataVideoImage::kWidth, 64);
    dst.SetType64(RynDataVideoImage::kHeight, 64);
    EXPECT_EQ(scaler.Do(&src, &dst), 4);
    // A refused target keeps its old picture unchanged.
    EXPECT_EQ(Bytes(dst), std::vector<uint8_t>(64, 0x44));

    RynDataVideoImage shortSrc, target;
    Make(shortSrc, F("BGRA"), 32, 32);
    // One byte less than the 4096 that 32 rows of 128 bytes need; the source size is checked
    // against its format and dimensions.
    shortSrc.SetType64(RynDataVideoImage::kPixelBytes, 32 * 4 * 32 - 1);
    target.SetType64(RynDataVideoImage::kWidth, 8);
    target.SetType64(RynDataVideoImage::kHeight, 8);
    EXPECT_EQ(scaler.Do(&shortSrc, &target), 4);
    RynDataVideoImage empty;
    EXPECT_EQ(scaler.Do(&empty, &target), 3);
    // Null pixels give different answers by entry point: 18 from Flip, 4 from Scale.
    EXPECT_EQ(scaler.Flip(nullptr, 4, 1, 1, F("BGRA")), 18);
    EXPECT_EQ(scaler.Scale(nullptr, 4, 1, 1, RynRect(0, 0, 1, 1), nullptr, 4, 1, 1, RynRect(0, 0, 1, 1), false,
                           F("BGRA")),
              4);
}

TEST_P(RynImageScaleTest, RandomRequestsStayInsideTheirBuffers)
{
    // The fixed seed makes a failing request come up again on the next run.
    std::mt19937 rng(7);
    const uint32_t codes[] = {F("BGRA"), F("rgb "), F("2vuy"), F("v210"), F("YUY2"), F("b48r")};
    for (int i = 0; i < 200; ++i) {
        const uint32_t code = codes[rng() % 6];
        const int sw = 1 + int(rng() % 50), sh = 1 + int(rng() % 20);
        // Width and height may be 0, so empty targets are part of the mix.
        const int tw = int(rng() % 60), th = int(rng() % 24);
        RynDataVideoImage src, dst;
        const int row = int(RynFourcc(code).GetLineBytes(unsigned(sw)));
        // Keeps at least one byte in the vector, so its data pointer stays usable even if a row
        // length comes out as 0.
        std::vector<uint8_t> bytes(size_t(std::max(1, row * sh)));
        for (auto& b : bytes)
            b = uint8_t(rng());
        Make(src, code, sw, sh, bytes);
        src.SetType64(RynDataVideoImage::kBottomUp, rng() % 2);
        src.SetType64(RynDataVideoImage::kFieldMode, rng() % 3);
        dst.SetType64(RynDataVideoImage::kWidth, tw);
        dst.SetType64(RynDataVideoImage::kHeight, th);
        dst.SetType64(RynDataVideoImage::kFieldMode, rng() % 3);
        RynDataScale r;
        for (int key : {RynDataScale::kKeepFieldMode, RynDataScale::kKeepBottomUp, RynDataScale::kUseSourceRect,
                        RynDataScale::kUseTargetRect, RynDataScale::kSingleField})
            r.SetType64(key, rng() % 2);
        const auto rect = [&] {
            // The corner ranges from -20 to 59 and from -10 to 29, and either extent may be 0, so
            // rectangles can be empty, overhang the picture or miss it altogether.
            const int l = int(rng() % 80) - 20, t = int(rng() % 40) - 10;
            return RynRect(l, t, l + int(rng() % 70), t + int(rng() % 30));
        };
        r.SetTypeRect(RynDataScale::kSourceRect, rect());
        r.SetTypeRect(RynDataScale::kTargetRect, rect());
        scaler.Set(&r);
        const int status = scaler.Do(&src, &dst);
        // Any of the four known answers is accepted, as the outcome depends on the draw. A stray
        // access would show as a crash or in a memory checker, not in this status.
        EXPECT_TRUE(status == 0 || status == 3 || status == 4 || status == 18) << status;
    }
}

// Every TEST_P above runs twice, once per Bool value; the plain RynDataScale test runs once.
INSTANTIATE_TEST_SUITE_P(Image, RynImageScaleTest, ::testing::Bool(), PrimsName);
