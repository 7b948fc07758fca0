// The disk-folder checks and the target list: the probe never touches a file
// that was there, missing folders are made, the free-space margin is 10 MiB,
// RAM file systems are marked and pseudo ones left out; sample times are
// rounded from nanoseconds and never below 1 microsecond.
#include "BenchTestSupport.h"

#include "benchtool/core/DiskChecks.h"
#include "benchtool/core/DiskFile.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <fstream>

TEST(DiskChecks, ValidateDiskPathLeavesExistingFilesAlone)
{
    const std::string dir = benchtest::makeTempDir("checks");
    std::ofstream(dir + "/zavtest.dat") << "precious";
    EXPECT_TRUE(validateDiskPath(QString::fromStdString(dir)));
    std::ifstream in(dir + "/zavtest.dat");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "precious");
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files), QStringList{QStringLiteral("zavtest.dat")});

    const QString nested = QString::fromStdString(dir) + QStringLiteral("/a/b");
    EXPECT_TRUE(validateDiskPath(nested)); // made with its parents
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_TRUE(QDir(nested).entryList(QDir::Files).isEmpty());

    // A folder that cannot be made: the probe is still tried, and fails.
    std::ofstream(dir + "/plainfile") << "x";
    EXPECT_FALSE(validateDiskPath(QString::fromStdString(dir) + QStringLiteral("/plainfile/sub")));
}

TEST(DiskChecks, FreeSpaceNeedsTenMiBOfMargin)
{
    const std::string dir = benchtest::makeTempDir("space");
    const QString path = QString::fromStdString(dir);
    const QStorageInfo info(path);
    ASSERT_TRUE(info.isValid());
    EXPECT_TRUE(checkDiskSpace(path, 0));
    const quint64 available = quint64(info.bytesAvailable());
    EXPECT_FALSE(checkDiskSpace(path, available - 5 * 1048576ull)); // 5 MiB short of the margin
    if (available > 2ull << 30) {
        EXPECT_TRUE(checkDiskSpace(path, available - (1ull << 30)));
    }
    EXPECT_FALSE(checkDiskSpace(path, quint64(info.bytesTotal()) * 2));
    EXPECT_TRUE(checkDiskSpace(QStringLiteral("/no/such/folder/at/all"), 1ull << 60)); // unknown: not refused
}

TEST(DiskChecks, TargetsMarkRamAndLeaveOutPseudoFileSystems)
{
    for (const DiskTarget &t : diskTargets()) {
        EXPECT_NE(t.fileSystemType, QStringLiteral("proc"));
        EXPECT_NE(t.fileSystemType, QStringLiteral("sysfs"));
        EXPECT_EQ(t.memoryBacked, isMemoryFileSystem(t.fileSystemType.toLatin1()));
        if (t.memoryBacked) {
            EXPECT_TRUE(t.displayName.endsWith(QStringLiteral("(RAM, no disk)")));
        }
        if (t.rootPath == QStringLiteral("/dev/shm")) {
            EXPECT_TRUE(t.memoryBacked); // when listed at all
        }
    }
    EXPECT_TRUE(isMemoryFileSystem("tmpfs"));
    EXPECT_TRUE(isMemoryFileSystem("ramfs"));
    EXPECT_FALSE(isMemoryFileSystem("ext4"));
    EXPECT_FALSE(isMemoryFileSystem("xfs"));
}

TEST(DiskChecks, SampleTimes)
{
    EXPECT_EQ(DiskFile::spanMicroseconds(1000, 1000), 1u);  // never 0
    EXPECT_EQ(DiskFile::spanMicroseconds(1000, 1400), 1u);
    EXPECT_EQ(DiskFile::spanMicroseconds(0, 1499), 1u);
    EXPECT_EQ(DiskFile::spanMicroseconds(0, 1500), 2u);     // rounded
    EXPECT_EQ(DiskFile::spanMicroseconds(0, 2500000), 2500u);
    EXPECT_EQ(DiskFile::spanMicroseconds(5, 1), 1u);         // a clock that went back
    const uint64_t a = DiskFile::nowNs(), b = DiskFile::nowNs();
    EXPECT_LE(a, b);
}

// The disk test's default folder is one this user can write and never the
// file system's root, also for a user whose home is the root.
TEST(DiskChecks, DefaultFolderIsWritableAndNotTheRoot)
{
    const QByteArray home = qgetenv("HOME");
    for (const char *h : {"", "/"}) {
        if (*h)
            qputenv("HOME", h);
        const QString folder = defaultDiskFolder();
        EXPECT_NE(folder, QStringLiteral("/")) << h;
        EXPECT_TRUE(folderWritable(folder)) << folder.toStdString();
    }
    qputenv("HOME", home);
    EXPECT_FALSE(folderWritable(QStringLiteral("/no/such/folder")));
    EXPECT_FALSE(folderWritable(QString()));
}
