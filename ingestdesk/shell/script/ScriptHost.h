// What the scripting commands need of the application: the main window, the
// preferences dialog, the device choice, the clip bin, the viewer and the
// capture setup. The main window answers it with its own objects, so a
// command does exactly what the user's action does; the tests answer it
// with a recording fake.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

class QWidget;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // The main window ("app" size and position) and the one preferences
    // dialog, created when it does not exist yet.
    virtual QWidget *scriptMainWindow() = 0;
    virtual QWidget *scriptPreferencesDialog() = 0;

    // Device choice: the index in use (-1 for none), how many boards exist,
    // and the choice made as the Device menu makes it.
    virtual int deviceIndex() = 0;
    virtual int deviceCount() = 0;
    virtual void selectDevice(int index) = 0;
    // Closes the main window as the user's closing it does.
    virtual void quit() = 0;
    // True while a capture runs: device changes and quit are refused then.
    virtual bool isCapturing() = 0;

    // Clip bin.
    virtual bool hasBin() = 0;
    virtual QStringList binItems() = 0;
    virtual void addBinFiles(const QStringList &paths) = 0;
    virtual bool isBinVisible() = 0;
    virtual void setBinVisible(bool visible) = 0;

    // Viewer. Modes: 0 capture, 1 playback, 2 edit to tape.
    virtual bool hasViewer() = 0;
    virtual int viewerMode() = 0;
    // As the main window's mode handling does it for a chosen mode.
    virtual void setViewerMode(int mode) = 0;
    // Sets the main window's mode segment control, whose change switches
    // the viewer.
    virtual void setModeSegment(int segment) = 0;
    virtual bool viewerSettingsVisible() = 0;
    virtual void setViewerSettingsVisible(bool visible) = 0;
    // Loads the clip as the viewer's loadFile does; empty when loaded, else
    // why not.
    virtual QString loadFile(const QString &path) = 0;
    virtual QString loadedFile() = 0;
    // The clip the playback engine holds (what goes out), empty for none.
    virtual QString engineClipPath() = 0;
    virtual int mediaFrameCount() = 0;
    // The loaded clip's frame numbers (first and count) and marks; false
    // when the mode has no clip.
    struct ClipRange {
        int64_t first = 0;
        int64_t count = 0;
        int64_t markIn = 0;
        int64_t markOut = 0;
    };
    virtual bool clipRange(ClipRange *range) = 0;
    // The frame the transport's timeline shows.
    virtual int currentFrame() = 0;
    // A tape deck is under control (goto commands cue the tape).
    virtual bool deckControlled() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void gotoFrame(int frame) = 0;
    virtual void gotoInPoint() = 0;
    virtual void gotoOutPoint() = 0;
    virtual void crashRecord() = 0;
    // The device offers an input to capture (capture mode can be chosen).
    virtual bool canCapture() = 0;
    // Why a capture cannot start now (the device does not answer, the
    // capture folder cannot hold a second of it); empty when it can.
    virtual QString captureRefusal() { return QString(); }
    struct CaptureStatus {
        // The engine takes frames, or a stopped take is still finishing.
        bool recording = false;
        QString file;            // the file of the capture running or last stopped
        QString error;           // why the last capture stopped on its own
        // Stopped, its last frames still being written and its file closed.
        bool finishing = false;
        // Ended by the engine on its own (a failed write, a change of input)
        // and not stopped by the viewer yet: still recording, its file not
        // closed; `error` says why.
        bool endedOnItsOwn = false;
    };
    virtual CaptureStatus captureStatus() = 0;
    // While a stopped capture finishes (see CaptureStatus::finishing):
    // `ending` runs on the GUI thread just before the viewer ends the stop
    // (the clip loaded or logged, a failure said), `ended` right after it.
    // False, and neither runs, when no capture is finishing.
    virtual bool whenTakeFinished(std::function<void()> ending, std::function<void()> ended)
    {
        (void)ending;
        (void)ended;
        return false;
    }
    // Hands a capture setting to the capture setup; empty when it took it,
    // else why not.
    virtual QString scriptSetUserParam(const QString &key, const QVariant &value) = 0;
    // The capture setup's file name field.
    virtual QString captureFileName() = 0;
    // The capture folder (the capture-path preference).
    virtual QString captureFolder() = 0;
    // Frames lost by the running capture, or by the last one when none runs:
    // their count and the time code of the first (empty when none was
    // lost). False when the viewer has no capture engine.
    virtual bool captureDrops(qint64 *dropped, QString *firstLostTimeCode)
    {
        (void)dropped;
        (void)firstLostTimeCode;
        return false;
    }
};
