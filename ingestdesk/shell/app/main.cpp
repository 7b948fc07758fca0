// The ingestdesk program: builds its objects in a fixed order (log client,
// application and style, string table, identity, splash, shared media
// objects, main window), runs the event loop and tears them down in reverse.
// Settings are Qt's native store: an INI file under ~/.config/Zav/.
#include "base/system/ZAVLog.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/shell/ShellMediaFormats.h"
#include "ingestdesk/shell/ShellResources.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "widgets/ZavApplication.h"
#include "widgets/ZavMessageLog.h"

#include <QPixmap>
#include <QSplashScreen>

#include <memory>

int main(int argc, char **argv)
{
    auto log = std::make_unique<ZAVLog>();
    auto app = std::make_unique<ZavApplication>(argc, argv, 3);
    ZavMessageLog::install(ZavMessageLog::kIngestdeskGroup);

    // Before the names are set: the storage folders are taken from the data
    // location as it reads at this moment.
    initAppStrings();
    QCoreApplication::setOrganizationName(gAppStrings["company_name"]);
    QCoreApplication::setOrganizationDomain(QStringLiteral("zav.example"));
    QCoreApplication::setApplicationName(gAppStrings["app_name"]);

    initShellResources();
    auto pixmap = std::make_unique<QPixmap>(QStringLiteral(":/resources/media/splash.png"));
    auto splash = std::make_unique<QSplashScreen>(*pixmap);
    splash->show();
    splash->showMessage(QObject::tr("Loaded codecs ..."), 0x85, Qt::white);
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    installMediaFileFormats();
    UvoDataSingleton::instance();

    // The window shows before the device is opened.
    auto window = std::make_unique<UvoMainWindow>(splash.get(), nullptr, UvoMainWindow::Startup::AfterFirstPaint);
    app->installEventFilter(window.get());
    window->show();
    splash->finish(window.get());

    const int result = app->exec();
    window.reset();
    splash.reset();
    pixmap.reset();
    app.reset();
    log.reset();
    return result;
}
