// TestCoordinator on the simulated board: the plug-and-play countdown, the
// disk and combined tests run to their end from the tick, a failed half ends
// the other, a board another program owns is refused with its owner shown,
// rescans wait for a running test, and the limits.
#include "BenchTestSupport.h"

#include "benchtool/core/DeviceTester.h"
#include "benchtool/core/DiskTester.h"
#include "benchtool/core/TestConfig.h"
#include "benchtool/core/TestCoordinator.h"
#include "benchtool/core/TestLimits.h"
#include "benchtool/core/TestTables.h"

#include "sdk/src/CVRDCard.h"
#include "sdk/tests/SimBoardFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <unistd.h>

namespace {

constexpr quint64 kMiB = 1048576;

class CoordinatorTest : public sdktest::SimBoards
{
protected:
    std::string Config() const override { return "Tolvan4 serial=ZT4-0001"; }
    void SetUp() override
    {
        // The base class sets up the simulated boards, which must exist before make() builds a
        // coordinator that opens one.
        sdktest::SimBoards::SetUp();
        benchtest::resetConfig();
        dir = benchtest::makeTempDir("coord");
        TestConfig *c = TestConfig::instance();
        c->diskDrive = QString::fromStdString(dir);
        // Small frames keep the device side of the tests short.
        c->deviceResolution = QStringLiteral("ntsc");
        c->pixelFmt = 0;
    }
    std::unique_ptr<TestCoordinator> make()
    {
        auto coordinator = std::make_unique<TestCoordinator>(false);
        // Replaces the size chosen in the settings, 1 GiB by default, so a disk test handles 16
        // MiB.
        coordinator->setDiskFileSizeOverride(16 * kMiB);
        // Lets the tests check both that a failure is reported and that a good run says nothing.
        // Title and text are joined by "|", so a message without a title starts with "|".
        QObject::connect(coordinator.get(), &TestCoordinator::message,
                         [this](const QString &title, const QString &text) { messages << title + "|" + text; });
        QObject::connect(coordinator.get(), &TestCoordinator::devicesRescanned, [this](int) { ++rescans; });
        return coordinator;
    }
    // Ticks every 10 ms until `done` or the time-out.
    bool tickUntil(TestCoordinator &c, const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        // The condition is checked before the time-out and before the first tick, so one that
        // already holds costs nothing. A false result means the time-out passed.
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            c.UpdateTimer();
            // The condition given here is never true, so this handles events for the full 10 ms.
            // That spaces the ticks and lets queued signals arrive.
            benchtest::processUntil([] { return false; }, 10);
        }
        return true;
    }
    std::string dir;
    QStringList messages;
    int rescans = 0;
};

} // namespace

TEST_F(CoordinatorTest, PlugAndPlayCountdown)
{
    auto c = make();
    EXPECT_TRUE(c->deviceOpen());
    EXPECT_TRUE(c->deviceClaimed());
    c->UpdateTimer(); // the first tick rescans
    EXPECT_EQ(rescans, 1);
    c->UpdateTimer();
    c->UpdateTimer();
    EXPECT_EQ(rescans, 1);
    // The callback is static and gets its coordinator through the pointer argument. It only starts
    // the countdown; the rescan is done by a later tick.
    TestCoordinator::PciPnpCallback(1, c.get());
    c->UpdateTimer();
    c->UpdateTimer();
    EXPECT_EQ(rescans, 1);
    c->UpdateTimer(); // third tick after the event
    EXPECT_EQ(rescans, 2);
    // Two events within two ticks: one rescan.
    TestCoordinator::PciPnpCallback(0, c.get());
    c->UpdateTimer();
    TestCoordinator::PciPnpCallback(1, c.get());
    // The second event came while the first countdown was running. Five ticks are enough for a
    // full new countdown, so a second, separate rescan would have been counted too.
    for (int i = 0; i < 5; ++i)
        c->UpdateTimer();
    EXPECT_EQ(rescans, 3);
    TestCoordinator::PciPnpCallback(0, nullptr); // logged, nothing else
    TestCoordinator::PciPnpCallback(5, c.get()); // unknown events are ignored
    // One tick more than a countdown takes, so a rescan started by either call above would have
    // happened by now.
    for (int i = 0; i < 4; ++i)
        c->UpdateTimer();
    EXPECT_EQ(rescans, 3);
}

TEST_F(CoordinatorTest, DiskTestRunsAndStopsByItself)
{
    auto c = make();
    // Uses up the rescan that comes with the first tick, so the test starts from a settled state.
    c->UpdateTimer();
    QVector<int> finished;
    QObject::connect(c.get(), &TestCoordinator::directionFinished, [&](int d, int) { finished << d; });
    // Toggling only records the request: the current test changes at once, while the run stays
    // pending until a tick starts it.
    c->toggleDiskTest();
    EXPECT_EQ(c->currentTest(), TestCoordinator::DiskTest);
    EXPECT_TRUE(c->runPending());
    // Both conditions are needed, because the current test being over does not by itself say that
    // the disk tester has finished its work and removed its file.
    ASSERT_TRUE(tickUntil(*c, [&] { return c->currentTest() == TestCoordinator::NoTest && !c->diskBusy(); }, 60000));
    EXPECT_EQ(finished, (QVector<int>{TestCoordinator::DiskWrite, TestCoordinator::DiskRead}));
    EXPECT_EQ(c->frames(TestCoordinator::DiskWrite), c->diskTester()->count());
    EXPECT_GT(c->averageMBps(TestCoordinator::DiskRead), 0.0);
    EXPECT_TRUE(QDir(QString::fromStdString(dir)).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("; ")).toStdString();
}

TEST_F(CoordinatorTest, CombinedTestRunsCaptureThenPlaybackAndStops)
{
    auto c = make();
    c->UpdateTimer();
    QVector<int> finished;
    QObject::connect(c.get(), &TestCoordinator::directionFinished, [&](int d, int) { finished << d; });
    bool combinedOff = false;
    QObject::connect(c.get(), &TestCoordinator::runningChanged, [&](int panel, bool on) {
        if (panel == TestCoordinator::CombinedPanel && !on)
            combinedOff = true;
    });
    c->toggleCombTest();
    ASSERT_EQ(c->currentTest(), TestCoordinator::CombinedTest);
    // Capture comes first, so playback is not yet next right after the start.
    EXPECT_FALSE(c->playbackNext());
    ASSERT_TRUE(tickUntil(*c, [&] { return c->currentTest() == TestCoordinator::NoTest && !c->diskBusy() && !c->deviceBusy(); },
                          120000));
    EXPECT_TRUE(combinedOff);
    // Capture (disk write, device read), then Playback (disk read, device write).
    ASSERT_EQ(finished.size(), 4);
    // Disk and device run side by side and either may finish first within a phase. Only the order
    // across phases is fixed: disk write before disk read, and device read before device write.
    EXPECT_TRUE(finished.indexOf(TestCoordinator::DiskWrite) < finished.indexOf(TestCoordinator::DiskRead));
    EXPECT_TRUE(finished.indexOf(TestCoordinator::DeviceRead) < finished.indexOf(TestCoordinator::DeviceWrite));
    EXPECT_GT(c->frames(TestCoordinator::DeviceRead), 0);
    EXPECT_GT(c->frames(TestCoordinator::DeviceWrite), 0);
    EXPECT_TRUE(QDir(QString::fromStdString(dir)).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("; ")).toStdString();
}

TEST_F(CoordinatorTest, FailedDiskHalfEndsTheDeviceHalf)
{
    char tmpl[] = "/dev/shm/zavbenchtestXXXXXX"; // our own folder; unbuffered refuses RAM
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    TestConfig::instance()->diskDrive = QString::fromLatin1(tmpl);
    auto c = make();
    c->UpdateTimer();
    c->toggleCombTest();
    ASSERT_EQ(c->currentTest(), TestCoordinator::CombinedTest);
    // Right after the toggle neither tester is busy yet, so the test also waits until nothing is
    // pending and a message has come. Otherwise the loop would end before the run began.
    ASSERT_TRUE(tickUntil(*c, [&] { return !c->diskBusy() && !c->deviceBusy() && !c->runPending() && messages.size(); },
                          30000));
    EXPECT_EQ(c->currentTest(), TestCoordinator::NoTest);
    // Exactly one message: the device half that is ended because of the disk must not report a
    // failure of its own.
    EXPECT_EQ(messages, QStringList{QStringLiteral("|Disk Test Failed")});
    QDir(QString::fromLatin1(tmpl)).removeRecursively();
}

TEST_F(CoordinatorTest, BoardOwnedByAnotherProgramIsRefusedWithItsOwner)
{
    // A second handle on board 0 plays the other program. It outlives the coordinator, so it can
    // look at the claim afterwards.
    CVRDCard other(0, false, 256);
    // The parent process is a running process that is not this one, so the claim cannot be taken
    // for our own.
    ASSERT_TRUE(other.ClaimBoardForApplication(0x4F544852 /* "OTHR" */, int32_t(getppid())));
    auto c = make();
    // Opening and claiming are separate: the card can be opened and its owner read while another
    // program holds it.
    EXPECT_TRUE(c->deviceOpen());
    EXPECT_FALSE(c->deviceClaimed());
    EXPECT_TRUE(c->deviceOwner().contains(QStringLiteral("\"OTHR\""))) << c->deviceOwner().toStdString();
    // The refusal comes from the toggle itself, with no tick in between, and leaves no run
    // pending.
    c->toggleDeviceTest();
    EXPECT_EQ(c->currentTest(), TestCoordinator::NoTest);
    EXPECT_FALSE(c->runPending());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ZAV Device Test Failure|Test Failure: the ZAV Device is in use")));
    // Nothing of the owner's was changed, and our exit leaves its claim alone.
    c.reset();
    uint32_t code = 0;
    int32_t pid = 0;
    ASSERT_TRUE(other.GetBoardOwner(code, pid));
    EXPECT_EQ(code, 0x4F544852u);
    EXPECT_EQ(pid, int32_t(getppid()));
    // Released with the same code and process id it was claimed with.
    other.ReleaseBoardForApplication(0x4F544852, int32_t(getppid()));
}

TEST_F(CoordinatorTest, RescanWaitsForARunningTestAndExitWaitsForTesters)
{
    auto c = make();
    c->UpdateTimer();
    c->toggleDeviceTest();
    c->UpdateTimer(); // starts it
    ASSERT_TRUE(c->deviceBusy());
    TestCoordinator::PciPnpCallback(1, c.get());
    const int before = rescans;
    // Three ticks would be enough for a rescan if no test were running.
    for (int i = 0; i < 3; ++i)
        c->UpdateTimer();
    // The device test may have ended by itself during these ticks, and then a rescan is allowed.
    // The check therefore counts only while the tester is still busy.
    if (c->deviceBusy()) {
        EXPECT_EQ(rescans, before); // not while the tester may use the card
    }
    // The rescan was put off, not dropped, so it has to follow once the tester is done.
    ASSERT_TRUE(tickUntil(*c, [&] { return rescans > before; }, 60000));
    EXPECT_FALSE(c->deviceBusy());
    // Destroying the coordinator during a test stops and waits for the tester.
    c->toggleDeviceTest();
    c->UpdateTimer();
    // Nothing is checked after this: the test passes if the destructor returns and does not hang
    // or crash with a tester at work.
    c.reset();
}

TEST_F(CoordinatorTest, TogglingAnotherTestTerminatesTheRunningOne)
{
    auto c = make();
    c->UpdateTimer();
    c->toggleDeviceTest();
    c->UpdateTimer();
    ASSERT_TRUE(c->deviceBusy());
    c->toggleDiskTest(); // the device test ends; the disk test waits for it
    EXPECT_EQ(c->currentTest(), TestCoordinator::DiskTest);
    EXPECT_TRUE(c->runPending());
    ASSERT_TRUE(tickUntil(*c, [&] { return c->currentTest() == TestCoordinator::NoTest && !c->diskBusy(); }, 60000));
    // A full frame count shows that ending the device test did not cut short the disk test that
    // waited for it.
    EXPECT_EQ(c->frames(TestCoordinator::DiskRead), c->diskTester()->count());
}

TEST_F(CoordinatorTest, LimitsAndTheCombinedPanel)
{
    auto c = make();
    TestConfig *config = TestConfig::instance();
    config->diskSize = 5; // 64 GB of 5537792-byte frames: more than 10000
    FileSizeLimit seen;
    QObject::connect(c.get(), &TestCoordinator::fileSizesLimited, [&](const FileSizeLimit &l) { seen = l; });
    c->setCurrentPage(0);
    // Sends the limits to listeners and also corrects the setting: size 5 would be about 12409
    // frames, so the choice moves to 4, the largest size still shown.
    c->limitTests();
    EXPECT_EQ(seen.hidden, QVector<int>{5});
    EXPECT_EQ(config->diskSize, 4);
    // 4K-2160 16-bit RGBA frames are 70 MB: every size is shown.
    const FileSizeLimit big = limitFileSizes(*findResolution(QStringLiteral("4k2160")), *findCodec(QStringLiteral("rgba16b")), 5);
    EXPECT_TRUE(big.hidden.isEmpty());
    EXPECT_EQ(big.selected, 5);
    // AVCHD: 65536-byte frames, only 256 and 512 MB stay.
    const FileSizeLimit small = limitFileSizes(*findResolution(QStringLiteral("hd1080i")), *findCodec(QStringLiteral("avcHD")), 3);
    EXPECT_EQ(small.shown, (QVector<int>{0, 1}));
    EXPECT_EQ(small.selected, 1);

    const ResolutionLimit res = limitDeviceResolutions(int(c->card()->GetDeviceID()), QStringLiteral("hd1080i"));
    // Shown and hidden are checked together: how they divide depends on the device, but a
    // resolution without a video format may be in neither.
    for (const QString &key : res.shown + res.hidden)
        EXPECT_NE(findResolution(key)->videoFormat, 0);
    EXPECT_EQ(res.shown.size() + res.hidden.size(), 8);

    EXPECT_FALSE(combinedShowsDisk(800.9, 700.9, 1200.2, 300.7)); // 1500 against 1500: the device side
    // The side with the lower total is shown, and a tie goes to the device. Here 800 + 698 = 1498
    // is below 1500, so it is the disk.
    EXPECT_TRUE(combinedShowsDisk(800.9, 698.9, 1200.2, 300.7));
    // Rounded down: 316.4 MB/s over 5537792-byte frames is 59.9 per second and gives 59, not 60.
    EXPECT_EQ(averageFps(316.4, 5537792), int(std::floor(316.4f * 1048576.0f / 5537792.0f)));
}

// No board at all, with this test's own names for the board registry and the
// plug-and-play events (the fixture removes both).
class CoordinatorNoDevice : public sdktest::SimBoards
{
protected:
    std::string Config() const override { return "none"; }
};

TEST_F(CoordinatorNoDevice, DeviceTestWithoutDeviceIsRefused)
{
    benchtest::resetConfig();
    QStringList messages;
    {
        // The inner block destroys the coordinator before the messages are checked, so closing
        // down without a device is covered too.
        TestCoordinator c(false);
        QObject::connect(&c, &TestCoordinator::message,
                         [&](const QString &title, const QString &text) { messages << title + "|" + text; });
        EXPECT_FALSE(c.deviceOpen());
        c.toggleDeviceTest();
        EXPECT_EQ(c.currentTest(), TestCoordinator::NoTest);
        c.toggleCombTest();
        EXPECT_EQ(c.currentTest(), TestCoordinator::NoTest);
    }
    // At least one, because the refused combined test may add a message of its own. Only the
    // first, from the device test, is compared.
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("ZAV Device Test Failure|Test Failure: ZAV Device not found"));
}

TEST_F(CoordinatorTest, DiskPathOfTheSystemVolumeOrNoneIsTheDataFolder)
{
    auto c = make();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    TestConfig *config = TestConfig::instance();
    config->diskDrive.clear();
    EXPECT_EQ(c->getDiskPath(), data);
    config->diskDrive = QStringLiteral("/");
    if (QStorageInfo(QStringLiteral("/")) == QStorageInfo::root()) {
        EXPECT_EQ(c->getDiskPath(), data);
    }
    // A mount of its own, not the system volume, so the path is used as it was set.
    config->diskDrive = QStringLiteral("/dev/shm");
    EXPECT_EQ(c->getDiskPath(), QStringLiteral("/dev/shm"));
}

TEST_F(CoordinatorTest, ChartImagesOfEarlierRunsAreRemovedAtStartAndExit)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    QDir().mkpath(data);
    // Each temporary QFile creates its file and closes it again when destroyed, leaving it empty.
    for (const char *name : {"ZAVGraphL.png", "ZAVGraphR.png", "other.png"})
        QFile(data + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    auto c = make();
    EXPECT_EQ(c->dataDir(), data);
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/ZAVGraphL.png")));
    // The folder is not simply emptied: a picture with another name must stay.
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/other.png")));
    // Put back while the coordinator is alive, so its removal below can only be the work of the
    // destructor.
    QFile(data + QStringLiteral("/ZAVGraphL.png")).open(QIODevice::WriteOnly);
    c.reset();
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/ZAVGraphL.png")));
    // Cleans up, and also checks that the file outlived the exit: remove() returns false if it is
    // gone.
    EXPECT_TRUE(QFile::remove(data + QStringLiteral("/other.png")));
}
