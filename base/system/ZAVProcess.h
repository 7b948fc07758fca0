// Process helpers: raising another program's window by title, telling the
// current process id (recorded as the owner of a claimed device) and whether
// a recorded owner still runs.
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
  // True while the process runs. A process that has ended but is not yet
  // reaped by its parent (a zombie) counts as ended: it holds nothing any more.
  static bool IsAlive(int64_t pid);
};
