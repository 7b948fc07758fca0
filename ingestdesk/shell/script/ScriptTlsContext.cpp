#include "ingestdesk/shell/script/ScriptTlsContext.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

// TLS 1.2 suites offered: forward-secret (ECDHE) key exchange with an
// authenticated cipher only, as the current browser and "intermediate"
// server recommendations have it; no static-RSA key exchange, no CBC, no
// SHA-1. TLS 1.3 keeps its own (all AEAD) suites.
const char *const kTls12Ciphers = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                  "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                  "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// Sessions resumed by id must belong to this program's server.
const unsigned char kSessionContext[] = "zav-scripting";

} // namespace

std::shared_ptr<ScriptTlsContext> ScriptTlsContext::load(const QString &certificateFile, const QString &keyFile,
                                                         QString *error)
{
    QFile cert(certificateFile), key(keyFile);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the TLS certificate or key file cannot be read");
        return nullptr;
    }
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        *error = QStringLiteral("TLS is not available on this system");
        return nullptr;
    }
    std::shared_ptr<ScriptTlsContext> context(new ScriptTlsContext(ctx));
    const QByteArray certPath = QFile::encodeName(certificateFile), keyPath = QFile::encodeName(keyFile);
    if (SSL_CTX_use_certificate_chain_file(ctx, certPath.constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyPath.constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        ERR_clear_error();
        *error = QStringLiteral("the TLS certificate or key file is not a PEM certificate or key");
        return nullptr;
    }
    if (SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) != 1) {
        ERR_clear_error();
        *error = QStringLiteral("this system's TLS library offers none of the ECDHE AEAD cipher suites");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
    SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext - 1);
    return context;
}

ScriptTlsContext::~ScriptTlsContext()
{
    SSL_CTX_free(m_ctx);
}
