#include "media/core/CopyStrided.h"

#include <cstring>

namespace {

// One loop per element size: a fixed-size copy is a few moves, where a call
// of memcpy per element (a sound track's 6-byte stereo sample, 12,800 of them
// a frame) cost more than the bytes.
template <size_t N>
void CopyElements(uint8_t* d, const uint8_t* s, size_t count, ptrdiff_t destinationStride, ptrdiff_t sourceStride)
{
    for (size_t i = 0; i < count; ++i, d += destinationStride, s += sourceStride)
        memcpy(d, s, N);
}

}  // namespace

void CopyStrided(void* destination, const void* source, size_t elementSize, size_t count,
                 ptrdiff_t destinationStride, ptrdiff_t sourceStride)
{
    if (!destination || !source)
        return;
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    switch (elementSize) {
    case 1: return CopyElements<1>(d, s, count, destinationStride, sourceStride);
    case 2: return CopyElements<2>(d, s, count, destinationStride, sourceStride);
    case 3: return CopyElements<3>(d, s, count, destinationStride, sourceStride);
    case 4: return CopyElements<4>(d, s, count, destinationStride, sourceStride);
    case 6: return CopyElements<6>(d, s, count, destinationStride, sourceStride);
    case 8: return CopyElements<8>(d, s, count, destinationStride, sourceStride);
    default:
        for (size_t i = 0; i < count; ++i, d += destinationStride, s += sourceStride)
            memcpy(d, s, elementSize);
    }
}
