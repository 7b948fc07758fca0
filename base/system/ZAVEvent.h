// An event: signalled or not, manual-reset (stays signalled until cleared) or
// auto-reset (a successful wait or state query consumes the signal). Given a
// name it is shared with every process that opens the same name.
#pragma once

#include <cstdint>

#include "base/system/ZAVStatus.h"

class ZAVEventImpl;

class ZAVEvent {
 public:
  // Starts not signalled. A null or empty name makes an unnamed event.
  explicit ZAVEvent(bool manualReset = false, const char* name = nullptr);
  virtual ~ZAVEvent();
  ZAVEvent(const ZAVEvent&) = delete;
  ZAVEvent& operator=(const ZAVEvent&) = delete;

  virtual ZAVStatus Signal();
  virtual ZAVStatus Clear();
  virtual ZAVStatus SetState(bool signalled);
  // Zero-time wait: writes whether the event was signalled.
  virtual ZAVStatus GetState(bool* signalled);
  // Only recorded: an existing event keeps the kind it was made with.
  virtual ZAVStatus SetManualReset(bool manualReset);
  virtual ZAVStatus GetManualReset(bool* manualReset);
  // 2 signalled, -3 timed out, -5 no system object, -2 other failures.
  virtual ZAVStatus WaitForSignal(uint32_t timeoutMs = ZAV_WAIT_INFINITE);
  // An opaque identity of the underlying event object.
  virtual ZAVStatus GetEventObject(uint64_t* object);

 private:
  ZAVEventImpl* m_impl;
};
