/*
 * Collects values per database file in a map and writes them from one worker thread. Queue, Find,
 * Flush and the holds change or read that map under mMutex, and one condition variable carries the
 * news both ways: to the worker that there is work, and to waiting flushes that a pass has ended.
 * The worker copies the entries, writes them with the mutex released, and removes an entry only if
 * its sequence number is still the one it copied. At exit the queue is flushed, then closed, then
 * the worker is joined.
 */
#include "base/persistence/ZAVPersistenceWriter.h"

#include "base/persistence/ZAVPersistence.h"
#include "base/system/ZAVDebug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
// Lets Running look for a writer without creating one, which a call to Instance would do.
std::atomic<ZAVPersistenceWriter*> gWriter{nullptr};
} // namespace

ZAVPersistenceWriter& ZAVPersistenceWriter::Instance()
{
    // Never destroyed: writes queued by objects destroyed late at exit still
    // find it (and are then written at once).
    static ZAVPersistenceWriter* const writer = [] {
        auto* w = new ZAVPersistenceWriter;
        gWriter.store(w);
        std::atexit(&ZAVPersistenceWriter::FlushAtExit);
        return w;
    }();
    return *writer;
}

ZAVPersistenceWriter* ZAVPersistenceWriter::Running()
{
    // A forked child inherits this pointer but not the worker thread, hence the check of the
    // process id.
    ZAVPersistenceWriter* w = gWriter.load();
    return w && w->InThisProcess() ? w : nullptr;
}

ZAVPersistenceWriter::ZAVPersistenceWriter() : mPid(int(::getpid()))
{
    mWorker = std::thread([this] { Run(); });
}

bool ZAVPersistenceWriter::InThisProcess() const
{
    return int(::getpid()) == mPid;
}

ZAVPersistenceWriter::Key ZAVPersistenceWriter::KeyOf(const ZAVPersistenceValue& v)
{
    // The type itself is not part of the key, just whether it is a blob: an int queued after a
    // string of the same name replaces it, while a blob of that name is kept beside it.
    return Key(v.IsBlob(), v.deviceTypeName, v.deviceSerial, v.name);
}

bool ZAVPersistenceWriter::Queue(const std::string& path, const ZAVPersistenceValue& value)
{
    // A forked process has no worker, and its mutex may have been taken by a
    // thread that is not there.
    if (!InThisProcess())
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mClosed)
        return false;
    File& file = mFiles[path];
    const Clock::time_point now = Clock::now();
    // Set for the first value of a batch only, because the longest wait is counted from here;
    // later values move just lastActivity.
    if (file.entries.empty())
        file.firstQueued = now;
    file.lastActivity = now;
    Entry& entry = file.entries[KeyOf(value)];
    entry.value = value;
    // A replaced value gets a new number too, which tells the worker that the copy it is writing
    // is out of date.
    entry.sequence = ++mSequence;
    mChanged.notify_all();
    return true;
}

ZAVPersistenceWriter::Found ZAVPersistenceWriter::Find(const std::string& path, const ZAVPersistenceValue& key,
                                                       ZAVPersistenceValue* value)
{
    if (!InThisProcess())
        return Found::kNothing;
    std::lock_guard<std::mutex> lock(mMutex);
    const auto file = mFiles.find(path);
    if (file == mFiles.end())
        return Found::kNothing;
    const auto exact = file->second.entries.find(KeyOf(key));
    if (exact != file->second.entries.end())
    {
        *value = exact->second.value;
        return Found::kValue;
    }
    // Another device's value of the name changes what the file's fallback
    // look-ups answer once it is written.
    for (const auto& e : file->second.entries)
        if (std::get<0>(e.first) == key.IsBlob() && std::get<3>(e.first) == key.name)
            return Found::kOtherDevice;
    return Found::kNothing;
}

bool ZAVPersistenceWriter::HasQueued(const std::string& path)
{
    if (!InThisProcess())
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    return PendingFor(path);
}

void ZAVPersistenceWriter::NoteRead(const std::string& path)
{
    if (!InThisProcess())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    const auto file = mFiles.find(path);
    // firstQueued is left alone, so steady reading can delay a write up to kLongestWait but no
    // further.
    if (file != mFiles.end() && !file->second.entries.empty())
        file->second.lastActivity = Clock::now();
}

// Expects mMutex to be held. An empty path asks about all files; a file stays in the map after its
// entries are written, so the entries have to be looked at.
bool ZAVPersistenceWriter::PendingFor(const std::string& path) const
{
    if (path.empty())
    {
        for (const auto& f : mFiles)
            if (!f.second.entries.empty())
                return true;
        return false;
    }
    const auto file = mFiles.find(path);
    return file != mFiles.end() && !file->second.entries.empty();
}

bool ZAVPersistenceWriter::Flush(const std::string& path)
{
    if (!InThisProcess())
        return true;
    std::unique_lock<std::mutex> lock(mMutex);
    // Passes are numbered from 1 as they finish, so a failure with a higher number than this ended
    // after the call began. With 7 passes finished, a failure in pass 8 ends the wait; an older
    // one does not.
    const uint64_t started = mPasses;
    while (PendingFor(path) && mFailedPass <= started)
    {
        // Set again on each turn, since the worker clears it when it starts a pass and values may
        // have been queued after that pass made its copy.
        mUrgent = true;
        mChanged.notify_all();
        mChanged.wait(lock);
    }
    return !PendingFor(path);
}

void ZAVPersistenceWriter::Hold()
{
    if (!InThisProcess())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    // Holds are counted, so they can nest. The worker needs no wake-up here: it looks at mHolds
    // again before it starts a pass.
    ++mHolds;
}

void ZAVPersistenceWriter::Release()
{
    if (!InThisProcess())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mHolds > 0 && --mHolds == 0)
    {
        // The group is complete: no need to wait for the quiet.
        mUrgent = true;
        mChanged.notify_all();
    }
}

void ZAVPersistenceWriter::FlushAtExit()
{
    ZAVPersistenceWriter* w = Running();
    if (!w)
        return;
    w->Flush(std::string());
    std::unique_lock<std::mutex> lock(w->mMutex);
    // From here on Queue refuses values, because no worker would be left to write them.
    w->mClosed = true;
    w->mChanged.notify_all();
    for (const auto& f : w->mFiles)
    {
        if (!f.second.entries.empty())
        {
            ZAVDebug::Report(0, 3, "..\\persistence\\persistence", __LINE__,
                             "ZAVPersistence  %zu values could not be written (%s)", f.second.entries.size(),
                             f.first.c_str());
            std::fprintf(stderr, "ZAVPersistence: %zu settings could not be written to %s\n",
                         f.second.entries.size(), f.first.c_str());
        }
    }
    // The worker needs the mutex to see mClosed and return, so joining with it held would never
    // end.
    lock.unlock();
    if (w->mWorker.joinable())
        w->mWorker.join();
}

void ZAVPersistenceWriter::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;)
    {
        mChanged.wait(lock, [this] { return mClosed || PendingFor(std::string()); });
        if (mClosed)
            return;
        // Wait until every file with values has been left alone for a
        // moment (or its values have waited long enough), unless a flush
        // waits.
        for (;;)
        {
            if (mUrgent || mClosed)
                break;
            if (mHolds > 0)
            {
                // No time limit applies during a hold; a Release, a flush or the closing wakes the
                // worker.
                mChanged.wait(lock);
                continue;
            }
            // The earliest due time among the files starts the pass, which then takes all files.
            // If values for one file arrive every 30 ms from 0 on, the last at 390, quiet would
            // come at 430, but the longest wait makes it due at 400.
            Clock::time_point due = Clock::time_point::max();
            for (const auto& f : mFiles)
                if (!f.second.entries.empty())
                    due = std::min(due, std::min(f.second.lastActivity + kQuiet, f.second.firstQueued + kLongestWait));
            if (Clock::now() >= due)
                break;
            mChanged.wait_until(lock, due);
        }
        // Cleared before the copy is made, so a flush that arrives during the write sets it again
        // and the next pass starts without waiting.
        mUrgent = false;
        // What is queued now is written; what comes while it is written
        // waits for the next pass.
        std::vector<std::pair<std::string, std::vector<std::pair<Key, uint64_t>>>> taken;
        // Runs parallel to taken: index i means the same file in both.
        std::vector<std::vector<ZAVPersistenceValue>> values;
        for (const auto& f : mFiles)
        {
            if (f.second.entries.empty())
                continue;
            taken.emplace_back(f.first, std::vector<std::pair<Key, uint64_t>>());
            values.emplace_back();
            for (const auto& e : f.second.entries)
            {
                taken.back().second.emplace_back(e.first, e.second.sequence);
                values.back().push_back(e.second.value);
            }
        }
        // Callers can queue and read while the disk is busy. The entries stay in the map
        // meanwhile, so Find still answers with values that are being written.
        lock.unlock();
        std::vector<bool> written(taken.size());
        for (size_t i = 0; i < taken.size(); ++i)
            written[i] = ZAVPersistence::WriteValues(taken[i].first, values[i]);
        lock.lock();
        bool failed = false;
        for (size_t i = 0; i < taken.size(); ++i)
        {
            if (!written[i])
            {
                failed = true;
                continue;
            }
            File& file = mFiles[taken[i].first];
            for (const auto& k : taken[i].second)
            {
                const auto e = file.entries.find(k.first);
                // If sequence 5 was copied and the value was replaced as 8 during the write, the
                // numbers differ and the newer value stays for the next pass.
                if (e != file.entries.end() && e->second.sequence == k.second)
                    file.entries.erase(e);
            }
            // What remains came during the write, so its longest wait starts now and not with the
            // batch just written.
            if (!file.entries.empty())
                file.firstQueued = Clock::now();
        }
        // Counted before mFailedPass is set, so a failed pass gets a number above the one a
        // waiting Flush remembered.
        ++mPasses;
        if (failed)
        {
            // Said once for a run of failed passes; the store's debug ring
            // has every failure.
            if (mFailedPass != mPasses - 1)
                for (size_t i = 0; i < taken.size(); ++i)
                    if (!written[i])
                        std::fprintf(stderr, "ZAVPersistence: %zu settings could not be written to %s yet\n",
                                     taken[i].second.size(), taken[i].first.c_str());
            mFailedPass = mPasses;
        }
        mChanged.notify_all();
        // The failed values are already past their due time, so without this pause the worker
        // would retry in a tight loop. Newly queued values do not shorten it; a flush does.
        if (failed)
            mChanged.wait_for(lock, kRetry, [this] { return mUrgent || mClosed; });
    }
}
