// DiskFile: POSIX file I/O for the disk tester, with honest cache bypass.
#include "benchtool/core/DiskFile.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
// Memory alignment the frame buffers are expected to have; open() compares it with what the file
// system asks of direct I/O. It must agree with the 4096 that DiskTester::prepareBuffers() passes
// to allocate(), or the check would accept an alignment the buffers lack.
constexpr uint32_t kBufferAlignment = 4096; // the tester's buffers
} // namespace

DiskFile::~DiskFile()
{
    close();
}

uint64_t DiskFile::nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Rounds to the nearest microsecond: 1,499 ns gives 1 and 1,500 ns gives 2. An end at or before
// the start gives 1, so a caller can divide by the result, and spans too long for 32 bits stay at
// 0xFFFFFFFF.
uint32_t DiskFile::spanMicroseconds(uint64_t startNs, uint64_t endNs)
{
    // The order is tested first because the unsigned subtraction would otherwise wrap to a huge
    // span.
    const uint64_t us = endNs > startNs ? (endNs - startNs + 500) / 1000 : 0;
    return us < 1 ? 1u : (us > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(us));
}

bool DiskFile::create(const QString &path, bool unbuffered, uint32_t transferBytes)
{
    return open(path, O_RDWR | O_CREAT | O_TRUNC, unbuffered, transferBytes);
}

bool DiskFile::openForRead(const QString &path, bool unbuffered, uint32_t transferBytes)
{
    if (!open(path, O_RDONLY, unbuffered, transferBytes))
        return false;
    // As fio's synchronous engine opens a file to read: pages of it still in
    // the cache would have to be written back and dropped before each direct
    // read of their range, and the reads go from start to end.
    if (unbuffered)
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
    // A length of 0 means up to the end of the file. The advice is only a hint for reading ahead,
    // so its result is not checked.
    posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool DiskFile::open(const QString &path, int flags, bool unbuffered, uint32_t transferBytes)
{
    // One object serves many files in turn; without this the previous descriptor would leak.
    close();
    // The alignment check below takes a non-empty m_error as its sign of failure, so an old
    // message has to go first.
    m_error.clear();
    const QByteArray name = QFile::encodeName(path);
    // The mode 0644 counts only when O_CREAT makes a new file, and the umask still applies to it.
    // O_CLOEXEC keeps the descriptor from passing to a program started by exec.
    m_fd = ::open(name.constData(), flags | O_CLOEXEC | (unbuffered ? O_DIRECT : 0), 0644);
    if (m_fd < 0) {
        // Saved at once, since building the message or logging it may change errno.
        const int err = errno;
        if (unbuffered && err == EINVAL) {
            m_error = QStringLiteral("This file system cannot bypass its cache (unbuffered I/O is not supported) "
                                     "for %1; turn off unbuffered testing or choose another disk.")
                          .arg(path);
        } else {
            m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(err)));
        }
        qCritical() << "open err=" << err << path;
        return false;
    }
    if (unbuffered) {
        // A file system kept in memory has no disk behind its cache; newer
        // kernels accept O_DIRECT there, but the figure would be the memory's.
        struct statfs fs;
        // If fstatfs fails the file is let through: only a positive match with a memory file
        // system refuses it.
        if (fstatfs(m_fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC)) {
            m_error = QStringLiteral("This file system cannot bypass its cache (unbuffered I/O is not supported): "
                                     "%1 is kept in memory, there is no disk to measure.")
                          .arg(path);
            qCritical() << m_error;
            close();
            return false;
        }
        // The alignment the file system asks of direct I/O, where it says.
        struct statx stx;
        std::memset(&stx, 0, sizeof stx);
        // The empty path with AT_EMPTY_PATH asks about the open descriptor itself. Where the
        // kernel or file system does not report STATX_DIOALIGN the check is skipped, and a
        // misaligned transfer can then still surface as EINVAL in writeFrame().
        if (statx(m_fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &stx) == 0 && (stx.stx_mask & STATX_DIOALIGN)) {
            // Zero is how the kernel says that this file takes no direct I/O at all.
            if (stx.stx_dio_offset_align == 0) {
                m_error = QStringLiteral("This file system cannot bypass its cache (unbuffered I/O is not "
                                         "supported) for %1.")
                              .arg(path);
            } else if (transferBytes % stx.stx_dio_offset_align != 0 || kBufferAlignment % stx.stx_dio_mem_align != 0) {
                // Transfers of 5,013,504 bytes pass an offset alignment of 4096 but fail one of
                // 65536, which leaves 32,768 bytes over.
                m_error = QStringLiteral("Unbuffered I/O on %1 needs %2-byte transfers and %3-byte aligned memory; "
                                         "the test uses %4-byte frames in %5-byte aligned buffers.")
                              .arg(path)
                              .arg(stx.stx_dio_offset_align)
                              .arg(stx.stx_dio_mem_align)
                              .arg(transferBytes)
                              .arg(kBufferAlignment);
            }
            if (!m_error.isEmpty()) {
                qCritical() << m_error;
                close();
                return false;
            }
        }
    }
    return true;
}

bool DiskFile::writeFrame(const void *data, uint32_t bytes)
{
    if (m_fd < 0) {
        qCritical() << "Invalid handle";
        m_error = QStringLiteral("no open file");
        return false;
    }
    // No loop completes a partial transfer: the time of a frame has to stand for all its bytes in
    // a single call, so a short count is a failure.
    const ssize_t n = ::write(m_fd, data, bytes);
    if (n < 0) {
        const int err = errno;
        qCritical() << "write_frame" << err;
        m_error = err == EINVAL ? QStringLiteral("The file system refused an unbuffered write (alignment).")
                                : QString::fromLocal8Bit(strerror(err));
        return false;
    }
    if (uint32_t(n) != bytes) {
        qCritical() << "Disk Write" << n << bytes;
        m_error = QStringLiteral("short write (%1 of %2 bytes); is the disk full?").arg(n).arg(bytes);
        return false;
    }
    return true;
}

bool DiskFile::readFrame(void *data, uint32_t bytes)
{
    if (m_fd < 0) {
        qCritical() << "Invalid handle";
        m_error = QStringLiteral("no open file");
        return false;
    }
    const ssize_t n = ::read(m_fd, data, bytes);
    if (n < 0) {
        const int err = errno;
        qCritical() << "read_frame" << err;
        m_error = QString::fromLocal8Bit(strerror(err));
        return false;
    }
    // At the end of the file read() returns 0 rather than an error, so a file shorter than
    // expected is caught here.
    if (uint32_t(n) != bytes) {
        qCritical() << "Disk Read" << n << bytes;
        m_error = QStringLiteral("short read (%1 of %2 bytes)").arg(n).arg(bytes);
        return false;
    }
    return true;
}

bool DiskFile::syncData()
{
    if (m_fd < 0 || fdatasync(m_fd) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

bool DiskFile::dropCache()
{
    if (m_fd < 0)
        return false;
    fdatasync(m_fd); // only clean pages can be dropped
    // posix_fadvise returns its error number directly instead of setting errno, hence the
    // comparison with 0.
    return posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
}

void DiskFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // The -1 makes a second close() harmless, the destructor's included. m_error is left
        // alone, because DiskTester also reads errorText() after closing.
        m_fd = -1;
    }
}
