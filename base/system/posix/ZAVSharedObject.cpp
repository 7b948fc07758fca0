#include "base/system/posix/ZAVSharedObject.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
// Written after initialisation, so a object of size 0 or without the mark is
// (re)built by the next opener.
constexpr uint32_t kReadyMark = 0x5A41564Fu;  // "ZAVO"
constexpr size_t kHeader = 64;                // keeps the payload aligned
}  // namespace

ZAVSharedObject::~ZAVSharedObject() { Close(); }

bool ZAVSharedObject::Open(const std::string& posixName, size_t size, const std::function<void(void*)>& init) {
  Close();
  const int fd = shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
  if (fd < 0) return false;
  const size_t total = kHeader + size;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  // A new object gets owner and group access whatever the umask left of it.
  if (ok && st.st_size == 0) fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
  if (ok && static_cast<size_t>(st.st_size) < total) ok = ftruncate(fd, static_cast<off_t>(total)) == 0;
  void* base = MAP_FAILED;
  if (ok) base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int e = errno;
  if (base != MAP_FAILED) {
    auto* mark = static_cast<uint32_t*>(base);
    if (__atomic_load_n(mark, __ATOMIC_ACQUIRE) != kReadyMark) {
      std::memset(static_cast<char*>(base) + kHeader, 0, size);
      if (init) init(static_cast<char*>(base) + kHeader);
      __atomic_store_n(mark, kReadyMark, __ATOMIC_RELEASE);
    }
  }
  flock(fd, LOCK_UN);
  ::close(fd);
  if (base == MAP_FAILED) {
    errno = e;
    return false;
  }
  m_address = static_cast<char*>(base) + kHeader;
  m_size = total;
  return true;
}

void ZAVSharedObject::Close() {
  if (m_address != nullptr) munmap(static_cast<char*>(m_address) - kHeader, m_size);
  m_address = nullptr;
  m_size = 0;
}
