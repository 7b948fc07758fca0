// The scripting server (see the header for why it is built this way).
#include "ingestdesk/shell/script/ScriptServer.h"

#include "ingestdesk/shell/script/ScriptCommandTable.h"
#include "ingestdesk/shell/script/ScriptCommands.h"
#include "ingestdesk/shell/script/ScriptConnection.h"
#include "ingestdesk/shell/script/ScriptRequestPath.h"
#include "ingestdesk/shell/script/ScriptTlsContext.h"
#include "widgets/ZavMessageLog.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <algorithm>
#include <vector>

#include <sys/socket.h>

namespace {

const ScriptReply &serverFull()
{
    static const ScriptReply reply =
        ScriptReply::error(503, QStringLiteral("the scripting server is full; this request was the slowest"));
    return reply;
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

ScriptServer::ScriptServer(ScriptHost *host, QObject *parent) : QTcpServer(parent), m_host(host)
{
    m_queueTimer.setInterval(100);
    connect(&m_queueTimer, &QTimer::timeout, this, &ScriptServer::expireQueue);
    m_crowdTimer.setInterval(250);
    connect(&m_crowdTimer, &QTimer::timeout, this, &ScriptServer::cutSlowRequests);
}

ScriptServer::~ScriptServer()
{
    stop();
}

bool ScriptServer::start(const ScriptServerSettings &settings, QString *error)
{
    m_settings = settings;
    m_stopping = false;
    if (settings.port < 0 || settings.port > 65535) {
        *error = QStringLiteral("the port is not a number from 0 to 65535");
        return false;
    }
    m_tls.reset();
    if (settings.usesTls()) {
        m_tls = ScriptTlsContext::load(settings.certificateFile, settings.keyFile, error);
        if (!m_tls)
            return false;
    }
    const QHostAddress address = settings.allowOtherHosts ? QHostAddress(QHostAddress::AnyIPv4)
                                                          : QHostAddress(QHostAddress::LocalHost);
    setMaxPendingConnections(kAcceptBatch);
    if (!listen(address, quint16(settings.port))) {
        *error = errorString();
        return false;
    }
    // A burst of connections (a crowd reconnecting) waits in the kernel's
    // queue instead of overflowing Qt's short one, where a dropped handshake
    // would cost an ordinary client a second's retry. Listening again only
    // sets the queue's length.
    ::listen(int(socketDescriptor()), SOMAXCONN);
    m_hostNames = QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};
    if (settings.allowOtherHosts) {
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                m_hostNames << a.toString();
        const QString name = QHostInfo::localHostName();
        if (!name.isEmpty()) {
            m_hostNames << name;
            if (!QHostInfo::localDomainName().isEmpty())
                m_hostNames << name + QLatin1Char('.') + QHostInfo::localDomainName();
        }
    }
    return true;
}

void ScriptServer::stop()
{
    m_stopping = true;
    if (isListening())
        close();
    m_queueTimer.stop();
    m_crowdTimer.stop();
    for (const Waiting &w : qAsConst(m_waitingRoom)) {
        w.socket->abort();
        delete w.socket;
    }
    m_waitingRoom.clear();
    m_acceptPaused = false;
    const QList<Pending> queued = m_queue;
    m_queue.clear();
    const ScriptReply stopping = ScriptReply::error(503, QStringLiteral("the scripting server is stopping"));
    for (const Pending &p : queued)
        if (p.connection)
            p.connection->answer(stopping);
    const QSet<ScriptConnection *> open = m_connections;
    for (ScriptConnection *c : open) {
        if (c->phase() != ScriptConnection::Phase::Answered)
            c->answer(stopping);
        c->drop();
    }
}

void ScriptServer::incomingConnection(qintptr socketDescriptor)
{
    // TLS is spoken over the plain socket by the connection itself (its
    // handshake on the TLS workers).
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Qt accepts until the kernel's queue is empty, or until this many
    // wait here. A crowd that reconnects the moment it is cut refills the
    // queue as fast as it is emptied, so without the bound the accepting
    // would go on for seconds while no request is read and no command runs.
    // Taking them in batches from the event loop lets every pass read what
    // the clients sent and run the commands waiting.
    addPendingConnection(socket);
    if (!m_takePosted) {
        m_takePosted = true;
        QMetaObject::invokeMethod(this, &ScriptServer::takeNewConnections, Qt::QueuedConnection);
    }
}

void ScriptServer::takeNewConnections()
{
    m_takePosted = false;
    admitWaiting();
    while (QTcpSocket *socket = nextPendingConnection()) {
        if (m_stopping) {
            socket->abort();
            delete socket;
            continue;
        }
        // Those already waiting go first.
        const Room room = m_waitingRoom.isEmpty() ? makeRoomFor(socket->peerAddress().toString()) : Room::Later;
        if (room == Room::Now) {
            admit(socket);
        } else if (room == Room::Later) {
            m_waitingRoom.append({socket, QElapsedTimer()});
            m_waitingRoom.last().since.start();
            if (!m_crowdTimer.isActive())
                m_crowdTimer.start();
            // A full waiting room leaves the next clients in the kernel's
            // queue, in their order, rather than refusing them.
            if (m_waitingRoom.size() >= m_settings.maxConnections && !m_acceptPaused) {
                m_acceptPaused = true;
                pauseAccepting();
            }
        } else {
            socket->abort();
            delete socket;
        }
    }
}

void ScriptServer::admit(QTcpSocket *socket)
{
    const int timeoutMs = crowded() ? qMin(m_settings.requestTimeoutMs, m_settings.busyRequestTimeoutMs)
                                    : m_settings.requestTimeoutMs;
    auto *connection = new ScriptConnection(socket, m_settings.limits, timeoutMs, this, m_tls);
    m_connections.insert(connection);
    connect(connection, &ScriptConnection::finished, this, &ScriptServer::forget);
    connect(connection, &ScriptConnection::handshakeDone, this, &ScriptServer::postAdmitWaiting);
    if (crowded() && !m_crowdTimer.isActive())
        m_crowdTimer.start();
}

void ScriptServer::postAdmitWaiting()
{
    if (m_waitingRoom.isEmpty() || m_admitPosted)
        return;
    m_admitPosted = true;
    QMetaObject::invokeMethod(this, &ScriptServer::admitWaiting, Qt::QueuedConnection);
}

void ScriptServer::admitWaiting()
{
    m_admitPosted = false;
    while (!m_waitingRoom.isEmpty() && !m_stopping) {
        Waiting &next = m_waitingRoom.first();
        // A client that gave up, or waited a whole request's time, goes.
        if (next.socket->state() != QAbstractSocket::ConnectedState ||
            next.since.elapsed() > m_settings.requestTimeoutMs) {
            next.socket->abort();
            delete next.socket;
            m_waitingRoom.removeFirst();
            continue;
        }
        if (makeRoomFor(next.socket->peerAddress().toString()) != Room::Now)
            break;
        QTcpSocket *socket = next.socket;
        m_waitingRoom.removeFirst();
        admit(socket);
    }
    resumeAcceptingWhenRoom();
}

void ScriptServer::resumeAcceptingWhenRoom()
{
    if (m_acceptPaused && m_waitingRoom.size() < m_settings.maxConnections / 2) {
        m_acceptPaused = false;
        resumeAccepting();
    }
}

bool ScriptServer::crowded() const
{
    return m_connections.size() * 4 >= m_settings.maxConnections * 3;
}

ScriptServer::Room ScriptServer::makeRoomFor(const QString &peer)
{
    QHash<QString, int> perPeer;
    for (ScriptConnection *c : qAsConst(m_connections))
        ++perPeer[c->peer()];
    const bool peerFull = perPeer.value(peer) >= m_settings.maxConnectionsPerAddress;
    if (!peerFull && m_connections.size() < m_settings.maxConnections)
        return Room::Now;
    // Who gives way: connections of the new client's own address when that
    // address holds its share, else anyone's. First those already answered
    // (lingering until the client closes), oldest first; then those still
    // sending their request, from the address that holds the most, oldest
    // first; last of all those accepted (for TLS: done with their
    // handshake) within the grace that have sent nothing yet (a crowd that
    // reconnects at once is cut and replaced within milliseconds, and an
    // ordinary client accepted among it may not have been scheduled to send
    // yet). A command waiting for its turn or
    // running is never cut, nor a TLS handshake under way: it takes the
    // server's workers and a few round trips, and a crowd that reconnects
    // faster than handshakes can be made would otherwise cut every one of
    // them (an ordinary client's among them) before it is done. While only
    // such connections could give way, a new client waits, unread, in the
    // order it came (the waiting room), until one of them is done; its
    // deadline counts from when it is let in. The keys are taken once: the
    // ages move on while the list is sorted.
    struct Candidate {
        QPointer<ScriptConnection> connection;
        bool answered;
        bool fresh;
        int crowd;
        qint64 age;
    };
    std::vector<Candidate> candidates;
    bool handshakes = false;
    for (ScriptConnection *c : qAsConst(m_connections))
        if ((!peerFull || c->peer() == peer) && c->phase() != ScriptConnection::Phase::Waiting) {
            const qint64 age = c->ageMs();
            const bool answered = c->phase() == ScriptConnection::Phase::Answered;
            if (!answered && c->inTlsHandshake()) {
                handshakes = true;
                continue;
            }
            const bool fresh =
                !answered && c->receivedBytes() == 0 && c->sinceReadyMs() < m_settings.freshConnectionGraceMs;
            candidates.push_back({c, answered, fresh, perPeer.value(c->peer()), age});
        }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.answered != b.answered)
            return a.answered;
        if (a.fresh != b.fresh)
            return b.fresh;
        if (a.crowd != b.crowd)
            return a.crowd > b.crowd;
        return a.age > b.age;
    });
    for (const Candidate &candidate : candidates) {
        ScriptConnection *c = candidate.connection;
        if (!c || c->phase() == ScriptConnection::Phase::Waiting)
            continue;
        // Bytes that only waited for the event loop (or in the kernel)
        // count: a request that is whole now is not cut.
        if (c->phase() == ScriptConnection::Phase::Reading)
            c->readAvailable();
        if (!candidate.connection || c->phase() == ScriptConnection::Phase::Waiting)
            continue;
        // A hello that only waited for the event loop begins a handshake.
        if (c->phase() == ScriptConnection::Phase::Reading && c->inTlsHandshake()) {
            handshakes = true;
            continue;
        }
        // Only those that have had no time to send are left: while
        // handshakes are under way (soon done, and then cut like the
        // rest), the new client waits rather than cut one that may be an
        // ordinary client still to send its request or its hello.
        if (candidate.fresh && handshakes)
            return Room::Later;
        if (c->phase() == ScriptConnection::Phase::Reading)
            ++m_evicted;
        c->evict(serverFull());
        return Room::Now;
    }
    return handshakes ? Room::Later : Room::None;
}

void ScriptServer::cutSlowRequests()
{
    admitWaiting();
    if (!crowded() && m_waitingRoom.isEmpty()) {
        m_crowdTimer.stop();
        return;
    }
    const QList<ScriptConnection *> open = m_connections.values();
    for (const QPointer<ScriptConnection> c : open) {
        if (!c || c->phase() != ScriptConnection::Phase::Reading || c->ageMs() < m_settings.busyRequestTimeoutMs ||
            c->handshakeWithServer())
            continue;
        c->readAvailable();
        if (c && c->phase() == ScriptConnection::Phase::Reading) {
            ++m_evicted;
            c->evict(ScriptReply::error(408, QStringLiteral("the request did not arrive in time")));
        }
    }
}

void ScriptServer::forget(ScriptConnection *connection)
{
    m_connections.remove(connection);
    connection->deleteLater();
    postAdmitWaiting();
}

bool ScriptServer::hostMatches(const QByteArray &host) const
{
    QByteArray name = host.trimmed();
    int port = 80;
    const int colon = name.lastIndexOf(':');
    if (colon >= 0) {
        bool ok = false;
        port = name.mid(colon + 1).toInt(&ok);
        if (!ok)
            return false;
        name = name.left(colon);
    } else if (m_settings.usesTls()) {
        port = 443;
    }
    if (port != serverPort())
        return false;
    const QString text = QString::fromLatin1(name);
    for (const QString &allowed : m_hostNames)
        if (text.compare(allowed, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ScriptServer::accessRefusal(ScriptConnection *connection, const QString &target,
                                    const QString &command) const
{
    const ScriptHttpRequest &request = connection->request();
    bool present = false;
    const QByteArray host = request.header("Host", &present);
    // Only a client that addressed this server by its own name gets in: a
    // web page that resolves its own name to this machine does not.
    if (!present || !hostMatches(host))
        return QStringLiteral("the Host header does not name this server");
    const QByteArray origin = request.header("Origin", &present);
    if (present) {
        const QByteArray scheme = m_settings.usesTls() ? "https://" : "http://";
        if (origin.compare(scheme + host.trimmed(), Qt::CaseInsensitive) != 0)
            return QStringLiteral("requests from web pages of other sites are refused");
    }
    const ScriptCommand *row = findScriptCommand(target, command);
    if (row && row->changesState) {
        const QByteArray token = request.header(kScriptingTokenHeader);
        if (m_settings.token.isEmpty() || !equalInConstantTime(token, m_settings.token))
            return QStringLiteral("this command needs the scripting token in the %1 header")
                .arg(QLatin1String(kScriptingTokenHeader));
    }
    return QString();
}

void ScriptServer::requestComplete(ScriptConnection *connection)
{
    const ScriptHttpRequest &request = connection->request();
    if (request.state() == ScriptHttpRequest::State::Failed) {
        ScriptReply refusal = ScriptReply::error(request.errorStatus(), request.errorText());
        if (refusal.status == 405)
            refusal.allow = "GET, HEAD";
        connection->answer(refusal);
        return;
    }
    if (m_stopping) {
        connection->answer(ScriptReply::error(503, QStringLiteral("the scripting server is stopping")));
        return;
    }
    const ScriptRequestPath path = scriptSplitRequestPath(request.rawPath());
    if (!path.ok) {
        connection->answer(ScriptReply::error(400, path.error));
        return;
    }
    const QString refusal = accessRefusal(connection, path.target, path.command);
    if (!refusal.isEmpty()) {
        connection->answer(ScriptReply::error(403, refusal));
        return;
    }
    // HEAD asks for GET's answer without its body, and must change nothing:
    // only the queries take it.
    if (request.isHead()) {
        const ScriptCommand *row = findScriptCommand(path.target, path.command);
        if (row && row->changesState) {
            ScriptReply onlyGet =
                ScriptReply::error(405, QStringLiteral("this command changes the program's state: use GET"));
            onlyGet.allow = "GET";
            connection->answer(onlyGet);
            return;
        }
    }
    postServerCommand(connection, path.target, path.command, path.argument);
}

void ScriptServer::postServerCommand(ScriptConnection *connection, const QString &target, const QString &command,
                                     const QString &argument)
{
    connection->markWaiting();
    m_queue.append({connection, target, command, argument});
    if (!m_queueTimer.isActive())
        m_queueTimer.start();
    // Run from the event loop, never from inside a socket's signal: a command
    // may close windows and sockets.
    postQueueRun();
}

void ScriptServer::postQueueRun()
{
    if (m_runPosted)
        return;
    m_runPosted = true;
    QMetaObject::invokeMethod(this, &ScriptServer::runQueue, Qt::QueuedConnection);
}

void ScriptServer::runQueue()
{
    m_runPosted = false;
    if (m_busy)
        return;  // the running command's end runs the queue again
    QPointer<ScriptServer> self(this);
    // Commands run in slices of a few milliseconds, one slice per pass of
    // the event loop: a crowd of clients never holds the GUI thread longer.
    QElapsedTimer slice;
    slice.start();
    while (!m_queue.isEmpty() && !m_stopping) {
        if (slice.elapsed() >= kQueueSliceMs) {
            postQueueRun();
            return;
        }
        const Pending next = m_queue.takeFirst();
        if (!next.connection || next.connection->phase() != ScriptConnection::Phase::Waiting)
            continue;
        m_busy = true;
        serverCommand(next.connection, next.target, next.command, next.argument);
        if (!self)
            return;
        m_busy = false;
    }
    if (m_queue.isEmpty())
        m_queueTimer.stop();
}

void ScriptServer::expireQueue()
{
    for (int i = 0; i < m_queue.size();) {
        ScriptConnection *c = m_queue[i].connection;
        if (!c || c->waitingMs() > m_settings.commandWaitMs) {
            m_queue.removeAt(i);
            if (c)
                c->answer(ScriptReply::error(503, QStringLiteral("the program was busy for too long")));
        } else {
            ++i;
        }
    }
    if (m_queue.isEmpty())
        m_queueTimer.stop();
}

void ScriptServer::serverCommand(ScriptConnection *connection, const QString &target, const QString &command,
                                 const QString &argument)
{
    QPointer<ScriptConnection> guard(connection);
    if (m_dispatcher) {
        m_dispatcher(connection, target, command, argument);
    } else {
        qCInfo(zavRecord).noquote() << scriptCommandLogLine(target, command, argument);
        const ScriptReply reply = m_host ? scriptCommand(*m_host, target, command, argument)
                                         : ScriptReply::error(503, QStringLiteral("the program is not ready"));
        answer(connection, reply);
    }
    // A dispatcher that wrote nothing still closes the request.
    if (guard && guard->phase() == ScriptConnection::Phase::Waiting && !guard->isDeferred())
        guard->answer(ScriptReply::ok());
}

void ScriptServer::answer(void *connection, const ScriptReply &reply)
{
    if (!connection)
        return;
    auto *c = static_cast<ScriptConnection *>(connection);
    if (!reply.answerLater) {
        c->answer(reply);
        return;
    }
    // The client waits for the answer while the server serves the others;
    // a client gone meanwhile is not answered.
    c->markDeferred();
    QPointer<ScriptConnection> later(c);
    reply.answerLater([later](const ScriptReply &answer) {
        if (later)
            later->answer(answer);
    });
}
