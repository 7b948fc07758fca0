// TestCoordinator: start-up and shutdown of the testers, device selection and
// claim, the queue-and-tick protocol, the combined test and the result
// figures. Runs on the GUI thread; the testers report by queued signals.
#include "benchtool/core/TestCoordinator.h"

#include "benchtool/core/DeviceTester.h"
#include "benchtool/core/DiskChecks.h"
#include "benchtool/core/DiskTester.h"
#include "benchtool/core/TestConfig.h"
#include "benchtool/core/TestTables.h"
#include "base/system/ZAVPnp.h"

#include "base/persistence/ZAVPersistence.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDDeviceIDs.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>

#include <unistd.h>

// Runs disk and device speed tests from the GUI thread while two testers work on threads of their
// own. A request passes through a toggle, a queue and a prepare method, which set m_currentTest
// and then m_runPending; UpdateTimer launches the test once both busy flags are clear. The
// testers' signals add samples to m_rates, clear the busy flags and either set m_runPending again
// or end the test. Plug-and-play events only set a countdown; the tick does the rescan and the
// card change when no tester is busy.
TestCoordinator::TestCoordinator(bool startTimer, QObject *parent)
    : QObject(parent)
{
    m_config = TestConfig::instance();
    qDebug() << "=== ZAV Performance Tester - starting";
    registerBenchMetaTypes();
    // Registered by name so that queued connections, which copy their arguments, can carry both
    // limit types.
    qRegisterMetaType<FileSizeLimit>("FileSizeLimit");
    qRegisterMetaType<ResolutionLimit>("ResolutionLimit");

    m_scanner = new CVRDDeviceScanner(true, 256);
    m_pnp = new ZAVPnp;
    // Installed before the first scan, so a board that arrives during the scan still sets the
    // countdown. The callback needs only m_rescanCountdown, which already has its initial value.
    m_pnp->Install(&TestCoordinator::PciPnpCallback, this, 1);
    // Needs m_config and m_scanner, and runs before the testers exist. m_deviceBusy is still
    // false, so selectDevice does not reach stopDeviceTest while m_deviceTester is null.
    selectDevice(rescanDevices());

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &TestCoordinator::UpdateTimer);
    // A tick can arrive only when control is back in the event loop, by which time the testers
    // created below exist. The countdown starts at 0, so the first tick rescans too.
    if (startTimer)
        m_timer->start(100);
    startThreads();
    qDebug() << "ZAV Bench Performance Tester " << "2.0 Beta 5" << " - starting"
             << QDateTime::currentDateTime().toString(Qt::TextDate);
    // The chart images of an earlier run go.
    m_dataDir = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    QDir().mkpath(m_dataDir);
    removeGraphImages(false);
}

// Deletes the chart images ("ZAVGraph*.png") this program writes into its data folder.
void TestCoordinator::removeGraphImages(bool log)
{
    QDir dir(m_dataDir);
    for (const QString &name : dir.entryList({QStringLiteral("ZAVGraph*.png")}, QDir::Files)) {
        if (log)
            qDebug() << "removing" << dir.filePath(name);
        dir.remove(name);
    }
}

// The order follows who uses what: first the timer, so that no tick starts a test, then the
// testers, which may be using the card, then the plug-and-play callback, and last the claim and
// the card.
TestCoordinator::~TestCoordinator()
{
    qDebug() << "=== ZAV Performance Tester - exiting";
    m_config->save();
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
    endThreads();
    delete m_pnp; // uninstalls: no callback after this
    m_pnp = nullptr;
    delete m_scanner;
    m_scanner = nullptr;
    // The claim is given back through m_card, so this has to come before the card is deleted.
    releaseDevice();
    delete m_card;
    m_card = nullptr;
    removeGraphImages(true);
    qDebug() << "=== ZAV Performance Tester - exited";
}

// Each tester is built without a parent, as moveToThread demands, and handed to its own thread.
// Sender and receiver then live in different threads, so the automatic connections queue: the
// start signals return at once, and the reports arrive through the GUI event loop.
void TestCoordinator::startThreads()
{
    m_diskTester = new DiskTester;
    m_diskThread = new QThread;
    m_diskTester->moveToThread(m_diskThread);
    connect(m_diskTester, &DiskTester::sig_diskRead, this, &TestCoordinator::slot_diskRead);
    connect(m_diskTester, &DiskTester::sig_diskWrite, this, &TestCoordinator::slot_diskWrite);
    connect(m_diskTester, &DiskTester::sig_finishedWrite, this, &TestCoordinator::slot_diskFinishedWrite);
    connect(m_diskTester, &DiskTester::sig_finishedRead, this, &TestCoordinator::slot_diskFinishedRead);
    connect(m_diskTester, &DiskTester::sig_finishedTest, this, &TestCoordinator::slot_diskFinishedTest);
    connect(this, &TestCoordinator::sig_startDiskTest, m_diskTester, &DiskTester::test);
    m_diskThread->start();
    // QThread ignores setPriority on a thread that is not running, so this has to follow start().
    m_diskThread->setPriority(QThread::HighestPriority);

    m_deviceTester = new DeviceTester;
    m_deviceThread = new QThread;
    m_deviceTester->moveToThread(m_deviceThread);
    connect(m_deviceTester, &DeviceTester::sig_devRead, this, &TestCoordinator::slot_devRead);
    connect(m_deviceTester, &DeviceTester::sig_devWrite, this, &TestCoordinator::slot_devWrite);
    connect(m_deviceTester, &DeviceTester::sig_finishedWrite, this, &TestCoordinator::slot_devFinishedWrite);
    connect(m_deviceTester, &DeviceTester::sig_finishedRead, this, &TestCoordinator::slot_devFinishedRead);
    connect(m_deviceTester, &DeviceTester::sig_finishedTest, this, &TestCoordinator::slot_devFinishedTest);
    connect(this, &TestCoordinator::sig_startDevTest, m_deviceTester, &DeviceTester::test);
    m_deviceThread->start();
    m_deviceThread->setPriority(QThread::HighestPriority);
}

// At exit the testers are stopped and their threads waited for, so no loop
// still uses the card or the files when they go away.
void TestCoordinator::endThreads()
{
    // The test loop must end first, because quit() only ends the thread's event loop, which a
    // worker still inside a test does not get back to.
    stopDiskTest();
    emit sig_terminateDisk();
    stopDeviceTest();
    emit sig_terminateDev();
    for (QThread *t : {m_diskThread, m_deviceThread}) {
        t->quit();
        t->wait();
    }
    // Both threads have finished, so the testers can be deleted from the GUI thread although they
    // belonged to the workers.
    delete m_diskTester;
    delete m_deviceTester;
    delete m_diskThread;
    delete m_deviceThread;
    m_diskTester = nullptr;
    m_deviceTester = nullptr;
    m_diskThread = m_deviceThread = nullptr;
}

// ---- plug and play and devices ---------------------------------------------

void TestCoordinator::PciPnpCallback(int event, void *refcon)
{
    auto *self = static_cast<TestCoordinator *>(refcon);
    if (!self) {
        qDebug() << "PciPnpCallback - NULL refcon";
        return;
    }
    if (event == 0)
        qDebug() << "Device added";
    else if (event == 1)
        qDebug() << "Device removed";
    else
        return;
    // With 2 stored, the following ticks read 2, 1 and 0, and the third one rescans. A further
    // event in between stores 2 again, so a burst of events ends in one rescan. Only this atomic
    // member is touched, so the callback does not race with the tick.
    self->m_rescanCountdown.exchange(2);
}

// Returns the scanner index of the first board whose stored settings mark it as the default.
// Without such a board the answer is 0, even when no board is present; selectDevice then leaves
// m_card null.
int TestCoordinator::rescanDevices()
{
    m_scanner->ScanHardware(256);
    const uint32_t n = m_scanner->GetNumDevices();
    int result = 0;
    bool defaultKnown = false;
    for (uint32_t i = 0; i < n; ++i) {
        VRDDeviceInfo info;
        if (!m_scanner->GetDeviceInfo(i, info)) {
            qDebug() << "rescanDevices: board not found";
            continue;
        }
        CVRDVidProc card(info.boardIndex, false, 256);
        std::string serial;
        // Settings are looked up by device ID and serial number, so a board whose serial cannot be
        // read uses this fixed one. Two such boards with the same device ID share one entry.
        if (!card.IsOpen() || !card.GetSerialNumberString(serial))
            serial = "00000000";
        // The first default found wins; the settings of later boards are not read.
        if (!defaultKnown) {
            ZAVPersistence store("com.zav.devicesettings", DeviceIDToString(info.deviceID, true).c_str(),
                                 serial.c_str(), false);
            int32_t isDefault = 0;
            if (store.GetValue("Is Default Device", &isDefault, ZAVPersistence::kTypeInt32, 0) && isDefault == 1) {
                result = int(i);
                defaultKnown = true;
            }
        }
    }
    return result;
}

// The old claim is released through the old card before that card is deleted, and only then is the
// new one opened. With an index the scanner does not know, m_card stays null and m_deviceInfo
// blank, claimDevice leaves the device marked as not open, and device tests are refused.
void TestCoordinator::selectDevice(int index)
{
    // The device tester may be using the card: stop it and wait first.
    if (m_deviceBusy)
        stopDeviceTest();
    releaseDevice();
    delete m_card;
    m_card = nullptr;
    m_deviceInfo = VRDDeviceInfo();
    m_deviceIndex = index;
    if (m_scanner->GetDeviceInfo(uint32_t(index), m_deviceInfo))
        m_card = new CVRDCard(m_deviceInfo.boardIndex, false, 256);
    claimDevice();
    limitDeviceTests();
    emit deviceSelected(index);
}

// Leaves one of three states: not open, open and claimed, or open but owned by another program
// with m_deviceOwner filled in. prepareDeviceTest turns the first and the last into messages.
void TestCoordinator::claimDevice()
{
    m_deviceOpen = m_card && m_card->IsOpen();
    m_deviceClaimed = false;
    m_deviceOwner.clear();
    if (!m_deviceOpen)
        return;
    m_deviceClaimed = m_card->ClaimBoardForApplication(kAppSignature, int32_t(getpid()));
    if (m_deviceClaimed) {
        m_card->SetInputFrame(0, 0);
        m_card->SetFrameBufferFormat(0, VRD_FBF_RGBA, false);
        return;
    }
    // Another program owns the board: device tests are refused and the
    // owner is shown, rather than reprogramming a board in use.
    uint32_t code = 0;
    int32_t pid = 0;
    m_card->GetBoardOwner(code, pid);
    QString signature;
    // Takes the four bytes from the highest down: 0x5A415654 gives Z, A, V, T. Bytes outside
    // printable ASCII become a question mark, so the text always has four characters.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        signature += (c >= 32 && c < 127) ? QChar(c) : QChar('?');
    }
    QString program;
    // On Linux this file holds the name of the process. If it cannot be opened, for instance
    // because the process has ended, program stays empty and the text falls back to signature and
    // process ID.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly))
        program = QString::fromLocal8Bit(comm.readAll()).trimmed();
    m_deviceOwner = program.isEmpty()
                        ? QStringLiteral("application \"%1\", process %2").arg(signature).arg(pid)
                        : QStringLiteral("%1 (application \"%2\", process %3)").arg(program, signature).arg(pid);
    qDebug() << "claimDevice: board owned by" << m_deviceOwner;
}

// Can be called repeatedly, since after the first call m_deviceOpen is false and nothing more
// happens. The board is released only if this program held the claim, which leaves another owner's
// claim alone.
void TestCoordinator::releaseDevice()
{
    if (m_deviceOpen) {
        if (m_deviceClaimed && m_card)
            m_card->ReleaseBoardForApplication(kAppSignature, int32_t(getpid()));
        m_deviceOpen = false;
        m_deviceClaimed = false;
    }
}

// ---- queueing, preparing, stopping ------------------------------------------

QString TestCoordinator::getDiskPath()
{
    const QString path = m_config->diskDrive;
    qDebug() << "getDiskPath=" << path;
    // No folder chosen yet counts as the system volume: the test files then
    // go to the data folder, never to the working or root folder.
    if (path.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    // QStorageInfo describes the volume that contains the path, so the data folder replaces any
    // folder on the root volume, not just "/" itself. A folder on another mounted volume is used
    // as chosen.
    const QStorageInfo info(path);
    if (info.isValid() && info.isReady() && info == QStorageInfo::root())
        return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    return path;
}

// Starts nothing itself: the next tick that finds both testers idle does. prepareDiskTest sets the
// tester up by a direct call from this thread, so a running disk test must be stopped beforehand,
// as the toggle methods do.
void TestCoordinator::queueDiskTest()
{
    m_currentTest = DiskTest;
    m_combinedRunning = false;
    m_diskPath = getDiskPath();
    qDebug() << "Path is" << m_diskPath;
    if (prepareDiskTest()) {
        emit testQueued(DiskTest);
        emit runningChanged(DiskPanel, true);
        qDebug() << "queue disk test";
        m_runPending = true;
    } else {
        // Back to NoTest, so the next toggle queues again instead of stopping a test that never
        // began.
        m_currentTest = NoTest;
    }
}

void TestCoordinator::queueDeviceTest()
{
    m_currentTest = DeviceTest;
    m_combinedRunning = false;
    if (prepareDeviceTest()) {
        emit testQueued(DeviceTest);
        emit runningChanged(DevicePanel, true);
        qDebug() << "queue device test";
        m_runPending = true;
    } else {
        m_currentTest = NoTest;
    }
}

// m_playbackNext starts false, which makes Capture the first half. m_currentTest is set before
// preparing because prepareDiskTest passes it to the tester's setup, and because both prepare
// methods hold back their own panel's frame count during a combined test.
void TestCoordinator::queueCombTest()
{
    m_playbackNext = false;
    m_currentTest = CombinedTest;
    m_combinedRunning = true;
    m_diskPath = getDiskPath();
    qDebug() << "Path is" << m_diskPath;
    // If the disk side is refused, the device side is not prepared, so the user gets one message
    // rather than two.
    if (prepareDiskTest() && prepareDeviceTest()) {
        emit testQueued(CombinedTest);
        emit frameCountChanged(CombinedPanel, m_diskTester->count());
        emit runningChanged(CombinedPanel, true);
        m_deviceFrameBytes = m_deviceTester->frameBytes();
        resetRates(DeviceRead, m_deviceFrameBytes);
        resetRates(DeviceWrite, m_deviceFrameBytes);
        qDebug() << "queue combined test";
        m_runPending = true;
    } else {
        m_currentTest = NoTest;
    }
}

// Refuses with a message at the first check that fails: a writable folder, enough room, then the
// tester's own setup. The disk figures are reset only after all three pass, so a refused test
// leaves the earlier averages in place.
bool TestCoordinator::prepareDiskTest()
{
    if (!validateDiskPath(m_diskPath)) {
        emit message(QStringLiteral("Disk Write Failure"),
                     QStringLiteral("Test Failure: Could not write to\n  %1\n\nPlease change permissions to allow write test")
                         .arg(m_diskPath));
        return false;
    }
    const quint64 need = m_fileSizeOverride ? m_fileSizeOverride : m_config->testFileSize();
    if (!checkDiskSpace(m_diskPath, need)) {
        emit message(QStringLiteral("Disk Size Failure"),
                     QStringLiteral("Test Failure: There is not enough room for test to write in\n  %1\n\nPlease select "
                                    "another Test File Size")
                         .arg(m_diskPath));
        return false;
    }
    if (!m_diskTester->setup(m_currentTest, m_diskPath, m_fileSizeOverride)) {
        emit message(QStringLiteral("Disk Test Failure"), m_diskTester->lastError());
        return false;
    }
    m_diskFrameBytes = m_diskTester->frameBytes();
    if (m_currentTest != CombinedTest)
        emit frameCountChanged(DiskPanel, m_diskTester->count());
    resetRates(DiskWrite, m_diskFrameBytes);
    resetRates(DiskRead, m_diskFrameBytes);
    return true;
}

// Also called by UpdateTimer when a rescan has replaced the card under a queued test, because the
// tester's setup was given the old m_card.
bool TestCoordinator::prepareDeviceTest()
{
    if (!m_deviceOpen) {
        emit message(QStringLiteral("ZAV Device Test Failure"), QStringLiteral("Test Failure: ZAV Device not found"));
        return false;
    }
    if (!m_deviceClaimed) {
        emit message(QStringLiteral("ZAV Device Test Failure"),
                     QStringLiteral("Test Failure: the ZAV Device is in use by another program: %1").arg(m_deviceOwner));
        return false;
    }
    QString text;
    if (!m_deviceTester->setup(m_card, &text)) {
        emit message(QStringLiteral("ZAV Device Test"), text);
        return false;
    }
    m_deviceFrameBytes = m_deviceTester->frameBytes();
    if (m_currentTest != CombinedTest)
        emit frameCountChanged(DevicePanel, m_deviceTester->count());
    resetRates(DeviceRead, m_deviceFrameBytes);
    resetRates(DeviceWrite, m_deviceFrameBytes);
    return true;
}

// Blocks the GUI thread until the worker is idle. For a running test m_diskBusy is still set on
// return; it clears when the queued finished report is delivered, and until then the tick holds
// back any new test.
void TestCoordinator::stopDiskTest()
{
    qDebug() << "stopDiskTest";
    m_currentTest = NoTest;
    m_diskTester->setState(tsTerminate);
    // The loop ends at its next frame; wait, so that setup never overlaps it.
    m_diskTester->waitIdle(-1);
    emit runningChanged(DiskPanel, false);
}

void TestCoordinator::stopDeviceTest()
{
    qDebug() << "stopDeviceTest";
    // Cleared before the wait, so that a finished report delivered later does not queue another
    // run.
    m_currentTest = NoTest;
    m_deviceTester->setState(tsTerminate);
    // The loop ends at its next frame; wait, so that neither setup nor a card
    // change overlaps it.
    m_deviceTester->waitIdle(-1);
    emit runningChanged(DevicePanel, false);
}

// All three panels are told, because each of the two stops also reports its own panel as not
// running.
void TestCoordinator::stopRunningTests()
{
    stopDeviceTest();
    stopDiskTest();
    emit runningChanged(CombinedPanel, false);
}

// If the disk test is the current one, this stops it; any other test is stopped and replaced. The
// replacement starts only after the old tester's finished report has cleared its busy flag.
void TestCoordinator::toggleDiskTest()
{
    qDebug() << "toggleDiskTest";
    switch (m_currentTest) {
    case DiskTest:
        stopDiskTest();
        return;
    case DeviceTest:
        stopDeviceTest();
        break;
    case CombinedTest:
        stopRunningTests();
        break;
    case NoTest:
        break;
    default:
        return;
    }
    queueDiskTest();
}

void TestCoordinator::toggleDeviceTest()
{
    qDebug() << "toggleDeviceTest";
    switch (m_currentTest) {
    case DiskTest:
        stopDiskTest();
        break;
    case DeviceTest:
        stopDeviceTest();
        return;
    case CombinedTest:
        stopRunningTests();
        break;
    case NoTest:
        break;
    default:
        return;
    }
    queueDeviceTest();
}

// Ends both halves when the combined test is current and queues nothing; otherwise the single test
// is stopped first and the combined one takes its place.
void TestCoordinator::toggleCombTest()
{
    qDebug() << "toggleCombTest";
    switch (m_currentTest) {
    case DiskTest:
        stopDiskTest();
        break;
    case DeviceTest:
        stopDeviceTest();
        break;
    case CombinedTest:
        stopRunningTests();
        return;
    case NoTest:
        break;
    default:
        return;
    }
    queueCombTest();
}

// ---- the tick -------------------------------------------------------------------

void TestCoordinator::UpdateTimer()
{
    // fetch_sub returns the value before the decrement, so this branch runs on the tick that finds
    // 0. The counter then goes on below zero and has no effect until an event stores 2 again.
    if (m_rescanCountdown.fetch_sub(1) == 0) {
        // While a tester is busy the counter is put back to 0, so every following tick tries again
        // until the rescan can be done.
        if (testerActive()) {
            // A rescan replaces the card: it waits until the testers are idle.
            m_rescanCountdown.store(0);
        } else {
            qDebug() << "DevicePane::statusTimer - rescanning devices";
            const int index = rescanDevices();
            // No tester is busy here, so selectDevice stops nothing and a queued test keeps its
            // m_currentTest.
            selectDevice(index);
            emit devicesRescanned(index);
            // A queued device or combined test was set up on the old card.
            if (m_runPending && (m_currentTest == DeviceTest || m_currentTest == CombinedTest) &&
                !prepareDeviceTest()) {
                m_runPending = false;
                m_currentTest = NoTest;
                emit runningChanged(DevicePanel, false);
                emit runningChanged(CombinedPanel, false);
            }
        }
    }
    updateResults();
    // Both testers must be idle even for a single test, since a stopped test of the other kind may
    // not have reported yet. If a queued test was stopped before its tick, m_currentTest is
    // NoTest; the request is then dropped and nothing starts.
    if (m_runPending && !m_diskBusy && !m_deviceBusy) {
        qDebug() << "lets run";
        m_runPending = false;
        switch (m_currentTest) {
        case DiskTest:
            qDebug() << "start disk test";
            // The busy flag and expectTest come before the emit, because the worker may take up
            // the start signal at once.
            m_diskBusy = true;
            m_diskTester->expectTest();
            emit sig_startDiskTest(tsAll);
            break;
        case DeviceTest:
            qDebug() << "start device test";
            m_deviceBusy = true;
            m_deviceTester->expectTest();
            emit sig_startDevTest(tsAll);
            break;
        case CombinedTest:
            qDebug() << "start combined test";
            m_diskBusy = m_deviceBusy = true;
            m_diskTester->expectTest();
            m_deviceTester->expectTest();
            // m_playbackNext tells what follows the half being started: it is true while Capture
            // runs and false while Playback runs. The finished slots read it to see whether a half
            // is still to come.
            if (m_playbackNext) {
                m_playbackNext = false;
                emit sig_startDiskTest(tsDiskRead);
                emit sig_startDevTest(tsDevWrite);
            } else {
                m_playbackNext = true;
                emit sig_startDiskTest(tsDiskWrite);
                emit sig_startDevTest(tsDevRead);
            }
            break;
        default:
            break;
        }
    }
}

// Divides by the summed times the testers reported, not by elapsed time, with 1 MB taken as
// 1048576 bytes. Example: 60 frames of 8388608 bytes in 1000000 microseconds are 480 MB in 1 s, so
// 480. Without samples the answer is 0.
double TestCoordinator::averageMBps(Direction d) const
{
    const Rate &r = m_rates[d];
    if (r.frames == 0 || r.totalMicroseconds == 0)
        return 0.0;
    return double(r.frames) * double(r.frameBytes) / 1048576.0 / (double(r.totalMicroseconds) / 1e6);
}

void TestCoordinator::updateResults()
{
    const double dw = averageMBps(DiskWrite), dr = averageMBps(DiskRead);
    const double vr = averageMBps(DeviceRead), vw = averageMBps(DeviceWrite);
    // On every panel the left pair is the Capture direction (disk write or device read) and the
    // right pair the Playback direction (disk read or device write). With NoTest nothing is sent,
    // so the last figures stay.
    switch (m_currentTest) {
    case DiskTest:
        emit resultsChanged(DiskPanel, dw, averageFps(dw, m_diskFrameBytes), dr, averageFps(dr, m_diskFrameBytes));
        break;
    case DeviceTest:
        emit resultsChanged(DevicePanel, vr, averageFps(vr, m_deviceFrameBytes), vw,
                            averageFps(vw, m_deviceFrameBytes));
        break;
    case CombinedTest:
        if (combinedShowsDisk(dw, dr, vr, vw))
            emit resultsChanged(CombinedPanel, dw, averageFps(dw, m_diskFrameBytes), dr,
                                averageFps(dr, m_diskFrameBytes));
        else
            emit resultsChanged(CombinedPanel, vr, averageFps(vr, m_deviceFrameBytes), vw,
                                averageFps(vw, m_deviceFrameBytes));
        break;
    default:
        break;
    }
}

// ---- tester reports ------------------------------------------------------------

void TestCoordinator::resetRates(Direction d, quint64 frameBytes)
{
    m_rates[d] = Rate();
    m_rates[d].frameBytes = frameBytes;
}

// A time of 0 or less counts as 1 microsecond. The total is therefore above zero once a frame is
// counted, and a negative time cannot wrap the unsigned sum.
void TestCoordinator::addSample(Direction d, int microseconds)
{
    Rate &r = m_rates[d];
    ++r.frames;
    r.totalMicroseconds += quint64(microseconds > 0 ? microseconds : 1);
}

// Delivered through the GUI event loop like the other reports, so m_rates is used on one thread
// and needs no lock.
void TestCoordinator::slot_diskWrite(int frame, int microseconds)
{
    addSample(DiskWrite, microseconds);
    emit sample(DiskWrite, frame, microseconds);
}

void TestCoordinator::slot_diskRead(int frame, int microseconds)
{
    addSample(DiskRead, microseconds);
    emit sample(DiskRead, frame, microseconds);
}

void TestCoordinator::slot_devRead(int frame, int microseconds)
{
    addSample(DeviceRead, microseconds);
    emit sample(DeviceRead, frame, microseconds);
}

void TestCoordinator::slot_devWrite(int frame, int microseconds)
{
    addSample(DeviceWrite, microseconds);
    emit sample(DeviceWrite, frame, microseconds);
}

// The count covers all samples since the test was prepared, so in run mode it grows: two disk
// passes of 300 samples report 300 and then 600. The extra updateResults shows the last samples
// without waiting for a tick.
void TestCoordinator::finishDirection(Direction d, const char *name)
{
    qDebug() << name << m_rates[d].frames;
    emit directionFinished(d, m_rates[d].frames);
    if (m_currentTest != NoTest)
        updateResults();
}

void TestCoordinator::slot_diskFinishedWrite()
{
    finishDirection(DiskWrite, "slot_diskFinishedWrite =");
}

void TestCoordinator::slot_diskFinishedRead()
{
    finishDirection(DiskRead, "slot_diskFinishedRead =");
}

void TestCoordinator::slot_devFinishedRead()
{
    finishDirection(DeviceRead, "slot_devFinishedRead =");
}

void TestCoordinator::slot_devFinishedWrite()
{
    finishDirection(DeviceWrite, "slot_devFinishedWrite =");
}

// Ends the running test after one tester failed; answers whether it was the
// combined test, whose other half the caller then terminates.
bool TestCoordinator::endFailedTest(bool &busy, Panel panel, const QString &text)
{
    // Read before m_currentTest is cleared below. For a combined test the other half's busy flag
    // is left alone; it falls with that tester's own report and blocks a new start until then.
    const bool combined = m_currentTest == CombinedTest;
    busy = false;
    m_currentTest = NoTest;
    // The other half of a combined test may have finished already and asked for the next run; that
    // request must not survive the failure.
    m_runPending = false;
    emit runningChanged(combined ? CombinedPanel : panel, false);
    // Sent last because the window answers with a modal box. Ticks can go on while the box is
    // open, and they must find the test already ended.
    emit message(QString(), text);
    return combined;
}

void TestCoordinator::slot_diskFinishedTest(eTestStatus status)
{
    qDebug() << "slot_diskFinishedTest";
    switch (status) {
    case stFailed:
        // A failed half of a combined test ends the other half too.
        if (endFailedTest(m_diskBusy, DiskPanel, QStringLiteral("Disk Test Failed")))
            m_deviceTester->setState(tsTerminate);
        break;
    // Only the busy flag changes: whoever terminated the test has already updated m_currentTest,
    // and a new test may be queued by now.
    case stTerminated:
        m_diskBusy = false;
        break;
    case stOk:
        if (m_currentTest == DiskTest) {
            // Run mode needs no new prepare: setting m_runPending is enough, and the averages run
            // on over all passes.
            if (m_config->runMode) {
                qDebug() << "queue disk test";
                m_runPending = true;
            } else {
                stopDiskTest();
            }
            m_diskBusy = false;
        } else if (m_currentTest == CombinedTest) {
            // Another half follows if Playback is still due or run mode repeats the pair. Both
            // finished slots may set m_runPending, but the tick waits for both busy flags, so the
            // next half cannot start before both testers have reported.
            if (m_config->runMode || m_playbackNext) {
                qDebug() << "queue disk test";
                m_runPending = true;
            }
            m_diskBusy = false;
            // The end of the disk half asks the device tester to stop too; its own report then
            // ends the combined test or lets it go on.
            m_deviceTester->setState(tsStop);
        } else {
            // The test was stopped or replaced while this report was in the queue, so nothing more
            // is started or stopped.
            m_diskBusy = false;
        }
        break;
    }
}

void TestCoordinator::slot_devFinishedTest(eTestStatus status)
{
    qDebug() << "slot_devFinishedTest";
    switch (status) {
    case stFailed:
        if (endFailedTest(m_deviceBusy, DevicePanel, QStringLiteral("Device DMA Test Failed")))
            m_diskTester->setState(tsTerminate);
        break;
    case stTerminated:
        m_deviceBusy = false;
        break;
    case stOk:
        if (m_currentTest == DeviceTest) {
            if (m_config->runMode) {
                qDebug() << "queue device test";
                m_deviceBusy = false;
                m_runPending = true;
            } else {
                m_deviceBusy = false;
                stopDeviceTest();
            }
        } else if (m_currentTest == CombinedTest) {
            if (m_config->runMode || m_playbackNext) {
                qDebug() << "queue device test";
                m_deviceBusy = false;
                m_runPending = true;
            } else {
                m_deviceBusy = false;
                // A combined test that runs to its end finishes here, not in the disk slot.
                // Without run mode, Capture finishes with m_playbackNext true and queues the
                // second half; Playback finishes with it false and comes here.
                stopRunningTests();
            }
        } else {
            m_deviceBusy = false;
        }
        break;
    }
}

// ---- limits -------------------------------------------------------------------

void TestCoordinator::limitTests()
{
    qDebug() << "limitTests";
    // Page 1 changes nothing here; the device resolutions depend on the card and are limited in
    // selectDevice.
    if (m_currentPage == 0)
        limitDiskTests();
    else if (m_currentPage == 2)
        limitCombTests();
}

// A combined test is limited by the device resolution and a disk test by the drive resolution, so
// the same file size can be offered for one and hidden for the other.
void TestCoordinator::limitFileSizes(bool combined)
{
    const ResolutionRow &resolution = combined ? m_config->deviceResolutionRow() : m_config->driveResolutionRow();
    // The leading :: is needed, since this member function hides the free function of the same
    // name.
    const FileSizeLimit limit = ::limitFileSizes(resolution, m_config->codecRow(), m_config->diskSize);
    m_config->diskSize = limit.selected;
    emit fileSizesLimited(limit);
}

void TestCoordinator::limitDiskTests()
{
    limitFileSizes(false);
}

void TestCoordinator::limitCombTests()
{
    qDebug() << "limitCombTests";
    limitFileSizes(true);
    qDebug() << "limited - disk";
}

void TestCoordinator::limitDeviceTests()
{
    const int deviceID = m_card ? int(m_card->GetDeviceID()) : -1;
    const ResolutionLimit limit = limitDeviceResolutions(deviceID, m_config->deviceResolution);
    // The selection comes back empty when the chosen row is unsupported and no other row is
    // supported either. The stored resolution is then kept.
    if (!limit.selected.isEmpty())
        m_config->deviceResolution = limit.selected;
    emit deviceResolutionsLimited(limit);
    qDebug() << "limited device";
}
