// The scripting server's reply texts and argument readers. Every success is
// JSON with the exact {"value": ...} spelling that existing scripts compare
// against ({"value": null} when a command has nothing to tell); failures
// carry a status and a short {"error": ...} text so a script can tell "did
// nothing" from "done".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What a command answers: the HTTP status and the JSON body.
struct ScriptReply {
    int status = 200;
    QString body;
    // The methods a 405 names in its Allow header.
    QByteArray allow;
    // Set by a command that read back what it changed: its answer stands even
    // when a box it opened on the way had to be closed.
    bool effectChecked = false;

    // Set by a command that answers later, when what it started is done (a
    // stop whose take is still being written): the server keeps the client
    // waiting, other commands run meanwhile, and this is handed the function
    // that answers the client (on the GUI thread, once).
    using Answer = std::function<void(const ScriptReply &)>;
    std::function<void(Answer)> answerLater;

    static ScriptReply ok(const QString &body = QStringLiteral("{\"value\": null}"));
    // A success whose answer was read back after the change.
    static ScriptReply checked(const QString &body);
    static ScriptReply error(int status, const QString &message);
    static ScriptReply later(std::function<void(Answer)> start);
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
// A text as a JSON string (escaped as the replies escape), or null when empty.
QString jsonTextOrNull(const QString &text);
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
// The whole HTTP reply: status line, length, type, Allow (when set), blank
// line, UTF-8 body; without the body (same headers) for a HEAD request.
QByteArray scriptHttpReply(const ScriptReply &reply, bool headOnly = false);
// A text as one log line: backslash, control and line-separating characters
// written as escapes, so a request cannot forge or split log lines.
QString scriptLogText(const QString &text);
// The debug line of a command: "==COMMAND== target/command/argument",
// each part escaped as above.
QString scriptCommandLogLine(const QString &target, const QString &command, const QString &argument);
