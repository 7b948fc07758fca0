#include "ingestdesk/shell/script/ScriptTlsSession.h"

#include "ingestdesk/shell/script/ScriptTlsWorkers.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <mutex>

namespace {

enum StepResult { kStepMore = 0, kStepDone = 1, kStepFailed = 2 };

QByteArray drain(BIO *bio)
{
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const int n = BIO_read(bio, chunk, int(sizeof chunk));
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

} // namespace

// The OpenSSL session and its two buffers. A handshake step has it alone
// (the owner waits for the step's end before it touches it again); the
// owner's end only marks it abandoned, and whoever lets go of it last frees it.
struct ScriptTlsSession::Core {
    SSL *ssl = nullptr;
    BIO *in = nullptr;   // from the client (read by OpenSSL)
    BIO *out = nullptr;  // to the client (written by OpenSSL)
    std::atomic<bool> abandoned{false};
    // The session a step reports to; cleared (under the lock) when it goes,
    // so that a step never posts to a session being destroyed.
    std::mutex ownerLock;
    ScriptTlsSession *owner = nullptr;

    ~Core()
    {
        if (ssl)
            SSL_free(ssl);  // frees both buffers
    }
};

ScriptTlsSession::ScriptTlsSession(std::shared_ptr<ScriptTlsContext> context, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_core(std::make_shared<Core>())
{
    m_core->owner = this;
}

ScriptTlsSession::~ScriptTlsSession()
{
    m_core->abandoned = true;
    std::lock_guard<std::mutex> lock(m_core->ownerLock);
    m_core->owner = nullptr;
}

void ScriptTlsSession::receive(const char *data, qsizetype size)
{
    if (size <= 0 || m_state == State::Failed || m_state == State::Closed)
        return;
    m_receivedAny = true;
    if (m_state == State::Handshaking) {
        m_waitingInput.append(data, int(size));
        if (!m_working)
            startStep();
        return;
    }
    BIO_write(m_core->in, data, int(size));
    readRecords();
    emit progressed();
}

void ScriptTlsSession::startStep()
{
    m_working = true;
    const QByteArray input = m_waitingInput;
    m_waitingInput.clear();
    std::shared_ptr<Core> core = m_core;
    std::shared_ptr<ScriptTlsContext> context = m_context;
    ScriptTlsWorkers::run([core, context, input] {
        // A connection that is gone (cut, or the server stopped) needs no
        // more of its handshake.
        if (core->abandoned)
            return;
        int result = kStepFailed;
        QByteArray output;
        if (!core->ssl) {
            core->ssl = SSL_new(context->get());
            core->in = BIO_new(BIO_s_mem());
            core->out = BIO_new(BIO_s_mem());
            if (core->ssl && core->in && core->out) {
                SSL_set_bio(core->ssl, core->in, core->out);
                SSL_set_accept_state(core->ssl);
            } else {
                BIO_free(core->in);
                BIO_free(core->out);
                core->in = core->out = nullptr;
            }
        }
        if (core->in) {
            BIO_write(core->in, input.constData(), input.size());
            const int rc = SSL_do_handshake(core->ssl);
            if (rc == 1) {
                result = kStepDone;
            } else {
                const int error = SSL_get_error(core->ssl, rc);
                result = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? kStepMore : kStepFailed;
            }
            // A refusal still leaves its alert to send.
            output = drain(core->out);
        }
        ERR_clear_error();
        // Back to the owner's thread; a session destroyed before it gets
        // there takes the posted step with it.
        std::lock_guard<std::mutex> lock(core->ownerLock);
        if (ScriptTlsSession *owner = core->owner)
            QMetaObject::invokeMethod(
                owner, [owner, output, result] { owner->stepDone(output, result); }, Qt::QueuedConnection);
    });
}

void ScriptTlsSession::stepDone(const QByteArray &output, int result)
{
    m_working = false;
    m_outgoing += output;
    if (result == kStepFailed) {
        m_state = State::Failed;
        m_waitingInput.clear();
    } else if (result == kStepDone) {
        m_state = State::Established;
        // What came with the client's last handshake record (often the
        // request itself) and what came since.
        if (!m_waitingInput.isEmpty()) {
            BIO_write(m_core->in, m_waitingInput.constData(), m_waitingInput.size());
            m_waitingInput.clear();
        }
        readRecords();
    } else if (!m_waitingInput.isEmpty()) {
        startStep();
    }
    emit progressed();
}

void ScriptTlsSession::readRecords()
{
    char chunk[4096];
    for (;;) {
        const int n = SSL_read(m_core->ssl, chunk, int(sizeof chunk));
        if (n > 0) {
            m_plaintext.append(chunk, n);
            continue;
        }
        const int error = SSL_get_error(m_core->ssl, n);
        if (error == SSL_ERROR_ZERO_RETURN)
            m_state = State::Closed;
        else if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            m_state = State::Failed;
        break;
    }
    ERR_clear_error();
    takeRecordsOut();
}

void ScriptTlsSession::takeRecordsOut()
{
    m_outgoing += drain(m_core->out);
}

QByteArray ScriptTlsSession::takePlaintext()
{
    QByteArray bytes;
    bytes.swap(m_plaintext);
    return bytes;
}

QByteArray ScriptTlsSession::takeOutgoing()
{
    QByteArray bytes;
    bytes.swap(m_outgoing);
    return bytes;
}

bool ScriptTlsSession::send(const QByteArray &plain)
{
    if (m_state != State::Established && m_state != State::Closed)
        return false;
    if (m_working || !m_core->ssl)
        return false;
    bool ok = true;
    for (int at = 0; ok && at < plain.size();) {
        const int n = SSL_write(m_core->ssl, plain.constData() + at, plain.size() - at);
        ok = n > 0;
        at += ok ? n : 0;
    }
    ERR_clear_error();
    takeRecordsOut();
    return ok;
}

void ScriptTlsSession::close()
{
    if ((m_state != State::Established && m_state != State::Closed) || m_working || !m_core->ssl)
        return;
    SSL_shutdown(m_core->ssl);
    ERR_clear_error();
    takeRecordsOut();
}
