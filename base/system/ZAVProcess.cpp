// Process helpers on POSIX: window raising goes to the X11 activator; the
// liveness test reads /proc so that an unreaped zombie is not taken for a
// running owner.
#include "base/system/ZAVProcess.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/system/posix/ZAVX11Activator.h"

bool ZAVProcess::ActivateWindow(const char* title) {
  if (title == nullptr) return false;
  return ZAVX11Activator::Activate(title);
}

uint64_t ZAVProcess::GetCurrentPid() { return static_cast<uint64_t>(getpid()); }

bool ZAVProcess::IsAlive(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // The state letter follows the last ')' of /proc/<pid>/stat (the command
  // name may itself hold parentheses): Z zombie, X dead.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return true;  // no /proc: the signal test is all there is
  char buffer[512];
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  const char* close = std::strrchr(buffer, ')');
  if (close == nullptr || close[1] != ' ') return true;
  return close[2] != 'Z' && close[2] != 'X';
}
