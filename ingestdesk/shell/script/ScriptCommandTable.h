// The scripting commands as one table: target, command, whether it changes
// state (those need the token), the argument it takes, what it does, and
// the texts of the reference (docs/scripting.md is generated from them, so
// the two cannot drift). The server consults the table before running
// anything, so an unknown word is answered 404 and a malformed argument 400
// without touching the program.
#pragma once

#include "ingestdesk/shell/script/ScriptReplies.h"

#include <QString>
#include <QStringList>

class ScriptHost;

enum class ScriptArgumentKind {
    None,          // the argument is ignored
    Integer,       // a decimal integer
    Bool,          // scriptArgumentBool of a non-empty text
    Size,          // "<w>x<h>", both not negative
    Point,         // "<x>,<y>"
    Path,          // a non-empty path with "?" for "/"
    PathOrEmpty,   // a path, or nothing
    PathList,      // paths joined by "<=>"
    Word,          // a non-empty text
    Any,           // anything, also nothing
};

// The argument once read by its kind.
struct ScriptArguments {
    QString text;        // the raw argument
    int first = 0;       // Integer, or the first of a Size / Point
    int second = 0;      // the second of a Size / Point
    bool flag = false;   // Bool
    QString path;        // Path, PathOrEmpty
    QStringList paths;   // PathList
};

using ScriptCommandFunction = ScriptReply (*)(ScriptHost &host, const ScriptArguments &args);

struct ScriptCommand {
    const char *target;
    const char *command;  // "*" matches every command of the target
    bool changesState;
    ScriptArgumentKind argument;
    ScriptCommandFunction run;
    // The reference: the argument as written in a request, what the
    // command does, its answer, and its errors beyond those of every
    // command (403 without the token, 404 for unknown words).
    const char *argumentText;
    const char *effect;
    const char *answer;
    const char *errors;
};

// The row of target and command (compared exactly, with letter case); null
// when there is none. *targetKnown tells an unknown target from an unknown
// command.
const ScriptCommand *findScriptCommand(const QString &target, const QString &command,
                                       bool *targetKnown = nullptr);

// Reads the argument by the row's kind; false (with the reason) when it does
// not fit.
bool readScriptArguments(ScriptArgumentKind kind, const QString &text, ScriptArguments *args,
                         QString *error);

// Every row, for tests and documentation.
const ScriptCommand *scriptCommandTable(int *count);
