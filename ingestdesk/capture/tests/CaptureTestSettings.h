// Test support: every test program keeps its Qt settings in a fresh
// temporary folder, never in the user's own configuration.
#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace capturetest {

// A temporary folder made once per process (removed by the build's clean).
inline const std::string& settingsFolder()
{
    static const std::string folder = [] {
        std::string base = std::string(ZAV_TEST_OUT) + "/settings_XXXXXX";
        char* made = mkdtemp(&base[0]);
        return std::string(made ? made : ZAV_TEST_OUT);
    }();
    return folder;
}

// Points the settings at the temporary folder and empties them.
inline void freshSettings()
{
    setenv("XDG_CONFIG_HOME", settingsFolder().c_str(), 1);
    // Files the program keeps in its data folder (the help pages the
    // preferences write) stay in this process's folder too.
    setenv("XDG_DATA_HOME", (settingsFolder() + "/data").c_str(), 1);
    QCoreApplication::setOrganizationName(QStringLiteral("ZavCaptureTest"));
    QCoreApplication::setApplicationName(QStringLiteral("capture-%1").arg(getpid()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsFolder()));
    QSettings settings;
    settings.clear();
    settings.sync();
}

}  // namespace capturetest
