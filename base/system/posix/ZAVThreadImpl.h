// The pthread behind ZAVThread. "Handle" here is a joinable pthread; releasing
// it joins an ended thread or detaches a running one. Every body ever started
// is tracked until it returns, and the destructor waits for all of them, so
// the thread object outlives its thread even after Stop(0) let it go.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/system/ZAVLock.h"
#include "base/system/ZAVThread.h"

class ZAVThreadImpl {
 public:
  explicit ZAVThreadImpl(ZAVThread* owner);
  ~ZAVThreadImpl();
  ZAVThreadImpl(const ZAVThreadImpl&) = delete;
  ZAVThreadImpl& operator=(const ZAVThreadImpl&) = delete;

  ZAVStatus Start();
  ZAVStatus Stop(uint32_t timeoutMs);
  ZAVStatus Kill(uint32_t exitCode);
  bool Active();
  bool IsCurrentThread();
  ZAVStatus SetPriority(int priority);
  ZAVStatus GetPriority(int* priority);
  bool StopRequested() const { return m_stop.load(std::memory_order_acquire); }
  ZAVStatus Attach(ZAVThreadCallback callback, void* context);

  // Runs the callback or the owner's ThreadRun on the calling thread.
  int RunBody();

 private:
  // State of one started body, shared with that thread.
  struct Run {
    std::mutex mutex;
    std::condition_variable changed;
    pid_t tid = 0;
    bool finished = false;
  };
  struct Launch {
    ZAVThreadImpl* impl;
    std::shared_ptr<Run> run;
  };

  static void* Entry(void* launch);
  bool EndedLocked();
  void ReleaseLocked();
  ZAVStatus ApplyPriorityLocked();

  ZAVThread* m_owner;
  bool m_hasHandle = false;
  pthread_t m_thread{};
  // Read without the lock, so a body may ask about itself while Stop waits.
  std::atomic<uint64_t> m_id{0};
  std::atomic<int> m_priority{ZAVThread::kPriorityNormal};
  ZAVThreadCallback m_callback = nullptr;
  void* m_context = nullptr;
  ZAVLock m_lock;
  std::atomic<bool> m_stop{false};
  std::shared_ptr<Run> m_current;
  std::vector<std::shared_ptr<Run>> m_started;  // bodies not yet seen to return
};
