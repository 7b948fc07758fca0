#include "media/core/CopyStrided.h"

#include <cstring>

void CopyStrided(void* destination, const void* source, size_t elementSize, size_t count,
                 ptrdiff_t destinationStride, ptrdiff_t sourceStride)
{
    if (!destination || !source)
        return;
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < count; ++i) {
        switch (elementSize) {
        case 1: case 2: case 3: case 4: case 8:
            memcpy(d, s, elementSize);
            break;
        default:
            for (size_t b = 0; b < elementSize; ++b)
                d[b] = s[b];
            break;
        }
        d += destinationStride;
        s += sourceStride;
    }
}
