// One client of the scripting server: reads its request as the bytes arrive,
// answers it once and closes. Each connection has its own deadline, so a
// client that sends half a request holds only its own connection, and only
// until the deadline; a server crowded by such clients cuts the oldest of
// them short (evict(), below).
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
    // The client's address, as the per-address limit counts it.
    const QString &peer() const { return m_peer; }
    // Since the connection was accepted.
    qint64 ageMs() const { return m_age.elapsed(); }
    // Bytes of the request read so far (for TLS: after decryption).
    qint64 receivedBytes() const { return m_received; }
    const ScriptHttpRequest &request() const { return m_request; }
    QTcpSocket *socket() const { return m_socket; }
    // Set when the request is queued for the GUI thread's command loop.
    void markWaiting();
    qint64 waitingMs() const { return m_waiting.isValid() ? m_waiting.elapsed() : 0; }
    // Set when its command answers later (ScriptReply::answerLater): the
    // connection waits, without a deadline, until then or the server's stop.
    void markDeferred() { m_deferred = true; }
    bool isDeferred() const { return m_deferred; }
    // Writes the reply and closes; later calls do nothing.
    void answer(const ScriptReply &reply);
    // Drops the client without a reply.
    void drop();
    // Reads what the client has sent so far. The server calls it before it
    // judges a connection slow, so bytes that wait only for the event loop
    // count: on a plain connection that includes what the kernel holds and
    // the event loop has not fetched yet.
    void readAvailable();
    // Ends a connection the server needs back: a short reply with the
    // reason (best effort) and the socket closed at once, without the
    // linger of a normal answer.
    void evict(const ScriptReply &reply);

signals:
    void finished(ScriptConnection *connection);

private:
    void deadline();
    void closeWhenSent();

    QTcpSocket *m_socket;
    ScriptServer *m_server;
    ScriptHttpRequest m_request;
    Phase m_phase = Phase::Reading;
    QTimer m_deadline;
    QElapsedTimer m_waiting;
    QElapsedTimer m_age;
    QString m_peer;
    bool m_finished = false;
    bool m_halfClosed = false;
    bool m_fetching = false;  // inside readAvailable's fetch from the kernel
    bool m_deferred = false;
    qint64 m_received = 0;
};
