// Turns a request path into the scripting server's target, command and
// argument: cut at the first raw "?" (the query is ignored), decode percent
// escapes ("+" stays "+"), split at "/". Nothing is rewritten: a path that
// would need it is refused, so a command never runs with an argument other
// than the one sent. Refused are more than three segments (a "/" inside an
// argument, also one sent as %2F), an empty target or command before a
// later segment ("/app//size"), a "." or ".." segment, a "." or ".." path
// component in the argument (where "?", "\" and "<=>" separate as "/"
// does), and a decoded NUL.
#pragma once

#include <QByteArray>
#include <QString>

struct ScriptRequestPath {
    bool ok = false;
    QString error;     // why the path was refused
    QString target;    // segment 1
    QString command;   // segment 2
    QString argument;  // segment 3
};

ScriptRequestPath scriptSplitRequestPath(const QByteArray &rawPath);
