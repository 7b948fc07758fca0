// The mutex behind ZAVLock: a recursive pthread mutex, or for a named lock a
// robust, recursive, process-shared one in POSIX shared memory.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "base/system/ZAVStatus.h"
#include "base/system/posix/ZAVSharedObject.h"

class ZAVLockImpl {
 public:
  explicit ZAVLockImpl(const char* name);
  ~ZAVLockImpl();
  ZAVLockImpl(const ZAVLockImpl&) = delete;
  ZAVLockImpl& operator=(const ZAVLockImpl&) = delete;

  ZAVStatus Lock(uint32_t timeoutMs);
  ZAVStatus Unlock();

 private:
  pthread_mutex_t* m_mutex = nullptr;  // null when creation failed
  pthread_mutex_t m_local;
  ZAVSharedObject m_shared;
};
