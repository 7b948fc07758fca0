// The viewer window's object: construction in the order the parts depend on
// each other (screen, viewer state, transport, dashboard, mode settings,
// poller, tick), its layout and wiring, the display switches, the small
// operations of the shell and scripting words, and the tear-down.
#include "ingestdesk/viewer/UvoViewer.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoDeckStatus.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/AudioMeterData.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoVideoScreen.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataMedia.h"
#include "widgets/ZavSegmentControl.h"

#include <QGroupBox>
#include <QMessageBox>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

UvoViewer::UvoViewer(QWidget *parent, Qt::WindowFlags flags, UvoBrowser *bin, ZavSegmentControl *modeSwitch,
                     int deviceIndex, int mode, UvoModeSettings::Pages pages)
    : QWidget(parent, flags), m_bin(bin), m_modeSwitch(modeSwitch)
{
    // The values travel through queued connections (screen -> viewer).
    registerUvoEditInfo();
    registerAudioMeterData();

    // Each part is made inside its final parent: under the application's
    // style sheet a built part moved into another parent is restyled with
    // all it holds (here about a fifth of the main window's start). The
    // picture's group joins the splitter after the mode settings are made
    // in it, so the focus chain runs from the mode settings to the
    // transport and dashboard, as it always did.
    auto *picture = new QGroupBox;
    m_screen = new UvoVideoScreen(picture);
    connect(m_screen, &UvoVideoScreen::canvasDisplayChanged, this, &UvoViewer::enableDesktopDisplay);
    connect(m_screen, &UvoVideoScreen::canvasDisplayCCChanged, this, &UvoViewer::enableDesktopDisplayCC);

    m_viewerState = new UvoViewerState(m_screen);
    if (deviceIndex < 0) {
        // No device yet (the program opens it after its first paint): the
        // device record goes first, while there is no engine to rebuild, so
        // the mode builds the engine once instead of twice.
        m_viewerState->setDeviceIndex(deviceIndex);
        m_viewerState->setMode(mode);
    } else {
        // With a device the mode comes first: the device then opens once,
        // set up for that mode.
        m_viewerState->setMode(mode);
        m_viewerState->setDeviceIndex(deviceIndex);
    }
    m_viewerState->Open();

    m_transport = new UvoTransport(picture, m_viewerState);
    m_dashboard = new UvoDashboard(picture, m_viewerState);
    buildSplitter();
    m_modeSettings = new UvoModeSettings(m_splitter, m_viewerState, pages);

    m_pollerThread = new QThread;
    m_deckPoller = new UvoDeckStatus(m_viewerState);
    m_deckPoller->moveToThread(m_pollerThread);
    connect(m_pollerThread, &QThread::started, m_deckPoller, &UvoDeckStatus::doWork);
    connect(m_deckPoller, &UvoDeckStatus::finished, m_pollerThread, &QThread::quit, Qt::DirectConnection);

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setObjectName(QStringLiteral("viewer"));
    setWindowTitle(appString(QStringLiteral("viewer")));
    resize(720, 832);
    setMinimumSize(600, 600);

    buildLayout(picture);
    connectParts();

    enableModeSegments();
    int start = mode;
    if ((start == UvoViewerState::kCapture && !m_viewerState->captureAvailable()) ||
        (start == UvoViewerState::kEditToTape && !m_viewerState->editToTapeAvailable()))
        start = UvoViewerState::kPlayback;
    setMode(start);

    m_transport->loadLoopSetting();
    if (UvoCaptureSetup *setup = m_modeSettings->captureSetup())
        setup->loadPersistantGUISettings();

    m_pollerThread->start(QThread::InheritPriority);
    m_deckPoller->start();

    m_tickTimer = new QTimer(this);
    connect(m_tickTimer, &QTimer::timeout, this, &UvoViewer::timerTick);
    m_tickTimer->start(100);

    // A process that ends while the viewer lives stops the poller before
    // the viewer state (entered earlier, so finished later) closes.
    m_teardown = std::make_unique<UvoTeardown::Entry>([this] {
        m_deckPoller->requestStop();
        // A turn lasts 50 ms; the bound keeps a stuck deck from holding the end.
        m_pollerThread->wait(5000);
    });
}

UvoViewer::~UvoViewer()
{
    m_teardown.reset();
    m_tickTimer->stop();
    m_transport->saveLoopSetting();
    m_modeSettings->saveOnClose();
    m_deckPoller->requestStop();
    m_pollerThread->wait();
    delete m_pollerThread;
    delete m_deckPoller;
    // The engines' threads send meter levels and frame numbers to the parts
    // through queued calls; they end here, before any receiver goes (Qt leaks
    // the connection's slot object when such a call is made while its
    // receiver is being destroyed).
    m_viewerState->Close();
    // Children are deleted here, in this order, while the viewer state they
    // point at still exists; the state goes before the screen it draws on.
    delete m_modeSettings;
    m_modeSettings = nullptr;
    delete m_viewerState;
    m_viewerState = nullptr;
    delete m_dashboard;
    m_dashboard = nullptr;
    delete m_transport;
    m_transport = nullptr;
    delete m_screen;
    m_screen = nullptr;
}

void UvoViewer::buildSplitter()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle:vertical { image: none; }"));
    outer->addWidget(m_splitter);
}

void UvoViewer::buildLayout(QGroupBox *picture)
{
    picture->setMinimumHeight(200);
    auto *column = new QVBoxLayout(picture);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_screen, 1);
    column->addWidget(m_transport, 0);
    column->addWidget(m_dashboard, 0);

    // The splitter took the mode settings when they were made in it; the
    // picture goes above them.
    m_splitter->insertWidget(0, picture);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({832 - 236, 236});
}

void UvoViewer::connectParts()
{
    connect(m_modeSettings, &UvoModeSettings::updateSplitterSize, this, &UvoViewer::updateSplitterSize);
    connect(m_modeSettings, &UvoModeSettings::requestStop, this, &UvoViewer::stop);
    connect(m_screen, &UvoVideoScreen::updateVuMeters, m_modeSettings, &UvoModeSettings::updateVUMeters,
            Qt::QueuedConnection);
    connect(m_dashboard, &UvoDashboard::updateControlsBasedOnDeckMode, m_transport,
            &UvoTransport::updateTransportBasedOnDeckMode);
    connect(m_deckPoller, &UvoDeckStatus::offsetUpdated, m_transport, &UvoTransport::setDeckOffset,
            Qt::DirectConnection);
    connect(m_deckPoller, &UvoDeckStatus::statusUpdated, m_dashboard, &UvoDashboard::setDeckStatus,
            Qt::DirectConnection);
    connect(m_dashboard, &UvoDashboard::newClipRateText, m_modeSettings, &UvoModeSettings::setClipRateText);
    connect(m_dashboard, &UvoDashboard::newDeckRateText, m_modeSettings, &UvoModeSettings::setDeckRateText);
    connect(m_dashboard, &UvoDashboard::giveUpFocus, this, &UvoViewer::setFocusToViewer);
    connect(m_dashboard, &UvoDashboard::requestStop, this, &UvoViewer::stop);
    connect(m_transport, &UvoTransport::requestStop, this, &UvoViewer::stop);
    connect(m_transport, &UvoTransport::captureStarted, this, &UvoViewer::captureStarted);
    connect(m_transport, &UvoTransport::captureStopped, this, &UvoViewer::captureStopped);
    connect(m_transport, &UvoTransport::newLoggedClip, this, &UvoViewer::handleLoggedClip);
    connect(m_dashboard, &UvoDashboard::setEditInfo, this, &UvoViewer::changedEditInfo);
    connect(m_transport, &UvoTransport::setEditInfo, this, &UvoViewer::changedEditInfo);
    // The bin reaches the viewer through the main window (double-clicks) and
    // this viewer's direct calls; it sends no edit-info signal of its own.
    connect(m_screen, &UvoVideoScreen::setEditInfo, this, &UvoViewer::changedEditInfo, Qt::QueuedConnection);
    connect(m_transport, &UvoTransport::getEditInfo, this, &UvoViewer::loadEditInfo, Qt::DirectConnection);
}

void UvoViewer::enableModeSegments()
{
    if (!m_modeSwitch)
        return;
    m_modeSwitch->setSegmentEnabled(m_viewerState->captureAvailable(), 0);
    m_modeSwitch->setSegmentEnabled(m_viewerState->playbackAvailable(), 1);
    m_modeSwitch->setSegmentEnabled(m_viewerState->editToTapeAvailable(), 2);
}

// ---- switches ------------------------------------------------------------------------------

void UvoViewer::setFrameworkFlag(int key, int64_t value)
{
    RynDataFramework framework;
    m_viewerState->Query(&framework);
    framework.SetType64(key, value);
    m_viewerState->Set(&framework);
}

void UvoViewer::setPreviewRate(int rate)
{
    setFrameworkFlag(RynDataFramework::kPreviewRate, rate);
}

void UvoViewer::enableCC(bool enable)
{
    setFrameworkFlag(RynDataFramework::kCaptionDisplay, enable ? 1 : 0);
}

void UvoViewer::enableDesktopDisplay(bool enable)
{
    m_screen->setDrawToDesktop(enable);
    setFrameworkFlag(RynDataFramework::kDesktopDisplay, enable ? 1 : 0);
}

void UvoViewer::enableDesktopDisplayCC(bool enable)
{
    setFrameworkFlag(RynDataFramework::kDesktopCaptions, enable ? 1 : 0);
}

void UvoViewer::updateSplitterSize(QList<int> sizes)
{
    m_splitter->setSizes(sizes);
}

void UvoViewer::setViewerSettingsVisible(bool value)
{
    m_modeSettings->setSettingsVisible(value);
}

bool UvoViewer::viewerSettingsVisible() const
{
    return m_modeSettings->settingsVisible();
}

// ---- forwarded transport slots ---------------------------------------------------------------

void UvoViewer::play()
{
    m_transport->play();
}

void UvoViewer::pause()
{
    m_transport->pause();
}

void UvoViewer::crashRecord()
{
    m_transport->crashRecord();
}

QString UvoViewer::captureRefusal()
{
    return m_transport->captureRefusal();
}

// The shell's and the scripts' "go to the in/out point" moves there, as the
// go-to buttons do (the transport's own slots only report the mark when
// called without a button).
void UvoViewer::gotoInPoint()
{
    m_transport->cueToInPoint();
}

void UvoViewer::gotoOutPoint()
{
    m_transport->cueToOutPoint();
}

void UvoViewer::gotoFrame(int frame)
{
    m_transport->gotoFrame(frame);
}

void UvoViewer::handleLoggedClip(QVariantMap map)
{
    emit newLoggedClip(map);
    m_modeSettings->bumpTakeCount();
}

void UvoViewer::setFocusToViewer()
{
    setFocus(Qt::OtherFocusReason);
}

void UvoViewer::captureStarted()
{
    m_lastCaptureError.clear();
    m_modeSettings->setCaptureRunning(true);
    m_screen->update();
}

void UvoViewer::captureStopped()
{
    stop(QString());
}

// ---- operations of the shell -----------------------------------------------------------------

int UvoViewer::mode() const
{
    return m_viewerState->mode();
}

QString UvoViewer::loadedFile() const
{
    return m_viewerState->currentClipPath();
}

int UvoViewer::mediaFrameCount() const
{
    RynDataMedia media;
    m_viewerState->Query(&media);
    return static_cast<int>(media.Get64(RynDataMedia::kFrameCount));
}

QString UvoViewer::lastCaptureFile() const
{
    return UvoDataSingleton::isCapturing() ? m_viewerState->currentClipPath() : m_lastCaptureFile;
}

QString UvoViewer::scriptSetUserParam(const QString &name, const QString &value)
{
    return m_modeSettings->scriptSetUserParam(name, value);
}

void UvoViewer::activateForBinClip()
{
    const int m = mode();
    if (m != UvoViewerState::kPlayback && m != UvoViewerState::kEditToTape)
        setMode(UvoViewerState::kPlayback);
    setFocusToViewer();
}
