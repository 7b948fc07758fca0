// The main window's construction (layout and menus), its accessors, close
// handling and destruction. The order of construction matters: settings may
// be cleared before anything reads them, the workspace is read before the
// layout and viewer are built from it, and the preferences dialog is built
// last because building it may start the scripting server.
#include "ingestdesk/shell/UvoMainWindow.h"

#include "base/system/ZAVDebug.h"
#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/capture/UvoBatchCapture.h"
#include "ingestdesk/bin/capture/WidgetPlacement.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/shell/ShellMediaFormats.h"
#include "ingestdesk/shell/ShellTermination.h"
#include "ingestdesk/shell/UvoMainWindowPrivate.h"
#include "ingestdesk/shell/UvoPreferencesLink.h"
#include "ingestdesk/shell/UvoWorkspace.h"
#include "ingestdesk/viewer/UvoViewer.h"
#include "media/devices/RynDeviceFactory.h"
#include "widgets/ZavAfterFirstPaint.h"
#include "widgets/ZavMessageLog.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavSegmentControl.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplashScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Builds the window around the private struct d, which holds the widgets and the flags its methods
// share. The constructor creates d, restores the workspace and builds layout and menus; the
// remaining work sits in finishStartup, which runs at once or after the first paint, as the
// Startup argument says. The window ends in one of two ways: closeEvent saves and accepts, while
// endOnSignal stops the viewer, waits for a running take and leaves the event loop without asking
// anybody.
constexpr int kSplashAlignment = 0xC4;  // horizontal centre, bottom, vertical centre
constexpr int kDefaultWidth = 1065;
constexpr int kDefaultHeight = 833;

// NativeText makes the table's text be read in the form the platform shows to users. An empty text
// gives an empty sequence, which leaves the action without a shortcut.
QKeySequence shortcutFor(const char *key)
{
    return QKeySequence(gAppStrings[key], QKeySequence::NativeText);
}

} // namespace

// One set of hooks for the whole process. The constructor reads them, so they have to be filled in
// before a window is made; a hook left empty falls back to the real keyboard or the real message
// box.
UvoMainWindow::Hooks &UvoMainWindow::hooks()
{
    static Hooks h;
    return h;
}

UvoMainWindow::UvoMainWindow(QSplashScreen *splash, QWidget *parent, Startup startup)
    : QMainWindow(parent)
{
    ZAVDebug::Open();
    // Clips opened by the bin and viewer need the file formats registered.
    installMediaFileFormats();

    // Shift held at start offers to forget every stored setting; the user is
    // asked first, since nothing can bring them back.
    const Hooks &h = hooks();
    // queryKeyboardModifiers asks the window system for the keys held now. keyboardModifiers would
    // know only what events already handled have told it, which can be nothing this early.
    const bool shift = h.shiftHeld ? h.shiftHeld()
                                   : (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    if (shift) {
        // No is the default button, and leaving the box with Escape counts as No as well, so only
        // a deliberate Yes clears anything.
        const bool agreed = h.confirmClearSettings
            ? h.confirmClearSettings(this)
            : QMessageBox::question(nullptr, gAppStrings["app_name"],
                                    tr("Shift is held: clear every stored setting of %1?").arg(gAppStrings["app_name"]),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        if (agreed) {
            QSettings settings;
            settings.clear();
            // Writes the removal out at once instead of leaving it to a later moment.
            settings.sync();
        }
    }

    // Nothing above may use d. The splash and the first-paint flag are set straight away because
    // buildLayout reads both, the first through showSplashMessage and the second when it creates
    // the viewer.
    d = new Private;
    d->splash = splash;
    d->deviceAfterFirstPaint = startup == Startup::AfterFirstPaint;
    setWindowTitle(gAppStrings["full_app_name"]);
    // Defaults for mode and panel widths. They stand before loadWorkspace, since setting them
    // after it would overwrite what it restores.
    m_viewerMode = 1;
    m_binWidth = 200;
    m_viewerWidth = 1000;

    if (!loadWorkspace(this, workspacePath())) {
        resize(kDefaultWidth, kDefaultHeight);
        centerWidgetOnDesktop(this);
    }

    buildLayout();
    showSplashMessage(tr("Loading Menu ..."));
    buildMenus();

    UvoDataSingleton::instance()->attachLibToConverters(nullptr);

    showSplashMessage(tr("Loading Preferences ..."));
    UvoPreferencesLink::applyPreferredCodecs();
    // With AfterFirstPaint the constructor returns while the viewer still has no device and the
    // preferences dialog does not exist; finishStartup supplies both once the window is drawn.
    if (startup == Startup::AfterFirstPaint)
        ZavAfterFirstPaint(this, [this] { finishStartup(); });
    else
        finishStartup();
}

// The viewer's hidden pages, the device (opening it waits for the board and
// the deck: about a quarter of a second), the preferences dialog and the
// last bin.
void UvoMainWindow::finishStartup()
{
    // Only the deferred start needs this block: otherwise createViewer was already given the
    // device in buildLayout.
    if (d->deviceAfterFirstPaint && d->viewer) {
        d->viewer->modeSettings()->buildHiddenPages();
        // The mode comes from d->startMode and not from m_viewerMode, because buildLayout has
        // since overwritten m_viewerMode with the mode the viewer took without a device.
        d->viewer->openStartDevice(m_deviceIndex, d->startMode);
        // Read back from the viewer, as the mode it ends up in need not be the one asked for; the
        // segment control then shows the actual one.
        m_viewerMode = viewerCurrentMode();
        d->modeControl->setCurrentSegment(m_viewerMode);
    }
    d->deviceAfterFirstPaint = false;
    UvoPreferencesLink::createHidden(this);

    // A missing entry reads as an empty string, and the program then starts without loading a bin.
    const QString lastBin = QSettings().value(gAppStrings["prefs_last_bin_file"], QString()).toString();
    if (d->bin && !lastBin.isEmpty())
        d->bin->loadBinFile(lastBin, true);
}

UvoMainWindow::~UvoMainWindow()
{
    stopScriptingServer();
    releaseViewerDevice();
    replaceBatchDialog(nullptr);
    // The bin is a descendant of the splitter and would be deleted with it. Deleting it first
    // takes it out of its parent, so it is not deleted twice, and the null pointer lets a later
    // test of d->bin see that it is gone.
    delete d->bin;
    d->bin = nullptr;
    deleteViewer();
    delete d->splitter;
    d->splitter = nullptr;
    // Comes last, because the pointers read and reset above live in it.
    delete d;
}

void UvoMainWindow::showSplashMessage(const QString &text)
{
    // A window may be made without a splash; progress messages are then dropped.
    if (d->splash)
        d->splash->showMessage(text, kSplashAlignment, Qt::white);
}

void UvoMainWindow::buildLayout()
{
    // Built from the window down, each part made inside its final parent:
    // under the application's style sheet a built widget moved into another
    // parent is restyled with all it holds, and joining panels built apart
    // (four moves deep) cost about 170 ms of the window's start.
    QWidget *central = new QWidget(this);
    setCentralWidget(central);
    QVBoxLayout *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    d->splitter = new QSplitter(Qt::Horizontal, central);
    d->splitter->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(d->splitter);

    QWidget *binPanel = new QWidget(d->splitter);
    QVBoxLayout *binLayout = new QVBoxLayout(binPanel);
    binLayout->setContentsMargins(7, 7, 0, 7);
    QWidget *viewerPanel = new QWidget(d->splitter);
    QVBoxLayout *viewerLayout = new QVBoxLayout(viewerPanel);
    viewerLayout->setContentsMargins(0, 7, 7, 7);
    d->splitter->addWidget(binPanel);
    d->splitter->addWidget(viewerPanel);
    // Widening the window gives the extra space to the viewer, index 1, while the bin at index 0
    // keeps its width. The indices follow the order of the two addWidget calls above.
    d->splitter->setStretchFactor(0, 0);
    d->splitter->setStretchFactor(1, 1);

    showSplashMessage(tr("Loading Bin ..."));
    d->bin = new UvoBrowser(binPanel);
    binLayout->addWidget(d->bin, 1);

    QHBoxLayout *modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(0, 0, 2, 0);
    viewerLayout->addLayout(modeRow, 0);
    // m_viewerMode is handed unchanged to setCurrentSegment, so the order in which the segments
    // are added has to agree with the viewer's mode numbers.
    d->modeControl = new ZavSegmentControl(viewerPanel, 95);
    d->modeControl->addSegment(gAppStrings["viewer_capture_mode_label"], 95);
    d->modeControl->addSegment(gAppStrings["viewer_playback_mode_label"], 97);
    d->modeControl->addSegment(gAppStrings["viewer_output_mode_label"], 122);
    d->clipName = new QLineEdit(viewerPanel);
    d->clipName->setObjectName(QStringLiteral("lineEditThatActsLikeLabelBright"));
    d->clipName->setContentsMargins(0, 0, 0, 0);
    d->clipName->setMinimumWidth(50);
    d->clipName->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    d->clipName->setReadOnly(true);
    d->clipName->setFocusPolicy(Qt::NoFocus);
    modeRow->addWidget(d->modeControl, 0, Qt::AlignLeft);
    modeRow->addWidget(d->clipName, 1);

    showSplashMessage(tr("Loading Viewer ..."));
    // A negative answer means no default was found. The first board is taken then, or -1 if there
    // is none: with two boards and no default the result is 0, with no boards it is -1.
    int device = RynDeviceFactory::FindDefaultDevice(1);
    if (device < 0)
        device = RynDeviceFactory::GetDeviceCount() > 0 ? 0 : -1;
    // A window that shows first makes its viewer without the device and
    // opens it once drawn.
    d->startMode = m_viewerMode;
    createViewer(d->deviceAfterFirstPaint ? -1 : device, viewerPanel);
    // Keeps the chosen board even when the viewer was just made with -1: the device menu ticks it
    // and finishStartup opens it later.
    m_deviceIndex = device;
    d->bin->setViewer(d->viewer ? viewerWidget() : nullptr);
    m_viewerMode = viewerCurrentMode();
    d->modeControl->setCurrentSegment(m_viewerMode);
    viewerLayout->addWidget(viewerWidget(), 1);

    connect(d->bin, &UvoBrowser::itemDoubleClicked, this, &UvoMainWindow::doubleClickFromBrowser);
    connect(d->bin, &UvoBrowser::batchCapture, this, &UvoMainWindow::handleBatchCapture);
    connect(d->modeControl, qOverload<int>(&ZavSegmentControl::currentSegmentChanged), this,
            &UvoMainWindow::viewerModeSegmentChanged);
    // The emitting thread waits until serverCommand has returned on the window's thread, so the
    // command has run when the emit comes back. Emitting this signal from the window's own thread
    // would deadlock.
    connect(this, &UvoMainWindow::incommingCommand, this, &UvoMainWindow::serverCommand,
            Qt::BlockingQueuedConnection);

    // Lines the bin's top edge up with the viewer below the mode row.
    binLayout->insertSpacing(0, modeRow->sizeHint().height() + 6);
    d->splitter->setSizes({m_binWidth, m_viewerWidth});
    // A width of 0 is not remembered, so rememberedBinWidth keeps its previous value instead of
    // turning into an unusable one.
    if (m_binWidth > 0)
        d->rememberedBinWidth = m_binWidth;
}

// Runs after buildLayout, because the file actions take d->bin as their receiver and the device
// menu ticks the board stored in m_deviceIndex.
void UvoMainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(gAppStrings["menu_file"]);
    file->addAction(gAppStrings["new_bin"], d->bin, &UvoBrowser::newBin, shortcutFor("new_bin_key"));
    file->addSeparator();
    file->addAction(gAppStrings["open_bin"], d->bin, &UvoBrowser::openBin, shortcutFor("open_bin_key"));
    file->addAction(gAppStrings["menu_import_file_to_bin"], d->bin, &UvoBrowser::importFiles,
                    shortcutFor("menu_import_file_to_bin_key"));
    file->addSeparator();
    file->addAction(gAppStrings["save_bin"], d->bin, &UvoBrowser::saveBin, shortcutFor("save_bin_key"));
    file->addAction(gAppStrings["save_bin_as"], d->bin, &UvoBrowser::saveBinAs);
    file->addSeparator();
    file->addAction(gAppStrings["menu_launch_zav_devicepanel"], this, &UvoMainWindow::openExternalDevicePanel);
    file->addSeparator();
    file->addAction(gAppStrings["menu_preferences"], this, &UvoMainWindow::openPreferences,
                    shortcutFor("menu_preferences_key"));
    file->addSeparator();
    // Exit goes through close, so closeEvent saves the workspace and the bin just as it does for
    // the title-bar button.
    file->addAction(tr("E&xit"), this, &QWidget::close);

    QMenu *view = menuBar()->addMenu(gAppStrings["menu_view"]);
    view->addAction(gAppStrings["menu_toggle_fullscreen"], this, &UvoMainWindow::toggleFullscreen,
                    shortcutFor("menu_toggle_fullscreen_key"));
    view->addAction(gAppStrings["menu_toggle_viewer_settings"], this, &UvoMainWindow::toggleViewerSettings,
                    shortcutFor("menu_toggle_viewer_settings_key"));
    view->addAction(gAppStrings["menu_toggle_bin"], this, &UvoMainWindow::toggleBin,
                    shortcutFor("menu_toggle_bin_key"));
    view->addSeparator();
    view->addAction(gAppStrings["menu_toggle_capture_mode"], this, &UvoMainWindow::toggleViewerMode,
                    shortcutFor("menu_toggle_capture_key"));
    view->addAction(gAppStrings["menu_toggle_playback_mode"], this, &UvoMainWindow::toggleViewerMode,
                    shortcutFor("menu_toggle_playback_key"));
    view->addAction(gAppStrings["menu_toggle_output_mode"], this, &UvoMainWindow::toggleViewerMode,
                    shortcutFor("menu_toggle_output_key"));

    // The list of boards is built once; boards that arrive later are not added.
    d->deviceMenu = new ZavMenu(gAppStrings["menu_device"], this);
    const int boards = int(RynDeviceFactory::GetDeviceCount());
    for (int i = 0; i < boards; ++i) {
        // Each item carries its board index as data, and "no device" below carries -1, the same
        // value m_deviceIndex has when no board was chosen.
        QAction *item = d->deviceMenu->addItem(deviceDisplayName(i), QVariant(i));
        connect(item, &QAction::triggered, this, &UvoMainWindow::deviceMenuChanged);
    }
    if (boards > 0)
        d->deviceMenu->addSeparator();
    QAction *none = d->deviceMenu->addItem(tr("no device"), QVariant(-1));
    connect(none, &QAction::triggered, this, &UvoMainWindow::deviceMenuChanged);
    // All ticks are cleared before the one for the current device is set. With m_deviceIndex at -1
    // that is "no device", and the title update below is skipped.
    d->deviceMenu->setAllChecked(false);
    d->deviceMenu->checkItemsWithData(QVariant(m_deviceIndex), true, false);
    if (m_deviceIndex >= 0)
        updateDeviceTitle(deviceDisplayName(m_deviceIndex));
    menuBar()->addMenu(d->deviceMenu);

    QMenu *help = menuBar()->addMenu(gAppStrings["menu_help"]);
    help->addAction(gAppStrings["menu_zav_software_site"], this, &UvoMainWindow::openSoftwareSite);
    help->addSeparator();
    help->addAction(gAppStrings["menu_about"], this, &UvoMainWindow::openAbout);
}

// The event is accepted whatever the saving calls did, so closing cannot be cancelled from here.
void UvoMainWindow::closeEvent(QCloseEvent *event)
{
    saveWorkspace(this, workspacePath());
    if (d->bin)
        d->bin->saveBin();
    event->accept();
}

void UvoMainWindow::endOnSignal(int signalNumber)
{
    const QString name = ShellTermination::signalName(signalNumber);
    // A second signal while the take is still being finished is only logged; without this test it
    // would stop the viewer again and register a second quit.
    if (d->ending) {
        qCInfo(zavRecord).noquote() << QStringLiteral("%1 received: the program is already ending").arg(name);
        return;
    }
    d->ending = true;
    qCInfo(zavRecord).noquote() << QStringLiteral("%1 received: stopping, finishing the take and quitting").arg(name);
    if (d->viewer) {
        // Nobody may be there to answer a box: what the stop has to say goes to the log.
        d->viewer->setMessageHandler([](const QString &title, const QString &text) {
            qCWarning(zavRecord).noquote() << QStringLiteral("%1: %2").arg(title, text);
        });
        d->viewer->stop(QString());
    }
    // Takes the name by value, because the viewer may call this long after endOnSignal has
    // returned and its locals are gone.
    auto quit = [this, name] {
        saveWorkspace(this, workspacePath());
        // Saved where it has a file; asking for one would wait for a person.
        if (d->bin) {
            const QString file = d->bin->lastBinFile();
            QString error;
            // An empty or vanished path fails this test as well. The warning below is then given
            // only if the bin holds clips, so an empty bin without a file ends silently.
            if (QFileInfo(file).isFile()) {
                if (!d->bin->saveBinFile(file, &error))
                    qCWarning(zavRecord).noquote() << QStringLiteral("The bin could not be saved to \"%1\": %2").arg(file, error);
            } else if (!d->bin->binItems().isEmpty()) {
                qCWarning(zavRecord).noquote() << QStringLiteral("The bin has no file: its clips were not saved");
            }
        }
        qCInfo(zavRecord).noquote() << QStringLiteral("%1: ending").arg(name);
        // Leaves the event loop directly and does not go through closeEvent, which is why the
        // workspace and the bin are saved above.
        QCoreApplication::exit(0);
    };
    // Without a viewer, or when whenTakeFinished returns false, quit runs right here. Otherwise it
    // is left to the viewer, to be called once the take is finished.
    if (!d->viewer || !d->viewer->whenTakeFinished({}, quit))
        quit();
}

// The three table entries are joined without a separator, so the folder entry has to end with its
// own slash. Loading and both ways of saving use this one path.
QString UvoMainWindow::workspacePath()
{
    return gAppStrings["path_to_store_workspaces"] + gAppStrings["workspace_last_file"] +
           gAppStrings["workspace_file_ext"];
}

// These accessors hand out pointers that stay the window's own: a caller must not delete them or
// keep them beyond the window's life. The viewer can be null, as the tests before its uses in this
// code allow for.
QSplitter *UvoMainWindow::splitter() const { return d->splitter; }
UvoBrowser *UvoMainWindow::bin() const { return d->bin; }
UvoViewer *UvoMainWindow::viewer() const { return d->viewer; }
ZavSegmentControl *UvoMainWindow::modeControl() const { return d->modeControl; }
QLineEdit *UvoMainWindow::clipNameField() const { return d->clipName; }
ZavMenu *UvoMainWindow::deviceMenu() const { return d->deviceMenu; }
UvoBatchCapture *UvoMainWindow::batchDialog() const { return d->batchDialog; }
