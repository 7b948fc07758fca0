// Parses the command line into the three modes and the lines to report.
#include "devicepanel/app/DpCommandLine.h"

DpCommandLine ParseDpCommandLine(const QStringList& arguments)
{
    DpCommandLine line;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("-m")) {
            line.simulation = true;
            break; // options after it are neither applied nor reported
        }
        if (arg == QLatin1String("-M"))
            line.multiWindow = true;
        else if (arg == QLatin1String("--oem"))
            line.oem = true;
        else if (arg.startsWith(QLatin1Char('-')))
            line.messages << QStringLiteral("### WARNING:  Invalid command line option \"%1\" -- ignored").arg(arg);
        else
            line.messages << QStringLiteral("### WARNING:  Option \"%1\" did not start with '-' -- ignored").arg(arg);
    }
    if (line.simulation && line.multiWindow) {
        // Simulated devices have no detector to open their windows: simulation
        // shows its devices in the one window of the normal mode.
        line.multiWindow = false;
        line.messages << QStringLiteral("### WARNING:  \"-M\" is not available with \"-m\" -- one window opens");
    }
    if (line.simulation)
        line.messages << QStringLiteral("### NOTE:  Phoney hardware mode");
    if (line.oem)
        line.messages << QStringLiteral("### NOTE:  Will show OEM devices");
    if (line.multiWindow)
        line.messages << QStringLiteral("### NOTE:  Multi-window mode");
    return line;
}
