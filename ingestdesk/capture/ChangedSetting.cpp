/*
 * Writes a setting only when the stored value differs, comparing by text where the settings return
 * a plain value as a string.
 */
#include "ingestdesk/capture/ChangedSetting.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace {

// The types the settings file stores as their plain text.
bool storedAsText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

} // namespace

bool storeChangedSetting(QSettings &settings, const QString &key, const QVariant &value)
{
    if (value.isValid() && settings.contains(key)) {
        const QVariant stored = settings.value(key);
        // Equal types compare directly. A stored "5" equals the int 5 by its text; any other mix
        // of types counts as changed and is written.
        const bool same = stored.userType() == value.userType()
            ? stored == value
            : stored.userType() == QMetaType::QString && storedAsText(value) && stored.toString() == value.toString();
        if (same)
            return false;
    }
    settings.setValue(key, value);
    return true;
}
