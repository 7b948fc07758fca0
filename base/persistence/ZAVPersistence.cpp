/*
 * Each call opens the SQLite file through a Connection, runs its Statements and closes both on
 * return. Writes all meet in WriteValues, which takes the FolderLock, then a write transaction,
 * and looks up and writes row by row. Deletes by row or table follow the same order of folder lock
 * first, database lock second. Reads skip the folder lock and widen their search from this device
 * to its type to any device. Values still queued in ZAVPersistenceWriter are consulted or flushed
 * before the file is used, so one process sees its own writes in order.
 */
#include "base/persistence/ZAVPersistence.h"

#include "base/persistence/ZAVPersistenceWriter.h"
#include "base/system/ZAVDebug.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// A call that finds the file locked by another program waits this long
// before it fails (ZAV_PERSISTENCE_BUSY_MS sets another bound, for tests).
const int kBusyTimeoutMs = 10000;

// The environment is read again at the start of each wait, so a changed setting applies to the
// next lock met.
int BusyTimeoutMs()
{
    const char* v = std::getenv("ZAV_PERSISTENCE_BUSY_MS");
    if (!v || !*v)
        return kBusyTimeoutMs;
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    // The whole text must be a number from 1 to 3600000: "250" gives 250, while "250ms", "0" and
    // "3600001" all fall back to 10000.
    return *end == '\0' && ms > 0 && ms <= 3600000 ? int(ms) : kBusyTimeoutMs;
}

// SQLite's own wait polls with sleeps that grow to 100 ms; a writer that
// sleeps holding the pending lock keeps every reader out meanwhile, and a
// reader or writer that keeps waking at the wrong moments is starved past
// any bound. This one looks again after a short sleep that varies, so
// waiters never fall into step with one another.
int WaitForLock(void* deadline, int attempt)
{
    using Clock = std::chrono::steady_clock;
    // This is the mWaitUntil of the waiting Connection, handed over when the handler was
    // registered.
    auto* until = static_cast<Clock::time_point*>(deadline);
    // SQLite counts attempts from 0 for each lock it meets, so every new wait gets a full time
    // limit of its own.
    if (attempt == 0)
        *until = Clock::now() + std::chrono::milliseconds(BusyTimeoutMs());
    // Zero tells SQLite to give up and fail the statement as busy; any other answer makes it try
    // the lock again.
    if (Clock::now() >= *until)
        return 0;
    // Mixing in the process id matters because threads of a parent and its forked child can have
    // the same thread id and would otherwise draw the same sleeps.
    thread_local std::minstd_rand jitter(
        unsigned(std::hash<std::thread::id>()(std::this_thread::get_id())) ^ unsigned(::getpid()));
    // The remainder is 0 to 1499, so a sleep lasts 500 to 1999 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + jitter() % 1500));
    return 1;
}

// Writers of the store take turns on a lock of its folder, held across the
// whole transaction and waited for in the kernel: a writer is never starved
// by others that keep winning SQLite's polled lock, and one that is killed
// holding it lets go at once. Readers do not take it.
//
// The lock belongs to the open folder, which a forked process shares: a
// child would hold its parent's turn for as long as it lives and wait for
// it itself. So the folders this process has open for a turn are known,
// and a child closes its copies first thing.
class FolderLock
{
public:
    // If the folder cannot be opened, no turn is taken and the write goes on with SQLite's own
    // lock alone.
    explicit FolderLock(const std::string& databasePath)
    {
        const size_t slash = databasePath.rfind('/');
        if (slash == std::string::npos)
            return;
        {
            // The mutex covers only the opening and noting. It is released before the wait below,
            // so a thread waiting for its turn holds up neither a fork nor the other threads.
            std::lock_guard<std::mutex> lock(HeldMutex());
            // The static makes the registration happen once per process, before the first folder
            // is opened.
            static const bool forkHandled = ::pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild) == 0;
            (void)forkHandled;
            // For "/a/b/store" this opens "/a/b/". Each open has a lock of its own, so threads of
            // one process take turns too, and a program started by exec does not inherit the
            // descriptor.
            mFd = ::open(databasePath.substr(0, slash + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (mFd < 0)
                return;
            // Noted before the lock is won, so a child forked during the wait closes its copy as
            // well.
            Held().push_back(mFd);
        }
        // A signal may interrupt the wait, and only then is it repeated.
        while (::flock(mFd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    // Closing the descriptor gives up the turn; there is no explicit unlock.
    ~FolderLock()
    {
        if (mFd < 0)
            return;
        // Forgetting and closing happen under one lock. A fork in between would leave the child
        // with an open copy that it does not know of.
        std::lock_guard<std::mutex> lock(HeldMutex());
        std::vector<int>& held = Held();
        held.erase(std::remove(held.begin(), held.end(), mFd), held.end());
        ::close(mFd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    static std::mutex& HeldMutex()
    {
        // Allocated once and not destroyed, so writes made while the process exits can still use
        // it.
        static std::mutex* const m = new std::mutex;
        return *m;
    }
    static std::vector<int>& Held()
    {
        static std::vector<int>* const fds = new std::vector<int>;
        return *fds;
    }
    // Opening a folder and noting it happen together, never across a fork.
    static void BeforeFork() { HeldMutex().lock(); }
    static void AfterForkInParent() { HeldMutex().unlock(); }
    // Closing the child's copies leaves the parent's turn in place, because the lock lasts until
    // the last copy is closed. An explicit unlock here would take it from the parent.
    static void AfterForkInChild()
    {
        for (int fd : Held())
            ::close(fd);
        Held().clear();
        // The child inherits the mutex as locked by BeforeFork, and its single thread is the one
        // that locked it.
        HeldMutex().unlock();
    }

    // -1 means that no folder is open and there is nothing to release.
    int mFd = -1;
};

// Neither table has a unique key over name and device, so WriteRow has to look for a row before it
// inserts one. SQLite does not enforce the CHAR lengths.
const char* const kCreateText =
    "CREATE TABLE IF NOT EXISTS persistence (id INTEGER PRIMARY KEY, name CHAR(255), "
    "value CHAR(64), dev_name CHAR(64), dev_num CHAR(64))";
const char* const kCreateBlobs =
    "CREATE TABLE IF NOT EXISTS persistenceBlobs (id INTEGER PRIMARY KEY, name CHAR(255), "
    "value BLOB, dev_name CHAR(64), dev_num CHAR(64))";

// Failures answer false to the caller and leave a notice in the debug ring.
void ReportFailure(const char* what, const std::string& path, sqlite3* db)
{
    // SetValueDeferred reports without a connection, as it refuses a value before opening the
    // file.
    const char* message = db ? sqlite3_errmsg(db) : "no connection";
    // The line passed on is the same for every failure, so the text in `what` tells the calls
    // apart.
    ZAVDebug::Report(0, 3, "..\\persistence\\persistence", __LINE__,
                     "ZAVPersistence  %s failed: %s (%s)", what, message, path.c_str());
}

// A symbolic link to a folder counts as a folder, since stat follows links.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Also false when the path cannot be examined, for example because a parent folder denies access.
bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Creates the folder and its missing parents.
bool MakeFolders(const std::string& folder, mode_t mode)
{
    if (folder.empty())
        return false;
    // Starting at 1 skips the root slash. "/a/b/" is tried as "/a", "/a/b" and finally "/a/b/".
    for (size_t pos = 1; pos <= folder.size(); ++pos)
    {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        // Another program may create the same folder between the check and the mkdir, so EEXIST is
        // no failure. The check after the loop catches a plain file of that name.
        if (!IsDirectory(part) && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return IsDirectory(folder);
}

// An empty folder stays empty, so that "no folder found" does not turn into the root folder.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// An unset variable and an empty one look the same to callers.
std::string Environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The home folder of the account this process runs under.
std::string HomeFolder()
{
    // A relative HOME is passed over, since the store would then move with the working directory.
    std::string home = Environment("HOME");
    if (!home.empty() && home[0] == '/')
        return home;
    // The account's strings are stored in this buffer, so the folder is copied into the returned
    // string before the buffer goes.
    std::vector<char> buffer(16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return std::string();
}

std::string UserFolder()
{
    std::string folder = Environment("ZAV_USER_DATA_DIR");
    if (folder.empty())
    {
        const std::string xdg = Environment("XDG_DATA_HOME");
        if (!xdg.empty() && xdg[0] == '/')
            folder = WithSlash(xdg) + "Zav/";
        else
        {
            const std::string home = HomeFolder();
            if (!home.empty())
                folder = WithSlash(home) + ".local/share/Zav/";
        }
    }
    folder = WithSlash(folder);
    // The mode keeps a newly created folder private to this account; a folder that already exists
    // keeps its mode.
    if (!folder.empty())
        MakeFolders(folder, 0700);
    return folder;
}

std::string CommonFolder()
{
    std::string folder = Environment("ZAV_COMMON_DATA_DIR");
    if (folder.empty())
        folder = "/var/lib/zav/";
    folder = WithSlash(folder);
    // The folder may exist and still belong to another account, so write access is tested
    // separately.
    if (MakeFolders(folder, 0775) && ::access(folder.c_str(), W_OK) == 0)
        return folder;
    return UserFolder();
}

// Owns one prepared statement. It must be gone before its Connection closes, which holds when it
// is declared after the Connection.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        // Callers test Ok() before they bind or step; finalizing a null statement does nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) != SQLITE_OK)
            mStmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(mStmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return mStmt != nullptr; }
    sqlite3_stmt* Get() const { return mStmt; }
    // Binds texts to the parameters 1..n.
    bool BindTexts(std::initializer_list<const std::string*> texts, int first = 1)
    {
        int index = first;
        // The texts go to consecutive parameters, so their order must match ?1, ?2, ?3 in the SQL.
        // SQLite copies each one, so they need not outlive the call.
        for (const std::string* t : texts)
            if (sqlite3_bind_text(mStmt, index++, t->c_str(), int(t->size()), SQLITE_TRANSIENT) !=
                SQLITE_OK)
                return false;
        return true;
    }
    int Step() { return sqlite3_step(mStmt); }

private:
    sqlite3_stmt* mStmt = nullptr;
};

// Owns one database handle for the length of one call. Closing it also rolls back a transaction
// left open.
class Connection
{
public:
    Connection(const std::string& path, bool create) : mPath(path)
    {
        // Without the create flag, a file deleted since the caller's existence check makes the
        // open fail instead of coming back empty.
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &mDb, flags, nullptr) != SQLITE_OK)
        {
            // SQLite usually hands out a handle even when the open fails. It holds the error
            // message, so it is reported first and closed after.
            ReportFailure("open", mPath, mDb);
            sqlite3_close(mDb);
            mDb = nullptr;
            return;
        }
        // SQLite keeps the address of mWaitUntil, one reason why a Connection cannot be copied.
        sqlite3_busy_handler(mDb, &WaitForLock, &mWaitUntil);
    }
    ~Connection() { sqlite3_close(mDb); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Ok() const { return mDb != nullptr; }
    sqlite3* Get() const { return mDb; }

    bool Exec(const char* sql, const char* what)
    {
        if (sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        ReportFailure(what, mPath, mDb);
        return false;
    }

    void Fail(const char* what) { ReportFailure(what, mPath, mDb); }

private:
    std::string mPath;
    sqlite3* mDb = nullptr;
    // Set by WaitForLock on the first attempt of each wait, before it is compared.
    std::chrono::steady_clock::time_point mWaitUntil;
};

// Whether a row matches; -1 when the query fails.
int HasRow(Connection& db, const char* sql, std::initializer_list<const std::string*> texts)
{
    Statement st(db.Get(), sql);
    if (!st.Ok() || !st.BindTexts(texts))
        return -1;
    const int rc = st.Step();
    // One row settles the question, so the rest are not fetched.
    if (rc == SQLITE_ROW)
        return 1;
    return rc == SQLITE_DONE ? 0 : -1;
}
} // namespace

ZAVPersistence::ZAVPersistence(const char* applicationId, const char* deviceTypeName,
                               const char* deviceSerial, bool shared)
    : mDeviceTypeName(deviceTypeName ? deviceTypeName : ""), mShared(shared),
      mDeviceSerial(deviceSerial ? deviceSerial : "")
{
    // The path is fixed here; later changes to the environment do not move an existing object's
    // store.
    mDatabasePath = GetStorageFolder(shared) + (applicationId ? applicationId : "");
}

ZAVPersistence::ZAVPersistence(const char* applicationId, bool shared)
    : ZAVPersistence(applicationId, "", "", shared)
{
}

ZAVPersistence::~ZAVPersistence() = default;

std::string ZAVPersistence::GetStorageFolder(bool shared)
{
    return shared ? CommonFolder() : UserFolder();
}

bool ZAVPersistence::GetValue(const char* name, void* value, int type, int capacity)
{
    // The range test relies on kTypeInt32 being the lowest type code and kTypeBlob the highest.
    if (!name || !value || type < kTypeInt32 || type > kTypeBlob)
        return false;
    const bool blob = type == kTypeBlob;
    const std::string key(name);

    // A value this process has queued for the file and not yet written.
    if (ZAVPersistenceWriter* writer = ZAVPersistenceWriter::Running())
    {
        ZAVPersistenceValue wanted, queued;
        wanted.name = key;
        wanted.deviceTypeName = mDeviceTypeName;
        wanted.deviceSerial = mDeviceSerial;
        wanted.type = type;
        switch (writer->Find(mDatabasePath, wanted, &queued))
        {
        case ZAVPersistenceWriter::Found::kValue:
            return blob ? ZAVPersistenceValue::BytesToCaller(queued.bytes.data(), int(queued.bytes.size()), value,
                                                             capacity)
                        : ZAVPersistenceValue::TextToCaller(queued.text, value, type);
        // The queries below also accept rows of other devices, so the queued values are written
        // out first for them to see.
        case ZAVPersistenceWriter::Found::kOtherDevice: writer->Flush(mDatabasePath); break;
        case ZAVPersistenceWriter::Found::kNothing: writer->NoteRead(mDatabasePath); break;
        }
    }

    // Reading must not create a database, so a missing file simply means no value.
    if (!FileExists(mDatabasePath))
        return false;
    Connection db(mDatabasePath, false);
    if (!db.Ok())
        return false;
    // In a file that holds only the other table, the queries would fail to prepare; an empty table
    // makes them find nothing instead.
    if (!db.Exec(blob ? kCreateBlobs : kCreateText, "create table"))
        return false;

    const char* const textQueries[3] = {
        "SELECT value FROM persistence WHERE name = ?1 AND dev_name = ?2 AND dev_num = ?3",
        "SELECT value FROM persistence WHERE name = ?1 AND dev_name = ?2",
        "SELECT value FROM persistence WHERE name = ?1"};
    const char* const blobQueries[3] = {
        "SELECT value FROM persistenceBlobs WHERE name = ?1 AND dev_name = ?2 AND dev_num = ?3",
        "SELECT value FROM persistenceBlobs WHERE name = ?1 AND dev_name = ?2",
        "SELECT value FROM persistenceBlobs WHERE name = ?1"};

    // The first query that finds a row decides. If serial "1002" has no "gain" but serial "1001"
    // of the same type does, the second query returns that one.
    for (int q = 0; q < 3; ++q)
    {
        Statement st(db.Get(), blob ? blobQueries[q] : textQueries[q]);
        if (!st.Ok())
        {
            db.Fail("prepare query");
            return false;
        }
        // Binding a parameter that the SQL does not name is an error, so each query gets exactly
        // the texts it uses.
        bool bound = false;
        switch (q)
        {
        case 0: bound = st.BindTexts({&key, &mDeviceTypeName, &mDeviceSerial}); break;
        case 1: bound = st.BindTexts({&key, &mDeviceTypeName}); break;
        default: bound = st.BindTexts({&key}); break;
        }
        if (!bound)
            return false;
        const int rc = st.Step();
        if (rc == SQLITE_DONE)
            continue;
        if (rc != SQLITE_ROW)
        {
            db.Fail("query");
            return false;
        }
        // The blob's memory belongs to the statement, so it is handed to the caller's buffer
        // before `st` is destroyed.
        if (blob)
            return ZAVPersistenceValue::BytesToCaller(sqlite3_column_blob(st.Get(), 0),
                                                      sqlite3_column_bytes(st.Get(), 0), value, capacity);
        // The text is fetched before its length, because fetching may convert the column and
        // change its size. A NULL column reads as an empty text.
        const unsigned char* raw = sqlite3_column_text(st.Get(), 0);
        const int n = sqlite3_column_bytes(st.Get(), 0);
        const std::string text = raw ? std::string(reinterpret_cast<const char*>(raw), size_t(n))
                                     : std::string();
        return ZAVPersistenceValue::TextToCaller(text, value, type);
    }
    return false;
}

// A batch holds no device identity; SetValues adds it to copies, so the same batch can be written
// through several stores.
bool ZAVPersistence::Batch::Add(const char* name, const void* value, int type, int length)
{
    ZAVPersistenceValue v;
    if (!ZAVPersistenceValue::FromCaller(name, value, type, length, &v))
        return false;
    mValues.push_back(std::move(v));
    return true;
}

ZAVPersistenceValue ZAVPersistence::WithIdentity(ZAVPersistenceValue value) const
{
    value.deviceTypeName = mDeviceTypeName;
    value.deviceSerial = mDeviceSerial;
    return value;
}

void ZAVPersistence::WriteQueuedFirst() const
{
    // A value queued earlier must not land over one written now.
    if (ZAVPersistenceWriter* writer = ZAVPersistenceWriter::Running())
        if (writer->HasQueued(mDatabasePath))
            writer->Flush(mDatabasePath);
}

bool ZAVPersistence::SetValue(const char* name, const void* value, int type, int length)
{
    ZAVPersistenceValue v;
    // Converting first means that a refused value causes no flush and no disk access.
    if (!ZAVPersistenceValue::FromCaller(name, value, type, length, &v))
        return false;
    WriteQueuedFirst();
    return WriteValues(mDatabasePath, {WithIdentity(std::move(v))});
}

bool ZAVPersistence::SetValues(const Batch& batch)
{
    // An empty batch succeeds without flushing the queue or creating a file.
    if (batch.mValues.empty())
        return true;
    std::vector<ZAVPersistenceValue> values;
    values.reserve(batch.mValues.size());
    for (const ZAVPersistenceValue& v : batch.mValues)
        values.push_back(WithIdentity(v));
    WriteQueuedFirst();
    return WriteValues(mDatabasePath, values);
}

namespace
{
// Whether a write to the file could succeed, judged without touching the
// disk's contents: the file is a writable regular file, or its folder can
// take a new one. A queued value that could never be written is refused at
// once, so the caller still hears of a store it cannot use.
bool CanWrite(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
    // A path without a folder part is judged by the current directory.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    // Creating a file needs both write and search permission on its folder.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}
} // namespace

bool ZAVPersistence::SetValueDeferred(const char* name, const void* value, int type, int length)
{
    ZAVPersistenceValue v;
    if (!ZAVPersistenceValue::FromCaller(name, value, type, length, &v))
        return false;
    if (!CanWrite(mDatabasePath))
    {
        ReportFailure("open", mDatabasePath, nullptr);
        return false;
    }
    v = WithIdentity(std::move(v));
    // When the queue does not take the value, it is written here on the calling thread, which then
    // waits for the disk. `v` is not moved because that write still needs it.
    if (ZAVPersistenceWriter::Instance().Queue(mDatabasePath, v))
        return true;
    return WriteValues(mDatabasePath, {v});
}

ZAVPersistence::DeferredGroup::DeferredGroup()
{
    // Paired with Release in the destructor, so the hold also ends when the scope is left early or
    // by an exception.
    ZAVPersistenceWriter::Instance().Hold();
}

ZAVPersistence::DeferredGroup::~DeferredGroup()
{
    ZAVPersistenceWriter::Instance().Release();
}

bool ZAVPersistence::FlushDeferred()
{
    ZAVPersistenceWriter* writer = ZAVPersistenceWriter::Running();
    // With no writer running there is nothing to wait for, and the answer is true.
    return !writer || writer->Flush(std::string());
}

namespace
{
// One value's row: this device's rows of the name are updated, a device
// without one gets its own row, whatever other devices of the type hold.
bool WriteRow(Connection& db, const ZAVPersistenceValue& v)
{
    const bool blob = v.IsBlob();
    // Must run inside the transaction of WriteValues: its write lock keeps another program from
    // inserting the same row between this look-up and the insert.
    const int found = HasRow(db,
                             blob ? "SELECT id FROM persistenceBlobs WHERE name = ?1 AND "
                                    "dev_name = ?2 AND dev_num = ?3"
                                  : "SELECT id FROM persistence WHERE name = ?1 AND dev_name = ?2 "
                                    "AND dev_num = ?3",
                             {&v.name, &v.deviceTypeName, &v.deviceSerial});
    if (found < 0)
    {
        db.Fail("query");
        return false;
    }
    // Both statements number their parameters alike, with the value as ?4, so the binding below
    // serves either.
    const char* sql = nullptr;
    if (found)
        sql = blob ? "UPDATE persistenceBlobs SET value = ?4 WHERE name = ?1 AND dev_name = ?2 AND "
                     "dev_num = ?3"
                   : "UPDATE persistence SET value = ?4 WHERE name = ?1 AND dev_name = ?2 AND "
                     "dev_num = ?3";
    else
        sql = blob ? "INSERT INTO persistenceBlobs (name, dev_name, dev_num, value) VALUES (?1, "
                     "?2, ?3, ?4)"
                   : "INSERT INTO persistence (name, dev_name, dev_num, value) VALUES (?1, ?2, "
                     "?3, ?4)";
    Statement st(db.Get(), sql);
    bool ok = false;
    if (st.Ok() && st.BindTexts({&v.name, &v.deviceTypeName, &v.deviceSerial}))
    {
        // Binding a null pointer would store NULL, so an empty blob passes a non-null pointer with
        // length 0.
        const int rc = blob ? sqlite3_bind_blob(st.Get(), 4, v.bytes.empty() ? "" : static_cast<const void*>(
                                                                                        v.bytes.data()),
                                                int(v.bytes.size()), SQLITE_TRANSIENT)
                            : sqlite3_bind_text(st.Get(), 4, v.text.c_str(), int(v.text.size()), SQLITE_TRANSIENT);
        ok = rc == SQLITE_OK && st.Step() == SQLITE_DONE;
    }
    if (!ok)
        db.Fail(found ? "update" : "insert");
    return ok;
}
} // namespace

bool ZAVPersistence::WriteValues(const std::string& path, const std::vector<ZAVPersistenceValue>& values)
{
    if (values.empty())
        return true;
    // Declared before the connection and so destroyed after it: the next writer's turn starts once
    // this one has closed the file.
    FolderLock turn(path);
    Connection db(path, true);
    if (!db.Ok())
        return false;
    // One transaction: the look-ups and the writes of every value, and the
    // tables they need. The write lock is taken up front and waited for.
    if (!db.Exec("BEGIN IMMEDIATE", "begin"))
        return false;
    bool texts = false, blobs = false;
    // Marks which tables are needed; a list holding only texts does not create the blob table.
    for (const ZAVPersistenceValue& v : values)
        (v.IsBlob() ? blobs : texts) = true;
    bool ok = (!texts || db.Exec(kCreateText, "create table")) && (!blobs || db.Exec(kCreateBlobs, "create table"));
    for (size_t i = 0; ok && i < values.size(); ++i)
        ok = WriteRow(db, values[i]);
    // The rollback also undoes tables created in this transaction, so a failed write leaves the
    // contents as they were.
    if (!ok)
    {
        db.Exec("ROLLBACK", "rollback");
        return false;
    }
    // If the commit fails, closing the connection rolls the transaction back.
    return db.Exec("COMMIT", "commit");
}

bool ZAVPersistence::ListValues(const char* namePattern, std::vector<std::string>& names,
                                std::vector<std::string>& values)
{
    // Cleared before any check, so every failure leaves both lists empty.
    names.clear();
    values.clear();
    if (!namePattern)
        return false;
    // Unlike GetValue, the listing looks only at the file, so queued values have to be there
    // first.
    WriteQueuedFirst();
    if (!FileExists(mDatabasePath))
        return false;
    Connection db(mDatabasePath, false);
    if (!db.Ok() || !db.Exec(kCreateText, "create table"))
        return false;
    const std::string pattern(namePattern);
    const char* const queries[3] = {
        "SELECT name, value FROM persistence WHERE name LIKE ?1 AND dev_name = ?2 AND dev_num = ?3 "
        "ORDER BY id",
        "SELECT name, value FROM persistence WHERE name LIKE ?1 AND dev_name = ?2 ORDER BY id",
        "SELECT name, value FROM persistence WHERE name LIKE ?1 ORDER BY id"};
    // Levels are not mixed: as soon as one yields rows, the wider queries are skipped, even if
    // they would match more names.
    for (int q = 0; q < 3; ++q)
    {
        Statement st(db.Get(), queries[q]);
        if (!st.Ok())
        {
            db.Fail("prepare list");
            return false;
        }
        const bool bound = q == 0   ? st.BindTexts({&pattern, &mDeviceTypeName, &mDeviceSerial})
                           : q == 1 ? st.BindTexts({&pattern, &mDeviceTypeName})
                                    : st.BindTexts({&pattern});
        if (!bound)
            return false;
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW)
        {
            const unsigned char* n = sqlite3_column_text(st.Get(), 0);
            const unsigned char* v = sqlite3_column_text(st.Get(), 1);
            names.emplace_back(n ? reinterpret_cast<const char*>(n) : "");
            values.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
        }
        // An error midway drops the rows already collected, so a caller does not take a partial
        // list for a full one.
        if (rc != SQLITE_DONE)
        {
            db.Fail("list");
            names.clear();
            values.clear();
            return false;
        }
        if (!names.empty())
            return true;
    }
    // No match at any level is a success with empty lists, whereas a missing file answers false.
    return true;
}

bool ZAVPersistence::ListValues(const char* namePattern,
                                std::vector<std::pair<std::string, int32_t>>& values)
{
    values.clear();
    std::vector<std::string> names, texts;
    if (!ListValues(namePattern, names, texts))
        return false;
    // The two lists have equal length, with each name and its text at the same index.
    for (size_t i = 0; i < names.size(); ++i)
        values.emplace_back(names[i], ZAVPersistenceValue::TextToInt(texts[i].c_str()));
    return true;
}

bool ZAVPersistence::DeleteStore()
{
    // A value left in the queue would be written after the deletion and create the file again.
    WriteQueuedFirst();
    if (!FileExists(mDatabasePath))
        return false;
    return ::unlink(mDatabasePath.c_str()) == 0;
}

bool ZAVPersistence::DropTables()
{
    WriteQueuedFirst();
    if (!FileExists(mDatabasePath))
        return true;
    FolderLock turn(mDatabasePath);
    Connection db(mDatabasePath, false);
    if (!db.Ok() || !db.Exec("BEGIN IMMEDIATE", "begin"))
        return false;
    // Dropping a missing table is an error, so both are created first and the drops work on a file
    // that had only one or neither.
    if (!db.Exec(kCreateText, "create table") || !db.Exec(kCreateBlobs, "create table") ||
        !db.Exec("DROP TABLE persistence;", "drop table") || !db.Exec("DROP TABLE persistenceBlobs;", "drop table"))
    {
        db.Exec("ROLLBACK", "rollback");
        return false;
    }
    return db.Exec("COMMIT", "commit");
}

bool ZAVPersistence::DeleteDeviceValues()
{
    WriteQueuedFirst();
    if (!FileExists(mDatabasePath))
        return true;
    FolderLock turn(mDatabasePath);
    Connection db(mDatabasePath, false);
    if (!db.Ok() || !db.Exec("BEGIN IMMEDIATE", "begin"))
        return false;
    // Creates what is missing so that both deletes below can be prepared.
    if (!db.Exec(kCreateText, "create table") || !db.Exec(kCreateBlobs, "create table"))
    {
        db.Exec("ROLLBACK", "rollback");
        return false;
    }
    // Only exact matches of type and serial go, without the widening that reads use. A delete that
    // matches no row still counts as done.
    for (const char* sql : {"DELETE FROM persistence WHERE dev_name = ?1 AND dev_num = ?2",
                            "DELETE FROM persistenceBlobs WHERE dev_name = ?1 AND dev_num = ?2"})
    {
        Statement st(db.Get(), sql);
        if (!st.Ok() || !st.BindTexts({&mDeviceTypeName, &mDeviceSerial}) || st.Step() != SQLITE_DONE)
        {
            // Reported before the rollback, which would replace the connection's error message.
            db.Fail("delete");
            db.Exec("ROLLBACK", "rollback");
            return false;
        }
    }
    return db.Exec("COMMIT", "commit");
}
