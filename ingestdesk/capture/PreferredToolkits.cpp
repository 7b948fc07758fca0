// Preferred codec toolkits and their hand-over to a clip's record.
#include "ingestdesk/capture/PreferredToolkits.h"

#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "media/core/RynBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataClip.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStringList>

namespace {

// Toolkit preferences are stored under one key for each module, and the module's name is found
// again by cutting this prefix off the key. Configuring a clip first gathers the module names from
// all settings keys, then looks up each toolkit and writes the pairs as numbered rows into the
// clip's record.
const char kToolkitPrefix[] = "prefs/preferred_toolkit_for_";

QMutex& configureMutex()
{
    static QMutex mutex;
    return mutex;
}

}  // namespace

QString preferredToolkitKey(const QString& moduleName)
{
    return QString::fromLatin1(kToolkitPrefix) + moduleName;
}

QString preferredCodecKey(uint32_t fourcc)
{
    // Zero-filled, with room for four characters and a terminator.
    char text[8] = {};
    RynFourcc::ToText(fourcc, text, sizeof text);
    return QStringLiteral("prefs/preferred_codec_for_%1").arg(QString::fromLatin1(text));
}

QString preferredToolkitFor(const QString& moduleName)
{
    QSettings settings;
    return settings.value(preferredToolkitKey(moduleName), QString()).toString();
}

void configureClipFromPreferences(RynBase* clipNode)
{
    if (!clipNode)
        return;
    // Held until the function returns, so the Query, the changes and the Set of one thread cannot
    // mix with those of another that comes through here.
    QMutexLocker lock(&configureMutex());
    QStringList modules;
    {
        QSettings settings;
        for (const QString& key : settings.allKeys()) {
            if (key.contains(QLatin1String(kToolkitPrefix))) {
                // What remains is the module name: "prefs/preferred_toolkit_for_abc" gives "abc",
                // from which preferredToolkitFor builds the same key again.
                QString module = key;
                module.remove(QLatin1String(kToolkitPrefix));
                modules.append(module);
            }
        }
    }
    RynDataClip clip;
    clipNode->Query(&clip);
    clip.SetType64(RynDataClip::kAncillaryUsed, UvoPreferences::enableClosedCaptioning() ? 1 : 0);
    clip.SetType64(RynDataClip::kPreferenceRows, 0);
    for (int i = 0; i < modules.size(); ++i) {
        RynPath toolkit;
        assignRynPathFromQString(preferredToolkitFor(modules[i]), &toolkit);
        RynPath module;
        assignRynPathFromQString(modules[i], &module);
        // Toolkit and module belong together only through the shared row number, so both calls
        // must use the same i.
        clip.SetTypePathN(RynDataClip::kPreferredParser, &toolkit, static_cast<unsigned>(i));
        clip.SetTypePathN(RynDataClip::kPreferredExtension, &module, static_cast<unsigned>(i));
    }
    clipNode->Set(&clip);
}

void forwardConfigureClipFromPreferences(RynBase* clipNode)
{
    configureClipFromPreferences(clipNode);
}
