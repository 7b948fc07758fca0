#include "base/system/ZAVProcess.h"

#include <unistd.h>

#include "base/system/posix/ZAVX11Activator.h"

bool ZAVProcess::ActivateWindow(const char* title) {
  if (title == nullptr) return false;
  return ZAVX11Activator::Activate(title);
}

uint64_t ZAVProcess::GetCurrentPid() { return static_cast<uint64_t>(getpid()); }
