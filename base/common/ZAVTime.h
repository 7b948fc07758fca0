// The system's clocks: a monotonic high-resolution counter, a millisecond
// timer and sleeping. Debug-ring time stamps and time bases read these.
#pragma once

#include <cstdint>

namespace ZAVTime {

// Current value of the high-resolution counter; 0 when it cannot be read.
int64_t GetSystemCounter();
// Counts per second of the counter, read once and cached.
int64_t GetSystemFrequency();
uint64_t GetSystemMicroseconds();
uint64_t GetSystemMilliseconds();
// A 32-bit millisecond timer (zero-extended); it wraps after about 49.7 days.
uint64_t GetSystemTime();
// Negative values sleep 0.
void Sleep(int32_t milliseconds);
// Sleeps whole milliseconds only: values below 1,000 do not sleep.
void SleepInMicroseconds(int32_t microseconds);

}  // namespace ZAVTime
