// Writing a setting only when it differs from the stored one. Each write of
// the settings file takes a lock file and replaces the file, both synced to
// disk: the capture setup and the viewer write back the choices they have
// just restored while the main window is built, and so kept its first paint
// waiting on the disk for nothing (tens of milliseconds on a busy disk).
#pragma once

class QSettings;
class QString;
class QVariant;

// Sets key to value unless the settings already hold that value (as the
// settings file gives it back: numbers and flags read as their text).
// Returns whether it wrote.
bool storeChangedSetting(QSettings &settings, const QString &key, const QVariant &value);
