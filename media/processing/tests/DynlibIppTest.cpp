// The image-primitives loader over the real library (linked beside this
// test program by the build) and over a stub that lacks most primitives.
#include "media/processing/DynlibIpp.h"

#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

TEST(DynlibIpp, TablesHoldTheFortyFiveNamesAndTenCandidates) {
    EXPECT_EQ(DynlibIpp::kEntryCount, 45);
    EXPECT_STREQ(DynlibIpp::kEntryNames[DynlibIpp::kSwapChannels_8u_C3C4R], "SwapChannels_8u_C3C4R");
    EXPECT_STREQ(DynlibIpp::kEntryNames[DynlibIpp::kResizeGetBufSize], "ResizeGetBufSize");
    EXPECT_STREQ(DynlibIpp::kEntryNames[DynlibIpp::kCFAToRGB_16u_C1C3R], "CFAToRGB_16u_C1C3R");
    int perVariant[2] = {0, 0};
    for (const auto& row : DynlibIpp::kCandidates) {
        ASSERT_TRUE(row.variant == 0 || row.variant == 1);
        ++perVariant[row.variant];
        EXPECT_STREQ(row.fileName, row.variant ? "libimageprims_64.so" : "libimageprims.so");
    }
    EXPECT_EQ(perVariant[0], 5);
    EXPECT_EQ(perVariant[1], 5);
}

TEST(DynlibIpp, FindsTheLibraryBesideTheProgramAndResolvesAllNames) {
    EnvVar env("ZAV_LIBRARY_DIR", nullptr);
    DynlibIpp ipp;
    ASSERT_TRUE(ipp.Init(DynlibIpp::kVariant64));
    EXPECT_TRUE(ipp.loaded);
    EXPECT_EQ(ipp.LoadedVariant(), 1);
    for (int i = 0; i < DynlibIpp::kEntryCount; ++i) EXPECT_NE(ipp.GetEntry(i), 0u) << DynlibIpp::kEntryNames[i];
    EXPECT_EQ(ipp.GetEntry(45), 0u);
    EXPECT_EQ(ipp.GetEntry(-1), 0u);
    ipp.Unload();
    EXPECT_FALSE(ipp.loaded);
    EXPECT_EQ(ipp.GetEntry(0), 0u);
}

TEST(DynlibIpp, WrappersCallThePrimitivesWithLinearInterpolation) {
    EnvVar env("ZAV_LIBRARY_DIR", nullptr);
    DynlibIpp ipp;
    ASSERT_TRUE(ipp.Init(DynlibIpp::kVariant64));
    // A two-level image doubled in size: linear interpolation gives the
    // mean at the seam, which nearest-neighbour would not.
    const int w = 4, h = 2;
    std::vector<uint8_t> src(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) src[(y * w + x) * 4 + c] = x < 2 ? 0 : 200;
    const DynlibIppRect srcRoi{0, 0, w, h}, dstRoi{0, 0, 2 * w, 2 * h};
    int size = 0;
    ASSERT_EQ(ipp.ResizeGetBufSize(srcRoi, dstRoi, 4, &size), 0);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> buf(size), dst(2 * w * 2 * h * 4, 1);
    ASSERT_EQ(ipp.ResizeSqrPixelC4(src.data(), {w, h}, w * 4, srcRoi, dst.data(), 2 * w * 4, dstRoi, 2.0, 2.0, 0, 0,
                                   buf.data()),
              0);
    EXPECT_EQ(dst[3 * 4], 50);   // x = 3 samples source 1.25: 0.75 * 0 + 0.25 * 200
    EXPECT_EQ(dst[4 * 4], 150);  // x = 4 samples source 1.75
    std::vector<uint8_t> rgb(w * h * 3), rgbOut(2 * w * 2 * h * 3);
    for (int i = 0; i < w * h; ++i) std::memcpy(&rgb[i * 3], &src[i * 4], 3);
    ASSERT_EQ(ipp.ResizeSqrPixelC3(rgb.data(), {w, h}, w * 3, srcRoi, rgbOut.data(), 2 * w * 3, dstRoi, 2.0, 2.0, 0, 0,
                                   buf.data()),
              0);
    EXPECT_EQ(rgbOut[3 * 3 + 1], 50);
    // 4:2:2: Y0 Cb Y1 Cr pairs; luma 0 | 200 across the middle.
    std::vector<uint8_t> yuv = {0, 128, 0, 128, 200, 128, 200, 128}, yuvOut(16);
    ASSERT_EQ(ipp.ResizeYUV422(yuv.data(), {4, 1}, 8, {0, 0, 4, 1}, yuvOut.data(), 16, {8, 1}, 2.0, 1.0), 0);
    EXPECT_EQ(yuvOut[6], 50);
    EXPECT_EQ(yuvOut[8], 150);
    // Errors come back unchanged.
    EXPECT_EQ(ipp.ResizeGetBufSize(srcRoi, dstRoi, 2, &size), -53);
}

TEST(DynlibIpp, FloatArgumentsReachThePrimitiveAsFloats) {
    EnvVar env("ZAV_LIBRARY_DIR", nullptr);
    DynlibIpp ipp;
    ASSERT_TRUE(ipp.Init(DynlibIpp::kVariant64));
    using RampFn = int (*)(uint8_t*, int, DynlibIppSize, float, float, int);
    auto ramp = reinterpret_cast<RampFn>(static_cast<uintptr_t>(ipp.GetEntry(DynlibIpp::kImageRamp_8u_AC4R)));
    ASSERT_NE(ramp, nullptr);
    std::vector<uint8_t> img(4 * 4, 9);
    ASSERT_EQ(ramp(img.data(), 16, {4, 1}, 10.0f, 20.0f, 0), 0);
    EXPECT_EQ(img[0], 10);
    EXPECT_EQ(img[4 * 3 + 2], 70);
    EXPECT_EQ(img[4 * 3 + 3], 9);  // alpha left alone
}

TEST(DynlibIpp, MissingPrimitivesAnswerMinusTwo) {
    ScratchFolder dir("ipp-stub");
    dir.copy(kStubLib, "libimageprims_64.so");
    EnvVar env("ZAV_LIBRARY_DIR", dir.path(""));
    DynlibIpp ipp;
    ASSERT_TRUE(ipp.Init(DynlibIpp::kVariant64));
    uint8_t px[64] = {};
    int size = 0;
    EXPECT_EQ(ipp.ResizeSqrPixelC4(px, {2, 2}, 8, {0, 0, 2, 2}, px, 8, {0, 0, 2, 2}, 1, 1, 0, 0, px),
              DynlibIpp::kMissing);
    EXPECT_EQ(ipp.ResizeSqrPixelC3(px, {2, 2}, 8, {0, 0, 2, 2}, px, 8, {0, 0, 2, 2}, 1, 1, 0, 0, px),
              DynlibIpp::kMissing);
    EXPECT_EQ(ipp.GetEntry(DynlibIpp::kMirror_8u_C4IR), 0u);
    // The present ones still work, with their status passed through and
    // interpolation 2 supplied by the wrapper.
    EXPECT_EQ(ipp.ResizeGetBufSize({0, 0, 10, 10}, {0, 0, 20, 30}, 4, &size), 7);
    EXPECT_EQ(size, 1234 + 10 + 30 + 4);
    EXPECT_EQ(ipp.ResizeYUV422(px, {64, 9}, 128, {0, 0, 64, 9}, px, 10, {5, 36}, 0.25, 4.0), -6);
    void* h = dlopen(dir.path("libimageprims_64.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*static_cast<int*>(dlsym(h, "stubLastInterpolation")), 2);
    // Float arguments of the ramp arrive unwidened.
    using RampFn = int (*)(uint8_t*, int, DynlibIppSize, float, float, int);
    auto ramp = reinterpret_cast<RampFn>(static_cast<uintptr_t>(ipp.GetEntry(DynlibIpp::kImageRamp_8u_AC4R)));
    ASSERT_NE(ramp, nullptr);
    ramp(px, 16, {1, 1}, 0.1f, 3.5f, 0);
    EXPECT_EQ(*static_cast<float*>(dlsym(h, "stubRampOffset")), 0.1f);
    EXPECT_EQ(*static_cast<float*>(dlsym(h, "stubRampSlope")), 3.5f);
    dlclose(h);
}

TEST(DynlibIpp, SearchOrderAndVariants) {
    ScratchFolder dir("ipp-order");
    EnvVar env("ZAV_LIBRARY_DIR", dir.path(""));
    // Only the 64-bit build present: the 32-bit variant never takes it.
    dir.copy(kStubLib, "libimageprims_64.so");
    {
        DynlibIpp ipp;
        EXPECT_FALSE(ipp.Init(DynlibIpp::kVariant32));
        EXPECT_FALSE(ipp.loaded);
    }
    // Only "bin" holds the 32-bit build: it is found there.
    dir.copy(kStubLib, "bin/libimageprims.so");
    {
        DynlibIpp ipp;
        ASSERT_TRUE(ipp.Init(DynlibIpp::kVariant32));
        EXPECT_EQ(ipp.LoadedVariant(), 0);
        int size = 0;
        EXPECT_EQ(ipp.ResizeGetBufSize({0, 0, 1, 1}, {0, 0, 1, 1}, 4, &size), 7);
    }
    // "libs" comes before "bin": the real library there wins over the stub.
    dir.copy(kImagePrimsLib, "libs/libimageprims.so");
    {
        DynlibIpp ipp;
        ASSERT_TRUE(ipp.Init(DynlibIpp::kVariant32));
        int size = 0;
        EXPECT_EQ(ipp.ResizeGetBufSize({0, 0, 1, 1}, {0, 0, 1, 1}, 4, &size), 0);
        EXPECT_NE(size, 1234 + 1 + 1 + 4);
    }
}

TEST(DynlibIpp, NothingInstalledMeansInitFails) {
    ScratchFolder dir("ipp-none");
    EnvVar env("ZAV_LIBRARY_DIR", dir.path(""));
    DynlibIpp ipp;
    // The install prefix and system folders hold no build of it here.
    if (ipp.FileExists(DynlibIpp::kCandidates[7].path) || ipp.FileExists(DynlibIpp::kCandidates[9].path))
        GTEST_SKIP() << "an installed copy exists";
    EXPECT_FALSE(ipp.Init(DynlibIpp::kVariant64));
    EXPECT_FALSE(ipp.loaded);
    int size = 0;
    EXPECT_EQ(ipp.ResizeGetBufSize({0, 0, 1, 1}, {0, 0, 1, 1}, 4, &size), DynlibIpp::kMissing);
}
