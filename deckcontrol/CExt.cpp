// Construction, opening and closing of an external-control channel, its
// port operations and the settings it reads and saves.
#include "deckcontrol/CExt.h"

#include "deckcontrol/hbwExt.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqOSLibrary.h"
#include "deckcontrol/kqOSSerial.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/kqStandardRate.h"
#include "deckcontrol/kqThread.h"

#include <cstdio>
#include <cstring>

namespace {

const uint32_t kCaution = 0x40000000u;
const uint32_t kWarning = 0x80000000u;

} // namespace

// The values set here are also the defaults of the settings: Open keeps them where the
// configuration has no entry and writes many of them back. No port is opened and no thread started
// yet.
CExt::CExt(const char* key)
    : mChannel(0), mPort(-1), mBaud(38400), mDataBits(8), mParity(1), mStopBits(1), mEditOnLead(4), mEditOffLead(4),
      mPlayDelay(4), mPreroll(150), mPostroll(60), mEditPhaseInMs(0), mEditPhaseInFrames(0), mEditPhaseOutMs(0),
      mEditPhaseOutFrames(0), mPhase(0), mCanSeek(1), mIgnoreVtrSeek(0), mSlowNetwork(0), mMaxGetModeMs(200),
      mMaxGetTimeMs(100), mForceTcType(0), mAllowTcTypeChange(0), mPortRecord(129), mPortPlay(1), mPortCurrent(1),
      mVideoTracks(1), mAudioTracks(15), mInfoTracks(0), mTcType(2), mTcSource(0), mEditMode(1),
      mDisableAutoEdit(0), mEditFrames(8), mUseVtrEditPreset(0), mMaxLineErrors(13), mDebug(0),
      mPortHandle(0), mConnected(false), mNetworkDriver(false), mUser(nullptr), mAttach(nullptr),
      mRelease(nullptr), mPurge(nullptr), mRead(nullptr), mWrite(nullptr), mStatus(nullptr), mThread(KQ_INVALID_HANDLE),
      mThreadPriority(0), mRun(false), mLibrary(nullptr), mCmd(nullptr), mJob(nullptr), mWatch(false), mFrameUs(0),
      mConstructedMs(kqGetTickMs()), mLastCommandMs(0), mLastTypeCheckMs(0)
{
    // A null key becomes an empty one, and a key longer than mKey is cut to fit.
    std::snprintf(mKey, sizeof mKey, "%s", key ? key : "");
    std::memset(&mSpareStatus, 0, sizeof mSpareStatus);
    std::memset(&mThreadRecord, 0, sizeof mThreadRecord);
    // Milliseconds to microseconds: a frame of 40 ms would give 40000.
    mFrameUs = static_cast<int32_t>(kqTcTypeFrameMs(static_cast<uint32_t>(mTcType)) * 1000.0);
    std::memset(mJobs, 0, sizeof mJobs);
    for (ExtJob& j : mJobs)
        j.start = j.end = -1;
    // The outside command library is optional and found only by absolute
    // path in the program's folder or the installation.
    mLibrary = kqOSLoadLibrary("hbw.dll");
    // mCmd stays null when the library or its function is not found, and callOther then answers 0.
    if (mLibrary)
        mCmd = reinterpret_cast<hbwCmdFunction>(kqOSGetProcAddress(mLibrary, "hbwCmd"));
    hbwExtPortScan(-1);
    hbwExtStorePorts();
    kqOSInitLock(&mLock);
}

// The thread has to end first, because it runs on this object and could still use the lock, the
// library or the status channel. Releasing the status channel also works if Open never ran, as
// null is accepted.
CExt::~CExt()
{
    stopThread();
    kqOSDeleteLock(&mLock);
    if (mLibrary)
        kqOSFreeLibrary(mLibrary);
    ReleaseStatusChannel(mStatus);
    mStatus = nullptr;
}

// Reads one setting into value, which holds the default on entry. If there is no entry the default
// stays, and with store set it is also written to the configuration. The last argument of
// kqConfigDword selects reading (0) or writing (1), and a result of 0 means success.
void CExt::readSetting(const char* name, int32_t* value, bool store)
{
    int32_t v = *value;
    if (kqConfigDword(KQ_CONFIG_PROCESS, mKey, name, &v, 0) == 0) {
        *value = v;
        return;
    }
    if (store) {
        // Loaded again because the failed read was given v to write to.
        v = *value;
        kqConfigDword(KQ_CONFIG_PROCESS, mKey, name, &v, 1);
    }
}

// Plain function for the thread call, which passes the object back as self.
uint32_t CExt::threadEntry(void* self)
{
    return static_cast<CExt*>(self)->vExtThread();
}

// A valid handle alone is not enough, since it stays valid after the thread has ended; the exit
// code tells the two apart.
bool CExt::ThreadRunning()
{
    if (mThread == KQ_INVALID_HANDLE)
        return false;
    uint32_t code = 0;
    kqThreadGetExitCode(mThread, &code, "HBWMain");
    return code == KQ_STILL_ACTIVE;
}

// Takes the status channel, makes sure the thread runs and then loads the settings. It can be
// called again: a running thread and a status channel already held are kept, and the settings are
// read anew. The port itself is not opened here.
int32_t CExt::Open(int32_t channel)
{
    // Channel 2 uses status channel 66. Above channel 191 the sum leaves the table and mStatus
    // stays null, so SnapshotStatus uses the spare record.
    if (!mStatus)
        mStatus = AcquireStatusChannel(channel + 64);
    if (!ThreadRunning()) {
        // The thread has ended by itself, so its old handle is closed before a new one replaces
        // it.
        if (mThread != KQ_INVALID_HANDLE) {
            kqOSCloseHandle(mThread, "HBWMain");
            mThread = KQ_INVALID_HANDLE;
        }
        // Must be set before the thread is created, since stopThread leaves it false.
        mRun = true;
        uint32_t id = 0;
        mThread = kqThread(nullptr, 0, &CExt::threadEntry, this, 0, &id, "HBWMain");
        if (mThread != KQ_INVALID_HANDLE)
            kqThreadSetPriority(mThread, mThreadPriority);
    }
    kqOSLockGuard guard(&mLock);
    mChannel = channel;
    // Not written back when missing. SetValue1016 saves the port, and only after it has opened.
    readSetting("ComPort", &mPort, false);
    readSetting("BaudRate", &mBaud, true);
    readSetting("DataSize", &mDataBits, true);
    readSetting("Parity", &mParity, true);
    readSetting("StopBits", &mStopBits, true);
    readSetting("EditOn", &mEditOnLead, true);
    readSetting("EditOff", &mEditOffLead, true);
    readSetting("PlayDelay", &mPlayDelay, true);
    readSetting("Preroll", &mPreroll, true);
    // A value below 29 is replaced and the replacement saved: 28 becomes 150, while 29 is kept.
    // Postroll below follows the same rule with 60.
    if (mPreroll < 29) {
        mPreroll = 150;
        kqConfigDword(KQ_CONFIG_PROCESS, mKey, "Preroll", &mPreroll, 1);
    }
    readSetting("Postroll", &mPostroll, true);
    if (mPostroll < 29) {
        mPostroll = 60;
        kqConfigDword(KQ_CONFIG_PROCESS, mKey, "Postroll", &mPostroll, 1);
    }
    // The edit phases may still be stored under their older names.
    struct Phase {
        const char* name;
        const char* old1;
        int32_t* ms;
        const char* frames;
        int32_t* frameValue;
    } phases[] = {{"EditPhaseInMs", "EditPhaseIn", &mEditPhaseInMs, "EditPhaseInFrames", &mEditPhaseInFrames},
                  {"EditPhaseOutMs", "EditPhaseOut", &mEditPhaseOutMs, "EditPhaseOutFrames", &mEditPhaseOutFrames}};
    for (Phase& p : phases) {
        int32_t v = 0;
        // Tries the current name, then the older name of this phase, then "EditPhase", which both
        // phases share. The outcome is saved under the current name, so later calls stop at the
        // first read. With only "EditPhase" = 20 stored, both phases become 20.
        if (kqConfigDword(KQ_CONFIG_PROCESS, mKey, p.name, &v, 0) != 0) {
            v = *p.ms;
            if (kqConfigDword(KQ_CONFIG_PROCESS, mKey, p.old1, &v, 0) != 0)
                kqConfigDword(KQ_CONFIG_PROCESS, mKey, "EditPhase", &v, 0);
            kqConfigDword(KQ_CONFIG_PROCESS, mKey, p.name, &v, 1);
        }
        *p.ms = v;
        readSetting(p.frames, p.frameValue, true);
    }
    readSetting("Phase", &mPhase, true);
    readSetting("IgnoreVTRSeek", &mIgnoreVtrSeek, true);
    readSetting("SlowNetworkComPort", &mSlowNetwork, true);
    // A slow network gets ten times the normal limits, 2000 and 1000 instead of 200 and 100. The
    // two reads can then change them, but missing entries are not written.
    if (mSlowNetwork) {
        mMaxGetModeMs = 2000;
        mMaxGetTimeMs = 1000;
        readSetting("MaxGetModeMs", &mMaxGetModeMs, false);
        readSetting("MaxGetTimeMs", &mMaxGetTimeMs, false);
    }
    readSetting("ForceTCType", &mForceTcType, true);
    readSetting("AllowTCTypeChange", &mAllowTcTypeChange, true);
    readSetting("PortRecord", &mPortRecord, true);
    readSetting("PortPlay", &mPortPlay, true);
    mPortCurrent = mPortPlay;
    readSetting("PortCurrent", &mPortCurrent, true);
    // The current port has to be the play or the record port. With play 1 and record 129, a stored
    // 5 is turned into 1 and saved.
    if (mPortCurrent != mPortPlay && mPortCurrent != mPortRecord) {
        mPortCurrent = mPortPlay;
        kqConfigDword(KQ_CONFIG_PROCESS, mKey, "PortCurrent", &mPortCurrent, 1);
    }
    readSetting("VideoChannels", &mVideoTracks, false);
    readSetting("AudioChannels", &mAudioTracks, false);
    readSetting("InfoChannels", &mInfoTracks, false);
    if (mThread != KQ_INVALID_HANDLE)
        kqThreadSetPriority(mThread, 0);
    SetValue7(mTcSource);
    return 0;
}

// Asks the thread to end through mRun and polls up to 100 times, leaving early once it has ended.
// It takes no lock itself and should not be called with mLock held, because a thread waiting for
// that lock could not finish.
void CExt::stopThread()
{
    if (mThread == KQ_INVALID_HANDLE)
        return;
    mRun = false;
    bool running = true;
    for (int i = 0; i < 100 && running; ++i) {
        kqSleepReal(1);
        mRun = false;
        running = ThreadRunning();
    }
    if (running) {
        kqLogCode(kCaution, nullptr, 0, "CAUTION(vExtBase): %s\n", "Unable to close thread, terminating (ExtSerial)");
        // Waits for the thread: nothing it uses is freed under it.
        kqThreadTerminate(mThread, 0, "HBWMain");
    }
    // The invalid handle marks that there is no thread, so a second call returns at once and the
    // next Open starts a new one.
    kqOSCloseHandle(mThread, "HBWMain");
    mThread = KQ_INVALID_HANDLE;
}

// Stops the thread only. The status channel stays acquired until the destructor, and a later Open
// goes on using it.
int32_t CExt::Close()
{
    stopThread();
    return 0;
}

// The base form ignores the record and only notes the time of the command.
int32_t CExt::ProcessCommand(Mivok*)
{
    mLastCommandMs = kqGetTickMs();
    return 0;
}

// The callbacks stand in for the serial port while mPort is 0. They are only stored here; openPort
// calls attach and closePort calls release.
int32_t CExt::SetCallbacks(void* user, hbwAttachCallback attach, hbwReleaseCallback release, hbwPurgeCallback purge,
                           hbwReadCallback read, hbwWriteCallback write)
{
    kqOSLockGuard guard(&mLock);
    mUser = user;
    mAttach = attach;
    mRelease = release;
    mPurge = purge;
    mRead = read;
    mWrite = write;
    return 0;
}

// Opens the port given by mPort and returns true when it is ready for use. Port 0 goes through the
// attach callback, other numbers through the serial layer. On failure mConnected is false and a
// warning has been logged.
bool CExt::openPort()
{
    kqOSLockGuard guard(&mLock);
    if (mNetworkDriver && mPortHandle)
        return true;
    // closePort takes mLock again while this method holds it, so the lock has to allow nested
    // entry by the same thread.
    closePort();
    if (mPort == 0) {
        if (mAttach) {
            if (mAttach(mUser)) {
                mConnected = true;
                return true;
            }
            kqLogCode(kWarning, nullptr, 0, "WARNING(vExtBase): %s\n", "Unable to attach the serial callbacks for Ext");
            return false;
        }
        // Port 0 without an attach callback falls back to serial port 1. mPort itself changes, so
        // later reads and writes take the serial path too.
        mPort = 1;
    }
    // The network control driver of the original platform is not offered:
    // ports of 5 and above are plain serial ports here.
    kqLog("EXT opening com %ld ", static_cast<long>(mPort));
    mPortHandle = kqOSSerialOpen(mPort);
    if (mPortHandle)
        kqOSSerialTimeouts(mPortHandle, 11, 11, 11, 6, 2);
    if (!mPortHandle) {
        mConnected = false;
        kqLogCode(kWarning, nullptr, 0, "WARNING(vExtBase): %s\n", "Unable to open ComPort for Ext");
        return false;
    }
    mConnected = true;
    int32_t parity = LineParity();
    // A result of 0 means success. Any stop bit setting other than 2 is treated as 1.
    if (kqOSSerialSetup(mPortHandle, mBaud, mDataBits, parity, mStopBits == 2 ? 2 : 1) == 0) {
        // Replaces the short timeouts set right after opening. If that fails, the port stays open
        // and only a warning is logged.
        if (mSlowNetwork) {
            kqLogCode(kCaution, nullptr, 0, "CAUTION(vExtBase): %s\n", "Reseting ext com timeouts for network control");
            if (kqOSSerialTimeouts(mPortHandle, 54, 500, 27, 6, 2) != 0)
                kqLogCode(kWarning, nullptr, 0, "WARNING(vExtBase): %s\n", "Unable to set com port time outs");
        }
        return true;
    }
    // The serial layer has logged the reason.
    kqLogCode(kWarning, nullptr, 0, "WARNING(vExtBase): %s\n", "Unable to set up ComPort for Ext");
    // The handle is open but not set up, so it is closed again and mConnected goes back to false.
    closePort();
    return false;
}

// Picks the callbacks or the serial handle by mPort, so it has to run while mPort still holds the
// number the port was opened with. Callers close first and change mPort afterwards.
void CExt::closePort()
{
    kqOSLockGuard guard(&mLock);
    // Reads and clears the flag in one step, so release is called once for an attach even if
    // closePort runs twice.
    bool wasConnected = mConnected.exchange(false);
    if (mPort == 0) {
        if (wasConnected && mRelease)
            mRelease(mUser);
        return;
    }
    mNetworkDriver = false;
    if (mPortHandle) {
        kqOSSerialPurge(mPortHandle, 1, 1);
        kqOSSerialClose(mPortHandle);
        mPortHandle = 0;
    }
}

// Tries the new line settings and goes back to the old ones if the port does not open. The result
// is 0 in both cases, and nothing is saved to the configuration.
int32_t CExt::ReopenPort(int32_t port, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits)
{
    kqOSLockGuard guard(&mLock);
    int32_t old[5] = {mPort, mBaud, mDataBits, mParity, mStopBits};
    closePort();
    mPort = port;
    mBaud = baud;
    mDataBits = dataBits;
    mParity = parity;
    mStopBits = stopBits;
    if (!openPort()) {
        mPort = old[0];
        mBaud = old[1];
        mDataBits = old[2];
        mParity = old[3];
        mStopBits = old[4];
        openPort();
    }
    return 0;
}

// Returns the current port. The scan runs only if the caller wants the mask, and an empty mask is
// reported as 1.
int32_t CExt::GetValue1016(int32_t* mask)
{
    int32_t port = mPort;
    if (mask) {
        hbwExtResetPortScan();
        hbwExtPortScan(port);
        uint32_t m = hbwExtPortMask();
        *mask = m ? static_cast<int32_t>(m) : 1;
    }
    hbwExtStorePorts();
    return port;
}

// Unlike ReopenPort, this reports failure with -1 after reopening the old port, and saves the new
// number only once it has opened.
int32_t CExt::SetValue1016(int32_t port)
{
    kqOSLockGuard guard(&mLock);
    int32_t old = mPort;
    closePort();
    mPort = port;
    if (!openPort()) {
        mPort = old;
        openPort();
        return -1;
    }
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "ComPort", &mPort, 1);
    return 0;
}

int32_t CExt::PortRead(void* buffer, uint32_t count, uint32_t* done)
{
    // Set first, so that the caller finds 0 bytes on the early returns as well. Without a
    // connection the call returns 0 and transfers nothing.
    if (done)
        *done = 0;
    if (!mConnected)
        return 0;
    if (mPort == 0)
        return mRead ? mRead(mUser, buffer, count, done) : 0;
    return kqOSSerialRead(mPortHandle, buffer, count, done);
}

int32_t CExt::PortWrite(const void* buffer, uint32_t count, uint32_t* done)
{
    if (done)
        *done = 0;
    if (!mConnected)
        return 0;
    if (mPort == 0)
        return mWrite ? mWrite(mUser, buffer, count, done) : 0;
    return kqOSSerialWrite(mPortHandle, buffer, count, done);
}

int32_t CExt::PortPurge(int32_t receive, int32_t transmit)
{
    if (!mConnected)
        return 0;
    if (mPort == 0)
        return mPurge ? mPurge(mUser, receive, transmit) : 0;
    return kqOSSerialPurge(mPortHandle, receive, transmit);
}

// Needs the lock because CopyOut writes to the live record before copying it. Before Open has
// taken a status channel the spare record is copied, so out must not be null.
void CExt::SnapshotStatus(Mivok* out)
{
    kqOSLockGuard guard(&mLock);
    if (mStatus)
        mStatus->CopyOut(out);
    else
        std::memcpy(out, &mSpareStatus, sizeof(Mivok));
}

bool CExt::JobPending()
{
    kqOSLockGuard guard(&mLock);
    return mJob != nullptr;
}

int32_t CExt::JobState(int32_t i)
{
    kqOSLockGuard guard(&mLock);
    return i >= 0 && i < kExtJobCount ? mJobs[i].state : -1;
}

// Returns whether a job was pending. Only the first entry is reset; the others can no longer be
// reached through mJob and are overwritten when queueJobs needs them.
bool CExt::cancelJobs()
{
    kqOSLockGuard guard(&mLock);
    bool pending = mJob != nullptr;
    mJob = nullptr;
    mJobs[0].state = 0;
    mJobs[0].counter = 0;
    return pending;
}

// Replaces the current list with copies of the given jobs, at most kExtJobCount. The links are
// rebuilt inside mJobs, so the caller's array need not outlive the call: three jobs become 0 -> 1
// -> 2 -> null. A count of 0 just clears the list.
void CExt::queueJobs(const ExtJob* jobs, int32_t count)
{
    kqOSLockGuard guard(&mLock);
    mJob = nullptr;
    if (count > kExtJobCount)
        count = kExtJobCount;
    for (int32_t i = 0; i < count; ++i) {
        mJobs[i] = jobs[i];
        mJobs[i].next = i + 1 < count ? &mJobs[i + 1] : nullptr;
    }
    if (count > 0)
        mJob = &mJobs[0];
}

// Zeroes the whole record before the fields whose default is not 0 are set, so a new field starts
// at 0 unless it is added here.
void CExt::defaultRecord(Mivok* r)
{
    std::memset(r, 0, sizeof(Mivok));
    r->tag = kMivokTag;
    r->size = kMivokSize;
    r->subChannel = -1;
    r->command = 1;
    r->speed = 0x7FFFFFFF;
    r->videoChannels = r->audioChannels = r->infoChannels = -1;
    r->position = r->start = r->end = -1;
}

// With no command function or a negative number nothing is sent, and the result is 0.
int32_t CExt::callOther(int32_t other, Mivok* record)
{
    if (!mCmd || other < 0)
        return 0;
    return mCmd(other, record);
}

// Base forms of the deck operations.
int32_t CExt::ReadTimecodeOfKind(int32_t) { return 0; }
int32_t CExt::StatusCopy(Mivok*) { return 0; }
// The clip and deferred operations answer -1 in their base form, while the other base forms answer
// 0.
int32_t CExt::ClipNameRequest(char*, int32_t) { return -1; }
int32_t CExt::ClipLoad(const char*, int32_t, int32_t, int32_t) { return -1; }
int32_t CExt::DeferredSet(int32_t, int32_t, int32_t, const char*) { return -1; }
int32_t CExt::RecordSetup(const char*, int32_t, int32_t) { return 0; }
int32_t CExt::EditPreset(int32_t, int32_t, int32_t) { return 0; }
int32_t CExt::EditOn() { return 0; }
int32_t CExt::EditOff() { return 0; }

// Cues to a point before the current position: at position 1000 a preroll of 150 cues to 850. If
// the timecode read fails, its code is returned and no cue is sent.
int32_t CExt::PrerollCue(int32_t preroll)
{
    int32_t r = ReadTimecode(nullptr);
    if (r != 0)
        return r;
    Mivok s;
    SnapshotStatus(&s);
    return Cue(s.position - preroll);
}
