#include "base/system/posix/ZAVThreadImpl.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <new>

#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVDebug.h"

namespace {

constexpr const char* kSource = "..\\system\\posix\\threadimpl";

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Thread priorities as per-thread nice values (lower is more favoured).
bool NiceForPriority(int priority, int& nice) {
  switch (priority) {
    case 1: nice = 10; return true;   // lowest
    case 2: nice = 0; return true;    // normal
    case 3: nice = -10; return true;  // highest
    case 4: nice = -20; return true;  // time-critical
    case 5: nice = -5; return true;   // above normal
    default: return false;
  }
}

}  // namespace

ZAVThreadImpl::ZAVThreadImpl(ZAVThread* owner) : m_owner(owner) {}

ZAVThreadImpl::~ZAVThreadImpl() {
  Stop(ZAV_WAIT_INFINITE);
  // Bodies let go by Stop(0) may still run: wait for every one of them,
  // except the calling thread's own (an object destroyed by its own body).
  const pid_t self = CurrentTid();
  std::vector<std::shared_ptr<Run>> started;
  {
    ZAVAutoLock guard(&m_lock);
    started.swap(m_started);
  }
  for (const std::shared_ptr<Run>& run : started) {
    std::unique_lock<std::mutex> hold(run->mutex);
    if (run->tid == self) continue;
    run->changed.wait(hold, [&run] { return run->finished; });
  }
}

void* ZAVThreadImpl::Entry(void* argument) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
  const std::shared_ptr<Run> run = launch->run;
  const pid_t tid = CurrentTid();
  // Known before the body runs, so the body can recognise itself at once.
  launch->impl->m_id.store(static_cast<uint64_t>(tid));
  {
    std::lock_guard<std::mutex> hold(run->mutex);
    run->tid = tid;
  }
  run->changed.notify_all();
  const int result = ZAVThread::ThreadProcStatic(launch->impl);
  {
    std::lock_guard<std::mutex> hold(run->mutex);
    run->finished = true;
    // Notify under the mutex: a waiter may free the thread object the moment
    // it sees the flag, but the Run block lives on through our reference.
    run->changed.notify_all();
  }
  return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

int ZAVThreadImpl::RunBody() {
  try {
    if (m_callback != nullptr) {
      m_callback(m_owner, m_context);
    } else {
      m_owner->ThreadRun();
    }
  } catch (...) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVThread(%p)::ThreadProcStatic exception in thread function",
                     static_cast<void*>(m_owner));
    return 0;
  }
  return 1;
}

bool ZAVThreadImpl::EndedLocked() {
  if (!m_current) return true;
  std::lock_guard<std::mutex> hold(m_current->mutex);
  return m_current->finished;
}

void ZAVThreadImpl::ReleaseLocked() {
  if (!m_hasHandle) return;
  if (EndedLocked()) {
    pthread_join(m_thread, nullptr);
  } else {
    pthread_detach(m_thread);
  }
  m_hasHandle = false;
  m_current.reset();
  // Forget bodies that have returned; the rest are waited for at destruction.
  std::vector<std::shared_ptr<Run>> still;
  for (std::shared_ptr<Run>& run : m_started) {
    std::lock_guard<std::mutex> hold(run->mutex);
    if (!run->finished) still.push_back(run);
  }
  m_started.swap(still);
}

ZAVStatus ZAVThreadImpl::Start() {
  ZAVAutoLock guard(&m_lock);
  if (m_hasHandle) {
    if (!EndedLocked()) return ZAV_STATUS_SUCCESS;
    ReleaseLocked();
  }
  m_stop.store(false, std::memory_order_release);
  auto run = std::make_shared<Run>();
  auto* launch = new (std::nothrow) Launch{this, run};
  if (launch == nullptr) {
    m_id = 0;
    return ZAV_STATUS_FAIL;
  }
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &ZAVThreadImpl::Entry, launch) != 0) {
    delete launch;
    m_id = 0;
    return ZAV_STATUS_FAIL;
  }
  m_thread = thread;
  m_hasHandle = true;
  m_current = run;
  m_started.push_back(run);
  {
    // The id (and the target of priority changes) is the kernel thread id,
    // which only the new thread can tell.
    std::unique_lock<std::mutex> hold(run->mutex);
    run->changed.wait(hold, [&run] { return run->tid != 0; });
    m_id = static_cast<uint64_t>(run->tid);
  }
  ApplyPriorityLocked();
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVThreadImpl::Stop(uint32_t timeoutMs) {
  ZAVAutoLock guard(&m_lock);
  if (!m_hasHandle) return ZAV_STATUS_SUCCESS;
  if (!EndedLocked()) {
    m_stop.store(true, std::memory_order_release);
    // A body cannot wait for itself to end: it is let go instead.
    const bool self = IsCurrentThread();
    if (timeoutMs != 0 && !self) {
      const std::shared_ptr<Run> run = m_current;
      std::unique_lock<std::mutex> hold(run->mutex);
      bool ended;
      if (timeoutMs == ZAV_WAIT_INFINITE) {
        run->changed.wait(hold, [&run] { return run->finished; });
        ended = true;
      } else {
        ended = run->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&run] { return run->finished; });
      }
      if (!ended) {
        ZAVDebug::Report(0, 4, kSource, __LINE__, "ZAVThread::Stop  timeout waiting to stop");
        return ZAV_STATUS_TIMEOUT;
      }
    }
  }
  ReleaseLocked();
  m_id = 0;
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVThreadImpl::Kill(uint32_t) {
  ZAVAutoLock guard(&m_lock);
  if (!m_hasHandle) return ZAV_STATUS_SUCCESS;
  if (EndedLocked()) {
    ReleaseLocked();
    return ZAV_STATUS_SUCCESS;
  }
  ZAVDebug::Report(0, 3, kSource, __LINE__,
                   "ZAVThread(%p)::Kill  forced termination is not supported; ask the thread to stop instead",
                   static_cast<void*>(m_owner));
  return ZAV_STATUS_FAIL;
}

bool ZAVThreadImpl::Active() {
  ZAVAutoLock guard(&m_lock);
  if (!m_hasHandle) return false;
  if (!EndedLocked()) return true;
  ReleaseLocked();
  return false;
}

bool ZAVThreadImpl::IsCurrentThread() {
  const uint64_t id = m_id.load();
  return id != 0 && id == static_cast<uint64_t>(CurrentTid());
}

ZAVStatus ZAVThreadImpl::SetPriority(int priority) {
  ZAVAutoLock guard(&m_lock);
  m_priority = priority;
  if (!m_hasHandle) return ZAV_STATUS_SUCCESS;
  if (EndedLocked()) {
    ReleaseLocked();
    return ZAV_STATUS_SUCCESS;
  }
  return ApplyPriorityLocked();
}

ZAVStatus ZAVThreadImpl::ApplyPriorityLocked() {
  int nice = 0;
  const int priority = m_priority.load();
  if (!NiceForPriority(priority, nice)) {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVThread(%p)::SetPriority:  bad thread priority %d",
                     static_cast<void*>(m_owner), priority);
    return ZAV_STATUS_OUT_OF_RANGE;
  }
  const uint64_t id = m_id.load();
  if (id == 0) return ZAV_STATUS_FAIL;
  // Raising priority needs privileges the process may lack; that is a refusal.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice) == 0 ? ZAV_STATUS_SUCCESS : ZAV_STATUS_FAIL;
}

ZAVStatus ZAVThreadImpl::GetPriority(int* priority) {
  if (priority == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  *priority = m_priority.load();
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVThreadImpl::Attach(ZAVThreadCallback callback, void* context) {
  ZAVAutoLock guard(&m_lock);
  m_callback = callback;
  m_context = context;
  return ZAV_STATUS_SUCCESS;
}
