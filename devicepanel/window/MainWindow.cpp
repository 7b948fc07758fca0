// The main window's widgets, panes, status tick, pane selection, settings and
// closing. Device scanning and opening are in MainWindowDevices.cpp.
#include "devicepanel/window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include "devicepanel/app/DeviceDetector.h"
#include "devicepanel/app/DpAppFlags.h"
#include "devicepanel/diagram/DiagramPane.h"
#include "devicepanel/firmware/FirmwarePane.h"
#include "devicepanel/info/InfoPane.h"
#include "devicepanel/presets/PresetPane.h"
#include "devicepanel/panes/BasePane.h"
#include "devicepanel/panes/LutGraphPane.h"
#include "devicepanel/panes/ControlPaneFactory.h"
#include "devicepanel/panes/SetupPaneFactory.h"
#include "devicepanel/state/DeviceStateReader.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpSupport.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/window/ApplicationNames.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "widgets/ZavAfterFirstPaint.h"
#include "widgets/ZavComboBox.h"

// Owns the shared state, device record and settings and gives pointers to them to the diagram, the
// LUT graph and the panes, so one device read serves them all. Start-up builds these parts once,
// opens a device and starts the status tick. Each tick counts down a pending rescan, then
// UpdateStatus sets the status line, reads the device and updates the pane on show. RefreshAll
// refits window and pane list to the current device. List rows and pane indexes are different
// numbers, linked by mVisiblePanes.
const char* const MainWindow::kProductTitle = "Zav DevicePanel";

namespace {

// Looked up by pane index, so the order must follow the kTab constants.
const char* const kPaneTitles[MainWindow::kPaneCount] = {
    "Control", "Format", "Input Select", "SDI Out", "HDMI", "Analog Out", "Video Setup", "Audio Setup",
    "Conversion", "DS Keyer", "LUT", "Timecode", "Presets", "Firmware", "Info"};

// Item types of the diagram, as the click handler maps them to panes.
int PaneForDiagramItemType(int type)
{
    // Several item types share a pane. An unlisted type gives -1, which ChangePane takes as
    // nothing to do.
    switch (type) {
    case 0:
    case 8:
    case 9: return MainWindow::kTabFormat;
    case 1:
    case 3:
    case 5: return MainWindow::kTabInput;
    case 2: return MainWindow::kTabSdiOut;
    case 4: return MainWindow::kTabHdmi;
    case 6: return MainWindow::kTabAnalogOut;
    case 7: return MainWindow::kTabControl;
    default: return -1;
    }
}

} // namespace

MainWindow::MainWindow(int deviceIndex, QWidget* parent, Qt::WindowFlags flags, Startup startup)
    : QMainWindow(parent, flags)
{
    InitMembers();
    // Must be set before RestoreSettings, because in multi-window mode SettingsKey puts this index
    // into the key names.
    mConstructorIndex = deviceIndex;
    RestoreSettings();
    mScanner = new CVRDDeviceScanner(true, 256);
    mSupport = new DpSupport();
    mSupport->setShared(&mState, &mDeviceInfo, &mSettings);
    SetupUi();
    mStatusTimer = new QTimer(this);
    connect(mStatusTimer, &QTimer::timeout, this, &MainWindow::StatusTimer);
    // In the deferred case the window appears first, and until FinishStartup has run there are no
    // panes and no diagram, and the timer is not running.
    if (startup == Startup::AfterFirstPaint)
        ZavAfterFirstPaint(this, [this, deviceIndex] { FinishStartup(deviceIndex); });
    else
        FinishStartup(deviceIndex);
}

// The diagram, the panes (most of the start-up's work), the device and the
// status tick.
void MainWindow::FinishStartup(int deviceIndex)
{
    mSettings.LoadDefaults();
    // The diagram comes before the panes because BuildPanes connects its signal.
    SetupDiagram();
    BuildPanes();
    // In multi-window mode a window keeps the index it was made for; otherwise the scan chooses
    // the device.
    const int index = DpMultiWindowMode() ? deviceIndex : RescanDevices(false);
    OpenDevice(index);
    RefreshAll();
    // Notifications and the tick start last, when everything that StatusTimer uses exists.
    mPnp.Install(&MainWindow::PnpCallback, this, 1);
    mStatusTimer->start(250);
}

MainWindow::~MainWindow()
{
    // No callback runs once Uninstall has returned.
    mPnp.Uninstall();
    delete mStatusTimer;
    mStatusTimer = nullptr;
    // The scanner and the support object have no Qt parent, so they are deleted by hand; the
    // widgets go with the window.
    delete mScanner;
    delete mSupport;
}

void MainWindow::InitMembers()
{
    // -1 means that no rescan is pending: StatusTimer acts only when it finds exactly 0.
    mRescanCountdown.store(-1);
    mSimulation = DpSimulationMode();
    mDeviceIndex = 0;
    mCurrentPane = 0;
}

void MainWindow::SetupUi()
{
    resize(640, 470);
    mPaneList = new QListWidget(this);
    mPaneList->setGeometry(0, 0, 100, 470);
    mPaneList->setStyleSheet(QStringLiteral("QListView{font: 12px;} QListView::item{min-height: 21px;}"));
    // Empty placeholder rows, which RebuildPaneList replaces once the device is known.
    for (int i = 0; i < 8; ++i)
        mPaneList->addItem(QString());
    mPageStack = new QStackedWidget(this);
    mPageStack->setGeometry(100, 210, 541, 260);
    mDeviceCombo = new ZavComboBox(this);
    mDeviceCombo->setGeometry(106, 3, 160, 22);
    mDeviceCombo->setCloaked(true);
    mStatusLabel = new QLabel(this);
    mStatusLabel->setGeometry(356, 6, 276, 16);
    mStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mStatusLabel->setStyleSheet(StatusStyleSheet(2));
    // Every window can end the program, also the per-device windows whose
    // title bar may offer no close button.
    auto* quit = new QAction(QStringLiteral("Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::WindowShortcut);
    // closeAllWindows sends each window a close event, so a refusal in closeEvent also holds for
    // Quit.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
    addAction(quit);
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

// The signal-flow diagram and the LUT graph in its place, below the device
// combo and the status line that sit on their top edge.
void MainWindow::SetupDiagram()
{
    mDiagram = new DiagramPane(this, &mState, &mDeviceInfo, &mSettings);
    mDiagram->setGeometry(100, 0, 540, 210);
    mLutGraph = new LutGraphPane(this, &mState, &mDeviceInfo, &mSettings);
    mLutGraph->setGeometry(100, 0, 540, 210);
    mLutGraph->hide();
    // Widgets created later lie on top of their siblings, so without lower() these two would cover
    // the device combo and the status line.
    mLutGraph->lower();
    mDiagram->lower();
    mDiagram->show();
}

void MainWindow::RetranslateUi()
{
    setWindowTitle(QString::fromLatin1(kProductTitle));
}

void MainWindow::BuildPanes()
{
    // Taken once, before any Relayout, as the fixed base from which later heights are computed.
    mBaseHeight = height();
    for (int index = 0; index < kPaneCount; ++index) {
        BasePane* pane = nullptr;
        // Three panes have their own classes. For the others the setup factory is asked first,
        // then the control factory, and a plain BasePane fills the place if both return null.
        if (index == kTabFirmware)
            pane = new FirmwarePane(mPageStack, index, &mState, &mDeviceInfo, &mSettings);
        else if (index == kTabPresets)
            pane = new PresetPane(mPageStack, index, &mState, &mDeviceInfo, &mSettings);
        else if (index == kTabInfo)
            pane = new InfoPane(mPageStack, index, &mState, &mDeviceInfo, &mSettings);
        else if (!(pane = CreateSetupPane(mPageStack, index, QString::fromLatin1(kPaneTitles[index]), &mState, &mDeviceInfo, &mSettings)) && !(pane = CreateControlPane(mPageStack, index, QString::fromLatin1(kPaneTitles[index]), &mState, &mDeviceInfo, &mSettings)))
            pane = new BasePane(mPageStack, QString::fromLatin1(kPaneTitles[index]), index, &mState, &mDeviceInfo,
                                &mSettings);
        // Pages and mPanes are filled in the same order, so a pane's index serves for both.
        // Skipping an entry would shift all later ones.
        mPageStack->addWidget(pane);
        mPanes.append(pane);
        connect(pane, &BasePane::Refresh, this, &MainWindow::Refresh);
        connect(pane, &BasePane::BroadcastMessage, this, &MainWindow::Message);
    }
    connect(mDiagram, &DiagramPane::BroadcastMessage, this, &MainWindow::Message);
    connect(mPaneList, &QListWidget::currentRowChanged, this, &MainWindow::ListItemSelected);
    // activated comes only from a user's choice, so setting the combo from code does not select a
    // device.
    connect(mDeviceCombo, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::DeviceSelect);
}

// Returns null for an index outside the list, which ShowPane checks for.
BasePane* MainWindow::pane(int index) const
{
    return index >= 0 && index < mPanes.size() ? mPanes.at(index) : nullptr;
}

// ---- Slots -------------------------------------------------------------------

void MainWindow::Refresh()
{
    // This runs the whole tick, so it also takes one step off a pending rescan countdown.
    QTimer::singleShot(100, this, &MainWindow::StatusTimer);
}

// The sender gets its own message back too, since the loop makes no exception for it.
void MainWindow::Message(DpMessage type, uint64_t value)
{
    for (BasePane* pane : mPanes)
        pane->message(type, value);
    mLutGraph->message(type, value);
}

void MainWindow::ListItemSelected(int row)
{
    // The list reports -1 when no row is current.
    if (row < 0)
        return;
    if (row < mVisiblePanes.size()) {
        mCurrentPane = mVisiblePanes.at(row);
    } else {
        qDebug().noquote() << "ListItemSelected - bad row=" << row << " reset to kTabControl";
        mCurrentPane = kTabControl;
    }
    ShowPane(mCurrentPane);
    mDiagram->setVisible(mCurrentPane != kTabLut);
    mLutGraph->setVisible(mCurrentPane == kTabLut);
    // Reason 2 makes UpdateStatus redraw the diagram even if the device read returns false.
    UpdateStatus(2);
}

void MainWindow::StatusTimer()
{
    // fetch_sub returns the value before the subtraction. A device event sets 2, so the next ticks
    // see 2, 1 and 0, and the third one rescans. A further event sets 2 again, so a burst of
    // events ends in one rescan. Later values are negative and do nothing.
    const int32_t previous = mRescanCountdown.fetch_sub(1);
    if (previous == 0 && !DpMultiWindowMode()) {
        SelectDefaultDevice(RescanDevices(true));
        UpdateDeviceCountUi();
        // The qualified call reaches QWidget's repaint request instead of the diagram's own
        // update, which takes a reason.
        mDiagram->QWidget::update();
    }
    UpdateStatus(0);
}

void MainWindow::DeviceSelect(int index)
{
    // Choosing the device that is already selected must not select it anew.
    if (index != mDeviceIndex)
        SelectDefaultDevice(index);
}

void MainWindow::DrawDiagram()
{
}

void MainWindow::ChangePane()
{
    // sender() is null unless a signal called this slot; the item is then identified by its
    // dynamic property, and objects without it are ignored.
    QObject* item = sender();
    if (!item)
        return;
    const QVariant type = item->property("diagramItemType");
    if (!type.isValid())
        return;
    const int paneIndex = PaneForDiagramItemType(type.toInt());
    if (paneIndex >= 0)
        SelectListItem(paneIndex);
}

// Touches nothing but the atomic counter. The rescan itself, which changes widgets, is left to
// StatusTimer.
void MainWindow::PnpCallback(int event, void* context)
{
    if (!context) {
        qDebug() << "PnpCallback - NULL pUserData";
        return;
    }
    if (event == 0 || event == 1)
        static_cast<MainWindow*>(context)->mRescanCountdown.exchange(2);
}

// ---- Panes -------------------------------------------------------------------

bool MainWindow::IsPaneShown(int paneIndex) const
{
    // The ID is kept in two types because the feature queries below differ in what they take.
    const uint32_t id = uint32_t(mDeviceInfo.deviceID);
    const VRDDeviceID vid = mDeviceInfo.deviceID;
    switch (paneIndex) {
    case kTabInput: return DeviceCanDoCapture(vid);
    case kTabSdiOut:
        return DeviceCanDoFunction(id, kFnFormatConverter) || mDeviceInfo.numUpDownConverters > 0;
    case kTabHdmi: return mDeviceInfo.numHDMIVideoInputs > 0 || mDeviceInfo.numHDMIVideoOutputs > 0;
    case kTabAnalogOut: return mDeviceInfo.numAnalogVideoOutputs > 0;
    case kTabAudioSetup: return vid != DEVICE_ID_PLINQ;
    case kTabConversion:
    case kTabDsKeyer: return DeviceCanDoKeyer(id);
    case kTabLut: return DeviceCanDoColorCorrection(id);
    // The Control pane has no case of its own and so is always shown; RefreshAll and
    // ListItemSelected rely on it as their fallback.
    default: return true;
    }
}

void MainWindow::RebuildPaneList()
{
    mVisiblePanes.clear();
    for (int index = 0; index < kPaneCount; ++index)
        if (IsPaneShown(index))
            mVisiblePanes.append(index);
    // Clearing the list would otherwise report a row change while it is only partly filled. No row
    // is selected afterwards, so the caller has to select one, as RefreshAll does.
    const QSignalBlocker block(mPaneList);
    mPaneList->clear();
    for (int index : mVisiblePanes) {
        mPaneList->addItem(mPanes.at(index)->title());
        mPanes.at(index)->InitUi();
    }
}

void MainWindow::ShowPane(int paneIndex)
{
    if (BasePane* p = pane(paneIndex))
        mPageStack->setCurrentIndex(p->paneIndex());
}

void MainWindow::SelectListItem(int paneIndex)
{
    // Hidden panes make rows and indexes drift apart: if only pane 2 is hidden, pane 3 sits in row
    // 2.
    const int row = mVisiblePanes.indexOf(paneIndex);
    if (row < 0) {
        qDebug().noquote() << "SelectListItem - failed to find tag '" << paneIndex << "'";
        return;
    }
    if (mPaneList->currentRow() == row)
        ListItemSelected(row); // the list does not signal an unchanged row
    else
        mPaneList->setCurrentRow(row);
}

// The order counts: the state is read before the InitUi calls so that they can use it, and the
// pane list is rebuilt before a row is selected in it.
void MainWindow::RefreshAll()
{
    mDiagram->setBuilt(false);
    ReadDeviceState();
    Relayout(uint32_t(mDeviceInfo.deviceID));
    UpdateDeviceCountUi();
    mDiagram->InitUi();
    mLutGraph->InitUi();
    RebuildPaneList();
    // The current pane, which may come from the saved settings, is kept only if this device shows
    // it.
    SelectListItem(mVisiblePanes.contains(mCurrentPane) ? mCurrentPane : int(kTabControl));
    UpdateStatus(1);
}

void MainWindow::Relayout(uint32_t deviceId)
{
    int extra = 0;
    switch (DiagramLayoutForDevice(int32_t(deviceId))) {
    case 1: extra = 21; break;
    case 2: extra = 50; break;
    case 3: extra = 70; break;
    case 4: extra = 148; break;
    case 6: extra = -50; break;
    case 7: extra = 97; break;
    default: break;
    }
    const int newHeight = mBaseHeight + extra;
    // The difference is against the present height, not the base, so repeated calls do not add up.
    // With a base of 470, going from layout 4 (618) to layout 6 (420) gives -198. It must be
    // computed before setFixedSize changes height().
    const int delta = newHeight - height();
    setFixedSize(width(), newHeight);
    for (QWidget* w : {static_cast<QWidget*>(mDiagram), static_cast<QWidget*>(mLutGraph),
                       static_cast<QWidget*>(mPaneList)})
        w->resize(w->width(), w->geometry().height() + delta);
    // The pages keep their size and only move, staying directly below the diagram.
    mPageStack->move(mPageStack->x(), mPageStack->y() + delta);
}

// ---- Status ------------------------------------------------------------------

QString MainWindow::statusText() const
{
    return mStatusLabel->text();
}

// Slot 0 outranks slot 1. Both are remembered, so when slot 0 is switched off the text of slot 1
// comes back without being set again.
void MainWindow::SetStatusMessage(const QString& text, int slot, bool shown)
{
    if (slot < 0 || slot > 1)
        return;
    mStatusText[slot] = text;
    mStatusShown[slot] = shown;
    QString label;
    if (mStatusShown[0])
        label = mStatusText[0];
    else if (mStatusShown[1])
        label = mStatusText[1];
    SetTextIfChanged(mStatusLabel, label);
}

bool MainWindow::ReadDeviceState()
{
    // The leading :: is needed because this member hides the free function of the same name.
    return ::ReadDeviceState(mSettings, mDeviceInfo, mSimulation, mState);
}

int MainWindow::InputState(int n) const
{
    return DeviceInputState(mState, DeviceStateTraitsFor(mDeviceInfo), n);
}

int MainWindow::OutputState(int n) const
{
    return DeviceOutputState(mState, DeviceStateTraitsFor(mDeviceInfo), n);
}

QString MainWindow::InUseText(uint32_t signature) const
{
    // No owner and these two signatures do not count as another application; the line then stays
    // empty unless the output mode is 0.
    if (signature == 0 || signature == 0x5A617641u /* ZavA */ || signature == 0x7A617664u /* zavd */)
        return mState.defaultVideoOutputMode == 0 ? QStringLiteral("Zav device in use by Desktop") : QString();
    // fromLatin1 copies the name, so the shared buffer may be overwritten afterwards.
    return QStringLiteral("%1%2").arg(QStringLiteral("In use by "),
                                      QString::fromLatin1(ApplicationNameForSignature(signature)));
}

void MainWindow::UpdateStatus(int reason)
{
    // Without any board the stand-in record (an unsupported model) must not
    // turn "not installed" into "Unsupported Zav Device".
    if (mScanner->GetNumDevices() == 0)
        SetStatusMessage(QStringLiteral("Hardware or software not installed"), 0, true);
    else if (IsDeviceSupported(int32_t(mDeviceInfo.deviceID)))
        SetStatusMessage(QStringLiteral("Device Offline"), 0, !mState.deviceReady);
    else
        SetStatusMessage(QStringLiteral("Unsupported Zav Device"), 0, true);
    SetStatusMessage(InUseText(uint32_t(mState.ownerSignature)), 1, true);
    // The read must stand first in this condition: behind the reason tests, || would skip it for
    // reasons 1 and 2.
    if (ReadDeviceState() || reason == 1 || reason == 2) {
        mDiagram->update(reason);
        mDiagram->Redraw("MainWindow::UpdateStatus");
    }
    if (mCurrentPane >= 0 && mCurrentPane < mPanes.size()) {
        BasePane* p = mPanes.at(mCurrentPane);
        // Hidden panes are not updated; they catch up when selected, because ListItemSelected ends
        // with UpdateStatus(2).
        if (p->isVisible())
            p->update(reason);
        if (mLutGraph->isVisible())
            mLutGraph->update(reason);
    } else {
        qDebug().noquote() << "UpdatePaneStatus fail: pane=" << mCurrentPane << " not found.";
    }
}

// ---- Firmware installation ---------------------------------------------------

void MainWindow::DisableControls()
{
    // Signals are blocked as well as input, so a change made from code cannot switch panes or
    // devices either. The disabled pane list is also what closeEvent tests.
    for (QWidget* w : {static_cast<QWidget*>(mDiagram), static_cast<QWidget*>(mPaneList),
                       static_cast<QWidget*>(mDeviceCombo)})
        w->blockSignals(true);
    mDiagram->setEnabled(false);
    mPaneList->setEnabled(false);
    mDeviceCombo->setEnabled(false);
}

void MainWindow::EnableControls()
{
    // Reverse order of DisableControls: signals stay blocked until all three widgets are enabled
    // again.
    mDiagram->setEnabled(true);
    mPaneList->setEnabled(true);
    mDeviceCombo->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(mDiagram), static_cast<QWidget*>(mPaneList),
                       static_cast<QWidget*>(mDeviceCombo)})
        w->blockSignals(false);
}

// ---- Settings and closing ----------------------------------------------------

QString MainWindow::SettingsKey(const char* key) const
{
    // In multi-window mode the window with index 1 uses "position1", so the windows do not
    // overwrite each other's entries.
    if (DpMultiWindowMode())
        return QStringLiteral("%1%2").arg(QLatin1String(key)).arg(mConstructorIndex);
    return QLatin1String(key);
}

void MainWindow::RestoreSettings()
{
    QSettings settings;
    move(settings.value(SettingsKey("position"), QPoint(200, 200)).toPoint());
    mCurrentPane = settings.value(SettingsKey("currentTabIndex"), 0).toInt();
}

void MainWindow::SaveSettings()
{
    QSettings settings;
    settings.setValue(SettingsKey("position"), pos());
    // The pane index is stored, not the list row, because rows depend on the device.
    settings.setValue(SettingsKey("currentTabIndex"), mCurrentPane);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A disabled pane list stands for a running firmware installation. The first refused close
    // only beeps; from the second on a message box explains why.
    if (!mPaneList->isEnabled()) {
        event->ignore();
        QApplication::beep();
        if (++mRefusedCloses > 1)
            QMessageBox::warning(this, QStringLiteral("Cannot Close"),
                                 QStringLiteral("Sorry, you cannot close or quit until the update completes."),
                                 QMessageBox::Ok);
        return;
    }
    // Stopped first so that no tick runs for a window that is closing.
    mStatusTimer->stop();
    SaveSettings();
    DetachWindowFromDetector(this);
    QMainWindow::closeEvent(event);
}
