// The frame runners on their worker pool: the split into runs of rows,
// every row converted exactly once by one thread per run, no more threads
// than the limit,
// frames from several callers at once, and whole frames bit for bit equal
// to the row loop (also on both sides of the streaming threshold).
#include "media/processing/converters/ConverterRegistry.h"
#include "media/processing/converters/FramePool.h"
#include "media/processing/converters/PixelConverters.h"
#include "base/common/ZAVCacheSize.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace zavconv;

namespace {

// Rows seen by the recording converter: how often, and by which thread.
constexpr int kMaxRows = 4096;
std::atomic<int> g_count[kMaxRows];
std::atomic<size_t> g_thread[kMaxRows];

void record(void* dst, const void*, int) {
    const int r = *static_cast<int*>(dst);
    g_count[r].fetch_add(1);
    g_thread[r].store(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

void recordScaled(void*, int y, int, int, const void*, int, int, int) {
    g_count[y].fetch_add(1);
    g_thread[y].store(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

void clear() {
    for (int i = 0; i < kMaxRows; ++i) g_count[i] = 0, g_thread[i] = 0;
}

class ThreadLimit : public ::testing::Test {
protected:
    void SetUp() override { saved_ = omp_get_max_threads(); }
    void TearDown() override { omp_set_num_threads(saved_); }
    int saved_ = 1;
};

}  // namespace

TEST(FramePool, RunRows) {
    struct Case {
        int height, threads, rows;
    } cases[] = {
        {2160, 8, 34}, {1080, 8, 17}, {1080, 1, 135}, {10, 4, 1}, {3, 4, 1}, {1, 16, 1}, {64, 4, 2}, {65, 4, 3},
        {100, 0, 13},   // a limit below one counts as one thread
    };
    for (const Case& c : cases) EXPECT_EQ(FramePool::RunRows(c.height, c.threads), c.rows) << c.height << " " << c.threads;
}

TEST_F(ThreadLimit, EveryRowOnceWithinTheLimit) {
    const size_t self = std::hash<std::thread::id>()(std::this_thread::get_id());
    for (int threads : {1, 2, 4, 7, 16}) {
        omp_set_num_threads(threads);
        EXPECT_EQ(FramePool::ThreadLimit(), threads);
        for (int height : {0, 1, 3, 10, 1081}) {
            clear();
            std::vector<int> rows(height > 0 ? height : 1);
            for (int r = 0; r < height; ++r) rows[r] = r;
            SSE_Frame(&record, rows.data(), sizeof(int), rows.data(), 0, 1, height);
            const int run = FramePool::RunRows(height, threads);
            std::vector<size_t> seen;
            for (int r = 0; r < height; ++r) {
                ASSERT_EQ(g_count[r].load(), 1) << threads << " threads, height " << height << ", row " << r;
                EXPECT_EQ(g_thread[r].load(), g_thread[r - r % run].load()) << "a run split over threads";
                if (std::find(seen.begin(), seen.end(), g_thread[r].load()) == seen.end())
                    seen.push_back(g_thread[r].load());
            }
            for (int r = height; r < kMaxRows; ++r) ASSERT_EQ(g_count[r].load(), 0);
            EXPECT_LE(static_cast<int>(seen.size()), threads) << threads << " threads, height " << height;
            // The limit one runs everything on the caller.
            if (threads == 1 && height > 0) {
                EXPECT_EQ(seen, std::vector<size_t>{self});
            }
        }
    }
}

TEST_F(ThreadLimit, ScaleRowsOnceAndHalfRes) {
    omp_set_num_threads(4);
    clear();
    SSE_Frame_Scale(&recordScaled, nullptr, 0, 5, 333, nullptr, 0, 10, 666);
    for (int y = 0; y < kMaxRows; ++y) ASSERT_EQ(g_count[y].load(), y < 333 ? 1 : 0) << y;
    // Half resolution: every second source row, height 7 gives rows 0, 2, 4.
    struct Copy {
        static void row(void* d, const void* s, int) { *static_cast<int*>(d) = *static_cast<const int*>(s); }
    };
    std::vector<int> src = {0, 1, 2, 3, 4, 5, 6}, dst(4, -1);
    SSE_Frame_HalfRes(&Copy::row, dst.data(), sizeof(int), src.data(), sizeof(int), 1, 7);
    EXPECT_EQ(dst, (std::vector<int>{0, 2, 4, -1}));
}

// Several callers convert their own frames at the same time; the pool is
// shared, every frame still gets every row exactly once.
TEST_F(ThreadLimit, ConcurrentCallers) {
    struct Add {
        static void row(void* d, const void* s, int w) {
            for (int i = 0; i < w; ++i) static_cast<int*>(d)[i] += static_cast<const int*>(s)[i] + 1;
        }
    };
    constexpr int kCallers = 4, kFrames = 50, kW = 16, kH = 97;
    std::vector<std::vector<int>> out(kCallers, std::vector<int>(kW * kH, 0));
    std::vector<int> src(kW * kH);
    for (int i = 0; i < kW * kH; ++i) src[i] = i;
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            omp_set_num_threads(3 + c);
            for (int f = 0; f < kFrames; ++f)
                SSE_Frame(&Add::row, out[c].data(), kW * sizeof(int), src.data(), kW * sizeof(int), kW, kH);
        });
    for (auto& t : callers) t.join();
    for (int c = 0; c < kCallers; ++c)
        for (int i = 0; i < kW * kH; ++i) ASSERT_EQ(out[c][i], kFrames * (i + 1)) << "caller " << c << " at " << i;
}

// Whole frames through the pool equal the same converter row by row, for
// the encoders and decoders the engines use most.
TEST_F(ThreadLimit, FramesEqualTheRowLoop) {
    ASSERT_EQ(SSE_Initialize(), 1);
    std::mt19937 rng(21);
    for (const char* name : {"SSE_BGRA8_To_v210_709", "SSE_v210_709_To_BGRA8", "SSE_CbYCrY8_To_v210",
                             "SSE_CbYCrY8_601_To_BGRA8", "SSE_BGRA8_To_CbYCrY8_601"}) {
        const ConverterInfo* c = FindConverter(name);
        ASSERT_NE(c, nullptr) << name;
        for (int threads : {1, 3, 8}) {
            omp_set_num_threads(threads);
            for (int w : {1, 7, 1280, 1922}) {
                const int h = 37;
                const size_t sStep = static_cast<size_t>(RowBytes(c->src, w)), dStep = static_cast<size_t>(RowBytes(c->dst, w));
                std::vector<uint8_t> src(sStep * h), a(dStep * h, 0xA5), b(dStep * h, 0xA5);
                for (auto& v : src) v = static_cast<uint8_t>(rng());
                SSE_Frame(c->fn, a.data(), static_cast<int>(dStep), src.data(), static_cast<int>(sStep), w, h);
                for (int r = 0; r < h; ++r) c->fn(b.data() + r * dStep, src.data() + r * sStep, w);
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size())) << name << " " << w << " x" << threads;
            }
        }
    }
}

// Frames just below and just above the streaming threshold (above it the
// 2vuy decoders write with streaming stores) equal the row loop of the
// exported converter bit for bit, on one thread and on several: odd and
// even widths, rows padded to steps that start them at every 8-byte offset
// of a 32-byte line or at no 8-byte boundary, padding left as it was.
TEST_F(ThreadLimit, FramesAroundTheStreamingThresholdEqualTheRowLoop) {
    ASSERT_EQ(SSE_Initialize(), 1);
    const int64_t threshold = ZAVCacheSize::StreamingThresholdBytes();
    ASSERT_GT(threshold, 0);
    if (threshold > (int64_t{64} << 20)) GTEST_SKIP() << "a frame above " << threshold << " bytes is too large here";
    struct Case {
        const char* name;
        int width, pad, threads;
    } cases[] = {
        {"SSE_CbYCrY8_601_To_BGRA8", 3840, 0, 1}, {"SSE_CbYCrY8_709_To_BGRA8", 1920, 8, 3},
        {"SSE_CbYCrY8_601_To_RGBA8", 1921, 12, 1}, {"SSE_CbYCrY8_709_To_BGRA8", 1283, 3, 4},
        {"SSE_CbYCrY8_601_To_BGRA8", 18, 16, 2},
    };
    std::mt19937 rng(41);
    for (const Case& k : cases) {
        const ConverterInfo* c = FindConverter(k.name);
        ASSERT_NE(c, nullptr) << k.name;
        omp_set_num_threads(k.threads);
        const size_t sStep = static_cast<size_t>(RowBytes(c->src, k.width));
        const size_t dStep = static_cast<size_t>(RowBytes(c->dst, k.width)) + k.pad;
        const int below = static_cast<int>(threshold / static_cast<int64_t>(dStep));
        for (int h : {below, below + 1}) {
            std::vector<uint32_t> words((sStep * h + 3) / 4);
            for (auto& v : words) v = static_cast<uint32_t>(rng());
            const uint8_t* src = reinterpret_cast<const uint8_t*>(words.data());
            std::vector<uint8_t> a(dStep * h, 0xA5), b(dStep * h, 0xA5);
            SSE_Frame(c->fn, a.data(), static_cast<int>(dStep), src, static_cast<int>(sStep), k.width, h);
            for (int r = 0; r < h; ++r) c->fn(b.data() + r * dStep, src + r * sStep, k.width);
            ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size()))
                << k.name << " width " << k.width << " step " << dStep << " height " << h
                << (static_cast<int64_t>(dStep) * h > threshold ? " (above)" : " (below)");
        }
    }
}
