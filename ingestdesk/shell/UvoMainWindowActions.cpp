// What the main window's menus and the bin ask of it: bin visibility, viewer
// mode and settings, clips and batch capture from the bin, the device panel,
// help files, web page, about box and preferences, and preference changes.
// Programs and help files are looked for beside the program itself and under
// its install prefix, never in the working folder, and programs are started
// directly, without a shell.
#include "ingestdesk/shell/UvoMainWindow.h"

#include "base/system/ZAVProcess.h"
#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/capture/UvoBatchCapture.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/shell/UvoAbout.h"
#include "ingestdesk/shell/UvoMainWindowPrivate.h"
#include "ingestdesk/shell/UvoPreferencesLink.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

namespace {

// The folders a program of the suite or a help file may sit in: the
// program's own folder, the build tree's layout beside it, the install prefix.
QStringList searchFolders(const QString &buildSubfolder)
{
    const QString own = QCoreApplication::applicationDirPath();
    QStringList folders{own};
    // The list order is the search order, so a copy beside the program wins over one in the
    // prefix. With the program in /opt/x/bin and the subfolder "devicepanel", the second folder is
    // /opt/x/bin/../../devicepanel, that is /opt/devicepanel. Help files pass an empty subfolder
    // and skip this entry.
    if (!buildSubfolder.isEmpty())
        folders << QDir(own).filePath(QStringLiteral("../../") + buildSubfolder);
    folders << QDir(own).filePath(QStringLiteral("../bin")) << QDir(own).filePath(QStringLiteral("../share/zav"));
    return folders;
}

// Both tests are needed: a folder usually carries the execute permission too, and only isFile()
// turns it away.
bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

// Visibility is read from the splitter's first pane, not from the widget, so a bin dragged shut to
// width 0 counts as hidden as well. Without a splitter or panes the answer is false.
bool UvoMainWindow::isBinVisible() const
{
    const QList<int> sizes = d->splitter ? d->splitter->sizes() : QList<int>();
    return !sizes.isEmpty() && sizes.first() != 0;
}

// Hides and shows the bin by moving its width to and from the viewer's pane. Asking for the state
// already in force changes nothing, so a second hide cannot overwrite the remembered width with 0.
void UvoMainWindow::setBinVisible(bool show)
{
    if (!d->splitter)
        return;
    const QList<int> sizes = d->splitter->sizes();
    // With panes of 200 and 1000 the total is 1200: hiding sets 0 and 1200 and remembers 200, and
    // showing again sets 200 and 1000.
    int total = 0;
    for (int size : sizes)
        total += size;
    const bool visible = isBinVisible();
    if (visible && !show) {
        d->rememberedBinWidth = sizes.first();
        d->splitter->setSizes({0, total});
    } else if (!visible && show) {
        d->splitter->setSizes({d->rememberedBinWidth, total - d->rememberedBinWidth});
    }
}

void UvoMainWindow::toggleBin()
{
    setBinVisible(!isBinVisible());
}

void UvoMainWindow::showLogger()
{
}

// The mode comes from the digit in the sending action's shortcut, so changing a shortcut changes
// which mode its item selects. Ctrl+2 leaves "2", which becomes mode 1, as modes count from 0.
void UvoMainWindow::toggleViewerMode()
{
    const QAction *item = qobject_cast<QAction *>(sender());
    if (!item)
        return;
    // The portable form spells the modifier "Ctrl+" in every language, which the removal below
    // relies on. A shortcut with a further modifier fails the number test and is ignored.
    QString text = item->shortcut().toString(QKeySequence::PortableText);
    text.remove(QStringLiteral("Ctrl+"));
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (ok && n >= 1 && n <= 3 && d->viewer)
        setViewerCurrentMode(n - 1);
}

void UvoMainWindow::viewerModeSegmentChanged(int mode)
{
    // A segment reporting the mode the viewer already has is dropped, so the viewer is not set to
    // the same mode twice.
    if (d->viewer && mode != viewerCurrentMode())
        setViewerCurrentMode(mode);
}

void UvoMainWindow::toggleViewerSettings()
{
    // The new state is the opposite of what the viewer reports now; the signal reaches the viewer
    // through the connection made in createViewer.
    if (d->viewer)
        emit setViewerSettingsVisible(!viewerSettingsShown());
}

void UvoMainWindow::toggleFullscreen()
{
    // Flipping the one bit leaves the other state bits alone, so a maximized window is still
    // maximized after full screen ends.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

// Deletes the dialog held so far and takes over the new one; null just clears the slot. The dialog
// passed in must not be the one already held.
void UvoMainWindow::replaceBatchDialog(UvoBatchCapture *dialog)
{
    delete d->batchDialog;
    d->batchDialog = dialog;
}

void UvoMainWindow::doubleClickFromBrowser(UvoEditInfo info, UVO::BrowserFileGenre genre)
{
    switch (int(genre)) {
    case UVO::Video:
    case UVO::AudioVideo:
    case UVO::Audio:
        if (d->viewer)
            viewerTakeBinClip(info);
        break;
    case UVO::Edl: {
        // The earlier dialog goes before the next is built, so at most one batch dialog is held at
        // a time.
        replaceBatchDialog(nullptr);
        const QString path = QString::fromStdString(info.path());
        UvoBatchCapture *dialog = makeBatchCapture(&path, nullptr);
        connect(dialog, &UvoBatchCapture::addItemToBin, d->bin, &UvoBrowser::addItemWithMap);
        d->batchDialog = dialog;
        // This returns at once, unlike handleBatchCapture, and the dialog stays in the record
        // until the next one replaces it.
        dialog->show();
        break;
    }
    default:
        break;
    }
}

void UvoMainWindow::handleBatchCapture(RynDataEdl *edl)
{
    replaceBatchDialog(nullptr);
    UvoBatchCapture *dialog = makeBatchCapture(nullptr, edl);
    connect(dialog, &UvoBatchCapture::addItemToBin, d->bin, &UvoBrowser::addItemWithMap);
    // Stored before exec() starts its own event loop, so batchDialog() finds the dialog while it
    // is open. Once it closes, it is deleted below.
    d->batchDialog = dialog;
    dialog->show();
    dialog->exec();
    replaceBatchDialog(nullptr);
}

QString UvoMainWindow::devicePanelProgram()
{
    // A path the user keeps in the suite's key file wins when it names a program.
    const QString keyFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zav/Zav.conf");
    const QString stored = QSettings(keyFile, QSettings::IniFormat).value(QStringLiteral("devicePanelPath")).toString();
    // A relative path would be resolved against the working folder, so it is refused. A stored
    // path that fails a test is passed over silently and the folder search follows.
    if (!stored.isEmpty() && QFileInfo(stored).isAbsolute() && isProgram(stored))
        return QFileInfo(stored).absoluteFilePath();
    for (const QString &folder : searchFolders(QStringLiteral("devicepanel"))) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("devicepanel"));
        if (isProgram(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

QString UvoMainWindow::helpFilePath(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    for (const QString &folder : searchFolders(QString())) {
        const QString candidate = QDir(folder).filePath(fileName);
        // The first folder holding a regular file of this name wins; a folder of the same name
        // does not count.
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

void UvoMainWindow::openExternalDevicePanel()
{
    const Hooks &h = hooks();
    // A running device panel is brought to the front instead of a second one.
    const char *pattern = "*Zav DevicePanel";
    // The hook, when set, fully replaces the desktop call, and its true result ends the launch
    // here.
    if (h.activateWindow ? h.activateWindow(pattern) : ZAVProcess::ActivateWindow(pattern))
        return;
    const QString program = devicePanelProgram();
    if (program.isEmpty()) {
        const QString text = tr("%1 is not installed.").arg(gAppStrings["menu_launch_zav_devicepanel"]);
        if (h.notice)
            h.notice(this, gAppStrings["app_name"], text);
        else
            QMessageBox::information(this, gAppStrings["app_name"], text, QMessageBox::Ok);
        return;
    }
    if (h.startProgram)
        h.startProgram(program);
    else
        QProcess::startDetached(program, QStringList());
}

// An absent file ends the call quietly, with no message. The path becomes a URL through
// fromLocalFile, which keeps spaces and signs such as # part of the file name.
void UvoMainWindow::openHelpFile(const QString &fileName)
{
    const QString path = helpFilePath(fileName);
    if (path.isEmpty())
        return;
    const QUrl url = QUrl::fromLocalFile(path);
    if (hooks().openUrl)
        hooks().openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void UvoMainWindow::openManual()
{
    openHelpFile(gAppStrings["menu_zav_manual_file"]);
}

void UvoMainWindow::openReleaseNotes()
{
    openHelpFile(gAppStrings["menu_zav_release_notes_file"]);
}

void UvoMainWindow::openSoftwareSite()
{
    const QUrl url(gAppStrings["menu_zav_software_site_url"]);
    if (hooks().openUrl)
        hooks().openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void UvoMainWindow::openAbout()
{
    UvoAbout about(this);
    about.exec();
}

void UvoMainWindow::openPreferences()
{
    UvoPreferencesLink::show(this);
}

// Type 0 concerns the scripting server, 2 the device, and 1, 3, 4 and 5 go to the viewer with
// their value. Other types are ignored.
void UvoMainWindow::preferenceChanged(int prefType, int val)
{
    switch (prefType) {
    case 0:
        // The switch is read back from the preferences; val plays no part here.
        if (UvoPreferencesLink::scriptingEnabled())
            restartScriptingServer();
        else
            stopScriptingServer();
        break;
    case 2:
        // The index stays the same, so force is needed to get past the early return in
        // changeDeviceTo when the device is held in the background.
        changeDeviceTo(m_deviceIndex, true);
        break;
    case 1:
    case 3:
    case 4:
    case 5:
        viewerPreference(prefType, val);
        break;
    default:
        break;
    }
}
