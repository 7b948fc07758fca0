// The keeper of a growing file's index: a snapshot at the first tick and
// then once an interval, its commit only on a later tick once the sync it
// waits for has ended (never in the writer's tick that took it), the next
// snapshot only after the commit's own sync; a failed snapshot commits
// nothing; a whole update on demand; and, over a link that is not a file,
// snapshot and commit in one tick.
#include "media/core/RynLib.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/file/RynIndexKeeper.h"
#include "media/core/file/RynIoFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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

} // namespace
