// Whether a recorded owner process still runs: a running child is alive; once
// it has ended it is not, also while its parent has not reaped it (a zombie).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/system/ZAVProcess.h"

TEST(ProcessAlive, RunningEndedAndZombieProcesses) {
  EXPECT_TRUE(ZAVProcess::IsAlive(getpid()));
  EXPECT_TRUE(ZAVProcess::IsAlive(1));  // another user's process counts as alive
  EXPECT_FALSE(ZAVProcess::IsAlive(0));
  EXPECT_FALSE(ZAVProcess::IsAlive(-3));
  EXPECT_FALSE(ZAVProcess::IsAlive(int64_t(1) << 40));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  EXPECT_TRUE(ZAVProcess::IsAlive(child));
  kill(child, SIGKILL);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
  EXPECT_FALSE(ZAVProcess::IsAlive(child)) << "a zombie holds nothing";
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(ZAVProcess::IsAlive(child));
}
