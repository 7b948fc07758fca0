/*
 * Keeps a board's flash image in a file and maps it shared, so a store through one process's
 * mapping is seen by the others. Map creates the file when it is missing, then opens it by its
 * final name and checks its size before mapping. The mapping lasts until the object is destroyed;
 * the file stays until Remove.
 */
#include "simboard/ZAVSimFlash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "simboard/ZAVSimShm.h"

ZAVSimFlash::~ZAVSimFlash() {
  if (m_data) munmap(m_data, m_size);
}

std::string ZAVSimFlash::PathFor(uint32_t id) {
  std::string dir = "/dev/shm";
  // A variable that is set but empty counts as unset.
  if (const char* d = std::getenv("ZAV_SIMBOARD_FLASH_DIR"); d && *d) dir = d;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The shared-memory name is one sanitised path component after its '/'.
  return dir + ZAVSimShm::FullNameFor("board." + std::to_string(id) + ".flash");
}

bool ZAVSimFlash::Map(uint32_t id, uint32_t bytes, const std::vector<uint8_t>& factory, std::string* error) {
  // Once mapped, later calls succeed without looking at their arguments.
  if (m_data) return true;
  auto fail = [error](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  const std::string path = PathFor(id);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // The temporary file sits in the same directory because rename cannot cross file systems.
    std::string temp = path + ".new." + std::to_string(getpid());
    int t = open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (t < 0) return fail("cannot create " + temp);
    bool ok = ftruncate(t, bytes) == 0;
    void* p = ok ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, t, 0) : MAP_FAILED;
    if (p != MAP_FAILED) {
      std::memset(p, 0xFF, bytes);
      std::memcpy(p, factory.data(), factory.size() < bytes ? factory.size() : bytes);
      munmap(p, bytes);
    }
    ok = p != MAP_FAILED && close(t) == 0;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
      unlink(temp.c_str());
      return fail("cannot make " + path);
    }
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) return fail("cannot open " + path);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(bytes)) {
    close(fd);
    // A wrong size sets no errno of its own, and fail() appends its text.
    errno = EINVAL;
    return fail(path + " is not a flash image of this board");
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (p == MAP_FAILED) return fail("cannot map " + path);
  m_data = static_cast<uint8_t*>(p);
  m_size = bytes;
  return true;
}

// A file that is already gone counts as removed.
bool ZAVSimFlash::Remove(uint32_t id) { return unlink(PathFor(id).c_str()) == 0 || errno == ENOENT; }
