// Scheduling for the threads that must keep up with a board's frame clock
// (capture DMA, capture output, playout transfer): the calling thread asks
// for real-time scheduling (SCHED_FIFO, else SCHED_RR) where the process may
// have it (RLIMIT_RTPRIO or CAP_SYS_NICE); otherwise it takes the most
// favoured nice value the process is allowed (RLIMIT_RTPRIO / RLIMIT_NICE).
// A user grants real-time scheduling with a limits.d line such as
// "@video - rtprio 90" (see docs/settings.md).
//
// ZAV_REALTIME chooses what is asked for: "auto" (default) as above, "nice"
// never asks for real-time scheduling, "off" leaves the thread as it is.
#pragma once

#include <string>

class ZAVRealtime {
 public:
  enum Kind { kNormal = 0, kFifo = 1, kRoundRobin = 2, kNice = 3 };

  struct Grant {
    Kind kind = kNormal;
    int priority = 0;  // real-time priority (kFifo, kRoundRobin)
    int nice = 0;      // the thread's nice value (kNice, kNormal)
  };

  // Asks for the calling thread. `rtPriority` (1-99) is the real-time
  // priority wanted; a lower RLIMIT_RTPRIO bounds it.
  static Grant RequestForCurrentThread(int rtPriority);
  // One line for the log: "SCHED_FIFO priority 80", "nice -20",
  // "normal scheduling (nice 0)".
  static std::string Describe(const Grant& grant);
  // Writes "<role>: <what it got>" to the diagnostic ring and to standard
  // error, only when that line differs from the last one written for the
  // role in this process (so a pipeline reopened per capture says it once).
  static void LogOnce(const char* role, const Grant& grant);
};
