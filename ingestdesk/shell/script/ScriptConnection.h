// One client of the scripting server: reads its request as the bytes arrive,
// answers it once and closes. Each connection has its own deadline, so a
// client that sends half a request holds only its own connection, and only
// until the deadline; a server crowded by such clients cuts the oldest of
// them short (evict(), below).
#pragma once

#include "ingestdesk/shell/script/ScriptHttpRequest.h"
#include "ingestdesk/shell/script/ScriptReplies.h"
#include "ingestdesk/shell/script/ScriptTlsContext.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class QTcpSocket;
class ScriptServer;
class ScriptTlsSession;

class ScriptConnection : public QObject {
    Q_OBJECT
public:
    enum class Phase { Reading, Waiting, Answered };

    // With a TLS context the connection speaks TLS over the socket (see
    // ScriptTlsSession); its request, answer and limits are those of plain
    // HTTP.
    ScriptConnection(QTcpSocket *socket, const ScriptHttpRequest::Limits &limits, int timeoutMs,
                     ScriptServer *server, std::shared_ptr<ScriptTlsContext> tls = nullptr);
    ~ScriptConnection() override;

    Phase phase() const { return m_phase; }
    // The client's address, as the per-address limit counts it.
    const QString &peer() const { return m_peer; }
    // Since the connection was accepted.
    qint64 ageMs() const { return m_age.elapsed(); }
    // Since the client could first send its request: the accept, or for
    // TLS the end of its handshake.
    qint64 sinceReadyMs() const { return m_ready.elapsed(); }
    // Bytes of the request read so far (for TLS: after decryption).
    qint64 receivedBytes() const { return m_received; }
    // A TLS handshake step of this connection waits for or runs on the TLS
    // workers: the connection waits for the server, not the client.
    bool handshakeWithServer() const;
    // The client has begun a TLS handshake that is not done yet.
    bool inTlsHandshake() const;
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
    // count: that includes what the kernel holds and the event loop has not
    // fetched yet, on a TLS connection as on a plain one.
    void readAvailable();
    // Ends a connection the server needs back: a short reply with the
    // reason (best effort) and the socket closed at once, without the
    // linger of a normal answer.
    void evict(const ScriptReply &reply);

signals:
    void finished(ScriptConnection *connection);
    // The TLS handshake is done: the connection may be cut like any other.
    void handshakeDone();

private:
    void deadline();
    void closeWhenSent();
    // Sends what the TLS session has for the client and reads the request
    // out of what it decrypted.
    void tlsProgressed();
    void feed(const char *data, qsizetype size);
    // The reply as it goes on the wire; false when it cannot be said (a TLS
    // connection before its handshake is done).
    bool writeReply(const ScriptReply &reply);

    QTcpSocket *m_socket;
    ScriptServer *m_server;
    ScriptTlsSession *m_tls = nullptr;
    ScriptHttpRequest m_request;
    Phase m_phase = Phase::Reading;
    QTimer m_deadline;
    QElapsedTimer m_waiting;
    QElapsedTimer m_age;
    QElapsedTimer m_ready;
    QString m_peer;
    bool m_finished = false;
    bool m_halfClosed = false;
    bool m_fetching = false;  // inside readAvailable's fetch from the kernel
    bool m_handshakeDone = false;
    bool m_deferred = false;
    qint64 m_received = 0;
};
