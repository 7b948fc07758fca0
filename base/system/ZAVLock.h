// A recursive mutex. Given a name it is shared with every process that opens
// the same name; a lock abandoned by a process that died holding it is
// reported and handed to the next caller.
#pragma once

#include <cstdint>

#include "base/system/ZAVStatus.h"

class ZAVLockImpl;

class ZAVLock {
 public:
  // A null or empty name makes a lock private to this process.
  explicit ZAVLock(const char* name = nullptr);
  virtual ~ZAVLock();
  ZAVLock(const ZAVLock&) = delete;
  ZAVLock& operator=(const ZAVLock&) = delete;

  // 2 acquired, -3 timed out, -5 no system object, -2 other failures.
  virtual ZAVStatus Lock(uint32_t timeoutMs = ZAV_WAIT_INFINITE);
  virtual ZAVStatus Unlock();

 private:
  ZAVLockImpl* m_impl;
};
