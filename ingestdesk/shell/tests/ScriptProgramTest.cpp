// The scripting server in the real program: ingestdesk starts offscreen on a
// simulated board with scripting enabled in its stored preferences, curl
// drives it while a client loop keeps it busy, and "/app/quit" ends it within
// a bounded time with a clean exit.
#include "ScriptTestSupport.h"
#include "ShellTestApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace ScriptTest;

namespace {

class ScriptProgramTest : public ShellTest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellTest::ShellFixture::SetUp();
        if (!haveProgram("curl"))
            GTEST_SKIP() << "curl is not installed";
    }
};

} // namespace

TEST_F(ScriptProgramTest, DrivenOverLoopbackAndQuitDuringTraffic)
{
    const QString program = QStringLiteral(ZAV_BINARY_DIR "/ingestdesk/shell/ingestdesk");
    ASSERT_TRUE(QFile::exists(program));
    QTemporaryDir home;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    QDir().mkpath(home.filePath(QStringLiteral("config/Zav")));
    QDir().mkpath(home.filePath(QStringLiteral("captures")));
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QFile conf(home.filePath(QStringLiteral("config/Zav/Stavel.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("[prefs]\nscripting_enable_key=1\nscripting_port_key=%1\n"
                                  "scripting_token=program-token\ncapture_path=%2/\n")
                       .arg(port)
                       .arg(home.filePath(QStringLiteral("captures")))
                       .toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("ZAV_USER_DATA_DIR"), home.filePath(QStringLiteral("user")));
    env.insert(QStringLiteral("ZAV_COMMON_DATA_DIR"), home.filePath(QStringLiteral("common")));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(program, QStringList());
    ASSERT_TRUE(app.waitForStarted(10000));

    ScriptServerSettings address;
    address.port = port;
    address.token = "program-token";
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
    ASSERT_TRUE(size.startsWith("HTTP/1.0 200 OK\r\n")) << app.readAll().right(3000).toStdString();
    EXPECT_TRUE(size.contains("{\"value\": {\"w\": ")) << size.toStdString();

    EXPECT_EQ(curl(s, QStringLiteral("/bin/files")), expectedReply(200, "{\"value\": []}"));
    EXPECT_EQ(curl(s, QStringLiteral("/app/device_index")), expectedReply(200, "{\"value\": 0}"));
    EXPECT_EQ(curl(s, QStringLiteral("/prefs/set_visible/1")), expectedReply(200, ""));
    EXPECT_EQ(curl(s, QStringLiteral("/prefs/visible")), expectedReply(200, "{\"value\": true}"));
    EXPECT_EQ(curl(s, QStringLiteral("/prefs/set_visible/0")), expectedReply(200, ""));
    EXPECT_TRUE(curl(s, QStringLiteral("/app/quit"), false).startsWith("HTTP/1.0 403 Forbidden\r\n"));

    // Quit while a client keeps asking.
    QProcess traffic;
    traffic.start(QStringLiteral("bash"),
                  {"-c", QStringLiteral("while true; do curl -s -m 2 -o /dev/null http://127.0.0.1:%1/viewer/mode; "
                                        "done")
                             .arg(port)});
    spin(1000);
    EXPECT_EQ(curl(s, QStringLiteral("/app/quit")), expectedReply(200, ""));
    t.restart();
    while (app.state() != QProcess::NotRunning && t.elapsed() < 30000)
        spin(50);
    const qint64 exitMs = t.elapsed();
    traffic.kill();
    traffic.waitForFinished(3000);
    ASSERT_EQ(app.state(), QProcess::NotRunning) << "ingestdesk did not end after /app/quit";
    EXPECT_LT(exitMs, 30000);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAll().right(3000).toStdString();
    std::printf("ingestdesk ended %lld ms after /app/quit\n", static_cast<long long>(exitMs));
}
