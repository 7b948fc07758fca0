#include "base/persistence/ZAVPersistence.h"

#include "ShmTestPrefix.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVMemory.h"
#include "base/tests/support/ShellCommand.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kApp = "com.zav.devicesettings";

// Each test gets its own per-user and machine-wide folders.
class Persistence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mRoot = std::string(ZAV_TEST_OUT) + "/persistence-" + std::to_string(::getpid()) + "-" +
                info->name();
        zavtest::RunShell("rm -rf '" + mRoot + "'");
        ::mkdir(mRoot.c_str(), 0700);
        mUser = mRoot + "/user/";
        mCommon = mRoot + "/common/";
        ::setenv("ZAV_USER_DATA_DIR", mUser.c_str(), 1);
        ::setenv("ZAV_COMMON_DATA_DIR", mCommon.c_str(), 1);
    }
    void TearDown() override { zavtest::RunShell("rm -rf '" + mRoot + "'"); }

    std::string Db() const { return mUser + kApp; }
    std::string Sql(const std::string& sql) const
    {
        return zavtest::RunShell("sqlite3 -batch '" + Db() + "' \"" + sql + "\"");
    }

    std::string mRoot, mUser, mCommon;
};
} // namespace

TEST_F(Persistence, ReadingAMissingStoreCreatesNothing)
{
    ZAVPersistence store(kApp, "Tolvan4", "00000001", false);
    int32_t v = 42;
    EXPECT_FALSE(store.GetValue("x", &v, 0, 0));
    EXPECT_EQ(v, 42);
    EXPECT_NE(::access(Db().c_str(), F_OK), 0);
    EXPECT_EQ(store.GetDatabasePath(), Db());
}

TEST_F(Persistence, DatabaseHasTheTablesAndColumns)
{
    ZAVPersistence store(kApp, "Tolvan4", "00000001", false);
    const int32_t i = 1;
    const char blob[3] = {1, 2, 3};
    ASSERT_TRUE(store.SetValue("a", &i, 0, 0));
    ASSERT_TRUE(store.SetValue("b", blob, 4, 3));
    EXPECT_EQ(Sql("PRAGMA table_info(persistence);"),
              "0|id|INTEGER|0||1\n1|name|CHAR(255)|0||0\n2|value|CHAR(64)|0||0\n"
              "3|dev_name|CHAR(64)|0||0\n4|dev_num|CHAR(64)|0||0\n");
    EXPECT_EQ(Sql("PRAGMA table_info(persistenceBlobs);"),
              "0|id|INTEGER|0||1\n1|name|CHAR(255)|0||0\n2|value|BLOB|0||0\n"
              "3|dev_name|CHAR(64)|0||0\n4|dev_num|CHAR(64)|0||0\n");
    EXPECT_EQ(Sql("SELECT name, value, typeof(value), dev_name, dev_num FROM persistence;"),
              "a|1|text|Tolvan4|00000001\n");
    EXPECT_EQ(Sql("SELECT name, hex(value), dev_name, dev_num FROM persistenceBlobs;"),
              "b|010203|Tolvan4|00000001\n");
}

TEST_F(Persistence, ValuesAreStoredAsText)
{
    ZAVPersistence store(kApp, "Tolvan4", "7", false);
    const int32_t i = -17;
    const bool t = true, f = false;
    const double d = 0.1;
    const std::string s = "it's \"quoted\"; DROP TABLE persistence; --";
    ASSERT_TRUE(store.SetValue("int", &i, 0, 0));
    ASSERT_TRUE(store.SetValue("true", &t, 1, 0));
    ASSERT_TRUE(store.SetValue("false", &f, 1, 0));
    ASSERT_TRUE(store.SetValue("double", &d, 2, 0));
    ASSERT_TRUE(store.SetValue("text", &s, 3, 0));
    EXPECT_EQ(Sql("SELECT name || '=' || value FROM persistence ORDER BY id;"),
              "int=-17\ntrue=1\nfalse=0\ndouble=0.100000\ntext=" + s + "\n");

    int32_t gi = 0;
    bool gb = false;
    double gd = 0;
    std::string gs;
    EXPECT_TRUE(store.GetValue("int", &gi, 0, 0));
    EXPECT_EQ(gi, -17);
    EXPECT_TRUE(store.GetValue("true", &gb, 1, 0));
    EXPECT_TRUE(gb);
    EXPECT_TRUE(store.GetValue("double", &gd, 2, 0));
    EXPECT_DOUBLE_EQ(gd, 0.1);
    EXPECT_TRUE(store.GetValue("text", &gs, 3, 0));
    EXPECT_EQ(gs, s);
}

TEST_F(Persistence, IntegerReadAsBoolAndDouble)
{
    ZAVPersistence store(kApp, "Tolvan4", "7", false);
    const int32_t seven = 7;
    ASSERT_TRUE(store.SetValue("n", &seven, 0, 0));
    bool b = true;
    EXPECT_TRUE(store.GetValue("n", &b, 1, 0));
    EXPECT_FALSE(b);
    double d = 0;
    EXPECT_TRUE(store.GetValue("n", &d, 2, 0));
    EXPECT_EQ(d, 7.0);
}

TEST_F(Persistence, LookupFallsBackToDeviceTypeThenName)
{
    const int32_t v = 5;
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("gain", &v, 0, 0));
    int32_t got = 0;
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "B", false).GetValue("gain", &got, 0, 0));
    EXPECT_EQ(got, 5);
    got = 0;
    EXPECT_TRUE(ZAVPersistence(kApp, "Velmar44", "Z", false).GetValue("gain", &got, 0, 0));
    EXPECT_EQ(got, 5);
    EXPECT_FALSE(ZAVPersistence(kApp, "Tolvan4", "A", false).GetValue("other", &got, 0, 0));

    // The exact device wins over the fallbacks.
    const int32_t w = 9;
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "B", false).SetValue("gain", &w, 0, 0));
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "B", false).GetValue("gain", &got, 0, 0));
    EXPECT_EQ(got, 9);
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).GetValue("gain", &got, 0, 0));
    EXPECT_EQ(got, 5);
}

TEST_F(Persistence, BlobCapacityAndEmptyBlobs)
{
    ZAVPersistence store(kApp, "Tolvan4", "A", false);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(store.SetValue("lut", ten, 4, 10));
    uint8_t buf[10];
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_FALSE(store.GetValue("lut", buf, 4, 8));
    for (uint8_t b : buf)
        EXPECT_EQ(b, 0xEE);
    EXPECT_TRUE(store.GetValue("lut", buf, 4, 10));
    EXPECT_EQ(0, std::memcmp(buf, ten, 10));

    ASSERT_TRUE(store.SetValue("empty", ten, 4, 0));
    EXPECT_FALSE(store.GetValue("empty", buf, 4, 10));
    EXPECT_FALSE(store.SetValue("bad", ten, 4, -1));
}

// A blob written for a serial without a row gets a row of its own; other
// serials keep theirs.
TEST_F(Persistence, BlobForANewSerialLeavesOtherSerialsAlone)
{
    const uint8_t a[2] = {0xA, 0xA}, b[3] = {0xB, 0xB, 0xB};
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("lut", a, 4, 2));
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "B", false).SetValue("lut", b, 4, 3));
    EXPECT_EQ(Sql("SELECT dev_num || '=' || hex(value) FROM persistenceBlobs ORDER BY id;"),
              "A=0A0A\nB=0B0B0B\n");
    uint8_t got[4] = {};
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).GetValue("lut", got, 4, 4));
    EXPECT_EQ(got[0], 0xA);
    // A serial without a row still reads through the device-type fallback.
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "C", false).GetValue("lut", got, 4, 4));

    // Rewriting B updates its row only.
    const uint8_t b2[1] = {0xC};
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "B", false).SetValue("lut", b2, 4, 1));
    EXPECT_EQ(Sql("SELECT dev_num || '=' || hex(value) FROM persistenceBlobs ORDER BY id;"),
              "A=0A0A\nB=0C\n");
}

TEST_F(Persistence, TextForOneSerialNeverChangesAnother)
{
    const int32_t one = 1, two = 2;
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("k", &one, 0, 0));
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "B", false).SetValue("k", &two, 0, 0));
    EXPECT_EQ(Sql("SELECT dev_num || '=' || value FROM persistence ORDER BY id;"), "A=1\nB=2\n");
}

TEST_F(Persistence, BadArgumentsAnswerFalse)
{
    ZAVPersistence store(kApp, "Tolvan4", "A", false);
    const int32_t v = 1;
    int32_t got = 3;
    EXPECT_FALSE(store.SetValue("k", &v, 5, 0));
    EXPECT_FALSE(store.SetValue("k", &v, -1, 0));
    EXPECT_FALSE(store.SetValue(nullptr, &v, 0, 0));
    EXPECT_FALSE(store.SetValue("k", nullptr, 0, 0));
    ASSERT_TRUE(store.SetValue("k", &v, 0, 0));
    EXPECT_FALSE(store.GetValue("k", &got, 9, 0));
    EXPECT_FALSE(store.GetValue("k", nullptr, 0, 0));
    EXPECT_EQ(got, 3);
}

TEST_F(Persistence, NotADatabaseAnswersFalse)
{
    ::mkdir(mUser.c_str(), 0700);
    FILE* f = std::fopen(Db().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not an SQLite file, just some bytes that say so at length.......", f);
    std::fclose(f);
    ZAVPersistence store(kApp, "Tolvan4", "A", false);
    int32_t v = 4;
    EXPECT_FALSE(store.GetValue("k", &v, 0, 0));
    EXPECT_FALSE(store.SetValue("k", &v, 0, 0));
    EXPECT_EQ(v, 4);
}

TEST_F(Persistence, FailuresAreReportedToTheDebugRing)
{
    ASSERT_EQ(ZAVDebug::Open(), 2);
    size_t size = ZAVDebug::kSectionSize;
    char* ring = static_cast<char*>(ZAVMemory::AllocateShared(&size, "ZAVDebugShare"));
    ASSERT_NE(ring, nullptr);
    const uint32_t on = 1;
    std::memcpy(ring + ZAVDebug::kGroupOffset, &on, 4); // enable group 0

    // The store's file name is taken by a folder: the write cannot succeed.
    ::mkdir(mUser.c_str(), 0700);
    ::mkdir(Db().c_str(), 0700);
    int32_t before = 0;
    std::memcpy(&before, ring + ZAVDebug::kCounterOffset, 4);
    const int32_t v = 1;
    EXPECT_FALSE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("k", &v, 0, 0));
    int32_t after = 0;
    std::memcpy(&after, ring + ZAVDebug::kCounterOffset, 4);
    ASSERT_GT(after, before);
    const size_t slot = ZAVDebug::kSlotOffset + ZAVDebug::kSlotSize * (uint32_t(after) % 1024);
    const std::string text(ring + slot + 288);
    EXPECT_NE(text.find("ZAVPersistence"), std::string::npos) << text;
    ZAVMemory::FreeShared(ring);
    ZAVDebug::Close();
}

TEST_F(Persistence, AWriterWaitsForALockedDatabase)
{
    const int32_t v = 1;
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("seed", &v, 0, 0));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Holds the write lock for a moment, as another program would.
        sqlite3* db = nullptr;
        int rc = sqlite3_open(Db().c_str(), &db);
        rc |= sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        const char c = rc == SQLITE_OK ? 'L' : 'E';
        (void)!::write(ready[1], &c, 1);
        ::usleep(300000);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    const int32_t w = 2;
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("after", &w, 0, 0));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    int32_t got = 0;
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).GetValue("after", &got, 0, 0));
    EXPECT_EQ(got, 2);
}

TEST_F(Persistence, TwoProcessesWritingAtOnceLoseNothing)
{
    const int kWrites = 25;
    pid_t children[2];
    for (int p = 0; p < 2; ++p)
    {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0)
        {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i)
            {
                const std::string key = "p" + std::to_string(p) + "-" + std::to_string(i);
                const int32_t value = p * 1000 + i;
                failures += !ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue(key.c_str(), &value, 0, 0);
                const uint8_t blob[2] = {uint8_t(p), uint8_t(i)};
                failures += !ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue(key.c_str(), blob, 4, 2);
                // Both also write one shared key: it must stay one row.
                failures += !ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("shared", &value, 0, 0);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t c : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(c, &status, 0), c);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ZAVPersistence store(kApp, "Tolvan4", "A", false);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kWrites; ++i)
        {
            const std::string key = "p" + std::to_string(p) + "-" + std::to_string(i);
            int32_t value = -1;
            EXPECT_TRUE(store.GetValue(key.c_str(), &value, 0, 0)) << key;
            EXPECT_EQ(value, p * 1000 + i);
            uint8_t blob[2] = {};
            EXPECT_TRUE(store.GetValue(key.c_str(), blob, 4, 2)) << key;
            EXPECT_EQ(blob[1], i);
        }
    EXPECT_EQ(Sql("SELECT count(*) FROM persistence;"), std::to_string(2 * kWrites + 1) + "\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM persistenceBlobs;"), std::to_string(2 * kWrites) + "\n");
}

TEST_F(Persistence, ListValuesFallsBackLikeLookups)
{
    ZAVPersistence a(kApp, "Tolvan4", "A", false);
    const std::string x = "10", y = "20", z = "30";
    ASSERT_TRUE(a.SetValue("Out_1", &x, 3, 0));
    ASSERT_TRUE(a.SetValue("out_2", &y, 3, 0));
    ASSERT_TRUE(a.SetValue("In_1", &z, 3, 0));
    std::vector<std::string> names, values;
    EXPECT_TRUE(a.ListValues("out%", names, values));
    EXPECT_EQ(names, (std::vector<std::string>{"Out_1", "out_2"}));
    EXPECT_EQ(values, (std::vector<std::string>{"10", "20"}));
    std::vector<std::pair<std::string, int32_t>> numbers;
    EXPECT_TRUE(ZAVPersistence(kApp, "Velmar44", "Q", false).ListValues("%_1", numbers));
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0], std::make_pair(std::string("Out_1"), 10));
    EXPECT_EQ(numbers[1], std::make_pair(std::string("In_1"), 30));
    EXPECT_FALSE(ZAVPersistence("com.zav.none", "Velmar44", "Q", false).ListValues("%", names, values));
    EXPECT_TRUE(names.empty());
}

TEST_F(Persistence, DeleteStoreRemovesTheFile)
{
    ZAVPersistence store(kApp, "Tolvan4", "A", false);
    const int32_t v = 1;
    ASSERT_TRUE(store.SetValue("k", &v, 0, 0));
    EXPECT_TRUE(store.DeleteStore());
    EXPECT_NE(::access(Db().c_str(), F_OK), 0);
    EXPECT_FALSE(store.DeleteStore());
}

TEST_F(Persistence, DeleteDeviceValuesRemovesOnlyThatDevicesRows)
{
    ZAVPersistence first(kApp, "Tolvan 4", "A1", false);
    ZAVPersistence second(kApp, "Tolvan 4", "B2", false);
    ZAVPersistence other(kApp, "Ondra 4K", "A1", false);
    EXPECT_TRUE(first.DeleteDeviceValues()); // no file yet: nothing to remove
    const int32_t v = 5;
    const char blob[3] = {1, 2, 3};
    for (ZAVPersistence* s : {&first, &second, &other})
    {
        ASSERT_TRUE(s->SetValue("Gamma Mode", &v, 0, 0));
        ASSERT_TRUE(s->SetValue("Custom LUT File Red Data", blob, 4, 3));
    }
    ASSERT_TRUE(first.DeleteDeviceValues());
    EXPECT_EQ(Sql("SELECT dev_name, dev_num FROM persistence ORDER BY id"),
              "Tolvan 4|B2\nOndra 4K|A1\n");
    EXPECT_EQ(Sql("SELECT dev_name, dev_num FROM persistenceBlobs ORDER BY id"),
              "Tolvan 4|B2\nOndra 4K|A1\n");
}

TEST_F(Persistence, Folders)
{
    EXPECT_EQ(ZAVPersistence::GetStorageFolder(false), mUser);
    EXPECT_EQ(ZAVPersistence::GetStorageFolder(true), mCommon);
    struct stat st;
    EXPECT_EQ(::stat(mCommon.c_str(), &st), 0);

    // Machine-wide values go to the machine-wide folder.
    const int32_t v = 3;
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", true).SetValue("k", &v, 0, 0));
    EXPECT_EQ(::access((mCommon + kApp).c_str(), F_OK), 0);
    EXPECT_NE(::access(Db().c_str(), F_OK), 0);

    // A machine-wide folder that cannot be made falls back to the user's.
    ::setenv("ZAV_COMMON_DATA_DIR", "/dev/null/zav", 1);
    EXPECT_EQ(ZAVPersistence::GetStorageFolder(true), mUser);

    // Without the override: $XDG_DATA_HOME/Zav/, else ~/.local/share/Zav/.
    ::unsetenv("ZAV_USER_DATA_DIR");
    const std::string xdg = mRoot + "/xdg";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    EXPECT_EQ(ZAVPersistence::GetStorageFolder(false), xdg + "/Zav/");
    EXPECT_EQ(::stat((xdg + "/Zav").c_str(), &st), 0);
    ::unsetenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string home = mRoot + "/home";
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(ZAVPersistence::GetStorageFolder(false), home + "/.local/share/Zav/");
    EXPECT_EQ(::stat((home + "/.local/share/Zav").c_str(), &st), 0);
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// The extras: a store without device identity, dropping both tables, and the
// self-test over three devices (its rows checked with sqlite3).
TEST_F(Persistence, StoreWithoutIdentityDropTablesAndSelfTest)
{
    ZAVPersistence program(kApp, false);
    const int32_t v = 7;
    ASSERT_TRUE(program.SetValue("Window X", &v, ZAVPersistence::kTypeInt32, 0));
    EXPECT_EQ(Sql("SELECT dev_name || '|' || dev_num || '|' || value FROM persistence WHERE name = 'Window X';"),
              "||7\n");

    ASSERT_TRUE(ZAVPersistence::SelfTest(kApp, false));
    EXPECT_EQ(Sql("SELECT COUNT(DISTINCT dev_name) FROM persistence WHERE name LIKE 'UnitTest%';"), "3\n");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM persistenceBlobs WHERE name = 'UnitTestBlob';"), "3\n");
    EXPECT_EQ(Sql("SELECT value FROM persistence WHERE name = 'UnitTestInt' AND dev_name = 'device 2';"), "1002\n");

    ASSERT_TRUE(program.DropTables());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table';"), "0\n");
    int32_t back = 0;
    EXPECT_FALSE(program.GetValue("Window X", &back, ZAVPersistence::kTypeInt32, 0));
    // A store that never existed has nothing to drop.
    ZAVPersistence other("com.zav.absent", false);
    EXPECT_TRUE(other.DropTables());
}

namespace
{
// Commits to the database file so far: SQLite counts every transaction that
// changes the file in the header's change counter (bytes 24 to 27, big-endian).
uint32_t Commits(const std::string& path)
{
    unsigned char header[28] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    if (n != ssize_t(sizeof header))
        return 0;
    return uint32_t(header[24]) << 24 | uint32_t(header[25]) << 16 | uint32_t(header[26]) << 8 | header[27];
}

// Environment variables set for one test.
struct ScopedEnv
{
    ScopedEnv(const char* name, const std::string& value) : mName(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(mName); }
    const char* mName;
};
} // namespace

// Values written together go in one transaction: one commit for the batch,
// where each SetValue is a commit of its own; the rows read back with sqlite3.
TEST_F(Persistence, ABatchIsOneTransaction)
{
    ZAVPersistence store(kApp, "Tolvan 4", "A1", false);
    const int32_t seed = 0;
    ASSERT_TRUE(store.SetValue("seed", &seed, 0, 0));
    const uint32_t before = Commits(Db());
    ZAVPersistence::Batch batch;
    for (int32_t i = 0; i < 20; ++i)
        ASSERT_TRUE(batch.Add(("key " + std::to_string(i)).c_str(), &i, ZAVPersistence::kTypeInt32, 0));
    const std::string text = "sdi1";
    const uint8_t blob[3] = {7, 8, 9};
    ASSERT_TRUE(batch.Add("text", &text, ZAVPersistence::kTypeString, 0));
    ASSERT_TRUE(batch.Add("blob", blob, ZAVPersistence::kTypeBlob, 3));
    EXPECT_FALSE(batch.Add(nullptr, &seed, 0, 0));
    EXPECT_FALSE(batch.Add("bad", &seed, 9, 0));
    EXPECT_EQ(batch.Size(), 22u);
    ASSERT_TRUE(store.SetValues(batch));
    EXPECT_EQ(Commits(Db()), before + 1);
    EXPECT_EQ(Sql("SELECT count(*) || ' ' || sum(value) FROM persistence WHERE name LIKE 'key %';"), "20 190\n");
    EXPECT_EQ(Sql("SELECT value FROM persistence WHERE name = 'text' AND dev_num = 'A1';"), "sdi1\n");
    EXPECT_EQ(Sql("SELECT hex(value) FROM persistenceBlobs WHERE name = 'blob';"), "070809\n");
    // Written again: rows updated, none added.
    ASSERT_TRUE(store.SetValues(batch));
    EXPECT_EQ(Sql("SELECT count(*) FROM persistence;"), "22\n");
    EXPECT_TRUE(store.SetValues(ZAVPersistence::Batch()));
}

// Writers that are killed in a loop (kill -9, in the middle of their writes
// and commits) beside writers and readers that go on: no write of the others
// is refused, every value written reads back, and the file stays whole with
// one row per key. The disk is slow (10 ms a sync) and the wait short (0.5 s)
// so that a run of seconds shows what took hours at the 10 s default: before,
// a writer starved behind the others' polled locks was refused (here 17 of
// about 1,000 writes a run).
TEST_F(Persistence, WritersKilledInALoopNeverRefuseTheOthers)
{
    ScopedEnv wait("ZAV_PERSISTENCE_BUSY_MS", "500");
    ScopedEnv slow("ZAV_SYNC_DELAY_US", "10000");
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    auto writer = [&](int id) {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::close(report[0]);
        for (int i = 0;; ++i)
        {
            const std::string key = "w" + std::to_string(id) + "-" + std::to_string(i % 40);
            const int32_t value = i;
            const uint8_t blob[2] = {uint8_t(id), uint8_t(i)};
            ZAVPersistence store(kApp, "Tolvan4", "A", false);
            int32_t back = -1;
            char what = 0;
            // Reads wait up to 5 s (half the default) where writes wait
            // 0.5 s: a reader polls SQLite's lock and is not what this test
            // starves, and on two processors shared with other tests its
            // polls can come late.
            auto read = [&] {
                ::setenv("ZAV_PERSISTENCE_BUSY_MS", "5000", 1);
                const bool ok = store.GetValue(key.c_str(), &back, 0, 0);
                ::setenv("ZAV_PERSISTENCE_BUSY_MS", "500", 1);
                return ok;
            };
            if (!store.SetValue(key.c_str(), &value, 0, 0))
                what = 'W';
            else if (!read())
            {
                // Whether the value is in the file tells a lost write from
                // a read that failed.
                (void)!::write(report[1], "G", 1);
                if (Sql("SELECT value FROM persistence WHERE name = '" + key +
                        "' AND dev_name = 'Tolvan4' AND dev_num = 'A';") != std::to_string(value) + "\n")
                    what = 'M';
            }
            else if (back != value)
                what = 'R';
            else if (!store.SetValue(key.c_str(), blob, 4, 2))
                what = 'B';
            else if (!ZAVPersistence(kApp, "Tolvan4", "B", false).SetValue("shared", &value, 0, 0))
                what = 'S';
            if (what)
                (void)!::write(report[1], &what, 1);
        }
    };
    pid_t writers[4];
    for (int w = 0; w < 4; ++w)
        ASSERT_GT(writers[w] = writer(w), 0);
    uint32_t rng = 12345;
    int kills = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < end)
    {
        rng = rng * 1664525u + 1013904223u;
        ::usleep(30000 + (rng >> 8) % 100000);
        const int w = int((rng >> 4) % 4);
        ::kill(writers[w], SIGKILL);
        ::waitpid(writers[w], nullptr, 0);
        ++kills;
        ASSERT_GT(writers[w] = writer(w), 0);
    }
    for (pid_t p : writers)
    {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
    }
    ::close(report[1]);
    std::string refused;
    char c;
    while (::read(report[0], &c, 1) == 1)
        refused += c;
    ::close(report[0]);
    EXPECT_EQ(refused, "") << "W: write refused, G: read refused, M: the value written missing from the file, "
                                 "R: read back wrong, B: blob refused, S: shared key refused";
    EXPECT_GT(kills, 30);
    EXPECT_EQ(Sql("PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM (SELECT 1 FROM persistence GROUP BY name, dev_name, dev_num "
                  "HAVING count(*) > 1);"),
              "0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM persistence WHERE name = 'shared';"), "1\n");
}

// Deferred writes: the caller never syncs the disk itself and reads its own
// values at once; the worker writes them all in one transaction, and the
// other fallbacks, a later direct write and a deletion keep their order.
TEST_F(Persistence, DeferredWritesAreReadAtOnceAndWrittenTogether)
{
    const std::string log = mRoot + "/syncs.log";
    ScopedEnv syncs("ZAV_SYNC_LOG", log);
    ZAVPersistence store(kApp, "Tolvan 4", "A1", false);
    const int32_t seed = 0;
    ASSERT_TRUE(store.SetValue("seed", &seed, 0, 0));
    ::unlink(log.c_str());
    const uint32_t before = Commits(Db());
    for (int32_t i = 0; i < 30; ++i)
        ASSERT_TRUE(store.SetValueDeferred(("key " + std::to_string(i)).c_str(), &i, 0, 0));
    const double gain = 1.25;
    const uint8_t blob[2] = {4, 2};
    ASSERT_TRUE(store.SetValueDeferred("gain", &gain, ZAVPersistence::kTypeDouble, 0));
    ASSERT_TRUE(store.SetValueDeferred("lut", blob, ZAVPersistence::kTypeBlob, 2));
    EXPECT_FALSE(store.SetValueDeferred("bad", &seed, 9, 0));
    // Read at once, as written and as GetValue converts.
    int32_t n = -1;
    ASSERT_TRUE(store.GetValue("key 29", &n, 0, 0));
    EXPECT_EQ(n, 29);
    double d = 0;
    ASSERT_TRUE(store.GetValue("key 7", &d, ZAVPersistence::kTypeDouble, 0));
    EXPECT_EQ(d, 7.0);
    ASSERT_TRUE(store.GetValue("gain", &d, ZAVPersistence::kTypeDouble, 0));
    EXPECT_EQ(d, 1.25);
    uint8_t small[1] = {}, back[2] = {};
    EXPECT_FALSE(store.GetValue("lut", small, ZAVPersistence::kTypeBlob, 1));
    ASSERT_TRUE(store.GetValue("lut", back, ZAVPersistence::kTypeBlob, 2));
    EXPECT_EQ(back[1], 2);
    EXPECT_FALSE(store.GetValue("lut", &n, 0, 0)) << "a blob is not a text value";

    ASSERT_TRUE(ZAVPersistence::FlushDeferred());
    EXPECT_EQ(Commits(Db()), before + 1) << "one transaction";
    EXPECT_EQ(Sql("SELECT count(*) || ' ' || sum(value) FROM persistence WHERE name LIKE 'key %';"), "30 435\n");
    EXPECT_EQ(Sql("SELECT value FROM persistence WHERE name = 'gain';"), "1.250000\n");
    // The syncs were the worker's, none the caller's.
    const std::string syncLines = zavtest::RunShell("cat '" + log + "'");
    EXPECT_NE(syncLines.find("other "), std::string::npos) << syncLines;
    EXPECT_EQ(syncLines.find("main "), std::string::npos) << syncLines;

    // Another serial of the type reads the value through the fallback, as
    // it would from the file.
    const int32_t seven = 7;
    ASSERT_TRUE(store.SetValueDeferred("only A", &seven, 0, 0));
    ASSERT_TRUE(ZAVPersistence(kApp, "Tolvan 4", "B2", false).GetValue("only A", &n, 0, 0));
    EXPECT_EQ(n, 7);
    // A direct write after a deferred one of the same key stays the last.
    const int32_t one = 1, two = 2;
    ASSERT_TRUE(store.SetValueDeferred("order", &one, 0, 0));
    ASSERT_TRUE(store.SetValue("order", &two, 0, 0));
    ASSERT_TRUE(ZAVPersistence::FlushDeferred());
    EXPECT_EQ(Sql("SELECT value FROM persistence WHERE name = 'order';"), "2\n");
    // A listing sees the deferred values; a deletion is not undone by them.
    ASSERT_TRUE(store.SetValueDeferred("key 99", &one, 0, 0));
    std::vector<std::pair<std::string, int32_t>> listed;
    ASSERT_TRUE(store.ListValues("key 9_", listed));
    EXPECT_EQ(listed.size(), 1u);
    ASSERT_TRUE(store.SetValueDeferred("late", &one, 0, 0));
    EXPECT_TRUE(store.DeleteStore());
    ASSERT_TRUE(ZAVPersistence::FlushDeferred());
    EXPECT_NE(::access(Db().c_str(), F_OK), 0);
}

// A clean exit writes what is still queued; other programs then read it.
TEST_F(Persistence, DeferredWritesReachTheDiskAtACleanExit)
{
    // A process of its own (this test program run again), with no writer
    // yet; it writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // (The child runs this test's body again: it keeps the parent's folder.)
    if (!std::getenv("ZAV_TEST_EXIT_FOLDER"))
        ::setenv("ZAV_TEST_EXIT_FOLDER", mUser.c_str(), 1);
    EXPECT_EXIT(
        {
            zavtest::RunShell("rm -rf '" + mRoot + "'");
            ::setenv("ZAV_USER_DATA_DIR", std::getenv("ZAV_TEST_EXIT_FOLDER"), 1);
            ZAVPersistence store(kApp, "Tolvan 4", "A1", false);
            for (int32_t i = 0; i < 10; ++i)
                store.SetValueDeferred(("key " + std::to_string(i)).c_str(), &i, 0, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("ZAV_TEST_EXIT_FOLDER");
    EXPECT_EQ(Sql("SELECT count(*) || ' ' || sum(value) FROM persistence WHERE name LIKE 'key %';"), "10 45\n");
}

// A process forked while a write holds its turn does not keep that turn:
// the parent writes again while the child still lives. (The turn is a lock
// of the open folder, which a fork shares; a child that kept its copy held
// every writer of the store up for as long as it lived.)
TEST_F(Persistence, AChildForkedDuringAWriteDoesNotHoldTheStoreUp)
{
    ScopedEnv slow("ZAV_SYNC_DELAY_US", "200000");
    const int32_t v = 1;
    std::thread writing([&] { EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("parent", &v, 0, 0)); });
    ::usleep(100000); // inside the parent's write
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // A child does not use the store's database (SQLite forbids it while
        // the parent has it open); it only lives on a while.
        ::sleep(30);
        ::_exit(0);
    }
    writing.join();
    ::unsetenv("ZAV_SYNC_DELAY_US");
    EXPECT_TRUE(ZAVPersistence(kApp, "Tolvan4", "A", false).SetValue("after", &v, 0, 0));
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the child was still there";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Sql("SELECT group_concat(name, ' ') FROM persistence;"), "parent after\n");
}

// Values queued while a group lives wait for one another, however long the
// pauses between them: they reach the disk in one transaction after it.
TEST_F(Persistence, ADeferredGroupIsOneTransaction)
{
    ZAVPersistence store(kApp, "Tolvan 4", "A1", false);
    const int32_t seed = 0;
    ASSERT_TRUE(store.SetValue("seed", &seed, 0, 0));
    const uint32_t before = Commits(Db());
    {
        ZAVPersistence::DeferredGroup group;
        for (int32_t i = 0; i < 10; ++i)
        {
            ASSERT_TRUE(store.SetValueDeferred(("key " + std::to_string(i)).c_str(), &i, 0, 0));
            ::usleep(i == 4 ? 300000 : 1000); // longer than the writer waits for quiet
        }
        EXPECT_EQ(Sql("SELECT count(*) FROM persistence;"), "1\n") << "nothing written while the group lives";
    }
    for (int waited = 0; waited < 100 && Sql("SELECT count(*) FROM persistence;") != "11\n"; ++waited)
        ::usleep(100000);
    EXPECT_EQ(Sql("SELECT count(*) FROM persistence;"), "11\n");
    EXPECT_EQ(Commits(Db()), before + 1);
}
