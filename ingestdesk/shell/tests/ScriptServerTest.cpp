// The scripting server over real sockets: curl drives every command and the
// replies are compared byte for byte; the refusals (Host, Origin, token),
// malformed and oversize requests, methods, HEAD and the log, half-sent
// requests, a crowd of slow clients, clients that leave, pending requests
// at a stop, a busy program, toggling the server under traffic, a short wrk
// run with the GUI thread's lag measured, and TLS: its cipher suites, its
// sessions resumed, its answers and limits beside plain HTTP's, what a
// handshake costs the GUI thread and a crowd of TLS clients.
#include "ScriptTestSupport.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/json/Json.h"
#include "ingestdesk/shell/script/ScriptTlsContext.h"
#include "ingestdesk/shell/script/ScriptTlsSession.h"
#include "ingestdesk/shell/script/ScriptingServerControl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace ScriptTest;

namespace {

// Python for the test clients: what a socket gives until the server closes
// it, or a socket or TLS error ends it. (`ssl` is the script's own import.)
const char kPythonReadToClose[] = R"PY(
def read_to_close(s):
    reply = b""
    while True:
        try:
            chunk = s.recv(65536)
        except (ssl.SSLError, OSError):
            return reply
        if not chunk:
            return reply
        reply += chunk
)PY";

QByteArray okReply(const QByteArray &body)
{
    return expectedReply(200, body);
}

// The status line and headers of an error reply, and a body that is an
// error text.
void expectError(const QByteArray &reply, int status)
{
    const int split = reply.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0) << reply.toStdString();
    const QByteArray body = reply.mid(split + 4);
    EXPECT_EQ(reply.left(split + 4), expectedReply(status, body).left(split + 4)) << reply.toStdString();
    EXPECT_TRUE(body.startsWith("{\"error\": \"") && body.endsWith("\"}")) << body.toStdString();
}

// Sends raw bytes on a socket of this thread and collects the reply until the
// server closes.
QByteArray rawRequest(int port, const QByteArray &bytes, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QElapsedTimer t;
    t.start();
    while (socket.state() != QAbstractSocket::ConnectedState && t.elapsed() < timeoutMs)
        spin(2);
    socket.write(bytes);
    QByteArray reply;
    while (socket.state() != QAbstractSocket::UnconnectedState && t.elapsed() < timeoutMs) {
        spin(2);
        reply += socket.readAll();
    }
    return reply + socket.readAll();
}

// A self-signed certificate for 127.0.0.1 and its key, made by openssl.
bool makeCertificate(const QString &cert, const QString &key)
{
    int code = 0;
    runProgram(QStringLiteral("openssl"),
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj",
                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
               &code);
    return code == 0;
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

class ScriptServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ZAV_NEED_TOOLS("curl");
    }
};

} // namespace

TEST_F(ScriptServerTest, EveryCommandOverCurl)
{
    FakeHost host;
    host.items = QStringList{QStringLiteral("a.mov")};
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("\u00e9.mov")), other = dir.filePath(QStringLiteral("b.mov"));
    for (const QString &f : {clip, other}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Paths travel with %3F for "/".
    auto arg = [](const QString &path) {
        return QString::fromLatin1(QUrl::toPercentEncoding(path, "/")).replace(QLatin1Char('/'), QStringLiteral("%3F"));
    };
    auto json = [](const QString &path) { return QString::fromLatin1(Json::escapeString(path)); };
    Server s(&host);
    ASSERT_GT(s.port, 0);
    struct Case {
        QString path;
        int status;
        QString body;  // exact for 200
    } cases[] = {
        {"/app/size", 200, "{\"value\": {\"w\": 1280,\"h\": 800}}"},
        {"/app/set_size/640x480", 200, "{\"value\": {\"w\": 640,\"h\": 480}}"},
        {"/app/size", 200, "{\"value\": {\"w\": 640,\"h\": 480}}"},
        {"/app/set_size/640x480/extra", 400, ""},
        {"/app//size", 400, ""},
        {"/app/set_size/1024", 400, ""},
        {"/app/set_size/30000x30000", 400, ""},
        {"/app/position", 200, "{\"value\": {\"x\": 40,\"y\": 30}}"},
        {"/app/set_position/100,50", 200, "{\"value\": {\"x\": 100,\"y\": 50}}"},
        {"/app/position", 200, "{\"value\": {\"x\": 100,\"y\": 50}}"},
        {"/app/device_index", 200, "{\"value\": 0}"},
        {"/app/set_device_index/1", 200, "{\"value\": 1}"},
        {"/app/set_device_index/abc", 400, ""},
        {"/app/set_device_index/2", 400, ""},
        {"/app/device_index", 200, "{\"value\": 1}"},
        {"/bin/files", 200, "{\"value\": [\"a.mov\"]}"},
        {"/bin/add_files/" + arg(clip) + "<=>" + arg(other), 200,
         "{\"value\": [\"a.mov\",\"" + json(clip) + "\",\"" + json(other) + "\"]}"},
        {"/bin/add_files/%3Fnowhere%3Fx.mov", 404, ""},
        {"/bin/files", 200, "{\"value\": [\"a.mov\",\"" + json(clip) + "\",\"" + json(other) + "\"]}"},
        {"/bin/visible", 200, "{\"value\": true}"},
        {"/bin/set_visible/FALSE", 200, "{\"value\": false}"},
        {"/bin/visible", 200, "{\"value\": false}"},
        {"/viewer/set_mode/output", 200, "{\"value\": \"edit_to_tape\"}"},
        {"/viewer/mode", 200, "{\"value\": \"edit_to_tape\"}"},
        {"/viewer/set_mode/sideways", 400, ""},
        {"/viewer/settings_visible", 200, "{\"value\": false}"},
        {"/viewer/set_settings_visible/1", 200, "{\"value\": true}"},
        {"/viewer/settings_visible", 200, "{\"value\": true}"},
        {"/viewer/loaded_file", 200, "{\"value\": null}"},
        {"/viewer/range", 200, "{\"value\": null}"},
        {"/viewer/goto_frame/5", 409, ""},
        // Edit to tape moves the tape: the clip commands below run in playback.
        {"/viewer/set_mode/playback", 200, "{\"value\": \"playback\"}"},
        {"/viewer/load_file/" + arg(clip), 200, "{\"value\": \"" + json(clip) + "\"}"},
        {"/viewer/loaded_file", 200, "{\"value\": \"" + json(clip) + "\"}"},
        {"/viewer/load_file/" + arg(dir.path()) + "%3Fgone.mov", 404, ""},
        {"/viewer/load_file/" + arg(dir.path()) + "?clips", 400, ""},  // the query is cut: a folder
        {"/viewer/load_file/" + arg(dir.path()) + "%2Fb.mov", 400, ""},
        {"/viewer/load_file/..%3Fb.mov", 400, ""},
        {"/viewer/play_file/" + arg(other), 200, "{\"value\": \"" + json(other) + "\"}"},
        {"/viewer/frames", 200, "{\"value\": 30}"},
        {"/viewer/range", 200, "{\"value\": {\"first\": 0,\"count\": 30,\"in\": 0,\"out\": 29}}"},
        {"/viewer/play", 200, "{\"value\": null}"},
        {"/viewer/pause", 200, "{\"value\": null}"},
        {"/viewer/stop", 200, "{\"value\": null}"},
        {"/viewer/goto_frame/12", 200, "{\"value\": 12}"},
        {"/viewer/current_frame", 200, "{\"value\": 12}"},
        {"/viewer/goto_frame/30", 400, ""},
        {"/viewer/goto_frame/12O", 400, ""},
        {"/viewer/goto_out_point", 200, "{\"value\": 29}"},
        {"/viewer/current_frame", 200, "{\"value\": 29}"},
        {"/viewer/goto_in_point", 200, "{\"value\": 0}"},
        {"/viewer/current_frame", 200, "{\"value\": 0}"},
        {"/capture/set_file_name/", 200, "{\"value\": null}"},
        {"/capture/set_file_name/take1", 200, "{\"value\": \"take1\"}"},
        {"/capture/set_file_name/%3Fetc%3Fpasswd", 400, ""},
        {"/capture/set_file_name/a..b", 400, ""},
        {"/capture/status", 200, "{\"value\": {\"recording\": false,\"file\": null,\"error\": null}}"},
        {"/capture/start_record", 200, "{\"value\": \"/captures/take1_01.mov\"}"},
        {"/capture/status", 200,
         "{\"value\": {\"recording\": true,\"file\": \"/captures/take1_01.mov\",\"error\": null}}"},
        {"/app/set_device_index/0", 409, ""},
        {"/app/quit", 409, ""},
        {"/capture/start_record", 409, ""},
        {"/capture/stop_record", 200, "{\"value\": \"/captures/take1_01.mov\"}"},
        {"/capture/stop_record", 409, ""},
        {"/prefs/size", 200, "{\"value\": {\"w\": 600,\"h\": 400}}"},
        {"/prefs/set_size/640x480", 200, "{\"value\": {\"w\": 640,\"h\": 480}}"},
        {"/prefs/size", 200, "{\"value\": {\"w\": 640,\"h\": 480}}"},
        {"/prefs/set_position/7,8", 200, "{\"value\": {\"x\": 7,\"y\": 8}}"},
        {"/prefs/position", 200, "{\"value\": {\"x\": 7,\"y\": 8}}"},
        {"/prefs/visible", 200, "{\"value\": false}"},
        {"/prefs/set_visible/true", 200, "{\"value\": true}"},
        {"/prefs/visible", 200, "{\"value\": true}"},
        {"/log/anything", 200, "{\"value\": null}"},
        {"/", 404, ""},
        {"/APP/size", 404, ""},
        {"/app/sizes", 404, ""},
        {"/viewer/load_file/a%00b", 400, ""},
        {"/app/quit", 200, "{\"value\": null}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray reply = curl(s, c.path);
        if (c.status == 200) {
            EXPECT_EQ(reply, okReply(c.body.toUtf8()));
        } else {
            expectError(reply, c.status);
        }
    }
    EXPECT_EQ(host.calls,
              QStringList({"selectDevice 1", "addBinFiles " + clip + "|" + other, "setBinVisible 0",
                           "setViewerMode 2", "setViewerSettingsVisible 1", "setViewerMode 1", "loadFile " + clip,
                           "loadFile " + other, "play", "play", "pause", "stop", "gotoFrame 12", "gotoOutPoint",
                           "gotoInPoint", "setModeSegment 0", "scriptSetUserParam file_name take1", "crashRecord", "stop", "quit"}));
}

TEST_F(ScriptServerTest, WebPagesAndOtherNamesAreRefused)
{
    FakeHost host;
    Server s(&host);
    const QString port = QString::number(s.port);
    // Queries need no token; everything that changes state does.
    EXPECT_EQ(curl(s, QStringLiteral("/app/size"), false), okReply("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    expectError(curl(s, QStringLiteral("/app/set_size/10x10"), false), 403);
    expectError(curl(s, QStringLiteral("/app/set_size/10x10"), false, {"-H", "X-Zav-Token: wrong"}), 403);
    expectError(curl(s, QStringLiteral("/app/set_size/10x10"), false, {"-H", "X-Zav-Token: test-token-012"}), 403);
    EXPECT_EQ(host.mainWindow->size(), QSize(1280, 800));
    // The Host must name this server: a rebound web-page name is refused.
    expectError(curl(s, QStringLiteral("/app/size"), true, {"-H", "Host: evil.example:" + port}), 403);
    expectError(curl(s, QStringLiteral("/app/size"), true, {"-H", "Host: 127.0.0.1:1"}), 403);
    expectError(curl(s, QStringLiteral("/app/size"), true, {"-H", "Host:"}), 403);
    EXPECT_EQ(curl(s, QStringLiteral("/app/set_size/10x10"), true, {"-H", "Host: localhost:" + port}),
              okReply("{\"value\": {\"w\": 10,\"h\": 10}}"));
    // A page of another site that sends the request is refused.
    expectError(curl(s, QStringLiteral("/app/set_size/20x20"), true, {"-H", "Origin: http://evil.example"}), 403);
    EXPECT_EQ(host.mainWindow->size(), QSize(10, 10));
    EXPECT_EQ(curl(s, QStringLiteral("/app/set_size/30x30"), true, {"-H", "Origin: http://127.0.0.1:" + port}),
              okReply("{\"value\": {\"w\": 30,\"h\": 30}}"));
    // Listening on the loopback address only.
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback())
            continue;
        int code = 0;
        runProgram(QStringLiteral("curl"),
                   {"-s", "--max-time", "3", QStringLiteral("http://%1:%2/app/size").arg(a.toString(), port)}, &code);
        EXPECT_EQ(code, 7) << a.toString().toStdString();
        break;
    }
}

TEST_F(ScriptServerTest, MalformedAndOversizeRequestsGetClientErrors)
{
    FakeHost host;
    Server s(&host);
    const QByteArray hostLine = "Host: 127.0.0.1:" + QByteArray::number(s.port) + "\r\n";
    expectError(rawRequest(s.port, "GET /app/size HTTP/2.0\r\n" + hostLine + "\r\n"), 505);
    expectError(rawRequest(s.port, "GET /app/size\r\n\r\n"), 400);
    expectError(rawRequest(s.port, "\x16\x03\x01\x02\x05\x01\r\n\r\n"), 400);
    expectError(rawRequest(s.port, "GET /app/size HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n"), 431);
    expectError(rawRequest(s.port, "GET /app/size HTTP/1.1\r\n" + hostLine + "Content-Length: 1000000\r\n\r\n"),
                413);
    // A body is read and ignored.
    EXPECT_EQ(rawRequest(s.port, "GET /app/size HTTP/1.0\r\n" + hostLine + "Content-Length: 4\r\n\r\nbody"),
              okReply("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    expectError(curl(s, QStringLiteral("/app/size"), true, {"-H", "X-Big: " + QString(17000, QLatin1Char('b'))}),
                431);
    EXPECT_EQ(s.server->connectionCount(), 0);
}

TEST_F(ScriptServerTest, HalfSentRequestsHoldOnlyTheirOwnConnection)
{
    FakeHost host;
    ScriptServerSettings settings = Server::defaults();
    settings.requestTimeoutMs = 5000;
    Server s(&host, settings);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.emplace_back(new QTcpSocket);
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), quint16(s.port));
    }
    spin(100);
    for (auto &socket : idle)
        socket->write("GET /app/size HTTP/1.1\r\nHost: 127.0");
    spin(100);
    EXPECT_EQ(curl(s, QStringLiteral("/app/size")), okReply("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    // Served while the twenty still held their connections.
    for (auto &socket : idle) {
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(socket->bytesAvailable(), 0);
    }
    // At the deadline each half-sent request is answered 408 and closed.
    QElapsedTimer t;
    t.start();
    while (s.server->connectionCount() > 0 && t.elapsed() < 15000)
        spin(50);
    spin(50);
    for (auto &socket : idle) {
        const QByteArray reply = socket->readAll();
        EXPECT_TRUE(reply.startsWith("HTTP/1.0 408 Request Timeout\r\n")) << reply.toStdString();
        EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState);
    }
    EXPECT_EQ(s.server->connectionCount(), 0);
}

TEST_F(ScriptServerTest, ClientThatLeavesBeforeItsReplyHarmsNothing)
{
    FakeHost host;
    host.deck = true;
    host.onPlay = [] { spin(200); };
    Server s(&host);
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(s.port));
        socket.waitForConnected(2000);
        socket.write("GET /viewer/play HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(s.port)
                     + "\r\nX-Zav-Token: test-token-0123\r\n\r\n");
        socket.waitForBytesWritten(2000);
        spin(50);
        socket.abort();
    }
    spin(400);
    EXPECT_EQ(host.calls, QStringList{"play"});
    EXPECT_EQ(curl(s, QStringLiteral("/app/size")), okReply("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    spin(50);
    EXPECT_EQ(s.server->connectionCount(), 0);
}

// A command runs while more requests arrive; the server stops inside it:
// every pending request is answered 503 and nothing waits.
TEST_F(ScriptServerTest, StopAnswersPendingRequests503)
{
    FakeHost host;
    host.deck = true;
    Server s(&host);
    std::vector<std::unique_ptr<QProcess>> clients;
    auto startCurl = [&](const QString &path) {
        clients.emplace_back(new QProcess);
        clients.back()->start(QStringLiteral("curl"),
                              {"-s", "-i", "--max-time", "10", "-H", "X-Zav-Token: test-token-0123", s.url(path)});
    };
    host.onPlay = [&] {
        for (int i = 0; i < 3; ++i)
            startCurl(QStringLiteral("/app/size"));
        // The three arrive and wait for this command.
        QElapsedTimer wait;
        wait.start();
        while (s.server->connectionCount() < 4 && wait.elapsed() < 10000)
            spin(20);
        spin(200);
        s.server->stop();
    };
    startCurl(QStringLiteral("/viewer/play"));
    QElapsedTimer t;
    t.start();
    while (clients.size() < 4 || std::any_of(clients.begin(), clients.end(), [](auto &p) {
               return p->state() != QProcess::NotRunning;
           })) {
        spin(5);
        ASSERT_LT(t.elapsed(), 15000) << "clients did not finish";
    }
    for (auto &p : clients)
        expectError(p->readAllStandardOutput(), 503);
    EXPECT_EQ(host.calls, QStringList{"play"});
    // New clients are no longer served.
    int code = 0;
    runProgram(QStringLiteral("curl"), {"-s", "--max-time", "3", s.url(QStringLiteral("/app/size"))}, &code);
    EXPECT_EQ(code, 7);
}

TEST_F(ScriptServerTest, RequestsWaitForABusyProgramOnlySoLong)
{
    FakeHost host;
    host.deck = true;
    ScriptServerSettings settings = Server::defaults();
    settings.commandWaitMs = 300;
    Server s(&host, settings);
    QProcess waiting;
    host.onPlay = [&] {
        waiting.start(QStringLiteral("curl"), {"-s", "-i", "--max-time", "10", s.url(QStringLiteral("/app/size"))});
        // This command keeps the program busy until the waiting request has
        // been given up on.
        QElapsedTimer wait;
        wait.start();
        while (s.server->connectionCount() < 2 && wait.elapsed() < 10000)
            spin(20);
        while (s.server->connectionCount() > 1 && wait.elapsed() < 10000)
            spin(20);
    };
    EXPECT_EQ(curl(s, QStringLiteral("/viewer/play")), okReply("{\"value\": null}"));
    while (waiting.state() != QProcess::NotRunning)
        spin(5);
    const QByteArray reply = waiting.readAllStandardOutput();
    expectError(reply, 503);
    EXPECT_TRUE(reply.contains("busy")) << reply.toStdString();
}

TEST_F(ScriptServerTest, TogglingUnderTrafficLeavesNothingBehind)
{
    FakeHost host;
    // Started again on the same port: one outside the ephemeral range, so
    // that no client's connection takes it while the server is stopped.
    ScriptServerSettings settings = Server::defaults();
    settings.port = portOutsideEphemeralRange();
    ASSERT_TRUE(restartScriptingServer(&host, settings)) << ScriptServerStatus::instance()->text().toStdString();
    QProcess client;
    client.start(QStringLiteral("bash"),
                 {"-c", QStringLiteral("for i in $(seq 400); do curl -s -m 2 -o /dev/null "
                                       "http://127.0.0.1:%1/app/size; done")
                            .arg(settings.port)});
    spin(200);
    const int threadsBefore = threadCount();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 50; ++i) {
        stopScriptingServer();
        EXPECT_EQ(gScriptingServer, nullptr);
        spin(5);
        ASSERT_TRUE(restartScriptingServer(&host, settings)) << i;
        spin(15);
    }
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(ScriptServerStatus::instance()->text(),
              QStringLiteral("Listening on 127.0.0.1:%1").arg(settings.port));
    client.kill();
    client.waitForFinished(2000);
    stopScriptingServer();
    EXPECT_EQ(ScriptServerStatus::instance()->text(), QStringLiteral("Not running"));
}

TEST_F(ScriptServerTest, AnUnbindablePortIsReported)
{
    FakeHost host;
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    ScriptServerSettings settings = Server::defaults();
    settings.port = occupant.serverPort();
    QString seen;
    QObject::connect(ScriptServerStatus::instance(), &ScriptServerStatus::changed, ScriptServerStatus::instance(),
                     [&](const QString &text, bool) { seen = text; });
    EXPECT_FALSE(restartScriptingServer(&host, settings));
    EXPECT_EQ(gScriptingServer, nullptr);
    EXPECT_TRUE(ScriptServerStatus::instance()->failed());
    EXPECT_TRUE(seen.startsWith(QStringLiteral("Cannot listen on port %1: ").arg(settings.port))) << seen.toStdString();
    settings.port = 70000;
    EXPECT_FALSE(restartScriptingServer(&host, settings));
    EXPECT_TRUE(seen.contains(QLatin1String("0 to 65535")));
}

TEST_F(ScriptServerTest, SettingsComeFromThePreferencesWithAStoredToken)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    const ScriptServerSettings first = ScriptServerSettings::fromSettings(settings);
    EXPECT_EQ(first.port, 8080);
    EXPECT_FALSE(first.allowOtherHosts);
    EXPECT_EQ(first.token.size(), 64);
    EXPECT_EQ(ScriptServerSettings::fromSettings(settings).token, first.token);
    settings.setValue(QLatin1String(kScriptingPortKey), QStringLiteral("80x"));
    settings.setValue(QLatin1String(kScriptingAllowOtherHostsKey), 1);
    settings.setValue(QLatin1String(kScriptingTokenKey), QStringLiteral("mine"));
    const ScriptServerSettings second = ScriptServerSettings::fromSettings(settings);
    EXPECT_EQ(second.port, -1);
    EXPECT_TRUE(second.allowOtherHosts);
    EXPECT_EQ(second.token, QByteArray("mine"));
}

TEST_F(ScriptServerTest, WrkLoadLeavesTheGuiThreadResponsive)
{
    ZAV_NEED_TOOLS("wrk");
    FakeHost host;
    Server s(&host);
    // Quiet the per-command debug line for the run.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    qint64 worstLag = 0;
    QElapsedTimer tick;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tick.isValid())
            worstLag = qMax(worstLag, tick.elapsed() - 10);
        tick.restart();
    });
    timer.start();
    int code = 0;
    timespec cpuBefore{}, cpuAfter{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
    QElapsedTimer run;
    run.start();
    const QByteArray out = runProgram(QStringLiteral("wrk"),
                                      {"-t2", "-c20", "-d2s", s.url(QStringLiteral("/app/size"))}, &code);
    const double runSeconds = run.elapsed() / 1000.0;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuAfter);
    timer.stop();
    qInstallMessageHandler(previous);
    ASSERT_EQ(code, 0) << out.toStdString();
    // wrk times its run and each request by the wall clock: when the clock
    // is stepped during the run (seen once: "2946 requests in 12.34s" from
    // a 2.4 s run) the requests in flight count as timeouts. Only then are
    // timeouts forgiven; connect, read and write errors never are.
    const QRegularExpressionMatch wall =
        QRegularExpression(QStringLiteral("requests in ([0-9.]+)(m?s)")).match(QString::fromLatin1(out));
    const double wrkSeconds =
        wall.hasMatch() ? wall.captured(1).toDouble() / (wall.captured(2) == QLatin1String("ms") ? 1000.0 : 1.0) : 0;
    const bool clockStepped = wrkSeconds > runSeconds + 1.0;
    const bool onlyTimeouts = out.contains("Socket errors: connect 0, read 0, write 0, timeout");
    EXPECT_TRUE(!out.contains("Socket errors") || (clockStepped && onlyTimeouts)) << out.toStdString();
    EXPECT_FALSE(out.contains("Non-2xx")) << out.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+) requests in")).match(QString::fromLatin1(out));
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_GT(m.captured(1).toInt(), 100);
    // The aim is under 50 ms; the bound leaves room for a loaded, sanitized build.
    EXPECT_LT(worstLag, 400) << out.toStdString();
    // What one request costs the GUI thread (reading, the command, the
    // reply, the socket's end), for the figures of the README.
    const double cpuUs = (cpuAfter.tv_sec - cpuBefore.tv_sec) * 1e6 + (cpuAfter.tv_nsec - cpuBefore.tv_nsec) / 1e3;
    std::printf("wrk: %s requests in 2 s, worst GUI timer lag %lld ms, GUI thread %.0f us per request\n",
                qPrintable(m.captured(1)), static_cast<long long>(worstLag), cpuUs / m.captured(1).toDouble());
}

TEST_F(ScriptServerTest, TlsWithASelfSignedCertificate)
{
    ZAV_NEED_TOOLS("openssl");
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
    ASSERT_TRUE(makeCertificate(cert, key));
    FakeHost host;
    ScriptServerSettings settings = Server::defaults();
    settings.certificateFile = cert;
    settings.keyFile = key;
    Server s(&host, settings);
    ASSERT_GT(s.port, 0);
    EXPECT_EQ(curl(s, QStringLiteral("/app/size"), true, {"--cacert", cert}),
              okReply("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    EXPECT_EQ(curl(s, QStringLiteral("/app/set_size/800x600"), true, {"--cacert", cert}),
              okReply("{\"value\": {\"w\": 800,\"h\": 600}}"));
    // TLS 1.1 is refused.
    int code = 0;
    curl(s, QStringLiteral("/app/size"), true, {"--cacert", cert, "--tlsv1.1", "--tls-max", "1.1"}, &code);
    EXPECT_NE(code, 0);
    // Plain HTTP to the TLS port fails cleanly, and the server goes on.
    runProgram(QStringLiteral("curl"),
               {"-s", "--max-time", "5", QStringLiteral("http://127.0.0.1:%1/app/size").arg(s.port)}, &code);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 28);  // not left hanging until the time-out
    EXPECT_EQ(curl(s, QStringLiteral("/app/size"), true, {"--cacert", cert}),
              okReply("{\"value\": {\"w\": 800,\"h\": 600}}"));
    // Unreadable TLS files stop the start with a reason.
    ScriptServer broken(&host);
    QString why;
    settings.keyFile = dir.filePath(QStringLiteral("missing.pem"));
    EXPECT_FALSE(broken.start(settings, &why));
    EXPECT_FALSE(why.isEmpty());
}

// The main window runs the commands through its own slot: the server hands
// each command over with its connection, and the slot's answer is the reply.
TEST_F(ScriptServerTest, ADispatcherRunsTheCommands)
{
    FakeHost host;
    Server s(&host);
    QStringList seen;
    s.server->setDispatcher([&](void *connection, const QString &target, const QString &command,
                                const QString &argument) {
        seen << QStringLiteral("%1/%2/%3").arg(target, command, argument);
        if (command == QLatin1String("size"))
            ScriptServer::answer(connection, ScriptReply::ok(jsonIntReply(7)));
    });
    EXPECT_EQ(curl(s, QStringLiteral("/app/size")), okReply("{\"value\": 7}"));
    // Nothing written: the request is still closed, with a JSON null.
    EXPECT_EQ(curl(s, QStringLiteral("/log/x/y")), okReply("{\"value\": null}"));
    // Refusals happen before any dispatch.
    expectError(curl(s, QStringLiteral("/app/quit"), false), 403);
    EXPECT_EQ(seen, QStringList({"app/size/", "log/x/y"}));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(ScriptServerTest, HttpDetails)
{
    FakeHost host;
    Server s(&host);
    const QByteArray port = QByteArray::number(s.port);
    const QByteArray hostLine = "Host: 127.0.0.1:" + port + "\r\n";
    const QByteArray token = "X-Zav-Token: test-token-0123\r\n";
    const QByteArray size = "{\"value\": {\"w\": 1280,\"h\": 800}}";

    // Was served: a second Host header.
    expectError(rawRequest(s.port, "GET /app/size HTTP/1.1\r\n" + hostLine + "Host: evil.example\r\n\r\n"), 400);
    expectError(rawRequest(s.port, "GET /app/size HTTP/1.1\r\nHost: evil.example\r\n" + hostLine + "\r\n"), 400);

    // Was run: every method. Now only GET and HEAD, and the rest is told
    // what is allowed.
    for (const char *method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        SCOPED_TRACE(method);
        const QByteArray reply = curl(s, QStringLiteral("/app/set_size/320x200"), true,
                                      {"-X", QString::fromLatin1(method), "--data", "x=1"});
        EXPECT_TRUE(reply.startsWith("HTTP/1.0 405 Method Not Allowed\r\n")) << reply.toStdString();
        EXPECT_TRUE(reply.contains("\r\nAllow: GET, HEAD\r\n")) << reply.toStdString();
        EXPECT_TRUE(reply.contains("{\"error\": ")) << reply.toStdString();
    }
    EXPECT_EQ(host.mainWindow->size(), QSize(1280, 800));

    // HEAD: GET's head, no body (the reply ends with the blank line).
    const QByteArray head = rawRequest(s.port, "HEAD /app/size HTTP/1.1\r\n" + hostLine + "\r\n");
    EXPECT_EQ(head, okReply(size).left(okReply(size).size() - size.size()));
    EXPECT_TRUE(head.contains("Content-Length: " + QByteArray::number(size.size()) + "\r\n"));
    // curl -I reads the head only; its status is the query's.
    EXPECT_TRUE(curl(s, QStringLiteral("/viewer/mode"), false, {"-I"}).startsWith("HTTP/1.0 200 OK\r\n"));
    // HEAD never changes anything.
    const QByteArray headChange =
        rawRequest(s.port, "HEAD /app/set_size/320x200 HTTP/1.1\r\n" + hostLine + token + "\r\n");
    EXPECT_TRUE(headChange.startsWith("HTTP/1.0 405 Method Not Allowed\r\n")) << headChange.toStdString();
    EXPECT_TRUE(headChange.contains("\r\nAllow: GET\r\n")) << headChange.toStdString();
    EXPECT_TRUE(headChange.endsWith("\r\n\r\n")) << headChange.toStdString();
    EXPECT_EQ(host.mainWindow->size(), QSize(1280, 800));
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(' ').toStdString();

    // Was logged raw: a decoded line feed forged a second log line.
    static QStringList logged;
    logged.clear();
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
    const QByteArray reply = curl(s, QStringLiteral("/log/x/a%0A==COMMAND==%20app%3Fquit%0D%1B%5B2J"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(reply, okReply("{\"value\": null}"));
    ASSERT_EQ(logged.size(), 1) << logged.join('|').toStdString();
    EXPECT_EQ(logged[0], QStringLiteral("==COMMAND== log/x/a\\n==COMMAND== app?quit\\r\\x1b[2J"));
    EXPECT_FALSE(logged[0].contains(QLatin1Char('\n')));
}

namespace {

// A crowd of slow clients (slowloris: connections that send a header line
// now and then and never finish) holds COUNT connections, spread over
// 127.0.0.1, .2 and .3, for the given seconds while ordinary curl requests
// (from 127.0.0.1) are spread over the run; each must be answered 200 within
// the bound. A connection the server closes is opened again: paced over the
// next half second, or at once (the crowd's sockets are watched and each is
// replaced the moment it is cut, thousands a second).
enum class Reconnect { Paced, AtOnce };

// What the ordinary client beside a crowd saw.
struct PacedRequests {
    QStringList failures;
    double median = 0, worst = 0;   // seconds a request took
};

// The ordinary client beside a crowd: `requests` curls of /app/size (with
// `curlExtra`), the i-th done no sooner than i+1 parts of `spanMs` in, each
// answered 200 within the bound. It runs on a thread of its own, paced by
// the clock, while this thread serves the event loop: a server that stops
// serving its event loop (as the old one did, accepting the crowd for
// seconds) must not also stop the requests.
PacedRequests runPacedRequests(Server &s, int requests, qint64 spanMs, double boundSeconds,
                               const QStringList &curlExtra = {})
{
    std::vector<double> times;
    PacedRequests result;
    std::atomic<bool> done{false};
    std::thread client([&] {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < requests; ++i) {
            QProcess curl;
            curl.start(QStringLiteral("curl"), QStringList{"-s", "-o", "/dev/null", "-w", "%{http_code} %{time_total}",
                                                           "--max-time", QString::number(boundSeconds + 1)}
                                                   << curlExtra << s.url(QStringLiteral("/app/size")));
            const bool finished = curl.waitForFinished(30000);
            const QByteArray out = curl.readAllStandardOutput();
            const QList<QByteArray> parts = out.split(' ');
            const double took = parts.value(1).toDouble();
            times.push_back(took);
            if (!finished || curl.exitCode() != 0 || parts.value(0) != "200" || took >= boundSeconds)
                result.failures << QStringLiteral("#%1: curl %2, %3")
                                       .arg(i)
                                       .arg(curl.exitCode())
                                       .arg(QString::fromLatin1(out));
            const qint64 next = qint64(i + 1) * spanMs / requests;
            if (clock.elapsed() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(next - clock.elapsed()));
        }
        done = true;
    });
    while (!done)
        spin(20);
    client.join();
    std::sort(times.begin(), times.end());
    result.median = times.empty() ? 0 : times[times.size() / 2];
    result.worst = times.empty() ? 0 : times.back();
    return result;
}

// Ends a crowd (bounded) and answers what it printed: its own counts.
QByteArray endCrowd(QProcess &crowd)
{
    crowd.terminate();
    QElapsedTimer ending;
    ending.start();
    while (crowd.state() != QProcess::NotRunning && ending.elapsed() < 15000)
        spin(50);
    return crowd.readAll().trimmed();
}

struct CrowdRun {
    QStringList failures;
    QByteArray report;  // the crowd's own counts
    int heldAtEnd = 0;
    double median = 0, worst = 0;
};

CrowdRun runSlowCrowd(Server &s, Reconnect reconnect, int seconds, int requests, double boundSeconds)
{
    CrowdRun run;
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("slow_clients.py"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) {
            run.failures << QStringLiteral("cannot write the crowd's script");
            return run;
        }
        f.write(R"PY(
# Holds COUNT connections to the server, each sending the start of a request
# and one more header line a second, never the end. A connection the server
# closes is opened again: "paced" over the next half second, "at-once" as
# soon as the close is seen. Runs until SIGTERM, until the test that started
# it is gone, or for the given seconds at most.
import os, resource, selectors, signal, socket, sys, time
port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
sources, mode = sys.argv[4].split(","), sys.argv[5]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if soft < count + 64:
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 64), hard))
socks = [None] * count
opened = closed = 0
least_open = count
watch = selectors.DefaultSelector()
stopping = False

def stop(signum, frame):
    global stopping
    stopping = True

signal.signal(signal.SIGTERM, stop)

def connect(i):
    global opened
    s = socket.socket()
    s.settimeout(2)
    try:
        s.bind((sources[i % len(sources)], 0))
        s.connect(("127.0.0.1", port))
        s.sendall(b"GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port)
        s.setblocking(False)
        opened += 1
        watch.register(s, selectors.EVENT_READ, i)
        return s
    except OSError:
        s.close()
        return None

def close(i):
    global closed
    watch.unregister(socks[i])
    socks[i].close()
    socks[i] = None
    closed += 1

def ended(s):
    try:
        return s.recv(4096) is not None   # closed (b"") or answered: either way done
    except BlockingIOError:
        return False
    except OSError:
        return True

start = time.monotonic()
parent = os.getppid()
while not stopping and os.getppid() == parent and time.monotonic() - start < seconds:
    began = time.monotonic()
    for i, s in enumerate(socks):
        if s is None:
            continue
        if ended(s):
            close(i)
            continue
        try:
            s.send(b"X-Slow: 1\r\n")
        except OSError:
            close(i)
    missing = [i for i, s in enumerate(socks) if s is None]
    for n, i in enumerate(missing):
        socks[i] = connect(i)
        if mode == "paced" and n % 10 == 9:
            time.sleep(0.5 * 10 / len(missing))
    if time.monotonic() - start > 3:
        least_open = min(least_open, sum(1 for s in socks if s is not None))
    while mode == "at-once" and not stopping and time.monotonic() - began < 1.0:
        for key, _ in watch.select(timeout=max(0.0, 1.0 - (time.monotonic() - began))):
            i = key.data
            if socks[i] is not None and ended(socks[i]):
                close(i)
                socks[i] = connect(i)
    if not stopping:
        time.sleep(max(0.0, 1.0 - (time.monotonic() - began)))
print("opened %d closed %d least_open %d" % (opened, closed, least_open), flush=True)
)PY");
    }
    QProcess crowd;
    crowd.setProcessChannelMode(QProcess::MergedChannels);
    crowd.start(QStringLiteral(ZAV_PYTHON),
                // The crowd lasts until the ordinary client is done, however
                // slowly a loaded machine starts its curls; the cap only
                // guards a test that never ends it.
                {script, QString::number(s.port), QStringLiteral("500"), QString::number(seconds + 600),
                 QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3"),
                 reconnect == Reconnect::Paced ? QStringLiteral("paced") : QStringLiteral("at-once")});
    if (!crowd.waitForStarted(10000)) {
        run.failures << QStringLiteral("the crowd did not start");
        return run;
    }
    // The crowd fills the server first.
    QElapsedTimer t;
    t.start();
    while (s.server->connectionCount() < 200 && crowd.state() == QProcess::Running && t.elapsed() < 15000)
        spin(50);
    if (s.server->connectionCount() != 200)
        run.failures << QStringLiteral("the crowd holds %1 connections, not 200, after %2 ms%3")
                            .arg(s.server->connectionCount())
                            .arg(t.elapsed())
                            .arg(crowd.state() == QProcess::Running
                                     ? QString()
                                     : QStringLiteral("; the crowd ended: ") + QString::fromLocal8Bit(crowd.readAll()));

    // Spread over the crowd's run.
    const PacedRequests client = runPacedRequests(s, requests, seconds * 1000 - 4000, boundSeconds);
    run.failures << client.failures;
    run.median = client.median;
    run.worst = client.worst;
    run.heldAtEnd = s.server->connectionCount();
    run.report = endCrowd(crowd);
    return run;
}

// Runs the crowd against a server of its own; every ordinary request must be
// answered 200 within the bound, the crowd held, and at least so many slow
// requests cut (a crowd that did not churn shows nothing).
void expectAnsweredDespiteCrowd(Reconnect reconnect, int seconds, double boundSeconds, int leastCuts)
{
    FakeHost host;
    Server s(&host);
    ASSERT_GT(s.port, 0);
    const CrowdRun run = runSlowCrowd(s, reconnect, seconds, 50, boundSeconds);
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(QStringLiteral("; ")).toStdString() << "\n"
                                        << run.report.toStdString();
    EXPECT_GE(run.heldAtEnd, 150) << "the crowd was not held";
    EXPECT_GT(s.server->evictedCount(), leastCuts) << run.report.toStdString();
    std::printf("slow clients (%s): %s; 50 requests answered in %.3f s median, %.3f s worst; %d slow requests cut\n",
                reconnect == Reconnect::Paced ? "paced" : "reconnecting at once", run.report.constData(), run.median,
                run.worst, s.server->evictedCount());
}

} // namespace

// How long an ordinary answer may take beside the crowd. The faults both
// tests guard were refusals (503, a closed connection, no answer) and
// answers held until the crowd's accepting ended (seconds to the end of a
// 20-30 s crowd), not short delays: answers take milliseconds on a quiet
// machine (0.1 s at worst here), but a full sanitizer run starves the
// server's thread: up to 3.1 s at 8 jobs, over 5 s (the median 0.5 s) at
// 12 jobs on 4 processors. curl's own limit is a second past the bound.
constexpr double kAnswerBoundSeconds = 9;

// Before, past 200 connections every new one was closed at once and none of
// the ordinary requests was answered.
TEST_F(ScriptServerTest, SlowClientsCannotLockOthersOut)
{
    ZAV_NEED_TOOLS(ZAV_PYTHON);
    expectAnsweredDespiteCrowd(Reconnect::Paced, 30, kAnswerBoundSeconds, 0);
}

// A crowd that reconnects the moment it is cut keeps the kernel's accept
// queue full. Before, the server accepted that queue in one go, so an
// ordinary client's connection, accepted but not yet read, was soon the
// oldest request still arriving and was cut with 503 (all 50 requests here,
// 32-38 of 50 against the program), and the requests that were read waited
// for the accepting to end. The crowd makes tens of thousands of cuts here;
// the least asked for is low for a slow machine.
TEST_F(ScriptServerTest, SlowClientsReconnectingAtOnceCannotLockOthersOut)
{
    ZAV_NEED_TOOLS(ZAV_PYTHON);
    expectAnsweredDespiteCrowd(Reconnect::AtOnce, 20, kAnswerBoundSeconds, 2000);
}

// TLS 1.2 offers only forward-secret key exchange with AEAD ciphers: a
// client that offers only static-RSA key exchange, or only CBC suites, is
// refused by the server (before, both were taken).
TEST_F(ScriptServerTest, TlsOffersOnlyEcdheWithAead)
{
    ZAV_NEED_TOOLS("openssl");
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
    ASSERT_TRUE(makeCertificate(cert, key));
    FakeHost host;
    ScriptServerSettings settings = Server::defaults();
    settings.certificateFile = cert;
    settings.keyFile = key;
    Server s(&host, settings);
    ASSERT_GT(s.port, 0);
    auto handshake = [&](const QStringList &options, QByteArray *output) {
        int status = 0;
        *output = runProgram(QStringLiteral("bash"),
                             {"-c", QStringLiteral("openssl s_client -connect 127.0.0.1:%1 %2 </dev/null 2>&1")
                                        .arg(s.port)
                                        .arg(options.join(QLatin1Char(' ')))},
                             &status);
        return status;
    };
    struct Case {
        const char *options;
        bool taken;
        const char *cipher;
    } cases[] = {
        {"-tls1_2 -cipher AES128-GCM-SHA256", false, nullptr},            // static RSA, AEAD
        {"-tls1_2 -cipher AES256-SHA256", false, nullptr},                // static RSA, CBC
        {"-tls1_2 -cipher AES128-SHA", false, nullptr},                   // static RSA, CBC, SHA-1
        {"-tls1_2 -cipher ECDHE-RSA-AES128-SHA", false, nullptr},         // ECDHE, CBC, SHA-1
        {"-tls1_2 -cipher ECDHE-RSA-AES256-SHA384", false, nullptr},      // ECDHE, CBC
        {"-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true, "ECDHE-RSA-AES128-GCM-SHA256"},
        {"-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", true, "ECDHE-RSA-CHACHA20-POLY1305"},
        {"-tls1_3", true, "TLS_AES_256_GCM_SHA384"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        QByteArray out;
        const int status = handshake(QString::fromLatin1(c.options).split(QLatin1Char(' ')), &out);
        if (c.taken) {
            EXPECT_EQ(status, 0) << out.toStdString();
            EXPECT_TRUE(out.contains(c.cipher)) << out.toStdString();
        } else {
            EXPECT_NE(status, 0) << out.toStdString();
            // Refused by the server: the client sent its hello offering the
            // suite (it fails before sending when it cannot offer it), and
            // no cipher was agreed.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("handshake has read \\d+ bytes and written [1-9]\\d* bytes"))
                            .match(QString::fromLatin1(out))
                            .hasMatch())
                << out.toStdString();
            EXPECT_TRUE(out.contains("Cipher is (NONE)")) << out.toStdString();
        }
    }
    // The refusals cost nothing: the server answers on.
    EXPECT_EQ(curl(s, QStringLiteral("/app/size"), true, {"--cacert", cert, "--tlsv1.2", "--tls-max", "1.2"}),
              okReply("{\"value\": {\"w\": 1280,\"h\": 800}}"));
}

namespace {

// The GUI thread's CPU time so far.
double guiThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A TLS server of its own with a fresh self-signed certificate.
struct TlsServer {
    explicit TlsServer(FakeHost *host)
    {
        cert = dir.filePath(QStringLiteral("cert.pem"));
        key = dir.filePath(QStringLiteral("key.pem"));
        made = makeCertificate(cert, key);
        ScriptServerSettings settings = Server::defaults();
        settings.certificateFile = cert;
        settings.keyFile = key;
        server = std::make_unique<Server>(host, settings);
    }
    QTemporaryDir dir;
    QString cert, key;
    bool made = false;
    std::unique_ptr<Server> server;
};

// A TLS client's first flight (its hello), from an in-memory client.
QByteArray clientHello()
{
    QByteArray hello;
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL *ssl = ctx ? SSL_new(ctx) : nullptr;
    if (ssl) {
        BIO *in = BIO_new(BIO_s_mem()), *out = BIO_new(BIO_s_mem());
        SSL_set_bio(ssl, in, out);
        SSL_set_connect_state(ssl);
        SSL_do_handshake(ssl);  // wants the server's answer
        char chunk[4096];
        for (int n; (n = BIO_read(out, chunk, int(sizeof chunk))) > 0;)
            hello.append(chunk, n);
        SSL_free(ssl);
    }
    SSL_CTX_free(ctx);
    return hello;
}

} // namespace

// The program ends (exit) while handshake steps run on the workers and more
// wait for them: it ends as exit asked. Before, a step still inside OpenSSL
// when OpenSSL's exit handler freed its locks crashed the program on its way
// out (seen at the end of the TLS crowd test).
TEST_F(ScriptServerTest, ExitWhileHandshakesRunEndsCleanly)
{
    ZAV_NEED_TOOLS("openssl");
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
    ASSERT_TRUE(makeCertificate(cert, key));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered before OpenSSL starts, so run after its exit
            // handler: the time the rest of an exit takes (a sanitizer's leak
            // check, destructors), in which a step still inside OpenSSL
            // would crash.
            std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
            QString error;
            std::shared_ptr<ScriptTlsContext> context = ScriptTlsContext::load(cert, key, &error);
            const QByteArray hello = clientHello();
            if (!context || hello.isEmpty())
                std::_Exit(3);
            // Kept to the end (reachable, so no leak is reported): a session
            // that goes abandons its step.
            static auto *const sessions = new std::vector<std::unique_ptr<ScriptTlsSession>>;
            for (int i = 0; i < 400; ++i) {
                sessions->push_back(std::make_unique<ScriptTlsSession>(context));
                sessions->back()->receive(hello.constData(), hello.size());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A client that comes back resumes its session (a ticket, or a session id,
// from the one context every connection shares), over TLS 1.2 and 1.3, and
// its request is answered as before. Before, every connection had a context
// of its own and no session was ever resumed.
TEST_F(ScriptServerTest, TlsSessionsAreResumed)
{
    ZAV_NEED_TOOLS("openssl");
    FakeHost host;
    TlsServer tls(&host);
    ASSERT_TRUE(tls.made);
    const Server &s = *tls.server;
    ASSERT_GT(s.port, 0);
    const QString session = tls.dir.filePath(QStringLiteral("session.pem"));
    for (const char *version : {"-tls1_2", "-tls1_3"}) {
        SCOPED_TRACE(version);
        auto connect = [&](const char *sessionOption) {
            int status = -1;
            // A request, so that the client reads until the reply (and the
            // tickets TLS 1.3 sends after the handshake).
            const QByteArray out = runProgram(
                QStringLiteral("bash"),
                {"-c", QStringLiteral("printf 'GET /app/size HTTP/1.1\\r\\nHost: 127.0.0.1:%1\\r\\n\\r\\n' | "
                                      "openssl s_client -connect 127.0.0.1:%1 %2 %3 '%4' -ign_eof 2>&1")
                           .arg(s.port)
                           .arg(QLatin1String(version), QLatin1String(sessionOption), session)},
                &status, 30000);
            return out;
        };
        const QByteArray first = connect("-sess_out");
        EXPECT_TRUE(first.contains("New, TLSv1.")) << first.toStdString();
        EXPECT_TRUE(first.contains("HTTP/1.0 200 OK")) << first.toStdString();
        const QByteArray again = connect("-sess_in");
        EXPECT_TRUE(again.contains("Reused, TLSv1.")) << again.toStdString();
        EXPECT_TRUE(again.contains("HTTP/1.0 200 OK")) << again.toStdString();
        EXPECT_TRUE(again.contains("{\"value\": {\"w\": 1280,\"h\": 800}}")) << again.toStdString();
    }
}

// What a connection costs the GUI thread, TLS beside plain HTTP: the same
// client makes 60 connections one after another, a full handshake each, a
// request and its reply. The handshake runs on the TLS workers, so a TLS
// connection costs the GUI thread little more than a plain one does (here
// 1.1-3.3 times under parallel tests). Before, the handshake ran there: 6.1 ms against 0.5 ms for plain
// HTTP in an optimised build (12 times), 8-14 times here.
TEST_F(ScriptServerTest, TlsHandshakesCostTheGuiThreadNothing)
{
    ZAV_NEED_TOOLS("openssl", ZAV_PYTHON);
    FakeHost host;
    TlsServer tls(&host);
    ASSERT_TRUE(tls.made);
    Server plain(&host);
    ASSERT_GT(plain.port, 0);
    ASSERT_GT(tls.server->port, 0);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("one_by_one.py"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPythonReadToClose);
        f.write(R"PY(
import socket, ssl, sys
port, count, tls = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3] == "tls"
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
answered = 0
for i in range(count):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    if tls:
        s = context.wrap_socket(s)
    s.sendall(b"GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
    reply = read_to_close(s)
    answered += reply.startswith(b"HTTP/1.0 200 OK\r\n")
    s.close()
print(answered)
)PY");
    }
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    constexpr int kConnections = 60;
    auto cost = [&](const Server &s, const char *mode) {
        const double before = guiThreadCpuSeconds();
        int status = -1;
        const QByteArray out = runProgram(QStringLiteral(ZAV_PYTHON),
                                          {script, QString::number(s.port), QString::number(kConnections), mode},
                                          &status, 120000);
        const double seconds = guiThreadCpuSeconds() - before;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.trimmed().toInt(), kConnections) << mode << ": " << out.toStdString();
        return seconds * 1e6 / kConnections;
    };
    // Warmed up once each (the first connection loads and builds what the
    // rest share), then measured in turns, plain then TLS, five rounds; the
    // round the machine disturbed least counts: other work of a loaded
    // machine only ever adds to a round, and a round's two halves, back to
    // back, meet the same load (the least of each over all rounds did not:
    // once, at 15 test jobs, a quiet plain round against no quiet TLS one).
    cost(plain, "plain");
    cost(*tls.server, "tls");
    double best = 1e12, bestPlainUs = 0, bestTlsUs = 0;
    for (int round = 0; round < 5; ++round) {
        const double plainUs = cost(plain, "plain"), tlsUs = cost(*tls.server, "tls");
        std::printf("GUI thread per connection: plain HTTP %.0f us, TLS %.0f us (%.1f times)\n", plainUs, tlsUs,
                    tlsUs / plainUs);
        if (tlsUs / plainUs < best) {
            best = tlsUs / plainUs;
            bestPlainUs = plainUs;
            bestTlsUs = tlsUs;
        }
    }
    qInstallMessageHandler(previous);
    // Far below what a handshake on the GUI thread costs (8-14 times).
    EXPECT_LT(bestTlsUs, 5 * bestPlainUs);
}

namespace {

struct TlsCrowdRun {
    QStringList failures;
    QByteArray report;
    int heldBefore = 0;
    double median = 0, worst = 0;
};

// 200 clients (tls_crowd.py: a full handshake each time, then half a
// request, reconnecting the moment they are cut) beside an ordinary client
// (curl, over TLS when the server speaks it) whose requests are spread over
// the run; each must be answered 200 within the bound.
TlsCrowdRun runReconnectingCrowd(Server &s, const QString &mode, int crowdSize, int requests, int seconds,
                                 double boundSeconds, const QStringList &curlExtra,
                                 const QString &sources = QStringLiteral("127.0.0.1"),
                                 const QString &behaviour = QStringLiteral("talking"))
{
    TlsCrowdRun run;
    QProcess crowd;
    crowd.setProcessChannelMode(QProcess::MergedChannels);
    crowd.start(QStringLiteral(ZAV_PYTHON), {QStringLiteral(ZAV_TEST_DIR "/tls_crowd.py"), QString::number(s.port),
                                             QString::number(crowdSize), QString::number(seconds + 600), mode,
                                             sources, behaviour});
    if (!crowd.waitForStarted(10000)) {
        run.failures << QStringLiteral("the crowd did not start");
        return run;
    }
    // From 127.0.0.1 alone (the ordinary client's address too) the crowd
    // fills that address's share and the rest of it reconnects without end;
    // from more addresses it fills the server.
    const int fill = sources.contains(QLatin1Char(',')) ? std::min(crowdSize, s.settings.maxConnections)
                                                        : s.settings.maxConnectionsPerAddress;
    QElapsedTimer t;
    t.start();
    while (s.server->connectionCount() < fill && t.elapsed() < 30000)
        spin(50);
    run.heldBefore = s.server->connectionCount();
    const PacedRequests client = runPacedRequests(s, requests, qint64(seconds) * 1000, boundSeconds, curlExtra);
    run.failures << client.failures;
    run.median = client.median;
    run.worst = client.worst;
    run.report = endCrowd(crowd);
    return run;
}

} // namespace

// A crowd of 200 TLS clients reconnecting at once, each with a full
// handshake, beside an ordinary TLS client of the same address: every one
// of its requests is answered. The handshakes run on the TLS workers, so
// the GUI thread keeps serving, and a handshake under way is never cut (a
// client that arrives while only handshakes could give way waits its turn):
// here 0.26 s median, 0.46 s worst under the sanitizers on a loaded machine
// (the benchmark prints the optimised build's beside the plain-HTTP
// crowd's); the bound is for a loaded CI machine. Before, the handshakes
// ran on the GUI thread: 0.86 s median, 1.35 s worst here, and 500 such
// clients held ordinary requests up 1.9 s (2.1-4.2 s, up to 5.1 s, as
// first measured); cutting handshakes to make room refused a third of the
// requests once the handshakes no longer waited for the GUI thread.
TEST_F(ScriptServerTest, ATlsCrowdReconnectingAtOnceDoesNotHoldUpOthers)
{
    ZAV_NEED_TOOLS("openssl", ZAV_PYTHON);
    FakeHost host;
    TlsServer tls(&host);
    ASSERT_TRUE(tls.made);
    ASSERT_GT(tls.server->port, 0);
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int cutBefore = tls.server->server->evictedCount();
    const TlsCrowdRun run =
        runReconnectingCrowd(*tls.server, QStringLiteral("tls"), 200, 40, 15, kAnswerBoundSeconds, {"--cacert", tls.cert});
    qInstallMessageHandler(previous);
    const int cut = tls.server->server->evictedCount() - cutBefore;
    std::printf("TLS crowd of 200 reconnecting at once: %s; 40 requests answered in %.3f s median, %.3f s worst; "
                "%d slow requests cut\n",
                run.report.constData(), run.median, run.worst, cut);
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(QStringLiteral("; ")).toStdString() << "\n"
                                        << run.report.toStdString();
    EXPECT_TRUE(run.report.startsWith("opened ")) << "the crowd ended early: " << run.report.toStdString();
    EXPECT_GE(run.heldBefore, tls.server->settings.maxConnectionsPerAddress) << "the crowd did not fill its share";
    EXPECT_GT(cut, 1000) << "the crowd did not churn: " << run.report.toStdString();
}

namespace {

// Sends a request's bytes in pieces of `piece` bytes (0: all at once), plain
// or over TLS (Python's ssl, the client's own TLS stack), and answers what
// came back until the server closed.
QByteArray pythonRequest(int port, bool tls, const QByteArray &bytes, int piece)
{
    static const char *const kClient = R"PY(
import socket, ssl, sys
port, tls, piece, path = int(sys.argv[1]), sys.argv[2] == "tls", int(sys.argv[3]), sys.argv[4]
data = open(path, "rb").read()
s = socket.create_connection(("127.0.0.1", port), timeout=20)
if tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    s = context.wrap_socket(s)
s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
step = piece or len(data)
try:
    # Over TLS each send is a record of its own.
    for at in range(0, len(data), step):
        s.sendall(data[at:at + step])
except OSError:
    pass
sys.stdout.buffer.write(read_to_close(s))
)PY";
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("client.py")), request = dir.filePath(QStringLiteral("req"));
    QFile f(script), r(request);
    if (!f.open(QIODevice::WriteOnly) || !r.open(QIODevice::WriteOnly))
        return QByteArray();
    f.write(kPythonReadToClose);
    f.write(kClient);
    r.write(bytes);
    f.close();
    r.close();
    int status = -1;
    return runProgram(QStringLiteral(ZAV_PYTHON),
                      {script, QString::number(port), tls ? QStringLiteral("tls") : QStringLiteral("plain"),
                       QString::number(piece), request},
                      &status, 60000);
}

} // namespace

// A TLS client gets the answers of a plain one, under the same limits,
// whatever the pieces its request comes in: malformed requests, a head of
// 16,384, 16,385 and 16,386 bytes sent whole, in pieces of 1,000 and byte
// by byte (one TLS record each), a body too large, and a half-sent request
// at its deadline.
TEST_F(ScriptServerTest, TlsGivesTheAnswersAndLimitsOfPlainHttp)
{
    ZAV_NEED_TOOLS("openssl", ZAV_PYTHON);
    FakeHost host;
    TlsServer tls(&host);
    ASSERT_TRUE(tls.made);
    Server plain(&host);
    ASSERT_GT(plain.port, 0);
    ASSERT_GT(tls.server->port, 0);
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    auto head = [](int port, int total) {
        // A request whose head, up to and with its blank line, is `total` bytes.
        const QByteArray start = "GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nX-Pad: ";
        return start + QByteArray(std::max(0, total - int(start.size()) - 4), 'p') + "\r\n\r\n";
    };
    struct Case {
        const char *what;
        std::function<QByteArray(int port)> request;
        int piece;
        int status;
    };
    const Case cases[] = {
        {"HTTP/2.0", [](int port) { return "GET /app/size HTTP/2.0\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n"; }, 0, 505},
        {"no version", [](int) { return QByteArray("GET /app/size\r\n\r\n"); }, 0, 400},
        {"body too large", [](int port) { return "GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nContent-Length: 1000000\r\n\r\n"; }, 0, 413},
        {"16384 whole", [&](int port) { return head(port, 16384); }, 0, 200},
        {"16385 whole", [&](int port) { return head(port, 16385); }, 0, 431},
        {"16386 whole", [&](int port) { return head(port, 16386); }, 0, 431},
        {"16384 in pieces", [&](int port) { return head(port, 16384); }, 1000, 200},
        {"16386 in pieces", [&](int port) { return head(port, 16386); }, 1000, 431},
        {"16385 byte by byte", [&](int port) { return head(port, 16385); }, 1, 431},
        {"16384 byte by byte", [&](int port) { return head(port, 16384); }, 1, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray overPlain = pythonRequest(plain.port, false, c.request(plain.port), c.piece);
        const QByteArray overTls = pythonRequest(tls.server->port, true, c.request(tls.server->port), c.piece);
        EXPECT_TRUE(overPlain.startsWith("HTTP/1.0 " + QByteArray::number(c.status) + ' ')) << overPlain.toStdString();
        EXPECT_EQ(overTls, overPlain);
    }
    // Bytes that are no TLS at all (a plain request, random bytes) end
    // their connection and harm nothing.
    QByteArray noise;
    for (int i = 0; i < 3000; ++i)
        noise += char((i * 7919 + 13) % 251);
    for (const QByteArray &junk : {QByteArray("GET /app/size HTTP/1.1\r\n\r\n"), noise}) {
        const QByteArray reply = pythonRequest(tls.server->port, false, junk, 0);
        EXPECT_FALSE(reply.contains("HTTP/1.0")) << reply.toStdString();
    }
    EXPECT_EQ(curl(*tls.server, QStringLiteral("/app/size"), true, {"--cacert", tls.cert}),
              okReply("{\"value\": {\"w\": 1280,\"h\": 800}}"));
    qInstallMessageHandler(previous);
    // Nothing left open once the clients are gone.
    QElapsedTimer t;
    t.start();
    while ((plain.server->connectionCount() > 0 || tls.server->server->connectionCount() > 0) && t.elapsed() < 10000)
        spin(20);
    EXPECT_EQ(plain.server->connectionCount(), 0);
    EXPECT_EQ(tls.server->server->connectionCount(), 0);
}

// Not a test but the figures of docs/benchmarks.md (run by hand with
// --gtest_also_run_disabled_tests): an ordinary client's requests beside a
// crowd of 500 clients from three addresses, plain HTTP and TLS, the crowd
// reconnecting at once after each cut (a full handshake each time, then
// half a request) or silent (connected, sending nothing). Prints the
// ordinary requests' median and worst time and the crowd's churn.
TEST_F(ScriptServerTest, DISABLED_CrowdLatencies)
{
    ZAV_NEED_TOOLS("openssl", ZAV_PYTHON);
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (const char *behaviour : {"talking", "silent"}) {
        for (const bool overTls : {false, true}) {
            FakeHost host;
            TlsServer tls(&host);
            ASSERT_TRUE(tls.made);
            Server plain(&host);
            Server &s = overTls ? *tls.server : plain;
            const QStringList extra = overTls ? QStringList{"--cacert", tls.cert} : QStringList{};
            const TlsCrowdRun run = runReconnectingCrowd(s, overTls ? QStringLiteral("tls") : QStringLiteral("plain"),
                                                         500, 40, 20, 5.0, extra,
                                                         QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3"),
                                                         QLatin1String(behaviour));
            std::printf("%s crowd of 500 %s: 40 requests in %.3f s median, %.3f s worst; %d refused; %d held; "
                        "%d cut; %s\n",
                        overTls ? "TLS" : "plain", behaviour, run.median, run.worst, int(run.failures.size()),
                        run.heldBefore, s.server->evictedCount(), run.report.constData());
            std::fflush(stdout);
        }
    }
    qInstallMessageHandler(previous);
}
