// Shared sections are POSIX shared-memory objects named after the full
// section name (see ZAVSharedName) with owner and group access only. Each
// name is mapped once per process and counted.
#include "base/system/ZAVMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVLock.h"
#include "base/system/posix/ZAVSharedName.h"

namespace {

// Aligned blocks come from posix_memalign and go back through free, with no record kept. Shared
// sections are recorded in one process-wide list guarded by ListLock: AllocateShared looks a
// section up by full name and maps it on a miss, and FreeShared finds it by address and unmaps it
// when its count reaches zero. Failed allocations are reported and answer null.
constexpr const char* kSource = "..\\system\\memory";
constexpr size_t kPage = 4096;

// One mapped view; size is the mapped length, which munmap needs again.
struct SharedSection {
  std::string fullName;
  void* address;
  size_t size;
  int references;
};

// Never destroyed: sections may be released from static destructors.
ZAVLock& ListLock() {
  static ZAVLock* lock = new ZAVLock();
  return *lock;
}

// The list has no lock of its own, so callers hold ListLock while they use it.
std::vector<SharedSection>& Sections() {
  static auto* sections = new std::vector<SharedSection>();
  return *sections;
}

}  // namespace

void* ZAVMemory::AllocateAligned(size_t size, size_t alignment) {
  if (size == 0) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateAligned  size is 0");
    return nullptr;
  }
  // posix_memalign needs at least pointer alignment; 0 asks for no more.
  const size_t effective = alignment < sizeof(void*) ? sizeof(void*) : alignment;
  // A power of two shares no bit with the number below it: 48 & 47 = 32, so 48 is refused. 0
  // passes and gets pointer alignment.
  const bool powerOfTwo = (alignment & (alignment - 1)) == 0;
  void* block = nullptr;
  // posix_memalign answers an error code and may leave block undefined, hence the reset to null.
  if (!powerOfTwo || posix_memalign(&block, effective, size) != 0) block = nullptr;
  if (block == nullptr) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateAligned  allocation failed size=%zu alignment=%zu",
                     size, alignment);
  }
  return block;
}

void ZAVMemory::FreeAligned(void* address) {
  if (address == nullptr) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::FreeAligned  memory address is NULL");
    return;
  }
  std::free(address);
}

// The lock is held from lookup to insertion, so two threads cannot both map the same new name.
void* ZAVMemory::AllocateShared(size_t* size, const char* name) {
  ZAVAutoLock guard(&ListLock());
  if (size == nullptr) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateShared  size is NULL");
    return nullptr;
  }
  if (*size == 0) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateShared  size is 0");
    return nullptr;
  }
  if (name == nullptr) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateShared  share name is NULL");
    return nullptr;
  }
  if (*name == '\0') {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateShared  share name is empty");
    return nullptr;
  }
  // Keeps the rounding below from wrapping around to a tiny size.
  if (*size > SIZE_MAX - kPage) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateShared  CreateFileMapping failed (err=%d)", EINVAL);
    return nullptr;
  }
  // Rounds up to whole pages: 5,000 becomes 9,095 / 4,096 * 4,096 = 8,192.
  const size_t rounded = (*size + kPage - 1) / kPage * kPage;
  const std::string fullName = std::string("Global\\") + name;
  for (SharedSection& s : Sections()) {
    if (s.fullName == fullName) {
      ++s.references;
      *size = s.size;
      return s.address;
    }
  }
  const std::string posixName = ZAVSharedName::ToPosix(fullName, ZAVSharedName::kSection);
  const int fd = shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
  struct stat st {};
  // A section smaller than asked is grown; growing only ever adds zeros. A new
  // one gets owner and group access whatever the umask left of it.
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size == 0) fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
  // A larger section is never shrunk, since other processes may have all of it mapped; only the
  // first rounded bytes are mapped here.
  if (fd < 0 || fstat(fd, &st) != 0 ||
      (static_cast<size_t>(st.st_size) < rounded && ftruncate(fd, static_cast<off_t>(rounded)) != 0)) {
    // Saved before close can overwrite it.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateShared  CreateFileMapping failed (err=%d)", err);
    return nullptr;
  }
  // The mapping outlives the descriptor, which is therefore closed whether or not mmap succeeds.
  void* address = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::AllocateShared  MapViewOfFile failed");
    return nullptr;
  }
  Sections().push_back(SharedSection{fullName, address, rounded, 1});
  *size = rounded;
  return address;
}

void ZAVMemory::FreeShared(void* address) {
  ZAVAutoLock guard(&ListLock());
  std::vector<SharedSection>& sections = Sections();
  for (auto it = sections.begin(); it != sections.end(); ++it) {
    if (it->address != address) continue;
    // Only this process's view goes away. The name is not unlinked, so the section and its
    // contents remain for other processes and later calls.
    if (--it->references <= 0) {
      munmap(it->address, it->size);
      sections.erase(it);
    }
    return;
  }
  // An address not in the list, such as one already fully released, changes nothing.
  ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVMemory::FreeShared  memory not found");
}
