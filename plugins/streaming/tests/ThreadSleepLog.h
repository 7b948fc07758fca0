// What one thread asked the C library to sleep while a log is open on it.
// The test program stands in for the library's sleep calls (each passes on
// to the library's own), so the figure is what the code asked for, the
// same on a busy machine as on an idle one.
#pragma once

#include <cstdint>

namespace wchost {

class ThreadSleepLog {
public:
    ThreadSleepLog();  // counts the calling thread's sleeps from here on
    ~ThreadSleepLog();
    ThreadSleepLog(const ThreadSleepLog&) = delete;
    ThreadSleepLog& operator=(const ThreadSleepLog&) = delete;

    int64_t TotalNs() const { return m_totalNs; }
    int64_t LongestNs() const { return m_longestNs; }
    int Calls() const { return m_calls; }
    void Add(int64_t ns);

private:
    ThreadSleepLog* m_outer;
    int64_t m_totalNs = 0;
    int64_t m_longestNs = 0;
    int m_calls = 0;
};

}  // namespace wchost
