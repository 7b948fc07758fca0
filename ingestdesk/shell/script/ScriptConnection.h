// One client of the scripting server: reads its request as the bytes arrive,
// answers it once and closes. Each connection has its own deadline, so a
// client that sends half a request holds only its own connection, and only
// until the deadline.
#pragma once

#include "ingestdesk/shell/script/ScriptHttpRequest.h"
#include "ingestdesk/shell/script/ScriptReplies.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QTcpSocket;
class ScriptServer;

class ScriptConnection : public QObject {
    Q_OBJECT
public:
    enum class Phase { Reading, Waiting, Answered };

    ScriptConnection(QTcpSocket *socket, const ScriptHttpRequest::Limits &limits, int timeoutMs,
                     ScriptServer *server);
    ~ScriptConnection() override;

    Phase phase() const { return m_phase; }
    const ScriptHttpRequest &request() const { return m_request; }
    QTcpSocket *socket() const { return m_socket; }
    // Set when the request is queued for the GUI thread's command loop.
    void markWaiting();
    qint64 waitingMs() const { return m_waiting.isValid() ? m_waiting.elapsed() : 0; }
    // Writes the reply and closes; later calls do nothing.
    void answer(const ScriptReply &reply);
    // Drops the client without a reply.
    void drop();

signals:
    void finished(ScriptConnection *connection);

private:
    void readAvailable();
    void deadline();
    void closeWhenSent();

    QTcpSocket *m_socket;
    ScriptServer *m_server;
    ScriptHttpRequest m_request;
    Phase m_phase = Phase::Reading;
    QTimer m_deadline;
    QElapsedTimer m_waiting;
    bool m_finished = false;
    bool m_halfClosed = false;
};
