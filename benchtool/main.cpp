// benchtool: measures how fast a disk writes and reads video frames and how
// fast a device moves frames over DMA, in one window.
#include "benchtool/gui/MainWindow.h"

#include "widgets/ZavApplication.h"
#include "widgets/ZavMessageLog.h"

#include "sdk/src/VRDSimBoardModels.h"

int main(int argc, char **argv)
{
    // Boards are the simulated ones of this platform; their models come from the SDK.
    VRDInstallSimBoardModels();
    ZavApplication app(argc, argv, 3);
    ZavMessageLog::install(ZavMessageLog::kBenchtoolGroup);
    app.setStyleSheet(app.styleSheet() +
                      QStringLiteral("QGroupBox {background: rgb(38,38,38); margin: 17px 0px 0px 0px;}") +
                      QStringLiteral("QStackedWidget {border-image: none; background-color: transparent;}"));
    QCoreApplication::setOrganizationName(QStringLiteral("zav"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zav.example"));
    QCoreApplication::setApplicationName(QStringLiteral("ZAV Bench Tool"));
    int code = 0;
    {
        // The window shows before its other pages are built.
        MainWindow window(true, true, nullptr, MainWindow::Startup::AfterFirstPaint);
        window.show();
        code = app.exec();
    }
    return code;
}
