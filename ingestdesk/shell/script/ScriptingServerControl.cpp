// Starting and stopping the process's scripting server (see the header).
#include "ingestdesk/shell/script/ScriptingServerControl.h"

#include "ingestdesk/shell/script/ScriptServer.h"
#include "widgets/ZavMessageLog.h"

#include <QDebug>

ScriptServer *gScriptingServer = nullptr;

ScriptServerStatus *ScriptServerStatus::instance()
{
    static ScriptServerStatus *status = new ScriptServerStatus;
    return status;
}

void ScriptServerStatus::set(const QString &text, bool failed)
{
    m_text = text;
    m_failed = failed;
    emit changed(text, failed);
}

bool restartScriptingServer(ScriptHost *host, const std::function<void(void *, const QString &, const QString &,
                                                                       const QString &)> &dispatcher)
{
    return restartScriptingServer(host, ScriptServerSettings::fromPreferences(), dispatcher);
}

bool restartScriptingServer(ScriptHost *host, const ScriptServerSettings &settings,
                            const std::function<void(void *, const QString &, const QString &,
                                                     const QString &)> &dispatcher)
{
    if (gScriptingServer)
        stopScriptingServer();
    auto *server = new ScriptServer(host);
    QString why;
    if (!server->start(settings, &why)) {
        delete server;
        const QString text = QStringLiteral("Cannot listen on port %1: %2").arg(settings.port).arg(why);
        qWarning().noquote() << "Scripting server:" << text;
        ScriptServerStatus::instance()->set(text, true);
        return false;
    }
    server->setDispatcher(dispatcher);
    gScriptingServer = server;
    const QString text = QStringLiteral("Listening on %1:%2%3")
                             .arg(settings.allowOtherHosts ? QStringLiteral("every address")
                                                           : QStringLiteral("127.0.0.1"))
                             .arg(server->serverPort())
                             .arg(settings.usesTls() ? QStringLiteral(" (TLS)") : QString());
    // A record, not a debug message: it goes to standard error, where a
    // script that asked for port 0 reads which port it got.
    qCInfo(zavRecord).noquote() << "Scripting server:" << text;
    ScriptServerStatus::instance()->set(text, false);
    return true;
}

void stopScriptingServer()
{
    ScriptServer *server = gScriptingServer;
    if (!server)
        return;
    gScriptingServer = nullptr;
    server->stop();
    // A stop from inside a command (its own call chain) must not free the
    // server under that command; the event loop frees it afterwards.
    if (server->isBusy())
        server->deleteLater();
    else
        delete server;
    ScriptServerStatus::instance()->set(QStringLiteral("Not running"), false);
}
