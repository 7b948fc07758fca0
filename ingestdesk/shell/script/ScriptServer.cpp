// The scripting server (see the header for why it is built this way).
#include "ingestdesk/shell/script/ScriptServer.h"

#include "ingestdesk/shell/script/ScriptCommandTable.h"
#include "ingestdesk/shell/script/ScriptCommands.h"
#include "ingestdesk/shell/script/ScriptConnection.h"
#include "ingestdesk/shell/script/ScriptRequestPath.h"

#include <QDebug>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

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
    if (settings.usesTls()) {
        if (!QSslSocket::supportsSsl()) {
            *error = QStringLiteral("TLS is not available on this system");
            return false;
        }
        QFile cert(settings.certificateFile), key(settings.keyFile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("the TLS certificate or key file cannot be read");
            return false;
        }
        m_certificate = QSslCertificate(&cert, QSsl::Pem);
        m_key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
        if (m_key.isNull()) {
            key.seek(0);
            m_key = QSslKey(&key, QSsl::Ec, QSsl::Pem);
        }
        if (m_certificate.isNull() || m_key.isNull()) {
            *error = QStringLiteral("the TLS certificate or key file is not a PEM certificate or key");
            return false;
        }
    }
    const QHostAddress address = settings.allowOtherHosts ? QHostAddress(QHostAddress::AnyIPv4)
                                                          : QHostAddress(QHostAddress::LocalHost);
    setMaxPendingConnections(settings.maxConnections);
    if (!listen(address, quint16(settings.port))) {
        *error = errorString();
        return false;
    }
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
    QTcpSocket *socket = nullptr;
    if (m_settings.usesTls()) {
        auto *ssl = new QSslSocket;
        ssl->setLocalCertificate(m_certificate);
        ssl->setPrivateKey(m_key);
        ssl->setProtocol(QSsl::TlsV1_2OrLater);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket = ssl;
    } else {
        socket = new QTcpSocket;
    }
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    if (m_stopping || m_connections.size() >= m_settings.maxConnections) {
        socket->abort();
        delete socket;
        return;
    }
    auto *connection = new ScriptConnection(socket, m_settings.limits, m_settings.requestTimeoutMs, this);
    m_connections.insert(connection);
    connect(connection, &ScriptConnection::finished, this, &ScriptServer::forget);
    if (auto *ssl = qobject_cast<QSslSocket *>(socket))
        ssl->startServerEncryption();
}

void ScriptServer::forget(ScriptConnection *connection)
{
    m_connections.remove(connection);
    connection->deleteLater();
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
        connection->answer(ScriptReply::error(request.errorStatus(), request.errorText()));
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
        qDebug().noquote() << QStringLiteral("==COMMAND== %1/%2/%3").arg(target, command, argument);
        const ScriptReply reply = m_host ? scriptCommand(*m_host, target, command, argument)
                                         : ScriptReply::error(503, QStringLiteral("the program is not ready"));
        answer(connection, reply);
    }
    // A dispatcher that wrote nothing still closes the request.
    if (guard && guard->phase() == ScriptConnection::Phase::Waiting)
        guard->answer(ScriptReply::ok());
}

void ScriptServer::answer(void *connection, const ScriptReply &reply)
{
    if (connection)
        static_cast<ScriptConnection *>(connection)->answer(reply);
}
