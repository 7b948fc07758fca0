// The one scripting server of the process and its state as the user sees it.
// The main window restarts it on a scripting preference change and stops it
// when it goes; the preferences pane shows the status text, so a port that
// cannot be bound is said where the port is chosen (and in the log).
#pragma once

#include "ingestdesk/shell/script/ScriptServerSettings.h"

#include <QObject>
#include <QString>

#include <functional>

class ScriptHost;
class ScriptServer;

// The running server, or null. GUI thread only.
extern ScriptServer *gScriptingServer;

// Stops a running server and starts one with the stored preferences (or the
// given settings). False when it could not start; the status says why.
// A dispatcher, when given, runs the commands (see ScriptServer).
bool restartScriptingServer(ScriptHost *host, const std::function<void(void *, const QString &, const QString &,
                                                                       const QString &)> &dispatcher = {});
bool restartScriptingServer(ScriptHost *host, const ScriptServerSettings &settings,
                            const std::function<void(void *, const QString &, const QString &,
                                                     const QString &)> &dispatcher = {});
// Stops a running server (pending requests are answered 503 first).
void stopScriptingServer();

class ScriptServerStatus : public QObject {
    Q_OBJECT
public:
    static ScriptServerStatus *instance();

    // "Listening on 127.0.0.1:8080", "Not running", or why it could not start.
    QString text() const { return m_text; }
    bool failed() const { return m_failed; }

    void set(const QString &text, bool failed);

signals:
    void changed(const QString &text, bool failed);

private:
    ScriptServerStatus() = default;
    QString m_text = QStringLiteral("Not running");
    bool m_failed = false;
};
