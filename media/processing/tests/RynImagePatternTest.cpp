// The pattern generator, with the image primitives present and absent: the
// offered list, the request and media objects, mattes in the media's
// format, broadcast patterns from the base generator, the primitive
// patterns (and their arguments, through a stub library), and refusals.
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynDataPattern.h"
#include "media/processing/image/RynDataVideoImagePatternFeatures.h"
#include "media/processing/image/RynImagePattern.h"

#include "ImageTestSupport.h"
#include "base/common/ZAVTestPatternGen.h"
#include "media/core/RynDataBuffer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace imagetest;

namespace {

class RynImagePatternTest : public PrimitivesParam {
protected:
    void SetUp() override
    {
        PrimitivesParam::SetUp();
        ASSERT_EQ(pattern.Open(), OpenStatus());
    }
    int Draw(int id, uint32_t mediaCode, int w, int h, RynDataVideoImage& image, int64_t p1 = 0, int64_t p2 = 0)
    {
        RynDataPattern r;
        r.SetType64(RynDataPattern::kPattern, id);
        r.SetType64(RynDataPattern::kParam1, p1);
        r.SetType64(RynDataPattern::kParam2, p2);
        RynColor c;
        c.SetValues(200, 100, 50, 255, 0);
        r.SetTypeColor(RynDataPattern::kColor1, c);
        EXPECT_EQ(pattern.Set(&r), 0);
        RynDataMedia m;
        m.SetType64(RynDataMedia::kVideoCode, mediaCode);
        m.SetType64(RynDataMedia::kWidth, w);
        m.SetType64(RynDataMedia::kHeight, h);
        EXPECT_EQ(pattern.Set(&m), 0);
        return pattern.Read(&image);
    }
    RynImagePattern pattern;
};

}  // namespace

TEST(RynDataPattern, KeysColoursAndCopy)
{
    RynDataPattern r;
    EXPECT_EQ(r.Get64(RynDataPattern::kPattern), 16);
    EXPECT_EQ(r.GetColor(RynDataPattern::kColor1), RynColor());
    RynColor c;
    c.SetValues(1, 2, 3, 4, 0);
    EXPECT_EQ(r.SetTypeColor(RynDataPattern::kColor2, c), 0);
    EXPECT_EQ(r.SetTypeColor(RynDataPattern::kParam1, c), 3);
    RynColor out;
    EXPECT_EQ(r.QueryTypeColor(RynDataPattern::kColor2, &out), 3);
    EXPECT_EQ(r.GetColor(RynDataPattern::kColor2), c);
    EXPECT_EQ(r.GetColor(9), RynColor());
    r.SetType64(RynDataPattern::kParam2, 33);
    EXPECT_EQ(r.SetType64(6, 1), 3);   // key 6 by number on purpose: the request has none
    RynDataPattern copy;
    ASSERT_EQ(copy.Set(&r), 0);
    EXPECT_EQ(copy.Get64(RynDataPattern::kParam2), 33);
    EXPECT_EQ(copy.GetColor(RynDataPattern::kColor2), c);
}

TEST(RynDataVideoImagePatternFeatures, RowsGrowAndIndexesAreChecked)
{
    RynDataVideoImagePatternFeatures f;
    int64_t v = 0;
    EXPECT_EQ(f.QueryType64N(RynDataVideoImagePatternFeatures::kRows, &v, 0), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(f.QueryType64N(RynDataVideoImagePatternFeatures::kFormat, &v, 0), 8);
    EXPECT_EQ(f.SetType64N(RynDataVideoImagePatternFeatures::kFlag6, 0x40, 3), 0);
    EXPECT_EQ(f.QueryType64N(RynDataVideoImagePatternFeatures::kFlag6, &v, 3), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(f.Get64(RynDataVideoImagePatternFeatures::kRows), 4);
    EXPECT_EQ(f.QueryType64N(RynDataVideoImagePatternFeatures::kRows, &v, 1), 8);
    EXPECT_EQ(f.SetType64N(RynDataVideoImagePatternFeatures::kFormat, 1, 1024), 8);
    EXPECT_EQ(f.SetType64N(RynDataVideoImagePatternFeatures::kFormat, 1, 1023), 0);
    const RynPath name("Zone Plate");
    EXPECT_EQ(f.SetTypePathN(RynDataVideoImagePatternFeatures::kName, &name, 2), 0);
    RynPath back;
    EXPECT_EQ(f.QueryTypePathN(RynDataVideoImagePatternFeatures::kName, &back, 2), 0);
    EXPECT_TRUE(back == name);
    RynDataVideoImagePatternFeatures copy;
    ASSERT_EQ(copy.Set(&f), 0);
    EXPECT_EQ(copy.Get64(RynDataVideoImagePatternFeatures::kRows), 1024);
    copy.Reset();
    EXPECT_EQ(copy.Get64(RynDataVideoImagePatternFeatures::kRows), 0);
}

TEST_P(RynImagePatternTest, OpenOffersTheTable)
{
    EXPECT_TRUE(pattern.IsOpen() == Present());
    RynDataVideoImagePatternFeatures list;
    ASSERT_EQ(pattern.Query(&list), 0);
    ASSERT_EQ(list.Get64(RynDataVideoImagePatternFeatures::kRows), Present() ? 116 : 114);
    RynPath name;
    list.QueryTypePathN(RynDataVideoImagePatternFeatures::kName, &name, 0);
    EXPECT_TRUE(name.EqualsNarrow("Solid Colored Matte"));
    int64_t v = 0;
    list.QueryType64N(RynDataVideoImagePatternFeatures::kFormat, &v, 0);
    EXPECT_EQ(v, int64_t(F("BGRA")));
    list.QueryType64N(RynDataVideoImagePatternFeatures::kFlag8, &v, 0);
    EXPECT_EQ(v, 1);
    for (unsigned i = 2; i <= 8; ++i) {
        list.QueryTypePathN(RynDataVideoImagePatternFeatures::kName, &name, i);
        EXPECT_TRUE(name.EqualsNarrow("Color Bars 100")) << i;
        list.QueryType64N(RynDataVideoImagePatternFeatures::kWidth, &v, i);
        EXPECT_EQ(v, RynImagePattern::kRasters[i - 2][0]);
        list.QueryType64N(RynDataVideoImagePatternFeatures::kHeight, &v, i);
        EXPECT_EQ(v, RynImagePattern::kRasters[i - 2][1]);
    }
    if (Present()) {
        list.QueryType64N(RynDataVideoImagePatternFeatures::kPattern, &v, 115);
        EXPECT_EQ(v, 23);
        list.QueryType64N(RynDataVideoImagePatternFeatures::kFlag6, &v, 115);
        EXPECT_EQ(v, 1);
    }
    RynDataMedia m;
    ASSERT_EQ(pattern.Query(&m), 0);
    EXPECT_EQ(m.Get64(RynDataMedia::kFlag16), 1);
    RynDataVideoImage other;
    EXPECT_EQ(pattern.Query(&other), 3);
    EXPECT_EQ(pattern.Set(&list), 3);
    EXPECT_EQ(pattern.Close(), 0);
    EXPECT_FALSE(pattern.IsOpen());
}

TEST_P(RynImagePatternTest, MattesTakeTheirFormat)
{
    RynDataVideoImage image;
    ASSERT_EQ(Draw(16, F("2vuy"), 8, 2, image), 0);
    EXPECT_EQ(Key(image, RynDataVideoImage::kPixelFormat), int64_t(F("BGRA")));
    EXPECT_EQ(Key(image, RynDataVideoImage::kRowBytes), 32);
    const std::vector<uint8_t> matte = Bytes(image);
    ASSERT_EQ(matte.size(), 64u);
    EXPECT_EQ(matte[60], 50);
    EXPECT_EQ(matte[61], 100);
    EXPECT_EQ(matte[62], 200);

    ASSERT_EQ(Draw(17, F("2vuy"), 8, 2, image), 0);
    EXPECT_EQ(Key(image, RynDataVideoImage::kPixelFormat), int64_t(F("2vuy")));
    const std::vector<uint8_t> black = Bytes(image);
    ASSERT_EQ(black.size(), 32u);
    std::vector<uint8_t> expect(32);
    RynColor k;
    k.SetValues(0, 0, 0, 255, 0);
    RynFourcc(F("2vuy")).FillColor(expect.data(), 16, &k);
    EXPECT_EQ(black, expect);
    EXPECT_EQ(black[0], 128);

    ASSERT_EQ(Draw(17, 0, 4, 1, image), 0);
    EXPECT_EQ(Bytes(image), std::vector<uint8_t>({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    EXPECT_EQ(Draw(18, 0, 4, 1, image), 3);
    RynDataBuffer notImage;
    EXPECT_EQ(pattern.Read(&notImage), 3);
}

TEST_P(RynImagePatternTest, BroadcastPatternsComeFromTheBaseGenerator)
{
    RynDataVideoImage image;
    ASSERT_EQ(Draw(2, F("BGRA"), 1280, 720, image), 0);
    EXPECT_EQ(Key(image, RynDataVideoImage::kPixelFormat), int64_t(F("v210")));
    EXPECT_EQ(Key(image, RynDataVideoImage::kRowBytes), 3456);  // the widened 'v210' row
    ZAVTestPatternGen gen;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(gen.DrawTestPattern(2, 1280, 720, 1, frame));
    EXPECT_EQ(Bytes(image), frame);
    // A width where the generator pads its rows differently: row by row.
    ASSERT_EQ(Draw(13, 0, 100, 2, image), 0);
    ASSERT_TRUE(gen.DrawTestPattern(13, 100, 2, 1, frame));
    const size_t ours = size_t(Key(image, RynDataVideoImage::kRowBytes)), theirs = frame.size() / 2;
    EXPECT_EQ(ours, RynFourcc(F("v210")).GetLineBytes(100));
    EXPECT_EQ(std::memcmp(Pixels(image) + ours, frame.data() + theirs, std::min(ours, theirs)), 0);
    // An empty raster: nothing drawn.
    ASSERT_EQ(Draw(0, 0, 0, 0, image), 0);
    EXPECT_EQ(Key(image, RynDataVideoImage::kPixelBytes), 0);
}

TEST_P(RynImagePatternTest, PrimitivePatterns)
{
    RynDataVideoImage image;
    if (!Present()) {
        EXPECT_EQ(Draw(22, 0, 16, 4, image), 3);
        EXPECT_EQ(Draw(23, 0, 16, 4, image), 3);
        return;
    }
    ASSERT_EQ(Draw(22, 0, 64, 64, image), 0);
    EXPECT_EQ(Key(image, RynDataVideoImage::kPixelFormat), int64_t(F("BGRA")));
    ASSERT_EQ(Draw(23, 0, 1920, 2, image, 0, 25), 0);
    const uint8_t* p = Pixels(image);
    EXPECT_EQ(p[4 * 400], 100);  // 0 + 0.25 x 400
    EXPECT_EQ(p[4 * 400 + 2], 100);
}

TEST_P(RynImagePatternTest, RampArgumentsReachThePrimitive)
{
    // The stub library records the ramp's arguments and lacks the Jaehne image.
    ScratchFolder folder("image-pattern-stub");
    folder.copy(kStubLib, "libimageprims_64.so");
    EnvVar env("ZAV_LIBRARY_DIR", folder.path(""));
    RynImagePattern stubbed;
    ASSERT_EQ(stubbed.Open(), 0);
    RynDataPattern r;
    r.SetType64(RynDataPattern::kPattern, 23);
    r.SetType64(RynDataPattern::kParam1, 50);
    r.SetType64(RynDataPattern::kParam2, 25);
    stubbed.Set(&r);
    RynDataMedia m;
    m.SetType64(RynDataMedia::kWidth, 1920);
    m.SetType64(RynDataMedia::kHeight, 2);
    stubbed.Set(&m);
    RynDataVideoImage image;
    ASSERT_EQ(stubbed.Read(&image), 0);
    void* h = dlopen(folder.path("libimageprims_64.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*static_cast<float*>(dlsym(h, "stubRampOffset")), 960.0f);
    EXPECT_EQ(*static_cast<float*>(dlsym(h, "stubRampSlope")), 0.25f);
    dlclose(h);
    r.SetType64(RynDataPattern::kPattern, 22);
    stubbed.Set(&r);
    EXPECT_EQ(stubbed.Read(&image), 12);
    stubbed.Close();
}

TEST_P(RynImagePatternTest, ImageThatRefusesItsSize)
{
    RefusingImage image(100);
    Make(image, F("BGRA"), 5, 5, std::vector<uint8_t>(100, 0x12));
    EXPECT_EQ(Draw(16, 0, 64, 64, image), 4);
    EXPECT_EQ(Bytes(image), std::vector<uint8_t>(100, 0x12));
}

INSTANTIATE_TEST_SUITE_P(Image, RynImagePatternTest, ::testing::Bool(), PrimsName);
