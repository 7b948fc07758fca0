/*
 * Maps named shared-memory objects and looks them up or removes them by name. FullNameFor builds
 * each object name from the prefix in force at that moment, so processes meet in one object only
 * when their prefixes agree. Open drops the mapping it held, opens or creates the object, sets or
 * reads its size, then maps it and closes the descriptor. Close ends the mapping but leaves the
 * object, which stays until Unlink.
 */
#include "simboard/ZAVSimShm.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Object names are one path component: anything but [A-Za-z0-9._-] becomes '_'.
std::string Sanitise(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    out.push_back(ok ? c : '_');
  }
  return out;
}

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
}

}  // namespace

ZAVSimShm::~ZAVSimShm() { Close(); }

std::string ZAVSimShm::Prefix() {
  const char* p = std::getenv("ZAV_SIMBOARD_PREFIX");
  if (p && *p) return p;
  return "zav.simboard." + std::to_string(static_cast<unsigned>(getuid())) + ".";
}

std::string ZAVSimShm::FullNameFor(const std::string& name) {
  std::string full = Sanitise(Prefix() + name);
  // With the leading slash the name is at most 251 characters, inside the usual 255-byte limit for
  // a name.
  if (full.size() > 250) full.resize(250);
  return "/" + full;
}

bool ZAVSimShm::Open(const std::string& name, Mode mode, size_t bytes, std::string* error) {
  Close();
  m_fullName = FullNameFor(name);
  int fd;
  if (mode == Mode::CreateExclusive) {
    fd = shm_open(m_fullName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
    if (fd < 0) {
      SetError(error, "cannot create " + m_fullName);
      return false;
    }
    fchmod(fd, 0660);  // owner and group only, whatever the umask
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
      SetError(error, "cannot size " + m_fullName);
      close(fd);
      // Removed again so that a later CreateExclusive does not meet a half-made object.
      shm_unlink(m_fullName.c_str());
      return false;
    }
  } else {
    fd = shm_open(m_fullName.c_str(), O_RDWR, 0);
    if (fd < 0) {
      SetError(error, "cannot open " + m_fullName);
      return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      SetError(error, "cannot stat " + m_fullName);
      close(fd);
      return false;
    }
    bytes = static_cast<size_t>(st.st_size);
    // Creating and sizing are two steps, so an opener can arrive between them; mapping zero bytes
    // would fail with a less telling error.
    if (bytes == 0) {
      errno = EAGAIN;
      SetError(error, "not yet sized " + m_fullName);
      close(fd);
      return false;
    }
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) {
    SetError(error, "cannot map " + m_fullName);
    // Only the creator removes the name; an opener would take the object from the processes
    // already using it.
    if (mode == Mode::CreateExclusive) shm_unlink(m_fullName.c_str());
    return false;
  }
  m_data = p;
  m_size = bytes;
  return true;
}

void ZAVSimShm::Close() {
  if (m_data) munmap(m_data, m_size);
  m_data = nullptr;
  m_size = 0;
}

bool ZAVSimShm::Unlink(const std::string& name) { return shm_unlink(FullNameFor(name).c_str()) == 0; }

bool ZAVSimShm::Exists(const std::string& name) {
  int fd = shm_open(FullNameFor(name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}
