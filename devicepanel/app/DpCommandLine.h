// The command line of devicepanel: "-m" simulation (and the end of the
// options), "-M" one window per device, "--oem" unsupported devices shown as
// themselves. Anything else is reported and ignored; the program always starts.
#pragma once

#include <QString>
#include <QStringList>

struct DpCommandLine
{
    bool simulation = false;
    bool multiWindow = false;
    bool oem = false;
    // The debug lines to write, in order (warnings, then the mode notes).
    QStringList messages;
};

// Examines the arguments after the program name.
DpCommandLine ParseDpCommandLine(const QStringList& arguments);
