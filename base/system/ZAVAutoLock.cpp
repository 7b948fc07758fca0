/*
 * Waits without limit for the lock, which must outlive the guard.
 */
#include "base/system/ZAVAutoLock.h"

ZAVAutoLock::ZAVAutoLock(ZAVLock* lock) : m_lock(lock) {
  if (m_lock != nullptr) m_lock->Lock(ZAV_WAIT_INFINITE);
}

ZAVAutoLock::~ZAVAutoLock() {
  if (m_lock != nullptr) m_lock->Unlock();
}
