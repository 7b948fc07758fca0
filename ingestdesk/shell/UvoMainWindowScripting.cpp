// The main window's side of the scripting server: the reply helpers the
// commands share, and the start, stop and command entry the server hooks
// into. Until the server is part of the build these accept nothing: no port
// is opened and a command gets no reply.
#include "ingestdesk/shell/UvoMainWindow.h"

QString UvoMainWindow::jsonBoolReply(bool value)
{
    return QStringLiteral("{\"value\": %1}").arg(value ? QStringLiteral("true") : QStringLiteral("false"));
}

QString UvoMainWindow::jsonIntReply(int value)
{
    return QStringLiteral("{\"value\": %1}").arg(value, 0, 10);
}

bool UvoMainWindow::scriptArgumentBool(const QString &text)
{
    if (text.toLower() == QLatin1String("false"))
        return false;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return !(ok && number == 0);
}

void UvoMainWindow::restartScriptingServer()
{
}

void UvoMainWindow::stopScriptingServer()
{
}

void UvoMainWindow::serverCommand(void *conn, QString group, QString method, QString params)
{
    Q_UNUSED(conn);
    Q_UNUSED(group);
    Q_UNUSED(method);
    Q_UNUSED(params);
}
