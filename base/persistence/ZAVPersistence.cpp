#include "base/persistence/ZAVPersistence.h"

#include "base/system/ZAVDebug.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A writer that finds the file locked by another process waits this long
// before the call fails.
const int kBusyTimeoutMs = 10000;

const char* const kCreateText =
    "CREATE TABLE IF NOT EXISTS persistence (id INTEGER PRIMARY KEY, name CHAR(255), "
    "value CHAR(64), dev_name CHAR(64), dev_num CHAR(64))";
const char* const kCreateBlobs =
    "CREATE TABLE IF NOT EXISTS persistenceBlobs (id INTEGER PRIMARY KEY, name CHAR(255), "
    "value BLOB, dev_name CHAR(64), dev_num CHAR(64))";

// Failures answer false to the caller and leave a notice in the debug ring.
void ReportFailure(const char* what, const std::string& path, sqlite3* db)
{
    const char* message = db ? sqlite3_errmsg(db) : "no connection";
    ZAVDebug::Report(0, 3, "..\\persistence\\persistence", __LINE__,
                     "ZAVPersistence  %s failed: %s (%s)", what, message, path.c_str());
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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
    for (size_t pos = 1; pos <= folder.size(); ++pos)
    {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (!IsDirectory(part) && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return IsDirectory(folder);
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The home folder of the account this process runs under.
std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (!home.empty() && home[0] == '/')
        return home;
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
    if (MakeFolders(folder, 0775) && ::access(folder.c_str(), W_OK) == 0)
        return folder;
    return UserFolder();
}

// printf "%d"-like and atoi/atof-like conversions that ignore the locale.
std::string IntText(int32_t v) { return std::to_string(v); }

std::string DoubleText(double v)
{
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.000000");
}

const char* SkipSpace(const char* s)
{
    while (*s && std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    return s;
}

int32_t TextToInt(const char* s)
{
    s = SkipSpace(s);
    const long long v = std::strtoll(s, nullptr, 10);
    return int32_t(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

double TextToDouble(const char* s)
{
    s = SkipSpace(s);
    if (*s == '+')
        ++s;
    double v = 0.0;
    const auto res = std::from_chars(s, s + std::strlen(s), v);
    return res.ec == std::errc() ? v : 0.0;
}

class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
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

class Connection
{
public:
    Connection(const std::string& path, bool create) : mPath(path)
    {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &mDb, flags, nullptr) != SQLITE_OK)
        {
            ReportFailure("open", mPath, mDb);
            sqlite3_close(mDb);
            mDb = nullptr;
            return;
        }
        sqlite3_busy_timeout(mDb, kBusyTimeoutMs);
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
};

// Whether a row matches; -1 when the query fails.
int HasRow(Connection& db, const char* sql, std::initializer_list<const std::string*> texts)
{
    Statement st(db.Get(), sql);
    if (!st.Ok() || !st.BindTexts(texts))
        return -1;
    const int rc = st.Step();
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
    if (!name || !value || type < kTypeInt32 || type > kTypeBlob)
        return false;
    if (!FileExists(mDatabasePath))
        return false;
    Connection db(mDatabasePath, false);
    if (!db.Ok())
        return false;
    const bool blob = type == kTypeBlob;
    if (!db.Exec(blob ? kCreateBlobs : kCreateText, "create table"))
        return false;

    const std::string key(name);
    const char* const textQueries[3] = {
        "SELECT value FROM persistence WHERE name = ?1 AND dev_name = ?2 AND dev_num = ?3",
        "SELECT value FROM persistence WHERE name = ?1 AND dev_name = ?2",
        "SELECT value FROM persistence WHERE name = ?1"};
    const char* const blobQueries[3] = {
        "SELECT value FROM persistenceBlobs WHERE name = ?1 AND dev_name = ?2 AND dev_num = ?3",
        "SELECT value FROM persistenceBlobs WHERE name = ?1 AND dev_name = ?2",
        "SELECT value FROM persistenceBlobs WHERE name = ?1"};

    for (int q = 0; q < 3; ++q)
    {
        Statement st(db.Get(), blob ? blobQueries[q] : textQueries[q]);
        if (!st.Ok())
        {
            db.Fail("prepare query");
            return false;
        }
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
        if (blob)
        {
            // A blob that does not fit, or an empty one, reads as absent.
            const void* bytes = sqlite3_column_blob(st.Get(), 0);
            const int n = sqlite3_column_bytes(st.Get(), 0);
            if (n < 1 || n > capacity || !bytes)
                return false;
            std::memcpy(value, bytes, size_t(n));
            return true;
        }
        const unsigned char* raw = sqlite3_column_text(st.Get(), 0);
        const int n = sqlite3_column_bytes(st.Get(), 0);
        const std::string text = raw ? std::string(reinterpret_cast<const char*>(raw), size_t(n))
                                     : std::string();
        switch (type)
        {
        case kTypeInt32: *static_cast<int32_t*>(value) = TextToInt(text.c_str()); break;
        case kTypeBool: *static_cast<bool*>(value) = TextToInt(text.c_str()) == 1; break;
        case kTypeDouble: *static_cast<double*>(value) = TextToDouble(text.c_str()); break;
        case kTypeString: *static_cast<std::string*>(value) = text; break;
        default: return false;
        }
        return true;
    }
    return false;
}

bool ZAVPersistence::SetValue(const char* name, const void* value, int type, int length)
{
    if (!name || !value || type < kTypeInt32 || type > kTypeBlob)
        return false;
    const bool blob = type == kTypeBlob;
    if (blob && length < 0)
        return false;

    std::string text;
    switch (type)
    {
    case kTypeInt32: text = IntText(*static_cast<const int32_t*>(value)); break;
    case kTypeBool: text = *static_cast<const bool*>(value) ? "1" : "0"; break;
    case kTypeDouble: text = DoubleText(*static_cast<const double*>(value)); break;
    case kTypeString: text = *static_cast<const std::string*>(value); break;
    default: break;
    }

    Connection db(mDatabasePath, true);
    if (!db.Ok())
        return false;
    if (!db.Exec(blob ? kCreateBlobs : kCreateText, "create table"))
        return false;

    // The look-up and the write form one transaction, so two writers of the
    // same key cannot both insert; the write lock is taken up front and waited
    // for (busy time-out) rather than failing on first contact.
    if (!db.Exec("BEGIN IMMEDIATE", "begin"))
        return false;
    const std::string key(name);
    const int found = HasRow(db,
                             blob ? "SELECT id FROM persistenceBlobs WHERE name = ?1 AND "
                                    "dev_name = ?2 AND dev_num = ?3"
                                  : "SELECT id FROM persistence WHERE name = ?1 AND dev_name = ?2 "
                                    "AND dev_num = ?3",
                             {&key, &mDeviceTypeName, &mDeviceSerial});
    if (found < 0)
    {
        db.Fail("query");
        db.Exec("ROLLBACK", "rollback");
        return false;
    }

    // Only this serial's rows are ever updated; a serial without a row gets
    // its own row, whatever other serials of the device type hold.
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
    bool ok = false;
    {
        Statement st(db.Get(), sql);
        if (st.Ok() && st.BindTexts({&key, &mDeviceTypeName, &mDeviceSerial}))
        {
            int rc;
            if (blob)
                rc = sqlite3_bind_blob(st.Get(), 4, length > 0 ? value : "", length,
                                       SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_text(st.Get(), 4, text.c_str(), int(text.size()),
                                       SQLITE_TRANSIENT);
            ok = rc == SQLITE_OK && st.Step() == SQLITE_DONE;
        }
        if (!ok)
            db.Fail(found ? "update" : "insert");
    }
    if (!ok)
    {
        db.Exec("ROLLBACK", "rollback");
        return false;
    }
    return db.Exec("COMMIT", "commit");
}

bool ZAVPersistence::ListValues(const char* namePattern, std::vector<std::string>& names,
                                std::vector<std::string>& values)
{
    names.clear();
    values.clear();
    if (!namePattern || !FileExists(mDatabasePath))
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
    return true;
}

bool ZAVPersistence::ListValues(const char* namePattern,
                                std::vector<std::pair<std::string, int32_t>>& values)
{
    values.clear();
    std::vector<std::string> names, texts;
    if (!ListValues(namePattern, names, texts))
        return false;
    for (size_t i = 0; i < names.size(); ++i)
        values.emplace_back(names[i], TextToInt(texts[i].c_str()));
    return true;
}

bool ZAVPersistence::DeleteStore()
{
    if (!FileExists(mDatabasePath))
        return false;
    return ::unlink(mDatabasePath.c_str()) == 0;
}

bool ZAVPersistence::DropTables()
{
    if (!FileExists(mDatabasePath))
        return true;
    Connection db(mDatabasePath, false);
    if (!db.Ok() || !db.Exec(kCreateText, "create table") || !db.Exec(kCreateBlobs, "create table"))
        return false;
    return db.Exec("DROP TABLE persistence;", "drop table") &&
           db.Exec("DROP TABLE persistenceBlobs;", "drop table");
}

bool ZAVPersistence::DeleteDeviceValues()
{
    if (!FileExists(mDatabasePath))
        return true;
    Connection db(mDatabasePath, false);
    if (!db.Ok() || !db.Exec(kCreateText, "create table") || !db.Exec(kCreateBlobs, "create table"))
        return false;
    if (!db.Exec("BEGIN IMMEDIATE", "begin"))
        return false;
    for (const char* sql : {"DELETE FROM persistence WHERE dev_name = ?1 AND dev_num = ?2",
                            "DELETE FROM persistenceBlobs WHERE dev_name = ?1 AND dev_num = ?2"})
    {
        Statement st(db.Get(), sql);
        if (!st.Ok() || !st.BindTexts({&mDeviceTypeName, &mDeviceSerial}) || st.Step() != SQLITE_DONE)
        {
            db.Fail("delete");
            db.Exec("ROLLBACK", "rollback");
            return false;
        }
    }
    return db.Exec("COMMIT", "commit");
}
