// The window of devicepanel: for the current device, the list of
// configuration panes on the left, the live signal diagram (or the LUT graph)
// at the top right, the current pane below it, a device combo and a one-line
// status. It owns the device scanner, the current device's record, settings
// and snapshot, and the plug-and-play watch. A 250 ms tick keeps status,
// snapshot, diagram and the shown pane current; a device arriving or leaving
// makes it rescan on the third tick after the last event.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <atomic>
#include <cstdint>

#include "base/system/ZAVPnp.h"
#include "devicepanel/panes/DpMessage.h"
#include "devicepanel/settings/DeviceSettings.h"
#include "devicepanel/state/DeviceState.h"
#include "sdk/include/VRDDeviceInfo.h"

class BasePane;
class CVRDDeviceScanner;
class DiagramPane;
class DpSupport;
class LutGraphPane;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTimer;
class ZavComboBox;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum PaneIndex
    {
        kTabControl = 0,
        kTabFormat = 1,
        kTabInput = 2,
        kTabSdiOut = 3,
        kTabHdmi = 4,
        kTabAnalogOut = 5,
        kTabVideoSetup = 6,
        kTabAudioSetup = 7,
        kTabConversion = 8,
        kTabDsKeyer = 9,
        kTabLut = 10,
        kTabTimecode = 11,
        kTabPresets = 12,
        kTabFirmware = 13,
        kTabInfo = 14,
        kPaneCount = 15
    };
    static constexpr int kSimulatedDeviceCount = 15;
    static const char* const kProductTitle;

    // Whole: everything is built before the constructor returns.
    // AfterFirstPaint: the window's frame, pane list, device combo and status
    // line come first; the diagram, the panes, the device and the status tick
    // follow once the window has been drawn (the program's own start, so that
    // the window shows at once).
    enum class Startup { Whole, AfterFirstPaint };

    MainWindow(int deviceIndex, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
               Startup startup = Startup::Whole);
    ~MainWindow() override;

    // Firmware installation: the list, combo and diagram are frozen and the
    // window refuses to close while it runs.
    void DisableControls();
    void EnableControls();

    // The plug-and-play callback (runs on the watch's thread).
    static void PnpCallback(int event, void* context);

    // Inspection for the tests and the firmware pane.
    int currentDeviceIndex() const { return mDeviceIndex; }
    int currentPaneIndex() const { return mCurrentPane; }
    const QList<int>& visiblePanes() const { return mVisiblePanes; }
    const DeviceState& deviceState() const { return mState; }
    const VRDDeviceInfo& deviceInfo() const { return mDeviceInfo; }
    DeviceSettings& deviceSettings() { return mSettings; }
    QString statusText() const;
    ZavComboBox* deviceCombo() const { return mDeviceCombo; }
    QListWidget* paneList() const { return mPaneList; }
    DiagramPane* diagram() const { return mDiagram; }
    LutGraphPane* lutGraph() const { return mLutGraph; }
    BasePane* pane(int index) const;
    int rescanCountdown() const { return mRescanCountdown.load(); }
    int DeviceCount();

    void SelectListItem(int paneIndex);
    void SelectDefaultDevice(int index);
    int RescanDevices(bool checkFirmware);
    void RefreshAll();
    void UpdateDeviceCountUi();
    void UpdateStatus(int reason);
    void UpdateWindowTitle();
    QString InUseText(uint32_t signature) const;
    int InputState(int n) const;
    int OutputState(int n) const;
    bool GetDeviceInfo(VRDDeviceInfo& info, int index);
    static void FillSimulatedDeviceInfo(VRDDeviceInfo& info, uint32_t deviceId, int index);
    static uint32_t SimulatedDeviceId(int index);

public slots:
    void Refresh();
    void Message(DpMessage type, uint64_t value);
    void ListItemSelected(int row);
    void StatusTimer();
    void DeviceSelect(int index);
    void DrawDiagram();
    void ChangePane();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void InitMembers();
    void FinishStartup(int deviceIndex);
    void SetupUi();
    void SetupDiagram();
    void RetranslateUi();
    void BuildPanes();
    void OpenDevice(int index);
    void RebuildPaneList();
    bool IsPaneShown(int paneIndex) const;
    void Relayout(uint32_t deviceId);
    void ShowPane(int paneIndex);
    void SetStatusMessage(const QString& text, int slot, bool shown);
    bool ReadDeviceState();
    void RestoreSettings();
    void SaveSettings();
    QString SettingsKey(const char* key) const;

    CVRDDeviceScanner* mScanner = nullptr;
    DpSupport* mSupport = nullptr;
    DeviceState mState;
    VRDDeviceInfo mDeviceInfo;
    DeviceSettings mSettings;
    ZAVPnp mPnp;
    int mDeviceIndex = 0;
    int mBaseHeight = 0;
    std::atomic<int32_t> mRescanCountdown{-1};
    bool mSimulation = false;
    bool mStatusShown[2] = {false, false};
    QString mStatusText[2];
    int mCurrentPane = 0;
    QList<int> mVisiblePanes;
    QList<BasePane*> mPanes;
    unsigned mRefusedCloses = 0;
    QTimer* mStatusTimer = nullptr;
    QListWidget* mPaneList = nullptr;
    QStackedWidget* mPageStack = nullptr;
    DiagramPane* mDiagram = nullptr;
    LutGraphPane* mLutGraph = nullptr;
    ZavComboBox* mDeviceCombo = nullptr;
    QLabel* mStatusLabel = nullptr;
    int mConstructorIndex = -1;
};
