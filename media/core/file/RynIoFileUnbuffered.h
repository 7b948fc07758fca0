// The file I/O module for unbuffered transfers: the file is opened without
// the system cache, so transfers must cover whole sectors at sector-aligned
// memory and file positions. The module keeps its own file position and
// two cache blocks of 256 sectors through which it serves the unaligned
// heads and tails (file headers); aligned frame-sized transfers go straight
// between the caller's memory and the file.
//
// The sector size is the direct-I/O alignment the file system reports at
// open (512 bytes at least). Where the file system refuses direct I/O the
// file is buffered and the same block logic runs with 512-byte sectors.
#pragma once

#include "media/core/file/RynBufferIo.h"
#include "media/core/file/RynIoFile.h"

class RynIoFileUnbuffered : public RynIoFile {
public:
    static constexpr uint32_t kDefaultSector = 512;

    RynIoFileUnbuffered();
    ~RynIoFileUnbuffered() override;

    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    virtual int SeekTo(int64_t position);
    virtual bool FlushBlock(int index);
    virtual bool FillBlock(int64_t position, int index, bool whole);

    // Writes the blocks' written bytes to the file now (a writer finishing
    // its file learns here whether the disk took its last bytes); false
    // when the file took them not.
    bool WriteBack();

    uint32_t SectorSize() const { return m_sector; }
    int64_t Position() const { return m_position; }
    int64_t LogicalLength() const { return m_logical; }

private:
    RynBufferIo* Block(int index);   // created on first use; null when memory is short
    bool FinishBlocks();              // write back, cut the file, free the blocks; false when the file refused

    uint32_t m_sector;
    RynBufferIo* m_blocks[2];
    int64_t m_useCounter;
    int64_t m_position;
    int64_t m_logical;
    // The end of what the file holds on disk (opened truncated, so every
    // byte of it came through this module).
    int64_t m_onDisk;
};
