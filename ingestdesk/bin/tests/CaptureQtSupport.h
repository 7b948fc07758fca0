// Test support for the capture setup and batch capture: one QApplication
// per test program (offscreen), Qt settings in a fresh temporary folder, the
// framework's file parsers installed, and a card stand-in whose mode,
// formats and settings calls the tests control and record.
#pragma once

#include "media/devices/RynDevice.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/stills/StillFileFactories.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace capturetest {

// The program's application object: the one the test program made at start
// when there is one, else one made here.
inline QApplication *app()
{
    static QApplication *instance = [] {
        InstallMovieFileFactories();
        InstallStillFileFactories();
        if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
            return existing;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "ingestdesk_bin_tests";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

inline const std::string &tempFolder()
{
    static const std::string folder = [] {
        std::string base = std::string(ZAV_TEST_OUT) + "/capture_XXXXXX";
        char *made = mkdtemp(&base[0]);
        return std::string(made ? made : ZAV_TEST_OUT);
    }();
    return folder;
}

// Settings in this process's own folder, emptied.
inline void freshSettings()
{
    app();
    setenv("XDG_CONFIG_HOME", tempFolder().c_str(), 1);
    // Files the program keeps in its data folder (the help pages the
    // preferences write) stay in this process's folder too.
    setenv("XDG_DATA_HOME", (tempFolder() + "/data").c_str(), 1);
    QCoreApplication::setOrganizationName(QStringLiteral("ZavCaptureTest"));
    QCoreApplication::setApplicationName(QStringLiteral("bin-%1").arg(getpid()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(tempFolder()));
    QSettings settings;
    settings.clear();
    settings.sync();
}

inline void put(const QString &key, const QVariant &value)
{
    QSettings s;
    s.setValue(key, value);
    s.sync();
}

inline QVariant stored(const QString &key)
{
    QSettings s;
    return s.value(key);
}

// A card whose answers the test sets and whose settings calls it records.
class FakeDevice : public RynDevice {
public:
    int mode = 2;
    int videoFormat = 0;
    int defaultVideoFormat = 0;
    int pixelFormat = 0;
    int defaultPixelFormat = 2;
    bool cameraRaw = false;
    std::vector<std::string> calls;

    int GetMode() override { return mode; }
    int GetVideoFormat() override { return videoFormat; }
    int GetDefaultVideoFormat() override { return defaultVideoFormat; }
    int GetPixelFormat() override { return pixelFormat; }
    int GetDefaultPixelFormat() override { return defaultPixelFormat; }
    bool CanDoPixelFormat(int id) override { return id == 31 ? cameraRaw : true; }
    int SetVideoFormat(int index) override
    {
        calls.push_back("video " + std::to_string(index));
        return 0;
    }
    int SetPixelFormat(int id) override
    {
        calls.push_back("pixel " + std::to_string(id));
        return 0;
    }
    int SetRateMultiplier(uint32_t m) override
    {
        calls.push_back("rate " + std::to_string(m));
        return 0;
    }
    int ConfigureChannel(uint8_t force) override
    {
        calls.push_back("configure " + std::to_string(force));
        return 0;
    }
};

}  // namespace capturetest
