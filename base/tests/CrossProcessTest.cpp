// Two processes meet through a named lock, named events and the debug ring;
// the ring is then decoded by an independent Python reader.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ShmTestPrefix.h"
#include "base/common/ZAVTime.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVEvent.h"
#include "base/system/ZAVLock.h"
#include "base/system/ZAVMemory.h"
#include "base/tests/support/ShellCommand.h"

namespace {

constexpr int kTurns = 200;
// Locked increments by each side, so the shared count must end at 4000.
constexpr int kContended = 2000;
constexpr uint32_t kGroup = 5;

// Lives in shared memory and is mapped by both processes. Its fields are plain integers, so the
// named lock is what keeps them consistent.
struct Shared {
  int32_t turn;       // strictly alternating hand-off count
  int32_t contended;  // incremented non-atomically under the lock
};

// The process id keeps parallel test runs apart.
std::string Name(const char* what) { return std::string("Global\\ZAVTest") + what + std::to_string(getpid()); }

// Must be built before the fork: the child then inherits the parent's names, whereas building them
// in the child would use its own pid.
struct Names {
  std::string lock = Name("Lock");
  std::string ping = Name("Ping");
  std::string pong = Name("Pong");
  std::string section = "ZAVTestShared" + std::to_string(getpid());
};

// One side of the exchange; answers 0 on success, else the failing step.
int RunSide(const Names& names, bool parent) {
  ZAVLock lock(names.lock.c_str());
  ZAVEvent ping(false, names.ping.c_str());
  ZAVEvent pong(false, names.pong.c_str());
  size_t size = sizeof(Shared);
  auto* shared = static_cast<Shared*>(ZAVMemory::AllocateShared(&size, names.section.c_str()));
  if (shared == nullptr) return 1;
  const char* path = parent ? "..\\tests\\parent" : "..\\tests\\child";
  const int pid = getpid();
  for (int i = 0; i < kTurns; ++i) {
    // The child starts by waiting, so the parent takes the first turn.
    if (!parent && ping.WaitForSignal(10000) != 2) return 2;
    if (lock.Lock(10000) != 2) return 3;
    // The parent expects even counts and the child odd ones: at i = 3 they expect 6 and 7.
    const int32_t expected = 2 * i + (parent ? 0 : 1);
    if (shared->turn != expected) return 4;
    shared->turn = expected + 1;
    // Written while the lock is held, so the order of ring records follows the order of turns. The
    // line argument carries the turn number for the check later.
    ZAVDebug::Report(kGroup, parent ? 2 : 6, path, 1000 + i, "%s %d turn %d", parent ? "parent" : "child", pid, i);
    lock.Unlock();
    if (parent) {
      ping.Signal();
      if (pong.WaitForSignal(10000) != 2) return 5;
    } else {
      pong.Signal();
    }
  }
  // Both sides now race for the lock; a lost update would show in the count.
  for (int i = 0; i < kContended; ++i) {
    if (lock.Lock(10000) != 2) return 6;
    // The holder must get the lock again without waiting, and it then takes two Unlock calls to
    // let it go.
    if (lock.Lock(0) != 2) return 7;  // recursive
    const int32_t v = shared->contended;
    // Sits between the read and the write on 21 of the 2000 rounds, to give the other side a
    // chance to slip in if the lock fails.
    if (i % 97 == 0) ZAVTime::Sleep(0);
    shared->contended = v + 1;
    lock.Unlock();
    lock.Unlock();
  }
  ZAVMemory::FreeShared(shared);
  return 0;
}

// The shell echoes the reader's exit code into the output, so one string carries both the decoded
// lines and the result.
std::string RunReader() {
  const std::string section = "/dev/shm/" + ShmTestPrefix() + ".shm.Global_ZAVDebugShare";
  const std::string cmd =
      std::string(ZAV_PYTHON) + " " + ZAV_TEST_DIR + "/read_debug_ring.py " + section + " 2>&1; echo \"rc=$?\"";
  return zavtest::RunShell(cmd);
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, sep)) fields.push_back(f);
  return fields;
}

// Writes the group's 4-byte word straight into the ring; group 5 lies 20 bytes after the start of
// the table. A failed ASSERT leaves only this helper, not the calling test.
void EnableGroup(uint32_t group, uint32_t word) {
  size_t size = ZAVDebug::kSectionSize;
  char* ring = static_cast<char*>(ZAVMemory::AllocateShared(&size, ZAVDebug::kShareName));
  ASSERT_NE(ring, nullptr);
  std::memcpy(ring + ZAVDebug::kGroupOffset + 4 * group, &word, 4);
  ZAVMemory::FreeShared(ring);
}

}  // namespace

// Runs RunSide in both processes at once, then checks the shared counters and the ring records
// they left.
TEST(CrossProcess, LockEventAndRingHandOff) {
  ASSERT_EQ(ZAVDebug::Open(), 2);
  EnableGroup(kGroup, 9);
  const Names names;
  {
    // Create the objects before forking so neither side waits on a name
    // the other has not made yet.
    ZAVLock lock(names.lock.c_str());
    ZAVEvent ping(false, names.ping.c_str());
    ZAVEvent pong(false, names.pong.c_str());
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit keeps the child from running the test program's exit handlers, and the failing step
  // becomes its exit status.
  if (child == 0) _exit(RunSide(names, false));
  const int parentResult = RunSide(names, true);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(parentResult, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  size_t size = sizeof(Shared);
  auto* shared = static_cast<Shared*>(ZAVMemory::AllocateShared(&size, names.section.c_str()));
  ASSERT_NE(shared, nullptr);
  // 200 turns on two sides make 400. The section is attached again here, after RunSide released
  // its own mapping.
  EXPECT_EQ(shared->turn, 2 * kTurns);
  EXPECT_EQ(shared->contended, 2 * kContended);
  ZAVMemory::FreeShared(shared);

  // Decode the ring with the independent reader.
  const std::string out = RunReader();
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
  std::map<std::string, int> turnsSeen;  // "parent"/"child" -> count
  uint32_t lastSeq = 0;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = Split(line, '\t');
    // Skips the rc line and records of other groups.
    if (f.size() != 8 || f[1] != std::to_string(kGroup)) continue;
    const bool parent = f[7].rfind("parent ", 0) == 0;
    const std::string who = parent ? "parent" : "child";
    const int pid = parent ? getpid() : child;
    // The number of records already seen from this side is the turn expected next, so a lost,
    // repeated or misplaced record fails the comparison.
    const int turn = turnsSeen[who];
    EXPECT_EQ(f[7], who + " " + std::to_string(pid) + " turn " + std::to_string(turn));
    EXPECT_EQ(f[2], "9");                        // the group word when written
    EXPECT_EQ(f[3], parent ? "2" : "6");         // severity
    EXPECT_EQ(f[4], std::to_string(1000 + turn));  // line
    EXPECT_EQ(f[6], parent ? "..\\tests\\parent" : "..\\tests\\child");
    const uint32_t seq = static_cast<uint32_t>(std::stoul(f[0]));
    EXPECT_GT(seq, lastSeq);  // alternation shows in the sequence numbers
    lastSeq = seq;
    turnsSeen[who] = turn + 1;
  }
  EXPECT_EQ(turnsSeen["parent"], kTurns);
  EXPECT_EQ(turnsSeen["child"], kTurns);
  ZAVDebug::Close();
}

// A child exits while holding the named lock; the parent must still get it, and the event must
// show up in the ring.
TEST(CrossProcess, AbandonedLockIsReportedAndAcquired) {
  ASSERT_EQ(ZAVDebug::Open(), 2);
  // The lock's message is looked for in the ring below, so group 0 is switched on first and off
  // again at the end.
  EnableGroup(0, 1);
  const std::string name = Name("Abandoned");
  ZAVLock lock(name.c_str());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ZAVLock mine(name.c_str());
    // _exit skips the destructor of mine, so nothing releases the two holds before the process
    // ends.
    _exit(mine.Lock(1000) == 2 && mine.Lock(0) == 2 ? 0 : 1);  // dies holding it twice
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lock.Lock(1000), 2);
  EXPECT_EQ(lock.Unlock(), 2);
  // A zero timeout succeeds only if no hold of the dead child is left over.
  EXPECT_EQ(lock.Lock(0), 2);  // repaired: an ordinary lock again
  EXPECT_EQ(lock.Unlock(), 2);
  const std::string out = RunReader();
  EXPECT_NE(out.find("ZAVLock::Lock WaitForSingleObject() returns error"), std::string::npos) << out;
  EnableGroup(0, 0);
  ZAVDebug::Close();
}
