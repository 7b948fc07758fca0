// The edit engine: drives a tape deck (link 1, a deck-protocol module) and a
// media engine (link 2) together, one edit-list line after another, for
// capture from tape, print to tape, edit to tape and the timed capture.
//
// Every edit runs on a work thread of its own: Open starts it and returns at
// once, the thread waits for the start command, and the next Open joins the
// finished thread before starting a fresh one. Close stops the edit, cancels
// a pending operator question and joins the thread, so no thread outlives
// the engine. The engine never talks to the user interface itself: operator
// questions go to a prompt handler the caller installs (a Qt caller queues
// them to its GUI thread and answers through AnswerPrompt), and progress is
// reported through the edit status record and the caller's callback.
#pragma once

#include "base/common/ZAVTimeCode.h"
#include "base/system/ZAVTimeLog.h"
#include "ingestdesk/engines/TapeCrossing.h"
#include "ingestdesk/engines/TapeGate.h"
#include "media/core/RynLib.h"
#include "media/core/RynDataEdl.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/core/data/RynDataMedia.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class EngineEdit : public RynLib {
public:
    // The caller's callback: (code, context) -> next line or -1.
    using Callback = int64_t (*)(int64_t code, int64_t context);
    // Asked on the work thread; must hand the question on and return at once.
    // The answer (RynMessageBox::kAnswerOk / kAnswerCancel) comes back
    // through AnswerPrompt with the same ticket.
    using PromptHandler = std::function<void(uint64_t ticket, const std::string& caption, const std::string& text)>;

    enum ControlType { kUndefined = 0, kPrintToTape = 1, kInsertEdit = 2, kExtractFromTape = 3, kCaptureFromTape = 4,
                       kCaptureFromDeck = 5 };
    enum State : uint32_t {
        kStateUndefined = 0, kStateIdle = 1, kStateBeginEdit = 2, kStateBeginRecording = 3, kStateRecording = 4,
        kStateWaitPreroll = 5, kStateCancel = 6, kStateGoToPreroll = 7, kStateSearchPreroll = 8,
        kStatePrerolling = 9, kStateRecordingOn = 10, kStateBeginCapture = 11, kStateCapturing = 12,
        kStateFinished = 13, kStateCapturingOn = 14, kStateError = 15, kStateDroppedFrame = 16,
    };
    // Notify codes.
    enum Notice { kNoticeFinished = 0, kNoticeFirstLine = 1, kNoticeLineDone = 2, kNoticeCancelled = 3,
                  kNoticeFailed = 4 };

    // The start command's key 11 carries 32 bits, too few for a function
    // address, so callers register their callback once and pass its key.
    static uint32_t RegisterCallback(Callback callback);

    // Per-line run record, handed to every run step.
    struct RunRecord {
        // The deck's position readings while it prerolls into the in point.
        TapeCrossing samples;
        uint8_t done = 0;
        RynDataEdit edit;
        int64_t now = 0;
        int64_t deadline = 0;
        ZAVTimeCode in, out, duration;
        uint8_t dropFrame = 0;
        // The deck stopped answering during the line.
        bool connectionFailed = false;
        // The line could not be done (for example the deck never found the
        // preroll point): the edit ends as failed, not "Finished".
        bool lineFailed = false;
        // The line ended as it should (texts "Finished" or "Stop").
        bool reportedFinished = false;
        // Why the deck was not ready for the line (its own status text).
        std::string notReady;
        // The line's time-code texts: counted again at the tape's own
        // drop-frame flag once the deck has told it.
        std::string inText, outText, durationText;
        // Frames of one day at the line's counting (time codes wrap there)
        // and the frames from the in to the out point, both included.
        uint32_t day = 0;
        uint32_t length = 0;
        // The tape as the line watches it roll: the latest position read,
        // by when the reading that last saw it move on had ended (in
        // microseconds of the deck readings' clock), steps since the deck's
        // status was polled.
        uint32_t lastPosition = 0;
        int64_t lastMoveUs = 0;
        bool moved = false;
        int statusSteps = 0;
        // Pictures of a capture from tape reach the clip through this gate.
        std::shared_ptr<TapeGate> gate;
    };

    EngineEdit();
    ~EngineEdit() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    void SetPromptHandler(PromptHandler handler);
    // Answers the question with this ticket; stale tickets are ignored.
    void AnswerPrompt(uint64_t ticket, int answer);

    uint32_t GetState() const { return m_state.load(); }
    // True while a work thread runs an edit or waits for its start command.
    bool IsBusy() const { return m_busy.load(); }

    // Clip path of an edit-list line: empty when the name cannot be used.
    // Names of files to be written are confined to the capture folder.
    virtual RynPath BuildClipPath(RynDataEdl* edl, int line, RynDataEdit* edit);

protected:
    virtual void workLoop();
    virtual int64_t Notify(int64_t code);
    virtual int SetState(uint32_t state);
    virtual int CaptureFromDeckStep(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run);
    virtual int RunCaptureEdit(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run);
    virtual int RunPlayEdit(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run);
    virtual int RunEditToTape(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run);
    virtual void SetStatus(int kind, const RynPath& text, int64_t value);
    virtual void ReportStatus(int kind, const char* text, int64_t value);
    virtual void ReportConnectionFailure(int line, RunRecord* run);
    virtual int BeginEdit(int line, RynLib* deck, RunRecord* run);
    virtual int SeekTo(int line, RynLib* deck, RunRecord* run);
    virtual int SeekCheck(int line, RynLib* deck, RunRecord* run, int play);
    virtual int Preroll(int line, RynLib* deck, RynLib* engine, RunRecord* run, int record);
    virtual void LogState(int type, uint32_t state, const char* text);

private:
    int RunStep(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run);
    // Sleeps up to ms; false when the engine is closing.
    bool Pause(int ms);
    // Asks the operator; OK (true) or anything else.
    bool Ask(const char* caption, const std::string& text);
    // Deck status: 0 ready (text "Ok"), else the reason in text.
    int DeckStatus(RynLib* deck, std::string* text);
    // Reads the deck's position at the rate; false when the deck did not
    // answer. `reading` also gets when the exchange began and by when it had
    // ended (the deck read its position in between), in microseconds.
    bool DeckPosition(RynLib* deck, const ZAVTimeBase& rate, uint32_t* position,
                      TapeCrossing::Reading* reading = nullptr);
    // Sends a command with optional key/value pairs; the receiver's answer.
    static int Command(RynLib* to, int64_t command, std::initializer_list<std::pair<int, int64_t>> keys = {});
    static int64_t NowMs();
    uint32_t PrerollTarget(const RunRecord& run) const;
    // Counts the line's in and out points and duration from its texts at the
    // record's drop-frame flag: the day, the length, an out point moved to
    // the duration's last frame, and the line edit's keys 15 to 17.
    void SetLineTimes(RunRecord* run, const ZAVTimeBase& rate) const;
    // Takes the drop-frame flag the deck counts the tape with (29.97 only),
    // counting the line again when it differs from the line's texts.
    void FollowTapeCounting(RynLib* deck, RunRecord* run);
    // Frames from `from` forward to `to` on a clock of `day` frames, within
    // half a day either way (negative: `to` lies before `from`).
    static int64_t Ahead(uint32_t from, uint32_t to, uint32_t day);
    // The deck's status polled now: 0 and an empty text while the tape
    // plays (or, with `moving` false, could), else why not. -1 when the
    // deck's protocol gives no answer.
    int TapeTrouble(RynLib* deck, bool moving, std::string* why);
    // Watches the rolling tape after a position reading: feeds the gate,
    // polls the deck's status now and then and notices a tape that the
    // deck's readings show standing for `stallMs` (`strict`: the tape must
    // play from the start; otherwise once it has begun to). Rolling on; done
    // (it stopped, but only once it had reached the out point); or left (the
    // line has been ended with the reason).
    enum TapeWatch { kTapeLeft = -1, kTapeRolling = 0, kTapeDone = 1 };
    int WatchTape(int line, RynLib* deck, RynLib* engine, RunRecord* run, const TapeCrossing::Reading& reading,
                  bool strict, int64_t stallMs);
    // Ends the line because the tape left it: the gate lets through the
    // frames up to where the tape stands and closes, the engine stops, and
    // the line's texts say why.
    void TapeLeft(int line, RynLib* deck, RynLib* engine, RunRecord* run, const std::string& why);
    // Stops a capture from tape's engine, the gate closed first.
    void StopCapture(RynLib* engine, RunRecord* run);
    std::string TimecodeText(uint32_t frames, const ZAVTimeBase& rate, bool drop) const;
    void StopThread();
    void MarkEngineEditDriven(RynLib* engine);

    ZAVTimeLog m_timeLog;
    RynDataEdit m_edit;
    RynDataEditStatus m_status;
    RynDataEdl m_edl;
    RynDataMedia m_media;
    RynDataClip m_clipSettings;
    std::thread m_thread;
    std::mutex m_dataLock;
    std::mutex m_stateLock;
    std::atomic<uint32_t> m_state{0};
    // A stop (written or from Close) holds until the line has ended, so a
    // step that was running when it came cannot move the state on again.
    bool m_stopRequested = false;
    // Only a start command (not a stop or cancel) begins the edit.
    std::atomic<bool> m_started{false};
    uint32_t m_lastSeek = 0;
    int32_t m_seekRepeat = 0;
    std::atomic<int64_t> m_callback{0};
    std::atomic<int64_t> m_context{0};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_closing{false};

    // Waits (pauses and operator questions) wake on Close.
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    PromptHandler m_prompt;
    uint64_t m_promptTicket = 0;
    bool m_promptPending = false;
    int m_promptAnswer = 0;
};
