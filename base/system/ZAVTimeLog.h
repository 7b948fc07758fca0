// Marks the start of a measured activity (the tag names it in the callers,
// e.g. "DoWriteThread"; it is not kept).
#pragma once

#include <cstdint>

class ZAVTimeLog {
 public:
  ZAVTimeLog();
  explicit ZAVTimeLog(const char* tag);
  virtual ~ZAVTimeLog() = default;

  // Start time := now.
  void Reset();
  int64_t GetStartTime() const { return m_startTime; }

 private:
  char m_tag[64];
  int64_t m_startTime;
};
