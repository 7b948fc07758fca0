// The viewer window of ingestdesk: the video screen, transport, dashboard
// and mode settings around one viewer state (the only road to the engines),
// the deck-status poller on its own thread and a 100 ms tick. It switches
// modes, loads clips, routes edit-info changes between its widgets, the bin
// and the viewer state, and ends every stop in the user interface.
//
// Everything runs on the GUI thread except the deck poller, whose two
// signals are connected directly: the transport and the dashboard store
// what they get under their own locks and read it on their GUI-thread ticks.
// The lock order (viewer state, then the screen's window lock, then its
// canvas lock) is written down in UvoVideoScreen.h.
#pragma once

#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "ingestdesk/engines/state/UvoTeardown.h"
#include "ingestdesk/viewer/UvoModeSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QGroupBox;
class QSplitter;
class RynData;
class QThread;
class QTimer;
class UvoBrowser;
class UvoDashboard;
class UvoDeckStatus;
class UvoTransport;
class UvoVideoScreen;
class UvoViewerState;
class ZavSegmentControl;

class UvoViewer : public QWidget
{
    Q_OBJECT
public:
    // How a stop's message box is shown: (title, text). The default runs a
    // modal critical box with one OK button; tests script the answer.
    using MessageHandler = std::function<void(const QString &title, const QString &text)>;

    // pages: whether the mode settings build their hidden pages at once
    // (ShownFirst: the program's start, see UvoModeSettings::Pages).
    UvoViewer(QWidget *parent, Qt::WindowFlags flags, UvoBrowser *bin, ZavSegmentControl *modeSwitch,
              int deviceIndex, int mode, UvoModeSettings::Pages pages = UvoModeSettings::Pages::All);
    ~UvoViewer() override;

    // Operations of the application shell and its scripting words.
    int mode() const;
    void setMode(int mode);
    // Opens the clip at the path and shows it: in playback (switching there
    // from capture) or, in edit to tape, as that mode's clip. Empty when it
    // is loaded, else why not (only readable regular files are opened).
    QString loadFile(const QString &path);
    QString loadedFile() const;
    int mediaFrameCount() const;
    QString scriptSetUserParam(const QString &name, const QString &value);
    // Why the last capture stopped on its own (the text of its Capture Error
    // message), empty when it did not or a capture runs; and the file of the
    // capture running or last stopped.
    QString lastCaptureError() const { return m_lastCaptureError; }
    // A failed write the engine has reported (it then stands still), a
    // change or loss of the input or a device that failed, which the tick
    // has not acted on yet: the first words of the Capture Error the tick
    // will show, or empty. A status asked for in between must not see a
    // capture that ended for no reason.
    QString pendingCaptureError();
    // Why a capture cannot start now (the transport's record refuses it), or empty.
    QString captureRefusal();
    QString lastCaptureFile() const;
    void activateForBinClip();
    void releaseDevice(int index);
    void changeDeviceTo(int index);
    // For a viewer made without its device (index -1) so that the window
    // shows sooner: opens the device, unless it is already open (an
    // activated application takes its device back), and goes to `mode` where
    // the device offers it.
    void openStartDevice(int index, int mode);

    // Clips and their remembered positions.
    void loadClipPath(const QString &path);
    void saveClipOffset(const QString &path, int mode, int frame);
    int savedClipOffset(const QString &path, int mode, int defaultValue) const;
    void fillDeckValues(int mode, UvoEditInfo &info, bool withFrame);

    // Parts, for the shell and tests.
    UvoVideoScreen *screen() const { return m_screen; }
    UvoTransport *transport() const { return m_transport; }
    UvoDashboard *dashboard() const { return m_dashboard; }
    UvoModeSettings *modeSettings() const { return m_modeSettings; }
    UvoViewerState *viewerState() const { return m_viewerState; }
    QSplitter *splitter() const { return m_splitter; }
    QTimer *tickTimer() const { return m_tickTimer; }
    bool editPositionValid() const { return m_editPositionValid; }
    bool isKeyHeld(int key) const { return m_heldKeys.value(key, false); }
    void setMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }

    // A stopped capture whose last frames are still being written and whose
    // file is still being closed, off the GUI thread (a slow disk may take
    // seconds): the capture counts as running until then, and a stop or a
    // record meanwhile does nothing more.
    bool takeFinishing() const { return m_takeFinishing; }
    // While a take finishes: `ending` runs on the GUI thread just before the
    // stop's own end (the clip loaded or logged, a failure said), `ended`
    // right after it; either may be empty. False, and neither runs, when no
    // take is finishing.
    bool whenTakeFinished(std::function<void()> ending, std::function<void()> ended);

signals:
    void changedClipName(QString newClipName);
    void changedModeTargetClip(QString targetClipPath);
    void newLoggedClip(QVariantMap map);

public slots:
    void setPreviewRate(int rate);
    void enableCC(bool enable);
    void enableDesktopDisplay(bool enable);
    void enableDesktopDisplayCC(bool enable);
    void updateSplitterSize(QList<int> sizes);
    void setViewerSettingsVisible(bool value);
    bool viewerSettingsVisible() const;
    void play();
    void pause();
    void crashRecord();
    void gotoInPoint();
    void gotoOutPoint();
    void gotoFrame(int frame);
    void stop(QString reason);
    void itemRemovedFromBin(QString path);
    void changedEditInfo(UvoEditInfo info);
    void updateEditInfo(UvoEditInfo info);
    void loadEditInfo(UvoEditInfo &info);
    void handleLoggedClip(QVariantMap map);
    void setFocusToViewer();
    void captureStarted();
    void captureStopped();
    void timerTick();

protected:
    // The tick's reads and write-backs of the engine's status records
    // (framework status, edit status); tests script them.
    virtual int queryEngineStatus(RynData *status);
    virtual int setEngineStatus(RynData *status);

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildSplitter();
    void buildLayout(QGroupBox *picture);
    void connectParts();
    void enableModeSegments();
    void setFrameworkFlag(int key, int64_t value);
    void tellViews(const UvoEditInfo &info);
    void rememberClipBeingLeft(int mode, const UvoEditInfo &incoming);
    void changedEditInfoCapture(UvoEditInfo &e);
    void changedEditInfoPlayback(UvoEditInfo &e, const UvoEditInfo &info);
    void changedEditInfoEditToTape(UvoEditInfo &e, const UvoEditInfo &info);
    bool deckTimecodeWanted(int mode, bool flag) const;
    void runDeckTimeBaseQuery();
    void showStopMessage(const QString &title, const QString &text);
    // Tick steps.
    void tickEditToTapeWithDeck(bool deck);
    void tickPlayback(int mode, int64_t engineState);
    void tickOutputDroppedFrames();
    void tickCapture(bool deck);
    bool pendingWriteFailure(int64_t *failures, int64_t *result);
    void stopForWriteFailure(int64_t failures, int64_t result);
    // Stops; `then` runs once the stop is complete (at once, or when a take
    // finished in the background is closed).
    void stopNow(QString reason, std::function<void()> then = {});
    // What a stop does once the engine has stopped and the file is closed.
    void endStop(bool wasCapturing, bool deck, const QString &reason, const QString &clipFile, int stopped);
    // Waits for a take finishing in the background and ends its stop now:
    // before what must follow a complete stop (a new mode, another device).
    void completeTake();
    // The end of a take finished in the background.
    void takeFinished(bool deck, const QString &reason, const QString &clipFile, int stopped,
                      const std::function<void()> &then);
    void showStatusNotice();
    QString droppedFramesNotice(int64_t dropped);
    bool deviceResponding();
    void resetStatusKey(int key);
    void restoreScaledRaster();

    UvoBrowser *m_bin;
    ZavSegmentControl *m_modeSwitch;
    QSplitter *m_splitter = nullptr;
    UvoVideoScreen *m_screen = nullptr;
    UvoTransport *m_transport = nullptr;
    UvoDashboard *m_dashboard = nullptr;
    UvoDeckStatus *m_deckPoller = nullptr;
    UvoModeSettings *m_modeSettings = nullptr;
    bool m_editPositionValid = false;
    UvoViewerState *m_viewerState = nullptr;
    QHash<int, bool> m_heldKeys;
    QThread *m_pollerThread = nullptr;
    QTimer *m_tickTimer = nullptr;

    // The last status record the tick read, kept between its steps.
    int64_t m_statusDropped = 0;
    int64_t m_statusFormatChanges = 0;
    int64_t m_statusFramesWritten = 0;
    int64_t m_statusEngineState = 0;
    int64_t m_statusWriteFailures = 0;
    int64_t m_statusWriteResult = 0;
    // The capture's first lost frame: its time code and 0 (none), 1 (non
    // drop) or 2 (drop frame).
    int64_t m_statusFirstLost = 0;
    int64_t m_statusFirstLostFlags = 0;
    // The input's signal went away (with the format-change key), and the
    // result of device reads that kept failing (0: none).
    int64_t m_statusSignalLost = 0;
    int64_t m_statusDeviceFailure = 0;
    // Frames the playback engine could not read and showed black, since the
    // clip started playing; shown beside the dropped-frame notice.
    int64_t m_unreadableFrames = 0;
    MessageHandler m_messageHandler;
    bool m_inTick = false;   // the tick runs (its boxes wait until it has returned)
    QString m_lastCaptureError;
    QString m_lastCaptureFile;
    bool m_lastCaptureUnreadable = false;   // the last capture's file could not be finished
    bool m_takeFinishing = false;
    struct TakeWaiter {
        std::function<void()> ending;
        std::function<void()> ended;
    };
    QList<TakeWaiter> m_takeWaiters;
    // The deck poller's place in the list of what the end of the process
    // finishes (the viewer state has its own).
    std::unique_ptr<UvoTeardown::Entry> m_teardown;
};
