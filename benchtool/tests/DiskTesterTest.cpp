// DiskTester on the build disk with files of a few MiB: the signals in their
// order, the file contents (checked by a script), honest unbuffered I/O (a
// plain failure on a RAM file system), and that only its own files are
// created and deleted.
#include "BenchTestSupport.h"

#include "benchtool/core/DiskTester.h"
#include "benchtool/core/TestConfig.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr quint64 kMiB = 1048576;

// Records the tester's signals in order, on the thread that emits them.
struct Recorder {
    // Filled without a lock: the connections below have no receiver object, so each lambda runs on
    // the thread that emits. Read these only after test() has returned.
    std::vector<std::string> events;
    std::vector<int> writeFrames, readFrames;
    std::vector<int> writeTimes, readTimes;
    void attach(DiskTester &t)
    {
        QObject::connect(&t, &DiskTester::sig_startedTest, [this] { events.push_back("started"); });
        QObject::connect(&t, &DiskTester::sig_finishedWrite, [this] { events.push_back("finishedWrite"); });
        QObject::connect(&t, &DiskTester::sig_finishedRead, [this] { events.push_back("finishedRead"); });
        // The status number becomes part of the text, so one comparison of the event list also
        // checks the outcome: "finishedTest0" after a complete run, "finishedTest1" after the
        // refusal on a RAM file system, "finishedTest2" after a terminate.
        QObject::connect(&t, &DiskTester::sig_finishedTest,
                         [this](eTestStatus s) { events.push_back("finishedTest" + std::to_string(int(s))); });
        QObject::connect(&t, &DiskTester::sig_diskWrite, [this](int i, int us) {
            // A run of writes in a row is kept as a single "write" event, so the expected lists
            // stay the same for 9 frames or 1000. The frame numbers themselves go to writeFrames,
            // one entry per signal.
            if (events.empty() || events.back() != "write")
                events.push_back("write");
            writeFrames.push_back(i);
            writeTimes.push_back(us);
        });
        QObject::connect(&t, &DiskTester::sig_diskRead, [this](int i, int us) {
            if (events.empty() || events.back() != "read")
                events.push_back("read");
            readFrames.push_back(i);
            readTimes.push_back(us);
        });
    }
};

// Gives 0, 1, ... n-1. Comparing a recorded list with it catches a frame that is missing, doubled
// or out of order.
std::vector<int> iota(int n)
{
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

QStringList folderFiles(const std::string &dir)
{
    // Sorted by name, so two listings of the same folder compare equal whatever order the
    // directory returns them in.
    return QDir(QString::fromStdString(dir)).entryList(QDir::Files, QDir::Name);
}

// Files another program (or an older run) left in the folder.
void plantForeignFiles(const std::string &dir)
{
    // The names sit close to the tester's own, which start with "zavdisktest-".
    // "zavdisktest-other.dat" even shares that prefix, so a cleanup that deleted by name pattern
    // would remove it and fail the tests.
    for (const char *name : {"zavdisktest.dat", "zavdisktest_1.dat", "zavdisktest-other.dat", "zavtest.dat"})
        std::ofstream(dir + "/" + name) << "not ours";
}

// Has a Python script read the frames back, so the contents are judged by code independent of
// DiskTester. Returns the script's output, "ok 3\n" when three frames are as expected.
std::string checkFrames(const char *mode, const QString &path, quint64 frameBytes, int count)
{
    return zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR + "/check_disk_frames.py' " + mode +
                             " '" + path.toStdString() + "' " + std::to_string(frameBytes) + " " +
                             std::to_string(count));
}

class DiskTesterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TestConfig is one shared object that the tests change, so each test starts by resetting
        // it.
        benchtest::resetConfig();
        dir = benchtest::makeTempDir("disk");
        plantForeignFiles(dir);
        // The listing is taken after planting and before any tester runs. It is the baseline that
        // expectOnlyForeignFilesLeft() compares with.
        foreign = folderFiles(dir);
    }
    void expectOnlyForeignFilesLeft() { EXPECT_EQ(folderFiles(dir), foreign); }
    std::string dir;
    QStringList foreign;
};

} // namespace

TEST_F(DiskTesterTest, FrameSizesFromTheModel)
{
    // Unbuffered sizes are cut down to a multiple of 16384 and then grow by one block. For yuv10b,
    // 5529600 is 337.5 blocks, cut to 337 and raised to 338, which is 5537792 bytes. The count is
    // the file size divided by the frame size, rounded down, at most 10000: 1073741824 / 5537792 =
    // 193.9 gives 193.
    struct {
        const char *codec;
        bool unbuffered;
        quint64 fileSize;
        quint64 frameBytes;
        int count;
    } const cases[] = {
        {"yuv10b", true, 1073741824ull, 338ull * 16384, 193},
        {"yuv10b", false, 1073741824ull, 5529600, 194},
        {"avcHD", true, 1073741824ull, 65536, 10000}, // 16384 frames, capped
        {"avcHD", false, 1073741824ull, 50000, 10000},
        {"rgb10b", true, 64 * kMiB, (8294400ull & ~16383ull) + 16384, 8}, // 8294400 = 506.25 x 16384
    };
    TestConfig *config = TestConfig::instance();
    for (const auto &c : cases) {
        config->codec = QString::fromLatin1(c.codec);
        config->unbuffered = c.unbuffered;
        DiskTester tester;
        ASSERT_TRUE(tester.setup(0, QString::fromStdString(dir), c.fileSize)) << c.codec;
        EXPECT_EQ(tester.frameBytes(), c.frameBytes) << c.codec;
        EXPECT_EQ(tester.count(), c.count) << c.codec;
    }
    // An already aligned size still grows by 16384 when unbuffered.
    config->codec = QStringLiteral("rgba8b");
    // 35389440 bytes are exactly 2160 blocks, yet the result is 2161, since the extra block is
    // added without asking whether the size was aligned already.
    config->driveResolution = QStringLiteral("4k2160"); // 4096 x 2160 x 4 = 2160 x 16384
    DiskTester tester;
    ASSERT_TRUE(tester.setup(0, QString::fromStdString(dir), 64 * kMiB));
    EXPECT_EQ(tester.frameBytes(), 2161ull * 16384);
    // The combined test's disk side takes the device resolution.
    config->deviceResolution = QStringLiteral("ntsc");
    // The first argument picks the resolution: 0 used driveResolution above, 2 uses
    // deviceResolution. The same tester is set up again, so setup() must take the current settings
    // on each call. 720 x 486 x 4 = 1399680 is 85.4 blocks and becomes 86.
    ASSERT_TRUE(tester.setup(2, QString::fromStdString(dir), 64 * kMiB));
    EXPECT_EQ(tester.frameBytes(), ((720ull * 486 * 4) & ~16383ull) + 16384);
}

TEST_F(DiskTesterTest, ZeroFrameSizeIsRefusedInSetup)
{
    TestConfig::instance()->codec = QStringLiteral("noVideo");
    // Buffered on purpose: unbuffered rounding adds 16384 bytes to the size, while here the frame
    // size has to stay 0 for the refusal to be seen.
    TestConfig::instance()->unbuffered = false;
    DiskTester tester;
    EXPECT_FALSE(tester.setup(0, QString::fromStdString(dir), 16 * kMiB));
    EXPECT_TRUE(tester.lastError().contains(QStringLiteral("0 bytes")));
    EXPECT_EQ(tester.count(), 0);
}

TEST_F(DiskTesterTest, WholeTestSignalsInOrderAndDeletesOnlyItsFile)
{
    DiskTester tester;
    ASSERT_TRUE(tester.setup(0, QString::fromStdString(dir), 48 * kMiB));
    const int n = tester.count();
    ASSERT_EQ(n, 9); // 48 MiB of 338 x 16 KiB frames
    Recorder rec;
    rec.attach(tester);
    // test() runs the whole sequence on the calling thread, so the recorder is complete when it
    // returns.
    tester.test(tsAll);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "write", "finishedWrite", "read", "finishedRead",
                                                     "finishedTest0"}));
    EXPECT_EQ(rec.writeFrames, iota(n));
    EXPECT_EQ(rec.readFrames, iota(n));
    for (int us : rec.writeTimes)
        EXPECT_GE(us, 1);
    EXPECT_TRUE(tester.ownFiles().isEmpty());
    expectOnlyForeignFilesLeft();
}

TEST_F(DiskTesterTest, WriteOnlyLeavesTheFramesTheReadDeletes)
{
    for (bool unbuffered : {true, false}) {
        TestConfig::instance()->unbuffered = unbuffered;
        DiskTester tester;
        // The odd 12345 bytes make the file size no multiple of a frame. In both modes the size is
        // worth a little over three frames, so the count is 3 and the remainder is dropped.
        ASSERT_TRUE(tester.setup(0, QString::fromStdString(dir), 16 * kMiB + 12345));
        Recorder rec;
        rec.attach(tester);
        tester.test(tsDiskWrite);
        EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "write", "finishedWrite", "finishedTest0"}));
        // A write-only run must keep its file, since a later read on the same tester needs it.
        ASSERT_TRUE(QFile::exists(tester.fileName()));
        EXPECT_TRUE(QFileInfo(tester.fileName()).fileName().startsWith(QStringLiteral("zavdisktest-")));
        EXPECT_EQ(checkFrames("single", tester.fileName(), tester.frameBytes(), tester.count()),
                  "ok " + std::to_string(tester.count()) + "\n");
        // Buffered I/O goes through the system's file cache, so the tester has to say that its
        // speeds may include it.
        EXPECT_EQ(tester.resultsIncludeCache(), !unbuffered);
        // The read finds the file through the same tester object, and deletes it once it is
        // through.
        tester.test(tsDiskRead);
        EXPECT_EQ(rec.readFrames, iota(tester.count()));
        EXPECT_FALSE(QFile::exists(tester.fileName()));
        expectOnlyForeignFilesLeft();
    }
}

TEST_F(DiskTesterTest, FilePerFrame)
{
    TestConfig::instance()->filePerFrame = true;
    TestConfig::instance()->unbuffered = false; // frames of 5529600 bytes, not a multiple of 16384
    DiskTester tester;
    ASSERT_TRUE(tester.setup(0, QString::fromStdString(dir), 32 * kMiB));
    const int n = tester.count();
    ASSERT_EQ(n, 6);
    Recorder rec;
    rec.attach(tester);
    tester.test(tsDiskWrite);
    EXPECT_EQ(tester.ownFiles().size(), n);
    // The files are numbered from 1 while frames count from 0, so frame 0 ends in "_1.dat". Taking
    // off those 6 characters leaves the stem that the script needs to find all of them.
    const QString stem = tester.frameFileName(0).chopped(6); // "<stem>_1.dat"
    EXPECT_EQ(checkFrames("perframe", stem, tester.frameBytes(), n), "ok " + std::to_string(n) + "\n");
    tester.test(tsDiskRead);
    // Two calls of test() give two pairs of "started" and "finishedTest0"; tsAll gives one pair
    // around both directions.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "write", "finishedWrite", "finishedTest0", "started",
                                                     "read", "finishedRead", "finishedTest0"}));
    expectOnlyForeignFilesLeft(); // "zavdisktest_1.dat" of someone else survives
}

TEST_F(DiskTesterTest, TerminateDuringWriteSkipsTheReadAndCleansUp)
{
    TestConfig::instance()->codec = QStringLiteral("avcHD"); // 64 KiB frames, many of them
    DiskTester tester;
    ASSERT_TRUE(tester.setup(0, QString::fromStdString(dir), 64 * kMiB));
    Recorder rec;
    rec.attach(tester);
    // This slot runs inside the write loop, right after frame 5 is reported. The loop must see the
    // new state before the next frame, so exactly frames 0 to 5, six in all, are recorded out of
    // 1024.
    QObject::connect(&tester, &DiskTester::sig_diskWrite, [&tester](int i, int) {
        if (i == 5)
            tester.setState(tsTerminate);
    });
    tester.test(tsAll);
    // "finishedWrite" still comes after a terminate, so a listener sees the write phase closed;
    // only the read is left out.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "write", "finishedWrite", "finishedTest2"}));
    EXPECT_EQ(rec.writeFrames.size(), 6u);
    expectOnlyForeignFilesLeft();
    // A stop while idle is not kept for the next test.
    tester.setState(tsTerminate);
    EXPECT_EQ(tester.state(), tsIdle);
}

TEST_F(DiskTesterTest, StopFromAnotherThreadWhileRunning)
{
    TestConfig::instance()->codec = QStringLiteral("avcHD");
    DiskTester tester;
    ASSERT_TRUE(tester.setup(0, QString::fromStdString(dir), 64 * kMiB));
    // Atomic because the slot counts on the worker thread while this thread polls it.
    std::atomic<int> written{0};
    QObject::connect(&tester, &DiskTester::sig_diskWrite, [&](int, int) { ++written; });
    // Starts as a failure, so stOk can only come from the signal. It is a plain variable, which is
    // sound because it is read after join().
    eTestStatus status = stFailed;
    QObject::connect(&tester, &DiskTester::sig_finishedTest, [&](eTestStatus s) { status = s; });
    tester.expectTest();
    std::thread worker([&] { tester.test(tsAll); });
    // Waits until frames are really being written. A stop sent while the tester is idle would be
    // dropped, and the test would then run to its end.
    while (written < 3)
        std::this_thread::yield();
    tester.setState(tsStop);
    EXPECT_TRUE(tester.waitIdle(30000));
    worker.join();
    EXPECT_EQ(status, stOk); // a stop ends the loop with success
    expectOnlyForeignFilesLeft();
}

TEST_F(DiskTesterTest, UnbufferedOnRamFileSystemFailsPlainly)
{
    // Our own folder in /dev/shm (tmpfs), removed at the end.
    char tmpl[] = "/dev/shm/zavbenchtestXXXXXX";
    // mkdtemp() writes the final name into the array it is given, so tmpl must be a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    DiskTester tester;
    ASSERT_TRUE(tester.setup(0, QString::fromLatin1(tmpl), 16 * kMiB));
    Recorder rec;
    rec.attach(tester);
    tester.test(tsAll);
    // There is no "write" event: the failure comes before the first frame is reported.
    // "finishedWrite" is still sent, and the read is not tried.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "finishedWrite", "finishedTest1"}));
    EXPECT_TRUE(tester.lastError().contains(QStringLiteral("cannot bypass its cache"))) << tester.lastError().toStdString();
    EXPECT_TRUE(QDir(QString::fromLatin1(tmpl)).entryList(QDir::Files).isEmpty());
    // rmdir() removes only an empty folder, which the check above has just established.
    QDir().rmdir(QString::fromLatin1(tmpl));
}
