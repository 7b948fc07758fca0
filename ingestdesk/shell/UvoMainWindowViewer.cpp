// The main window's side of the viewer: creating it on the chosen device and
// mode, wiring it to the bin and the clip-name field, and handing it device
// changes, bin clips and preference changes, in one file.
#include "ingestdesk/shell/UvoMainWindow.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/capture/UvoBatchCapture.h"
#include "ingestdesk/shell/UvoMainWindowPrivate.h"
#include "widgets/ZavSegmentControl.h"

#include <QLineEdit>
#include <QWidget>

#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoViewer.h"

// The bin, the mode control and the clip-name field must exist before this runs, since the viewer
// is handed the first two and the connections use the bin and the field.
void UvoMainWindow::createViewer(int deviceIndex, QWidget *parent)
{
    // A window that shows first leaves the viewer's hidden pages until then.
    const UvoModeSettings::Pages pages =
        d->deviceAfterFirstPaint ? UvoModeSettings::Pages::ShownFirst : UvoModeSettings::Pages::All;
    d->viewer = new UvoViewer(parent, Qt::WindowFlags(), d->bin, d->modeControl, deviceIndex, m_viewerMode, pages);
    // Traffic runs both ways: the bin tells the viewer of removed items, while the viewer drives
    // the bin's selection and hands it newly logged clips.
    connect(d->bin, &UvoBrowser::itemRemoved, d->viewer, &UvoViewer::itemRemovedFromBin);
    connect(d->viewer, &UvoViewer::changedClipName, d->clipName, &QLineEdit::setText);
    connect(d->viewer, &UvoViewer::changedModeTargetClip, d->bin, &UvoBrowser::matchSelection);
    connect(d->viewer, &UvoViewer::newLoggedClip, d->bin, &UvoBrowser::handleLoggedClip);
    connect(this, &UvoMainWindow::setViewerSettingsVisible, d->viewer, &UvoViewer::setViewerSettingsVisible);
}

QWidget *UvoMainWindow::viewerWidget() const
{
    return d->viewer;
}

// Falls back to the mode meant for the start when there is no viewer, where viewerModeForWorkspace
// answers -1 instead.
int UvoMainWindow::viewerCurrentMode() const
{
    return d->viewer ? d->viewer->mode() : m_viewerMode;
}

// Without a viewer the request is dropped; m_viewerMode is not changed either way.
void UvoMainWindow::setViewerCurrentMode(int mode)
{
    if (d->viewer)
        d->viewer->setMode(mode);
}

bool UvoMainWindow::viewerSettingsShown() const
{
    return d->viewer && d->viewer->viewerSettingsVisible();
}

// The caller must have checked that a viewer exists, as doubleClickFromBrowser does; there is no
// test here.
void UvoMainWindow::viewerTakeBinClip(const UvoEditInfo &info)
{
    d->viewer->activateForBinClip();
    d->viewer->changedEditInfo(info);
}

// Does nothing without a viewer, yet changeDeviceTo still records the index.
void UvoMainWindow::viewerChangeDevice(int index)
{
    if (d->viewer)
        d->viewer->changeDeviceTo(index);
}

void UvoMainWindow::viewerReleaseDevice()
{
    if (d->viewer)
        d->viewer->releaseDevice(0);
}

// Type 1 passes its number through unchanged; 3, 4 and 5 are switches, where 0 is off and any
// other value is on.
void UvoMainWindow::viewerPreference(int prefType, int val)
{
    if (!d->viewer)
        return;
    switch (prefType) {
    case 1: d->viewer->setPreviewRate(val); break;
    case 3: d->viewer->enableCC(val != 0); break;
    case 4: d->viewer->enableDesktopDisplay(val != 0); break;
    case 5: d->viewer->enableDesktopDisplayCC(val != 0); break;
    default: break;
    }
}

int UvoMainWindow::viewerModeForWorkspace() const
{
    return d->viewer ? d->viewer->mode() : -1;
}

void UvoMainWindow::deleteViewer()
{
    delete d->viewer;
    // The other methods test this pointer to learn whether there is a viewer, so it must not
    // outlive the object.
    d->viewer = nullptr;
}

// A path, when given, wins over the list. The dialog gets a null state when there is no viewer,
// and the caller stores the result in the record, which replaceBatchDialog later deletes.
UvoBatchCapture *UvoMainWindow::makeBatchCapture(const QString *path, RynDataEdl *edl)
{
    RynLib *state = d->viewer ? d->viewer->viewerState() : nullptr;
    return path ? new UvoBatchCapture(*path, this, state) : new UvoBatchCapture(edl, this, state);
}

