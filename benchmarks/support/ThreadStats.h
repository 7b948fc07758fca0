// What the real-time benchmarks weigh a pipeline with: CPU time, minor page
// faults and the times each blocked of this process's threads by name (the
// engines name theirs, "zav-pb-xfer" ...), read from /proc, and the
// machine's load average.
#pragma once

#include <map>
#include <string>

struct ThreadStats {
    double cpuSeconds = 0;     // user + system
    double minorFaults = 0;
    double waits = 0;          // voluntary context switches: each time it blocked
};

// Every thread of this process by name (threads of one name are summed).
std::map<std::string, ThreadStats> ThreadStatsByName();
// The difference of two snapshots, per name.
std::map<std::string, ThreadStats> ThreadStatsSince(const std::map<std::string, ThreadStats>& before,
                                                    const std::map<std::string, ThreadStats>& after);
// CPU seconds of the names that start with `prefix` in a snapshot.
double CpuOfPrefix(const std::map<std::string, ThreadStats>& stats, const std::string& prefix);
// Scheduling of the (first) thread of that name: "SCHED_FIFO 80", "SCHED_RR 10", "nice -5", "normal", or "".
std::string SchedulingOf(const std::string& name);
// The one-minute load average.
double LoadAverage1();
