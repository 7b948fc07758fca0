// The viewer's transport bar: loop, marks, go-to, shuttle, step, play/pause,
// log clip, tape record and record above a timeline or, for modes without
// one, a deck shuttle. It never talks to an engine or deck directly: every
// command is a record written to the viewer state, which routes it.
// Recording, deck capture, edit to tape and clip logging live in
// UvoTransportRecording.cpp and UvoTransportLogging.cpp.
#pragma once

#include "ingestdesk/engines/UvoEditInfo.h"

#include <QFrame>
#include <QIcon>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>

class QStackedLayout;
class QTimer;
class UvoFrameSlider;
class UvoShuttleControl;
class UvoViewerState;
class ZavPushButton;
class RynDataMedia;
struct UvoCaptureSettings;

class UvoTransport : public QFrame
{
    Q_OBJECT

public:
    UvoTransport(QWidget *parent, UvoViewerState *viewerState);
    ~UvoTransport() override;

    int currentFrame() const;
    int outPoint() const;
    bool isPlaying() const;
    bool isLoopActive() const;
    void showFrame(int frame, bool exact);
    void applyModeControls(int mode);
    void pushFrameworkSettings();
    void saveFramePosition();
    int64_t deckOffsetIfOnline() const;
    void loadLoopSetting();
    void saveLoopSetting();
    // Also called by the viewer when a capture ends.
    void fillLoggedClipInfo(QVariantMap &map);

    // The record button's blink counter, shared by every transport.
    static int32_t blinkCounter() { return s_blinkCounter; }

signals:
    void changedInPointTo(int frame);
    void changedOutPointTo(int frame);
    void requestStop(QString reason);
    void captureStarted();
    void captureStopped();
    void setEditInfo(UvoEditInfo info);
    // Connected directly: the receiver fills the info before emit returns.
    void getEditInfo(UvoEditInfo &info);
    void newLoggedClip(QVariantMap map);

public slots:
    void loop(bool forceValue = false, bool value = false);
    void back();
    void stepBack();
    void playPause();
    void play();
    void pause();
    void stepForward();
    void forward();
    void updateTransportBasedOnDeckMode(int viewerMode, bool deckOn, bool vtrOnline);
    void gotoFrame(int frame);
    void stepFrame(int deltaFrame);
    void gotoInPoint();
    void gotoOutPoint();
    // Moves to the mark (the clip's, or the tape's when a deck is under
    // control) whoever calls; gotoInPoint from code without Shift only
    // reports the mark.
    void cueToInPoint();
    void cueToOutPoint();
    void clearInPoint();
    void clearOutPoint();
    void clearInOutPoint();
    void markInPoint();
    void markOutPoint();
    void updateEditInfo(UvoEditInfo info);
    void crashRecord();
    void setDeckOffset(int64_t offset);

public:
    // Why a capture cannot start now, empty when it can: the device no
    // longer answers (a board removed), or the capture folder cannot hold
    // one second of what the capture writes (a full disk, or a file-size
    // limit below it). A record refused for it starts nothing and makes no
    // file.
    QString captureRefusal();

private slots:
    void frameShuttleChangedInPoint(int frame, bool mouseDrag = false);
    void frameShuttleChangedOutPoint(int frame, bool mouseDrag = false);
    void startScrub();
    void endScrub();
    void deckShuttleChangedSpeed(float speed);
    void timerTick();
    void controlRecord();
    void record(int type);
    void recordCaptureMode(UvoCaptureSettings &settings);
    void recordCaptureFromDeckMode(UvoCaptureSettings &settings);
    void outputToTape();
    void frameGrab();
    void logClip();
    int64_t captureCallback(int64_t msg);
    int64_t editCallback(int64_t msg);

private:
    // Handed to the edit engine (through its callback registry); called on
    // its work thread with the transport as refcon.
    static int64_t captureCallbackStatic(int64_t msg, int64_t refcon);
    static int64_t editCallbackStatic(int64_t msg, int64_t refcon);
    // The edit engine's registry keys of the two callbacks.
    static uint32_t captureCallbackKey();
    static uint32_t editCallbackKey();

    void buildUi();
    ZavPushButton *makeButton(const char *objectName, const char *tipKey, const char *tipText);
    void writeCommand(int64_t command, int64_t key2 = 0, bool withKey2 = false);
    void resetDroppedFrames();
    void shuttle(int direction);
    void gotoMark(bool inPoint);
    void cueToMark(bool inPoint);
    void sendEditInfo(int32_t kind, int64_t value, int64_t secondValue, bool transient = false);
    void applyFlagsToButtons(int mode);
    bool shiftHeld() const;
    bool overwriteConfirmed(const QString &path);
    // Width and height a capture with these settings writes; for a codec also
    // the device's scale type (set on the viewer state) and media key 8.
    void pictureSize(const UvoCaptureSettings &settings, uint32_t videoFourcc, RynDataMedia *media,
                     int64_t *width, int64_t *height);
    void chooseCapturePath();
    void registerLive(bool live);
    void returnToEditToTapeMode();

    UvoViewerState *m_viewerState;
    QStackedLayout *m_pages = nullptr;
    UvoFrameSlider *m_timeline = nullptr;
    UvoShuttleControl *m_shuttle = nullptr;
    ZavPushButton *m_loopButton = nullptr;
    ZavPushButton *m_setInButton = nullptr;
    ZavPushButton *m_setOutButton = nullptr;
    ZavPushButton *m_gotoInButton = nullptr;
    ZavPushButton *m_backwardButton = nullptr;
    ZavPushButton *m_stepBackwardButton = nullptr;
    ZavPushButton *m_playPauseButton = nullptr;
    ZavPushButton *m_stepForwardButton = nullptr;
    ZavPushButton *m_forwardButton = nullptr;
    ZavPushButton *m_gotoOutButton = nullptr;
    ZavPushButton *m_tapeRecordButton = nullptr;
    ZavPushButton *m_recordButton = nullptr;
    ZavPushButton *m_logClipButton = nullptr;
    bool m_wasPlayingWhenScrubBegan = false;
    int32_t m_speedBeforeScrub = 100;
    QIcon m_recordIcon;
    QIcon m_recordBlinkIcon;
    // Written by the deck-status poller's thread, read on the GUI thread.
    std::atomic<int64_t> m_deckOffset{-1};
    QTimer *m_tickTimer = nullptr;

    static int32_t s_blinkCounter;

    friend class UvoTransportTestAccess;
};
