// Helpers of the benchtool tests (see BenchTestSupport.h).
#include "BenchTestSupport.h"

#include "benchtool/core/BenchTypes.h"
#include "benchtool/core/TestConfig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace benchtest {

namespace {

// Runs before main: QSettings and QStandardPaths read these when first used.
const bool kEnvironment = [] {
    // The process ID in the folder name keeps test processes that run side by side out of each
    // other's settings.
    const std::string root = std::string(ZAV_TEST_OUT) + "/env." + std::to_string(getpid());
    const std::string config = root + "/config", data = root + "/data";
    std::system(("mkdir -p '" + config + "' '" + data + "'").c_str());
    // The last argument of 1 replaces values inherited from the shell, so a run cannot fall back
    // to the user's own folders. The platform name below passes 0 instead and so keeps a choice
    // made outside.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("ZAV_USER_DATA_DIR", (data + "/Zav").c_str(), 1);
    // The window tests need a widget application; offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

} // namespace

void ensureApp()
{
    (void)kEnvironment;
    // QApplication keeps referring to argc and argv for its whole life, so they are static rather
    // than locals that end with this call.
    static int argc = 1;
    static char name[] = "benchtool_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("zav"));
        QCoreApplication::setApplicationName(QStringLiteral("ZAV Bench Tool"));
        registerBenchMetaTypes();
    }
}

void resetConfig()
{
    // The application object and its names must exist before TestConfig::instance() is reached.
    ensureApp();
    TestConfig *c = TestConfig::instance();
    c->diskDrive.clear();
    c->codec = QStringLiteral("yuv10b");
    c->driveResolution = QStringLiteral("hd1080i");
    c->diskSize = 2;
    c->deviceResolution = QStringLiteral("hd1080i");
    c->pixelFmt = 1;
    c->unbuffered = true;
    c->runMode = false;
    c->filePerFrame = false;
}

std::string makeTempDir(const char *stem)
{
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string of its own.
    std::string tmpl = std::string(ZAV_TEST_OUT) + "/" + stem + "XXXXXX";
    if (!mkdtemp(tmpl.data()))
        ADD_FAILURE() << "mkdtemp failed";
    return tmpl;
}

bool processUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // handling an event, even with a timeout of 0.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps the wait from
        // taking a whole processor core.
        usleep(1000);
    }
    return true;
}

} // namespace benchtest
