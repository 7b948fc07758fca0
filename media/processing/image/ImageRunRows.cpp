// RunRows: one contiguous band of lines per OpenMP thread, each line
// written by exactly one thread, so no other synchronisation is needed.
#include "media/processing/image/ImageRoutines.h"

#include <omp.h>

#include <cstddef>

void RunRows(LineRoutine fn, uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int count,
             int height)
{
    if (!fn || !dst || !src || height <= 0)
        return;
#pragma omp parallel
    {
        const int n = omp_get_num_threads();
        const int t = omp_get_thread_num();
        const int band = height / n;
        const int first = t * band;
        const int end = (t == n - 1) ? height : first + band;
        for (int y = first; y < end; ++y)
            fn(dst + static_cast<ptrdiff_t>(y) * dstLineBytes, src + static_cast<ptrdiff_t>(y) * srcLineBytes,
               count);
    }
}
