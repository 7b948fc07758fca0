// The event behind ZAVEvent: a 32-bit state word (1 signalled) with futex
// waits. A named event keeps the word and its kind in POSIX shared memory, so
// processes wait on and signal the same word; nothing is locked, so a process
// that dies mid-call cannot leave the event unusable.
#pragma once

#include <cstdint>

#include "base/system/ZAVStatus.h"
#include "base/system/posix/ZAVSharedObject.h"

class ZAVEventImpl {
 public:
  ZAVEventImpl(bool manualReset, const char* name);
  ~ZAVEventImpl() = default;
  ZAVEventImpl(const ZAVEventImpl&) = delete;
  ZAVEventImpl& operator=(const ZAVEventImpl&) = delete;

  ZAVStatus Signal();
  ZAVStatus Clear();
  ZAVStatus GetState(bool* signalled);
  ZAVStatus WaitForSignal(uint32_t timeoutMs);
  ZAVStatus GetEventObject(uint64_t* object);
  void SetManualResetFlag(bool manualReset) { m_manualResetFlag = manualReset; }
  bool GetManualResetFlag() const { return m_manualResetFlag; }

 private:
  struct State {
    uint32_t signalled;
    uint32_t manualReset;  // the kind the event was made with
  };

  // True when a signal was seen (and, for auto-reset, consumed).
  bool TryTake();

  State* m_state = nullptr;  // null when creation failed
  State m_local{};
  bool m_shared = false;
  bool m_manualResetFlag;
  ZAVSharedObject m_object;
};
