// Shared support of the scripting server's tests: the application object
// (offscreen, settings in a private folder), a recording ScriptHost over real
// widgets, a server on a free loopback port, and curl run while the event
// loop keeps serving.
#pragma once

#include "ingestdesk/shell/script/ScriptHost.h"
#include "ingestdesk/shell/script/ScriptServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ScriptTest {

// Creates the QApplication once (offscreen) with settings in a temporary folder.
void ensureApplication();

// Runs a program to its end while the event loop serves; its standard output.
QByteArray runProgram(const QString &program, const QStringList &args, int *exitCode = nullptr,
                      int timeoutMs = 20000, QByteArray *errorOutput = nullptr);
// Processes events for this long.
void spin(int ms);

// A ScriptHost that records what the commands asked of it.
class FakeHost : public ScriptHost {
public:
    FakeHost();
    ~FakeHost() override;

    QWidget *scriptMainWindow() override { return mainWindow.get(); }
    QWidget *scriptPreferencesDialog() override;
    int deviceIndex() override { return device; }
    int deviceCount() override { return devices; }
    void selectDevice(int index) override
    {
        device = index;
        calls << QStringLiteral("selectDevice %1").arg(index);
        if (onSelectDevice)
            onSelectDevice();
    }
    void quit() override;
    bool isCapturing() override { return capturing; }
    bool hasBin() override { return bin; }
    QStringList binItems() override { return items; }
    void addBinFiles(const QStringList &paths) override
    {
        for (const QString &path : paths)
            if (!path.isEmpty() && !items.contains(path))
                items << path;
        calls << QStringLiteral("addBinFiles ") + paths.join(QLatin1Char('|'));
    }
    bool isBinVisible() override { return binVisible; }
    void setBinVisible(bool v) override { binVisible = v; calls << QStringLiteral("setBinVisible %1").arg(v); }
    bool hasViewer() override { return viewer; }
    int viewerMode() override { return mode; }
    void setViewerMode(int m) override { mode = m; calls << QStringLiteral("setViewerMode %1").arg(m); }
    void setModeSegment(int m) override { mode = m; calls << QStringLiteral("setModeSegment %1").arg(m); }
    bool viewerSettingsVisible() override { return settingsVisible; }
    void setViewerSettingsVisible(bool v) override { settingsVisible = v; calls << QStringLiteral("setViewerSettingsVisible %1").arg(v); }
    QString loadFile(const QString &path) override;
    QString loadedFile() override { return loaded; }
    QString engineClipPath() override { return engineClip; }
    int mediaFrameCount() override { return frames; }
    bool clipRange(ClipRange *r) override
    {
        if (loaded.isEmpty() || mode == 0)
            return false;
        *r = range;
        return true;
    }
    int currentFrame() override { return frame; }
    bool deckControlled() override { return deck; }
    void play() override;
    void pause() override { calls << QStringLiteral("pause"); }
    void stop() override { capturing = false; calls << QStringLiteral("stop"); }
    void gotoFrame(int f) override { frame = f; calls << QStringLiteral("gotoFrame %1").arg(f); }
    void gotoInPoint() override { frame = int(range.markIn); calls << QStringLiteral("gotoInPoint"); }
    void gotoOutPoint() override { frame = int(range.markOut); calls << QStringLiteral("gotoOutPoint"); }
    void crashRecord() override;
    bool canCapture() override { return input; }
    CaptureStatus captureStatus() override { return {capturing && !engineStopped, captureFile, captureError}; }
    QString scriptSetUserParam(const QString &key, const QVariant &value) override
    {
        calls << QStringLiteral("scriptSetUserParam %1 %2").arg(key, value.toString());
        if (!refuseName.isEmpty())
            return refuseName;
        fileName = value.toString();
        return QString();
    }
    QString captureFileName() override { return fileName; }
    QString captureFolder() override { return folder; }
    bool captureDrops(qint64 *n, QString *first) override
    {
        *n = dropped;
        *first = firstLost;
        return mode == 0;
    }

    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<QWidget> prefs;
    QStringList calls;
    int device = 0, devices = 2, mode = 1, frames = 0, frame = 0;
    bool capturing = false, bin = true, binVisible = true, viewer = true, settingsVisible = false, deck = false;
    bool input = true;       // the device can capture
    bool recordFails = false;  // crashRecord starts nothing (with captureError set)
    bool engineStopped = false;  // the engine stopped on its own, the viewer has not yet
    QStringList items;
    QString loaded, engineClip, folder = QStringLiteral("/captures");
    QString captureFile, captureError, fileName, refuseName;
    // What loadFile gives a clip it takes (first 0, 30 frames by default),
    // and why it refuses one (loadRefusal, when set).
    ClipRange range{0, 30, 0, 29};
    QString loadRefusal;
    qint64 dropped = 0;
    QString firstLost;
    // Run inside play() (a command that takes a while or opens a box).
    std::function<void()> onPlay;
    // Run inside quit() instead of closing the window.
    std::function<void()> onQuit;
    // Run inside selectDevice() after the change (a notice it shows).
    std::function<void()> onSelectDevice;
};

// A server for a FakeHost on a free loopback port, stopped with the object.
struct Server {
    // With start false: only an address and a token for curl (a server of
    // the program under test answers).
    explicit Server(ScriptHost *host, ScriptServerSettings settings = defaults(), bool start = true);
    ~Server();
    static ScriptServerSettings defaults();
    QString url(const QString &path) const;
    std::unique_ptr<ScriptServer> server;
    ScriptServerSettings settings;
    int port = 0;
};

// A loopback port that is free now and lies outside the kernel's range for
// the local ports of outgoing connections and port-0 listeners
// (ip_local_port_range): between this call and the test's own bind only a
// program that asks for this very port can take it, never a client's
// connection. For tests that must use a given port again (not 0); they
// try another when the start still says the port is in use.
int portOutsideEphemeralRange();

// curl -s -i against the server; the whole reply (status line, headers,
// body) as received, with the token header unless told otherwise.
QByteArray curl(const Server &s, const QString &path, bool withToken = true, const QStringList &extra = {},
                int *exitCode = nullptr);

// The frames of a captured movie by the pictures' own bar codes
// (scripts/frame-counters.py, which reads them through ffmpeg); -1 where
// the script said nothing.
struct Counted {
    qint64 frames = -1, first = -1, last = -1, gaps = -1, unreadable = -1;
    QByteArray text;
};
Counted countFrames(const QString &movie);

// The exact reply bytes the server writes.
QByteArray expectedReply(int status, const QByteArray &body);

} // namespace ScriptTest
