// The scripting server's request reader, path rule, reply texts and argument
// readers, without sockets; and a random-mutation run of the request reader.
#include "ScriptTestSupport.h"

#include "ingestdesk/shell/script/ScriptHttpRequest.h"
#include "ingestdesk/shell/script/ScriptReplies.h"
#include "ingestdesk/shell/script/ScriptRequestPath.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using State = ScriptHttpRequest::State;

namespace {

// What a path that is taken gives: no NUL, no "/" inside a piece, no "." or
// ".." segment or argument component, no empty piece before a later one.
void expectSoundSplit(const QByteArray &raw)
{
    // Both outcomes are allowed here, so callers can pass damaged paths without knowing which way
    // they go. The ASSERT macros only return from this helper: the calling test goes on after a
    // failure, with the failure recorded.
    const ScriptRequestPath p = scriptSplitRequestPath(raw);
    if (!p.ok) {
        // A refusal has to explain itself. The other fields of a refused path are not looked at,
        // so nothing may be concluded from them.
        ASSERT_FALSE(p.error.isEmpty()) << raw.toStdString();
        return;
    }
    // These are the pieces after percent-decoding, so a "%2F" or "%2e%2e" in the raw path is
    // caught here just as its plain form would be.
    const QStringList pieces{p.target, p.command, p.argument};
    for (const QString &piece : pieces) {
        ASSERT_FALSE(piece.contains(QChar(0))) << raw.toStdString();
        ASSERT_FALSE(piece.contains(QLatin1Char('/'))) << raw.toStdString();
        ASSERT_FALSE(piece == QLatin1String(".") || piece == QLatin1String("..")) << raw.toStdString();
    }
    // Pieces fill from left to right: with no target there can be neither command nor argument,
    // and with no command there can be no argument.
    if (p.target.isEmpty()) {
        ASSERT_TRUE(p.command.isEmpty() && p.argument.isEmpty()) << raw.toStdString();
    }
    if (p.command.isEmpty()) {
        ASSERT_TRUE(p.argument.isEmpty()) << raw.toStdString();
    }
    // Splits the argument at "?", at a backslash and at the three characters "<=>", so
    // "C:?a.mov<=>.." gives "C:", "a.mov" and "..", and the last one fails. The check on whole
    // pieces above would miss it. Static, so the pattern is built once and not in each random
    // round.
    static const QRegularExpression separators(QStringLiteral("[?\\\\]|<=>"));
    for (const QString &component : p.argument.split(separators))
        ASSERT_FALSE(component == QLatin1String(".") || component == QLatin1String("..")) << raw.toStdString();
}

// Gives the reader all bytes in one call and returns it in the state that call left. Without a
// second argument the reader's default limits apply.
ScriptHttpRequest feedAll(const QByteArray &bytes, ScriptHttpRequest::Limits limits = {})
{
    ScriptHttpRequest r(limits);
    r.feed(bytes.constData(), bytes.size());
    return r;
}

} // namespace

TEST(ScriptRequestTest, RequestHeadsAreReadOrRefusedWithTheirStatus)
{
    // Longer than the default head limit of 16,384 bytes, so it breaks the limit inside the
    // request line as well as inside a header line. The last row has no line end after it: the
    // reader must refuse with 431 without waiting for the head to end.
    const QByteArray big(17000, 'a');
    // One request and the state it must lead to. The row with a NUL passes its length, 21, because
    // a QByteArray made from a bare literal would stop at the NUL and test a shorter request.
    struct Case {
        QByteArray bytes;
        State state;
        // Compared only for Failed rows; the 0 in the others is a filler.
        int status;
    } cases[] = {
        {"GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", State::Complete, 0},
        {"GET /app/size HTTP/1.0\n\n", State::Complete, 0},
        {"HEAD /app/size HTTP/1.1\r\n\r\n", State::Complete, 0},
        {"GET /app/quit HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", State::Complete, 0},
        {"GET /app/quit HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel", State::Incomplete, 0},
        // Only GET and HEAD run anything; the body of another method is not waited for.
        {"POST /app/quit HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", State::Failed, 405},
        {"POST /app/quit HTTP/1.1\r\nContent-Length: 5\r\n\r\n", State::Failed, 405},
        {"PUT /app/quit HTTP/1.1\r\n\r\n", State::Failed, 405},
        {"DELETE /app/quit HTTP/1.0\r\n\r\n", State::Failed, 405},
        {"get /app/quit HTTP/1.0\r\n\r\n", State::Failed, 405},
        // The name asked for must be one.
        {"GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nHost: evil.example\r\n\r\n", State::Failed, 400},
        {"GET /app/size HTTP/1.1\r\nHost: a\r\nhost: a\r\n\r\n", State::Failed, 400},
        {"GET /app/size HTTP/1.1\r\nHost: x\r\n", State::Incomplete, 0},
        {"GET /app/size HTTP/2.0\r\n\r\n", State::Failed, 505},
        {"GET /app/size\r\n\r\n", State::Failed, 400},
        {"GET app/size HTTP/1.1\r\n\r\n", State::Failed, 400},
        {"GET http://x/app/size HTTP/1.1\r\n\r\n", State::Failed, 400},
        {"GET  /app/size HTTP/1.1\r\n\r\n", State::Failed, 400},
        {"G(T /app/size HTTP/1.1\r\n\r\n", State::Failed, 400},
        {"GET /app/size HTTP/1.1\r\nNoColon\r\n\r\n", State::Failed, 400},
        {"GET /app/size HTTP/1.1\r\n: novalue\r\n\r\n", State::Failed, 400},
        {QByteArray("GET /a\0b HTTP/1.1\r\n\r\n", 21), State::Failed, 400},
        {"GET /app/size HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", State::Failed, 413},
        {"GET /app/size HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::Failed, 400},
        {"GET /app/size HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", State::Failed, 400},
        {"GET /app/size HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::Failed, 501},
        {"GET /" + big + " HTTP/1.1\r\n\r\n", State::Failed, 431},
        {"GET /app/size HTTP/1.1\r\nX: " + big, State::Failed, 431},
    };
    for (const Case &c : cases) {
        // Cut to 80 bytes so that the rows with 17,000 bytes of padding don't flood the failure
        // message.
        SCOPED_TRACE(c.bytes.left(80).toStdString());
        const ScriptHttpRequest r = feedAll(c.bytes);
        // Compared as int so that a failure prints the two numbers.
        EXPECT_EQ(int(r.state()), int(c.state));
        if (c.state == State::Failed) {
            EXPECT_EQ(r.errorStatus(), c.status);
            EXPECT_FALSE(r.errorText().isEmpty());
        }
    }
}

TEST(ScriptRequestTest, BytesArriveInAnyPieces)
{
    // 103 bytes: a head of 100 and a body of 3. The header names are looked up below in another
    // case than they are sent in, and the path has a query.
    const QByteArray request = "GET /viewer/goto_frame/120?x=1 HTTP/1.1\r\nHost: localhost:81\r\n"
                               "X-Zav-Token: abc\r\nContent-Length: 3\r\n\r\nxyz";
    // Step 1 parts each CR from its LF; step 7 puts the blank line and the body together in the
    // last 5 bytes; step 64 makes two pieces of 64 and 39 bytes.
    for (int step : {1, 2, 3, 7, 64}) {
        ScriptHttpRequest r;
        for (int i = 0; i < request.size(); i += step) {
            // Checked before each piece, so the request may not count as complete while body bytes
            // are still to come, even though the head has ended.
            EXPECT_EQ(r.state(), State::Incomplete) << "step " << step << " at " << i;
            r.feed(request.constData() + i, qMin(step, request.size() - i));
        }
        ASSERT_EQ(r.state(), State::Complete) << "step " << step;
        EXPECT_EQ(r.method(), QByteArray("GET"));
        // The raw path keeps its query; cutting that off is left to scriptSplitRequestPath.
        EXPECT_EQ(r.rawPath(), QByteArray("/viewer/goto_frame/120?x=1"));
        EXPECT_EQ(r.header("host"), QByteArray("localhost:81"));
        EXPECT_EQ(r.header("X-ZAV-TOKEN"), QByteArray("abc"));
        // Starts as true so that the check below proves the call wrote false. The flag is what
        // tells an absent header from one with an empty value.
        bool present = true;
        EXPECT_TRUE(r.header("Origin", &present).isEmpty());
        EXPECT_FALSE(present);
    }
}

// One head limit whatever the pieces: a head (request line, headers and
// the blank line) of 16,384 bytes is read, one of 16,385 or 16,386 is
// refused 431, fed whole, in pieces of every size and byte by byte. Before,
// a 16,386-byte head was taken whole and refused when its last byte came
// alone.
TEST(ScriptRequestTest, TheHeadLimitIsTheSameWhateverThePieces)
{
    // 53 bytes, ending inside the X-Pad line so that padding can follow. These first lines end in
    // CR LF in both variants; the line end under test applies from the X-Pad line on.
    const QByteArray start = "GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nX-Pad: ";
    for (const QByteArray &lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        // With a body after the head as well, arriving in the same pieces.
        for (const bool body : {false, true}) {
            const QByteArray length = body ? "Content-Length: 3" + lineEnd : QByteArray();
            for (const int total : {16384, 16385, 16386}) {
                // What is left for padding once the fixed parts are taken off; the two line ends
                // are the one closing X-Pad and the blank line. For 16,384 bytes with CR LF and no
                // body: 16384 - 53 - 0 - 4 = 16327.
                const int pad = total - start.size() - length.size() - 2 * lineEnd.size();
                const QByteArray head = start + QByteArray(pad, 'a') + lineEnd + length + lineEnd;
                // Guards the sum above: with a head one byte off, the cases around the limit would
                // test something else.
                ASSERT_EQ(head.size(), total);
                const QByteArray bytes = head + (body ? "xyz" : "");
                // The first step feeds everything at once. 16383 leaves the last byte of a head at
                // the limit for a second piece, and 8192 and 4096 cut exactly at the end of that
                // head, so a body arrives on its own.
                for (const int step : {int(bytes.size()), 16383, 8192, 4096, 1000, 7, 2, 1}) {
                    SCOPED_TRACE(QStringLiteral("%1-byte head in pieces of %2, line ends of %3, %4")
                                     .arg(total)
                                     .arg(step)
                                     .arg(lineEnd.size())
                                     .arg(body ? QStringLiteral("a body") : QStringLiteral("no body"))
                                     .toStdString());
                    ScriptHttpRequest r;
                    // Stops as soon as the reader has decided, since a head that is too long may
                    // be refused before its last piece.
                    for (int i = 0; i < bytes.size() && r.state() == State::Incomplete; i += step)
                        r.feed(bytes.constData() + i, qMin(step, bytes.size() - i));
                    if (total <= 16384) {
                        // With a body the request is 16,387 bytes long and must still complete:
                        // body bytes don't count towards the head limit, even when they come in
                        // the same piece.
                        EXPECT_EQ(int(r.state()), int(State::Complete));
                    } else {
                        EXPECT_EQ(int(r.state()), int(State::Failed));
                        EXPECT_EQ(r.errorStatus(), 431);
                    }
                }
            }
        }
    }
}

TEST(ScriptRequestTest, PathsSplitByTheRequestRule)
{
    // The rows fix the order of work: the query is cut at a raw "?" before decoding, so
    // "C:?clips?a.mov" leaves "C:", while "%3F" survives as a "?" in the argument. "+" stays a
    // plus, a malformed escape such as "%zz" stays as written, upper case is kept, and "%C3%A9" is
    // read as UTF-8.
    struct Case {
        QByteArray raw;
        // Pieces that are absent are written as "": QString compares a null and an empty string as
        // equal, so the rows don't say which one the splitter returns.
        QString target, command, argument;
    } cases[] = {
        {"/viewer/goto_frame/120", "viewer", "goto_frame", "120"},
        {"/viewer/load_file/C:%3Fclips%3Fa.mov", "viewer", "load_file", "C:?clips?a.mov"},
        {"/viewer/load_file/C:?clips?a.mov", "viewer", "load_file", "C:"},
        {"/app/size/a+b", "app", "size", "a+b"},
        {"/app/size/%zz%4", "app", "size", "%zz%4"},
        {"/app/size/", "app", "size", ""},
        {"/bin/add_files/C:%3Fa.mov<=>C:%3Fb.mov", "bin", "add_files", "C:?a.mov<=>C:?b.mov"},
        {"/viewer/load_file/C:%3Fclips%3F%C3%A9.mov", "viewer", "load_file", QStringLiteral("C:?clips?\u00e9.mov")},
        {"/viewer/load_file/a..b.mov", "viewer", "load_file", "a..b.mov"},
        {"/viewer/load_file/...", "viewer", "load_file", "..."},
        {"/viewer/load_file/%3Fclips%3F..a", "viewer", "load_file", "?clips?..a"},
        {"/", "", "", ""},
        {"/log", "log", "", ""},
        {"/APP/size", "APP", "size", ""},
        {"/log/x/y?..%2F%2F/a", "log", "x", "y"},  // in the ignored query
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        const ScriptRequestPath p = scriptSplitRequestPath(c.raw);
        // Ends the whole test at the first row refused, since its pieces would mean nothing.
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(p.command, c.command);
        EXPECT_EQ(p.argument, c.argument);
    }
    // Paths that used to be rewritten into another command or argument
    // (segments dropped, ".." and repeated separators removed) are refused.
    const QByteArray refused[] = {
        "/viewer/load_file/tmp/x.mov",     // was run with the argument "tmp"
        "/viewer/load_file/C:%2Fclips%2Fa.mov",
        "/app/set_size/640x480/extra",
        "/app//size",                      // was served as /app/size
        "//app/size",
        "/..%2fapp%2fsize",                // was served as /app/size
        "/app/..",
        "/app/./size",
        "/viewer/load_file/..%3Fa.mov",    // was loaded as /a.mov
        "/viewer/load_file/%3Fclips%3F..%3Fetc%3Fpasswd",
        "/viewer/load_file/clips\\..\\a.mov",
        "/viewer/load_file/%3Fclips%3F.%3Fa.mov",
        "/bin/add_files/a.mov<=>..",
        "/viewer/load_file/a%00b",
    };
    for (const QByteArray &raw : refused) {
        const ScriptRequestPath p = scriptSplitRequestPath(raw);
        // EXPECT, not ASSERT, so that one run lists each path wrongly taken, together with the
        // pieces it was split into.
        EXPECT_FALSE(p.ok) << raw.toStdString() << " -> " << p.target.toStdString() << "/"
                           << p.command.toStdString() << "/" << p.argument.toStdString();
        EXPECT_FALSE(p.error.isEmpty()) << raw.toStdString();
    }
}

TEST(ScriptRequestTest, ReplyTextsAreExact)
{
    // Compared as text, not as parsed JSON, so spacing counts too: a space after each colon, none
    // after a comma.
    EXPECT_EQ(jsonPointReply(100, -50), QStringLiteral("{\"value\": {\"x\": 100,\"y\": -50}}"));
    EXPECT_EQ(jsonSizeReply(1280, 800), QStringLiteral("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    EXPECT_EQ(jsonIntReply(-1), QStringLiteral("{\"value\": -1}"));
    EXPECT_EQ(jsonBoolReply(true), QStringLiteral("{\"value\": true}"));
    EXPECT_EQ(jsonBoolReply(false), QStringLiteral("{\"value\": false}"));
    // A null string becomes the JSON null, not an empty pair of quotes.
    EXPECT_EQ(jsonStringReply(QString()), QStringLiteral("{\"value\": null}"));
    EXPECT_EQ(jsonStringReply(QStringLiteral("C:\\a \"b\".mov")),
              QStringLiteral("{\"value\": \"C:\\\\a \\\"b\\\".mov\"}"));
    EXPECT_EQ(jsonStringReply(QStringLiteral("C:/clips/\u00e9.mov")),
              QStringLiteral("{\"value\": \"C:/clips/\\u00e9.mov\"}"));
    EXPECT_EQ(jsonValueReply({}), QStringLiteral("{\"value\": []}"));
    EXPECT_EQ(jsonValueReply({QStringLiteral("a"), QStringLiteral("b\\")}),
              QStringLiteral("{\"value\": [\"a\",\"b\\\\\"]}"));
    // The bare JSON value, without the "value" object around it, for use inside a larger reply.
    EXPECT_EQ(jsonTextOrNull(QString()), QStringLiteral("null"));
    EXPECT_EQ(jsonTextOrNull(QStringLiteral("a\"b")), QStringLiteral("\"a\\\"b\""));
    // Every success is JSON.
    EXPECT_EQ(ScriptReply::ok().body, QStringLiteral("{\"value\": null}"));
    // The 15 is the length of {"value": null}. No Allow line is expected here, as this reply names
    // no methods.
    EXPECT_EQ(scriptHttpReply(ScriptReply::ok()),
              QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 15\r\nContent-Type: application/json\r\n\r\n"
                         "{\"value\": null}"));
    // The length counts bytes, not characters.
    ScriptReply accented;
    // The body is one character but two bytes in UTF-8, c3 a9, so the length must be taken after
    // encoding. The status is set by hand to check its reason phrase as well.
    accented.status = 404;
    accented.body = QStringLiteral("\u00e9");
    EXPECT_EQ(scriptHttpReply(accented),
              QByteArray("HTTP/1.0 404 Not Found\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n\xc3\xa9"));
    // HEAD: the same head, no body; a 405 names what is allowed.
    ScriptReply refused = ScriptReply::error(405, QStringLiteral("no"));
    refused.allow = "GET, HEAD";
    // The second argument leaves out the body, yet Content-Length stays at 15, and the reply ends
    // with the blank line.
    EXPECT_EQ(scriptHttpReply(refused, true),
              QByteArray("HTTP/1.0 405 Method Not Allowed\r\nContent-Length: 15\r\nContent-Type: application/json\r\n"
                         "Allow: GET, HEAD\r\n\r\n"));
}

// What is logged of a request stays one line, whatever it decodes to.
TEST(ScriptRequestTest, LoggedTextsAreEscaped)
{
    // The backslash is doubled so that an escape can't be confused with the same characters sent
    // as text: a real line feed is logged as \n, a typed backslash and n as \\n. U+0085 and U+2028
    // count as line breaks in Unicode and 0x1b starts terminal sequences, so they are escaped too;
    // a printable é is kept.
    struct Case {
        QString text, logged;
    } cases[] = {
        {QStringLiteral("plain/path?x"), QStringLiteral("plain/path?x")},
        {QStringLiteral("a\nGET /forged"), QStringLiteral("a\\nGET /forged")},
        {QStringLiteral("a\r\tb"), QStringLiteral("a\\r\\tb")},
        {QStringLiteral("back\\slash"), QStringLiteral("back\\\\slash")},
        {QString(QChar(0x1b)) + QStringLiteral("[31m"), QStringLiteral("\\x1b[31m")},
        {QString(QChar(0x85)), QStringLiteral("\\x85")},
        {QString(QChar(0x2028)), QStringLiteral("\\u2028")},
        {QStringLiteral("\u00e9"), QStringLiteral("\u00e9")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scriptLogText(c.text), c.logged) << c.text.toStdString();
    // The escaping must also happen when the whole line is put together, or an argument with a
    // line feed would start a second log line.
    EXPECT_EQ(scriptCommandLogLine(QStringLiteral("viewer"), QStringLiteral("load_file"), QStringLiteral("a\nb")),
              QStringLiteral("==COMMAND== viewer/load_file/a\\nb"));
}

TEST(ScriptRequestTest, ArgumentsAreReadStrictly)
{
    // Only a spelling of "false" or a number equal to zero gives false in these rows. Anything
    // else is true, including the empty text and "no".
    struct BoolCase {
        const char *text;
        bool value;
    } bools[] = {{"FALSE", false}, {"false", false}, {"0", false}, {"00", false}, {"-0", false},
                 {"no", true},     {"1", true},      {"true", true}, {"", true},  {"2", true}};
    for (const BoolCase &c : bools)
        EXPECT_EQ(scriptArgumentBool(QLatin1String(c.text)), c.value) << c.text;

    // The whole text must be one decimal number that fits an int: leading spaces, trailing
    // letters, hex and 99999999999 are refused, while a sign is allowed. The value is compared
    // only where ok is true.
    struct IntCase {
        const char *text;
        bool ok;
        int value;
    } ints[] = {{"120", true, 120}, {"-1", true, -1}, {"+7", true, 7},  {"abc", false, 0}, {"", false, 0},
                {"12a", false, 0},  {" 1", false, 0}, {"-", false, 0},  {"99999999999", false, 0},
                {"0x10", false, 0}, {"2147483647", true, 2147483647}};
    for (const IntCase &c : ints) {
        int v = 0;
        EXPECT_EQ(scriptArgumentInt(QLatin1String(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int a = 0, b = 0;
    // Exactly one separator with a number on both sides is needed; no separator, a second one or
    // an empty side is refused.
    EXPECT_TRUE(scriptArgumentPair(QStringLiteral("1280x720"), QLatin1Char('x'), &a, &b));
    EXPECT_EQ(a, 1280);
    EXPECT_EQ(b, 720);
    EXPECT_FALSE(scriptArgumentPair(QStringLiteral("1280"), QLatin1Char('x'), &a, &b));
    EXPECT_FALSE(scriptArgumentPair(QStringLiteral("1x2x3"), QLatin1Char('x'), &a, &b));
    EXPECT_FALSE(scriptArgumentPair(QStringLiteral("x720"), QLatin1Char('x'), &a, &b));
    // In path arguments "?" stands for the directory separator, which lets a path travel as a
    // single piece of the request.
    EXPECT_EQ(scriptArgumentPath(QStringLiteral("C:?clips?a.mov")), QStringLiteral("C:/clips/a.mov"));
}

// Random mutations and truncations of real requests: the reader must end in
// a definite state, never read past its input, and never hold more than its
// limits (ASan and UBSan watch the rest).
TEST(ScriptRequestTest, SurvivesRandomlyDamagedRequests)
{
    // The 31 in the last two seeds is the rest of their head: 24 bytes of request line, 3 of "X: "
    // and 4 of line ends. So 481 letters make a head of 512 bytes, and 482 one of 513.
    const QByteArray seeds[] = {
        "GET /viewer/goto_frame/120 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nX-Zav-Token: abc\r\n\r\n",
        "GET /bin/add_files/a%3Fb<=>c HTTP/1.0\r\nContent-Length: 4\r\nOrigin: http://x\r\n\r\nbody",
        "HEAD /viewer/load_file/..%3Fa%2F%2e%2e%00x HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
        "POST /app/size HTTP/1.1\n\n",
        // A head at the limit (512 here), and one byte over it.
        "GET /app/size HTTP/1.1\r\nX: " + QByteArray(512 - 31, 'a') + "\r\n\r\n",
        "GET /app/size HTTP/1.1\r\nX: " + QByteArray(513 - 31, 'a') + "\r\n\r\n",
    };
    const int seedCount = int(sizeof(seeds) / sizeof(seeds[0]));
    // A fixed seed, so that a failing round comes back when the test is run again. Adding or
    // removing a call of rng() changes all rounds after it.
    std::mt19937 rng(4242);
    ScriptHttpRequest::Limits limits;
    // Far below the defaults, so that a few edits are enough to cross them: one inserted run can
    // be up to 699 bytes long.
    limits.maxHeadBytes = 512;
    limits.maxBodyBytes = 64;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = seeds[round % seedCount];
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which lets inserts append. The + 1 also keeps the
            // divisor from being zero after an edit has emptied the request.
            const int pos = int(rng() % uint32_t(bytes.size() + 1));
            switch (rng() % 5) {
            // At the end there is no byte to overwrite, hence the check.
            case 0: if (pos < bytes.size()) bytes[pos] = char(rng()); break;
            case 1: bytes.insert(pos, char(rng())); break;
            // Removes up to 7 bytes; QByteArray cuts the count short when it runs past the end.
            case 2: bytes.remove(pos, int(rng() % 8)); break;
            case 3: bytes.truncate(pos); break;
            // A run of one of the 7 characters that shape a request; % 7 stays clear of the
            // literal's closing NUL.
            case 4: bytes.insert(pos, QByteArray(int(rng() % 700), char("\r\n: %/?"[rng() % 7]))); break;
            }
        }
        // The path rule alone, on paths built from the pieces that used to be
        // rewritten.
        QByteArray path = "/";
        const int pieces = 1 + int(rng() % 8);
        for (int k = 0; k < pieces; ++k) {
            // The parts are joined with nothing between them, so they also form mixtures such as
            // "..a" or "%%2F", and only parts holding a slash, plain or encoded, can separate
            // pieces.
            static const char *const parts[] = {"app", "viewer", "load_file", "..", ".", "%2e%2E", "%2F", "%3F",
                                                "/", "\\", "%5C", "<=>", "a", "%00", "?", "%", "%zz", ""};
            path += parts[rng() % (sizeof(parts) / sizeof(parts[0]))];
        }
        expectSoundSplit(path);

        ScriptHttpRequest r(limits);
        int at = 0;
        while (at < bytes.size() && r.state() == State::Incomplete) {
            // Pieces of 1 to 40 bytes, cut to what is left so that the feed stays inside the
            // buffer.
            const int n = qMin(bytes.size() - at, 1 + int(rng() % 40));
            r.feed(bytes.constData() + at, n);
            at += n;
        }
        // However the bytes came, the answer is the one for them whole.
        ScriptHttpRequest whole(limits);
        // Feeds the bytes the first reader was given, at of them, and not the whole buffer: the
        // loop may have stopped early, and both readers must have seen the same input.
        whole.feed(bytes.constData(), at);
        ASSERT_EQ(int(whole.state()), int(r.state()));
        ASSERT_EQ(whole.errorStatus(), r.errorStatus());
        if (r.state() == State::Failed) {
            ASSERT_GE(r.errorStatus(), 400);
            ASSERT_LT(r.errorStatus(), 600);
        }
        if (r.state() == State::Complete) {
            // The promises a caller may build on once a request is complete: the path begins with
            // a slash and the method is GET or HEAD.
            ASSERT_TRUE(r.rawPath().startsWith('/'));
            ASSERT_TRUE(r.method() == "GET" || r.method() == "HEAD");
            // A complete request may still carry a path that the splitter refuses; the helper
            // accepts that as long as an error text comes with it.
            expectSoundSplit(r.rawPath());
        }
    }
}
