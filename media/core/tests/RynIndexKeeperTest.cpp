// The keeper of a growing file's index: a snapshot at the first tick and
// then once an interval, its commit only on a later tick once the sync it
// waits for has ended (never in the writer's tick that took it), the next
// snapshot only after the commit's own sync; a failed snapshot commits
// nothing; a whole update on demand; over a link that is not a file,
// snapshot and commit in one tick; a step that waited for a processor not
// counted as costly; and one slow step not stretching the interval.
#include "media/core/RynLib.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/file/RynIndexKeeper.h"
#include "media/core/file/RynIoFile.h"
#include "media/core/file/RynRunQueueWait.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Steps {
    std::vector<std::string> log;
    bool snapshotAnswer = true;
    RynIndexKeeper::Step Snapshot()
    {
        return [this] {
            log.push_back("snapshot");
            return snapshotAnswer;
        };
    }
    RynIndexKeeper::Step Commit()
    {
        return [this] {
            log.push_back("commit");
            return true;
        };
    }
    std::string Text() const
    {
        std::string t;
        for (const std::string& s : log)
            t += (t.empty() ? "" : " ") + s;
        return t;
    }
};

// Ticks until the log holds `n` entries (bounded: 10 s of 1 ms ticks).
void TickUntil(RynIndexKeeper& k, Steps& s, size_t n)
{
    for (int i = 0; i < 10000 && s.log.size() < n; ++i) {
        k.Tick(s.Snapshot(), s.Commit());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct File {
    std::string path = std::string(ZAV_TEST_OUT) + "/keeper_" + std::to_string(getpid()) + ".bin";
    RynIoFile io;
    File()
    {
        RynDataFile f;
        RynPath p(path.c_str());
        f.SetTypePath(RynDataFile::kPath, &p);
        f.SetType64(RynDataFile::kWrite, 1);
        io.Set(&f);
        io.Open();
    }
    ~File()
    {
        io.Close();
        unlink(path.c_str());
    }
};

TEST(RynIndexKeeper, CommitsOnALaterTickAfterTheSync)
{
    File f;
    ASSERT_TRUE(f.io.IsFileOpen());
    RynIndexKeeper k(&f.io);
    k.SetInterval(3600);
    Steps s;
    k.Tick(s.Snapshot(), s.Commit());
    EXPECT_EQ(s.Text(), "snapshot") << "the first tick takes a snapshot at once, and only that";
    TickUntil(k, s, 2);
    EXPECT_EQ(s.Text(), "snapshot commit");
    // Within the interval nothing more happens.
    for (int i = 0; i < 50; ++i) {
        k.Tick(s.Snapshot(), s.Commit());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(s.Text(), "snapshot commit");
    const RynIndexKeeper::Stats stats = k.GetStats();
    EXPECT_EQ(stats.updates, 1u);
    EXPECT_EQ(stats.failedSyncs, 0u);
}

TEST(RynIndexKeeper, OneUpdateAnIntervalAndNoCommitWithoutASnapshot)
{
    File f;
    RynIndexKeeper k(&f.io);
    k.SetInterval(0.05);
    Steps s;
    TickUntil(k, s, 6);
    EXPECT_EQ(s.Text(), "snapshot commit snapshot commit snapshot commit");
    // A snapshot that fails is not committed; the next interval tries again.
    s.log.clear();
    s.snapshotAnswer = false;
    TickUntil(k, s, 2);
    EXPECT_EQ(s.Text(), "snapshot snapshot");
    s.log.clear();
    s.snapshotAnswer = true;
    TickUntil(k, s, 2);
    EXPECT_EQ(s.Text(), "snapshot commit");
}

TEST(RynIndexKeeper, AWholeUpdateOnDemandAndAnAbandonedSnapshot)
{
    File f;
    RynIndexKeeper k(&f.io);
    k.SetInterval(3600);
    Steps s;
    k.Tick(s.Snapshot(), s.Commit());
    EXPECT_TRUE(k.Abandon()) << "a snapshot was waiting for its commit";
    for (int i = 0; i < 20; ++i)
        k.Tick(s.Snapshot(), s.Commit());
    EXPECT_EQ(s.Text(), "snapshot") << "an abandoned snapshot is never committed";
    EXPECT_TRUE(k.UpdateNow(s.Snapshot(), s.Commit()));
    EXPECT_EQ(s.Text(), "snapshot snapshot commit");
    EXPECT_TRUE(k.SyncNow());
    EXPECT_FALSE(k.Abandon());
}

TEST(RynIndexKeeper, WithoutAFileBothStepsInOneTick)
{
    RynLib notAFile;
    RynIndexKeeper k(&notAFile);
    k.SetInterval(3600);
    Steps s;
    k.Tick(s.Snapshot(), s.Commit());
    EXPECT_EQ(s.Text(), "snapshot commit");
    EXPECT_TRUE(k.SyncNow());
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One slow step (here a sleep: a write the disk held up once, which counts
// as the step's cost) does not put the next update off kCostFactor times
// it; an index that makes every update slow does. No file: no sync, the
// steps' costs are the sleeps alone.
TEST(RynIndexKeeper, OneSlowStepDoesNotPutTheNextUpdateOffASlowIndexDoes)
{
    constexpr auto kSlowStep = std::chrono::milliseconds(200);
    constexpr auto kSlowIndex = std::chrono::milliseconds(100);
    RynLib notAFile;
    RynIndexKeeper k(&notAFile);
    k.SetInterval(0.05);
    std::chrono::milliseconds sleep{0};
    int snapshots = 0;
    const auto snapshot = [&] {
        std::this_thread::sleep_for(sleep);
        ++snapshots;
        return true;
    };
    const auto commit = [] { return true; };
    // Ticks until `n` snapshots were taken, at most `seconds`.
    const auto tickUntil = [&](int n, double seconds) {
        const double end = Now() + seconds;
        while (snapshots < n && Now() < end) {
            k.Tick(snapshot, commit);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    tickUntil(1, 5);
    sleep = kSlowStep;
    tickUntil(2, 5);
    ASSERT_EQ(snapshots, 2);
    sleep = std::chrono::milliseconds(0);
    const double afterSlow = Now();
    tickUntil(3, 5);
    EXPECT_EQ(snapshots, 3) << "one 0.2 s step put the next update off "
                            << RynIndexKeeper::kCostFactor * 0.2 << " s";
    EXPECT_LT(Now() - afterSlow, 4.0);
    // Two slow updates in a row: the index is large, and the next update
    // waits kCostFactor times the cheaper of them (5 s here).
    sleep = kSlowIndex;
    tickUntil(5, 5);
    ASSERT_EQ(snapshots, 5);
    sleep = std::chrono::milliseconds(0);
    tickUntil(6, 1.0);
    EXPECT_EQ(snapshots, 5) << "two slow updates in a row did not stretch the interval";
}

double ThreadCpuSeconds()
{
    constexpr double kSecondsPerNanosecond = 1e-9;
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * kSecondsPerNanosecond;
}

// The first processor this process may run on; -1 when none is told.
int FirstAllowedProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return -1;
}

// Keeps the calling thread on that one processor.
bool PinTo(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0)
        return false;
    while (sched_getcpu() != cpu)
        sched_yield();
    return true;
}

// A snapshot whose thread shares one processor with a thread that spins, at
// the lowest priority: it waits for the processor far longer than it runs,
// as a cheap step does on a busy machine. That wait is the machine's, not
// the step's: the next update does not wait kCostFactor times it. No file:
// no sync, nothing of the disk's in the times.
TEST(RynIndexKeeper, AStepHeldOffTheProcessorDoesNotPutTheNextUpdateOff)
{
    if (RynRunQueueWait::ThreadSeconds() < 0)
        GTEST_SKIP() << "the kernel does not tell a thread's wait for a processor";
    // Many timeslices: the step is surely preempted, and waits far longer
    // than what it runs costs.
    constexpr double kHeldSeconds = 0.2;
    constexpr int kLowestNice = 19;
    constexpr double kInterval = 0.05;
    // What the step ran must be a small part of its wall time, or the
    // spinner did not hold it off and the test shows nothing.
    constexpr double kMostRunShare = 0.1;
    // Counted as its cost, the wall time would put the next snapshot off
    // kCostFactor times it; a quarter of that is waited for at most.
    constexpr double kMostWaitShare = 0.25;
    const int cpu = FirstAllowedProcessor();
    ASSERT_GE(cpu, 0);
    RynLib notAFile;
    RynIndexKeeper k(&notAFile);
    k.SetInterval(kInterval);
    std::vector<double> snapshots;   // when each began
    const RynIndexKeeper::Step commit = [] { return true; };

    enum { kStarting, kSpinning, kNotPinned };
    std::atomic<int> spinner{kStarting};
    std::atomic<bool> stop{false};
    std::thread spinning([&] {
        if (!PinTo(cpu)) {
            spinner = kNotPinned;
            return;
        }
        spinner = kSpinning;
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    while (spinner == kStarting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The writer's first two updates, both held off, on a thread of its own
    // (its priority cannot be raised again): two costly updates in a row
    // are what stretches the interval. The keeper goes on on this thread.
    constexpr int kHeldUpdates = 2;
    bool held = false;
    double wall = 0, ran = 0;   // of the held snapshots together
    std::thread writer([&] {
        held = spinner == kSpinning && PinTo(cpu) && setpriority(PRIO_PROCESS, id_t(gettid()), kLowestNice) == 0;
        if (!held)
            return;
        const auto heldSnapshot = [&] {
            const double start = Now(), cpuStart = ThreadCpuSeconds();
            snapshots.push_back(start);
            while (Now() < start + kHeldSeconds) {
            }
            ran += ThreadCpuSeconds() - cpuStart;
            wall += Now() - start;
            return true;
        };
        const double end = Now() + 10 * kHeldUpdates * kHeldSeconds;
        while (snapshots.size() < size_t(kHeldUpdates) && Now() < end) {
            k.Tick(heldSnapshot, commit);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    writer.join();
    stop = true;
    spinning.join();
    ASSERT_TRUE(held) << "could not put the writer's thread beside the spinner at the lowest priority";
    ASSERT_EQ(snapshots.size(), size_t(kHeldUpdates));
    ASSERT_LT(ran, kMostRunShare * wall) << "the spinner did not hold the snapshots off the processor (ran " << ran
                                          << " s of " << wall << " s)";
    // The cost of the snapshots and their commits, that stretches the
    // interval: below what would put the next snapshot off past the wait
    // below.
    const double counted = k.GetStats().stepSeconds;
    EXPECT_LT(counted, kMostWaitShare * wall) << "the wait counted as the steps' cost";

    const double heldOne = wall / kHeldUpdates;
    const double stretch = RynIndexKeeper::kCostFactor * heldOne;
    const double last = snapshots.back();
    const double giveUp = last + kMostWaitShare * stretch;
    const RynIndexKeeper::Step snapshot = [&] {
        snapshots.push_back(Now());
        return true;
    };
    while (snapshots.size() < size_t(kHeldUpdates) + 1 && Now() < giveUp) {
        k.Tick(snapshot, commit);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(snapshots.size(), size_t(kHeldUpdates) + 1)
        << "the next snapshot was put off past " << kMostWaitShare * stretch << " s, as if the held snapshots' "
        << heldOne << " s each were their cost";
    EXPECT_GE(snapshots.back() - last, kInterval);
    std::printf("held snapshots: %.3f s, %.4f s of it run, %.4f s counted with their commits; the next %.3f s after "
                "the last\n",
                wall, ran, counted, snapshots.back() - last);
}

} // namespace
