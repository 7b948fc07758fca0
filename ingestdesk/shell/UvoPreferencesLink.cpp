// The main window's calls into the preferences dialog: the dialog is one per
// process and goes with its parent, so its visibility is read through a
// guarded pointer instead of asking for the dialog (which would build one).
#include "ingestdesk/shell/UvoPreferencesLink.h"

#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/processing/codecs/RynPack.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget> &dialogSeen()
{
    static QPointer<QWidget> dialog;
    return dialog;
}

QWidget *dialog(QWidget *parent)
{
    UvoPreferences *box = UvoPreferences::instance(parent);
    dialogSeen() = box;
    return box;
}

} // namespace

namespace UvoPreferencesLink {

void applyPreferredCodecs()
{
    // The choices go to the shared codec collection of the data singleton.
    UvoPreferences::setCodecPackNode(UvoDataSingleton::instance()->pack());
    UvoPreferences::applyPreferredCodecs();
}

void createHidden(QWidget *mainWindow)
{
    dialog(mainWindow)->setVisible(false);
}

void show(QWidget *mainWindow)
{
    dialog(mainWindow)->show();
}

bool isVisible()
{
    return dialogSeen() && dialogSeen()->isVisible();
}

bool scriptingEnabled()
{
    return UvoPreferences::scriptingEnabled();
}

int scriptingPort()
{
    return UvoPreferences::scriptingPort();
}

} // namespace UvoPreferencesLink
