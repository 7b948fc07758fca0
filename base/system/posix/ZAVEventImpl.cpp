/*
 * Signals and waits on one futex word, held in the object itself or, for a named event, in shared
 * memory. Signal sets the word and wakes the sleepers, which then race through TryTake; the losers
 * on an auto-reset event sleep again until their deadline. If the named object could not be
 * opened, the calls answer an error.
 */
#include "base/system/posix/ZAVEventImpl.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <string>

#include "base/system/ZAVDebug.h"
#include "base/system/posix/ZAVSharedName.h"

namespace {

constexpr const char* kSource = "..\\system\\posix\\eventimpl";

// The bitset wait takes an absolute CLOCK_MONOTONIC deadline, so a retry can reuse it. Named
// events omit the private flag, which would hide the wake from other processes.
long Futex(uint32_t* word, int op, uint32_t value, const timespec* deadline, bool shared) {
  if (!shared) op |= FUTEX_PRIVATE_FLAG;
  return syscall(SYS_futex, word, op, value, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

ZAVEventImpl::ZAVEventImpl(bool manualReset, const char* name) : m_manualResetFlag(manualReset) {
  if (name == nullptr || *name == '\0') {
    m_local.manualReset = manualReset ? 1 : 0;
    m_state = &m_local;
    return;
  }
  const std::string posixName = ZAVSharedName::ToPosix(name, ZAVSharedName::kEvent);
  // The initialiser runs only while the object is unmarked, so later openers get the kind the
  // first one chose.
  if (m_object.Open(posixName, sizeof(State),
                    [manualReset](void* p) { static_cast<State*>(p)->manualReset = manualReset ? 1 : 0; })) {
    m_state = static_cast<State*>(m_object.Address());
    m_shared = true;
  } else {
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVEvent::ZAVEvent cannot open the named event %s (err=%d)",
                     posixName.c_str(), errno);
  }
}

ZAVStatus ZAVEventImpl::Signal() {
  if (m_state == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  // The word is set before the wake, so a waiter about to sleep finds it nonzero and retries
  // instead of missing the signal.
  __atomic_store_n(&m_state->signalled, 1u, __ATOMIC_SEQ_CST);
  // Every waiter wakes; for auto-reset only one of them takes the signal.
  if (Futex(&m_state->signalled, FUTEX_WAKE_BITSET, INT_MAX, nullptr, m_shared) < 0) return ZAV_STATUS_FAIL;
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVEventImpl::Clear() {
  if (m_state == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  __atomic_store_n(&m_state->signalled, 0u, __ATOMIC_SEQ_CST);
  return ZAV_STATUS_SUCCESS;
}

bool ZAVEventImpl::TryTake() {
  if (__atomic_load_n(&m_state->manualReset, __ATOMIC_RELAXED) != 0) {
    return __atomic_load_n(&m_state->signalled, __ATOMIC_ACQUIRE) != 0;
  }
  // The exchange from 1 to 0 lets exactly one waiter win each auto-reset signal.
  uint32_t expected = 1;
  return __atomic_compare_exchange_n(&m_state->signalled, &expected, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// On an auto-reset event, asking for the state consumes the signal.
ZAVStatus ZAVEventImpl::GetState(bool* signalled) {
  if (m_state == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  *signalled = TryTake();
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVEventImpl::WaitForSignal(uint32_t timeoutMs) {
  if (m_state == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  timespec deadline{};
  const bool infinite = timeoutMs == ZAV_WAIT_INFINITE;
  if (!infinite) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // The kernel rejects a tv_nsec of a full second or more: 1500 ms from 10.7 s gives 11 s and
    // 1200000000 ns, carried to 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  for (;;) {
    if (TryTake()) return ZAV_STATUS_SUCCESS;
    if (timeoutMs == 0) return ZAV_STATUS_TIMEOUT;
    // Sleeps only while the word still reads "not signalled".
    if (Futex(&m_state->signalled, FUTEX_WAIT_BITSET, 0, infinite ? nullptr : &deadline, m_shared) == 0) continue;
    const int err = errno;
    if (err == EAGAIN || err == EINTR) continue;
    // A signal may land just as the wait expires, so the word is tried once more.
    if (err == ETIMEDOUT) return TryTake() ? ZAV_STATUS_SUCCESS : ZAV_STATUS_TIMEOUT;
    ZAVDebug::Report(0, 3, kSource, __LINE__, "ZAVEvent::WaitForSignal WaitForSingleObject() returns error %08x",
                     static_cast<unsigned>(err));
    return ZAV_STATUS_FAIL;
  }
}

ZAVStatus ZAVEventImpl::GetEventObject(uint64_t* object) {
  if (m_state == nullptr) return ZAV_STATUS_INVALID_HANDLE;
  *object = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m_state));
  return ZAV_STATUS_SUCCESS;
}
