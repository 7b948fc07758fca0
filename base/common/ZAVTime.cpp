// Clocks over CLOCK_MONOTONIC, whose frequency is fixed at 1 GHz.
#include "base/common/ZAVTime.h"

#include <cerrno>
#include <ctime>

namespace ZAVTime {

namespace {
// Reads one monotonic clock in nanoseconds, microseconds or milliseconds and puts the calling
// thread to sleep. The microsecond and millisecond readers divide the raw counter by the cached
// frequency and return 0 if that is 0, while GetSystemTime works from the timespec directly. Both
// public sleeps clamp negative values to 0 and end in SleepNanoseconds.
constexpr int64_t kNanosPerSecond = 1000000000;

void SleepNanoseconds(int64_t ns) {
  if (ns <= 0) return;
  timespec req{static_cast<time_t>(ns / kNanosPerSecond), static_cast<long>(ns % kNanosPerSecond)};
  // A signal handler can cut nanosleep short; rem then holds the time left, so the retry does not
  // start the full wait again.
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}
}  // namespace

int64_t GetSystemCounter() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

int64_t GetSystemFrequency() {
  // The initializer runs once, so a failed query leaves 0 cached for the rest of the process.
  static const int64_t frequency = [] {
    timespec res{};
    // The counter reports nanoseconds whatever the clock's resolution.
    return clock_getres(CLOCK_MONOTONIC, &res) == 0 ? kNanosPerSecond : 0;
  }();
  return frequency;
}

uint64_t GetSystemMicroseconds() {
  const int64_t f = GetSystemFrequency();
  if (f == 0) return 0;
  return static_cast<uint64_t>(static_cast<double>(GetSystemCounter()) / static_cast<double>(f) * 1000000.0);
}

uint64_t GetSystemMilliseconds() {
  const int64_t f = GetSystemFrequency();
  if (f == 0) return 0;
  return static_cast<uint64_t>(static_cast<double>(GetSystemCounter()) / static_cast<double>(f) * 1000.0);
}

uint64_t GetSystemTime() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void Sleep(int32_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  SleepNanoseconds(static_cast<int64_t>(milliseconds) * 1000000);
}

void SleepInMicroseconds(int32_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  // Integer division drops the remainder: 1,999 microseconds sleep 1 ms.
  Sleep(microseconds / 1000);
}

}  // namespace ZAVTime
