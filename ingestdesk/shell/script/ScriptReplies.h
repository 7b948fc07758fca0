// The scripting server's reply texts and argument readers. Success replies
// keep the exact {"value": ...} spelling that existing scripts compare
// against; failures carry a status and a short {"error": ...} text so a
// script can tell "did nothing" from "done".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a command answers: the HTTP status and the JSON body (empty for none).
struct ScriptReply {
    int status = 200;
    QString body;

    static ScriptReply ok(const QString &body = QString()) { return {200, body}; }
    static ScriptReply error(int status, const QString &message);
};

QString jsonPointReply(int x, int y);
QString jsonSizeReply(int w, int h);
QString jsonIntReply(int n);
QString jsonBoolReply(bool b);
// An empty text answers null.
QString jsonStringReply(const QString &text);
QString jsonValueReply(const QStringList &items);
// {"value": {"dropped": n, "first_lost_timecode": "hh:mm:ss:ff" or null}}
QString jsonDropsReply(qint64 dropped, const QString &firstLostTimeCode);
QString jsonErrorReply(const QString &message);

// Paths travel with "?" in place of "/" (a "/" would split the request path).
QString scriptArgumentPath(const QString &text);
// False for "false" in any letter case and for a decimal integer equal to 0.
bool scriptArgumentBool(const QString &text);
// A decimal integer with an optional sign and nothing else; anything else is
// refused rather than read as 0.
bool scriptArgumentInt(const QString &text, int *value);
// "<a><separator><b>" with exactly two decimal integers.
bool scriptArgumentPair(const QString &text, QChar separator, int *a, int *b);

// The reason phrase of the statuses the server answers.
const char *scriptStatusText(int status);
// The whole HTTP reply: status line, length, type, blank line, UTF-8 body.
QByteArray scriptHttpReply(const ScriptReply &reply);
