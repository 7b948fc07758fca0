// TestCoordinator: the test protocol of benchtool's window without the window.
// It owns the disk and device testers (each on a worker thread of its own),
// turns start and stop requests into queued tests started by a 100 ms tick
// once both testers are idle, runs the combined test (Capture half: disk
// write with device read; Playback half: disk read with device write),
// follows device arrival and removal, claims the chosen device and keeps the
// running averages. The window (widgets, charts, report) listens to its
// signals and calls its operations.
#pragma once

#include "benchtool/core/BenchTypes.h"
#include "benchtool/core/TestLimits.h"

#include "sdk/include/VRDDeviceInfo.h"

#include <QObject>
#include <QString>

#include <atomic>

class CVRDCard;
class CVRDDeviceScanner;
class DeviceTester;
class DiskTester;
class QThread;
class QTimer;
class TestConfig;
class ZAVPnp;

class TestCoordinator : public QObject
{
    Q_OBJECT
public:
    enum Test { DiskTest = 0, DeviceTest = 1, CombinedTest = 2, NoTest = 4 };
    enum Panel { DiskPanel = 0, DevicePanel = 1, CombinedPanel = 2 };
    enum Direction { DiskWrite = 0, DiskRead = 1, DeviceRead = 2, DeviceWrite = 3 };
    static constexpr quint32 kAppSignature = 0x5A415654; // "ZAVT"

    // startTimer false leaves the 100 ms tick to the caller (tests call UpdateTimer).
    explicit TestCoordinator(bool startTimer = true, QObject *parent = nullptr);
    ~TestCoordinator() override;

    // ---- device ----
    int rescanDevices();
    // Stops and waits for a device test, releases the claim, opens the card
    // of device `index`, claims it and limits the device resolutions.
    void selectDevice(int index);
    void claimDevice();
    void releaseDevice();
    bool deviceOpen() const { return m_deviceOpen; }
    // False when another program owns the board; deviceOwner() says which.
    bool deviceClaimed() const { return m_deviceClaimed; }
    QString deviceOwner() const { return m_deviceOwner; }
    int deviceIndex() const { return m_deviceIndex; }
    const VRDDeviceInfo &deviceInfo() const { return m_deviceInfo; }
    CVRDCard *card() const { return m_card; }
    CVRDDeviceScanner *scanner() const { return m_scanner; }
    ZAVPnp *pnp() const { return m_pnp; }
    static void PciPnpCallback(int event, void *refcon);
    int rescanCountdown() const { return m_rescanCountdown.load(); }

    // ---- tests ----
    QString getDiskPath();
    void queueDiskTest();
    void queueDeviceTest();
    void queueCombTest();
    bool prepareDiskTest();
    bool prepareDeviceTest();
    // Ask the tester to end and wait until it has.
    void stopDiskTest();
    void stopDeviceTest();
    void stopRunningTests();

    // Limits: the rows the sidebar may offer for the current settings.
    void limitTests();
    void limitDiskTests();
    void limitCombTests();
    void limitDeviceTests();

    // A non-zero size replaces the file-size setting of disk tests (tests of
    // this program use files of a few MiB).
    void setDiskFileSizeOverride(quint64 bytes) { m_fileSizeOverride = bytes; }

    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }
    int currentTest() const { return m_currentTest; }
    bool combinedRunning() const { return m_combinedRunning; }
    bool diskBusy() const { return m_diskBusy; }
    bool deviceBusy() const { return m_deviceBusy; }
    bool runPending() const { return m_runPending; }
    bool playbackNext() const { return m_playbackNext; }
    QString diskPath() const { return m_diskPath; }
    // The writable data folder, where the window writes its chart images.
    QString dataDir() const { return m_dataDir; }
    quint64 diskFrameBytes() const { return m_diskFrameBytes; }
    quint32 deviceFrameBytes() const { return m_deviceFrameBytes; }
    DiskTester *diskTester() const { return m_diskTester; }
    DeviceTester *deviceTester() const { return m_deviceTester; }

    // Running figures of one direction since its test was prepared.
    int frames(Direction d) const { return m_rates[d].frames; }
    double averageMBps(Direction d) const;

public slots:
    void UpdateTimer();
    void updateResults();
    void toggleDiskTest();
    void toggleDeviceTest();
    void toggleCombTest();
    void slot_diskRead(int frame, int microseconds);
    void slot_diskWrite(int frame, int microseconds);
    void slot_diskFinishedWrite();
    void slot_diskFinishedRead();
    void slot_diskFinishedTest(eTestStatus status);
    void slot_devRead(int frame, int microseconds);
    void slot_devWrite(int frame, int microseconds);
    void slot_devFinishedWrite();
    void slot_devFinishedRead();
    void slot_devFinishedTest(eTestStatus status);

signals:
    void sig_startDiskTest(eTestState state);
    void sig_startDevTest(eTestState state);
    void sig_terminateDisk();
    void sig_terminateDev();
    // For the window: a modal message box (title may be empty).
    void message(const QString &title, const QString &text);
    // A panel's start button shows running or not.
    void runningChanged(int panel, bool running);
    void frameCountChanged(int panel, int frames);
    // A queued test (0 disk, 1 device, 2 combined) was prepared.
    void testQueued(int test);
    void sample(int direction, int frame, int microseconds);
    void directionFinished(int direction, int samples);
    // The numbers of a panel: left and right average MB/s and frames/s.
    void resultsChanged(int panel, double leftMBps, int leftFps, double rightMBps, int rightFps);
    void devicesRescanned(int selectedIndex);
    void deviceSelected(int index);
    void fileSizesLimited(const FileSizeLimit &limit);
    void deviceResolutionsLimited(const ResolutionLimit &limit);

private:
    struct Rate {
        int frames = 0;
        quint64 totalMicroseconds = 0;
        quint64 frameBytes = 0;
    };
    void resetRates(Direction d, quint64 frameBytes);
    void addSample(Direction d, int microseconds);
    void finishDirection(Direction d, const char *name);
    bool endFailedTest(bool &busy, Panel panel, const QString &text);
    void startThreads();
    void endThreads();
    void limitFileSizes(bool combined);
    void removeGraphImages(bool log);
    bool testerActive() const { return m_diskBusy || m_deviceBusy; }

    int m_currentPage = 0;
    int m_currentTest = NoTest;
    bool m_combinedRunning = false;
    bool m_diskBusy = false;
    bool m_deviceBusy = false;
    bool m_runPending = false;
    bool m_playbackNext = false;
    std::atomic<int> m_rescanCountdown{0};
    QTimer *m_timer = nullptr;
    TestConfig *m_config = nullptr;
    DiskTester *m_diskTester = nullptr;
    DeviceTester *m_deviceTester = nullptr;
    QThread *m_diskThread = nullptr;
    QThread *m_deviceThread = nullptr;
    ZAVPnp *m_pnp = nullptr;
    CVRDDeviceScanner *m_scanner = nullptr;
    VRDDeviceInfo m_deviceInfo;
    bool m_deviceOpen = false;
    bool m_deviceClaimed = false;
    QString m_deviceOwner;
    CVRDCard *m_card = nullptr;
    int m_deviceIndex = 0;
    QString m_diskPath;
    QString m_dataDir;
    quint64 m_diskFrameBytes = 0;
    quint32 m_deviceFrameBytes = 0;
    quint64 m_fileSizeOverride = 0;
    Rate m_rates[4];
};
