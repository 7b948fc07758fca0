// Forwards to the platform event; answers for a missing implementation itself.
#include "base/system/ZAVEvent.h"

#include <new>

#include "base/system/posix/ZAVEventImpl.h"

// Calls are passed to a platform object that the constructor allocates with a non-throwing new, so
// a failed allocation leaves a null pointer instead of raising an exception. The methods that use
// the object test that pointer first and answer a status in its place, while SetState relies on
// the tests in Signal and Clear.
ZAVEvent::ZAVEvent(bool manualReset, const char* name) : m_impl(new (std::nothrow) ZAVEventImpl(manualReset, name)) {}

ZAVEvent::~ZAVEvent() { delete m_impl; }

ZAVStatus ZAVEvent::Signal() { return m_impl != nullptr ? m_impl->Signal() : ZAV_STATUS_NOT_INITIALIZED; }

ZAVStatus ZAVEvent::Clear() { return m_impl != nullptr ? m_impl->Clear() : ZAV_STATUS_NOT_INITIALIZED; }

// Signal and Clear are virtual, so a derived class that overrides them changes this call too.
ZAVStatus ZAVEvent::SetState(bool signalled) { return signalled ? Signal() : Clear(); }

ZAVStatus ZAVEvent::GetState(bool* signalled) {
  // Returns before the platform object is asked, so an auto-reset event keeps its signal.
  if (signalled == nullptr) return ZAV_STATUS_SUCCESS;
  return m_impl != nullptr ? m_impl->GetState(signalled) : ZAV_STATUS_NOT_INITIALIZED;
}

ZAVStatus ZAVEvent::SetManualReset(bool manualReset) {
  if (m_impl == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  m_impl->SetManualResetFlag(manualReset);
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVEvent::GetManualReset(bool* manualReset) {
  if (manualReset == nullptr) return ZAV_STATUS_FAIL;
  if (m_impl == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  *manualReset = m_impl->GetManualResetFlag();
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVEvent::WaitForSignal(uint32_t timeoutMs) {
  return m_impl != nullptr ? m_impl->WaitForSignal(timeoutMs) : ZAV_STATUS_NOT_INITIALIZED;
}

ZAVStatus ZAVEvent::GetEventObject(uint64_t* object) {
  if (object == nullptr) return ZAV_STATUS_SUCCESS;
  if (m_impl == nullptr) return ZAV_STATUS_INVALID_HANDLE;
  return m_impl->GetEventObject(object);
}
