// Turns a request path into the scripting server's target, command and
// argument. The rule is the one existing scripts are written against: cut at
// the first raw "?" (the query is ignored), decode percent escapes ("+" stays
// "+"), drop every "/", "\" and ".." right after a "/" or "\", split at "/"
// keeping empty pieces. A decoded NUL is refused.
#pragma once

#include <QByteArray>
#include <QString>

struct ScriptRequestPath {
    bool ok = false;
    QString error;     // why the path was refused
    QString target;    // piece 1
    QString command;   // piece 2
    QString argument;  // piece 3; later pieces are ignored
};

// The path after the query cut, percent decoding and the removal of repeated
// separators and "..", as bytes; false when it holds a NUL.
bool scriptDecodeRequestPath(const QByteArray &rawPath, QByteArray *decoded);

ScriptRequestPath scriptSplitRequestPath(const QByteArray &rawPath);
