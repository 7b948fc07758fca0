// A CPU hog for the loaded runs of the real-time benchmarks: one busy process
// per online core at normal priority (nice 0, SCHED_OTHER), as other work on a
// shared machine would be. Processes, not threads, so the hog shares nothing
// with the measured process (no allocator, no scheduler group, and, started
// with vfork as a shell's busy loop, no memory shared copy-on-write).
// Started by the constructor, stopped (and reaped) by Stop() or the destructor.
#pragma once

#include <sys/types.h>
#include <vector>

class CpuHog {
public:
    explicit CpuHog(int processes = 0);  // 0: one per online core
    ~CpuHog();
    CpuHog(const CpuHog&) = delete;
    CpuHog& operator=(const CpuHog&) = delete;

    void Stop();
    int Count() const { return static_cast<int>(pids_.size()); }

private:
    std::vector<pid_t> pids_;
};
