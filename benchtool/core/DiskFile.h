// DiskFile: the disk tester's file handle over POSIX I/O. Unbuffered files use
// O_DIRECT; where the file system cannot bypass its cache, or needs an
// alignment the test's buffers do not have, opening says so plainly instead
// of silently measuring the page cache.
#pragma once

#include <cstdint>

#include <QString>

class DiskFile
{
public:
    DiskFile() = default;
    ~DiskFile();
    DiskFile(const DiskFile &) = delete;
    DiskFile &operator=(const DiskFile &) = delete;

    // Creates (truncating) a file for reading and writing.
    bool create(const QString &path, bool unbuffered, uint32_t transferBytes);
    // Opens an existing file for reading.
    bool openForRead(const QString &path, bool unbuffered, uint32_t transferBytes);

    bool isOpen() const { return m_fd >= 0; }
    // One system call each; false unless exactly `bytes` moved.
    bool writeFrame(const void *data, uint32_t bytes);
    bool readFrame(void *data, uint32_t bytes);
    // fdatasync: the data is on the disk when it returns.
    bool syncData();
    // Writes back and drops the file's cached pages, so that buffered reads
    // come from the disk.
    bool dropCache();
    void close();

    // Why the last operation failed, in words.
    const QString &errorText() const { return m_error; }

    // The monotonic clock in nanoseconds.
    static uint64_t nowNs();
    // A measured span in microseconds, never less than 1.
    static uint32_t spanMicroseconds(uint64_t startNs, uint64_t endNs);

private:
    bool open(const QString &path, int flags, bool unbuffered, uint32_t transferBytes);
    int m_fd = -1;
    QString m_error;
};
