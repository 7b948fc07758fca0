// The frame runners and the process-wide set-up: a frame's rows are split
// into one contiguous band per OpenMP thread (the last thread takes the
// remainder) so that each thread's rows stay in its cache.
#include "media/processing/converters/ConverterTables.h"
#include "media/processing/converters/PixelConverters.h"

#include <omp.h>

#include <cstddef>
#include <cstdint>

namespace {

// First and end row of this thread's band of `height` rows.
void band(int height, int& first, int& end) {
    const int t = omp_get_thread_num(), n = omp_get_num_threads();
    const int chunk = height / n;
    first = t * chunk;
    end = t == n - 1 ? height : (t + 1) * chunk;
}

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
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
#pragma omp parallel
    {
        int first, end;
        band(height, first, end);
        for (int r = first; r < end; ++r)
            fn(d + static_cast<ptrdiff_t>(r) * dstRowBytes, s + static_cast<ptrdiff_t>(r) * srcRowBytes, width);
    }
}

void SSE_Frame_HalfRes(SSE_RowConverter fn, void* dst, int dstRowBytes, const void* src, int srcRowBytes,
                       int width, int height) {
    SSE_Frame(fn, dst, dstRowBytes, src, srcRowBytes * 2, width, height / 2);
}

void SSE_Frame_Scale(SSE_RowScaler fn, void* dst, int dstRowBytes, int dstWidth, int dstHeight, const void* src,
                     int srcRowBytes, int srcWidth, int srcHeight) {
    uint8_t* d = static_cast<uint8_t*>(dst);
#pragma omp parallel
    {
        int first, end;
        band(dstHeight, first, end);
        for (int y = first; y < end; ++y)
            fn(d + static_cast<ptrdiff_t>(y) * dstRowBytes, y, dstWidth, dstHeight, src, srcRowBytes, srcWidth,
               srcHeight);
    }
}

}  // extern "C"
