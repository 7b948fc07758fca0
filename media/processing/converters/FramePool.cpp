// Cuts a frame into runs of rows and hands them to the shared work pool.
#include "media/processing/converters/FramePool.h"

#include "base/common/ZAVWorkPool.h"

#include <omp.h>

namespace zavconv {

// Splits the height into equal runs, the last possibly shorter, and shares them between caller and
// helpers; one thread or one run becomes a direct call. Runs may overlap in time, so fn must
// tolerate concurrent calls on the same ctx.
void FramePool::Rows(int height, RowsFn fn, void* ctx) {
    if (height <= 0) return;
    const int threads = ThreadLimit();
    const int rows = RunRows(height, threads);
    const int runs = (height + rows - 1) / rows;
    const int helpers = (threads < runs ? threads : runs) - 1;
    if (helpers <= 0) {
        fn(ctx, 0, height);
        return;
    }
    ZAVWorkPool::Run(runs, helpers, [&](int run) {
        const int first = run * rows;
        fn(ctx, first, height - first < rows ? height : first + rows);
    });
}

int FramePool::ThreadLimit() { return omp_get_max_threads(); }

// Rounds up: 100 rows on 4 threads aim at 32 runs, giving 4 rows each and so 25 runs.
int FramePool::RunRows(int height, int threads) {
    const long runs = 8L * (threads > 0 ? threads : 1);
    const long rows = (height + runs - 1) / runs;
    return rows < 1 ? 1 : static_cast<int>(rows);
}

}  // namespace zavconv
