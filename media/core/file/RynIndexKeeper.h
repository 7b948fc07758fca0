// Keeps the index (or the header sizes) of a file that is being written
// valid on the disk while the file grows, so that a process killed mid-write
// or a machine that loses its power leaves a file every reader opens, whole
// up to a few seconds before the end. The writer describes its samples in two
// steps, which the keeper spaces out:
//  - the snapshot, every few seconds: the writer writes, where no reader looks
//    yet, an index of the samples written so far;
//  - the commit, once the disk holds the snapshot and every sample it names:
//    the writer makes it the index readers find (one small write).
// Between the two the keeper puts the file on the disk (fdatasync) on a thread
// of its own, so the writer's thread never waits for the disk; after the commit
// it syncs again, so that the commit is kept before the next snapshot writes
// over what the previous index left. Over a link that is not a file (nothing
// to sync) the steps follow each other at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class RynIoFile;
class RynLib;

class RynIndexKeeper {
public:
    // The time between two snapshots; the update that follows a costly one
    // waits longer (kCostFactor times its cost), so that a long take's large
    // index never takes more than a small share of the writer's time. A
    // step's cost is its wall time on the writer's thread less the time that
    // thread waited for a processor (a busy machine's, not the step's); a
    // wait for the disk counts. Where the kernel does not tell that wait, the
    // cost is the wall time. The stretch follows the cheaper of the last two
    // updates: a large index costs every update, while one slow step (the
    // disk held up once) would otherwise widen the window a killed writer
    // loses to kCostFactor times that stall.
    static constexpr double kIntervalSeconds = 2.0;
    static constexpr double kCostFactor = 50.0;

    using Step = std::function<bool()>;

    // `io` is the writer's I/O module (its link 1).
    explicit RynIndexKeeper(RynLib* io);
    ~RynIndexKeeper();
    RynIndexKeeper(const RynIndexKeeper&) = delete;
    RynIndexKeeper& operator=(const RynIndexKeeper&) = delete;

    // Called by the writer after it appended samples: takes the snapshot when
    // the interval has passed (the first call takes one at once), the commit
    // once the snapshot is on the disk. A snapshot that answers false leaves
    // the file's index as it was; the next interval tries again.
    void Tick(const Step& snapshot, const Step& commit);
    // A whole update now, waiting for the disk (a writer closing or
    // rearranging its file); false when a step or a sync failed.
    bool UpdateNow(const Step& snapshot, const Step& commit);
    // Waits for the sync in progress and forgets a snapshot not committed
    // (its place may be written again). Whether one was pending.
    bool Abandon();
    // Puts everything written so far on the disk and waits for it.
    bool SyncNow();

    // Seconds between snapshots (tests: 0 takes one at every tick that finds
    // the last update done, whatever it cost).
    void SetInterval(double seconds) { m_interval = seconds; }

    struct Stats {
        uint64_t snapshots = 0;        // snapshots taken
        uint64_t updates = 0;          // commits made
        uint64_t failedSyncs = 0;
        double syncSeconds = 0;        // on the keeper's thread
        double maxSyncSeconds = 0;
        // What snapshots and commits cost the writer's thread: the cost
        // kCostFactor stretches the interval by, not their wall time.
        double stepSeconds = 0;
        double maxStepSeconds = 0;
    };
    Stats GetStats() const;
    // Whether a sync asked for has not ended yet (tests: wait for it to see
    // each step in turn).
    bool Syncing() const;

private:
    enum class State { kIdle, kSyncingSnapshot, kSnapshotOnDisk, kSyncingCommit };

    void StartSync();
    // Whether the sync asked for has ended (and how); never blocks.
    bool SyncEnded(bool* ok);
    bool WaitSync();
    void Run();
    bool TimedStep(const Step& step);
    void CountSnapshot();
    static double Now();

    RynIoFile* m_file;   // null: nothing to sync
    State m_state = State::kIdle;
    double m_interval = kIntervalSeconds;
    double m_last = -1;        // when the last snapshot was taken
    double m_lastCost = 0;     // what the last update cost the writer
    double m_costBefore = 0;   // and the one before it

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_requested = false;   // a sync asked for and not yet ended
    bool m_result = true;
    bool m_quit = false;
    Stats m_stats;
    std::thread m_thread;
};
