// The persistence store's writes that need not wait for the disk
// (ZAVPersistence::SetValueDeferred). A caller that must not stall, a GUI
// thread on a slow or busy disk, queues its values here and goes on; one
// worker thread writes them, every value queued for one database file in one
// transaction, once the callers have left the file alone for a moment (so a
// burst of settings becomes one commit, and readers seldom meet it). Until a
// value is written the process's readers find it here: a program reads its
// own writes at once. Other programs see a value once it is written. A clean
// exit waits until every queued value is on disk; a value that cannot be
// written stays queued and is tried again, and one still unwritten at exit
// is reported.
//
// A process forked from this one has no worker: there every write is made
// at once, as SetValue makes it. (As SQLite has it, a child that goes on
// without starting another program may use the database only when the
// parent had no connection open at the fork: FlushDeferred before forking
// one.)
#pragma once

#include "base/persistence/ZAVPersistenceValue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

class ZAVPersistenceWriter
{
public:
    // The process's writer, started on first use.
    static ZAVPersistenceWriter& Instance();
    // The writer when one runs in this process, else null (reads need not
    // start one).
    static ZAVPersistenceWriter* Running();

    // Queues the value for the database file at `path`, replacing a value
    // queued for the same table, device and name. False when the worker
    // cannot take it (in a forked process, or after the exit's flush): the
    // caller then writes it itself.
    bool Queue(const std::string& path, const ZAVPersistenceValue& value);

    enum class Found
    {
        kNothing,       // nothing queued for this name: read the file
        kValue,         // the queued value for this device is in *value
        kOtherDevice    // queued for another device of the name: flush first
    };
    Found Find(const std::string& path, const ZAVPersistenceValue& key, ZAVPersistenceValue* value);
    bool HasQueued(const std::string& path);
    // A read of the file: the worker waits until the callers are quiet.
    void NoteRead(const std::string& path);

    // Writes what is queued for the file (for every file when `path` is
    // empty) and waits; false when a write failed (its values stay queued).
    bool Flush(const std::string& path);

    // While a hold lasts the worker writes nothing (unless a flush asks):
    // the values queued meanwhile go together once the last hold ends.
    void Hold();
    void Release();

    // How long the file must be left alone before the worker writes, and
    // the longest a value waits.
    static constexpr std::chrono::milliseconds kQuiet{40};
    static constexpr std::chrono::milliseconds kLongestWait{400};
    // After a failed write, the worker tries again this much later.
    static constexpr std::chrono::milliseconds kRetry{1000};

private:
    using Clock = std::chrono::steady_clock;
    // (blob table, device type name, serial, name)
    using Key = std::tuple<bool, std::string, std::string, std::string>;
    struct Entry
    {
        ZAVPersistenceValue value;
        uint64_t sequence = 0;
    };
    struct File
    {
        std::map<Key, Entry> entries;
        Clock::time_point firstQueued, lastActivity;
    };

    ZAVPersistenceWriter();
    static Key KeyOf(const ZAVPersistenceValue& value);
    static void FlushAtExit();
    bool InThisProcess() const;
    bool PendingFor(const std::string& path) const;
    void Run();

    const int mPid;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::map<std::string, File> mFiles;
    uint64_t mSequence = 0;
    uint64_t mPasses = 0;       // write passes finished
    uint64_t mFailedPass = 0;   // the last pass in which a write failed
    bool mUrgent = false;       // a flush waits
    int mHolds = 0;
    bool mClosed = false;       // the exit's flush has run
    std::thread mWorker;
};
