// The scripting reference, generated from the command table (see the header).
#include "ingestdesk/shell/script/ScriptCommandReference.h"

#include "ingestdesk/shell/script/ScriptCommandTable.h"
#include "ingestdesk/shell/script/ScriptServerSettings.h"

#include <QStringList>

namespace {

// Markdown that opens the reference. It is a raw string, so its line breaks and backquotes reach
// the output as they stand. Words between @ signs, such as @TIMEOUT@, are markers that
// scriptCommandReference() fills in; a marker added here needs a replace() there, or it stays in
// the text as written. Limits written as plain figures, such as 64 KiB or port 8080, do not follow
// the settings and must be changed by hand. The text ends in a line break, which the blank line
// before the first "###" heading relies on.
const char *const kIntroduction = R"(# Scripting

Another program drives `ingestdesk` over HTTP: every request names a target, a command and an argument, the
command runs on the program's GUI thread as if the user had done it, and the answer is a short JSON document.
This file is generated from the command table (`ingestdesk/shell/script/ScriptCommandTable.cpp`); the test
`ingestdesk_shell.ScriptReferenceTest.DocsMatchTheCommandTable` fails when the two differ and writes the
current text to `scripting.md` in its output folder (`build/test/ingestdesk/shell/test-out/`), from where it
is copied here.

## Switching it on

The Scripting page of the preferences switches the server on and sets its port (default 8080; 0 takes any
free port, shown on the page). The program says where it listens, or why it cannot, on standard error:
`Scripting server: Listening on 127.0.0.1:<port>` (`every address:<port>`, ` (TLS)` after it) or
`Scripting server: Cannot listen on port <port>: <why>`; a script that starts the program with port 0 reads
its port there. It listens on 127.0.0.1 only unless `prefs/scripting_allow_other_hosts` is 1.
Commands that change something need the token of `prefs/scripting_token` (made at the first start) in the
`@HEADER@` header; queries need none. Every request must carry a `Host` header that names this server
(`127.0.0.1:<port>` or `localhost:<port>`), and a request with an `Origin` header is served only when that
is the server itself, so web pages can neither drive nor read the program. With
`prefs/scripting_tls_certificate` and `prefs/scripting_tls_private_key` (PEM files) set, it speaks TLS 1.2
or 1.3 only; under TLS 1.2 it offers only ECDHE key exchange with AES-GCM or ChaCha20-Poly1305. Its answers and
limits are those of plain HTTP. Handshakes run on a few threads of their own, never on the GUI thread, and a
client that comes back resumes its session (a TLS 1.3 ticket, or a TLS 1.2 ticket or session id), so a crowd of
clients handshaking at once does not hold up the commands of the others; a handshake under way is not cut to
make room (a new client waits for it), and once done the connection is judged, and cut, as a plain one.

```
curl -H "@HEADER@: $TOKEN" http://127.0.0.1:8080/viewer/load_file/%3Fmedia%3Fclip.mov
curl http://127.0.0.1:8080/viewer/frames
```

## Requests

`GET /<target>/<command>/<argument>` over HTTP/1.0 or 1.1, one request per connection. The path is cut at
the first raw `?` (the query is ignored) and percent escapes are decoded (`+` stays `+`). A path names a
folder with `?` in place of `/`, sent as `%3F`: `/viewer/load_file/%3Fmedia%3Fclip.mov` loads
`/media/clip.mov`. Nothing in a path is rewritten: more than three segments (also a `/` sent as `%2F`), an
empty target or command before another segment, and a `.` or `..` segment or folder name in the argument
are refused with 400. Targets and commands are compared exactly, with letter case.

`HEAD` answers as `GET` without the body, for queries only; a command that changes something answers
`HEAD` with 405 and `Allow: GET`. Any other method answers 405 with `Allow: GET, HEAD` and runs nothing.

## Answers

A command that worked answers status 200 with `{"value": ...}`: what a query reads, what a change left
(read back after it), or `{"value": null}` when there is nothing to tell. Anything else answers a status
and `{"error": "<why>"}`; the command then did not do what was asked. A box a command opens (a question,
an error) is closed as Escape closes it, since no one is there to answer it, and named in the error.

| status | when |
|---|---|
| 400 | a request, path or argument that cannot be read, or a value the command refuses (each command says which) |
| 403 | no or a wrong token for a command that changes something; a Host that does not name this server; an Origin of another site; a file that cannot be read |
| 404 | an unknown target or command; a file that does not exist |
| 405 | a method other than GET and HEAD (`Allow: GET, HEAD`); HEAD of a command that changes something (`Allow: GET`) |
| 408 | the request did not arrive whole within @TIMEOUT@ s (@BUSY@ s while the server is crowded) |
| 409 | the program's state does not allow the command (no viewer, no clip, a capture running, ...), or the command could not finish |
| 413, 431 | a request body over 64 KiB, a request head (request line, headers and the blank line) over 16 KiB |
| 415 | a file that is not a clip this program reads |
| 500 | the program did not take a change it accepted |
| 501, 505 | a request body with a transfer encoding; an HTTP version other than 1.0 and 1.1 |
| 503 | the server is stopping, the program was busy for over @WAIT@ s, or the server was full and this was the slowest request |

A client holds only its own connection: the server takes @MAX@ connections, @PERADDRESS@ of them from one address. When
it is full (or an address holds its share), a new client takes the place of the slowest, the request that has
been arriving longest (from the address holding the most), which is answered 503; while it is three quarters
full, every request must arrive whole within @BUSY@ s. What a client has sent counts as soon as it has arrived,
so a request that is whole is never cut, and a connection that has sent nothing yet gives way last for @GRACE@ s
after it is accepted (its client may not have had its turn to send yet). New connections are taken a few dozen
at a time between the server's other work, so a crowd that reconnects the moment it is cut cannot keep the server
accepting while the requests already read wait. Commands run one at a time, in the order they arrive; a
command that waits for the program's own work answers when that is done and the others run meanwhile
(`stop_record` answers once the take's file is complete, which takes seconds on a slow disk).
The server's lag on the GUI thread under a `wrk` load and the slow-client cases (500 slow connections,
reconnecting paced or at once, while ordinary requests are answered) are measured by its tests
(`ScriptServerTest`, which print their figures), not inside the running program.

## Commands

The token column says whether the command needs the token. Errors listed with a command come in addition to
those above.
)";

// Turns a text of the command table into the content of one Markdown table cell. A bare "|" would
// end the cell and push the rest of the row one column to the right, so "a|b" becomes "a\|b". Line
// breaks are not handled: a row text that held one would break the table apart.
QString cell(const char *text)
{
    // The texts are read as UTF-8, so a row may hold characters beyond ASCII.
    QString s = QString::fromUtf8(text);
    return s.replace(QLatin1Char('|'), QStringLiteral("\\|"));
}

} // namespace

// Joins the introduction, with its markers filled in, and one table per target. The inputs are the
// default settings and the static command table, not a running server, so repeated calls give the
// same text, which comparing it with a stored copy depends on.
QString scriptCommandReference()
{
    // A default-constructed object, so the reference names the default limits, whatever a user has
    // set. The times are held in milliseconds and divided as integers: 2500 would be printed as 2
    // and 500 as 0, so a default that is not a whole number of seconds would be misstated.
    const ScriptServerSettings defaults;
    // Named markers, not %1: the text holds %3F.
    QString out = QString::fromUtf8(kIntroduction)
                      .replace(QLatin1String("@HEADER@"), QLatin1String(kScriptingTokenHeader))
                      .replace(QLatin1String("@TIMEOUT@"), QString::number(defaults.requestTimeoutMs / 1000))
                      .replace(QLatin1String("@BUSY@"), QString::number(defaults.busyRequestTimeoutMs / 1000))
                      .replace(QLatin1String("@GRACE@"), QString::number(defaults.freshConnectionGraceMs / 1000))
                      .replace(QLatin1String("@WAIT@"), QString::number(defaults.commandWaitMs / 1000))
                      .replace(QLatin1String("@MAX@"), QString::number(defaults.maxConnections))
                      .replace(QLatin1String("@PERADDRESS@"), QString::number(defaults.maxConnectionsPerAddress));
    // Set by scriptCommandTable() to the number of rows. The rows belong to a static array, so
    // nothing is freed here.
    int count = 0;
    const ScriptCommand *rows = scriptCommandTable(&count);
    // The target of the section being written. It starts empty, so the first row opens a section.
    QString target;
    for (int i = 0; i < count; ++i) {
        const ScriptCommand &row = rows[i];
        // A heading is written whenever the target differs from the row before. Rows of one target
        // must therefore stand together in the table: "app", "bin", "app" would give two "app"
        // sections. Sections and rows come out in table order, so moving a row changes the
        // document.
        if (target != QLatin1String(row.target)) {
            target = QLatin1String(row.target);
            out += QStringLiteral("\n### %1\n\n| request | token | argument | does | answer | errors |\n"
                                  "|---|---|---|---|---|---|\n")
                       .arg(target);
        }
        // A row whose command is "*" takes whatever command name is sent, so the reference shows a
        // placeholder instead of a star.
        const bool anyCommand = qstrcmp(row.command, "*") == 0;
        // The argument segment appears unless the kind is None: "app/size" gives `/app/size`,
        // "app/set_size" gives `/app/set_size/<argument>`, and the "log" row gives
        // `/log/<any>/<argument>`. A command whose argument may be empty is shown with the segment
        // too.
        const QString request = QStringLiteral("`/%1/%2%3`")
                                    .arg(target, anyCommand ? QStringLiteral("<any>") : QLatin1String(row.command),
                                         row.argument == ScriptArgumentKind::None ? QString()
                                                                                  : QStringLiteral("/<argument>"));
        // All six values go into one arg() call, which replaces the markers in a single pass. With
        // chained calls, the "%3" inside a text such as "%3Fmedia%3Fclip.mov" would be taken for a
        // marker and overwritten by a later value.
        out += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                   .arg(request, row.changesState ? QStringLiteral("yes") : QStringLiteral("no"),
                        cell(row.argumentText), cell(row.effect), cell(row.answer), cell(row.errors));
    }
    return out;
}
