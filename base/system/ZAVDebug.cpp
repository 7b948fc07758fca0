// Writer side of the shared debug ring. Writers in every process claim slots
// with an interlocked counter and store the sequence number last, so a reader
// takes a slot once its number is newer than the last one it read. A new ring
// is built by exactly one opener: the one whose compare-and-swap moves the
// version from 0 to the building mark; the others wait for the layout version,
// so nobody wipes records that the first writer has already stored.
#include "base/system/ZAVDebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/common/ZAVTime.h"
#include "base/system/ZAVAtomic.h"
#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVLock.h"
#include "base/system/ZAVMemory.h"

namespace {

// Version word while the winning opener builds the ring; never a layout.
constexpr int32_t kBuildingMark = -1;
// How long an opener waits for another process to finish building the ring.
constexpr int kBuildWaitMs = 5000;

// Process-wide writer state. The lock serialises Open and Close only.
struct RingState {
  ZAVLock lock;
  char* section = nullptr;  // read by Report without the lock
  int openCount = 0;
};

// Never destroyed: reports may come from static destructors.
RingState& State() {
  static RingState* state = new RingState();
  return *state;
}

char* Section() { return __atomic_load_n(&State().section, __ATOMIC_ACQUIRE); }

void CloseLocked(RingState& state) {
  if (--state.openCount > 0) return;
  state.openCount = 0;
  char* section = state.section;
  __atomic_store_n(&state.section, static_cast<char*>(nullptr), __ATOMIC_RELEASE);
  if (section != nullptr) ZAVMemory::FreeShared(section);
}

template <typename T>
void Store(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

uint32_t GroupWord(const char* section, int32_t group) {
  uint32_t word;
  std::memcpy(&word, section + ZAVDebug::kGroupOffset + 4 * static_cast<size_t>(group), 4);
  return word;
}

void WriteSlot(char* section, int32_t group, uint32_t groupWord, int32_t severity, const char* path, int32_t line,
               const char* text, size_t length) {
  const auto sequence = static_cast<uint32_t>(
      ZAVAtomic::Increment(reinterpret_cast<int32_t*>(section + ZAVDebug::kCounterOffset)));
  char* slot = section + ZAVDebug::kSlotOffset + (sequence % ZAVDebug::kSlotCount) * ZAVDebug::kSlotSize;
  // Mark the slot as being rewritten before any field changes, so a reader
  // that checks the number before and after a copy never takes a torn record.
  __atomic_store_n(reinterpret_cast<uint32_t*>(slot + 8), 0u, __ATOMIC_RELAXED);
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer cannot model a fence and warns about one; in its builds a
  // sequentially consistent store of the mark takes the fence's place.
  __atomic_store_n(reinterpret_cast<uint32_t*>(slot + 8), 0u, __ATOMIC_SEQ_CST);
#else
  __atomic_thread_fence(__ATOMIC_RELEASE);
#endif
  Store<int32_t>(slot + 12, group);
  Store<uint32_t>(slot + 16, groupWord);
  Store<int64_t>(slot + 0, static_cast<int64_t>(ZAVDebug::GetMicrosecondTimestamp()));
  char pathField[ZAVDebug::kPathBytes] = {};
  std::memcpy(pathField, path, strnlen(path, sizeof pathField));
  std::memcpy(slot + 32, pathField, sizeof pathField);
  Store<int32_t>(slot + 24, line);
  Store<int32_t>(slot + 20, severity);
  std::memcpy(slot + 288, text, length);
  if (length < ZAVDebug::kTextBytes) slot[288 + length] = '\0';
  __atomic_store_n(reinterpret_cast<uint32_t*>(slot + 8), sequence, __ATOMIC_RELEASE);
}

}  // namespace

ZAVStatus ZAVDebug::Open() {
  RingState& state = State();
  ZAVAutoLock guard(&state.lock);
  ++state.openCount;
  if (state.section != nullptr) return ZAV_STATUS_SUCCESS;
  size_t size = kSectionSize;
  char* section = static_cast<char*>(ZAVMemory::AllocateShared(&size, kShareName));
  if (section == nullptr) {
    CloseLocked(state);
    return ZAV_STATUS_FAIL;
  }
  if (size < kSectionSize) {
    ZAVMemory::FreeShared(section);
    CloseLocked(state);
    return ZAV_STATUS_FAIL;
  }
  auto* version = reinterpret_cast<int32_t*>(section);
  int32_t expected = 0;
  if (__atomic_compare_exchange_n(version, &expected, kBuildingMark, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    // This opener won: build the empty ring, then publish the layout.
    std::memset(section + 4, 0, kSectionSize - 4);
    Store<uint32_t>(section + kGroupOffset + 4 * 1, 2);
    __atomic_store_n(version, kLayoutVersion, __ATOMIC_RELEASE);
  } else {
    for (int waited = 0; __atomic_load_n(version, __ATOMIC_ACQUIRE) == kBuildingMark && waited < kBuildWaitMs;
         ++waited) {
      ZAVTime::Sleep(1);
    }
  }
  if (__atomic_load_n(version, __ATOMIC_ACQUIRE) != kLayoutVersion) {
    ZAVMemory::FreeShared(section);
    CloseLocked(state);
    return ZAV_STATUS_FAIL;
  }
  __atomic_store_n(&state.section, section, __ATOMIC_RELEASE);
  return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVDebug::Close() {
  RingState& state = State();
  ZAVAutoLock guard(&state.lock);
  CloseLocked(state);
  return ZAV_STATUS_SUCCESS;
}

void ZAVDebug::Report(int32_t group, int32_t severity, const char* sourcePath, int32_t line, const char* format, ...) {
  char* section = Section();
  if (section == nullptr) return;
  if (group < 0 || group >= static_cast<int32_t>(kGroupCount)) group = 0;
  const uint32_t groupWord = GroupWord(section, group);
  if (groupWord == 0) return;
  if (severity < 0 || severity > 7) severity = 4;
  if (sourcePath == nullptr) sourcePath = "unknown";
  try {
    // One byte more than the field, so a 512-byte text fills it unterminated.
    char text[kTextBytes + 1] = {};
    int n;
    if (format == nullptr) {
      n = std::snprintf(text, sizeof text, "%s", "no message");
    } else {
      va_list args;
      va_start(args, format);
      n = std::vsnprintf(text, sizeof text, format, args);
      va_end(args);
    }
    if (n < 0) n = 0;
    const size_t length = static_cast<size_t>(n) < kTextBytes ? static_cast<size_t>(n) : kTextBytes;
    WriteSlot(section, group, groupWord, severity, sourcePath, line, text, length);
  } catch (...) {
    // A message that cannot be written is abandoned.
  }
}

uint32_t* ZAVDebug::GroupWords() {
  char* section = Section();
  return section == nullptr ? nullptr : reinterpret_cast<uint32_t*>(section + kGroupOffset);
}

int32_t ZAVDebug::RingVersion() {
  char* section = Section();
  return section == nullptr ? 0 : __atomic_load_n(reinterpret_cast<int32_t*>(section), __ATOMIC_ACQUIRE);
}

uint64_t ZAVDebug::GetMicrosecondTimestamp() {
  const auto c = static_cast<uint64_t>(ZAVTime::GetSystemCounter());
  const auto f = static_cast<uint64_t>(ZAVTime::GetSystemFrequency());
  if (f == 0) return 0;
  return (c / f) * 1000000u + ((c % f) * 1000000u) / f;
}
