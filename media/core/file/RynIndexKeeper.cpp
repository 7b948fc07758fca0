// The keeper's thread syncs the file when asked; the writer's thread runs the
// steps and only looks at whether the sync has ended.
#include "media/core/file/RynIndexKeeper.h"

#include "media/core/file/RynIoFile.h"
#include "media/core/file/RynRunQueueWait.h"

#include <algorithm>
#include <chrono>

RynIndexKeeper::RynIndexKeeper(RynLib* io) : m_file(dynamic_cast<RynIoFile*>(io))
{
    if (m_file)
        m_thread = std::thread([this] { Run(); });
}

RynIndexKeeper::~RynIndexKeeper()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
}

double RynIndexKeeper::Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RynIndexKeeper::Run()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_quit || m_requested; });
        if (!m_requested)
            return;   // quit with nothing asked
        hold.unlock();
        const double start = Now();
        const bool ok = m_file->SyncData();
        const double took = Now() - start;
        hold.lock();
        m_result = ok;
        m_requested = false;
        m_stats.syncSeconds += took;
        m_stats.maxSyncSeconds = std::max(m_stats.maxSyncSeconds, took);
        if (!ok)
            ++m_stats.failedSyncs;
        m_wake.notify_all();
    }
}

void RynIndexKeeper::StartSync()
{
    if (!m_file)
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_requested = true;
    }
    m_wake.notify_all();
}

bool RynIndexKeeper::SyncEnded(bool* ok)
{
    if (!m_file) {
        *ok = true;
        return true;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    *ok = m_result;
    return !m_requested;
}

bool RynIndexKeeper::WaitSync()
{
    if (!m_file)
        return true;
    std::unique_lock<std::mutex> hold(m_lock);
    m_wake.wait(hold, [this] { return !m_requested; });
    return m_result;
}

bool RynIndexKeeper::TimedStep(const Step& step)
{
    // The wait is read outside the wall time, so that every wait for a
    // processor within the step is taken out: on a busy machine a cheap step
    // may wait longer for a processor than it runs, and that wait would put
    // the next update off by kCostFactor times it.
    const double waitedBefore = RynRunQueueWait::ThreadSeconds();
    const double start = Now();
    const bool ok = step();
    const double took = Now() - start;
    const double waitedAfter = RynRunQueueWait::ThreadSeconds();
    double cost = took;
    if (waitedBefore >= 0 && waitedAfter >= 0)
        cost = std::max(0.0, took - (waitedAfter - waitedBefore));
    m_lastCost += cost;
    std::lock_guard<std::mutex> hold(m_lock);
    m_stats.stepSeconds += cost;
    m_stats.maxStepSeconds = std::max(m_stats.maxStepSeconds, cost);
    return ok;
}

void RynIndexKeeper::Tick(const Step& snapshot, const Step& commit)
{
    bool ok = true;
    switch (m_state) {
    case State::kIdle: {
        const double now = Now();
        const double cost = std::min(m_lastCost, m_costBefore);
        if (m_last >= 0 && m_interval > 0 && now - m_last < std::max(m_interval, kCostFactor * cost))
            return;
        m_last = now;
        m_costBefore = m_lastCost;
        m_lastCost = 0;
        if (!TimedStep(snapshot))
            return;
        CountSnapshot();
        StartSync();
        m_state = State::kSyncingSnapshot;
        // Over a link without a sync the snapshot is as good as on the disk.
        if (m_file)
            return;
        [[fallthrough]];
    }
    case State::kSyncingSnapshot:
        if (!SyncEnded(&ok))
            return;
        if (!ok) {
            // The disk did not take it: the index on the disk stays as it was.
            m_state = State::kIdle;
            return;
        }
        m_state = State::kSnapshotOnDisk;
        [[fallthrough]];
    case State::kSnapshotOnDisk:
        if (!TimedStep(commit)) {
            m_state = State::kIdle;
            return;
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            ++m_stats.updates;
        }
        StartSync();
        m_state = State::kSyncingCommit;
        return;
    case State::kSyncingCommit:
        if (SyncEnded(&ok))
            m_state = State::kIdle;
        return;
    }
}

bool RynIndexKeeper::Abandon()
{
    WaitSync();
    const bool pending = m_state == State::kSyncingSnapshot || m_state == State::kSnapshotOnDisk;
    m_state = State::kIdle;
    return pending;
}

bool RynIndexKeeper::SyncNow()
{
    WaitSync();
    StartSync();
    return WaitSync();
}

bool RynIndexKeeper::UpdateNow(const Step& snapshot, const Step& commit)
{
    Abandon();
    if (!TimedStep(snapshot))
        return false;
    CountSnapshot();
    StartSync();
    if (!WaitSync() || !TimedStep(commit))
        return false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_stats.updates;
    }
    StartSync();
    m_last = Now();
    return WaitSync();
}

void RynIndexKeeper::CountSnapshot()
{
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_stats.snapshots;
}

bool RynIndexKeeper::Syncing() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requested;
}

RynIndexKeeper::Stats RynIndexKeeper::GetStats() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stats;
}
