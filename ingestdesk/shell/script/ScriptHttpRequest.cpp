// Reads the request line, the headers and an ignored body of one request,
// refusing what the scripting server cannot answer sensibly: lines that do
// not parse, heads over the limit, other HTTP versions, methods other than
// GET and HEAD, a second Host header, bodies that are too large or chunked,
// NUL and control bytes in the head.
#include "ingestdesk/shell/script/ScriptHttpRequest.h"

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Where the head ends (the index just past the blank line), or -1.
int headEnd(const QByteArray &buffer, int from)
{
    for (int i = qMax(0, from); i < buffer.size(); ++i) {
        if (buffer[i] != '\n')
            continue;
        if (i >= 1 && buffer[i - 1] == '\n')
            return i + 1;
        if (i >= 2 && buffer[i - 1] == '\r' && buffer[i - 2] == '\n')
            return i + 1;
    }
    return -1;
}

} // namespace

ScriptHttpRequest::State ScriptHttpRequest::fail(int status, const QString &text)
{
    m_state = State::Failed;
    m_errorStatus = status;
    m_errorText = text;
    m_buffer.clear();
    return m_state;
}

QByteArray ScriptHttpRequest::header(const QByteArray &name, bool *present) const
{
    for (const auto &h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            if (present)
                *present = true;
            return h.second;
        }
    }
    if (present)
        *present = false;
    return QByteArray();
}

ScriptHttpRequest::State ScriptHttpRequest::feed(const char *data, qsizetype size)
{
    if (m_state != State::Incomplete || size <= 0)
        return m_state;
    if (m_headDone) {
        m_bodyLeft -= qMin<qint64>(m_bodyLeft, size);
        if (m_bodyLeft == 0)
            m_state = State::Complete;
        return m_state;
    }
    // The head (request line, headers and the blank line that ends them)
    // is at most maxHeadBytes: only that many bytes are looked at, so the
    // answer is the same however the bytes arrive, whole or one at a time.
    const int searchFrom = m_buffer.size() - 3;
    const qsizetype room = m_limits.maxHeadBytes - m_buffer.size();
    m_buffer.append(data, int(qMin(size, room)));
    const int end = headEnd(m_buffer, searchFrom);
    if (end < 0) {
        if (m_buffer.size() >= m_limits.maxHeadBytes)
            return fail(431, QStringLiteral("the request head is larger than %1 bytes").arg(m_limits.maxHeadBytes));
        return m_state;
    }
    const qsizetype bodyBytesHere = m_buffer.size() - end;
    const qsizetype unbuffered = size > room ? size - room : 0;
    const QByteArray head = m_buffer.left(end);
    m_buffer.clear();
    if (parseHead(head) == State::Failed)
        return m_state;
    m_headDone = true;
    m_bodyLeft -= qMin<qint64>(m_bodyLeft, bodyBytesHere + unbuffered);
    if (m_bodyLeft == 0)
        m_state = State::Complete;
    return m_state;
}

ScriptHttpRequest::State ScriptHttpRequest::parseHead(const QByteArray &head)
{
    if (head.contains('\0'))
        return fail(400, QStringLiteral("the request head holds a NUL byte"));
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The split leaves the blank line and the empty piece after it.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return fail(400, QStringLiteral("the request line is missing"));

    const QList<QByteArray> parts = lines[0].split(' ');
    if (parts.size() != 3)
        return fail(400, QStringLiteral("the request line does not read \"method path version\""));
    m_method = parts[0];
    m_rawPath = parts[1];
    m_version = parts[2];
    if (!isToken(m_method))
        return fail(400, QStringLiteral("the request method is not a word"));
    for (char c : m_rawPath)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return fail(400, QStringLiteral("the request path holds a control character"));
    if (m_version != "HTTP/1.0" && m_version != "HTTP/1.1") {
        if (m_version.startsWith("HTTP/"))
            return fail(505, QStringLiteral("only HTTP/1.0 and HTTP/1.1 are served"));
        return fail(400, QStringLiteral("the request line has no HTTP version"));
    }
    if (!m_rawPath.startsWith('/'))
        return fail(400, QStringLiteral("the request path does not begin with \"/\""));

    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return fail(400, QStringLiteral("a header line has no name"));
        const QByteArray name = line.left(colon);
        if (!isToken(name))
            return fail(400, QStringLiteral("a header name is not a word"));
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (char c : value)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                return fail(400, QStringLiteral("a header value holds a control character"));
        m_headers.append({name, value});
    }

    // Which name the client asked for must be unambiguous: the Host check
    // would see the first one, a proxy in front might route by the last.
    int hosts = 0;
    for (const auto &h : m_headers)
        hosts += h.first.compare("Host", Qt::CaseInsensitive) == 0 ? 1 : 0;
    if (hosts > 1)
        return fail(400, QStringLiteral("the request has more than one Host header"));
    // Commands are read with GET (HEAD: the same answer without its body);
    // other methods run nothing, whatever their body.
    if (m_method != "GET" && m_method != "HEAD")
        return fail(405, QStringLiteral("only GET and HEAD are served"));

    bool chunked = false;
    header("Transfer-Encoding", &chunked);
    if (chunked)
        return fail(501, QStringLiteral("request bodies with a transfer encoding are not accepted"));
    QByteArray length;
    bool haveLength = false;
    for (const auto &h : m_headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        if (haveLength && h.second != length)
            return fail(400, QStringLiteral("the request has two different Content-Length headers"));
        length = h.second;
        haveLength = true;
    }
    if (haveLength) {
        bool digits = !length.isEmpty() && length.size() <= 18;
        for (char c : length)
            digits = digits && c >= '0' && c <= '9';
        if (!digits)
            return fail(400, QStringLiteral("the Content-Length is not a number"));
        m_bodyLeft = length.toLongLong();
        if (m_bodyLeft > m_limits.maxBodyBytes)
            return fail(413, QStringLiteral("the request body is larger than %1 bytes").arg(m_limits.maxBodyBytes));
    }
    return m_state;
}
