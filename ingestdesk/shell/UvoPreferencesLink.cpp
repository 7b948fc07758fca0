// The main window's calls into the preferences dialog. The dialog class also
// carries the static getters the lower layers read; where a build of it has
// no dialog yet, these calls fall back to reading the stored values and the
// window runs without a preferences box.
#include "ingestdesk/shell/UvoPreferencesLink.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/processing/codecs/RynPack.h"

#include <QSettings>
#include <QWidget>

#include <type_traits>

namespace {

template <typename P, typename = void>
struct HasDialog : std::false_type {};
template <typename P>
struct HasDialog<P, std::void_t<decltype(P::instance(static_cast<QWidget *>(nullptr))->setVisible(false))>>
    : std::true_type {};

template <typename P, typename = void>
struct HasCodecApply : std::false_type {};
template <typename P>
struct HasCodecApply<P, std::void_t<decltype(P::applyPreferredCodecs())>> : std::true_type {};

template <typename P, typename = void>
struct HasPackNode : std::false_type {};
template <typename P>
struct HasPackNode<P, std::void_t<decltype(P::setCodecPackNode(nullptr))>> : std::true_type {};

template <typename P, typename = void>
struct HasScriptingGetters : std::false_type {};
template <typename P>
struct HasScriptingGetters<P, std::void_t<decltype(P::scriptingEnabled()), decltype(P::scriptingPort())>>
    : std::true_type {};

// Set once the dialog exists, so that asking whether it is shown never builds it.
bool gDialogBuilt = false;

template <typename P>
QWidget *dialog(QWidget *parent)
{
    if constexpr (HasDialog<P>::value) {
        gDialogBuilt = true;
        return P::instance(parent);
    } else {
        (void)parent;
        return nullptr;
    }
}

// The choices go to the shared codec collection of the data singleton.
template <typename P>
void applyCodecs()
{
    if constexpr (HasPackNode<P>::value)
        P::setCodecPackNode(UvoDataSingleton::instance()->pack());
    if constexpr (HasCodecApply<P>::value)
        P::applyPreferredCodecs();
}

template <typename P>
bool enabled()
{
    if constexpr (HasScriptingGetters<P>::value)
        return P::scriptingEnabled();
    else
        return QSettings().value(gAppStrings["prefs_scripting_enable_key"], 0).toInt() != 0;
}

template <typename P>
int port()
{
    if constexpr (HasScriptingGetters<P>::value)
        return P::scriptingPort();
    else
        return QSettings().value(gAppStrings["prefs_scripting_port_key"], QStringLiteral("8080")).toString().toInt();
}

} // namespace

namespace UvoPreferencesLink {

void applyPreferredCodecs()
{
    applyCodecs<UvoPreferences>();
}

void createHidden(QWidget *mainWindow)
{
    if (QWidget *box = dialog<UvoPreferences>(mainWindow))
        box->setVisible(false);
}

void show(QWidget *mainWindow)
{
    if (QWidget *box = dialog<UvoPreferences>(mainWindow))
        box->show();
}

bool isVisible()
{
    if (!gDialogBuilt)
        return false;
    QWidget *box = dialog<UvoPreferences>(nullptr);
    return box && box->isVisible();
}

bool scriptingEnabled()
{
    return enabled<UvoPreferences>();
}

int scriptingPort()
{
    return port<UvoPreferences>();
}

} // namespace UvoPreferencesLink
