// Forwards to the platform thread; answers for a missing implementation itself.
#include "base/system/ZAVThread.h"

#include <new>

#include "base/common/ZAVTime.h"
#include "base/system/ZAVDebug.h"
#include "base/system/posix/ZAVThreadImpl.h"

// A failed allocation leaves m_impl null instead of throwing, so each forwarder below tests it
// before use.
ZAVThread::ZAVThread() : m_impl(new (std::nothrow) ZAVThreadImpl(this)) {}

ZAVThread::~ZAVThread() {
  delete m_impl;
  m_impl = nullptr;
}

ZAVStatus ZAVThread::Start() { return m_impl != nullptr ? m_impl->Start() : ZAV_STATUS_FAIL; }

// Without an implementation no thread can be running, so Stop and Kill count as done while Start
// fails.
ZAVStatus ZAVThread::Stop(uint32_t timeoutMs) { return m_impl != nullptr ? m_impl->Stop(timeoutMs) : ZAV_STATUS_SUCCESS; }

ZAVStatus ZAVThread::Kill(uint32_t exitCode) { return m_impl != nullptr ? m_impl->Kill(exitCode) : ZAV_STATUS_SUCCESS; }

bool ZAVThread::Active() { return m_impl != nullptr && m_impl->Active(); }

bool ZAVThread::IsCurrentThread() { return m_impl != nullptr && m_impl->IsCurrentThread(); }

ZAVStatus ZAVThread::SetPriority(int priority) {
  return m_impl != nullptr ? m_impl->SetPriority(priority) : ZAV_STATUS_FAIL;
}

ZAVStatus ZAVThread::GetPriority(int* priority) {
  return m_impl != nullptr ? m_impl->GetPriority(priority) : ZAV_STATUS_FAIL;
}

// A failed ThreadInit skips ThreadFlush, so an override must undo its own partial work. A stop
// requested before the first pass skips ThreadLoop but still reaches ThreadFlush.
ZAVStatus ZAVThread::ThreadRun() {
  const ZAVStatus init = ThreadInit();
  if (init <= 0) return init;
  while (!StopRequested() && ThreadLoop()) {
  }
  return ThreadFlush();
}

ZAVStatus ZAVThread::ThreadInit() { return ZAV_STATUS_SUCCESS; }

// The sleep keeps the default body from spinning between stop checks.
bool ZAVThread::ThreadLoop() {
  ZAVDebug::Report(0, 4, "..\\system\\thread", __LINE__, "ZAVThread::ThreadLoop  looping doing nothing");
  ZAVTime::Sleep(1000);
  return true;
}

ZAVStatus ZAVThread::ThreadFlush() { return ZAV_STATUS_SUCCESS; }

// A missing implementation reads as a stop request, so a polling body ends.
bool ZAVThread::StopRequested() { return m_impl == nullptr || m_impl->StopRequested(); }

ZAVStatus ZAVThread::Attach(ZAVThreadCallback callback, void* context) {
  return m_impl != nullptr ? m_impl->Attach(callback, context) : ZAV_STATUS_FAIL;
}

ZAVStatus ZAVThread::Unsupported(uintptr_t) { return ZAV_STATUS_FAIL; }

// The argument must be the ZAVThreadImpl pointer itself, since the cast back from void* is
// unchecked.
int ZAVThread::ThreadProcStatic(void* implementation) {
  if (implementation == nullptr) return 0;
  return static_cast<ZAVThreadImpl*>(implementation)->RunBody();
}
