/*
 * Stamps the current time in microseconds at construction and on Reset, or 0 when the counter
 * reports no frequency.
 */
#include "base/system/ZAVTimeLog.h"

#include "base/common/ZAVTime.h"

namespace {
int64_t NowMicroseconds() {
  const int64_t f = ZAVTime::GetSystemFrequency();
  if (f == 0) return 0;
  // Working in double avoids integer overflow in the multiplication.
  return static_cast<int64_t>(static_cast<double>(ZAVTime::GetSystemCounter()) / static_cast<double>(f) * 1000000.0);
}
}  // namespace

ZAVTimeLog::ZAVTimeLog() : m_tag{}, m_startTime(NowMicroseconds()) {}

ZAVTimeLog::ZAVTimeLog(const char*) : ZAVTimeLog() {}

void ZAVTimeLog::Reset() { m_startTime = NowMicroseconds(); }
