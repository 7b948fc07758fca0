// Holds a lock for the life of a scope; a null lock is ignored.
#pragma once

#include "base/system/ZAVLock.h"

class ZAVAutoLock {
 public:
  explicit ZAVAutoLock(ZAVLock* lock);
  virtual ~ZAVAutoLock();
  ZAVAutoLock(const ZAVAutoLock&) = delete;
  ZAVAutoLock& operator=(const ZAVAutoLock&) = delete;

 private:
  ZAVLock* m_lock;
};
