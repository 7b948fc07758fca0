// How the scripting server is set up: the port of the preferences, whether
// hosts other than this one may connect, the token that state-changing
// commands must carry, optional TLS files, and the limits that keep one
// client from holding the server up.
#pragma once

#include "ingestdesk/shell/script/ScriptHttpRequest.h"

#include <QByteArray>
#include <QString>

class QSettings;

struct ScriptServerSettings {
    int port = 8080;                 // 0 takes any free port
    bool allowOtherHosts = false;    // false: 127.0.0.1 only
    QByteArray token;                // the X-Zav-Token value of state-changing commands
    QString certificateFile;         // both set: TLS only (PEM files)
    QString keyFile;
    int requestTimeoutMs = 30000;    // a request must be whole within this
    int commandWaitMs = 10000;       // longest wait of a request for the GUI thread
    // A crowd of clients that connect and send slowly (or nothing) must not
    // lock the others out: when the server is full, or one address holds
    // its share, a new client takes the place of the oldest of the slow
    // ones; while the server is three quarters full, a request must be
    // whole within the short time-out.
    int maxConnections = 200;
    int maxConnectionsPerAddress = 100;
    int busyRequestTimeoutMs = 2000;
    // A connection younger than this that has sent nothing yet gives way
    // only after every other slow one.
    int freshConnectionGraceMs = 1000;
    ScriptHttpRequest::Limits limits;

    bool usesTls() const { return !certificateFile.isEmpty() && !keyFile.isEmpty(); }

    // The stored preferences (settings keys below). A missing token is made
    // once from the system's random source and stored, so the server never
    // runs without one.
    static ScriptServerSettings fromPreferences();
    static ScriptServerSettings fromSettings(QSettings &settings);
};

// Settings keys of the scripting preferences.
extern const char *const kScriptingPortKey;             // int 0..65535 (stored as text "8080" by default)
extern const char *const kScriptingAllowOtherHostsKey;  // int 0/1
extern const char *const kScriptingTokenKey;            // text
extern const char *const kScriptingCertificateKey;      // path of a PEM certificate
extern const char *const kScriptingPrivateKeyKey;       // path of a PEM private key
// Name of the request header that carries the token.
extern const char *const kScriptingTokenHeader;
