// Support of the scripting server's tests (see the header).
#include "ScriptTestSupport.h"

#include "ingestdesk/shell/script/ScriptReplies.h"
#include "ShellTestApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

namespace ScriptTest {

// Lets a test send real HTTP requests with the curl program to a script server in its own process.
// A test builds a FakeHost, hands it to a Server and calls curl(), which goes through runProgram;
// the nested event loop there lets the server answer meanwhile. FakeHost notes commands in calls
// and answers queries from plain members that the test can set. ensureApplication has to run
// first, because FakeHost's widgets need a QApplication.
void ensureApplication()
{
    // One application for the whole test program, made as the shell's tests make it.
    ShellTest::ensureApp();
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits in a nested event loop, since waitForFinished would block this thread and a server running
// on it. exitCode gets the program's own code after a normal exit, -998 after a crash and -999
// when time ran out.
QByteArray runProgram(const QString &program, const QStringList &args, int *exitCode, int timeoutMs,
                      QByteArray *errorOutput)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    // A program that fails to start never emits finished, so this error must end the loop. After a
    // crash finished still follows.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(program, args);
    // quit() does nothing to a loop that isn't running yet, so after a start that failed at once
    // exec() would sit until the timeout.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        if (exitCode)
            *exitCode = -999;
    } else if (exitCode) {
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -998;
    }
    if (errorOutput)
        *errorOutput = process.readAllStandardError();
    return process.readAllStandardOutput();
}

FakeHost::FakeHost() : mainWindow(new QWidget)
{
    mainWindow->resize(1280, 800);
    mainWindow->move(40, 30);
}

FakeHost::~FakeHost() = default;

QWidget *FakeHost::scriptPreferencesDialog()
{
    if (!prefs) {
        prefs.reset(new QDialog);
        prefs->resize(600, 400);
    }
    return prefs.get();
}

void FakeHost::quit()
{
    calls << QStringLiteral("quit");
    if (onQuit)
        onQuit();
    else
        mainWindow->close();
}

// An empty return means the clip was taken. A refusal is still noted in calls but leaves clip,
// frame count and mode alone.
QString FakeHost::loadFile(const QString &path)
{
    calls << QStringLiteral("loadFile ") + path;
    if (!loadRefusal.isEmpty())
        return loadRefusal;
    loaded = engineClip = path;
    frames = int(range.count);
    if (mode == 0)
        mode = 1;
    return QString();
}

void FakeHost::crashRecord()
{
    calls << QStringLiteral("crashRecord");
    // Leaves before captureError is cleared, so the text a test put there remains for
    // captureStatus.
    if (recordFails)
        return;
    capturing = true;
    captureError.clear();
    captureFile = folder + QLatin1Char('/') + (fileName.isEmpty() ? QStringLiteral("untitled") : fileName)
                  + QStringLiteral("_01.mov");
}

void FakeHost::play()
{
    calls << QStringLiteral("play");
    if (onPlay)
        onPlay();
}

ScriptServerSettings Server::defaults()
{
    ScriptServerSettings s;
    s.port = 0;
    s.token = "test-token-0123";
    return s;
}

Server::Server(ScriptHost *host, ScriptServerSettings s, bool start) : settings(s)
{
    if (!start) {
        port = s.port;
        return;
    }
    server.reset(new ScriptServer(host));
    QString why;
    // settings.port may be 0, so the real port is read back from the running server. A failed
    // start only warns and leaves port at 0.
    if (server->start(settings, &why))
        port = server->serverPort();
    else
        qWarning() << "test server did not start:" << why;
}

Server::~Server() = default;

QString Server::url(const QString &path) const
{
    // The path goes in last, because a later arg() would take a %20 inside it for a place marker.
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(settings.usesTls() ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port)
        .arg(path);
}

int portOutsideEphemeralRange()
{
    int low = 32768, high = 60999;  // the kernel's default
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = range.readAll().simplified().split(' ');
        if (fields.size() == 2) {
            low = fields[0].toInt();
            high = fields[1].toInt();
        }
    }
    // Above the ports that well-known services take, and below or above
    // the ephemeral range.
    const int floor = 10000;
    const int below = qMax(0, low - floor), above = qMax(0, 65535 - high);
    if (below + above == 0)
        return 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int pick = int(QRandomGenerator::global()->bounded(below + above));
        // Maps one draw onto two separate ranges. With 32768 to 60999 there are 22768 ports below
        // and 4536 above: pick 22767 gives 32767, pick 22768 gives 61000 and the last, 27303,
        // gives 65535.
        const int port = pick < below ? floor + pick : high + 1 + (pick - below);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    return 0;
}

QByteArray curl(const Server &s, const QString &path, bool withToken, const QStringList &extra, int *exitCode)
{
    // A device change builds the engines anew: on a loaded machine under the
    // sanitizers one command can take well over ten seconds.
    QStringList args{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"), QStringLiteral("60"),
                     QStringLiteral("--path-as-is")};
    if (withToken)
        args << QStringLiteral("-H") << QStringLiteral("X-Zav-Token: ") + QString::fromLatin1(s.settings.token);
    args << extra << s.url(path);
    // Longer than curl's own 60 second limit, so a stuck request normally ends with curl's exit
    // code and not with -999.
    return runProgram(QStringLiteral("curl"), args, exitCode, 70000);
}

QByteArray expectedReply(int status, const QByteArray &body)
{
    ScriptReply reply;
    reply.status = status;
    reply.body = QString::fromUtf8(body);
    return scriptHttpReply(reply);
}

Counted countFrames(const QString &movie)
{
    Counted c;
    int st = -1;
    c.text = runProgram(QStringLiteral(ZAV_PYTHON),
                        {QStringLiteral(ZAV_TEST_DIR "/../../../scripts/frame-counters.py"), movie}, &st, 120000)
                 .trimmed();
    // Fields that aren't key=integer are skipped and their members stay -1: "frames=30 gaps=0"
    // sets those two and leaves the rest.
    for (const QByteArray &field : c.text.split(' ')) {
        const QList<QByteArray> kv = field.split('=');
        if (kv.size() != 2)
            continue;
        bool ok = false;
        const qint64 n = kv[1].toLongLong(&ok);
        if (!ok)
            continue;
        if (kv[0] == "frames")
            c.frames = n;
        else if (kv[0] == "first")
            c.first = n;
        else if (kv[0] == "last")
            c.last = n;
        else if (kv[0] == "gaps")
            c.gaps = n;
        else if (kv[0] == "unreadable")
            c.unreadable = n;
    }
    return c;
}

} // namespace ScriptTest
