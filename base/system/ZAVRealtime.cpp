// Real-time scheduling request for the calling thread, falling back to the
// most favoured nice value the process may take.
#include "base/system/ZAVRealtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "base/system/ZAVDebug.h"

namespace {

constexpr const char* kSource = "..\\system\\realtime";

enum class Mode { kAuto, kNice, kOff };

Mode ModeFromEnvironment() {
  const char* v = std::getenv("ZAV_REALTIME");
  if (v == nullptr || *v == '\0') return Mode::kAuto;
  if (std::strcmp(v, "nice") == 0) return Mode::kNice;
  if (std::strcmp(v, "off") == 0 || std::strcmp(v, "0") == 0) return Mode::kOff;
  return Mode::kAuto;
}

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool TryPolicy(int policy, int priority) {
  sched_param p{};
  p.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), policy, &p) == 0;
}

}  // namespace

ZAVRealtime::Grant ZAVRealtime::RequestForCurrentThread(int rtPriority) {
  Grant g;
  const Mode mode = ModeFromEnvironment();
  const pid_t tid = CurrentTid();
  errno = 0;
  g.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (mode == Mode::kOff) return g;
  if (mode == Mode::kAuto) {
    int wanted = std::clamp(rtPriority, 1, 99);
    // Without CAP_SYS_NICE the kernel allows priorities up to RLIMIT_RTPRIO;
    // try the wanted one first (a capability lifts the limit), then the limit.
    rlimit l{};
    int limit = 0;
    if (getrlimit(RLIMIT_RTPRIO, &l) == 0)
      limit = l.rlim_cur == RLIM_INFINITY ? 99 : static_cast<int>(std::min<rlim_t>(l.rlim_cur, 99));
    const int tries[2] = {wanted, std::min(wanted, limit)};
    for (int priority : tries) {
      if (priority < 1) continue;
      if (TryPolicy(SCHED_FIFO, priority)) {
        g.kind = kFifo;
        g.priority = priority;
        return g;
      }
      if (TryPolicy(SCHED_RR, priority)) {
        g.kind = kRoundRobin;
        g.priority = priority;
        return g;
      }
    }
  }
  // The most favoured nice value allowed: RLIMIT_NICE sets it, but
  // CAP_SYS_NICE goes past it, so the kernel is asked from -20 upwards.
  for (int n = -20; n < g.nice; ++n) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), n) == 0) {
      g.kind = kNice;
      g.nice = n;
      return g;
    }
  }
  return g;
}

std::string ZAVRealtime::Describe(const Grant& grant) {
  char text[64];
  switch (grant.kind) {
    case kFifo: std::snprintf(text, sizeof text, "SCHED_FIFO priority %d", grant.priority); break;
    case kRoundRobin: std::snprintf(text, sizeof text, "SCHED_RR priority %d", grant.priority); break;
    case kNice: std::snprintf(text, sizeof text, "nice %d", grant.nice); break;
    default: std::snprintf(text, sizeof text, "normal scheduling (nice %d)", grant.nice); break;
  }
  return text;
}

void ZAVRealtime::LogOnce(const char* role, const Grant& grant) {
  static std::mutex mutex;
  static std::map<std::string, std::string> last;
  const std::string what = Describe(grant);
  const std::string name = role != nullptr ? role : "thread";
  {
    std::lock_guard<std::mutex> hold(mutex);
    std::string& seen = last[name];
    if (seen == what) return;
    seen = what;
  }
  ZAVDebug::Report(1, 2, kSource, __LINE__, "%s: %s", name.c_str(), what.c_str());
  std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str());
}
