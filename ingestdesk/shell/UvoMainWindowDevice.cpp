// The main window's choice of device: the Device menu, the names it shows,
// and giving the device up while the application is in the background so
// that another program may use it (unless the user asked to hold it, or a
// capture runs), taking it back when the application is active again.
#include "ingestdesk/shell/UvoMainWindow.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/shell/UvoMainWindowPrivate.h"
#include "media/devices/RynDeviceFactory.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "widgets/ZavMenu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>

// The replacement is case-sensitive: "SERIX" changes wherever it occurs in the scanner's display
// name, "Serix" does not.
QString UvoMainWindow::deviceDisplayNameFor(const QString &boardName)
{
    QString name = QString::fromStdString(CVRDDeviceScanner::DisplayName(boardName.toStdString()));
    name.replace(QStringLiteral("SERIX"), QStringLiteral("TOLVAN"), Qt::CaseSensitive);
    return name;
}

QString UvoMainWindow::deviceDisplayName(int boardIndex)
{
    // Negative means no device and must stop here, since the cast to unsigned below would turn -1
    // into a huge index.
    if (boardIndex < 0)
        return QString();
    char name[64];
    RynDeviceFactory::GetDeviceName(name, sizeof name, unsigned(boardIndex));
    return deviceDisplayNameFor(QString::fromUtf8(name));
}

void UvoMainWindow::updateDeviceTitle(const QString &deviceName)
{
    // Both values go in with one arg() call, so a percent sign and digit in a device name are not
    // taken for a placeholder.
    setWindowTitle(QStringLiteral("%1 - %2").arg(deviceName, gAppStrings["full_app_name"]));
}

void UvoMainWindow::deviceMenuChanged()
{
    // A sender that is not an action gives null, which selectDeviceAction reads as "no device".
    selectDeviceAction(qobject_cast<QAction *>(sender()));
}

void UvoMainWindow::selectDeviceAction(QAction *action)
{
    if (!d->deviceMenu)
        return;
    if (!action) {
        // No action stands for the menu's last item, "no device".
        changeDeviceTo(-1, true);
        return;
    }
    const int index = action->data().toInt();
    // Old checks are cleared first, or the previous device would stay marked beside the new one.
    d->deviceMenu->setAllChecked(false);
    d->deviceMenu->checkItemsWithData(action->data(), true, false);
    updateDeviceTitle(action->text());
    changeDeviceTo(index, true);
}

// An unforced call returns while the device is held or a capture runs, leaving m_deviceIndex as it
// was. Menu choices are forced and go through.
void UvoMainWindow::changeDeviceTo(int index, bool force)
{
    if ((UvoPreferences::holdDeviceInBackground() || UvoDataSingleton::isCapturing()) && !force)
        return;
    viewerChangeDevice(index);
    m_deviceIndex = index;
    // A real device rearms the notice: the sequence -1, -1, 0, -1 shows it at the first and the
    // last call only.
    if (index >= 0) {
        d->noDeviceNoticeShown = false;
        return;
    }
    if (d->noDeviceNoticeShown)
        return;
    // Set before the box opens, because the box runs its own event loop, in which an activation
    // event can call this method again with -1.
    d->noDeviceNoticeShown = true;
    const QString text = tr("No Zav Device has been detected.\n\nMany functions will be disabled. Check that your Zav "
                            "Device is properly connected, and the latest Zav driver software is installed.\n\nAlso, "
                            "make sure your device is not in use by another application.");
    if (hooks().notice)
        hooks().notice(QApplication::activeWindow(), gAppStrings["app_name"], text);
    else
        QMessageBox::information(QApplication::activeWindow(), gAppStrings["app_name"], text, QMessageBox::Ok);
}

void UvoMainWindow::releaseViewerDevice()
{
    viewerReleaseDevice();
}

bool UvoMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Releasing leaves m_deviceIndex untouched, which is how the activation branch knows which
    // device to take back.
    if (event->type() == QEvent::ApplicationDeactivate) {
        if (!UvoPreferences::holdDeviceInBackground() && !UvoDataSingleton::isCapturing())
            viewerReleaseDevice();
    } else if (event->type() == QEvent::ApplicationActivate) {
        changeDeviceTo(m_deviceIndex, false);
    }
    Q_UNUSED(watched);
    // False lets the event travel on to its receiver; this filter only watches.
    return false;
}

void UvoMainWindow::attemptToAcquireDevice(int index)
{
    changeDeviceTo(index, false);
}

// The index is ignored: the viewer gives up whatever device it has, under the same conditions as
// when the application goes to the background.
void UvoMainWindow::attemptToReleaseDevice(int)
{
    if (!UvoPreferences::holdDeviceInBackground() && !UvoDataSingleton::isCapturing())
        viewerReleaseDevice();
}
