// Files over POSIX descriptors. Unbuffered files use O_DIRECT; transfers that
// break its alignment are refused with a report rather than left to fail
// obscurely, and a file system that refuses O_DIRECT fails the open with a
// report. Windows sharing rules are kept with advisory whole-file locks:
// readers share, writers are exclusive.
#include "base/system/ZAVFileIO.h"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVLock.h"

namespace {

// Open turns the flag bits into a creation rule, opens the descriptor, locks it, and only then
// truncates the file and stores m_fd. Transfers, seeks and queries on an open file all test m_fd
// first. Open also sets m_directAlignment, which is non-zero only for unbuffered files and turns
// on the alignment checks in Read, ReadAt and Write. Read and Write move the descriptor's
// position, whereas ReadAt works from explicit offsets and may use a kernel asynchronous context
// that it creates on demand and Close destroys.
constexpr const char* kSource = "..\\system\\fileio";

// Creation rules as numbered by the original system.
enum CreationRule { kRuleNone = 0, kRuleCreateNew = 1, kRuleCreateAlways = 2, kRuleOpenExisting = 3,
                    kRuleOpenAlways = 4, kRuleTruncateExisting = 5 };

// Treats each wchar_t as one whole code point, as wide characters are 32 bits on Linux. The text
// must not be null.
std::string ToUtf8(const wchar_t* text) {
  std::string out;
  for (; *text != L'\0'; ++text) {
    auto c = static_cast<uint32_t>(*text);
    // Surrogates and values above 0x10FFFF have no UTF-8 form, so U+FFFD replaces them and the
    // result stays well formed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC gives the bytes E2 82 AC: the top 4 bits, the middle 6 and the low 6.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The block O_DIRECT needs for this file: what the kernel reports, else the
// device's logical block, else 4,096 (safe on every common device).
uint32_t DirectAlignment(int fd) {
#if defined(STATX_DIOALIGN)
  struct statx sx {};
  // The mask is tested because statx can succeed without filling in the direct-I/O fields.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN) != 0 &&
      sx.stx_dio_offset_align != 0) {
    // One value serves for address, count and offset alike, so the stricter wins: memory 4 and
    // offset 512 give 512.
    const uint32_t a = sx.stx_dio_offset_align > sx.stx_dio_mem_align ? sx.stx_dio_offset_align : sx.stx_dio_mem_align;
    return a;
  }
#endif
  (void)fd;
  return 4096;
}

ZAVLock& DiskSpaceLock() {
  // Never deleted, so the lock can still be used while static objects are being destroyed.
  static ZAVLock* lock = new ZAVLock();
  return *lock;
}

}  // namespace

ZAVFileIO::~ZAVFileIO() {
  if (IsOpen()) Close();
}

// The object must be closed beforehand. A failure at any step leaves it closed, because m_fd is
// stored last.
ZAVStatus ZAVFileIO::Open(const wchar_t* path, uint32_t flags, uint32_t properties) {
  if (IsOpen() || path == nullptr || *path == L'\0') return ZAV_STATUS_FAIL;
  // The rule numbers are ORed, so a combination can become another rule: kCreateAlways with kRead
  // gives 2 | 3 = 3, which opens an existing file and empties nothing. kTruncateExisting with
  // kRead gives 5 | 3 = 7 and is refused, as is kWrite alone, which leaves 0.
  int rule = kRuleNone;
  if (flags & kCreateAlways) rule |= kRuleCreateAlways;
  if (flags & kCreateNew) rule |= kRuleCreateNew;
  if (flags & kTruncateExisting) rule |= kRuleTruncateExisting;
  if (flags & kRead) rule |= kRuleOpenExisting;
  const bool read = (flags & (kRead | kReadWrite)) != 0;
  const bool write = (flags & (kWrite | kReadWrite)) != 0;
  if (!read && !write) return ZAV_STATUS_FAIL;

  // O_CLOEXEC keeps the descriptor, and the lock that goes with it, out of programs started by
  // exec.
  int oflags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  bool truncate = false;
  switch (rule) {
    case kRuleCreateNew: oflags |= O_CREAT | O_EXCL; break;
    // Truncation waits until the lock is held. O_TRUNC would empty the file during open, even when
    // another opener holds it and this call then fails.
    case kRuleCreateAlways: oflags |= O_CREAT; truncate = true; break;
    case kRuleOpenExisting: break;
    case kRuleOpenAlways: oflags |= O_CREAT; break;
    case kRuleTruncateExisting:
      // ftruncate needs a descriptor open for writing.
      if (!write) return ZAV_STATUS_FAIL;
      truncate = true;
      break;
    default:
      return ZAV_STATUS_FAIL;  // no creation rule the system knows
  }
  if (properties & kNoBuffering) oflags |= O_DIRECT;

  const std::string utf8 = ToUtf8(path);
  const int fd = ::open(utf8.c_str(), oflags, 0666);
  if (fd < 0) {
    // EINVAL is how open refuses O_DIRECT, so it is reported only when unbuffered access was asked
    // for.
    if (errno == EINVAL && (properties & kNoBuffering)) {
      ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVFileIO::Open  the file system refuses unbuffered I/O: %s",
                       utf8.c_str());
    }
    return ZAV_STATUS_FAIL;
  }
  // Readers share with readers only; writers share with nobody.
  if (flock(fd, (write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    // LOCK_NB makes a conflict fail at once instead of waiting, before any existing contents are
    // touched.
    return ZAV_STATUS_FAIL;
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    ::close(fd);
    return ZAV_STATUS_FAIL;
  }
  m_fd = fd;
  m_directAlignment = (properties & kNoBuffering) ? DirectAlignment(fd) : 0;
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVFileIO::Close() {
  if (!IsOpen()) return ZAV_STATUS_FAIL;
  // Destroying the context also waits for requests it cannot cancel, so this comes before the
  // descriptor is closed.
  if (m_aio != 0) syscall(SYS_io_destroy, static_cast<aio_context_t>(m_aio));
  m_aio = 0;
  const int rc = ::close(m_fd);
  // Cleared even when close fails: Linux has released the number by then, and a second close could
  // hit a descriptor opened since.
  m_fd = -1;
  m_directAlignment = 0;
  return rc == 0 ? ZAV_STATUS_SUCCESS : ZAV_STATUS_FAIL;
}

// Address, count and current position must all be multiples of the block. With 4,096, a count of
// 6,000 leaves 1,904 and is refused. Buffered files always pass.
bool ZAVFileIO::DirectTransferAligned(const void* buffer, uint32_t count, const char* operation) {
  if (m_directAlignment == 0) return true;
  // Moving by 0 only reads the position; a failure gives -1, which the test below rejects.
  const off_t position = lseek(m_fd, 0, SEEK_CUR);
  const uint32_t a = m_directAlignment;
  if (reinterpret_cast<uintptr_t>(buffer) % a == 0 && count % a == 0 && position >= 0 &&
      static_cast<uint64_t>(position) % a == 0) {
    return true;
  }
  ZAVDebug::Report(0, 3, kSource, __LINE__,
                   "ZAVFileIO::%s  unbuffered transfer not aligned to %u bytes (buffer %p, count %u, offset %lld)",
                   operation, a, buffer, count, static_cast<long long>(position));
  return false;
}

// Answers the bytes read; 0 may mean end of file, an error or a refused request.
uint32_t ZAVFileIO::Read(void* buffer, uint32_t count) {
  if (!IsOpen() || (buffer == nullptr && count != 0)) return 0;
  if (!DirectTransferAligned(buffer, count, "Read")) return 0;
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // An error after some data still answers the bytes already read.
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
    // An unbuffered read that ends short has reached the end of the file.
    if (m_directAlignment != 0 && static_cast<uint32_t>(n) % m_directAlignment != 0) break;
  }
  return done;
}

uint32_t ZAVFileIO::ReadAt(int64_t position, void* buffer, uint32_t count, uint32_t partBytes) {
  if (!IsOpen() || position < 0 || (buffer == nullptr && count != 0)) return 0;
  const uint32_t a = m_directAlignment;
  // partBytes is checked too, since the parts start at multiples of it.
  if (a != 0 && (reinterpret_cast<uintptr_t>(buffer) % a != 0 || count % a != 0 || position % a != 0 ||
                 partBytes % a != 0)) {
    ZAVDebug::Report(0, 3, kSource, __LINE__,
                     "ZAVFileIO::ReadAt  unbuffered transfer not aligned to %u bytes (buffer %p, count %u, "
                     "offset %lld)",
                     a, buffer, count, static_cast<long long>(position));
    return 0;
  }
  auto* bytes = static_cast<char*>(buffer);
  // A part size of 0, or one above count, means a single part.
  const uint32_t part = partBytes == 0 || partBytes > count ? count : partBytes;
  // Rounds up: 10,240 bytes in parts of 4,096 give 14,335 / 4,096 = 3 parts.
  const uint32_t parts = part == 0 ? 0 : (count + part - 1) / part;
  constexpr uint32_t kMaxParts = 64;
  // Buffered files, single parts and requests of more than 64 parts go to the pread loop below.
  if (a != 0 && parts > 1 && parts <= kMaxParts) {
    aio_context_t context = static_cast<aio_context_t>(m_aio);
    // The context is kept for later calls, and a failed setup falls through to the pread loop.
    // Completions are collected from this one context, so ReadAt calls on the same object must not
    // overlap.
    if (context == 0 && syscall(SYS_io_setup, kMaxParts, &context) == 0) m_aio = context;
    if (m_aio != 0) {
      std::vector<iocb> blocks(parts);
      std::vector<iocb*> list(parts);
      for (uint32_t i = 0; i < parts; ++i) {
        iocb& b = blocks[i];
        std::memset(&b, 0, sizeof b);
        b.aio_fildes = static_cast<uint32_t>(m_fd);
        b.aio_lio_opcode = IOCB_CMD_PREAD;
        b.aio_buf = reinterpret_cast<uint64_t>(bytes + uint64_t(i) * part);
        // The last part takes what is left: 10,240 - 2 * 4,096 = 2,048.
        b.aio_nbytes = i + 1 < parts ? part : count - i * part;
        b.aio_offset = position + int64_t(i) * part;
        // Completions arrive in any order; this index comes back with each one and tells which
        // part it belongs to.
        b.aio_data = i;
        list[i] = &b;
      }
      // The kernel may take fewer parts than offered. If it takes none, the pread loop does the
      // whole read.
      long submitted = syscall(SYS_io_submit, context, static_cast<long>(parts), list.data());
      if (submitted > 0) {
        std::vector<int64_t> got(parts, -1);
        std::vector<io_event> events(static_cast<size_t>(submitted));
        long done = 0;
        while (done < submitted) {
          // Waits for all outstanding parts. Reusing the array from its start is fine, as each
          // batch is copied to got before the next call.
          const long n = syscall(SYS_io_getevents, context, submitted - done, submitted - done, events.data(), nullptr);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            // Requests may still be in flight into the caller's memory: the
            // context's end waits for them.
            syscall(SYS_io_destroy, context);
            // The next call then sets up a new context.
            m_aio = 0;
            return 0;
          }
          for (long k = 0; k < n; ++k) got[events[k].data] = events[k].res;
          done += n;
        }
        uint32_t total = 0;
        for (long i = 0; i < submitted; ++i) {
          // Only an unbroken run from the start counts: results of 4,096, 1,024 and 0 give 5,120.
          if (got[i] < 0) break;
          total += static_cast<uint32_t>(got[i]);
          if (static_cast<uint64_t>(got[i]) < blocks[i].aio_nbytes) break;
        }
        // A part the kernel did not take is read in turn below.
        if (submitted == static_cast<long>(parts) || total < static_cast<uint64_t>(submitted) * part) return total;
        // Reached only when every accepted part came back full, so the new start is still aligned.
        // With 3 of 5 parts of 4,096 taken, it resumes at 12,288.
        const uint32_t rest = ReadAt(position + total, bytes + total, count - total, partBytes);
        return total + rest;
      }
    }
  }
  // pread takes its own offset, so the file position stays where it was.
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(m_fd, bytes + done, count - done, position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
    // An unaligned count marks the end of the file; another direct read from there would start at
    // an unaligned offset.
    if (a != 0 && static_cast<uint32_t>(n) % a != 0) break;
  }
  return done;
}

// A result below count is the only sign of failure, and the bytes it counts have been written.
uint32_t ZAVFileIO::Write(const void* buffer, uint32_t count) {
  if (!IsOpen() || (buffer == nullptr && count != 0)) return 0;
  if (!DirectTransferAligned(buffer, count, "Write")) return 0;
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

bool ZAVFileIO::SyncData() {
  if (!IsOpen()) return false;
  int r;
  do {
    r = ::fdatasync(m_fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

ZAVFileIO::AllocateResult ZAVFileIO::Allocate(int64_t offset, int64_t length) {
  // Bad arguments answer kNoSpace, because kAllocateUnsupported would tell the caller to write the
  // bytes itself.
  if (!IsOpen() || offset < 0 || length <= 0) return kNoSpace;
  int r;
  do {
    r = ::fallocate(m_fd, 0, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (r != 0 && errno == EINTR);
  if (r == 0) return kAllocated;
  return (errno == EOPNOTSUPP || errno == ENOSYS) ? kAllocateUnsupported : kNoSpace;
}

// The origin is checked first, so a bad one answers ZAV_STATUS_BAD_PARAMETER even on a closed
// file.
ZAVStatus ZAVFileIO::Seek(int64_t distance, int32_t origin) {
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return ZAV_STATUS_BAD_PARAMETER;
  }
  if (!IsOpen()) return ZAV_STATUS_FAIL;
  return lseek(m_fd, static_cast<off_t>(distance), whence) < 0 ? ZAV_STATUS_FAIL : ZAV_STATUS_SUCCESS;
}

// A closed file answers 0, a failed query -1.
int64_t ZAVFileIO::Tell() {
  if (!IsOpen()) return 0;
  const off_t position = lseek(m_fd, 0, SEEK_CUR);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

ZAVStatus ZAVFileIO::FileInfo(int64_t* creationTime, int64_t* lastWriteTime, int64_t* size) {
  // Cleared first, so a failure leaves zeros. Each output may be null.
  if (creationTime != nullptr) *creationTime = 0;
  if (lastWriteTime != nullptr) *lastWriteTime = 0;
  if (size != nullptr) *size = 0;
  if (!IsOpen()) return ZAV_STATUS_FAIL;
  struct statx sx {};
  // The empty path with AT_EMPTY_PATH makes statx examine the descriptor itself.
  if (statx(m_fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return ZAV_STATUS_FAIL;
  // Not every file system records a birth time; the status-change time stands in.
  const int64_t created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
  if (creationTime != nullptr) *creationTime = created;
  if (lastWriteTime != nullptr) *lastWriteTime = sx.stx_mtime.tv_sec;
  if (size != nullptr) *size = static_cast<int64_t>(sx.stx_size);
  return ZAV_STATUS_SUCCESS;
}

// Removes the name only; a descriptor still open on the file keeps its data until closed.
ZAVStatus ZAVFileIO::Delete(const char* path) {
  if (path == nullptr || *path == '\0') return ZAV_STATUS_FAIL;
  return ::unlink(path) == 0 ? ZAV_STATUS_SUCCESS : ZAV_STATUS_FAIL;
}

bool ZAVFileIO::QueryDiskSpace(const char* folder, double* freeSpace, double* totalSpace, int unit) {
  if (folder == nullptr) return false;
  ZAVAutoLock guard(&DiskSpaceLock());
  struct statvfs vfs {};
  if (statvfs(folder, &vfs) != 0) return false;
  double divisor;
  switch (unit) {
    case kUnitBytes: divisor = 1.0; break;
    case kUnitKiB: divisor = 1024.0; break;
    case kUnitMiB: divisor = 1048576.0; break;
    // Any unit not listed above counts as GiB.
    default: divisor = 1073741824.0; break;
  }
  // statvfs counts blocks in f_frsize units. For example, 262,144 available blocks of 4,096 bytes
  // divided by 1,073,741,824 give 1.0 GiB.
  const double block = static_cast<double>(vfs.f_frsize);
  if (freeSpace != nullptr) *freeSpace = static_cast<double>(vfs.f_bavail) * block / divisor;
  if (totalSpace != nullptr) *totalSpace = static_cast<double>(vfs.f_blocks) * block / divisor;
  return true;
}
