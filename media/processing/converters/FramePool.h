// The frame runners' split of a frame into runs of rows on the shared work
// pool (base/common/ZAVWorkPool.h): the caller converts runs itself and
// waits only for runs a helper has already taken, never for a helper that
// has not started. On a busy machine a helper may get no processor for
// milliseconds, and a fork-join team (which waits for every member at its
// closing barrier) held every frame up that long.
#ifndef MEDIA_PROCESSING_CONVERTERS_FRAMEPOOL_H
#define MEDIA_PROCESSING_CONVERTERS_FRAMEPOOL_H

namespace zavconv {

class FramePool {
 public:
    using RowsFn = void (*)(void* ctx, int first, int end);
    // Runs fn(ctx, first, end) over runs of rows that cover [0, height)
    // once each, on the caller and on at most ThreadLimit() - 1 helpers;
    // returns when every row is done. The runs are a few rows each, taken
    // in order by whichever thread is free, so a helper that starts late or
    // loses its processor leaves its rows to the others instead of holding
    // the frame up.
    static void Rows(int height, RowsFn fn, void* ctx);
    // Threads a frame uses in all, the caller included: the OpenMP thread
    // limit of the calling thread (what SSE_Initialize_WithMaxcores sets).
    static int ThreadLimit();
    // Rows of one run for a frame of `height` rows on `threads` threads:
    // about eight runs a thread, at least one row each.
    static int RunRows(int height, int threads);
};

}  // namespace zavconv

#endif
