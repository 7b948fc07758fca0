// One cache block of the unbuffered file module: 256 sectors of aligned
// memory, the file offset it mirrors, how many of its bytes are valid, and
// a use stamp that orders the blocks for reuse and marks a block that must
// be written back (-1: clean).
#pragma once

#include "media/core/RynBuffer.h"

#include <cstdint>

class RynBufferIo : public RynBuffer {
public:
    static constexpr uint32_t kSectorsPerBlock = 256;

    explicit RynBufferIo(uint32_t sectorSize);

    int64_t stamp;
    uint32_t sectorSize;
    uint32_t sectorsPerBlock;
    uint32_t blockSize;
    int64_t offset;
    uint32_t valid;
    // Bytes from the offset that hold written data to be written back (a
    // write-back covers them, rounded up to whole sectors, and no more).
    uint32_t dirty;

    // True when the block holds the byte at the position.
    bool Holds(int64_t position) const
    {
        return offset >= 0 && position >= offset && position < offset + static_cast<int64_t>(valid);
    }
    // Forget the contents (nothing to write back).
    void Empty()
    {
        offset = -1;
        valid = 0;
        dirty = 0;
        stamp = -1;
    }
};
