// The image conversion routines on several threads: a frame converted with
// the lines split over threads gives the same bytes as on one thread (odd
// and 1080p sizes, with and without the image primitives); the one-pass
// 'v210' to BGRA decode equals the two-step conversion through '2vuy'; the
// table lookups of the 4:2:2 decode give what the float formula gives; and
// between frames the threads that helped with one sleep instead of spinning.
#include "media/processing/image/ImageConvTables.h"
#include "media/processing/image/ImageRoutines.h"
#include "media/processing/image/RynImageConv.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <utility>

using namespace imagetest;

namespace {

class ImageThreadsTest : public PrimitivesParam {
protected:
    void SetUp() override
    {
        PrimitivesParam::SetUp();
        ASSERT_EQ(conv.Open(), OpenStatus());
    }
    void TearDown() override
    {
        ImageSetThreadCount(ImageThreadCountDefault());
        conv.Close();
        PrimitivesParam::TearDown();
    }
    std::vector<uint8_t> Run(uint32_t from, int w, int h, const std::vector<uint8_t>& bytes, uint32_t to)
    {
        RynDataVideoImage src, dst;
        Make(src, from, w, h, bytes);
        dst.SetType64(RynDataVideoImage::kPixelFormat, to);
        EXPECT_EQ(conv.Do(&src, &dst), 0);
        return Bytes(dst);
    }
    RynImageConv conv;
};

std::vector<uint8_t> Random(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

uint8_t Clamp8(float v)
{
    return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : uint8_t(v));
}

}  // namespace

TEST_P(ImageThreadsTest, ThreadedFramesEqualOneThread)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"2vuy", "BGRA"}, {"YUY2", "BGRA"}, {"BGRA", "2vuy"}, {"v210", "BGRA"},
        {"BGRA", "v210"}, {"v210", "2vuy"}, {"2vuy", "v210"}, {"BGRA", "R10k"},
    };
    const std::pair<int, int> sizes[] = {{1277, 731}, {1920, 1080}};
    for (const auto& size : sizes) {
        for (const auto& p : pairs) {
            char a[5], b[5];
            std::memcpy(a, p.first, 5);
            std::memcpy(b, p.second, 5);
            const uint32_t from = F(a), to = F(b);
            const size_t bytes = size_t(RynFourcc(from).GetLineBytes(unsigned(size.first))) * size_t(size.second);
            const std::vector<uint8_t> src = Random(bytes, 7u + unsigned(size.first));
            ImageSetThreadCount(1);
            const std::vector<uint8_t> one = Run(from, size.first, size.second, src, to);
            ASSERT_FALSE(one.empty());
            for (int threads : {3, 8}) {
                ImageSetThreadCount(threads);
                EXPECT_EQ(Run(from, size.first, size.second, src, to), one)
                    << p.first << " -> " << p.second << " " << size.first << "x" << size.second << " on "
                    << threads << " threads";
            }
        }
    }
}

TEST_P(ImageThreadsTest, ThreadCountStaysWithinEight)
{
    EXPECT_EQ(ImageThreadCount(), ImageThreadCountDefault());
    EXPECT_GE(ImageThreadCount(), 1);
    EXPECT_LE(ImageThreadCount(), 8);
    ImageSetThreadCount(64);
    EXPECT_EQ(ImageThreadCount(), 8);
    ImageSetThreadCount(0);
    EXPECT_EQ(ImageThreadCount(), 1);
}

TEST_P(ImageThreadsTest, OnePassV210DecodeEqualsTwoSteps)
{
    // Own code (no primitive): odd widths leave bytes of the intermediate
    // unwritten, which the two-step path reads as zero.
    for (int w : {1, 2, 3, 5, 6, 7, 11, 12, 13, 1277, 1920}) {
        const int h = 5;
        const int sl = int(RynFourcc(F("v210")).GetLineBytes(unsigned(w)));
        const std::vector<uint8_t> src = Random(size_t(sl) * h, unsigned(w));
        std::vector<uint8_t> mid(size_t(2 * w) * h, 0);
        std::vector<uint8_t> twoSteps(size_t(4 * w) * h, 0xAB), onePass(size_t(4 * w) * h, 0xAB);
        imageroutines::V210ToCbYCr(nullptr, mid.data(), 2 * w, src.data(), sl, w, h);
        imageroutines::CbYCrToBgra(nullptr, twoSteps.data(), 4 * w, mid.data(), 2 * w, w, h);
        imageroutines::V210ToBgra(nullptr, onePass.data(), 4 * w, src.data(), sl, w, h);
        EXPECT_EQ(onePass, twoSteps) << w;
    }
}

TEST_P(ImageThreadsTest, DecodeTablesGiveTheFloatFormula)
{
    // Every (Y, Cb) and every (Y, Cr) pair, against the float tables'
    // arithmetic worked out here pixel by pixel.
    const ImageConvTables& t = ImageConvTablesGet();
    const int w = 512, h = 256;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint8_t> yuv(size_t(2 * w) * h);
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < w / 2; ++i) {
                uint8_t* q = &yuv[size_t(y) * 2 * w + size_t(4 * i)];
                const uint8_t other = uint8_t(i * 7 + y * 13);
                q[0] = pass == 0 ? uint8_t(i) : other;  // Cb
                q[1] = uint8_t(y);                       // Y0
                q[2] = pass == 0 ? other : uint8_t(i);  // Cr
                q[3] = uint8_t(y + i);                   // Y1
            }
        }
        std::vector<uint8_t> out(size_t(4 * w) * h);
        imageroutines::CbYCrToBgra(nullptr, out.data(), 4 * w, yuv.data(), 2 * w, w, h);
        int wrong = 0;
        for (size_t p = 0; p < size_t(w) * h; ++p) {
            const uint8_t* q = &yuv[(p / 2) * 4];
            const float yy = t.luma[q[(p & 1) ? 3 : 1]];
            const uint8_t* o = &out[4 * p];
            wrong += o[0] != Clamp8(yy + t.cbToB[q[0]]);
            wrong += o[1] != Clamp8(yy - t.crToG[q[2]] - t.cbToG[q[0]]);
            wrong += o[2] != Clamp8(yy + t.crToR[q[2]]);
            wrong += o[3] != 255;
        }
        EXPECT_EQ(wrong, 0) << pass;
    }
}

double CpuSeconds(int who)
{
    rusage r{};
    getrusage(who, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + 1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// Frames converted a while apart, as a preview or a capture converts them:
// over the gaps the process's other threads use next to no CPU. An OpenMP
// team (as the routines ran on before) spins each worker for several
// milliseconds after every frame while the runtime's wait policy is its
// default (OMP_WAIT_POLICY unset, as a user starts the program): 30-55 ms
// a gap here with six workers. The gaps are long enough for a spinning
// worker to get its share of a busy machine's processors.
TEST_P(ImageThreadsTest, ThreadsSleepBetweenFrames)
{
    const int w = 1920, h = 1080;
    RynDataVideoImage src, dst;
    Make(src, F("v210"), w, h, Random(size_t(RynFourcc(F("v210")).GetLineBytes(unsigned(w))) * h, 81));
    dst.SetType64(RynDataVideoImage::kPixelFormat, F("BGRA"));
    double others = 0;
    for (int frame = 0; frame < 8; ++frame) {
        // The gap is measured from the moment the frame is done.
        ASSERT_EQ(conv.Do(&src, &dst), 0);
        const double all0 = CpuSeconds(RUSAGE_SELF), self0 = CpuSeconds(RUSAGE_THREAD);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        others += (CpuSeconds(RUSAGE_SELF) - all0) - (CpuSeconds(RUSAGE_THREAD) - self0);
    }
    EXPECT_LT(others * 1e3, 10.0) << "ms of CPU the other threads used in eight gaps between frames";
}

INSTANTIATE_TEST_SUITE_P(Image, ImageThreadsTest, ::testing::Bool(), PrimsName);
