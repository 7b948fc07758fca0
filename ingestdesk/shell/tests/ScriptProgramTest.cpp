// The scripting server in the real program: ingestdesk starts offscreen on a
// simulated board with scripting enabled in its stored preferences and curl
// drives it. A recording of the board's live input started and stopped over
// loopback is a movie ffprobe reads; a movie made by ffmpeg loads and plays;
// "/app/quit" during a client loop ends the program within a bounded time.
#include "ScriptTestSupport.h"
#include "ShellTestApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace ScriptTest;

namespace {

// ingestdesk in a private home (settings, data, capture folder; the
// fixture's simulated boards), with its scripting server on a free port.
class Program {
public:
    explicit Program(const QString &extraPreferences = QString())
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        for (const char *sub : {"config/Zav", "captures", "runtime"})
            QDir().mkpath(home.filePath(QString::fromLatin1(sub)));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile conf(home.filePath(QStringLiteral("config/Zav/Stavel.conf")));
        if (conf.open(QIODevice::WriteOnly))
            conf.write(QStringLiteral("[prefs]\nscripting_enable_key=1\nscripting_port_key=%1\n"
                                      "scripting_token=program-token\ncapture_path=%2/\n%3")
                           .arg(port)
                           .arg(captures(), extraPreferences)
                           .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("ZAV_USER_DATA_DIR"), home.filePath(QStringLiteral("user")));
        env.insert(QStringLiteral("ZAV_COMMON_DATA_DIR"), home.filePath(QStringLiteral("common")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        address.port = port;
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
    QByteArray start()
    {
        app.start(QStringLiteral(ZAV_BINARY_DIR "/ingestdesk/shell/ingestdesk"), QStringList());
        if (!app.waitForStarted(10000))
            return QByteArray();
        const Server s(nullptr, address, false);
        QElapsedTimer t;
        t.start();
        QByteArray size;
        while (t.elapsed() < 90000 && app.state() == QProcess::Running) {
            size = curl(s, QStringLiteral("/app/size"));
            if (size.startsWith("HTTP/1.0 200 OK\r\n"))
                break;
            spin(250);
        }
        return size;
    }
    QByteArray get(const QString &target, bool withToken = true)
    {
        const Server s(nullptr, address, false);
        return curl(s, target, withToken);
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
    std::string output() { return app.readAll().right(3000).toStdString(); }

    QTemporaryDir home;
    int port = 0;
    ScriptServerSettings address;
    QProcess app;
};

class ScriptProgramTest : public ShellTest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellTest::ShellFixture::SetUp();
        if (!haveProgram("curl"))
            GTEST_SKIP() << "curl is not installed";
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
    EXPECT_EQ(p.get(QStringLiteral("/prefs/set_visible/1")), ok());
    EXPECT_EQ(p.get(QStringLiteral("/prefs/visible")), ok("{\"value\": true}"));
    EXPECT_EQ(p.get(QStringLiteral("/prefs/set_visible/0")), ok());
    EXPECT_TRUE(p.get(QStringLiteral("/app/quit"), false).startsWith("HTTP/1.0 403 Forbidden\r\n"));

    // Quit while a client keeps asking.
    QProcess traffic;
    traffic.start(QStringLiteral("bash"),
                  {"-c", QStringLiteral("while true; do curl -s -m 2 -o /dev/null http://127.0.0.1:%1/viewer/mode; "
                                        "done")
                             .arg(p.port)});
    spin(1000);
    EXPECT_EQ(p.get(QStringLiteral("/app/quit")), ok());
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
    if (!haveProgram("ffprobe") || !haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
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

    EXPECT_EQ(p.get(QStringLiteral("/capture/set_file_name/take")), ok());
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok("{\"value\": \"capture\"}"));
    ASSERT_EQ(p.get(QStringLiteral("/capture/start_record")), ok()) << p.output();
    QElapsedTimer recording;
    recording.start();
    spin(3000);
    ASSERT_EQ(p.get(QStringLiteral("/capture/stop_record")), ok()) << p.output();
    const double seconds = recording.elapsed() / 1000.0;
    EXPECT_EQ(p.get(QStringLiteral("/capture/stop_record")), expectedReply(409, "{\"error\": \"no capture is running\"}"));

    // The capture names its file after the clip name with a take number.
    const QString file = QDir(p.captures()).absoluteFilePath(QStringLiteral("take_01.mov"));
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
    EXPECT_EQ(p.get(QStringLiteral("/viewer/load_file/") + encoded), ok());
    EXPECT_EQ(p.get(QStringLiteral("/viewer/mode")), ok("{\"value\": \"playback\"}"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok("{\"value\": \"" + movie.toUtf8() + "\"}"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/frames")), ok("{\"value\": 12}"));
    EXPECT_EQ(p.get(QStringLiteral("/viewer/play_file/") + encoded), ok());
    spin(500);
    EXPECT_EQ(p.get(QStringLiteral("/viewer/pause")), ok());
    EXPECT_EQ(p.get(QStringLiteral("/viewer/loaded_file")), ok("{\"value\": \"" + movie.toUtf8() + "\"}"));

    EXPECT_EQ(p.get(QStringLiteral("/app/quit")), ok()) << p.output();
    p.waitForEnd(30000);
    ASSERT_EQ(p.app.state(), QProcess::NotRunning) << "ingestdesk did not end after /app/quit";
    EXPECT_EQ(p.app.exitCode(), 0) << p.output();
    // The recording is in the saved bin.
    QFile bin(clips.filePath(QStringLiteral("session.uvbin")));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bin.readAll().contains("take_01.mov"));
}
