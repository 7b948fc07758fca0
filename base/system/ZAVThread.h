// A thread object: either runs an attached callback, or drives the three
// overridable steps ThreadInit, ThreadLoop (repeated while it answers true and
// no stop is requested) and ThreadFlush. Stopping is a request the body
// honours by polling StopRequested. Destroying the object waits until the body
// has returned, so a derived class must stop the thread before its own members
// are torn down.
#pragma once

#include <cstdint>

#include "base/system/ZAVStatus.h"

class ZAVThread;
class ZAVThreadImpl;

typedef void (*ZAVThreadCallback)(ZAVThread* thread, void* context);

class ZAVThread {
 public:
  // Priorities 1 lowest, 2 normal (default), 3 highest, 4 time-critical, 5 above normal.
  enum { kPriorityLowest = 1, kPriorityNormal = 2, kPriorityHighest = 3, kPriorityTimeCritical = 4,
         kPriorityAboveNormal = 5 };

  ZAVThread();
  virtual ~ZAVThread();
  ZAVThread(const ZAVThread&) = delete;
  ZAVThread& operator=(const ZAVThread&) = delete;

  // 2 when a thread was started or is still running; -2 when none could be made.
  virtual ZAVStatus Start();
  // Requests a stop and waits up to timeoutMs (0: do not wait). 2 stopped or
  // let go, -3 timed out (the thread stays known), -2 failed.
  virtual ZAVStatus Stop(uint32_t timeoutMs = ZAV_WAIT_INFINITE);
  // A thread cannot be terminated safely from outside: a running thread
  // answers -2 and keeps running. An ended one is released (2).
  virtual ZAVStatus Kill(uint32_t exitCode);
  virtual bool Active();
  virtual bool IsCurrentThread();
  virtual ZAVStatus SetPriority(int priority);
  virtual ZAVStatus GetPriority(int* priority);
  virtual ZAVStatus ThreadRun();
  virtual ZAVStatus ThreadInit();
  virtual bool ThreadLoop();
  virtual ZAVStatus ThreadFlush();
  // Read without a lock; thread bodies poll it.
  virtual bool StopRequested();
  // Attach before Start; the callback replaces ThreadRun entirely.
  virtual ZAVStatus Attach(ZAVThreadCallback callback, void* context);
  virtual ZAVStatus Unsupported(uintptr_t argument);

  // The body run on the new thread, with the implementation as argument:
  // 1 on a normal return, 0 for a null argument or an escaped exception.
  static int ThreadProcStatic(void* implementation);

 private:
  ZAVThreadImpl* m_impl;
};
