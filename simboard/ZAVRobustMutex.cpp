#include "simboard/ZAVRobustMutex.h"

#include <cerrno>
#include <ctime>

bool ZAVRobustMutex::Init(pthread_mutex_t* m) {
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) return false;
  bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&a, PTHREAD_MUTEX_NORMAL) == 0 &&
            // A thread with real-time scheduling (a playout or capture
            // thread) that waits for the board must not wait behind a
            // normal thread that holds it and is itself kept waiting by
            // other work: the holder inherits the waiter's priority.
            pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT) == 0 && pthread_mutex_init(m, &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}

bool ZAVRobustMutex::Lock(pthread_mutex_t* m, int timeoutMs) {
  int rc;
  if (timeoutMs < 0) {
    rc = pthread_mutex_lock(m);
  } else {
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += timeoutMs / 1000;
    until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    rc = pthread_mutex_timedlock(m, &until);
  }
  if (rc == EOWNERDEAD) {
    // The holder died mid-call. Every board update is a single store of a
    // word or a plain copy, so the state is usable as it is.
    pthread_mutex_consistent(m);
    return true;
  }
  return rc == 0;
}

void ZAVRobustMutex::Unlock(pthread_mutex_t* m) { pthread_mutex_unlock(m); }
