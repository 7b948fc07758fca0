// The scripting server in the real program: ingestdesk starts (offscreen, or
// under Xvfb with a screen of known size) on a simulated board with
// scripting enabled in its stored preferences and curl drives it. Every
// command of the table runs against the real viewer, bin, capture setup and
// engines, and its effect is checked through another command or the file
// system, not only its answer. A recording of the board's live input
// started and stopped over loopback is a movie ffprobe reads; so is one the
// program was killed in (kill -9); a capture that fails on a full disk is
// visible to the script; "/app/quit" during a client loop ends the program
// within a bounded time.
#include "ScriptTestSupport.h"
#include "ShellTestApp.h"
#include "base/tests/support/OutsideTools.h"

#include "ingestdesk/json/Json.h"
#include "ingestdesk/shell/script/ScriptCommandTable.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <memory>

using namespace ScriptTest;

namespace {

// ingestdesk in a private home (settings, data, capture folder; the
// fixture's simulated boards), with its scripting server on a free port.
// An X server of its own with one 1920x1080 screen, so that sizes and
// positions meet real screen bounds (the offscreen platform's screen is
// 800x600). Empty display when Xvfb is missing.
class Display {
public:
    Display()
    {
        if (!zavtest::HaveTool("Xvfb"))
            return;
        // -displayfd: the server picks a free display and says which.
        server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        QElapsedTimer t;
        t.start();
        while (server.state() != QProcess::NotRunning && !server.canReadLine() && t.elapsed() < 60000)
            server.waitForReadyRead(200);
        const QByteArray line = server.readLine().trimmed();
        bool ok = false;
        const int number = line.toInt(&ok);
        if (ok) {
            name = QStringLiteral(":%1").arg(number);
        } else {
            why = (server.state() == QProcess::NotRunning ? "Xvfb ended before it named its display: "
                                                           : "Xvfb named no display within 60 s: ") +
                  server.readAllStandardError().right(1000).toStdString();
        }
    }
    ~Display()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
        }
    }
    QProcess server;
    QString name;
    std::string why;  // when Xvfb is there and name is empty
};

class Program {
public:
    // extraPreferences: lines of the [prefs] group; display: an X display
    // to run on (offscreen without); viewerMode: the mode the restored
    // workspace starts in (-1: no workspace file); fileSizeLimitable: the
    // program ignores SIGXFSZ, so that a file-size limit set on it later
    // (prlimit) makes its writes fail with EFBIG, as a full disk does,
    // instead of killing it.
    explicit Program(const QString &extraPreferences = QString(), const QString &display = QString(),
                     int viewerMode = -1, bool fileSizeLimitable = false)
        : m_fileSizeLimitable(fileSizeLimitable)
    {
        for (const char *sub : {"config/Zav", "captures", "runtime"})
            QDir().mkpath(home.filePath(QString::fromLatin1(sub)));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile conf(home.filePath(QStringLiteral("config/Zav/Stavel.conf")));
        if (conf.open(QIODevice::WriteOnly))
            // Port 0: the program takes a free port itself and logs which
            // (a port chosen here could be taken by another process before
            // the program binds it).
            conf.write(QStringLiteral("[prefs]\nscripting_enable_key=1\nscripting_port_key=0\n"
                                      "scripting_token=program-token\ncapture_path=%1/\n%2")
                           .arg(captures(), extraPreferences)
                           .toUtf8());
        if (viewerMode >= 0) {
            QDir().mkpath(home.filePath(QStringLiteral("data/Zav/Stavel")));
            QFile workspace(home.filePath(QStringLiteral("data/Zav/Stavel/lastworkspace.zavw")));
            if (workspace.open(QIODevice::WriteOnly))
                workspace.write(QStringLiteral("{\"0\": {\"workspace\": {\"x\": 10,\"y\": 10,\"w\": 1600,\"h\": 900,"
                                               "\"viewer_mode\": %1}}}")
                                    .arg(viewerMode)
                                    .toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("ZAV_USER_DATA_DIR"), home.filePath(QStringLiteral("user")));
        env.insert(QStringLiteral("ZAV_COMMON_DATA_DIR"), home.filePath(QStringLiteral("common")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        address.token = "program-token";
    }
    ~Program()
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
    }
    QString captures() const { return home.filePath(QStringLiteral("captures")); }
    QString path(const char *name) const { return home.filePath(QString::fromLatin1(name)); }

    // Starts it and waits for its server; the first reply of /app/size.
    // Empty, with the reason in output(), when the program ended, said it
    // cannot serve, or did not say where it listens in time.
    QByteArray start()
    {
        const QString program = QStringLiteral(ZAV_BINARY_DIR "/ingestdesk/shell/ingestdesk");
        if (m_fileSizeLimitable) {
            // The ignored signal is inherited through exec.
            app.start(QStringLiteral("bash"), {"-c", QStringLiteral("trap '' XFSZ; exec \"$0\""), program});
        } else {
            app.start(program, QStringList());
        }
        if (!app.waitForStarted(10000)) {
            m_why = "ingestdesk did not start: " + app.errorString().toStdString();
            return QByteArray();
        }
        port = waitForListening(90000);
        if (port <= 0)
            return QByteArray();
        address.port = port;
        const Server s(nullptr, address, false);
        QElapsedTimer t;
        t.start();
        QByteArray size;
        while (t.elapsed() < 90000 && app.state() == QProcess::Running) {
            size = curl(s, QStringLiteral("/app/size"));
            if (size.startsWith("HTTP/1.0 200 OK\r\n"))
                return size;
            spin(250);
        }
        m_why = app.state() == QProcess::Running
                    ? "no 200 answer to /app/size on port " + std::to_string(port) + " within 90 s; last: " +
                          size.left(300).toStdString()
                    : "ingestdesk ended while listening on port " + std::to_string(port);
        return size;
    }
    QByteArray get(const QString &target, bool withToken = true, const QStringList &extra = {})
    {
        const QStringList segments = target.split(QLatin1Char('/'));
        sent << segments.value(1) + QLatin1Char('/') + segments.value(2);
        const Server s(nullptr, address, false);
        return curl(s, target, withToken, extra);
    }
    // The status and body of a request.
    int status(const QString &target, QByteArray *body = nullptr)
    {
        const QByteArray reply = get(target);
        const int split = reply.indexOf("\r\n\r\n");
        if (body)
            *body = split < 0 ? QByteArray() : reply.mid(split + 4);
        return reply.mid(9, 3).toInt();
    }
    // The "value" of a successful request (null when it failed).
    QVariant value(const QString &target)
    {
        QByteArray body;
        if (status(target, &body) != 200)
            return QVariant();
        return Json::parse(body).toMap().value(QStringLiteral("value"));
    }
    // Polls a query until it answers the value (or the time is up).
    bool waitForValue(const QString &target, const QVariant &wanted, int limitMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limitMs) {
            if (value(target) == wanted)
                return true;
            spin(100);
        }
        return false;
    }
    // Waits for the program to end after a quit; how long that took.
    qint64 waitForEnd(qint64 limitMs)
    {
        QElapsedTimer t;
        t.start();
        while (app.state() != QProcess::NotRunning && t.elapsed() < limitMs)
            spin(50);
        return t.elapsed();
    }
    // Everything the program wrote so far (standard output and error).
    QByteArray log()
    {
        m_log += app.readAll();
        return m_log;
    }
    // Why start() failed (when it did) and the end of the program's log.
    std::string output()
    {
        const std::string tail = log().right(3000).toStdString();
        return m_why.empty() ? tail : m_why + "\n--- ingestdesk's log ---\n" + tail;
    }

    QTemporaryDir home;
    int port = 0;
    ScriptServerSettings address;
    QProcess app;
    // "target/command" of every request sent.
    QStringList sent;

private:
    // The port of the program's "Scripting server: Listening on
    // <address>:<port>" line; 0 (with m_why set) when it logged that it
    // cannot listen, ended, or said nothing within the limit.
    int waitForListening(int limitMs)
    {
        static const QRegularExpression listening(
            QStringLiteral("Scripting server: Listening on [^\n]*:(\\d+)"));
        static const QRegularExpression refused(QStringLiteral("Scripting server: Cannot listen[^\n]*"));
        QElapsedTimer t;
        t.start();
        for (;;) {
            const QString text = QString::fromLocal8Bit(log());
            const QRegularExpressionMatch at = listening.match(text);
            if (at.hasMatch())
                return at.captured(1).toInt();
            const QRegularExpressionMatch no = refused.match(text);
            if (no.hasMatch()) {
                m_why = "ingestdesk cannot serve: " + no.captured(0).toStdString();
                return 0;
            }
            if (app.state() == QProcess::NotRunning) {
                m_why = "ingestdesk ended (exit code " + std::to_string(app.exitCode()) +
                        ") before its scripting server listened";
                return 0;
            }
            if (t.elapsed() >= limitMs) {
                m_why = "waited " + std::to_string(limitMs / 1000) +
                        " s for ingestdesk's line \"Scripting server: Listening on ...\"";
                return 0;
            }
            app.waitForReadyRead(200);
        }
    }

    bool m_fileSizeLimitable = false;
    QByteArray m_log;
    std::string m_why;
};

// A path as a command argument: "?" for "/", sent as %3F.
QString arg(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/")).replace(QLatin1Char('/'), QStringLiteral("%3F"));
}

QByteArray value(const QByteArray &json)
{
    return "{\"value\": " + json + "}";
}

QByteArray quotedPath(const QString &path)
{
    return "\"" + Json::escapeString(path) + "\"";
}

// A movie of testsrc2 frames made by ffmpeg, uncompressed 2vuy at 29.97,
// optionally with a start time code.
bool makeMovie(const QString &path, int frames, const QString &size, const QString &timecode = QString())
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("testsrc2=size=%1:rate=30000/1001").arg(size), "-frames:v", QString::number(frames),
                     "-c:v", "rawvideo", "-pix_fmt", "uyvy422", "-tag:v", "2vuy"};
    if (!timecode.isEmpty())
        args << "-timecode" << timecode;
    int st = -1;
    runProgram(QStringLiteral("ffmpeg"), args << path, &st, 60000);
    return st == 0;
}

class ScriptProgramTest : public ShellTest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellTest::ShellFixture::SetUp();
        ZAV_NEED_TOOLS("curl");
        ASSERT_TRUE(QFile::exists(QStringLiteral(ZAV_BINARY_DIR "/ingestdesk/shell/ingestdesk")));
    }
};

QByteArray ok(const QByteArray &body = QByteArray())
{
    return expectedReply(200, body);
}

} // namespace

TEST_F(ScriptProgramTest, DrivenOverLoopbackAndQuitDuringTraffic)
{
    Program p;
    const QByteArray size = p.start();
    ASSERT_TRUE(size.startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    EXPECT_TRUE(size.contains("{\"value\": {\"w\": ")) << size.toStdString();

    EXPECT_EQ(p.get(QStringLiteral("/bin/files")), ok("{\"value\": []}"));
    EXPECT_EQ(p.get(QStringLiteral("/app/device_index")), ok("{\"value\": 0}"));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/set_visible/1")), ok("{\"value\": true}"));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/visible")), ok("{\"value\": true}"));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/set_visible/0")), ok("{\"value\": false}"));
    EXPECT_TRUE(p.get(QStringLiteral("/app/quit"), false).startsWith("HTTP/1.0 403 Forbidden\r\n"));

    // Quit while a client keeps asking.
    QProcess traffic;
    traffic.start(QStringLiteral("bash"),
                  {"-c", QStringLiteral("while true; do curl -s -m 2 -o /dev/null http://127.0.0.1:%1/viewer/mode; "
                                        "done")
                             .arg(p.port)});
    spin(1000);
    EXPECT_EQ(p.get(QStringLiteral("/app/quit")), ok("{\"value\": null}"));
    const qint64 exitMs = p.waitForEnd(30000);
    traffic.kill();
    traffic.waitForFinished(3000);
    ASSERT_EQ(p.app.state(), QProcess::NotRunning) << "ingestdesk did not end after /app/quit";
    EXPECT_LT(exitMs, 30000);
    EXPECT_EQ(p.app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.app.exitCode(), 0) << p.output();
    std::printf("ingestdesk ended %lld ms after /app/quit\n", static_cast<long long>(exitMs));
}

// The main job: a recording of the live input started and stopped over
// loopback, then a movie made by ffmpeg loaded and played. Frames the loaded
// machine cannot keep up with are dropped (the preference that stops a
// capture on a dropped frame is off, as for any unattended capture), so the
// count is bounded, not exact.
TEST_F(ScriptProgramTest, RecordsTheLiveInputAndPlaysAMovieFile)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    QTemporaryDir clips;
    const QString movie = clips.filePath(QStringLiteral("clip.mov"));
    int st = -1;
    runProgram(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30000/1001", "-frames:v",
                "12", "-c:v", "rawvideo", "-pix_fmt", "uyvy422", "-tag:v", "2vuy", movie},
               &st, 60000);
    ASSERT_EQ(st, 0);
    // The bin is saved to its own file on quit instead of asking where.
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\nlast_bin_file=%1\n")
                  .arg(clips.filePath(QStringLiteral("session.uvbin"))));
    {
        QFile bin(clips.filePath(QStringLiteral("session.uvbin")));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        bin.write("[]");
    }
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();

    EXPECT_EQ(p.get(QStringLiteral("/capture/set_file_name/take")), ok(value("\"take\"")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok("{\"value\": \"capture\"}"));
    // The capture names its file after the clip name with a take number.
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("take_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    QElapsedTimer recording;
    recording.start();
    EXPECT_EQ(p.get(QStringLiteral("/capture/status")),
              ok(value("{\"recording\": true,\"file\": " + quotedPath(file) + ",\"error\": null}")));
    spin(3000);
    ASSERT_EQ(p.get(QStringLiteral("/capture/stop_record")), ok(value(quotedPath(file)))) << p.output();
    const double seconds = recording.elapsed() / 1000.0;
    EXPECT_EQ(p.get(QStringLiteral("/capture/stop_record")), expectedReply(409, "{\"error\": \"no capture is running\"}"));
    EXPECT_EQ(p.get(QStringLiteral("/capture/status")),
              ok(value("{\"recording\": false,\"file\": " + quotedPath(file) + ",\"error\": null}")));
    QByteArray probe;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        probe = runProgram(QStringLiteral("ffprobe"),
                           {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                            "stream=codec_tag_string,width,height,r_frame_rate,nb_read_frames", "-of",
                            "default=noprint_wrappers=1", file},
                           &st, 60000);
        if (st == 0 && probe.contains("nb_read_frames="))
            break;
        spin(250);
    }
    ASSERT_EQ(st, 0) << probe.toStdString() << QDir(p.captures()).entryList().join(' ').toStdString();
    EXPECT_TRUE(probe.contains("codec_tag_string=2vuy\n")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("width=1920\nheight=1080\n")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("r_frame_rate=30000/1001\n")) << probe.toStdString();
    const int at = probe.indexOf("nb_read_frames=");
    const int frames = probe.mid(at + 15).trimmed().toInt();
    EXPECT_GE(frames, 3) << probe.toStdString();
    EXPECT_LE(frames, int(seconds * 30000 / 1001) + 10) << probe.toStdString();
    std::printf("recorded %d frames in %.1f s\n", frames, seconds);

    const QString encoded = QString(movie).replace(QLatin1Char('/'), QStringLiteral("%3F"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/load_file/") + encoded), ok(value(quotedPath(movie))));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok("{\"value\": \"playback\"}"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok("{\"value\": \"" + movie.toUtf8() + "\"}"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/frames")), ok("{\"value\": 12}"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/play_file/") + encoded), ok(value(quotedPath(movie))));
    spin(500);
    EXPECT_EQ(p.get(QStringLiteral("/viewer/pause")), ok("{\"value\": null}"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok("{\"value\": \"" + movie.toUtf8() + "\"}"));

    EXPECT_EQ(p.get(QStringLiteral("/app/quit")), ok("{\"value\": null}")) << p.output();
    p.waitForEnd(30000);
    ASSERT_EQ(p.app.state(), QProcess::NotRunning) << "ingestdesk did not end after /app/quit";
    EXPECT_EQ(p.app.exitCode(), 0) << p.output();
    // The recording is in the saved bin.
    QFile bin(clips.filePath(QStringLiteral("session.uvbin")));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bin.readAll().contains("take_01.mov"));
}

// Every command of the table against the real program, started in playback
// mode from its workspace (under Xvfb when it is there, for real screen
// bounds), each checked by another command or on disk. The faults each
// step mends are named beside it.
TEST_F(ScriptProgramTest, EveryCommandDoesWhatItAnswers)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "Xvfb", "python3");
    QTemporaryDir clips;
    const QString a = clips.filePath(QStringLiteral("a.mov")), b = clips.filePath(QStringLiteral("b.mov"));
    ASSERT_TRUE(makeMovie(a, 12, QStringLiteral("1280x720"), QStringLiteral("01:00:00:00")));
    ASSERT_TRUE(makeMovie(b, 20, QStringLiteral("1280x720")));
    Display display;
    ASSERT_FALSE(display.name.isEmpty()) << display.why;
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"), display.name, 1);
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    auto range = [&](const char *key) { return p.value(QStringLiteral("/viewer/range")).toMap().value(QLatin1String(key)).toLongLong(); };
    auto frame = [](qint64 n) { return QVariant(int(n)); };

    // --- the viewer, started in playback mode --------------------------------------------------
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok(value("\"playback\"")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok(value("null")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/frames")), ok(value("0")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/range")), ok(value("null")));
    EXPECT_EQ(p.status(QStringLiteral("/viewer/goto_frame/0")), 409);
    EXPECT_EQ(p.status(QStringLiteral("/viewer/play")), 409);
    // Was: 200 with frames 0 and nothing going out.
    EXPECT_EQ(p.get(QStringLiteral("/viewer/load_file/") + arg(a)), ok(value(quotedPath(a))));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok(value(quotedPath(a))));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/frames")), ok(value("12")));
    const qint64 firstA = range("first");
    EXPECT_EQ(range("count"), 12);
    std::printf("a.mov (time code 01:00:00:00) starts at frame %lld\n", static_cast<long long>(firstA));
    // Was: loaded_file named b while frames and the output stayed on a.
    EXPECT_EQ(p.get(QStringLiteral("/viewer/load_file/") + arg(b)), ok(value(quotedPath(b))));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok(value(quotedPath(b))));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/frames")), ok(value("20")));
    const qint64 first = range("first");
    EXPECT_EQ(p.get(QStringLiteral("/viewer/range")),
              ok(value(QStringLiteral("{\"first\": %1,\"count\": 20,\"in\": %1,\"out\": %2}")
                           .arg(first).arg(first + 19).toUtf8())));
    // Was: 200 and nothing for a frame outside the clip.
    EXPECT_EQ(p.status(QStringLiteral("/viewer/goto_frame/%1").arg(first + 20)), 400);
    EXPECT_EQ(p.status(QStringLiteral("/viewer/goto_frame/%1").arg(first - 1)), 400);
    EXPECT_EQ(p.get(QStringLiteral("/viewer/goto_frame/%1").arg(first + 5)),
              ok(value(QByteArray::number(first + 5))));
    EXPECT_TRUE(p.waitForValue(QStringLiteral("/viewer/current_frame"), frame(first + 5)))
        << p.value(QStringLiteral("/viewer/current_frame")).toInt();
    // Was: 200 and no move.
    EXPECT_EQ(p.get(QStringLiteral("/viewer/goto_out_point")), ok(value(QByteArray::number(first + 19))));
    EXPECT_TRUE(p.waitForValue(QStringLiteral("/viewer/current_frame"), frame(first + 19)))
        << p.value(QStringLiteral("/viewer/current_frame")).toInt();
    EXPECT_EQ(p.get(QStringLiteral("/viewer/goto_in_point")), ok(value(QByteArray::number(first))));
    EXPECT_TRUE(p.waitForValue(QStringLiteral("/viewer/current_frame"), frame(first)))
        << p.value(QStringLiteral("/viewer/current_frame")).toInt();
    // Playing moves the picture on.
    EXPECT_EQ(p.get(QStringLiteral("/viewer/play")), ok(value("null")));
    QElapsedTimer moving;
    moving.start();
    while (p.value(QStringLiteral("/viewer/current_frame")).toLongLong() == first && moving.elapsed() < 20000)
        spin(100);
    EXPECT_GT(p.value(QStringLiteral("/viewer/current_frame")).toLongLong(), first);
    EXPECT_EQ(p.get(QStringLiteral("/viewer/pause")), ok(value("null")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/stop")), ok(value("null")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/play_file/") + arg(a)), ok(value(quotedPath(a))));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/frames")), ok(value("12")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/pause")), ok(value("null")));

    // --- what is not a clip is refused with the reason; nothing blocks --------------------------
    const QString fifo = clips.filePath(QStringLiteral("pipe.mov"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Refusal {
        QString path;
        int status;
        const char *reason;
    } refusals[] = {
        {clips.filePath(QStringLiteral("missing.mov")), 404, "does not exist"},
        {clips.path(), 400, "is a folder"},
        {QStringLiteral("/dev/zero"), 400, "is a device"},
        {QStringLiteral("/etc/passwd"), 415, "is not a clip"},
        // Was: the GUI thread waited for a writer, every request with it.
        {fifo, 400, "is a named pipe"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.path.toStdString());
        QElapsedTimer t;
        t.start();
        QByteArray body;
        EXPECT_EQ(p.status(QStringLiteral("/viewer/load_file/") + arg(r.path), &body), r.status);
        EXPECT_TRUE(body.contains(r.reason)) << body.toStdString();
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok(value(quotedPath(a))));
    }
    // Was rewritten: a "/" in the argument cut it short, ".." was dropped.
    EXPECT_EQ(p.status(QStringLiteral("/viewer/load_file") + b), 400);
    EXPECT_EQ(p.status(QStringLiteral("/viewer/load_file/..%3F") + arg(b).mid(3)), 400);
    EXPECT_EQ(p.status(QStringLiteral("/..%2fapp%2fsize")), 400);
    EXPECT_EQ(p.status(QStringLiteral("/app//size")), 400);
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok(value(quotedPath(a))));
    // An error naming a path with control characters is strict JSON (Python
    // refuses them raw) and names the path as it was asked for.
    for (const char *control : {"\x01", "\x1f"}) {
        const QString odd = clips.filePath(QStringLiteral("odd%1name.mov").arg(QLatin1String(control)));
        QByteArray body;
        EXPECT_EQ(p.status(QStringLiteral("/viewer/load_file/") + arg(odd), &body), 404);
        int st = -1;
        QByteArray refused;
        runProgram(QStringLiteral("python3"),
                   {"-c", "import json,sys; m=json.loads(sys.argv[1])['error']; sys.exit(0 if sys.argv[2] in m else 3)",
                    QString::fromUtf8(body), odd},
                   &st, 30000, &refused);
        EXPECT_EQ(st, 0) << body.toStdString() << refused.toStdString();
    }

    // --- windows: sizes and places the screens can show -----------------------------------------
    const QVariantMap before = p.value(QStringLiteral("/app/size")).toMap();
    EXPECT_FALSE(before.isEmpty());
    if (!display.name.isEmpty()) {
        EXPECT_EQ(p.get(QStringLiteral("/app/set_size/1280x720")), ok(value("{\"w\": 1280,\"h\": 720}")));
        EXPECT_EQ(p.get(QStringLiteral("/app/size")), ok(value("{\"w\": 1280,\"h\": 720}")));
        EXPECT_EQ(p.get(QStringLiteral("/app/set_position/100,80")), ok(value("{\"x\": 100,\"y\": 80}")));
        EXPECT_EQ(p.get(QStringLiteral("/app/position")), ok(value("{\"x\": 100,\"y\": 80}")));
    } else {
        EXPECT_EQ(p.status(QStringLiteral("/app/size")), 200);
        EXPECT_EQ(p.status(QStringLiteral("/app/set_size/1280x720")), 400);  // over the 800x600 screen
        EXPECT_EQ(p.status(QStringLiteral("/app/position")), 200);
        EXPECT_EQ(p.get(QStringLiteral("/app/set_position/100,80")), ok(value("{\"x\": 100,\"y\": 80}")));
    }
    const QVariant sized = p.value(QStringLiteral("/app/size"));
    // Was: the window took it, and the process 3.7 GB.
    EXPECT_EQ(p.status(QStringLiteral("/app/set_size/30000x30000")), 400);
    EXPECT_EQ(p.status(QStringLiteral("/app/set_position/30000,30000")), 400);
    EXPECT_EQ(p.value(QStringLiteral("/app/size")), sized);
    EXPECT_EQ(p.get(QStringLiteral("/app/position")), ok(value("{\"x\": 100,\"y\": 80}")));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/set_visible/1")), ok(value("true")));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/visible")), ok(value("true")));
    const QVariantMap prefsSize = p.value(QStringLiteral("/prefs/size")).toMap();
    EXPECT_FALSE(prefsSize.isEmpty());
    const int pw = prefsSize.value(QStringLiteral("w")).toInt() + 10, ph = prefsSize.value(QStringLiteral("h")).toInt();
    if (pw <= (display.name.isEmpty() ? 800 : 1920)) {
        EXPECT_EQ(p.get(QStringLiteral("/prefs/set_size/%1x%2").arg(pw).arg(ph)),
                  ok(value(QStringLiteral("{\"w\": %1,\"h\": %2}").arg(pw).arg(ph).toUtf8())));
    }
    EXPECT_EQ(p.status(QStringLiteral("/prefs/set_size/30000x30000")), 400);
    EXPECT_EQ(p.get(QStringLiteral("/prefs/set_position/50,60")), ok(value("{\"x\": 50,\"y\": 60}")));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/position")), ok(value("{\"x\": 50,\"y\": 60}")));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/set_visible/0")), ok(value("false")));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/visible")), ok(value("false")));

    // --- the bin ----------------------------------------------------------------------------------
    EXPECT_EQ(p.get(QStringLiteral("/bin/files")), ok(value("[]")));
    // Was: accepted, and a missing file stood in the bin.
    EXPECT_EQ(p.status(QStringLiteral("/bin/add_files/") + arg(a) + "<=>" + arg(clips.filePath("gone.mov"))), 404);
    EXPECT_EQ(p.get(QStringLiteral("/bin/files")), ok(value("[]")));
    EXPECT_EQ(p.status(QStringLiteral("/bin/add_files/") + arg(fifo)), 400);
    const QByteArray both = value("[" + quotedPath(a) + "," + quotedPath(b) + "]");
    EXPECT_EQ(p.get(QStringLiteral("/bin/add_files/") + arg(a) + "<=>" + arg(b)), ok(both));
    EXPECT_EQ(p.get(QStringLiteral("/bin/files")), ok(both));
    EXPECT_EQ(p.get(QStringLiteral("/bin/set_visible/false")), ok(value("false")));
    EXPECT_EQ(p.get(QStringLiteral("/bin/visible")), ok(value("false")));
    EXPECT_EQ(p.get(QStringLiteral("/bin/set_visible/1")), ok(value("true")));
    EXPECT_EQ(p.get(QStringLiteral("/bin/visible")), ok(value("true")));

    // --- modes and the settings panel ------------------------------------------------------------
    EXPECT_EQ(p.get(QStringLiteral("/viewer/set_settings_visible/0")), ok(value("false")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/settings_visible")), ok(value("false")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/set_settings_visible/1")), ok(value("true")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/settings_visible")), ok(value("true")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/set_mode/output")), ok(value("\"edit_to_tape\"")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok(value("\"edit_to_tape\"")));
    // Edit to tape moves the tape, and no deck is online: were answered 200
    // (range: the tape's 48-hour timeline) while nothing moved.
    EXPECT_EQ(p.get(QStringLiteral("/viewer/load_file/") + arg(b)), ok(value(quotedPath(b))));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/frames")), ok(value("20")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/range")), ok(value("null")));
    const QVariant shown = p.value(QStringLiteral("/viewer/current_frame"));
    for (const char *target : {"/viewer/goto_frame/5", "/viewer/goto_frame/25", "/viewer/goto_frame/5000000",
                               "/viewer/goto_in_point", "/viewer/goto_out_point", "/viewer/play"}) {
        QByteArray body;
        EXPECT_EQ(p.status(QLatin1String(target), &body), 409) << target;
        EXPECT_TRUE(body.contains("no deck is under control")) << body.toStdString();
    }
    spin(500);
    EXPECT_EQ(p.value(QStringLiteral("/viewer/current_frame")), shown);
    EXPECT_EQ(p.get(QStringLiteral("/viewer/set_mode/capture")), ok(value("\"capture\"")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok(value("\"capture\"")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/range")), ok(value("null")));

    // --- devices: the change answered as it happened ----------------------------------------------
    EXPECT_EQ(p.get(QStringLiteral("/app/device_index")), ok(value("0")));
    // Was: 409 "needs a person to answer" although the device had changed.
    EXPECT_EQ(p.get(QStringLiteral("/app/set_device_index/-1")), ok(value("-1")));
    EXPECT_EQ(p.get(QStringLiteral("/app/device_index")), ok(value("-1")));
    // Was: 200 with no capture running.
    QByteArray why;
    EXPECT_EQ(p.status(QStringLiteral("/capture/start_record"), &why), 409);
    EXPECT_TRUE(why.contains("no device")) << why.toStdString();
    EXPECT_EQ(p.get(QStringLiteral("/capture/status")),
              ok(value("{\"recording\": false,\"file\": null,\"error\": null}")));
    EXPECT_EQ(p.get(QStringLiteral("/app/set_device_index/0")), ok(value("0")));
    EXPECT_EQ(p.get(QStringLiteral("/app/device_index")), ok(value("0")));
    EXPECT_EQ(p.status(QStringLiteral("/app/set_device_index/1")), 400);

    // --- capture ----------------------------------------------------------------------------------
    // Were answered 200 with nothing set.
    for (const QString &name : {QStringLiteral("a..b"), QStringLiteral("a%5Cb"), QStringLiteral("a%01b"),
                                QString(300, QLatin1Char('n'))})
        EXPECT_EQ(p.status(QStringLiteral("/capture/set_file_name/") + name), 400) << name.toStdString();
    EXPECT_EQ(p.get(QStringLiteral("/viewer/set_mode/playback")), ok(value("\"playback\"")));
    EXPECT_EQ(p.get(QStringLiteral("/capture/set_file_name/scripted")), ok(value("\"scripted\"")));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok(value("\"capture\"")));
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("scripted_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    EXPECT_EQ(p.get(QStringLiteral("/capture/status")),
              ok(value("{\"recording\": true,\"file\": " + quotedPath(file) + ",\"error\": null}")));
    EXPECT_EQ(p.status(QStringLiteral("/capture/start_record")), 409);
    EXPECT_EQ(p.status(QStringLiteral("/viewer/load_file/") + arg(a)), 409);
    EXPECT_EQ(p.status(QStringLiteral("/viewer/set_mode/playback")), 409);
    spin(1500);
    EXPECT_EQ(p.get(QStringLiteral("/capture/stop_record")), ok(value(quotedPath(file))));
    EXPECT_EQ(p.get(QStringLiteral("/capture/status")),
              ok(value("{\"recording\": false,\"file\": " + quotedPath(file) + ",\"error\": null}")));
    EXPECT_EQ(p.status(QStringLiteral("/capture/stop_record")), 409);
    EXPECT_TRUE(p.value(QStringLiteral("/capture/dropped_frames")).toMap().contains(QStringLiteral("dropped")));
    int st = -1;
    QByteArray probe;
    QElapsedTimer written;
    written.start();
    do {
        probe = runProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv", file}, &st);
    } while ((st != 0 || !probe.contains("video")) && written.elapsed() < 30000 && (spin(250), true));
    EXPECT_TRUE(probe.contains("video")) << probe.toStdString();

    // --- HTTP details and the log ------------------------------------------------------------------
    // A hand-made request with two Host headers (curl sends only one).
    const QByteArray twoHosts = runProgram(
        QStringLiteral("bash"),
        {"-c", QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'GET /app/size HTTP/1.1\\r\\nHost: "
                              "127.0.0.1:%1\\r\\nHost: evil.example\\r\\n\\r\\n' >&3; cat <&3")
                   .arg(p.port)});
    EXPECT_TRUE(twoHosts.startsWith("HTTP/1.0 400 ")) << twoHosts.toStdString();
    const QByteArray posted = p.get(QStringLiteral("/app/set_size/700x500"), true, {"-X", "POST"});
    EXPECT_TRUE(posted.startsWith("HTTP/1.0 405 ") && posted.contains("\r\nAllow: GET, HEAD\r\n")) << posted.toStdString();
    EXPECT_EQ(p.value(QStringLiteral("/app/size")), sized);
    EXPECT_EQ(p.get(QStringLiteral("/log/line/one%0A==COMMAND==%20forged")), ok(value("null")));

    // Every command of the table was driven.
    int count = 0;
    const ScriptCommand *rows = scriptCommandTable(&count);
    p.sent << QStringLiteral("app/quit");
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/%2").arg(QLatin1String(rows[i].target),
                                                         qstrcmp(rows[i].command, "*") == 0 ? QStringLiteral("line")
                                                                                            : QLatin1String(rows[i].command));
        EXPECT_TRUE(p.sent.contains(name)) << name.toStdString() << " was not driven";
    }
    EXPECT_EQ(p.get(QStringLiteral("/app/quit")), ok(value("null"))) << p.output();
    p.waitForEnd(30000);
    ASSERT_EQ(p.app.state(), QProcess::NotRunning);
    const QByteArray log = p.log();
    EXPECT_TRUE(log.contains("==COMMAND== log/line/one\\n==COMMAND== forged")) << log.right(3000).toStdString();
    EXPECT_FALSE(log.contains("\n==COMMAND== forged"));
}

// A capture ended by kill -9 (or a power cut) mid-take: the movie is one
// that ffprobe and our reader open, holding the take up to a few seconds
// before the kill (the index on the disk follows the frames every two
// seconds), counted from the pictures' own frame counters against the
// board's frame at the kill. Before, it had no index at all.
TEST_F(ScriptProgramTest, AKilledCaptureLeavesItsMovieReadableToAFewSecondsBeforeTheKill)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "python3");
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    EXPECT_EQ(p.get(QStringLiteral("/capture/set_file_name/killed")), ok(value("\"killed\"")));
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("killed_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    spin(8000);
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    ASSERT_TRUE(registry.Attach() && registry.Find(0, &entry));
    std::unique_ptr<ZAVSimBoard> board = ZAVSimBoard::Attach(entry.id, nullptr);
    ASSERT_TRUE(board);
    const int64_t tick = int64_t(board->CurrentFrameTick(0));
    p.app.kill();   // SIGKILL
    ASSERT_TRUE(p.app.waitForFinished(10000));
    EXPECT_EQ(p.app.exitStatus(), QProcess::CrashExit);

    int st = -1;
    const QByteArray probe = runProgram(QStringLiteral("ffprobe"),
                                        {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                         "stream=nb_read_frames", "-of", "default=nw=1:nk=1", file},
                                        &st, 60000);
    ASSERT_EQ(st, 0) << probe.toStdString();
    const int frames = probe.trimmed().toInt();
    const QByteArray counted = runProgram(
        QStringLiteral("python3"), {QStringLiteral(ZAV_TEST_DIR "/../../../scripts/frame-counters.py"), file}, &st,
        120000);
    ASSERT_EQ(st, 0) << counted.toStdString();
    auto field = [&](const char* key) {
        const QByteArray k = QByteArray(key) + '=';
        const int at = counted.indexOf(k);
        return at < 0 ? int64_t(-1) : counted.mid(at + k.size()).split(' ').value(0).trimmed().toLongLong();
    };
    EXPECT_EQ(field("frames"), frames) << counted.toStdString();
    EXPECT_EQ(field("unreadable"), 0) << counted.toStdString();
    // The last frame in the file was offered at most a few seconds (the
    // interval, the sync and a busy machine) before the board's frame at
    // the kill; every frame it holds is whole.
    const int64_t last = field("last");
    ASSERT_GE(last, 0) << counted.toStdString();
    EXPECT_LE(last, tick) << counted.toStdString();
    EXPECT_GE(last, tick - int64_t(4.5 * 30000 / 1001)) << "board frame at the kill " << tick << ": "
                                                         << counted.toStdString();
    std::printf("killed at board frame %lld: %d frames readable, the last offered %.1f s before the kill (%s)\n",
                static_cast<long long>(tick), frames, double(tick - last) * 1001 / 30000,
                counted.trimmed().constData());
}

// A capture that stops on its own (here: its writes fail as on a full disk)
// is visible to a script: the status says why, and stop_record says it too.
// Before, the script saw nothing of it.
TEST_F(ScriptProgramTest, AFailedCaptureIsVisible)
{
    ZAV_NEED_TOOLS("prlimit");
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"), QString(), -1, true);
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    EXPECT_EQ(p.get(QStringLiteral("/capture/set_file_name/failing")), ok(value("\"failing\"")));
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("failing_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    QElapsedTimer t;
    t.start();
    while (QFileInfo(file).size() < (8 << 20) && t.elapsed() < 30000)
        spin(100);
    // The file may grow by a few frames more, then the disk is "full".
    int st = -1;
    const QByteArray limited = runProgram(
        QStringLiteral("prlimit"),
        {QStringLiteral("--pid=%1").arg(p.app.processId()),
         QStringLiteral("--fsize=%1").arg(QFileInfo(file).size() + (16 << 20))},
        &st);
    ASSERT_EQ(st, 0) << limited.toStdString();
    QVariantMap status;
    while (t.elapsed() < 60000) {
        status = p.value(QStringLiteral("/capture/status")).toMap();
        if (!status.value(QStringLiteral("recording")).toBool())
            break;
        spin(200);
    }
    EXPECT_FALSE(status.value(QStringLiteral("recording")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("file")).toString(), file);
    const QString error = status.value(QStringLiteral("error")).toString();
    EXPECT_TRUE(error.contains(QLatin1String("Writing the captured file failed"))) << error.toStdString();
    QByteArray body;
    EXPECT_EQ(p.status(QStringLiteral("/capture/stop_record"), &body), 409);
    EXPECT_TRUE(body.contains("Writing the captured file failed")) << body.toStdString();
}

// ---- the end of the program during a capture ----------------------------------------------------

namespace {

// The frame counter the board's input draws into its next picture
// (channel 0, the one the program captures).
qint64 boardTick()
{
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    if (!registry.Attach() || !registry.Find(0, &entry))
        return -1;
    const std::unique_ptr<ZAVSimBoard> board = ZAVSimBoard::Attach(entry.id, nullptr);
    return board ? qint64(board->CurrentFrameTick(0)) : -1;
}

// Starts a capture to <name>_01.mov and lets it run until the file holds
// about a second of the input; the file.
QString captureForASecond(Program &p, const QString &name)
{
    if (p.get(QStringLiteral("/capture/set_file_name/") + name) != ok(value("\"" + name.toUtf8() + "\"")))
        return QString();
    const QString file = QDir(p.captures()).absoluteFilePath(name + QStringLiteral("_01.mov"));
    if (p.get(QStringLiteral("/capture/start_record")) != ok(value(quotedPath(file))))
        return QString();
    QElapsedTimer t;
    t.start();
    // 1080i v210: about 5.5 MB a frame.
    while (QFileInfo(file).size() < (160 << 20) && t.elapsed() < 30000)
        spin(100);
    return file;
}

} // namespace

// A termination signal mid-capture ends the program as a quit does: the take
// is stopped as the stop button stops it and its file finished, and the
// program exits with 0. Every frame the board offered up to the signal is in
// the file, by the pictures' counters. Was: no handler, the process died and
// the movie (no index) was unreadable.
TEST_F(ScriptProgramTest, ATerminationSignalFinishesTheTakeAndEndsTheProgram)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "python3");
    const struct {
        int number;
        const char *name;
    } kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto &s : kSignals) {
        SCOPED_TRACE(s.name);
        Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
        ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
        const QString file = captureForASecond(p, QStringLiteral("signalled"));
        ASSERT_FALSE(file.isEmpty()) << p.output();
        const qint64 tick = boardTick();
        ASSERT_GT(tick, 0);
        ASSERT_EQ(::kill(pid_t(p.app.processId()), s.number), 0);
        p.waitForEnd(60000);
        ASSERT_EQ(p.app.state(), QProcess::NotRunning) << "ingestdesk did not end after " << s.name;
        const QByteArray log = p.app.readAll();
        EXPECT_EQ(p.app.exitStatus(), QProcess::NormalExit) << log.right(3000).toStdString();
        EXPECT_EQ(p.app.exitCode(), 0) << log.right(3000).toStdString();
        EXPECT_TRUE(log.contains(QByteArray(s.name) + " received: stopping")) << log.right(3000).toStdString();
        EXPECT_FALSE(log.contains("ERROR: AddressSanitizer") || log.contains("runtime error:"))
            << log.right(3000).toStdString();
        const Counted c = countFrames(file);
        std::printf("%s: %s (board at frame %lld at the signal)\n", s.name, c.text.constData(),
                    static_cast<long long>(tick));
        EXPECT_GT(c.frames, 10) << c.text.toStdString();
        EXPECT_EQ(c.unreadable, 0) << c.text.toStdString();
        EXPECT_EQ(c.gaps, 0) << c.text.toStdString();
        // The frame being read as the signal came may be the last one's neighbour.
        EXPECT_GE(c.last, tick - 2) << c.text.toStdString();
        QFile::remove(file);
    }
}

// The X display goes away mid-capture (the test's own Xvfb is killed): Qt's
// X11 plug-in calls exit(1), and the exit finishes the take and joins the
// engines before anything is torn down. The program ends with that status,
// never by a crash, and the file holds every frame up to the loss. Was: an
// unreadable file, and a crash (SIGSEGV) in 3 of 5 runs as the exit handlers
// destroyed objects under threads still running (the board's picture cache
// under the capture's DMA thread; under the sanitizers, the deck library's
// status thread on a destroyed deck object in every run).
// scripts/x-display-loss-sweep.sh runs it 20 times.
TEST_F(ScriptProgramTest, LosingTheDisplayFinishesTheTakeWithoutACrash)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "python3", "Xvfb");
    constexpr int kRuns = 3;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        Display display;
        ASSERT_FALSE(display.name.isEmpty());
        Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"), display.name);
        ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
        const QString file = captureForASecond(p, QStringLiteral("displayless"));
        ASSERT_FALSE(file.isEmpty()) << p.output();
        const qint64 tick = boardTick();
        display.server.kill();
        display.server.waitForFinished(10000);
        p.waitForEnd(60000);
        ASSERT_EQ(p.app.state(), QProcess::NotRunning) << "ingestdesk did not end without its display";
        const QByteArray log = p.app.readAll();
        EXPECT_EQ(p.app.exitStatus(), QProcess::NormalExit) << log.right(3000).toStdString();
        EXPECT_EQ(p.app.exitCode(), 1) << log.right(3000).toStdString();
        EXPECT_TRUE(log.contains("finishing them first")) << log.right(3000).toStdString();
        // Under the sanitizers a thread running into a torn-down object is
        // reported (and ends the program with 1 too).
        EXPECT_FALSE(log.contains("ERROR: AddressSanitizer") || log.contains("runtime error:"))
            << log.right(3000).toStdString();
        const Counted c = countFrames(file);
        std::printf("run %d: %s, exit code %d; %s (board at frame %lld when the display went)\n", run,
                    p.app.exitStatus() == QProcess::CrashExit ? "crashed" : "ended", p.app.exitCode(),
                    c.text.constData(), static_cast<long long>(tick));
        EXPECT_GT(c.frames, 10) << c.text.toStdString();
        EXPECT_EQ(c.unreadable, 0) << c.text.toStdString();
        EXPECT_EQ(c.gaps, 0) << c.text.toStdString();
        EXPECT_GE(c.last, tick - 2) << c.text.toStdString();
        QFile::remove(file);
    }
}

// A stop under a slow disk (every frame write held 200 ms, so the second of
// frames in the pool takes seconds to write): the GUI thread never waits for
// it. stop_record answers once the file is complete, and meanwhile other
// requests are answered, the capture still counts as running, and a new
// start is refused with the reason. Was: the GUI thread (and every request)
// waited for the whole drain.
TEST_F(ScriptProgramTest, AStopUnderASlowDiskLeavesTheProgramAnswering)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "python3");
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
    QProcessEnvironment env = p.app.processEnvironment();
    env.insert(QStringLiteral("ZAV_TEST_CAPTURE_WRITE_DELAY_MS"), QStringLiteral("200"));
    p.app.setProcessEnvironment(env);
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    EXPECT_EQ(p.get(QStringLiteral("/capture/set_file_name/slow")), ok(value("\"slow\"")));
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("slow_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    // The pool fills: the input gives 30 frames a second, the disk takes 5.
    spin(3000);

    QProcess stopper;
    stopper.start(QStringLiteral("curl"),
                  {"-s", "-i", "-m", "120", "-H", QStringLiteral("X-Zav-Token: program-token"),
                   QStringLiteral("http://127.0.0.1:%1/capture/stop_record").arg(p.port)});
    ASSERT_TRUE(stopper.waitForStarted(10000));
    QElapsedTimer stopping;
    stopping.start();
    // The program has taken the stop (its log names each command).
    QByteArray log;
    while (!log.contains("==COMMAND== capture/stop_record") && stopping.elapsed() < 30000) {
        spin(20);
        log += p.app.readAll();
    }
    ASSERT_TRUE(log.contains("==COMMAND== capture/stop_record")) << log.right(3000).toStdString();
    QByteArray why;
    const int restarted = p.status(QStringLiteral("/capture/start_record"), &why);
    const bool stopStillPending = stopper.state() != QProcess::NotRunning;
    int answeredMeanwhile = 0;
    qint64 slowest = 0;
    bool stillRecording = false;
    while (stopper.state() != QProcess::NotRunning && stopping.elapsed() < 120000) {
        QElapsedTimer one;
        one.start();
        const QByteArray size = p.get(QStringLiteral("/app/size"));
        const qint64 took = one.elapsed();
        const QVariantMap status = p.value(QStringLiteral("/capture/status")).toMap();
        if (stopper.state() == QProcess::NotRunning)
            break;   // the stop answered meanwhile: these may have come after it
        if (size.startsWith("HTTP/1.0 200 OK\r\n")) {
            ++answeredMeanwhile;
            slowest = std::max(slowest, took);
        }
        if (status.value(QStringLiteral("recording")).toBool())
            stillRecording = true;
        spin(100);
    }
    ASSERT_TRUE(stopper.state() == QProcess::NotRunning || stopper.waitForFinished(120000));
    const qint64 stopMs = stopping.elapsed();
    const QByteArray stopped = stopper.readAll();
    std::printf("the stop took %lld ms; %d requests answered meanwhile, the slowest in %lld ms\n",
                static_cast<long long>(stopMs), answeredMeanwhile, static_cast<long long>(slowest));
    EXPECT_TRUE(stopped.startsWith("HTTP/1.0 200 OK\r\n")) << stopped.toStdString();
    EXPECT_TRUE(stopped.endsWith(value(quotedPath(file)))) << stopped.toStdString();
    // The disk was slow enough for the test to mean something.
    ASSERT_GT(stopMs, 2000);
    EXPECT_GE(answeredMeanwhile, 3);
    EXPECT_LT(slowest, 5000);
    if (stopStillPending) {
        EXPECT_EQ(restarted, 409);
        EXPECT_TRUE(why.contains("still being written")) << why.toStdString();
    }
    EXPECT_TRUE(stillRecording);
    EXPECT_EQ(p.get(QStringLiteral("/capture/status")),
              ok(value("{\"recording\": false,\"file\": " + quotedPath(file) + ",\"error\": null}")));
    const Counted c = countFrames(file);
    std::printf("%s\n", c.text.constData());
    EXPECT_GT(c.frames, 10) << c.text.toStdString();
    EXPECT_EQ(c.unreadable, 0) << c.text.toStdString();
}

// ---- a capture that meets a fault -------------------------------------------------------------
// Each fault is made from outside the program, as an operator's room would
// meet it: the input changed or unplugged with simboardctl, the program held
// still (SIGSTOP) so that the board loses frames, the board removed, a disk
// that cannot take a second of the capture (a file-size limit set on the
// running program with prlimit), the board's clock stepped from this
// process. What a script sees is checked against the file: ffprobe, and the
// pictures' own frame counters read by scripts/frame-counters.py.

namespace {

// simboardctl, the board's own tool, as another process (it finds the
// test's boards through the inherited environment).
int simboardctl(const QStringList &args)
{
    int st = -1;
    runProgram(QStringLiteral(ZAV_BINARY_DIR "/simboard/simboardctl"), args, &st);
    return st;
}

// The capture's status once it no longer records (or the limit passed).
QVariantMap waitForCaptureEnd(Program &p, int limitMs)
{
    QElapsedTimer t;
    t.start();
    QVariantMap status;
    while (t.elapsed() < limitMs) {
        status = p.value(QStringLiteral("/capture/status")).toMap();
        if (!status.value(QStringLiteral("recording")).toBool() && !status.value(QStringLiteral("finishing")).toBool())
            break;
        spin(100);
    }
    return status;
}

// One entry of the first video stream by ffprobe ("stream=field_order").
QString probeVideoEntry(const QString &file, const QString &entry)
{
    int st = -1;
    return QString::fromUtf8(runProgram(QStringLiteral("ffprobe"),
                                        {"-v", "error", "-select_streams", "v:0", "-show_entries", entry, "-of",
                                         "default=nw=1:nk=1", file},
                                        &st, 60000))
        .trimmed();
}

// The two bytes of the movie's 'fiel' atom (field count, field order), or
// empty without one: looked for in the file's 'moov' (wherever it lies: the
// index kept at the start or one written after the samples), found by a
// walk of the top-level atoms.
QByteArray fielAtom(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    auto be = [](const QByteArray &b, int at, int n) {
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | quint8(b[at + i]);
        return v;
    };
    QByteArray index;
    for (qint64 at = 0; at + 8 <= f.size();) {
        f.seek(at);
        const QByteArray h = f.read(16);
        if (h.size() < 8)
            break;
        quint64 size = be(h, 0, 4);
        if (size == 1 && h.size() == 16)
            size = be(h, 8, 8);
        else if (size == 0)
            size = quint64(f.size() - at);
        if (size < 8)
            break;
        if (h.mid(4, 4) == "moov" && size < (64u << 20)) {
            f.seek(at);
            index = f.read(qint64(size));
        }
        at += qint64(size);
    }
    const int at = index.indexOf("fiel");
    return at < 0 || at + 6 > index.size() ? QByteArray() : index.mid(at + 4, 2);
}

// Waits (bounded) until the card runs the video format `index` (a framework
// format index), as the program's capture engine sets it when it follows a
// new input between captures; answers the format it runs at the end. A fixed
// pause was not enough on a loaded machine: a capture started before the
// engine had followed was set up for the input's old format.
int waitForCardFormat(int index, int limitMs)
{
    CVRDCard card(0, false, 256, nullptr);
    int running = -1;
    QElapsedTimer t;
    t.start();
    do {
        VRDVideoFormat format = VRDVideoFormat(0);
        running = card.IsOpen() && card.GetVideoFormat(format, 0) ? ZAVVideoFormatVrd::FrameworkIndex(int(format)) : -1;
        if (running == index)
            break;
        spin(20);
    } while (t.elapsed() < limitMs);
    return running;
}

// The board the program captures from, attached in this process too.
std::unique_ptr<ZAVSimBoard> attachBoard()
{
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    if (!registry.Attach() || !registry.Find(0, &entry))
        return nullptr;
    return ZAVSimBoard::Attach(entry.id, nullptr);
}

} // namespace

// A change of the input's format, or the loss of its signal, made with
// simboardctl while a 1080i29.97 capture runs: the capture stops and says
// why, the file holds the frames up to the change. The second case loses
// frames first (the program held still for two seconds) with the stop on a
// dropped frame off: before, a capture that had lost a frame went on in the
// new format. Before, none of them was noticed: 20 s later the status still
// said recording, without an error.
TEST_F(ScriptProgramTest, AnInputChangedOrUnpluggedStopsTheCaptureWithWhy)
{
    ZAV_NEED_TOOLS("ffprobe", "ffmpeg", "python3");
    ASSERT_EQ(simboardctl({"input", "0", "1", "1080i29.97"}), 0);
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    struct Case {
        const char *signal;
        const char *error;
        bool lossFirst;
    };
    const Case cases[] = {
        {"1080p29.97", "Change of video format detected, stopping capture.", false},
        {"720p59.94", "Change of video format detected, stopping capture.", true},
        {"none", "The input signal was lost, stopping capture.", false},
    };
    int take = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        ASSERT_EQ(simboardctl({"input", "0", "1", "1080i29.97"}), 0);
        // Between captures the card follows its input.
        const int k1080i2997 = ZAVVideoFormat(1920, 1080, 30000, 1001, 1, 0).GetIndex();
        ASSERT_EQ(waitForCardFormat(k1080i2997, 30000), k1080i2997) << "the card did not follow its input";
        const QString name = QStringLiteral("input%1").arg(++take);
        ASSERT_EQ(p.get(QStringLiteral("/capture/set_file_name/") + name), ok(value('"' + name.toUtf8() + '"')));
        const QString file = QDir(p.captures()).absoluteFilePath(name + QStringLiteral("_01.mov"));
        ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
        spin(1500);
        if (c.lossFirst) {
            ::kill(pid_t(p.app.processId()), SIGSTOP);
            QThread::msleep(2000);
            ::kill(pid_t(p.app.processId()), SIGCONT);
            QElapsedTimer t;
            t.start();
            while (p.value(QStringLiteral("/capture/dropped_frames")).toMap().value(QStringLiteral("dropped")).toInt() == 0 &&
                   t.elapsed() < 20000)
                spin(100);
            ASSERT_GT(p.value(QStringLiteral("/capture/dropped_frames")).toMap().value(QStringLiteral("dropped")).toInt(), 0);
            EXPECT_TRUE(p.value(QStringLiteral("/capture/status")).toMap().value(QStringLiteral("recording")).toBool())
                << "a lost frame does not stop this capture";
        }
        ASSERT_EQ(simboardctl({"input", "0", "1", c.signal}), 0);
        const QVariantMap status = waitForCaptureEnd(p, 20000);
        EXPECT_FALSE(status.value(QStringLiteral("recording")).toBool());
        EXPECT_EQ(status.value(QStringLiteral("error")).toString(), QLatin1String(c.error));
        QByteArray body;
        EXPECT_EQ(p.status(QStringLiteral("/capture/stop_record"), &body), 409);
        EXPECT_TRUE(body.contains(c.error)) << body.toStdString();
        // The file holds the 1080i frames up to the change (a loaded
        // machine may lose some on the way: their count is another test's).
        EXPECT_EQ(probeVideoEntry(file, QStringLiteral("stream=width,height,field_order")), QStringLiteral("1920\n1080\ntt"));
        EXPECT_GE(countFrames(file).frames, 10) << file.toStdString();
    }
}

// The card runs in the format of its input, and a 1080i file says it is
// interlaced (ffprobe's field order, the movie's 'fiel' atom). Before, the
// program put the card in 1080p29.97 (the playback mode it starts in chose
// it for no clip, and capture kept it), so every capture of a 1080i29.97
// input was labelled progressive; with no signal at all the capture takes
// the device settings' format (1080i29.97), and a new input's format is
// followed between captures.
TEST_F(ScriptProgramTest, TheCardRunsInTheInputsFormatAndInterlacedFilesSaySo)
{
    ZAV_NEED_TOOLS("ffprobe");
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    struct Case {
        const char *signal;   // nullptr: the fresh board's, no signal
        const char *probed;   // width, height, field order, rate (ffprobe's order)
        QByteArray fiel;
        ZAVVideoFormat card;   // the format the card follows the signal to
    };
    const Case cases[] = {
        {nullptr, "1920\n1080\ntt\n30000/1001", QByteArray("\x02\x01", 2), ZAVVideoFormat()},
        {"720p59.94", "1280\n720\nprogressive\n60000/1001", QByteArray("\x01\x00", 2),
         ZAVVideoFormat(1280, 720, 60000, 1001, 0, 0)},
        {"1080i29.97", "1920\n1080\ntt\n30000/1001", QByteArray("\x02\x01", 2),
         ZAVVideoFormat(1920, 1080, 30000, 1001, 1, 0)},
    };
    int take = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal ? c.signal : "no signal");
        if (c.signal) {
            ASSERT_EQ(simboardctl({"input", "0", "1", c.signal}), 0);
            ASSERT_EQ(waitForCardFormat(c.card.GetIndex(), 30000), c.card.GetIndex())
                << "the card did not follow its input";
        }
        const QString name = QStringLiteral("format%1").arg(++take);
        ASSERT_EQ(p.get(QStringLiteral("/capture/set_file_name/") + name), ok(value('"' + name.toUtf8() + '"')));
        const QString file = QDir(p.captures()).absoluteFilePath(name + QStringLiteral("_01.mov"));
        ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
        spin(1500);
        ASSERT_EQ(p.get(QStringLiteral("/capture/stop_record")), ok(value(quotedPath(file)))) << p.output();
        waitForCaptureEnd(p, 30000);
        EXPECT_EQ(probeVideoEntry(file, QStringLiteral("stream=width,height,r_frame_rate,field_order")),
                  QLatin1String(c.probed));
        EXPECT_EQ(fielAtom(file).toHex().toStdString(), c.fiel.toHex().toStdString());
    }
}

// "Stop on dropped frame" (on by default) stops the capture, and the take's
// count and first lost time code stay readable: the board on its clock
// stepped from here jumps past what its ring holds, the next frame shows the
// gap, the capture stops. The count equals the frames the pictures' own
// counters miss in the file. Before, the answer was 0 and null.
TEST_F(ScriptProgramTest, StopOnDroppedFrameKeepsTheTakesCount)
{
    ZAV_NEED_TOOLS("ffprobe", "ffmpeg", "python3");
    Program p;
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    auto board = attachBoard();
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->SetClockControlled(true));
    ASSERT_EQ(p.get(QStringLiteral("/capture/set_file_name/dropping")), ok(value("\"dropping\"")));
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("dropping_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    // Frames one at a time, each taken before the next comes (the board
    // hands a frame over once another is behind it).
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            board->AdvanceFrames(0, 1);
            spin(200);
        }
    };
    step(20);
    spin(500);
    // The board's ring holds 14 frames: the rest of the 40 are lost. Once
    // the ring is read, the first frame after them shows the gap (handed
    // over with the second behind it).
    board->AdvanceFrames(0, 40);
    spin(1500);
    step(2);
    const QVariantMap status = waitForCaptureEnd(p, 30000);
    const int64_t stopTick = boardTick();
    EXPECT_EQ(status.value(QStringLiteral("error")).toString(), QStringLiteral("Dropped frames, stopping capture."));
    const QVariantMap drops = p.value(QStringLiteral("/capture/dropped_frames")).toMap();
    const Counted counted = countFrames(file);
    ASSERT_GT(counted.frames, 20) << counted.text.toStdString();
    EXPECT_GT(counted.gaps, 0);
    EXPECT_EQ(drops.value(QStringLiteral("dropped")).toLongLong(), stopTick - counted.first + 1 - counted.frames)
        << "the count is what the file's own counters miss up to the stop: " << counted.text.toStdString();
    EXPECT_FALSE(drops.value(QStringLiteral("first_lost_timecode")).toString().isEmpty());
    board->SetClockControlled(false);
}

// A stop while a slow disk (every write held 60 ms) lets the pool fill and
// the board lose frames: every frame the board offered between the file's
// first frame and the stop command is in the file or in the count. Before,
// the frames lost after the file's last frame were in neither.
TEST_F(ScriptProgramTest, AStopUnderASlowDiskCountsTheFramesLostBeforeIt)
{
    ZAV_NEED_TOOLS("ffprobe", "ffmpeg", "python3");
    qputenv("ZAV_TEST_CAPTURE_WRITE_DELAY_MS", "60");
    qputenv("ZAV_CAPTURE_BUFFER_FRAMES", "10");
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
    qunsetenv("ZAV_TEST_CAPTURE_WRITE_DELAY_MS");
    qunsetenv("ZAV_CAPTURE_BUFFER_FRAMES");
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    auto board = attachBoard();
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->SetClockControlled(true));
    ASSERT_EQ(p.get(QStringLiteral("/capture/set_file_name/slow")), ok(value("\"slow\"")));
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("slow_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    // Faster than the disk takes them.
    for (int i = 0; i < 120; ++i) {
        board->AdvanceFrames(0, 1);
        spin(10);
    }
    const int64_t stopTick = boardTick();
    ASSERT_EQ(p.get(QStringLiteral("/capture/stop_record")), ok(value(quotedPath(file)))) << p.output();
    waitForCaptureEnd(p, 60000);
    const QVariantMap drops = p.value(QStringLiteral("/capture/dropped_frames")).toMap();
    board->SetClockControlled(false);
    const Counted counted = countFrames(file);
    ASSERT_GT(counted.frames, 10) << counted.text.toStdString();
    EXPECT_GT(stopTick - counted.last, 0) << "the board lost frames after the file's last one";
    EXPECT_EQ(drops.value(QStringLiteral("dropped")).toLongLong(), stopTick - counted.first + 1 - counted.frames)
        << "frames " << counted.first << " to " << stopTick << " offered, " << counted.frames << " in the file";
}

// The board removed mid-capture (simboardctl remove): the capture stops and
// says the device no longer answers, the file holds the frames so far, and
// a new start is refused with why, making no file. Before: recording with
// no error, stop_record 200, and a start that answered 200 and wrote a movie
// without a video stream.
TEST_F(ScriptProgramTest, ARemovedBoardStopsTheCaptureAndRefusesTheNext)
{
    ZAV_NEED_TOOLS("ffprobe", "ffmpeg", "python3");
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    ASSERT_EQ(p.get(QStringLiteral("/capture/set_file_name/removed")), ok(value("\"removed\"")));
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("removed_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    spin(1500);
    ASSERT_EQ(simboardctl({"remove", "0"}), 0);
    const QVariantMap status = waitForCaptureEnd(p, 20000);
    EXPECT_FALSE(status.value(QStringLiteral("recording")).toBool());
    EXPECT_TRUE(status.value(QStringLiteral("error")).toString().contains(QLatin1String("no longer answers")))
        << status.value(QStringLiteral("error")).toString().toStdString();
    QByteArray body;
    EXPECT_EQ(p.status(QStringLiteral("/capture/stop_record"), &body), 409);
    EXPECT_TRUE(body.contains("no longer answers")) << body.toStdString();
    EXPECT_GE(countFrames(file).frames, 20);
    const QStringList before = QDir(p.captures()).entryList(QDir::Files);
    EXPECT_EQ(p.status(QStringLiteral("/capture/start_record"), &body), 409);
    EXPECT_TRUE(body.contains("does not answer")) << body.toStdString();
    EXPECT_EQ(QDir(p.captures()).entryList(QDir::Files), before) << "a refused start makes no file";
}

// A capture folder that cannot hold a second of the capture (here a
// file-size limit of 1 MB set on the running program; a 1080i29.97 second
// is 120 MB): the start is refused with the reason and makes no file.
// Before: 200, a 561 KB file without a frame, and the failure 0.1 s later.
TEST_F(ScriptProgramTest, AStartThatCannotHoldASecondIsRefusedWithWhy)
{
    ZAV_NEED_TOOLS("prlimit");
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"), QString(), -1, true);
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    ASSERT_EQ(p.get(QStringLiteral("/capture/set_file_name/full")), ok(value("\"full\"")));
    int st = -1;
    const QByteArray limited = runProgram(
        QStringLiteral("prlimit"), {QStringLiteral("--pid=%1").arg(p.app.processId()), QStringLiteral("--fsize=1000000")},
        &st);
    ASSERT_EQ(st, 0) << limited.toStdString();
    QByteArray body;
    EXPECT_EQ(p.status(QStringLiteral("/capture/start_record"), &body), 409);
    EXPECT_TRUE(body.contains("less than one second of the capture")) << body.toStdString();
    EXPECT_TRUE(body.contains("file-size limit")) << body.toStdString();
    EXPECT_EQ(QDir(p.captures()).entryList(QDir::Files), QStringList()) << "a refused start makes no file";
    EXPECT_FALSE(p.value(QStringLiteral("/capture/status")).toMap().value(QStringLiteral("recording")).toBool());
}

// A capture folder on a file system that fills mid-take: a tmpfs of 200 MiB
// (about 47 frames of the 1080i29.97 input) mounted over it in a user and
// mount namespace of the test's own (`unshare -Urm`; the test runs itself
// there as a child, and is skipped with why where the system gives users
// none). The take stops with the write failure and "The disk is full at
// ...", and the file holds every frame the disk took, by the pictures' own
// counters, for ffprobe and for the program itself (load_file). Was: the
// movie's index reserve was a hole the full disk had no blocks for, the
// close gave up every frame and left a 2 MB file the program called
// unreadable (and load_file then took with 1 frame); a file-size limit
// (the other full-disk tests) never showed it.
TEST_F(ScriptProgramTest, ACaptureIntoAFullFileSystemKeepsEveryFrameAndSaysTheDiskIsFull)
{
    static const char kChild[] = "ZAV_PROGRAM_FULL_TMPFS_CHILD";
    if (qEnvironmentVariableIsEmpty(kChild)) {
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "python3", "unshare");
        if (std::system("unshare -Urm true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no mount namespace for this user (unshare -Urm): a full file system cannot be made here";
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        int st = -1;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-Urm"), QString::fromLocal8Bit(self),
                     QStringLiteral("--gtest_filter=ScriptProgramTest."
                                    "ACaptureIntoAFullFileSystemKeepsEveryFrameAndSaysTheDiskIsFull")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        while (child.state() != QProcess::NotRunning && t.elapsed() < 600000)
            child.waitForFinished(1000);
        const QByteArray out = child.readAll();
        st = child.state() == QProcess::NotRunning && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(10000);
        }
        std::printf("%s", out.constData());
        EXPECT_EQ(st, 0) << "the test in its namespace failed or did not end within 600 s";
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.right(4000).toStdString();
        return;
    }
    Program p(QStringLiteral("stop_on_capture_dropped_frame=0\n"));
    const QString folder = p.captures();
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=200m zavfull '" + folder.toStdString() + "'").c_str()), 0);
    struct Unmount {
        QString folder;
        Program *p;
        ~Unmount()
        {
            if (p->app.state() != QProcess::NotRunning) {
                p->app.kill();
                p->app.waitForFinished(10000);
            }
            std::system(("umount '" + folder.toStdString() + "'").c_str());
        }
    } unmount{folder, &p};
    ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
    ASSERT_EQ(p.get(QStringLiteral("/capture/set_file_name/filling")), ok(value("\"filling\"")));
    const QString file = QDir(folder).absoluteFilePath(QStringLiteral("filling_01.mov"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok(value(quotedPath(file)))) << p.output();
    const QVariantMap status = waitForCaptureEnd(p, 120000);
    ASSERT_FALSE(status.value(QStringLiteral("recording")).toBool()) << "the take did not end within 120 s";
    const QString error = status.value(QStringLiteral("error")).toString();
    EXPECT_TRUE(error.contains(QLatin1String("Writing the captured file failed"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("The disk is full at %1.").arg(QDir(folder).absolutePath())))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("unreadable"))) << error.toStdString();
    const Counted c = countFrames(file);
    std::printf("full tmpfs: %s; the program said: %s\n", c.text.constData(), error.toUtf8().constData());
    EXPECT_GE(c.frames, 10) << c.text.toStdString();
    EXPECT_EQ(c.gaps, 0) << c.text.toStdString();
    EXPECT_EQ(c.unreadable, 0) << c.text.toStdString();
    int st = -1;
    const QByteArray packets = runProgram(QStringLiteral("ffprobe"),
                                          {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                           "stream=nb_read_packets", "-of", "csv=p=0", file},
                                          &st, 60000);
    ASSERT_EQ(st, 0) << packets.toStdString();
    EXPECT_EQ(packets.trimmed().toLongLong(), c.frames) << packets.toStdString();
    // The program reads it as it is: every frame.
    EXPECT_EQ(p.get(QStringLiteral("/viewer/load_file/") + arg(file)), ok(value(quotedPath(file)))) << p.output();
    EXPECT_EQ(p.value(QStringLiteral("/viewer/frames")).toLongLong(), c.frames);
}

// The first start with a new home folder on a slow disk: every sync of the
// device-settings store waits half a second (the test's shim, preloaded),
// as on a busy disk. The board is new, so the program applies and stores
// its settings at start. The GUI thread never syncs the store: requests are
// answered at once all along, while the store's writer puts the settings on
// the disk, all in one transaction; they are there after a crash once
// written, and after a clean exit however soon. Was: each value a
// transaction of its own on the GUI thread (about 270 syncs there), the
// window frozen for minutes on such a disk.
TEST_F(ScriptProgramTest, AFirstStartOnASlowDiskNeverWaitsForTheSettingsStore)
{
    ZAV_NEED_TOOLS("sqlite3");
    const QString shim = QStringLiteral(ZAV_BINARY_DIR "/base/libzav_disk_sync_shim.so");
    ASSERT_TRUE(QFile::exists(shim)) << shim.toStdString();
    // Answers take milliseconds here; the bound is for a loaded machine,
    // far below the old freeze.
    constexpr qint64 kAnswerBoundMs = 4500;
    // kVRegSettingsApplied is set by the program that applies a board's
    // settings once after the driver starts.
    CVRDCard card(0, false, 256, nullptr);
    ASSERT_TRUE(card.IsOpen());
    for (const bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "killed once the settings are written" : "ended at once, cleanly");
        // As after the driver's start: no program has applied them yet.
        ASSERT_TRUE(card.WriteRegister(kVRegSettingsApplied, 0));
        Program p;
        const QString syncs = p.path("syncs.log");
        const QString store = p.path("user/com.zav.devicesettings");
        QProcessEnvironment env = p.app.processEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), shim);
        env.insert(QStringLiteral("ZAV_SYNC_DELAY_US"), QStringLiteral("500000"));
        env.insert(QStringLiteral("ZAV_SYNC_DELAY_MATCH"), QStringLiteral("com.zav.devicesettings"));
        env.insert(QStringLiteral("ZAV_SYNC_LOG"), syncs);
        // The shim comes before the sanitizer's run-time in the list.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
        p.app.setProcessEnvironment(env);
        QElapsedTimer sinceStart;
        sinceStart.start();
        ASSERT_TRUE(p.start().startsWith("HTTP/1.0 200 OK\r\n")) << p.output();
        const qint64 firstAnswer = sinceStart.elapsed();
        qint64 slowest = 0;
        int rows = 0;
        auto storedRows = [&] {
            int status = -1;
            const QByteArray out = runProgram(
                QStringLiteral("sqlite3"), {"-batch", store, "SELECT count(*) FROM persistence;"}, &status);
            return status == 0 ? out.trimmed().toInt() : 0;
        };
        if (crash) {
            // Requests go on being answered while the settings go to the disk.
            QElapsedTimer writing;
            writing.start();
            while ((rows = storedRows()) == 0 && writing.elapsed() < 60000) {
                QElapsedTimer one;
                one.start();
                EXPECT_TRUE(p.get(QStringLiteral("/app/size")).startsWith("HTTP/1.0 200 OK\r\n"));
                slowest = std::max(slowest, one.elapsed());
                spin(100);
            }
            ASSERT_GT(rows, 50) << "the settings did not reach the disk within 60 s";
            ::kill(pid_t(p.app.processId()), SIGKILL);
            p.waitForEnd(30000);
        } else {
            // Ended the moment the board's settings are applied (the board
            // says so), long before the writer's first sync is done.
            uint32_t applied = 0;
            QElapsedTimer waiting;
            waiting.start();
            while ((!card.ReadRegister(kVRegSettingsApplied, applied) || applied != 1) && waiting.elapsed() < 60000)
                spin(5);
            ASSERT_EQ(applied, 1u) << "the program did not apply the board's settings within 60 s";
            ::kill(pid_t(p.app.processId()), SIGTERM);
            EXPECT_LT(p.waitForEnd(60000), 60000);
            EXPECT_EQ(p.app.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.app.exitCode(), 0);
        }
        rows = storedRows();
        std::printf("%s: first answer %lld ms after the start, the slowest since %lld ms; %d rows stored\n",
                    crash ? "killed" : "ended", static_cast<long long>(firstAnswer),
                    static_cast<long long>(slowest), rows);
        EXPECT_LT(slowest, kAnswerBoundMs);
        EXPECT_GT(rows, 50);
        int status = -1;
        EXPECT_EQ(runProgram(QStringLiteral("sqlite3"),
                             {"-batch", store, "SELECT value FROM persistence WHERE name = 'Gamma Mode';"}, &status),
                  "1\n");
        EXPECT_EQ(runProgram(QStringLiteral("sqlite3"), {"-batch", store, "PRAGMA integrity_check;"}, &status),
                  "ok\n");
        // Who synced the store: its writer thread, never the GUI thread.
        QFile log(syncs);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        int mainThread = 0, writer = 0;
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (!line.contains("com.zav.devicesettings"))
                continue;
            (line.startsWith("main ") ? mainThread : writer) += 1;
        }
        EXPECT_EQ(mainThread, 0);
        EXPECT_GT(writer, 0);
        // One transaction: the file's change counter (which SQLite moves at
        // every commit) stands at 1.
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(28);
        ASSERT_EQ(header.size(), 28);
        const uint32_t commits = uint32_t(uint8_t(header[24])) << 24 | uint32_t(uint8_t(header[25])) << 16 |
                                 uint32_t(uint8_t(header[26])) << 8 | uint8_t(header[27]);
        EXPECT_EQ(commits, 1u);
    }
}
