// An external-control channel whatever its protocol: its settings, its serial
// port (a COM port or the caller's serial callbacks), the channel lock, the
// status channel, the status thread with its pending-job list, and the
// optional outside command entry point used by transfers.
//
// Shared state: the status record, the job list and the cached deck state
// are touched only under the channel lock; the thread's flags are atomics.
// The status thread never sleeps while it holds the lock.
#pragma once

#include "deckcontrol/CDSyncChannel.h"
#include "deckcontrol/Mivok.h"
#include "deckcontrol/hbwBaseClass/CHBWSettings.h"
#include "deckcontrol/kqOSLock.h"
#include "deckcontrol/kqTypes.h"

#include <atomic>
#include <cstdint>

typedef int32_t (*hbwAttachCallback)(void* user);
typedef int32_t (*hbwReleaseCallback)(void* user);
typedef int32_t (*hbwPurgeCallback)(void* user, int32_t receive, int32_t transmit);
typedef int32_t (*hbwReadCallback)(void* user, void* buffer, uint32_t count, uint32_t* done);
typedef int32_t (*hbwWriteCallback)(void* user, const void* buffer, uint32_t count, uint32_t* done);
// The outside command entry point: (channel number, record) -> result.
typedef int32_t (*hbwCmdFunction)(int32_t channel, Mivok* record);

// One step of deferred work of the status thread.
struct ExtJob {
    int32_t state;
    int32_t other;
    int32_t lead;
    int32_t speed;
    int32_t start;
    int32_t end;
    int32_t counter;
    ExtJob* next;
};

enum : int32_t { kExtJobCount = 7 };

// Job states: a command queues a job with its type, and the status thread
// moves it through the states; kJobDone ends it (and makes the next job of
// the chain current).
enum ExtJobState : int32_t {
    kJobDone = 0,
    kJobWaitStopped = 1,        // wait until the deck no longer plays...
    kJobWaitStoppedSettle = 2,  // ...and still does not after a while
    kJobReachStart = 3,         // cue (or seek internally) to the start frame
    kJobSeekApproach = 4,       // internal seek: wind or shuttle from afar
    kJobSeekNear = 5,           // within 100 frames: twice play speed
    kJobSeekClose = 6,          // within 60 frames: play speed
    kJobSeekSlow = 7,           // within 30 frames: half play speed
    kJobSeekFine = 8,           // within 15 frames: a fifth of play speed
    kJobSeekLand = 9,           // within 5 frames: creep onto the frame
    kJobSeekOnTarget = 10,      // halt on the frame, or creep back to it
    kJobPlay = 11,              // play at normal speed...
    kJobPlayUntilStart = 12,    // ...until the start frame is passed
    kJobPlayToEnd = 13,         // play at normal speed...
    kJobStopAtEnd = 14,         // ...and halt on the end frame
    kJobRecordFromIn = 15,      // queued by a record from an in point
    kJobRecordToOut = 17,       // queued by a record to an out point
    kJobNoActionLast = 21,      // 15 to 21 finish at once
    kJobBookkeepingA = 22,      // 22 -> 23 -> 24 -> done
    kJobBookkeepingAEnd = 24,
    kJobBookkeepingB = 25,      // 25 -> 26 -> 27 -> done
    kJobBookkeepingBEnd = 27,
    kJobEditStart = 28,         // start the deck's own edit (or preview)
    kJobEditStartPlay = 29,     // play for an edit timed by the thread
    kJobEditOn = 30,            // EDIT ON at the start frame less the lead
    kJobEditOff = 31,           // EDIT OFF at the end frame plus the lead
    kJobStopAfterEnd = 32,      // stop 7 frames after the end frame
    kJobTransferRecordStart = 33,
    kJobTransferEnd = 34,
    kJobTransferPlayStart = 35,
    kJobFinish = 36,
    kJobPlayAtTime = 37,        // Play (speed, start, end) at a clock time
    kJobRecordAtTime = 38,      // Record (start, end) at a clock time
    kJobResumePlay = 39,        // play again when the deck drifts off
    kJobPrerollCue = 40,        // cue to the preroll point...
    kJobPrerollWait = 41,       // ...and wait while the deck gets there
    kJobClearPreset = 42,       // clear the edit preset once the deck halts
};

class CExt : public CHBWSettings {
public:
    explicit CExt(const char* key);
    ~CExt() override;

    virtual int32_t Open(int32_t channel);
    virtual int32_t Close();
    virtual int32_t ProcessCommand(Mivok* record);
    virtual int32_t SetCallbacks(void* user, hbwAttachCallback attach, hbwReleaseCallback release,
                                 hbwPurgeCallback purge, hbwReadCallback read, hbwWriteCallback write);
    virtual int32_t ReopenPort(int32_t port, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);
    virtual int32_t Reserved0() { return 0; }
    // Deck operations (results: 0 success, 1 refused or no answer, -1 line down).
    virtual int32_t ReadTimecodeOfKind(int32_t kind);
    virtual int32_t StatusCopy(Mivok* record);
    virtual int32_t ClipNameRequest(char* buffer, int32_t first);
    virtual int32_t ClipLoad(const char* name, int32_t in, int32_t out, int32_t unused);
    virtual int32_t Play(int32_t speed, int32_t from, int32_t to) = 0;
    virtual int32_t DeferredSet(int32_t unused, int32_t in, int32_t out, const char* name);
    virtual int32_t Cue(int32_t frame) = 0;
    virtual int32_t Stop(int32_t frame) = 0;
    virtual int32_t RecordSetup(const char* name, int32_t in, int32_t out);
    virtual int32_t Record(int32_t in, int32_t out) = 0;
    virtual int32_t Edit(int32_t in, int32_t out, int32_t preview) = 0;
    virtual int32_t PrerollCue(int32_t preroll);
    virtual int32_t EditPreset(int32_t video, int32_t audio, int32_t info);
    virtual int32_t ReservedMinus1() { return -1; }
    virtual int32_t EditOn();
    virtual int32_t EditOff();
    virtual int32_t UpdateStatus() = 0;
    virtual int32_t ReadTimecode(int32_t* halfInterval) = 0;
    virtual uint32_t vExtThread();
    virtual void ReservedEmpty() {}

    // Port-mask query and port change (value 1016).
    int32_t GetValue1016(int32_t* mask) override;
    int32_t SetValue1016(int32_t port) override;

    // Port operations: nothing is done while the channel is not connected.
    int32_t PortRead(void* buffer, uint32_t count, uint32_t* done);
    int32_t PortWrite(const void* buffer, uint32_t count, uint32_t* done);
    int32_t PortPurge(int32_t receive, int32_t transmit);

    // For callers and tests: a consistent copy of the status record, and
    // whether a job chain is pending.
    void SnapshotStatus(Mivok* out);
    bool JobPending();
    // The state of job record i (tests).
    int32_t JobState(int32_t i);
    bool ThreadRunning();
    kqHandle PortHandle() const { return mPortHandle; }
    // The parity the port is set up with: 0 none, 2 even, any other odd.
    int32_t LineParity() const { return mParity == 0 ? 0 : mParity == 2 ? 2 : 1; }
    int32_t ChannelNumber() const { return mChannel; }
    const char* Key() const { return mKey; }

    // Runs one pass of the status thread's loop on the caller's thread
    // (without the thread's own waits); answers the wait it asked for.
    uint32_t ThreadPass();

protected:
    // Opens the port from the channel's settings; false on failure.
    bool openPort();
    void closePort();
    // Cancels the job list; true when one was pending.
    bool cancelJobs();
    // Fills `count` jobs from `jobs` and hangs them on the job pointer.
    void queueJobs(const ExtJob* jobs, int32_t count);
    // One step of the first job; answers the wait in ms.
    virtual uint32_t jobStep(ExtJob* job);
    // The plug-in build's own polling before each step: 0 goes on to the
    // step, any other value is a wait that ends the pass.
    virtual uint32_t threadPoll() { return 0; }
    virtual bool quietWhenUnconnected() { return false; }
    uint32_t seekStep(ExtJob* job);
    uint32_t cueStep(ExtJob* job);
    uint32_t seekStartStep(ExtJob* job);
    uint32_t seekApproachStep(ExtJob* job);
    uint32_t editSwitchStep(ExtJob* job);
    uint32_t transferStep(ExtJob* job);
    void stopThread();
    void readSetting(const char* name, int32_t* value, bool store);
    double frameMs() const { return mFrameUs / 1000.0; }
    // The status record (caller holds the lock).
    Mivok* status() { return mStatus ? mStatus->Record() : &mSpareStatus; }
    int32_t callOther(int32_t other, Mivok* record);
    void defaultRecord(Mivok* record);

    static uint32_t threadEntry(void* self);

public:
    kqCriticalSection mLock;
    char mKey[263];
    std::atomic<int32_t> mChannel;
    int32_t mPort;
    int32_t mBaud;
    int32_t mDataBits;
    int32_t mParity;
    int32_t mStopBits;
    int32_t mEditOnLead;
    int32_t mEditOffLead;
    int32_t mPlayDelay;
    int32_t mPreroll;
    int32_t mPostroll;
    int32_t mEditPhaseInMs;
    int32_t mEditPhaseInFrames;
    int32_t mEditPhaseOutMs;
    int32_t mEditPhaseOutFrames;
    int32_t mPhase;
    std::atomic<int32_t> mCanSeek;
    int32_t mIgnoreVtrSeek;
    int32_t mSlowNetwork;
    int32_t mMaxGetModeMs;
    int32_t mMaxGetTimeMs;
    int32_t mForceTcType;
    int32_t mAllowTcTypeChange;
    int32_t mPortRecord;
    int32_t mPortPlay;
    int32_t mPortCurrent;
    int32_t mVideoTracks;
    int32_t mAudioTracks;
    int32_t mInfoTracks;
    int32_t mTcType;
    int32_t mTcSource;
    int32_t mEditMode;
    int32_t mDisableAutoEdit;
    int32_t mEditFrames;
    int32_t mUseVtrEditPreset;
    int32_t mMaxLineErrors;
    int32_t mDebug;

protected:
    kqHandle mPortHandle;
    std::atomic<bool> mConnected;
    bool mNetworkDriver;
    void* mUser;
    hbwAttachCallback mAttach;
    hbwReleaseCallback mRelease;
    hbwPurgeCallback mPurge;
    hbwReadCallback mRead;
    hbwWriteCallback mWrite;
    CDSyncChannel* mStatus;
    Mivok mSpareStatus;
    kqHandle mThread;
    int32_t mThreadPriority;
    std::atomic<bool> mRun;
    void* mLibrary;
    hbwCmdFunction mCmd;
    ExtJob mJobs[kExtJobCount];
    ExtJob* mJob;
    bool mWatch;
    int32_t mFrameUs;
    uint64_t mConstructedMs;
    std::atomic<uint64_t> mLastCommandMs;
    uint64_t mLastTypeCheckMs;
    Mivok mThreadRecord;
};
