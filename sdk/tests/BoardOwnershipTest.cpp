// Board ownership across processes: claims, nested claims, releases, a dead
// owner's board, and two processes racing for a free board.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <string>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sdk/include/VRDMessageRecords.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/tests/SimBoardFixture.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimShm.h"

using sdktest::InChild;
using sdktest::SimBoards;

namespace {

constexpr uint32_t kZoRa = VRDFourCC('Z', 'o', 'R', 'a');
constexpr uint32_t kZAVT = VRDFourCC('Z', 'A', 'V', 'T');

struct Board : CVRDWinDriverInterface {
    explicit Board(uint32_t n = 0) { Open(n, false, BOARDTYPE_VRD, nullptr); }
    uint32_t Count() {
        uint32_t v = 0;
        ReadRegister(kVRegClaimCount, v);
        return v;
    }
};

class ManyBoards : public SimBoards {
    std::string Config() const override { return "tolvan4 count=4"; }
};

// Removes the shared objects a child made under its own name prefix.
void RemoveSharedObjects(const std::string& prefix) {
    DIR* dir = opendir("/dev/shm");
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0) shm_unlink(("/" + name).c_str());
    }
    closedir(dir);
}

}  // namespace

TEST_F(SimBoards, ClaimNestAndRelease) {
    Board b;
    ASSERT_TRUE(b.IsOpen());
    int32_t me = getpid();
    uint32_t code = 1;
    int32_t pid = 1;
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(pid, 0);
    ASSERT_TRUE(b.ClaimBoardForApplication(kZoRa, me));
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(code, kZoRa);
    EXPECT_EQ(pid, me);
    EXPECT_EQ(b.Count(), 1u);
    ASSERT_TRUE(b.ClaimBoardForApplication(kZoRa, me));
    ASSERT_TRUE(b.ClaimBoardForApplication(kZoRa, me));
    EXPECT_EQ(b.Count(), 3u);
    EXPECT_FALSE(b.ReleaseBoardForApplication(kZAVT, me));  // foreign code: nothing written
    EXPECT_EQ(b.Count(), 3u);
    ASSERT_TRUE(b.ReleaseBoardForApplication(kZoRa, me));
    EXPECT_EQ(b.Count(), 2u);
    ASSERT_TRUE(b.ReleaseBoardForApplication(kZoRa, me));
    ASSERT_TRUE(b.ReleaseBoardForApplication(kZoRa, me));
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_FALSE(b.ReleaseBoardForApplication(kZoRa, me));  // no longer the owner
    // Two more driver-kept settings of the same family.
    ASSERT_TRUE(b.SetOutputTimecodeOffset(12));
    ASSERT_TRUE(b.SetOutputTimecodeType(3));
    uint32_t v = 0;
    ASSERT_TRUE(b.ReadRegister(kVRegOutputTimecodeOffset, v));
    EXPECT_EQ(v, 12u);
}

TEST_F(SimBoards, AnotherProcessSeesTheOwnerAndIsRefused) {
    Board b;
    ASSERT_TRUE(b.ClaimBoardForApplication(kZoRa, getpid()));
    int32_t parent = getpid();
    int rc = InChild([parent] {
        Board other;
        uint32_t code = 0;
        int32_t pid = 0;
        if (!other.GetBoardOwner(code, pid) || code != kZoRa || pid != parent) return 1;
        if (other.ClaimBoardForApplication(kZAVT, getpid())) return 2;  // refused after about a second
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(b.Count(), 1u);
}

TEST_F(SimBoards, DeadOwnersBoardIsReleasedOnItsBehalf) {
    Board b;
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    if (child == 0) {
        Board mine;
        char ok = mine.ClaimBoardForApplication(kZAVT, getpid()) ? 1 : 0;
        (void)!write(pipefd[1], &ok, 1);
        for (;;) pause();
    }
    char ok = 0;
    ASSERT_EQ(read(pipefd[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    uint32_t code = 0;
    int32_t pid = 0;
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(pid, child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipefd[0]);
    close(pipefd[1]);
    EXPECT_FALSE(CVRDWinDriverInterface::IsProcessAlive(child));
    ASSERT_TRUE(b.ClaimBoardForApplication(kZoRa, getpid()));
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(code, kZoRa);
    EXPECT_EQ(pid, getpid());
    EXPECT_EQ(b.Count(), 1u);
    // The "auto" code claims without a process id; a later claimant counts it dead.
    ASSERT_TRUE(b.ReleaseBoardForApplication(kZoRa, getpid()));
    ASSERT_TRUE(b.ClaimBoardForApplication(VRDFourCC('a', 'u', 't', 'o'), 0));
    ASSERT_TRUE(b.ClaimBoardForApplication(kZAVT, getpid()));
}

// An owner that has ended but is not yet reaped by its parent (a zombie)
// holds the board no longer: the next claimant gets it at once.
TEST_F(SimBoards, ZombieOwnerCountsAsEnded) {
    Board b;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Board mine;
        _exit(mine.ClaimBoardForApplication(kZAVT, getpid()) ? 0 : 1);
    }
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
    ASSERT_EQ(info.si_status, 0) << "the child claimed the board";
    uint32_t code = 0;
    int32_t pid = 0;
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(pid, child);
    EXPECT_FALSE(CVRDWinDriverInterface::IsProcessAlive(child));
    EXPECT_TRUE(b.ClaimBoardForApplication(kZoRa, getpid()));
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(code, kZoRa);
    EXPECT_EQ(pid, getpid());
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(b.ReleaseBoardForApplication(kZoRa, getpid()));
}

// The claim lock is the board's own: while another claimant holds it, a
// claimant whose shared-name prefix differs waits too (the lock is the
// board's object, locked exclusively for the claim's register sequence).
TEST_F(SimBoards, ClaimLockIsTheBoardsWhateverTheNamePrefix) {
    ZAVSimBoardRegistry registry;
    ASSERT_TRUE(registry.Attach(nullptr));
    ZAVSimBoardRegistry::Entry entry;
    ASSERT_TRUE(registry.Find(0, &entry));
    const std::string object = "/dev/shm" + ZAVSimShm::FullNameFor(ZAVSimBoard::ObjectName(entry.id));
    const int fd = open(object.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << object;
    ASSERT_EQ(flock(fd, LOCK_EX), 0);  // a claimant in the middle of its claim
    int* shared = static_cast<int*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    shared[0] = 0;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string own = "zavclaim" + std::to_string(getpid());
        setenv("ZAV_SHM_PREFIX", own.c_str(), 1);
        Board b;
        const bool ok = b.ClaimBoardForApplication(kZAVT, getpid());
        __atomic_store_n(&shared[0], ok ? 1 : 2, __ATOMIC_RELEASE);
        RemoveSharedObjects(own + ".");
        _exit(0);
    }
    usleep(300000);
    EXPECT_EQ(__atomic_load_n(&shared[0], __ATOMIC_ACQUIRE), 0) << "claimed past a held claim lock";
    flock(fd, LOCK_UN);
    close(fd);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_EQ(shared[0], 1) << "claimed once the lock was free";
    munmap(shared, 4096);
    Board b;
    uint32_t code = 0;
    int32_t pid = 0;
    ASSERT_TRUE(b.GetBoardOwner(code, pid));
    EXPECT_EQ(pid, child);
    ASSERT_TRUE(b.ReleaseBoardOnBehalf(code, pid));
}

TEST(Ownership, LivenessOfProcesses) {
    EXPECT_TRUE(CVRDWinDriverInterface::IsProcessAlive(getpid()));
    EXPECT_TRUE(CVRDWinDriverInterface::IsProcessAlive(1));  // another user's process counts as alive
    EXPECT_FALSE(CVRDWinDriverInterface::IsProcessAlive(0));
    EXPECT_FALSE(CVRDWinDriverInterface::IsProcessAlive(-5));
}

TEST_F(ManyBoards, RacingClaimantsNeverBothWin) {
    // Two processes race for each of four free boards, many times over: on
    // every board exactly one of them may win. Winners stay alive (a dead
    // owner's board may rightly go to the next claimant) until the losers
    // have had their chance, then everyone is ended and the boards freed.
    constexpr int kBoards = 4, kRounds = 25;
    int* shared = static_cast<int*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    for (int round = 0; round < kRounds; ++round) {
        int* wins = shared;
        int* go = shared + 100;
        std::memset(shared, 0, 4096);
        std::vector<pid_t> children;
        for (int board = 0; board < kBoards; ++board)
            for (int racer = 0; racer < 2; ++racer) {
                pid_t p = fork();
                if (p == 0) {
                    Board b(static_cast<uint32_t>(board));
                    while (!__atomic_load_n(go, __ATOMIC_ACQUIRE)) {
                    }  // spin, so that the racers start together
                    if (b.ClaimBoardForApplication(racer ? kZAVT : kZoRa, getpid()))
                        __atomic_add_fetch(&wins[board], 1, __ATOMIC_ACQ_REL);
                    for (;;) pause();
                }
                children.push_back(p);
            }
        usleep(20000);
        __atomic_store_n(go, 1, __ATOMIC_RELEASE);
        for (int waited = 0; waited < 5000; ++waited) {
            int won = 0;
            for (int board = 0; board < kBoards; ++board) won += __atomic_load_n(&wins[board], __ATOMIC_ACQUIRE) > 0;
            if (won == kBoards) break;
            usleep(1000);
        }
        usleep(30000);  // a second winner would have claimed by now
        for (pid_t p : children) kill(p, SIGKILL);
        for (pid_t p : children) waitpid(p, nullptr, 0);
        for (int board = 0; board < kBoards; ++board) {
            EXPECT_EQ(wins[board], 1) << "board " << board << " round " << round;
            Board b(static_cast<uint32_t>(board));
            uint32_t code = 0;
            int32_t pid = 0;
            ASSERT_TRUE(b.GetBoardOwner(code, pid));
            ASSERT_TRUE(b.ReleaseBoardOnBehalf(code, pid));
        }
    }
    munmap(shared, 4096);
}

TEST_F(ManyBoards, RacingClaimantsWithTheirOwnNamePrefixesNeverBothWin) {
    // As above, but every racer has its own shared-name prefix (as programs
    // of different users or sessions do): the claim lock is the board's, so
    // still exactly one racer wins each board.
    constexpr int kBoards = 4, kRounds = 15;
    int* shared = static_cast<int*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    for (int round = 0; round < kRounds; ++round) {
        int* wins = shared;
        int* go = shared + 100;
        std::memset(shared, 0, 4096);
        std::vector<pid_t> children;
        for (int board = 0; board < kBoards; ++board)
            for (int racer = 0; racer < 2; ++racer) {
                pid_t p = fork();
                if (p == 0) {
                    const std::string own = "zavclaim" + std::to_string(getpid());
                    setenv("ZAV_SHM_PREFIX", own.c_str(), 1);
                    Board b(static_cast<uint32_t>(board));
                    while (!__atomic_load_n(go, __ATOMIC_ACQUIRE)) {
                    }  // spin, so that the racers start together
                    if (b.ClaimBoardForApplication(racer ? kZAVT : kZoRa, getpid()))
                        __atomic_add_fetch(&wins[board], 1, __ATOMIC_ACQ_REL);
                    for (;;) pause();
                }
                children.push_back(p);
            }
        usleep(20000);
        __atomic_store_n(go, 1, __ATOMIC_RELEASE);
        for (int waited = 0; waited < 5000; ++waited) {
            int won = 0;
            for (int board = 0; board < kBoards; ++board) won += __atomic_load_n(&wins[board], __ATOMIC_ACQUIRE) > 0;
            if (won == kBoards) break;
            usleep(1000);
        }
        usleep(30000);  // a second winner would have claimed by now
        for (pid_t p : children) kill(p, SIGKILL);
        for (pid_t p : children) waitpid(p, nullptr, 0);
        for (pid_t p : children) RemoveSharedObjects("zavclaim" + std::to_string(p) + ".");
        for (int board = 0; board < kBoards; ++board) {
            EXPECT_EQ(wins[board], 1) << "board " << board << " round " << round;
            Board b(static_cast<uint32_t>(board));
            uint32_t code = 0;
            int32_t pid = 0;
            ASSERT_TRUE(b.GetBoardOwner(code, pid));
            ASSERT_TRUE(b.ReleaseBoardOnBehalf(code, pid));
        }
    }
    munmap(shared, 4096);
}
