// The scripting server: another program drives the application over HTTP,
// one command per request ("/" target "/" command "/" argument), answered
// with a short JSON document.
//
// Why one event-driven Qt server on the GUI thread, and not the C server
// library with its worker threads: every command must run on the GUI thread
// anyway, and a worker blocked on the GUI thread while the GUI thread stops
// the workers is exactly how the old stop and quit hung. Here there are no
// workers to wait for: stopping closes sockets and returns. A client holds
// only its own socket, never a thread, so clients that send half a request
// cannot starve the others. The Debian build of that library also crashes
// on its first TLS connection with OpenSSL 3; here TLS is OpenSSL itself,
// spoken over the same sockets, so one server serves plain HTTP and TLS
// alike, with the same answers and limits. A TLS handshake (milliseconds
// of key exchange and signature) runs on the TLS workers, never on the GUI
// thread, and a returning client resumes its session: a crowd of clients
// handshaking at once does not hold up the commands of the others (see
// ScriptTlsSession).
//
// A crowd of clients that hold connections open while sending nothing (or
// a byte now and then) cannot lock the others out: the server makes room
// for each new client by cutting the oldest slow request (see
// ScriptServerSettings), and while it is crowded a request must be whole
// within a short time. New connections are taken in batches between the
// event loop's other work, so a crowd that reconnects the moment it is cut
// cannot keep the server accepting while read requests wait.
//
// Commands never overlap: a request that becomes whole while another command
// runs (a command may spin a nested event loop) waits in a queue, for at most
// the settings' command wait, and is answered 503 when that passes or when
// the server stops. A command may answer later (a stop whose take is still
// being written): it returns at once, the other commands run, and its client
// waits for the answer (or the 503 of the server's stop).
#pragma once

#include "ingestdesk/shell/script/ScriptReplies.h"
#include "ingestdesk/shell/script/ScriptServerSettings.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;
class ScriptConnection;
class ScriptHost;
class ScriptTlsContext;

class ScriptServer : public QTcpServer {
    Q_OBJECT
public:
    explicit ScriptServer(ScriptHost *host, QObject *parent = nullptr);
    ~ScriptServer() override;

    // Listens with these settings; false with the reason when the port
    // cannot be bound or the TLS files cannot be read.
    bool start(const ScriptServerSettings &settings, QString *error);
    // Refuses new requests, answers every pending one 503 and closes every
    // connection. Never waits for anything.
    void stop();

    bool isStopping() const { return m_stopping; }
    // True while a command runs.
    bool isBusy() const { return m_busy; }
    int connectionCount() const { return m_connections.size(); }
    // Slow requests cut to make room, since the start.
    int evictedCount() const { return m_evicted; }
    const ScriptServerSettings &settings() const { return m_settings; }

    // From a connection whose request is whole (or refused).
    void requestComplete(ScriptConnection *connection);

    // Who runs a command and answers its connection (with answer()). By
    // default the server logs it and runs it on its host itself; the main
    // window puts its own command slot here.
    using Dispatcher = std::function<void(void *connection, const QString &target, const QString &command,
                                          const QString &argument)>;
    void setDispatcher(Dispatcher dispatcher) { m_dispatcher = std::move(dispatcher); }
    // Writes the reply of a dispatched command on its connection (valid only
    // while the dispatcher runs); a reply that answers later keeps the
    // connection until then.
    static void answer(void *connection, const ScriptReply &reply);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Pending {
        QPointer<ScriptConnection> connection;
        QString target, command, argument;
    };

    // Queues the command for the GUI thread's command loop.
    void postServerCommand(ScriptConnection *connection, const QString &target, const QString &command,
                           const QString &argument);
    // Hands the command to the dispatcher, or logs it, runs it and writes its reply.
    void serverCommand(ScriptConnection *connection, const QString &target, const QString &command,
                       const QString &argument);
    void runQueue();
    void postQueueRun();
    void expireQueue();
    QString accessRefusal(ScriptConnection *connection, const QString &target, const QString &command) const;
    bool hostMatches(const QByteArray &host) const;
    void forget(ScriptConnection *connection);
    // Gives each connection accepted since the last call its place (see
    // incomingConnection).
    void takeNewConnections();
    // Three quarters full or more: requests get the short time-out.
    bool crowded() const;
    // Room for one more client of this address, cutting another connection
    // when needed (Now); Later when only TLS handshakes under way could give
    // way; None when nothing can.
    enum class Room { Now, Later, None };
    Room makeRoomFor(const QString &peer);
    void admit(QTcpSocket *socket);
    // Lets in those of the waiting room that now have room, in order.
    void admitWaiting();
    void postAdmitWaiting();
    void resumeAcceptingWhenRoom();
    void cutSlowRequests();

    ScriptHost *m_host;
    Dispatcher m_dispatcher;
    ScriptServerSettings m_settings;
    std::shared_ptr<ScriptTlsContext> m_tls;  // while TLS is served
    bool m_stopping = false;
    bool m_busy = false;
    bool m_runPosted = false;  // a queue run is waiting in the event loop
    bool m_takePosted = false;  // takeNewConnections is waiting in the event loop
    // Connections accepted in one pass of the event loop, at most.
    static constexpr int kAcceptBatch = 32;
    static constexpr int kQueueSliceMs = 4;
    QList<Pending> m_queue;
    QSet<ScriptConnection *> m_connections;
    // Clients accepted while only TLS handshakes could give way, unread,
    // in the order they came.
    struct Waiting {
        QTcpSocket *socket;
        QElapsedTimer since;
    };
    QList<Waiting> m_waitingRoom;
    bool m_admitPosted = false;
    bool m_acceptPaused = false;  // the waiting room is full
    QTimer m_queueTimer;
    QTimer m_crowdTimer;
    int m_evicted = 0;
    QStringList m_hostNames;  // names the Host header may carry
};
