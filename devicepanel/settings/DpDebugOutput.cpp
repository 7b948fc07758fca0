// Writes one diagnostic line to the program's debug output (the debug ring,
// through Qt's message handler); errors and warnings also reach standard
// error there.
#include "devicepanel/settings/DpDebugOutput.h"

#include <QByteArray>
#include <QDebug>

#include <cstdarg>
#include <cstdio>

void DpDebugOutput(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    QByteArray text(line);
    while (text.endsWith('\n'))
        text.chop(1);
    if (text.startsWith("## ERROR") || text.startsWith("## WARNING") || text.startsWith("### WARNING"))
        qWarning().noquote() << text;
    else
        qDebug().noquote() << text;
}
