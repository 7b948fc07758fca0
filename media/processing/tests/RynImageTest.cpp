// The image-module base: Open loads the primitives only for modules that
// want them, once; Close drops them and always logs.
#include "media/processing/image/RynImage.h"

#include "ImageTestSupport.h"
#include "media/core/tests/TestSink.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

class Wanting : public RynImage {
public:
    Wanting() { wantsPrimitives = true; }
};

class RynImageTest : public PrimitivesParam {};

}  // namespace

TEST_P(RynImageTest, ModulesThatDoNotWantThePrimitivesLoadNothing)
{
    RynImage image;
    TestSink sink;
    image.AttachLib(&sink, 0);
    EXPECT_EQ(image.Open(), 0);
    EXPECT_EQ(image.primitives, nullptr);
    EXPECT_EQ(image.Close(), 0);
    EXPECT_EQ(image.Close(), 0);
    EXPECT_EQ(sink.All(), "Open: RynLib\nClose: RynLib\nClose: RynLib\n");
    RynDataVideoImage a, b;
    EXPECT_EQ(image.Query(&a), 3);
    EXPECT_EQ(image.Set(&a), 3);
    EXPECT_EQ(image.Read(&a), 3);
    EXPECT_EQ(image.Do(&a, &b), 3);
}

TEST_P(RynImageTest, WantingModulesLoadOnceOrAnswer12)
{
    Wanting image;
    TestSink sink;
    image.AttachLib(&sink, 0);
    EXPECT_EQ(image.Open(), OpenStatus());
    DynlibIpp* first = image.primitives;
    EXPECT_EQ(first != nullptr, Present());
    if (first) {
        EXPECT_TRUE(first->loaded);
        EXPECT_EQ(first->LoadedVariant(), DynlibIpp::kVariant64);
    }
    // A second Open keeps the loader (or tries again after a failure).
    EXPECT_EQ(image.Open(), OpenStatus());
    EXPECT_EQ(image.primitives, first);
    EXPECT_EQ(image.Close(), 0);
    EXPECT_EQ(image.primitives, nullptr);
    EXPECT_EQ(sink.All(), "Open: RynLib\nOpen: RynLib\nClose: RynLib\n");
    // Destroyed while open: the base lets go of the library.
    Wanting open;
    open.Open();
}

INSTANTIATE_TEST_SUITE_P(Image, RynImageTest, ::testing::Bool(), PrimsName);
