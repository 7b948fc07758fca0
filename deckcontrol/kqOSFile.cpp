// Files over POSIX descriptors with the library's calling conventions.
#include "deckcontrol/kqOSFile.h"

#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqOSMemory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Failures are reported only for real errors, as the library always did.
bool reportable(int error)
{
    // The unsigned cast also filters out negative values, as -1 becomes 0xFFFFFFFF.
    return error != 0 && static_cast<uint32_t>(error) < 0x80000000u && error != 997;
}

bool validHandle(kqHandle h)
{
    // The upper bound makes the later casts of a handle to int lossless.
    return h != KQ_INVALID_HANDLE && h >= 0 && h <= INT_MAX;
}

} // namespace

// Translates access and disposition into open flags. shareMode appears only in the failure message
// and has no effect on the open. Failures are logged and answered with KQ_INVALID_HANDLE.
kqHandle kqOSCreateFile(const char* name, uint32_t access, uint32_t shareMode, void* /*security*/,
                        uint32_t disposition, uint32_t flagsAndAttributes, kqHandle /*templateFile*/)
{
    int flags = O_CLOEXEC;
    bool rd = (access & KQ_GENERIC_READ) != 0;
    bool wr = (access & KQ_GENERIC_WRITE) != 0;
    flags |= (rd && wr) ? O_RDWR : (wr ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case KQ_CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case KQ_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case KQ_OPEN_EXISTING: break;
    case KQ_OPEN_ALWAYS: flags |= O_CREAT; break;
    case KQ_TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    // -1 marks an unknown disposition; it is tested before open, and the failure is then reported
    // as EINVAL, as for an empty name.
    default: flags = -1; break;
    }
    int fd = -1;
    int error = EINVAL;
    if (name && *name && flags != -1) {
        mode_t mode = (flagsAndAttributes & KQ_FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
        fd = ::open(name, flags, mode);
        // Saved at once, because later calls may change errno.
        error = errno;
        if (fd >= 0) {
            struct stat st;
            // open accepts a directory for reading, so it is recognised here and turned into a
            // failure.
            if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                ::close(fd);
                fd = -1;
                error = EISDIR;
            }
        }
    }
    if (fd < 0) {
        kqLog("kqOSCreateFile(%s,0x%08X,0x%08X,0x%08X,0x%08X)-FAIL=0x%08X(%d) ", name ? name : "(null)",
              access, shareMode, disposition, flagsAndAttributes, error, error);
        return KQ_INVALID_HANDLE;
    }
    return fd;
}

// Reads on until count bytes have arrived or the file ends. The end of the file is a success: with
// 10 bytes left and 100 asked for, the answer is 1 and bytesRead is 10. After an error the answer
// is 0, and bytesRead holds what came before it.
int32_t kqOSReadFile(kqHandle handle, void* buffer, uint32_t count, uint32_t* bytesRead, void* /*overlapped*/)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!validHandle(handle) || count == 0xFFFFFFFFu) {
        kqLog("kqOSReadFile(INVALID_HANDLE_VALUE) ");
        return 0;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(static_cast<int>(handle), static_cast<char*>(buffer) + done, count - done);
        // A signal interrupted the call before any data was transferred, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            if (reportable(error))
                kqLog("kqOSReadFile(%d %d)-FAIL=0x%08X(%d) ", static_cast<int>(handle), count, error, error);
            if (bytesRead)
                *bytesRead = static_cast<uint32_t>(done);
            return 0;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (bytesRead)
        *bytesRead = static_cast<uint32_t>(done);
    return 1;
}

int32_t kqOSWriteFile(kqHandle handle, const void* buffer, uint32_t count, uint32_t* bytesWritten,
                      void* /*overlapped*/)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!validHandle(handle)) {
        kqLog("kqOSWriteFile(INVALID_HANDLE_VALUE) ");
        return 0;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(static_cast<int>(handle), static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as EIO; carrying on would loop without progress.
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            if (reportable(error)) {
                char text[128];
                std::snprintf(text, sizeof text, "kqOSWriteFile(%d %d)-FAIL=0x%08X(%d) ", static_cast<int>(handle),
                              count, error, error);
                // The top two bits of this code are set, so the message is logged with the highest
                // severity.
                kqLogCode(0xC0000000u, nullptr, 0, "ERROR(kqFile): %s\n", text);
            }
            if (bytesWritten)
                *bytesWritten = static_cast<uint32_t>(done);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    if (bytesWritten)
        *bytesWritten = static_cast<uint32_t>(done);
    return 1;
}

int32_t kqOSCloseFile(kqHandle handle)
{
    if (!validHandle(handle))
        return 0;
    // Not repeated on failure: on Linux the descriptor is normally released already, and a second
    // close could hit one that another thread has just opened.
    if (::close(static_cast<int>(handle)) == 0)
        return 1;
    int error = errno;
    if (reportable(error))
        kqLog("kqOSCloseFile(%d)-FAIL=0x%08X(%d) ", static_cast<int>(handle), error, error);
    return 0;
}

// Cuts or extends the file at the current position, so callers seek or write to the intended end
// first.
int32_t kqOSSetEndOfFile(kqHandle handle)
{
    int error = EBADF;
    if (validHandle(handle)) {
        off_t pos = ::lseek(static_cast<int>(handle), 0, SEEK_CUR);
        if (pos >= 0 && ::ftruncate(static_cast<int>(handle), pos) == 0)
            return 1;
        error = errno;
    }
    if (reportable(error))
        kqLog("kqOSSetEndOfFile(%d)-FAIL=0x%08X(%d) ", static_cast<int>(handle), error, error);
    return 0;
}

uint32_t kqOSSeekFile(kqHandle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method)
{
    if (!validHandle(handle))
        return 0xFFFFFFFFu;
    // With distanceHigh the two halves form one signed 64-bit distance: high 1 and low 0 is
    // 4294967296, high -1 and low -16 is -16. Without it the low half alone is signed.
    int64_t distance = distanceHigh
        ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                               static_cast<uint32_t>(distanceLow))
        : static_cast<int64_t>(distanceLow);
    int whence = method == KQ_FILE_CURRENT ? SEEK_CUR : method == KQ_FILE_END ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(static_cast<int>(handle), static_cast<off_t>(distance), whence);
    if (pos < 0)
        return 0xFFFFFFFFu;
    // The position is split the same way: 4294967301 gives high 1 and the answer 5.
    if (distanceHigh)
        *distanceHigh = static_cast<int32_t>(static_cast<uint64_t>(pos) >> 32);
    return static_cast<uint32_t>(pos);
}

// Answers the low 32 bits. 0 stands for an empty file as well as a failure, and on failure
// sizeHigh is left untouched.
uint32_t kqOSGetFileSize(kqHandle handle, uint32_t* sizeHigh)
{
    struct stat st;
    if (!validHandle(handle) || fstat(static_cast<int>(handle), &st) != 0)
        return 0;
    if (sizeHigh)
        *sizeHigh = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) >> 32);
    return static_cast<uint32_t>(st.st_size);
}

int32_t kqOSDeleteFile(const char* name)
{
    return name && ::unlink(name) == 0 ? 1 : 0;
}

int32_t kqOSCopyFile(const char* existingName, const char* newName, int32_t failIfExists)
{
    if (!existingName || !newName)
        return 0;
    // The source is opened and checked before the target, so a missing source does not truncate an
    // existing target.
    int in = ::open(existingName, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 0;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return 0;
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // The new file takes over the source's permission bits, less those the process's umask
    // removes.
    int out = ::open(newName, flags, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return 0;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ssize_t off = 0;
        // write may take only part of the block, so the rest is offered again from off.
        while (off < n) {
            ssize_t w = ::write(out, buffer + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // Some file systems report a failed write only on close, so its result counts too.
    if (::close(out) != 0)
        ok = false;
    return ok ? 1 : 0;
}

// Answers 0 for success and -1 for failure, unlike the delete and copy functions, which answer 1
// and 0.
int32_t kqOSRenameFile(const char* oldName, const char* newName)
{
    if (!oldName || !newName)
        return -1;
    // The name must not replace an existing file.
    if (::renameat2(AT_FDCWD, oldName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors suggest that the no-replace rename is unsupported; others, such as an
    // existing target, are final. link also fails on an existing name, so the fallback keeps the
    // same rule.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without the no-replace rename: link, then unlink.
    if (::link(oldName, newName) != 0)
        return -1;
    ::unlink(oldName);
    return 0;
}

// Answers 0 or an errno value, so an existing directory gives EEXIST. Parent folders are not
// created. Trailing slashes are removed, but "/" itself is kept.
int32_t kqOSCreateDirectory(const char* path)
{
    if (!path || !*path)
        return ENOENT;
    std::string p(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (::mkdir(p.c_str(), 0777) == 0)
        return 0;
    return errno;
}

bool kqOSFileExists(const char* name)
{
    if (!name || !*name)
        return false;
    char copy[KQ_MAX_PATH];
    std::snprintf(copy, sizeof copy, "%s", name);
    // A numbered piece of a split media file (.mxf-2) exists when its first
    // piece does.
    char* dot = std::strrchr(copy, '.');
    // The dot counts only after the last slash, in the file name itself. "clip.mxf-2" is cut to
    // "clip.mxf" before the test, and the suffix matches in upper or lower case.
    char* slash = std::strrchr(copy, '/');
    if (dot && (!slash || dot > slash) && strncasecmp(dot, ".mxf-", 5) == 0)
        dot[4] = 0;
    struct stat st;
    return ::stat(copy, &st) == 0;
}

namespace {

bool isReadOnlyMode(mode_t m)
{
    return (m & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// Judges by file type and write bits alone, not by whether this process may write. Directories and
// other non-regular files count as protected, a missing file does not.
bool kqOSIsProtected(const char* name)
{
    struct stat st;
    if (!name || ::stat(name, &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode);
}

// Answers 0 when the file is missing or already in the wanted state. Switching on clears all write
// bits, switching off gives back only the owner's: 0664 becomes 0444 and then 0644.
int32_t kqOSSetReadOnly(const char* name, bool on)
{
    struct stat st;
    if (!name || ::stat(name, &st) != 0)
        return 0;
    bool isProtected = S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode);
    if (on) {
        if (isProtected)
            return 0;
        ::chmod(name, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
        return 1;
    }
    if (!isProtected)
        return 0;
    if (S_ISREG(st.st_mode))
        ::chmod(name, (st.st_mode | S_IWUSR) & 07777);
    return 1;
}

// Overwrites an existing target in place, so the file keeps its identity and permissions. A
// missing target is not created.
void kqOSCopyFileContents(const char* target, const char* source)
{
    kqHandle out = kqOSCreateFile(target, KQ_GENERIC_WRITE, KQ_FILE_SHARE_READ | KQ_FILE_SHARE_WRITE, nullptr,
                                  KQ_OPEN_EXISTING, KQ_FILE_FLAG_RANDOM_ACCESS, KQ_INVALID_HANDLE);
    if (out == KQ_INVALID_HANDLE)
        return;
    kqHandle in = kqOSCreateFile(source, KQ_GENERIC_READ, KQ_FILE_SHARE_READ | KQ_FILE_SHARE_WRITE, nullptr,
                                 KQ_OPEN_EXISTING, KQ_FILE_FLAG_RANDOM_ACCESS, KQ_INVALID_HANDLE);
    if (in == KQ_INVALID_HANDLE) {
        kqOSCloseFile(out);
        return;
    }
    uint32_t size = kqOSGetFileSize(in, nullptr);
    char* block = static_cast<char*>(kqOSAlloc(static_cast<size_t>(size) + 4096));
    if (block) {
        uint32_t got = 0;
        kqOSReadFile(in, block, size + 4096, &got, nullptr);
        // An empty or unreadable source leaves the target as it was.
        if (got > 0) {
            uint32_t written = 0;
            kqOSSeekFile(out, 0, nullptr, KQ_FILE_BEGIN);
            kqOSWriteFile(out, block, got, &written, nullptr);
            // Removes the rest of a longer old content: after 4 bytes are written over 10, the
            // file ends at 4.
            kqOSSetEndOfFile(out);
        }
        kqOSFree(block);
    }
    kqOSCloseFile(in);
    kqOSCloseFile(out);
}
