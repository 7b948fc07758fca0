// The frame runners and the process-wide set-up: a frame's rows are split
// into runs of contiguous rows (about eight a thread) that the caller and
// FramePool's helpers take in order; the caller never waits for a helper
// unless it has taken a run. Frames too large to stay in the last-level
// cache go through the converter's streaming form where it has one.
#include "base/common/ZAVCacheSize.h"
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterTables.h"
#include "media/processing/converters/FramePool.h"
#include "media/processing/converters/PixelConverters.h"

#include <emmintrin.h>
#include <omp.h>

#include <cstddef>
#include <cstdint>

namespace {

using zavconv::FramePool;

struct RowJob {
    SSE_RowConverter fn;
    uint8_t* dst;
    const uint8_t* src;
    ptrdiff_t dstRowBytes, srcRowBytes;
    int width;
    bool streaming;               // fn's stores are non-temporal
    zavconv::RowsConverter rows;  // fn's form for a run of rows, or null

    static void Rows(void* ctx, int first, int end) {
        const RowJob& j = *static_cast<const RowJob*>(ctx);
        if (j.rows)
            j.rows(j.dst + first * j.dstRowBytes, j.dstRowBytes, j.src + first * j.srcRowBytes, j.srcRowBytes, j.width,
                   end - first);
        else
            for (int r = first; r < end; ++r) j.fn(j.dst + r * j.dstRowBytes, j.src + r * j.srcRowBytes, j.width);
        // Streaming stores are ordered by nothing else: fence them before
        // this thread reports its rows done.
        if (j.streaming) _mm_sfence();
    }
};

struct ScaleJob {
    SSE_RowScaler fn;
    uint8_t* dst;
    const void* src;
    ptrdiff_t dstRowBytes;
    int srcRowBytes, dstWidth, dstHeight, srcWidth, srcHeight;

    static void Rows(void* ctx, int first, int end) {
        const ScaleJob& j = *static_cast<const ScaleJob*>(ctx);
        for (int y = first; y < end; ++y)
            j.fn(j.dst + y * j.dstRowBytes, y, j.dstWidth, j.dstHeight, j.src, j.srcRowBytes, j.srcWidth,
                 j.srcHeight);
    }
};

}  // namespace

extern "C" {

int SSE_Initialize(void) {
    if (!__builtin_cpu_supports("sse3")) return 0;
    zavconv::BuildTables();
    return 1;
}

int SSE_Initialize_WithMaxcores(int maxCores) {
    // The runtime's own maximum, taken before this function first lowers
    // it, so that a later call can raise the count again.
    static const int most = omp_get_max_threads();
    const int n = maxCores <= 0 ? 1 : maxCores;
    omp_set_num_threads(n < most ? n : most);
    return SSE_Initialize();
}

int SSE_QueryCoreCount(void) { return omp_get_max_threads(); }

void SSE_Frame(SSE_RowConverter fn, void* dst, int dstRowBytes, const void* src, int srcRowBytes, int width,
               int height) {
    RowJob j{fn, static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), dstRowBytes, srcRowBytes,
             width, false, nullptr};
    // A destination frame larger than the streaming threshold is written
    // around the caches where the converter has a streaming form. Whoever
    // reads such a frame next (the viewer's scaler or display, a writer)
    // would not find it in the cache anyway: by the time the last row is
    // written, the first rows are gone, and reading those from the top then
    // evicts the last ones before they are reached.
    if (static_cast<int64_t>(dstRowBytes) * height > ZAVCacheSize::StreamingThresholdBytes()) {
        if (const SSE_RowConverter s = zavconv::StreamingKernel(fn)) {
            j.fn = s;
            j.streaming = true;
        }
    }
    // Runs of rows go to the converter's form for them where it has one
    // (its constants made once a run, not once a row).
    j.rows = zavconv::RowsKernel(fn, j.streaming);
    FramePool::Rows(height, &RowJob::Rows, &j);
}

void SSE_Frame_HalfRes(SSE_RowConverter fn, void* dst, int dstRowBytes, const void* src, int srcRowBytes,
                       int width, int height) {
    SSE_Frame(fn, dst, dstRowBytes, src, srcRowBytes * 2, width, height / 2);
}

void SSE_Frame_Scale(SSE_RowScaler fn, void* dst, int dstRowBytes, int dstWidth, int dstHeight, const void* src,
                     int srcRowBytes, int srcWidth, int srcHeight) {
    ScaleJob j{fn, static_cast<uint8_t*>(dst), src, dstRowBytes, srcRowBytes, dstWidth, dstHeight,
               srcWidth, srcHeight};
    FramePool::Rows(dstHeight, &ScaleJob::Rows, &j);
}

}  // extern "C"
