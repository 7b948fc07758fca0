// Copies count elements between two strided layouts (the movie modules use
// it to pull fields out of sample tables).
#pragma once

#include <cstddef>
#include <cstdint>

void CopyStrided(void* destination, const void* source, size_t elementSize, size_t count,
                 ptrdiff_t destinationStride, ptrdiff_t sourceStride);
