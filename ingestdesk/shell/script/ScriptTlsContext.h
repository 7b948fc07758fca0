// The scripting server's TLS setting, shared by every connection of one
// server start: the certificate and key, TLS 1.2 or later, the TLS 1.2
// suites offered (forward-secret ECDHE key exchange with an authenticated
// cipher only), no compression, no renegotiation. One context for every
// connection is what lets a returning client resume its session (a ticket,
// or a session id, that this context issued), which costs a fraction of a
// full handshake.
#pragma once

#include <QString>

#include <memory>

struct ssl_ctx_st;

class ScriptTlsContext {
public:
    // From PEM files; null with the reason when they cannot be read or used.
    static std::shared_ptr<ScriptTlsContext> load(const QString &certificateFile, const QString &keyFile,
                                                  QString *error);
    ~ScriptTlsContext();
    ScriptTlsContext(const ScriptTlsContext &) = delete;
    ScriptTlsContext &operator=(const ScriptTlsContext &) = delete;

    ssl_ctx_st *get() const { return m_ctx; }

private:
    explicit ScriptTlsContext(ssl_ctx_st *ctx) : m_ctx(ctx) {}
    ssl_ctx_st *m_ctx;
};
