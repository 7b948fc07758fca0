// Reads the scripting server's settings from the application's preferences.
#include "ingestdesk/shell/script/ScriptServerSettings.h"

#include <QRandomGenerator>
#include <QSettings>

// Fills a settings struct from the preferences: the port, the other-hosts flag, the token and the
// two TLS paths, while the time-outs and limits keep the header's defaults. Reading can also
// write, since an empty token is replaced by a new one and stored.
const char *const kScriptingPortKey = "prefs/scripting_port_key";
const char *const kScriptingAllowOtherHostsKey = "prefs/scripting_allow_other_hosts";
const char *const kScriptingTokenKey = "prefs/scripting_token";
const char *const kScriptingCertificateKey = "prefs/scripting_tls_certificate";
const char *const kScriptingPrivateKeyKey = "prefs/scripting_tls_private_key";
const char *const kScriptingTokenHeader = "X-Zav-Token";

ScriptServerSettings ScriptServerSettings::fromPreferences()
{
    QSettings settings;
    return fromSettings(settings);
}

ScriptServerSettings ScriptServerSettings::fromSettings(QSettings &settings)
{
    ScriptServerSettings s;
    bool ok = false;
    const int port = settings.value(QLatin1String(kScriptingPortKey), QStringLiteral("8080")).toString().toInt(&ok);
    // A stored text that is not a port is refused at start, with the reason.
    s.port = ok ? port : -1;
    s.allowOtherHosts = settings.value(QLatin1String(kScriptingAllowOtherHostsKey), 0).toInt() != 0;
    s.token = settings.value(QLatin1String(kScriptingTokenKey)).toString().trimmed().toUtf8();
    // The text was trimmed first, so a stored token of blanks alone counts as missing too.
    if (s.token.isEmpty()) {
        quint32 words[8];
        QRandomGenerator::system()->fillRange(words);
        // Eight 32-bit words are 32 random bytes, which become 64 hex digits: plain ASCII, so
        // storing the token as text and reading it back gives the same bytes.
        s.token = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
        settings.setValue(QLatin1String(kScriptingTokenKey), QString::fromLatin1(s.token));
        settings.sync();
    }
    s.certificateFile = settings.value(QLatin1String(kScriptingCertificateKey)).toString();
    s.keyFile = settings.value(QLatin1String(kScriptingPrivateKeyKey)).toString();
    return s;
}
