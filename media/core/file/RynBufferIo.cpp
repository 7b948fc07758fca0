// The unbuffered module's cache block, sized to its block at creation.
#include "media/core/file/RynBufferIo.h"

RynBufferIo::RynBufferIo(uint32_t sector)
    : stamp(-1), sectorSize(sector), sectorsPerBlock(kSectorsPerBlock), blockSize(sector * kSectorsPerBlock),
      offset(-1), valid(0), dirty(0)
{
    Resize(blockSize);
}
