// The ingestdesk program: builds its objects in a fixed order (log client,
// application and style, string table, identity, splash, shared media
// objects, main window), runs the event loop and tears them down in reverse.
// Settings are Qt's native store: an INI file under ~/.config/Zav/.
//
// SIGTERM, SIGHUP and SIGINT end it as a quit does (the take finished, exit
// status 0); an exit() from a library while it runs (the X display gone)
// finishes the takes before the process ends (ShellTermination).
#include "base/system/ZAVLog.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/shell/ShellMediaFormats.h"
#include "ingestdesk/shell/ShellResources.h"
#include "ingestdesk/shell/ShellTermination.h"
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
    // A signal that comes before the window exists ends the start.
    auto termination = std::make_unique<ShellTermination>();
    UvoMainWindow *running = nullptr;
    int signalledEarly = 0;
    QObject::connect(termination.get(), &ShellTermination::received, [&running, &signalledEarly](int number) {
        if (running)
            running->endOnSignal(number);
        else if (!signalledEarly)
            signalledEarly = number;
    });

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

    ShellTermination::finishBeforeExit();
    running = window.get();
    int result = 0;
    if (signalledEarly)
        qCInfo(zavRecord).noquote() << ShellTermination::signalName(signalledEarly) << "received while starting: ending";
    else
        result = app->exec();
    running = nullptr;
    window.reset();
    splash.reset();
    pixmap.reset();
    termination.reset();
    app.reset();
    log.reset();
    return result;
}
