// Reply texts, argument readers and the HTTP framing of the scripting server.
#include "ingestdesk/shell/script/ScriptReplies.h"

#include "ingestdesk/json/Json.h"

ScriptReply ScriptReply::ok(const QString &body)
{
    ScriptReply reply;
    reply.body = body;
    return reply;
}

ScriptReply ScriptReply::checked(const QString &body)
{
    ScriptReply reply = ok(body);
    reply.effectChecked = true;
    return reply;
}

ScriptReply ScriptReply::error(int status, const QString &message)
{
    ScriptReply reply;
    reply.status = status;
    reply.body = jsonErrorReply(message);
    return reply;
}

// Status and body keep their defaults here (200 and an empty body); the reply meant for the client
// is the one later passed to the Answer function.
ScriptReply ScriptReply::later(std::function<void(Answer)> start)
{
    ScriptReply reply;
    reply.answerLater = std::move(start);
    return reply;
}

QString jsonPointReply(int x, int y)
{
    // The numbers go in one after the other; digits hold no place marker, so the second step finds
    // only %2.
    return QStringLiteral("{\"value\": {\"x\": %1,\"y\": %2}}").arg(x).arg(y);
}

QString jsonSizeReply(int w, int h)
{
    return QStringLiteral("{\"value\": {\"w\": %1,\"h\": %2}}").arg(w).arg(h);
}

QString jsonIntReply(int n)
{
    return QStringLiteral("{\"value\": %1}").arg(n);
}

QString jsonBoolReply(bool b)
{
    return QStringLiteral("{\"value\": %1}").arg(b ? QStringLiteral("true") : QStringLiteral("false"));
}

static QString quoted(const QString &text)
{
    // fromLatin1 turns each byte into one character, so this relies on the escaped text being
    // plain Latin-1; UTF-8 bytes would come out as separate wrong characters.
    return QLatin1Char('"') + QString::fromLatin1(Json::escapeString(text)) + QLatin1Char('"');
}

QString jsonStringReply(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("{\"value\": null}");
    return QStringLiteral("{\"value\": %1}").arg(quoted(text));
}

QString jsonDropsReply(qint64 dropped, const QString &firstLostTimeCode)
{
    // The count goes in first and the text last, so a "%1" or "%2" inside the text is not taken
    // for a place marker.
    return QStringLiteral("{\"value\": {\"dropped\": %1,\"first_lost_timecode\": %2}}")
        .arg(dropped)
        .arg(firstLostTimeCode.isEmpty() ? QStringLiteral("null") : quoted(firstLostTimeCode));
}

QString jsonValueReply(const QStringList &items)
{
    QStringList parts;
    parts.reserve(items.size());
    // Each item is quoted before the join, so a comma inside an item stays within its string. An
    // empty item is quoted too, not turned into null as in jsonStringReply, and an empty list
    // gives [].
    for (const QString &item : items)
        parts << quoted(item);
    return QStringLiteral("{\"value\": [%1]}").arg(parts.join(QLatin1Char(',')));
}

QString jsonTextOrNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("null") : quoted(text);
}

QString jsonErrorReply(const QString &message)
{
    return QStringLiteral("{\"error\": %1}").arg(quoted(message));
}

QString scriptArgumentPath(const QString &text)
{
    // replace() works in place, hence the copy. Each "?" becomes "/", so "?clips?a.mov" reads
    // "/clips/a.mov", and a name that really holds "?" cannot be passed this way.
    QString path = text;
    return path.replace(QLatin1Char('?'), QLatin1Char('/'));
}

bool scriptArgumentBool(const QString &text)
{
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok, 10);
    // Text that is not a number, or too large for one, counts as true: "0", "00" and "-0" give
    // false, while "1", "no" and an empty text give true.
    return !(ok && n == 0);
}

bool scriptArgumentInt(const QString &text, int *value)
{
    // The longest int, "-2147483648", has 11 characters, so 12 leaves room for one leading zero.
    if (text.isEmpty() || text.size() > 12)
        return false;
    int start = (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) ? 1 : 0;
    if (start == text.size())
        return false;
    // Checked by hand because toInt also accepts surrounding white space, which must be refused
    // here.
    for (int i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    // Digits alone do not guarantee a fit: "2147483648" passes the loop and fails here, leaving
    // *value untouched.
    if (!ok)
        return false;
    *value = n;
    return true;
}

bool scriptArgumentPair(const QString &text, QChar separator, int *a, int *b)
{
    // Empty parts are kept so that "1,,2" counts as three parts and is refused; "1," gives two,
    // and scriptArgumentInt refuses the empty one.
    const QStringList parts = text.split(separator, Qt::KeepEmptyParts);
    // The first number is stored before the second is read: "5,x" returns false with *a already 5,
    // so the outputs count only after true.
    return parts.size() == 2 && scriptArgumentInt(parts[0], a) && scriptArgumentInt(parts[1], b);
}

const char *scriptStatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

QByteArray scriptHttpReply(const ScriptReply &reply, bool headOnly)
{
    // Encoded before the header is built because Content-Length counts bytes, not characters: "é"
    // is one character but two bytes.
    const QByteArray body = reply.body.toUtf8();
    QByteArray out = "HTTP/1.0 " + QByteArray::number(reply.status) + ' ' + scriptStatusText(reply.status)
                     + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\nContent-Type: application/json\r\n";
    if (!reply.allow.isEmpty())
        out += "Allow: " + reply.allow + "\r\n";
    out += "\r\n";
    // A HEAD reply still announces the length of the body it leaves out.
    if (!headOnly)
        out += body;
    return out;
}

QString scriptLogText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // The backslash is doubled so that escapes stay unambiguous: a line feed is logged as \n,
        // a typed backslash and n as \\n.
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString scriptCommandLogLine(const QString &target, const QString &command, const QString &argument)
{
    // The three-text form of arg() fills all places in one pass; with chained calls a "%2" in the
    // target would be replaced by the command.
    return QStringLiteral("==COMMAND== %1/%2/%3")
        .arg(scriptLogText(target), scriptLogText(command), scriptLogText(argument));
}
