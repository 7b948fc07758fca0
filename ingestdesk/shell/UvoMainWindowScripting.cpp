// The main window's side of the scripting server: the reply helpers the
// commands share, and the start, stop and command entry the server hooks
// into. The server (script/) runs on this, the GUI, thread and hands each
// command to serverCommand directly, so no thread ever waits for another.
#include "ingestdesk/shell/UvoMainWindow.h"

#include "ingestdesk/shell/script/ScriptCommands.h"
#include "ingestdesk/shell/script/ScriptReplies.h"
#include "ingestdesk/shell/script/ScriptServer.h"
#include "ingestdesk/shell/script/ScriptingServerControl.h"
#include "ingestdesk/shell/script/UvoMainWindowScriptHost.h"
#include "widgets/ZavMessageLog.h"

#include <QDebug>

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
    ::restartScriptingServer(UvoMainWindowScriptHost::of(this),
                             [this](void *conn, const QString &group, const QString &method, const QString &params) {
                                 serverCommand(conn, group, method, params);
                             });
    // Said where the port is chosen, whether it worked or not.
    attachScriptServerStatus();
}

void UvoMainWindow::stopScriptingServer()
{
    ::stopScriptingServer();
}

void UvoMainWindow::serverCommand(void *conn, QString group, QString method, QString params)
{
    qCInfo(zavRecord).noquote() << scriptCommandLogLine(group, method, params);
    ScriptServer::answer(conn, scriptCommand(*UvoMainWindowScriptHost::of(this), group, method, params));
}
