// One client connection of the scripting server (see the header).
#include "ingestdesk/shell/script/ScriptConnection.h"

#include "ingestdesk/shell/script/ScriptServer.h"
#include "ingestdesk/shell/script/ScriptTlsSession.h"

#include <QTcpSocket>

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {
// After the reply, how long a client may take to read it before the
// connection is cut.
constexpr int kLingerMs = 5000;
} // namespace

ScriptConnection::ScriptConnection(QTcpSocket *socket, const ScriptHttpRequest::Limits &limits, int timeoutMs,
                                   ScriptServer *server, std::shared_ptr<ScriptTlsContext> tls)
    : QObject(server), m_socket(socket), m_server(server), m_request(limits)
{
    if (tls) {
        m_tls = new ScriptTlsSession(std::move(tls), this);
        connect(m_tls, &ScriptTlsSession::progressed, this, &ScriptConnection::tlsProgressed);
    }
    m_age.start();
    m_ready.start();
    m_peer = m_socket->peerAddress().toString();
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &ScriptConnection::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_finished) {
            m_finished = true;
            emit finished(this);
        }
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer closing after its reply is normal; everything else
        // (a failed TLS handshake, a reset) ends the connection.
        if (error != QAbstractSocket::RemoteHostClosedError || m_phase == Phase::Answered)
            drop();
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ScriptConnection::deadline);
    m_deadline.start(timeoutMs);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ScriptConnection::readAvailable, Qt::QueuedConnection);
}

ScriptConnection::~ScriptConnection() = default;

bool ScriptConnection::handshakeWithServer() const
{
    return m_tls && m_tls->working();
}

bool ScriptConnection::inTlsHandshake() const
{
    return m_tls && m_tls->handshakeBegun();
}

void ScriptConnection::markWaiting()
{
    m_phase = Phase::Waiting;
    m_deadline.stop();
    m_waiting.start();
}

void ScriptConnection::readAvailable()
{
    // Qt fetches a socket's bytes from the kernel only when the event loop
    // reports it readable. A crowd that reconnects at once is accepted by
    // the dozen in one pass of the loop, and each new one needs a place: an
    // ordinary client accepted in that pass has its whole request in the
    // kernel but none of it read, and must not look slow for that. The same
    // holds for a TLS connection: its records are decrypted here as they
    // are read.
    if (!m_fetching && m_phase == Phase::Reading && m_socket->bytesAvailable() == 0 &&
        m_socket->state() == QAbstractSocket::ConnectedState) {
        const qintptr fd = m_socket->socketDescriptor();
        int waiting = 0;
        if (fd >= 0 && ::ioctl(int(fd), FIONREAD, &waiting) == 0 && waiting > 0) {
            // The kernel has bytes, so this returns at once (never times out).
            m_fetching = true;
            m_socket->waitForReadyRead(0);
            m_fetching = false;
        }
    }
    char chunk[4096];
    bool toTls = false;
    while (m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(chunk, sizeof(chunk));
        if (n <= 0)
            break;
        if (m_phase != Phase::Reading)
            continue;  // bytes after the request are read and dropped
        if (m_tls) {
            m_tls->receive(chunk, n);
            toTls = true;
        } else {
            feed(chunk, n);
        }
    }
    if (toTls)
        tlsProgressed();
}

void ScriptConnection::feed(const char *data, qsizetype size)
{
    m_received += size;
    if (m_request.feed(data, size) != ScriptHttpRequest::State::Incomplete)
        m_server->requestComplete(this);
}

void ScriptConnection::tlsProgressed()
{
    if (m_finished)
        return;
    const QByteArray out = m_tls->takeOutgoing();
    if (!out.isEmpty() && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(out);
    if (m_tls->state() == ScriptTlsSession::State::Failed) {
        // A failed handshake (another protocol, no suite in common) ends
        // here, after its alert.
        m_socket->flush();
        drop();
        return;
    }
    if (m_tls->state() == ScriptTlsSession::State::Handshaking)
        return;
    if (!m_handshakeDone) {
        m_handshakeDone = true;
        m_ready.start();
        emit handshakeDone();
    }
    const QByteArray plain = m_tls->takePlaintext();
    if (m_phase == Phase::Reading && !plain.isEmpty())
        feed(plain.constData(), plain.size());
}

bool ScriptConnection::writeReply(const ScriptReply &reply)
{
    const QByteArray bytes = scriptHttpReply(reply, m_request.isHead());
    if (!m_tls) {
        m_socket->write(bytes);
        return true;
    }
    // The reply, then the server's closing alert.
    if (!m_tls->send(bytes))
        return false;
    m_tls->close();
    m_socket->write(m_tls->takeOutgoing());
    return true;
}

void ScriptConnection::deadline()
{
    if (m_phase == Phase::Reading)
        answer(ScriptReply::error(408, QStringLiteral("the request did not arrive in time")));
    else if (m_phase == Phase::Answered)
        drop();
}

void ScriptConnection::answer(const ScriptReply &reply)
{
    if (m_phase == Phase::Answered || m_finished)
        return;
    m_phase = Phase::Answered;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        drop();
        return;
    }
    // Before its handshake is done a TLS client cannot be told anything.
    if (!writeReply(reply)) {
        drop();
        return;
    }
    // Closing with unread bytes from the client (a refused oversize request)
    // would reset the connection and lose the reply: send the reply, close
    // our direction only, and read on until the client closes or the
    // linger time passes.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ScriptConnection::closeWhenSent);
    m_socket->flush();
    closeWhenSent();
    m_deadline.start(kLingerMs);
}

void ScriptConnection::closeWhenSent()
{
    if (m_halfClosed || m_socket->bytesToWrite() > 0)
        return;
    m_halfClosed = true;
    const qintptr fd = m_socket->socketDescriptor();
    if (fd < 0 || ::shutdown(int(fd), SHUT_WR) != 0)
        m_socket->disconnectFromHost();
}

void ScriptConnection::evict(const ScriptReply &reply)
{
    if (m_finished)
        return;
    if (m_phase != Phase::Answered && m_socket->state() == QAbstractSocket::ConnectedState && writeReply(reply))
        m_socket->flush();
    drop();
}

void ScriptConnection::drop()
{
    m_phase = Phase::Answered;
    m_deadline.stop();
    m_socket->abort();
    if (!m_finished) {
        m_finished = true;
        emit finished(this);
    }
}
