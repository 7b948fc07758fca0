// Incremental reader of one HTTP/1.0 or HTTP/1.1 request as the scripting
// server receives it: bytes are fed as they arrive, and the reader says when
// the request is whole or why it is refused (with the status to answer).
// It never holds more than the head limit plus the body limit, so a client
// cannot make the program buffer without bound.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class ScriptHttpRequest {
public:
    enum class State { Incomplete, Complete, Failed };

    struct Limits {
        int maxHeadBytes = 16384;     // request line and headers
        qint64 maxBodyBytes = 65536;  // a body is read and ignored
    };

    ScriptHttpRequest() = default;
    explicit ScriptHttpRequest(const Limits &limits) : m_limits(limits) {}

    // Takes the next bytes; answers the state after them. Bytes after a
    // complete request are ignored.
    State feed(const char *data, qsizetype size);
    State state() const { return m_state; }

    // After Failed: the status to answer and why.
    int errorStatus() const { return m_errorStatus; }
    const QString &errorText() const { return m_errorText; }

    const QByteArray &method() const { return m_method; }
    bool isHead() const { return m_method == "HEAD"; }
    // The request target as sent (still percent-encoded, query included).
    const QByteArray &rawPath() const { return m_rawPath; }
    const QByteArray &version() const { return m_version; }
    // The value of the first header of that name (compared without case), and
    // whether one was sent at all.
    QByteArray header(const QByteArray &name, bool *present = nullptr) const;

private:
    State fail(int status, const QString &text);
    State parseHead(const QByteArray &head);

    Limits m_limits;
    State m_state = State::Incomplete;
    QByteArray m_buffer;
    bool m_headDone = false;
    qint64 m_bodyLeft = 0;
    int m_errorStatus = 0;
    QString m_errorText;
    QByteArray m_method, m_rawPath, m_version;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};
