// The real-time request of a frame-clock thread, each case in a child
// process with its own limits and, when the test runs as root, as an
// unprivileged user (no CAP_SYS_NICE), so that RLIMIT_RTPRIO and RLIMIT_NICE
// decide: the grant names what the kernel then reports for the thread.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/system/ZAVRealtime.h"

namespace {

struct Case {
  const char* name;
  const char* mode;      // ZAV_REALTIME, null for unset
  bool dropPrivileges;   // run as an unprivileged user (needs root)
  rlim_t rtprio;         // RLIMIT_RTPRIO for the child
  rlim_t nice;           // RLIMIT_NICE for the child
  int wanted;
  const char* expected;  // Describe() of the grant, null: as the kernel allows root
};

// The thread's scheduling as the kernel reports it, in Describe's words.
std::string Actual() {
  int policy = 0;
  sched_param p{};
  pthread_getschedparam(pthread_self(), &policy, &p);
  ZAVRealtime::Grant g;
  g.priority = p.sched_priority;
  g.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  g.kind = policy == SCHED_FIFO ? ZAVRealtime::kFifo
           : policy == SCHED_RR ? ZAVRealtime::kRoundRobin
           : g.nice < 0         ? ZAVRealtime::kNice
                                : ZAVRealtime::kNormal;
  return ZAVRealtime::Describe(g);
}

// Runs the case in a child: "<grant>|<actual>", "skip" when its limits
// cannot be set here, or empty when it failed.
std::string RunCase(const Case& c) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (c.mode) setenv("ZAV_REALTIME", c.mode, 1); else unsetenv("ZAV_REALTIME");
    rlimit rt{c.rtprio, c.rtprio}, nl{c.nice, c.nice};
    // Raising a hard limit needs CAP_SYS_RESOURCE, which containers may withhold.
    if (setrlimit(RLIMIT_RTPRIO, &rt) != 0 || setrlimit(RLIMIT_NICE, &nl) != 0) _exit(77);
    // Each case starts from nice 0, whatever the test runner's is.
    if (c.dropPrivileges) setpriority(PRIO_PROCESS, 0, 0);
    if (c.dropPrivileges && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const ZAVRealtime::Grant g = ZAVRealtime::RequestForCurrentThread(c.wanted);
    const std::string out = ZAVRealtime::Describe(g) + "|" + Actual();
    if (write(fds[1], out.data(), out.size()) != ssize_t(out.size())) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "skip";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? got : "";
}

}  // namespace

TEST(Realtime, GrantFollowsLimitsAndPrivilegesAndSaysWhatTheKernelDid) {
  const bool root = geteuid() == 0;
  const Case cases[] = {
      {"no limits, unprivileged", nullptr, true, 0, 0, 80, "normal scheduling (nice 0)"},
      {"rtprio 10 bounds the priority", nullptr, true, 10, 0, 80, "SCHED_FIFO priority 10"},
      {"rtprio above the wish", nullptr, true, 95, 0, 80, "SCHED_FIFO priority 80"},
      {"nice limit 25: down to -5", nullptr, true, 0, 25, 80, "nice -5"},
      {"'nice' never asks for real time", "nice", true, 50, 30, 80, "nice -10"},
      {"'off' leaves the thread alone", "off", true, 50, 30, 80, "normal scheduling (nice 0)"},
      {"as the process is", nullptr, false, 0, 0, 70, nullptr},
  };
  int ran = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.dropPrivileges && !root) continue;  // limits cannot be raised without privileges
    const std::string got = RunCase(c);
    ASSERT_FALSE(got.empty());
    if (got == "skip") continue;
    ++ran;
    const size_t bar = got.find('|');
    ASSERT_NE(bar, std::string::npos) << got;
    const std::string grant = got.substr(0, bar), actual = got.substr(bar + 1);
    EXPECT_EQ(grant, actual) << "the grant must say what the thread has";
    if (c.expected) {
      EXPECT_EQ(grant, c.expected);
    }
  }
  EXPECT_GE(ran, 1);
}

TEST(Realtime, DescribeNamesEachKind) {
  ZAVRealtime::Grant g;
  g.kind = ZAVRealtime::kRoundRobin;
  g.priority = 42;
  EXPECT_EQ(ZAVRealtime::Describe(g), "SCHED_RR priority 42");
  g.kind = ZAVRealtime::kNice;
  g.nice = -7;
  EXPECT_EQ(ZAVRealtime::Describe(g), "nice -7");
}
