// The one module between a viewer's user interface and the media engines.
// The user interface hands it data objects (Query, Set, Read, Write); it
// answers some itself and routes the rest to the device node, clip, engine,
// edit engine or deck protocol it owns, and rebuilds those when the mode,
// the deck flag, the clip path or the device changes. It also carries the
// per-mode clip positions and the plain fields the viewer's widgets share.
//
// Threads: Query, Set, Read and Write run under the state lock (the GUI
// thread and the deck-status poller both call them). The plain fields are
// the GUI thread's, except the deck flags the poller reads, which are
// atomics. The edit engine's operator questions are queued to the thread
// that built the viewer state and answered from there.
//
// A take's end: the frames still in the capture pool (up to a second of
// them, far longer to write under a slow disk) are written and the file
// closed either at once (a stop written as command 12) or on a thread of the
// state's own (stopCaptureInBackground), so that the GUI thread need not
// wait for a disk. Close, and the end of the process while the state lives
// (UvoTeardown), end a running take the same way before anything is closed.
#pragma once

#include "base/system/ZAVLock.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/UvoEditInfo.h"
#include "ingestdesk/engines/state/UvoTeardown.h"
#include "media/core/RynLib.h"
#include "media/core/ZAVAudioBase.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataMedia.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class EngineEdit;
class RynClip;
class RynControl;
class RynDevice;
class RynIoVrdSerial;
class RynPack;

class UvoViewerState : public RynLib {
public:
    // Per-mode state: transport flags, marks, the clip and where each clip
    // of this mode was left.
    struct ModeSlot {
        uint8_t transportFlags[26] = {};
        int64_t markIn = 0;
        int64_t markOut = 0;
        int64_t mediaIn = 0;
        int64_t mediaOut = 0;
        uint32_t videoFourcc = 0;
        uint8_t dropFrame = 0;
        ZAVTimeBase timeBase;
        QString path;
        QHash<QString, QHash<QString, int>> perClip;
    };
    enum Mode { kCapture = 0, kPlayback = 1, kEditToTape = 2 };
    static constexpr int kModeCount = 3;
    static constexpr int64_t kDefaultMediaOut = 5184000;
    // What a start command answers while the last take is still being finished.
    static constexpr int kTakeStillFinishing = 16;

    // Answers an operator question on the GUI thread: (caption, text) ->
    // RynMessageBox answer. Without one the program's message box handler
    // is used.
    using PromptHandler = std::function<int(const std::string& caption, const std::string& text)>;

    // The canvas node is not owned. Build on the GUI thread.
    explicit UvoViewerState(RynLib* canvas);
    ~UvoViewerState() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    int mode() const { return m_mode; }
    RynDevice* device() const { return m_device; }
    RynDevice* deviceIfReady() const;
    QString currentClipPath() const;
    bool hasCurrentClip() const;
    void editInfoForMode(int mode, UvoEditInfo* info) const;
    void storeEditInfo(int mode, const UvoEditInfo& info);
    int setClipPath(const QString& path);
    int setDeviceIndex(int index);
    int setMode(int mode);
    int reapplyMode();
    // Stops the running capture as a stop command does (every frame read
    // before this call is written, then the file is closed), but without
    // waiting for it: the writing and the close go on on a thread of their
    // own, and `done` runs on the thread that built the state with what the
    // stop command would have answered (0, or why the file could not be
    // finished). The take's clip leaves the state at once, so the engine
    // previews on and the next take gets a clip of its own; its start is
    // refused (kTakeStillFinishing) until `done`. False, and nothing done,
    // when no capture of this kind runs (no capture engine, no clip, a
    // deck-controlled capture, or a take already finishing).
    bool stopCaptureInBackground(std::function<void(int result)> done);
    // From stopCaptureInBackground until its `done` has run.
    bool finishingTake() const;
    // Waits for a take finishing in the background, then runs its `done` at
    // once (not later from the event loop): for what must follow a complete
    // stop (a new mode, another device). Nothing without such a take.
    void finishTakeNow();
    void stepShuttleSpeed(int direction);
    int64_t shuttleSpeed() const;
    QString speedText() const;

    const ModeSlot& modeSlot(int mode) const { return m_slots[clampMode(mode)]; }
    ModeSlot& modeSlot(int mode) { return m_slots[clampMode(mode)]; }
    // Frames per second of the current mode's clip, for other threads.
    int currentModeRate() const { return m_modeRate.load(); }
    bool captureAvailable() const { return m_captureAvailable; }
    bool playbackAvailable() const { return m_playbackAvailable; }
    bool editToTapeAvailable() const { return m_editToTapeAvailable; }
    ZAVAudioBase deviceAudioFormat() const { return m_deviceAudio; }
    void setPromptHandler(PromptHandler handler) { m_promptHandler = std::move(handler); }
    // True while an engine or edit thread of this viewer may still use a clip.
    EngineEdit* editEngine() const { return m_editEngine; }
    RynLib* engine() const { return m_engine; }
    // How many capture or playback engines this state has built so far.
    int enginesBuilt() const { return m_enginesBuilt; }

    // Viewer context fields (GUI thread, except where atomic).
    int32_t deviceIndex = -1;
    int32_t shuttleSpeedValue = 0;
    int32_t playCommand = 7;
    int32_t engineState = 5;
    int32_t deckRateCode = 0;
    uint8_t deckDropFrame = 0;
    int32_t sliderValue = 0;
    int64_t droppedFrames = 0;
    int64_t formatChanged = 0;
    char timecodeTexts[4][15] = {"00:00:00:00", "00:00:00:00", "00:00:00:00", "00:00:00:00"};
    std::atomic<uint8_t> deckOn{0};
    std::atomic<uint8_t> vtrOnline{0};
    int32_t editToTapeOperation = 0;
    uint8_t editToTapeRunning = 0;
    uint8_t editToTapeVideoArm = 1;
    uint8_t editToTapePreview = 0;
    uint8_t editToTapeAudioArms[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

private:
    static int clampMode(int mode) { return mode < 0 || mode >= kModeCount ? 0 : mode; }
    void resetState();
    void updateModeRate();
    int setEngineData(RynData* data);
    int setDevice(RynData* data);
    int setFile(RynData* data);
    int routeQuery(RynData* data);
    int routeSet(RynData* data);
    int routeWrite(RynData* data);
    int forwardToDeck(RynData* data);
    int openClipForPath(const RynPath& path, int64_t kind);
    int openDevice();
    int rebuildEngine(int64_t kind, int64_t deck);
    int createEngine();
    // Builds, links and opens the edit engine (and the engine it drives).
    void startEditEngine();
    int openEngine();
    void linkEngine();
    void attachEngineLibs();
    int applyDeviceFormat();
    int closeClip();
    void destroyEngine();
    void detachAll();
    void closeEngineAndDevice();
    void releaseDeckNodes();
    void ensureEditEngine();
    void askOnGuiThread(uint64_t ticket, const std::string& caption, const std::string& text);
    // Waits for a take being finished in the background (under the state lock).
    void joinTakeFinisher();
    // A running capture's take ended as a stop ends it, before a close.
    void finishRunningTake();
    static bool closedCaptionPreference();

    ZAVAudioBase m_deviceAudio;
    ModeSlot m_slots[kModeCount];
    int m_mode = 0;
    EngineDataStavel m_engineData;
    RynDataDevice m_deviceRecord;
    RynLib* m_canvas;
    RynDevice* m_device = nullptr;
    RynLib* m_engine = nullptr;
    RynPack* m_pack = nullptr;
    RynClip* m_clip = nullptr;
    EngineEdit* m_editEngine = nullptr;
    RynIoVrdSerial* m_serial = nullptr;
    RynControl* m_protocol = nullptr;
    uint8_t m_autoOpen = 1;
    int m_enginesBuilt = 0;
    // The engine was closed to let go of a clip and opens again on use.
    bool m_engineNeedsOpen = false;
    uint8_t m_captureAvailable = 0;
    uint8_t m_playbackAvailable = 1;
    uint8_t m_editToTapeAvailable = 0;
    mutable ZAVLock m_stateLock;
    RynDataMedia m_media;

    std::atomic<int> m_modeRate{0};
    PromptHandler m_promptHandler;
    // Lives on the building thread: questions are queued to it.
    QObject m_guiContext;
    // Writes the last frames of a stopped take and closes its file
    // (stopCaptureInBackground); joined under the state lock.
    std::thread m_takeFinisher;
    // Its answer, on the building thread: what to call and with what.
    std::function<void(int)> m_takeDone;
    std::atomic<int> m_takeResult{0};
    // This state's place in the list of what the end of the process finishes.
    std::unique_ptr<UvoTeardown::Entry> m_teardown;
};
