// Test support for the preferences: an offscreen application object for the
// dialog tests, fresh settings in a temporary folder, and a direct
// settings writer that bypasses the code under test.
#pragma once

#include "CaptureTestSettings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "widgets/ZavApplication.h"

#include <QApplication>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cstdlib>

namespace prefstest {

// One application object for the process (each test runs in its own), with
// the programs' own style so screenshots look like the application.
inline QApplication* app()
{
    static QApplication* instance = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "ingestdesk_capture_tests";
        static char* argv[] = {name, nullptr};
        return new ZavApplication(argc, argv, 3);
    }();
    return instance;
}

inline void fresh()
{
    capturetest::freshSettings();
    UvoPreferences::dropCaches();
}

inline void put(const QString& key, const QVariant& value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    UvoPreferences::dropCaches();
}

inline QVariant stored(const QString& key)
{
    QSettings settings;
    return settings.value(key);
}

inline bool has(const QString& key)
{
    QSettings settings;
    return settings.contains(key);
}

}  // namespace prefstest
