// The frame runners' worker threads. A frame is cut into bands; the caller
// converts bands itself and waits only for bands a helper has already
// taken, never for a helper that has not started. On a busy machine a
// helper may get no processor for milliseconds, and a fork-join team
// (which waits for every member at its closing barrier) held every frame
// up that long.
#ifndef MEDIA_PROCESSING_CONVERTERS_FRAMEPOOL_H
#define MEDIA_PROCESSING_CONVERTERS_FRAMEPOOL_H

namespace zavconv {

class FramePool {
 public:
    using BandFn = void (*)(void* ctx, int band);
    // Runs fn(ctx, b) for b in [0, bands) on the caller and on up to
    // bands - 1 helper threads; returns when every band has run.
    static void Run(int bands, BandFn fn, void* ctx);
    // Threads a frame uses in all, the caller included: the OpenMP thread
    // limit of the calling thread (what SSE_Initialize_WithMaxcores sets).
    static int ThreadLimit();
    // First and end row of band t of n over `height` rows: height / n rows
    // a band, the last band also taking the remainder.
    static void Band(int t, int n, int height, int& first, int& end);
};

}  // namespace zavconv

#endif
