// The file I/O module a parser moves its bytes through (its link 1): opens
// the file named by a RynDataFile, runs seek, tell and size commands given
// as RynDataControl objects, and moves bytes between the file and the
// buffers of RynDataBuffer objects.
//
// With the file data's unbuffered flag the file is opened with O_DIRECT;
// where the file system refuses direct I/O (tmpfs, some network file
// systems) it is opened buffered instead and the caller's block logic runs
// unchanged over it.
//
// A file opened for reading may also get direct reads beside its buffered
// descriptor (OpenDirectReads): a parser reads its headers and small samples
// through the system cache as ever, and large frames straight from the disk
// into aligned frame memory (ReadDirect), so that no CPU copies them out of
// the page cache.
#pragma once

#include "base/system/ZAVFileIO.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/RynIo.h"

#include <string>

class RynIoFile : public RynIo {
public:
    static constexpr unsigned kMaxPath = 4096;   // paths this long or longer are refused

    RynIoFile();
    ~RynIoFile() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    bool IsFileOpen() const { return m_io.IsOpen(); }
    // Direct (O_DIRECT) transfers are in use, and the alignment they need.
    bool IsDirect() const { return m_io.GetDirectAlignment() != 0; }
    uint32_t DirectAlignment() const { return m_io.GetDirectAlignment(); }

    // Opens a second, unbuffered descriptor of the file opened for reading.
    // False, with one line in the log per file system, where unbuffered
    // reads are not to be had: the file system refuses them, or keeps its
    // files in memory (tmpfs, ramfs: a read there is a copy either way).
    bool OpenDirectReads();
    // The alignment of file position, length and memory that ReadDirect
    // needs; 0 when the file has no direct reads.
    uint32_t DirectReadAlignment() const { return m_direct.GetDirectAlignment(); }
    // Reads `length` bytes at file offset `position` into `buffer` without
    // the system cache; all three aligned to DirectReadAlignment. Answers
    // the bytes read: fewer at the end of the file, 0 when the read failed.
    // Leaves the buffered file position as it was.
    uint32_t ReadDirect(int64_t position, void* buffer, uint32_t length);

    // Puts what was written on the disk (fdatasync). Another thread may run
    // it beside this module's own transfers (RynIndexKeeper does); false
    // when the file is not open or the disk refused.
    bool SyncData();
    // Gives the file's bytes [offset, offset + length) blocks on the disk now
    // (see ZAVFileIO::Allocate): a writer's reserve that it fills later, when
    // the disk may be full, must not need new blocks then.
    ZAVFileIO::AllocateResult Allocate(int64_t offset, int64_t length);

protected:
    int RunCommand(RynData* control);
    // Opens the file object; a seam so that tests can stand for a file
    // system that refuses direct I/O.
    virtual ZAVStatus OpenFileObject(const wchar_t* path, uint32_t flags, uint32_t properties);

    RynDataFile m_file;
    ZAVFileIO m_io;
    ZAVFileIO m_direct;       // the unbuffered descriptor of OpenDirectReads
    std::string m_openPath;   // the path as opened (UTF-8), empty when closed
    bool m_deletable;         // this module created or opened the file since its last close
};
