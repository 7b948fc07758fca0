// One TLS connection of the scripting server, over the bytes its socket
// carries (the session has no socket of its own: the connection hands it
// what arrives and sends what it gives back).
//
// The handshake is where the cost is (key exchange and signature, several
// milliseconds): its steps run on the TLS workers (ScriptTlsWorkers), never
// on the thread that owns the connection, so handshakes of a crowd of
// clients do not hold up the commands of the others. A client that comes
// back resumes its session (see ScriptTlsContext), a much shorter step.
// Once the handshake is done, the few records of a request and its reply
// are decrypted and encrypted where the connection lives (microseconds).
// Renegotiation is refused, so no handshake ever runs there.
#pragma once

#include "ingestdesk/shell/script/ScriptTlsContext.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class ScriptTlsSession : public QObject {
    Q_OBJECT
public:
    enum class State {
        Handshaking,
        Established,
        Failed,  // the handshake or a record failed: the connection ends
        Closed   // the client said it is done (close_notify)
    };

    ScriptTlsSession(std::shared_ptr<ScriptTlsContext> context, QObject *parent = nullptr);
    ~ScriptTlsSession() override;

    State state() const { return m_state; }
    // True while a handshake step waits for or runs on a worker.
    bool working() const { return m_working; }
    // The client has begun its handshake (its hello came) and not finished it.
    bool handshakeBegun() const { return m_state == State::Handshaking && m_receivedAny; }

    // Bytes the client sent.
    void receive(const char *data, qsizetype size);
    // What the client's records held so far (taken).
    QByteArray takePlaintext();
    // Bytes to send to the client so far (taken): handshake records, alerts,
    // encrypted replies, the closing alert.
    QByteArray takeOutgoing();
    // Encrypts bytes for the client; false before the handshake is done or
    // after the session ended.
    bool send(const QByteArray &plain);
    // Says the server is done (close_notify) when the handshake is done.
    void close();

signals:
    // New bytes to send, new plaintext or a new state.
    void progressed();

private:
    struct Core;
    void startStep();
    void stepDone(const QByteArray &output, int result);
    void readRecords();
    void takeRecordsOut();

    std::shared_ptr<ScriptTlsContext> m_context;
    std::shared_ptr<Core> m_core;
    State m_state = State::Handshaking;
    bool m_working = false;
    bool m_receivedAny = false;
    QByteArray m_waitingInput;  // arrived while a step runs
    QByteArray m_plaintext;
    QByteArray m_outgoing;
};
