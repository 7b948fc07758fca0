// RunRows: runs of lines (about eight a thread) taken in order by the
// caller and the shared work pool's helpers, each line written by exactly
// one thread, so no other synchronisation is needed. The work pool's
// helpers sleep between frames; an OpenMP team, whose runtime spins its
// workers after every region unless told otherwise (OMP_WAIT_POLICY), cost
// a capture's preview about 6 ms of CPU per worker and frame. The thread
// count is held process-wide here rather than only in OpenMP's per-thread
// setting, so that conversions called from any thread (not just the one
// that opened the first module) use at most that many threads.
#include "media/processing/image/ImageRoutines.h"

#include "base/common/ZAVWorkPool.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace {

std::atomic<int> gThreads{0};

// Below this many units (pixels, or bytes for copies) a frame is not worth
// waking the worker threads for.
constexpr long long kMinParallelWork = 64 * 1024;

}  // namespace

int ImageThreadCountDefault()
{
    return std::clamp(omp_get_num_procs() / 2, 1, 8);
}

void ImageSetThreadCount(int threads)
{
    gThreads.store(std::clamp(threads, 1, 8), std::memory_order_relaxed);
}

int ImageThreadCount()
{
    const int n = gThreads.load(std::memory_order_relaxed);
    return n > 0 ? n : ImageThreadCountDefault();
}

void RunRows(LineRoutine fn, uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int count,
             int height)
{
    if (!fn || !dst || !src || height <= 0)
        return;
    int threads = ImageThreadCount();
    if (static_cast<long long>(count) * height < kMinParallelWork || height < 2 * threads)
        threads = 1;
    auto lines = [&](int first, int end) {
        for (int y = first; y < end; ++y)
            fn(dst + static_cast<ptrdiff_t>(y) * dstLineBytes, src + static_cast<ptrdiff_t>(y) * srcLineBytes,
               count);
    };
    if (threads <= 1) {
        lines(0, height);
        return;
    }
    const int runs = std::min(height, 8 * threads);
    const int rows = (height + runs - 1) / runs;
    ZAVWorkPool::Run((height + rows - 1) / rows, threads - 1, [&](int run) {
        lines(run * rows, std::min(height, (run + 1) * rows));
    });
}
