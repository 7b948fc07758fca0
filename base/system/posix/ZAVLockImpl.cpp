#include "base/system/posix/ZAVLockImpl.h"

#include <cerrno>
#include <ctime>
#include <string>

#include "base/system/ZAVDebug.h"
#include "base/system/posix/ZAVSharedName.h"

namespace {

constexpr const char* kSource = "..\\system\\posix\\lockimpl";

bool InitMutex(pthread_mutex_t* mutex, bool shared) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0;
  if (shared) {
    ok = ok && pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0;
    ok = ok && pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0;
  }
  ok = ok && pthread_mutex_init(mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return ok;
}

}  // namespace

ZAVLockImpl::ZAVLockImpl(const char* name) {
  if (name == nullptr || *name == '\0') {
    if (InitMutex(&m_local, false)) m_mutex = &m_local;
    return;
  }
  bool initOk = true;
  const std::string posixName = ZAVSharedName::ToPosix(name, ZAVSharedName::kLock);
  if (m_shared.Open(posixName, sizeof(pthread_mutex_t),
                    [&initOk](void* p) { initOk = InitMutex(static_cast<pthread_mutex_t*>(p), true); }) &&
      initOk) {
    m_mutex = static_cast<pthread_mutex_t*>(m_shared.Address());
  } else {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVLock::ZAVLock cannot open the named lock %s (err=%d)",
                     posixName.c_str(), errno);
  }
}

ZAVLockImpl::~ZAVLockImpl() {
  // A shared mutex lives on for the other processes; only a private one is destroyed.
  if (m_mutex == &m_local) pthread_mutex_destroy(&m_local);
  m_mutex = nullptr;
}

ZAVStatus ZAVLockImpl::Lock(uint32_t timeoutMs) {
  if (m_mutex == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  int rc;
  if (timeoutMs == ZAV_WAIT_INFINITE) {
    rc = pthread_mutex_lock(m_mutex);
  } else if (timeoutMs == 0) {
    rc = pthread_mutex_trylock(m_mutex);
    if (rc == EBUSY) rc = ETIMEDOUT;
  } else {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer does not intercept pthread_mutex_clocklock and would
    // take the later unlock for the unlock of a free mutex: in its builds
    // the same wait is a polled trylock, which it sees.
    for (;;) {
      rc = pthread_mutex_trylock(m_mutex);
      if (rc != EBUSY) break;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
        rc = ETIMEDOUT;
        break;
      }
      const timespec pause{0, 500000};
      nanosleep(&pause, nullptr);
    }
#else
    rc = pthread_mutex_clocklock(m_mutex, CLOCK_MONOTONIC, &deadline);
#endif
  }
  switch (rc) {
    case 0:
      return ZAV_STATUS_SUCCESS;
    case ETIMEDOUT:
      return ZAV_STATUS_TIMEOUT;
    case EOWNERDEAD:
      // The holder died: the mutex is ours now. Repair it and say so.
      pthread_mutex_consistent(m_mutex);
      ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVLock::Lock WaitForSingleObject() returns error %08x",
                       static_cast<unsigned>(rc));
      return ZAV_STATUS_SUCCESS;
    default:
      ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVLock::Lock WaitForSingleObject() returns error %08x",
                       static_cast<unsigned>(rc));
      return ZAV_STATUS_FAIL;
  }
}

ZAVStatus ZAVLockImpl::Unlock() {
  if (m_mutex == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  // Releasing a lock this thread does not hold is refused, not hidden.
  return pthread_mutex_unlock(m_mutex) == 0 ? ZAV_STATUS_SUCCESS : ZAV_STATUS_FAIL;
}
