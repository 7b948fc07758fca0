// The shell tests' application object and per-test boards and settings.
#include "ShellTestApp.h"

#include "base/tests/support/ProcessTag.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ShellTest {

namespace {
// Gives the test program one private temporary folder and one QApplication, then resets the shared
// state around each test. ensureApp points the environment into the folder before it creates the
// application, because Qt picks its platform at that moment. ShellFixture::SetUp builds on that
// with fresh board names, empty settings and recording hooks, and TearDown takes back the hooks
// and boards. The folder is a function-local static, so it lasts until the program exits.
QTemporaryDir *folder()
{
    static QTemporaryDir dir;
    return &dir;
}
} // namespace

QString tempRoot()
{
    return folder()->path();
}

void ensureApp()
{
    static QApplication *app = nullptr;
    if (app)
        return;
    const QByteArray base = folder()->path().toLocal8Bit();
    // Offscreen, except in the screenshot test's child under Xvfb.
    if (qEnvironmentVariableIsEmpty("ZAV_SCREENSHOT_CHILD"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", base + "/config");
    qputenv("XDG_DATA_HOME", base + "/data");
    qputenv("XDG_RUNTIME_DIR", base + "/runtime");
    QDir().mkpath(folder()->path() + "/runtime");
    // Qt expects the runtime directory to be accessible to its owner alone and warns about other
    // permissions.
    QFile::setPermissions(folder()->path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ZAV_USER_DATA_DIR", base + "/user");
    qputenv("ZAV_COMMON_DATA_DIR", base + "/common");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "ingestdesk_shell_tests";
    static char *argv[] = {name, nullptr};
    // Another suite of this program may have made the application already.
    app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        app = new QApplication(argc, argv);
    // The program's own order: the table first, then the identity.
    initAppStrings();
    // A default-constructed QSettings finds its file by these names, so they must be set before
    // SetUp clears the settings.
    QCoreApplication::setOrganizationName(gAppStrings["company_name"]);
    QCoreApplication::setApplicationName(gAppStrings["app_name"]);
    registerUvoEditInfo();
}

void ShellFixture::SetUp()
{
    ensureApp();
    const std::string tag = zavtest::NextTestTag();
    setenv("ZAV_SIMBOARD_PREFIX", ("zavshelltest." + tag + ".").c_str(), 1);
    shmPrefix_ = "zavshelltest" + tag;
    setenv("ZAV_SHM_PREFIX", shmPrefix_.c_str(), 1);
    setenv("ZAV_SIMBOARD_CONFIG", boards().c_str(), 1);
    VRDInstallSimBoardModels();

    QSettings settings;
    settings.clear();
    settings.sync();
    UvoPreferences::dropCaches();
    // A new window restores itself from this file, so one left by an earlier test would change its
    // size and mode.
    QFile::remove(UvoMainWindow::workspacePath());

    // The hooks are shared by the whole program and capture this fixture. They read its members
    // when called, so a test can change an answer after SetUp.
    UvoMainWindow::Hooks &h = UvoMainWindow::hooks();
    h.shiftHeld = [this] { return shiftHeld; };
    h.confirmClearSettings = [this](QWidget *) {
        ++confirmAsked;
        return confirmClear;
    };
    h.notice = [this](QWidget *, const QString &, const QString &text) { notices << text; };
    h.openUrl = [this](const QUrl &url) {
        opened << url.toString();
        return true;
    };
    h.startProgram = [this](const QString &program) {
        started << program;
        return true;
    };
    h.activateWindow = [this](const char *title) {
        activated << QString::fromLatin1(title);
        return activateAnswer;
    };
}

void ShellFixture::TearDown()
{
    // Must happen before the fixture is destroyed, or the hooks would point to a dead object.
    UvoMainWindow::hooks() = UvoMainWindow::Hooks();
    ZAVSimBoardRegistry::DestroyAll();
    unsetenv("ZAV_SIMBOARD_CONFIG");
    if (DIR *d = opendir("/dev/shm")) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            // The dot ends the tag: with tag 7, "zavshelltest7." doesn't match another test's
            // "zavshelltest71." objects.
            if (name.compare(0, shmPrefix_.size() + 1, shmPrefix_ + ".") == 0)
                shm_unlink(("/" + name).c_str());
        }
        closedir(d);
    }
}

} // namespace ShellTest

// Qt's offscreen platform plug-in and fontconfig keep a few small objects
// until exit on purpose; they are not leaks of ours.
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
