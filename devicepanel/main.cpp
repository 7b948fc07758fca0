// devicepanel: configures one video I/O device at a time (or, with "-M", one
// window per device) on the simulated board.
#include <QDebug>
#include <QStringList>

#include <memory>

#include "devicepanel/app/DeviceDetector.h"
#include "devicepanel/app/DpAppFlags.h"
#include "devicepanel/app/DpCommandLine.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/window/MainWindow.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "widgets/ZavApplication.h"
#include "widgets/ZavMessageLog.h"

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const DpCommandLine line = ParseDpCommandLine(arguments);
    SetDpSimulationMode(line.simulation);
    SetDpMultiWindowMode(line.multiWindow);
    SetOemOption(line.oem);

    // The boards of this platform are the simulated ones; their models come from the SDK.
    VRDInstallSimBoardModels();
    int code = 0;
    {
        ZavApplication app(argc, argv, 3);
        ZavMessageLog::install(ZavMessageLog::kDevicepanelGroup);
        app.setStyleSheet(app.styleSheet() +
                          QStringLiteral("QGroupBox {background: rgb(38,38,38); margin: 17px 0px 0px 0px;}") +
                          QStringLiteral("QStackedWidget {border-image: none; background-color: transparent;}"));
        QCoreApplication::setOrganizationName(QStringLiteral("Zav"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("zav.example"));
        QCoreApplication::setApplicationName(QStringLiteral("Device Panel"));
        for (const QString& message : line.messages)
            qDebug().noquote() << message;

        std::unique_ptr<MainWindow> window;
        if (line.multiWindow) {
            CreateDeviceDetector();
            // Quitting from any window ends the program even though the
            // detector keeps running.
            app.setQuitOnLastWindowClosed(true);
        } else {
            // The window shows before its panes are built.
            window.reset(new MainWindow(-1, nullptr, Qt::WindowFlags(), MainWindow::Startup::AfterFirstPaint));
            window->show();
        }
        code = app.exec();
        DeleteDeviceDetector();
    }
    return code;
}
