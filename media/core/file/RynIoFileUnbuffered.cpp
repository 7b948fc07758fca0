// Sector-aligned file I/O with two cache blocks for unaligned transfers.
#include "media/core/file/RynIoFileUnbuffered.h"

#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

RynIoFileUnbuffered::RynIoFileUnbuffered()
    : m_sector(kDefaultSector), m_blocks{nullptr, nullptr}, m_useCounter(0), m_position(0), m_logical(0), m_onDisk(0)
{
    SetName("RynIoFileUnbuffered");
}

RynIoFileUnbuffered::~RynIoFileUnbuffered()
{
    // The blocks are written back here; the file itself is closed (and its
    // close line sent) by the RynIoFile part.
    FinishBlocks();
}

int RynIoFileUnbuffered::Open()
{
    m_sector = kDefaultSector;
    m_onDisk = 0;
    m_file.SetType64(RynDataFile::kUnbuffered, 1);
    int status = RynIoFile::Open();
    // Direct transfers must meet the alignment the file system asks for.
    if (status == 0 && DirectAlignment() > m_sector)
        m_sector = DirectAlignment();
    return status;
}

int RynIoFileUnbuffered::Close()
{
    // Bytes held in the blocks that the file did not take are a file cut
    // short (a movie without its index): the caller hears of it.
    const bool finished = FinishBlocks();
    const int status = RynIoFile::Close();
    return finished ? status : kRynIoFailure;
}

bool RynIoFileUnbuffered::WriteBack()
{
    if (!m_file.GetBool(RynDataFile::kWrite) || !m_io.IsOpen())
        return true;
    const bool first = FlushBlock(0);
    return FlushBlock(1) && first;
}

bool RynIoFileUnbuffered::FinishBlocks()
{
    bool finished = true;
    if (m_file.GetBool(RynDataFile::kWrite) && m_io.IsOpen()) {
        finished = WriteBack();
        // Whole-sector writes reach past the data; cut the file back to it.
        if (!m_openPath.empty() && truncate(m_openPath.c_str(), m_logical) != 0) {
            Message("Close: %s: cannot set the file length\n", m_typeName);
            finished = false;
        }
    }
    delete m_blocks[0];
    delete m_blocks[1];
    m_blocks[0] = m_blocks[1] = nullptr;
    return finished;
}

RynBufferIo* RynIoFileUnbuffered::Block(int index)
{
    if (index < 0 || index > 1)
        return nullptr;
    if (!m_blocks[index]) {
        m_blocks[index] = new RynBufferIo(m_sector);
        if (!m_blocks[index]->data) {
            delete m_blocks[index];
            m_blocks[index] = nullptr;
        }
    }
    return m_blocks[index];
}

int RynIoFileUnbuffered::SeekTo(int64_t position)
{
    if (m_file.GetBool(RynDataFile::kRead) || m_file.GetBool(RynDataFile::kWrite))
        m_position = position;
    return 0;
}

int RynIoFileUnbuffered::Set(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return RynIoFile::Set(data);
    if (!m_io.IsOpen())
        return kRynIoFailure;
    const int64_t value = data->Get64(RynDataControl::kArgument);
    switch (data->Get64(RynDataControl::kCommand)) {
    case RynDataControl::kSeekFromStart:
        return SeekTo(value);
    case RynDataControl::kSeekFromCurrent:
        return SeekTo(m_position + value);
    case RynDataControl::kSeekFromEnd:
        return SeekTo(m_file.Get64(RynDataFile::kSize) - value);
    case RynDataControl::kTell:
        return data->SetType64(RynDataControl::kArgument, m_position);
    case RynDataControl::kSetLength:
        if (value < 0)
            return kRynIoFailure;
        m_logical = value;
        // Bytes cut that the file holds (also those of a transfer the disk
        // took only in part) are given back to the disk now: a writer
        // cutting a frame that did not fit on a full disk needs their room
        // for its index.
        if (!m_openPath.empty()) {
            int64_t created = 0, modified = 0, size = 0;
            if (!ZAVSucceeded(m_io.FileInfo(&created, &modified, &size)))
                return kRynIoFailure;
            if (value < size && truncate(m_openPath.c_str(), static_cast<off_t>(value)) != 0)
                return kRynIoFailure;
            m_onDisk = std::min(m_onDisk, value);
        }
        // Written bytes past the new end are not owed to the file any more.
        for (RynBufferIo* b : m_blocks) {
            if (!b || b->offset < 0)
                continue;
            if (b->offset >= value)
                b->Empty();
            else
                b->dirty = static_cast<uint32_t>(std::min<int64_t>(b->dirty, value - b->offset));
        }
        return kRynOk;
    default:
        return RynIoFile::Set(data);
    }
}

bool RynIoFileUnbuffered::FlushBlock(int index)
{
    RynBufferIo* b = (index == 0 || index == 1) ? m_blocks[index] : nullptr;
    if (!b || b->stamp == -1)
        return true;
    if (b->offset < 0) {
        b->stamp = -1;
        return true;
    }
    // Only the sectors that hold written bytes: past them the file may hold
    // data the block never saw (a frame written straight after it).
    const uint32_t n = std::min(b->blockSize, (b->dirty + m_sector - 1) / m_sector * m_sector);
    if (n != 0) {
        // Bytes the file did not take stay owed (a later write-back tries
        // again, and says so), unless the file is cut before them.
        if (!ZAVSucceeded(m_io.Seek(b->offset, 0)) || m_io.Write(b->data, n) != n)
            return false;
        m_onDisk = std::max<int64_t>(m_onDisk, b->offset + n);
    }
    b->stamp = -1;
    b->dirty = 0;
    return true;
}

bool RynIoFileUnbuffered::FillBlock(int64_t position, int index, bool whole)
{
    RynBufferIo* b = (index == 0 || index == 1) ? m_blocks[index] : nullptr;
    if (!b || position < 0)
        return false;
    // A block filled for writing starts at the sector of the position, so
    // it reaches back over no earlier data (the frame before a file's
    // trailing samples); one for reading at a whole block.
    const int64_t offset = whole ? position - position % m_sector : position - position % b->blockSize;
    // The other block must not hold any of these bytes: written back first,
    // then forgotten, so that neither block goes stale.
    if (RynBufferIo* other = m_blocks[1 - index]) {
        if (other->offset >= 0 && other->offset < offset + static_cast<int64_t>(b->blockSize) &&
            offset < other->offset + static_cast<int64_t>(other->blockSize)) {
            if (!FlushBlock(1 - index))
                return false;
            other->Empty();
        }
    }
    uint32_t got = 0;
    // Past the data the file holds there is nothing to read.
    if (!whole || offset < m_onDisk) {
        if (!ZAVSucceeded(m_io.Seek(offset, 0)))
            return false;
        got = m_io.Read(b->data, b->blockSize);
    }
    // What the file does not hold is zero, never stale memory that a later
    // write-back would put into the file.
    if (got < b->blockSize)
        memset(b->data + got, 0, b->blockSize - got);
    b->offset = offset;
    b->valid = whole ? b->blockSize : got;
    b->dirty = 0;
    return true;
}

int RynIoFileUnbuffered::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataBuffer"))
        return kRynNotSupported;
    const int64_t size = m_file.Get64(RynDataFile::kSize);
    if (!m_io.IsOpen() || m_position >= size)
        return kRynIoFailure;
    uint8_t* address = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(data->Get64(RynDataBuffer::kData)));
    uint32_t remaining = static_cast<uint32_t>(data->Get64(RynDataBuffer::kSize));
    if (!address)
        return kRynIoFailure;
    uint32_t delivered = 0;

    bool complete = false;
    if (reinterpret_cast<uintptr_t>(address) % m_sector == 0 && m_position % m_sector == 0) {
        const uint32_t m = remaining - remaining % m_sector;
        // Blocks waiting to be written back go first, so the file is current.
        const bool flushed = !m_file.GetBool(RynDataFile::kWrite) || (FlushBlock(0) && FlushBlock(1));
        if (m > 0 && flushed && ZAVSucceeded(m_io.Seek(m_position, 0))) {
            const uint32_t got = m_io.Read(address, m);
            m_position += got;
            delivered += got;
            address += got;
            remaining -= got;
        }
        complete = remaining == 0 || m_position >= size;
    }

    while (!complete && remaining > 0 && m_position < size) {
        int holder = -1;
        for (int i = 0; i < 2; ++i) {
            RynBufferIo* b = Block(i);
            if (b && b->Holds(m_position)) {
                holder = i;
                break;
            }
        }
        if (holder < 0) {
            RynBufferIo* b0 = Block(0);
            RynBufferIo* b1 = Block(1);
            if (!b0 || !b1)
                break;
            holder = b1->stamp < b0->stamp ? 1 : 0;
            if (!FillBlock(m_position, holder, false) || !m_blocks[holder]->Holds(m_position))
                break;
        }
        RynBufferIo* b = m_blocks[holder];
        const int64_t inBlock = b->offset + b->valid - m_position;
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(inBlock, remaining));
        memcpy(address, b->data + (m_position - b->offset), n);
        b->stamp = ++m_useCounter;
        m_position += n;
        delivered += n;
        address += n;
        remaining -= n;
    }

    data->SetType64(RynDataBuffer::kTransferred, delivered);
    if (m_position > m_logical)
        m_logical = m_position;
    return delivered > 0 ? kRynOk : kRynIoFailure;
}

int RynIoFileUnbuffered::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataBuffer"))
        return kRynNotSupported;
    if (!m_io.IsOpen())
        return kRynIoFailure;
    const uint8_t* address = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(data->Get64(RynDataBuffer::kData)));
    uint32_t remaining = static_cast<uint32_t>(data->Get64(RynDataBuffer::kSize));
    if (!address)
        return kRynIoFailure;
    uint32_t accepted = 0;

    if (reinterpret_cast<uintptr_t>(address) % m_sector == 0 && m_position % m_sector == 0) {
        const uint32_t m = remaining - remaining % m_sector;
        if (m > 0) {
            if (!FlushBlock(0) || !FlushBlock(1))
                return kRynIoFailure;
            // Blocks over the bytes about to be written would go stale.
            for (RynBufferIo* b : m_blocks) {
                if (b && b->offset >= 0 && b->offset < m_position + m &&
                    m_position < b->offset + static_cast<int64_t>(b->blockSize))
                    b->Empty();
            }
            if (!ZAVSucceeded(m_io.Seek(m_position, 0)) || m_io.Write(address, m) < m)
                return kRynIoFailure;
            m_position += m;
            m_onDisk = std::max(m_onDisk, m_position);
            accepted += m;
            address += m;
            remaining -= m;
        }
    }

    while (remaining > 0) {
        int holder = -1;
        for (int i = 0; i < 2; ++i) {
            RynBufferIo* b = Block(i);
            if (b && b->Holds(m_position)) {
                holder = i;
                break;
            }
        }
        if (holder < 0) {
            RynBufferIo* b0 = Block(0);
            RynBufferIo* b1 = Block(1);
            if (!b0 || !b1)
                break;
            holder = b1->stamp < b0->stamp ? 1 : 0;
            if (!FlushBlock(holder))
                return kRynIoFailure;
            if (!FillBlock(m_position, holder, true))
                break;
        }
        RynBufferIo* b = m_blocks[holder];
        const int64_t room = b->offset + b->valid - m_position;
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(room, remaining));
        memcpy(b->data + (m_position - b->offset), address, n);
        b->dirty = std::max(b->dirty, static_cast<uint32_t>(m_position - b->offset) + n);
        b->stamp = ++m_useCounter;
        m_position += n;
        accepted += n;
        address += n;
        remaining -= n;
    }

    data->SetType64(RynDataBuffer::kTransferred, accepted);
    if (m_position > m_logical)
        m_logical = m_position;
    return accepted > 0 ? kRynOk : kRynIoFailure;
}
