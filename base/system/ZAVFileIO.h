// A file object over a system file descriptor with status answers, used by
// the media framework's readers and writers, including unbuffered capture to
// disk; and the free-disk-space query of the capture setup.
#pragma once

#include <cstdint>

#include "base/system/ZAVStatus.h"

class ZAVFileIO {
 public:
  // Open flags; a combination ORs the creation rules of its bits.
  enum : uint32_t {
    kCreateAlways = 0x01,
    kCreateNew = 0x02,
    kTruncateExisting = 0x04,
    kRead = 0x08,
    kWrite = 0x10,
    kReadWrite = 0x20,
  };
  // Open properties.
  enum : uint32_t {
    // No system buffering: buffer address, byte count and file position must
    // be aligned to the file system's direct-I/O block (see GetDirectAlignment).
    kNoBuffering = 0x02,
  };
  // Disk-space units.
  enum { kUnitBytes = 0, kUnitKiB = 1, kUnitMiB = 2, kUnitGiB = 3 };

  ZAVFileIO() = default;
  virtual ~ZAVFileIO();
  ZAVFileIO(const ZAVFileIO&) = delete;
  ZAVFileIO& operator=(const ZAVFileIO&) = delete;

  // Readers share the file with other readers; any opener with write access
  // has it to itself (a conflicting open answers -2).
  ZAVStatus Open(const wchar_t* path, uint32_t flags, uint32_t properties);
  ZAVStatus Close();
  bool IsOpen() const { return m_fd >= 0; }
  uint32_t Read(void* buffer, uint32_t count);
  // Reads `count` bytes at file offset `position` without moving the file
  // position, as parts of `partBytes` all in flight at once (a disk serves
  // several unbuffered requests far faster than one after another; a
  // buffered file reads them in turn). Answers the bytes read from the
  // start of the range, up to the first part that came back short.
  uint32_t ReadAt(int64_t position, void* buffer, uint32_t count, uint32_t partBytes);
  uint32_t Write(const void* buffer, uint32_t count);
  // Puts the file's data (and the size and blocks needed to read it back) on
  // the disk (fdatasync); false when the disk did not take it. Another thread
  // may run it while this one writes: a writer keeping its index on disk
  // waits for the disk there, not on its own thread.
  bool SyncData();
  // Gives the bytes [offset, offset + length) blocks of their own on the disk
  // now (fallocate; the file grows to cover them), so that writing there later
  // cannot meet a full disk. kAllocated, kNoSpace when the disk has not the
  // room (or refused for another reason), kAllocateUnsupported where the file
  // system cannot do it (the caller writes the bytes instead).
  enum AllocateResult { kAllocated = 0, kNoSpace = 1, kAllocateUnsupported = 2 };
  AllocateResult Allocate(int64_t offset, int64_t length);
  // origin 0 start, 1 current, 2 end; another origin answers -11.
  ZAVStatus Seek(int64_t distance, int32_t origin);
  int64_t Tell();
  // Times in whole seconds since 1970-01-01 UTC, size in bytes.
  ZAVStatus FileInfo(int64_t* creationTime, int64_t* lastWriteTime, int64_t* size);
  // Alignment an unbuffered transfer needs (0 when the file is buffered).
  uint32_t GetDirectAlignment() const { return m_directAlignment; }

  static ZAVStatus Delete(const char* path);
  // Free (available to the caller) and total bytes of the volume holding the
  // folder, divided by the unit; false when the query fails.
  static bool QueryDiskSpace(const char* folder, double* freeSpace, double* totalSpace, int unit);

 private:
  bool DirectTransferAligned(const void* buffer, uint32_t count, const char* operation);

  int m_fd = -1;
  uint64_t m_aio = 0;  // the asynchronous I/O context of ReadAt (0 before its first use)
  uint32_t m_directAlignment = 0;
};
