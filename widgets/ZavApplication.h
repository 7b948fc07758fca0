// The application object of the three programs: starts Qt with the shared
// style, its standard palette and the colour-substituted style sheet.
#pragma once

#include <QApplication>

class ZavApplication : public QApplication
{
    Q_OBJECT
public:
    // kind: the style kind (ZavStyle::Kind); the programs pass 3 (slate).
    ZavApplication(int &argc, char **argv, int kind);
    ~ZavApplication() override;

    // Whether fontconfig's configuration was loaded by the thread started
    // before the application object (false when no thread could be had).
    static bool fontConfigurationLoadedAside();
};
