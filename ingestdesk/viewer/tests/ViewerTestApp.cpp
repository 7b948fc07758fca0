// The viewer tests' application object: offscreen platform, settings and
// data folders inside a temporary folder, the viewer's value types registered.
#include "ViewerTestApp.h"
#include "ViewerWidgetsTestApp.h"

#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "ingestdesk/viewer/AudioMeterData.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace ViewerTest {

namespace {
QTemporaryDir *folder()
{
    static QTemporaryDir dir;
    return &dir;
}
} // namespace

void ensureApp()
{
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        const QByteArray base = folder()->path().toLocal8Bit();
        qputenv("XDG_CONFIG_HOME", base + "/config");
        qputenv("XDG_DATA_HOME", base + "/data");
        qputenv("ZAV_USER_DATA_DIR", base + "/user");
        qputenv("ZAV_COMMON_DATA_DIR", base + "/common");
        // One application object for the whole program, shared with the
        // viewer widget tests.
        ViewerWidgetsTest::ensureApp();
        QCoreApplication::setOrganizationName(QStringLiteral("ZavViewerTests"));
        QCoreApplication::setApplicationName(QStringLiteral("viewer"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder()->path() + "/settings");
        registerUvoEditInfo();
        registerAudioMeterData();
    }
    QSettings().clear();
    UvoPreferences::dropCaches();
}

QString outputFolder()
{
    const QByteArray out = qgetenv("ZAV_TEST_OUT");
    const QString path = out.isEmpty() ? folder()->path() + "/out" : QString::fromLocal8Bit(out);
    QDir().mkpath(path);
    return path;
}

} // namespace ViewerTest

