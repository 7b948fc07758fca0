// Process helpers: raising another program's window by title and telling the
// current process id (recorded as the owner of a claimed device).
#pragma once

#include <cstdint>

class ZAVProcess {
 public:
  // Brings the top-level window with this exact title to the front; a title
  // starting with '*' matches windows whose title ends with the rest, in any
  // letter case. False when no window matches, it cannot be raised, or there
  // is no display. Call from one thread (the user-interface thread).
  static bool ActivateWindow(const char* title);
  static uint64_t GetCurrentPid();
};
