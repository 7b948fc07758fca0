// A process-shared robust mutex living in shared memory. When a process dies
// holding it, the next locker takes it over (the board stays usable) instead
// of waiting for ever.
#pragma once

#include <pthread.h>

class ZAVRobustMutex {
public:
  // Initialises the mutex in place (shared memory, once, by its creator).
  static bool Init(pthread_mutex_t* m);
  // Takes the mutex, repairing it when its holder died. timeoutMs < 0 waits
  // without limit. Returns false on time-out or error.
  static bool Lock(pthread_mutex_t* m, int timeoutMs = -1);
  static void Unlock(pthread_mutex_t* m);
};

// Scoped holder; Held() says whether the lock was taken.
class ZAVRobustGuard {
public:
  explicit ZAVRobustGuard(pthread_mutex_t* m, int timeoutMs = -1)
      : m_mutex(m), m_held(ZAVRobustMutex::Lock(m, timeoutMs)) {}
  ~ZAVRobustGuard() {
    if (m_held) ZAVRobustMutex::Unlock(m_mutex);
  }
  ZAVRobustGuard(const ZAVRobustGuard&) = delete;
  ZAVRobustGuard& operator=(const ZAVRobustGuard&) = delete;
  bool Held() const { return m_held; }

private:
  pthread_mutex_t* m_mutex;
  bool m_held;
};
