// Forwards to the platform lock; answers for a missing implementation itself.
#include "base/system/ZAVLock.h"

#include <new>

#include "base/system/posix/ZAVLockImpl.h"

ZAVLock::ZAVLock(const char* name) : m_impl(new (std::nothrow) ZAVLockImpl(name)) {}

ZAVLock::~ZAVLock() { delete m_impl; }

ZAVStatus ZAVLock::Lock(uint32_t timeoutMs) {
  return m_impl != nullptr ? m_impl->Lock(timeoutMs) : ZAV_STATUS_NOT_INITIALIZED;
}

ZAVStatus ZAVLock::Unlock() { return m_impl != nullptr ? m_impl->Unlock() : ZAV_STATUS_NOT_INITIALIZED; }
