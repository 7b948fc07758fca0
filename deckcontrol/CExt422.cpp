// The 9-pin channel: construction, open and close, the frame exchange, the
// line state with its probe, and the command executor.
#include "deckcontrol/CExt422.h"

#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqClipName.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/kqStandardRate.h"
#include "deckcontrol/kqTimeCode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Each channel copies this flag into mPlugin when it is constructed, so a later SetPluginBuild
// leaves existing channels as they were.
std::atomic<bool> gPluginBuild{false};

// Traces at most max bytes as hex, 20 to a row; b holds two digits, a space and the terminator.
void dump(const char* head, const uint8_t* bytes, size_t n, size_t max)
{
    std::string s = head;
    n = std::min(n, max);
    for (size_t i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X ", bytes[i]);
        s += b;
        if ((i + 1) % 20 == 0)
            s += "\n";
    }
    kqTrace("%s", s.c_str());
}

// Modulo-256 checksum that closes each 9-pin block: 61 20 09 adds up to 8A. Received blocks are
// checked with the same sum.
uint8_t sum(const uint8_t* b, size_t n)
{
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i)
        s += b[i];
    return static_cast<uint8_t>(s);
}

} // namespace

void CExt422::SetPluginBuild(bool on) { gPluginBuild = on; }
bool CExt422::PluginBuild() { return gPluginBuild.load(); }

CExt422::CExt422(const char* key)
    : CExt(key), mDeviceType(0x2025), mDecodedState(-1), mD{}, mPrevD{}, mVarPlay(true), mSpeedSense(true), mClipInfo(true),
      mClipMode(true), mRecordSetupDone(false), mDeckReady(true), mDeferredName{}, mDeferredIn(-1), mDeferredOut(-1),
      mLineErrors(14), mDeviceAnswered(false), mIdentified(false), mProbeState(0), mProbeCountdown(-1),
      mLastProbeMs(0), mPollCount(0), mLastPollMs(-1), mRecorded(false), mLastRecordMs(0), mChangeMs(0),
      mTypeByHand(false), mTypeAuto(false), mAutoMode(0), mAudioPresetByte(0), mPreset902First(0xA1),
      mFrameStartUs(0), mUnmovedMs(0), mHalfInterval(16), mPositionMs(0), mPositionEndMs(0), mExchangeMs(0), mExchangeEndMs(0), mMeasureMs(0), mPassCounter(4), mThreadPollMs(0),
      mPlugin(gPluginBuild.load()), mProtocol(0), mDisableSr(0), mDisableCheckDevice(0), mSrY(0)
{
    int32_t disabled = 0;
    readSetting("DisableProlink", &disabled, true);
    disabled = 0;
    readSetting("DisableLouth", &disabled, true);
    disabled = 0;
    readSetting("DisableOdetics", &disabled, true);
    readSetting("MaxLineErrors", &mMaxLineErrors, true);
    readSetting("LastTCType", &mTcType, true);
    int32_t source = mTcSource;
    readSetting("LastTCSource", &source, true);
    // Only the low byte is kept as the source.
    mTcSource = source & 0xFF;
    readSetting("Debug", &mDebug, true);
    SetValue7(mTcSource);
    readSetting("DisableAutoEdit", &mDisableAutoEdit, true);
    // Anything but 0 or 1 in the settings falls back to 0; EditMode below likewise falls back to 1
    // unless it is 1 or 2.
    if (mDisableAutoEdit != 0 && mDisableAutoEdit != 1)
        mDisableAutoEdit = 0;
    readSetting("EditFrames", &mEditFrames, true);
    readSetting("EditMode", &mEditMode, true);
    if (mEditMode != 1 && mEditMode != 2)
        mEditMode = 1;
    readSetting("UseVTREditPreset", &mUseVtrEditPreset, true);
    if (mPlugin) {
        readSetting("DisableSonySRSerial", &mDisableSr, true);
        readSetting("DisableCheckDevice", &mDisableCheckDevice, true);
    }
    mVideoTracks = 1;
    mAudioTracks = 15;
    // One above the limit makes lineUp() false, so the channel starts with its line down until a
    // probe is answered.
    mLineErrors = mMaxLineErrors + 1;
    // Has to follow the LastTCType read, because the frame length is derived from mTcType.
    frameDurationFromType();
}

CExt422::~CExt422()
{
    Close();
}

// Keeps the frame length in whole microseconds, fraction dropped: a 40 ms frame gives 40000.
// frameMs() divides it back.
void CExt422::frameDurationFromType()
{
    mFrameUs = static_cast<int32_t>(kqTcTypeFrameMs(static_cast<uint32_t>(mTcType)) * 1000.0);
}

int32_t CExt422::Open(int32_t channel)
{
    mDeckReady = true;
    // Raise the limit before the error count is derived from it below: with 50 the count becomes
    // 51. The smaller count left by the constructor could otherwise lie under the new limit.
    if (mSlowNetwork == 1)
        mMaxLineErrors = 50;
    kqSleepMs(20);
    CExt::Open(channel);
    if (!openPort())
        return 1;
    kqOSLockGuard guard(&mLock);
    mLineErrors = mMaxLineErrors + 1;
    return 0;
}

int32_t CExt422::Close()
{
    // Local copies are handed over by pointer, so the configuration calls cannot change the
    // members.
    int32_t tcType = mTcType, tcSource = mTcSource, editMode = mEditMode;
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "EditMode", &editMode, 1);
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "LastTCType", &tcType, 1);
    kqConfigDword(KQ_CONFIG_PROCESS, mKey, "LastTCSource", &tcSource, 1);
    CExt::Close();
    closePort();
    return 0;
}

// --- Frames and exchange ---------------------------------------------------

int32_t CExt422::vExtSerial(uint8_t* frame, uint8_t* reply)
{
    // Results: 0 for a reply with a good checksum, 1 for a missing, short or damaged one, -1 for a
    // NAK or a null frame. The lock spans the whole exchange so that no other command's bytes mix
    // with it; callers such as probeStep already hold it, so it must allow re-entry by the same
    // thread.
    kqOSLockGuard guard(&mLock);
    if (!frame)
        return -1;
    for (int attempt = 0;; ++attempt) {
        // The low nibble of the first byte counts the data bytes, and two command bytes are added.
        // For 61 20 09, n is 3, the checksum goes to frame[3] and 4 bytes are sent. The caller's
        // buffer must have room for that extra byte.
        size_t n = (frame[0] & 0x0F) + 2u;
        frame[n] = sum(frame, n);
        quietAfterNak();
        // Leftover input would be read as the start of this reply. Purging after the quiet time
        // also drops whatever arrived during it.
        PortPurge(1, 1);
        mExchangeMs = kqGetTickMs();
        size_t sent = 0;
        // The port may take a block in parts. A write that fails or takes nothing ends the loop,
        // and the read below then decides the result.
        while (sent < n + 1) {
            uint32_t done = 0;
            if (!PortWrite(frame + sent, static_cast<uint32_t>(n + 1 - sent), &done) || done == 0)
                break;
            sent += done;
        }
        if (mDebug & 0x2000000)
            dump("\nTX: ", frame, n + 1, 1023);
        // Without a reply buffer the exchange ends once the frame is written. send() never takes
        // this way, as it supplies a buffer of its own.
        if (!reply)
            return 0;
        reply[0] = 0;
        size_t got = 0;
        // Three bytes are the shortest possible block (two command bytes and a checksum), so this
        // read cannot run past the reply. It gives up after 8 tries.
        for (int i = 0; i < 8 && got < 3; ++i) {
            uint32_t done = 0;
            PortRead(reply + got, static_cast<uint32_t>(3 - got), &done);
            got += done;
            kqSleepMs(1);
        }
        size_t length = 3;
        bool complete = got >= 3;
        if (complete) {
            // The reply states its own length: a first byte of 74 means 4 data bytes, so 7 in all.
            // The largest is 15 + 3 = 18, which the reply buffer must hold.
            length = (reply[0] & 0x0F) + 3u;
            // The first four tries follow each other without a pause; tries 4 to 22 sleep 1 ms
            // each, which bounds the added sleep at 19 ms.
            for (int i = 0; i < 28 && got < length; ++i) {
                uint32_t done = 0;
                PortRead(reply + got, static_cast<uint32_t>(length - got), &done);
                got += done;
                if (got < length && i >= 4 && i < 23)
                    kqSleepMs(1);
            }
            complete = got >= length;
        }
        mExchangeEndMs = kqGetTickMs();
        // The order of the tests matters: the checksum is looked at only when the whole block is
        // there.
        if (!complete || sum(reply, length - 1) != reply[length - 1]) {
            if (mDebug & 0x1000000)
                dump("\nR!: ", reply, got, 260);
            return 1;
        }
        // 11 12 is a NAK with one byte of error bits. If a bit of A0 is set, the frame is sent
        // once more: 80 is repeated, 01 is not. A second NAK answers -1 whatever its bits. The
        // time is noted in both cases, so the repeat, too, waits out the quiet time.
        if (reply[0] == 0x11 && reply[1] == 0x12) {
            mNakPending = true;
            mNakMs = mExchangeEndMs;
            if (attempt == 0 && (reply[2] & 0xA0))
                continue;
            if (mDebug & 0x1000000)
                dump("NAK: ", reply, length, 260);
            return -1;
        }
        if (mDebug & 0x1000000)
            dump("\nRX: ", reply, length, 260);
        // This only says that an intact block came back; whether the deck acknowledged the command
        // is for sendAck to test.
        return 0;
    }
}

void CExt422::quietAfterNak()
{
    if (!mNakPending)
        return;
    // The clock counts whole milliseconds: one more than the gap makes sure
    // the whole gap has passed whatever part of its millisecond the NAK
    // came in.
    const uint64_t until = mNakMs + kNakQuietMs + 1;
    // One NAK costs one wait: the flag is cleared here, and no sleep follows if enough time has
    // already gone by.
    mNakPending = false;
    const uint64_t now = kqGetTickMs();
    if (now < until)
        kqSleepMs(static_cast<uint32_t>(until - now));
}

// Builds the frame in a buffer of its own and writes the data count into the low nibble, so
// callers may leave that nibble wrong: 20 31 with four data bytes goes out as 24 31. bytes must
// hold at least the two command bytes, as these are copied whatever n says.
int32_t CExt422::send(const uint8_t* bytes, size_t n, uint8_t* reply)
{
    uint8_t frame[20];
    size_t data = n >= 2 ? n - 2 : 0;
    // The nibble cannot count beyond 15, and 2 + 15 + 1 checksum byte fit the 20-byte frame.
    if (data > 15)
        data = 15;
    std::memcpy(frame, bytes, data + 2);
    frame[0] = static_cast<uint8_t>((frame[0] & 0xF0) | data);
    // A caller that wants no reply still has it read, so it does not stay on the line for the next
    // command.
    uint8_t local[kReplySize];
    return vExtSerial(frame, reply ? reply : local);
}

int32_t CExt422::send2(uint8_t c1, uint8_t c2, uint8_t* reply)
{
    uint8_t b[2] = {c1, c2};
    return send(b, 2, reply);
}

// Answers 0 only for the acknowledgement 10 01. Any other intact reply gives 1, and a NAK stays
// -1.
int32_t CExt422::sendAck(const uint8_t* bytes, size_t n)
{
    uint8_t reply[kReplySize];
    int32_t r = send(bytes, n, reply);
    if (r != 0)
        return r;
    return reply[0] == 0x10 && reply[1] == 0x01 ? 0 : 1;
}

int32_t CExt422::sendAck2(uint8_t c1, uint8_t c2)
{
    uint8_t b[2] = {c1, c2};
    return sendAck(b, 2);
}

// Writes four BCD bytes, frames first, in the channel's timecode type; a negative frame number is
// sent as zero.
void CExt422::tcBytes(int32_t frames, uint8_t* out)
{
    uint8_t b[4] = {0, 0, 0, 0};
    if (frames < 0)
        frames = 0;
    kqFramesToTC(frames, static_cast<uint32_t>(mTcType) | KQ_TC_FORM_BCD | KQ_TC_FRAMES_FIRST, b);
    std::memcpy(out, b, 4);
}

int32_t CExt422::tcFrames(const uint8_t* bytes)
{
    uint8_t b[4];
    std::memcpy(b, bytes, 4);
    // The upper bits of these bytes can carry flags that are not digits. Masking keeps the BCD
    // part: a frames byte of 64 becomes 24. The work is done on a copy, so the reply stays as
    // received.
    b[0] &= 0x3F;
    b[1] &= 0x7F;
    b[2] &= 0x7F;
    b[3] &= 0x3F;
    int32_t frames = 0;
    return kqTCToFrames(b, static_cast<uint32_t>(mTcType) | KQ_TC_FORM_BCD | KQ_TC_FRAMES_FIRST, &frames);
}

int32_t CExt422::sendTc(uint8_t c1, uint8_t c2, int32_t frames, uint8_t* reply)
{
    // The remaining four bytes receive the timecode; send() sets the count nibble to 4.
    uint8_t b[6] = {c1, c2};
    tcBytes(frames, b + 2);
    return send(b, 6, reply);
}

// Throws away what a single read of up to 16 bytes yields; callers that need an empty line also
// purge.
void CExt422::drain()
{
    uint8_t junk[16];
    uint32_t done = 0;
    PortRead(junk, sizeof junk, &done);
}

// --- Line state ------------------------------------------------------------

bool CExt422::lineUp() const
{
    // The plug-in build judges the line by the protocol found, the other build by mDeviceAnswered.
    // Both also need the error count below the limit.
    if (mPlugin)
        return mLineErrors < mMaxLineErrors && mProtocol.load() != kProtocolNone;
    return mLineErrors < mMaxLineErrors && mDeviceAnswered;
}

// With query set this only reports, 0 for up and -1 for down, and sends nothing. Without it the
// call may advance the probe, and 1 means the deck has not answered yet.
int32_t CExt422::CheckLine(bool query)
{
    if (mPlugin) {
        // A known protocol is enough here, even when the errors have reached the limit; it is the
        // non-query call below that forgets the protocol.
        if (query)
            return lineUp() || mProtocol.load() != kProtocolNone ? 0 : -1;
        if (lineUp())
            return 0;
        // With device checking disabled, the line is declared up in 9-pin without asking the deck.
        if (mDisableCheckDevice == 1) {
            kqOSLockGuard guard(&mLock);
            mLineErrors = 0;
            mProtocol = kProtocol9Pin;
            return 0;
        }
        // Sleeps before taking the lock, so this call does not hold others up by itself.
        if (mSlowNetwork)
            kqSleepMs(100);
        kqOSLockGuard guard(&mLock);
        mProtocol = kProtocolNone;
        // A new request goes out no sooner than a second after the last probe step. States 1 and 6
        // are not held back and advance on each call.
        if (mProbeState == 0 && kqGetTickMs() - mLastProbeMs < 1000)
            return 1;
        return probeStep();
    }
    if (query)
        return lineUp() ? 0 : -1;
    kqOSLockGuard guard(&mLock);
    return probeStep();
}

int32_t CExt422::checkOp()
{
    // The plug-in build may probe here, so a command can bring the line back itself; a pending
    // probe (1) is reported as -1. The other build only queries.
    if (mPlugin)
        return CheckLine(false) == 0 ? 0 : -1;
    return CheckLine(true);
}

// Does one step per call: state 0 asks, state 1 looks for a late answer, state 6 lets some calls
// pass before state 0 asks again. Answers 0 only when the deck replied, otherwise 1.
int32_t CExt422::probeStep()
{
    kqOSLockGuard guard(&mLock);
    mIdentified = false;
    mLastProbeMs = kqGetTickMs();
    // A line that is up stays up while it is probed; only a probe that
    // gets no answer takes it down.
    auto silent = [this]() {
        mDeviceAnswered = false;
        return 1;
    };
    if (mProbeState == 0) {
        kqSleepMs(30);
        PortPurge(1, 1);
        // Port operations do nothing while unconnected, so go straight to the waiting state.
        if (!mConnected) {
            mProbeState = 6;
            mProbeCountdown = 1;
            return silent();
        }
        // The request is a whole exchange: a live deck's answer is taken at
        // once and no reply is left on the line for the next command.
        uint8_t frame[3] = {0x00, 0x11, 0};
        uint8_t reply[kReplySize];
        int32_t r = vExtSerial(frame, reply);
        // A NAK counts as well as the expected 12 11: it proves that a deck is there and speaks
        // 9-pin.
        if ((r == 0 && reply[0] == 0x12 && reply[1] == 0x11) || (r == -1 && reply[0] == 0x11 && reply[1] == 0x12))
            return probeAnswered();
        // A slow deck may still answer: the next step looks for it.
        mProbeState = 1;
        return silent();
    }
    if (mProbeState == 1) {
        // The waiting state is set in advance for the case that nothing is found; probeAnswered()
        // puts it back to 0.
        mProbeState = 6;
        mProbeCountdown = 1;
        uint8_t buf[262];
        uint32_t got = 0;
        PortRead(buf, 261, &got);
        size_t have = got, at = 0;
        // Slides over stray bytes looking for the answer. At least five bytes must remain, the
        // size of a 12 11 block with two data bytes: with 7 bytes and no more arriving, offsets 0,
        // 1 and 2 are tried. Each miss tries to read one more byte, never past the buffer.
        while (have - at > 4) {
            if ((buf[at] == 0x12 && buf[at + 1] == 0x11) || (buf[at] == 0x11 && buf[at + 1] == 0x12))
                return probeAnswered();
            ++at;
            uint32_t d = 0;
            if (got < sizeof buf - 1) {
                PortRead(buf + got, 1, &d);
                got += d;
                have = got;
            }
        }
        uint8_t junk[16];
        uint32_t d = 0;
        PortRead(junk, 16, &d);
        kqSleepMs(30);
        PortPurge(1, 1);
        return silent();
    }
    // Counts calls, not time. From a countdown of 1, the first call makes it 0, the second returns
    // to state 0, and the third may ask again.
    if (mProbeState == 6) {
        if (mProbeCountdown == -1)
            mProbeCountdown = 60;
        else if (mProbeCountdown == 0) {
            mProbeCountdown = -1;
            mProbeState = 0;
        } else {
            --mProbeCountdown;
        }
        return silent();
    }
    mProbeState = 0;
    return silent();
}

// The deck answered the probe: clear the line and bring the deck up.
int32_t CExt422::probeAnswered()
{
    uint8_t junk[16];
    uint32_t d = 0;
    PortRead(junk, 16, &d);
    kqSleepMs(30);
    PortPurge(1, 1);
    // Zeroed before the bring-up so that the test after it sees only errors counted since this
    // point.
    mLineErrors = 0;
    mProbeState = 0;
    // The deck answered in 9-pin framing: it is driven in 9-pin when it
    // answers the 9-pin status sense. Only a deck that does not (an SR deck
    // under SR control) is asked in SR framing, which a 9-pin deck would
    // read as blocks with bad checksums.
    reinitialise();
    bool ninePin = true;
    if (mPlugin && mDisableSr == 0) {
        uint8_t sense[3] = {0x61, 0x20, 0x09};
        uint8_t reply[kReplySize];
        // A status reply starts with 7x 20; an intact block of another kind does not count as
        // 9-pin.
        ninePin = send(sense, 3, reply) == 0 && reply[0] >= 0x70 && reply[1] == 0x20;
        if (!ninePin) {
            uint8_t id[5] = {0x14, 0xD0, 0x00, 0x00, 0x04};
            uint8_t sr[kSrReplySize];
            // sendSr is taken to have worked on 1, unlike send, whose success is 0.
            if (sendSr(id, sizeof id, sr) == 1 && sr[0] == 0x30 && (sr[2] == 0x15 || sr[2] == 0x11)) {
                mProtocol = kProtocolSr;
                uint8_t fmt[6] = {0xF3, 0x21, 0x00, 0x00, mSrY, 0x00};
                sendSr(fmt, sizeof fmt, sr);
                reinitialiseSr();
                mLineErrors = 0;
                return 0;
            }
        }
    }
    // reinitialise() leaves mDeviceAnswered false, so the flag is set here, and only if the
    // bring-up and the sense counted no errors.
    if (mLineErrors == 0) {
        mDeviceAnswered = true;
        mChangeMs = kqGetTickMs();
        if (mPlugin)
            mProtocol = kProtocol9Pin;
    }
    mLineErrors = 0;
    return 0;
}

void CExt422::reinitialise()
{
    kqSleepMs(30);
    drain();
    PortPurge(1, 1);
    mClipMode = false;
    // Every command of the bring-up waits for its reply, so none is left
    // on the line to be taken as the next command's answer.
    uint8_t tms[3] = {0x41, 0x36, 0x00};
    sendAck(tms, 3);
    mDeviceAnswered = true; // identification and poll need the line
    IdentifyDeck();
    UpdateStatus();
    kqSleepMs(30);
    drain();
    PortPurge(1, 1);
    uint8_t preset[3] = {0x41, 0x30, 0x20};
    // If the deck refuses, the default tracks are used. If it accepts, it gets 60 ms before the
    // status is read again, so that mD[5] shows the new preset.
    if (sendAck(preset, 3) != 0) {
        mVideoTracks = 1;
        mAudioTracks = 15;
    } else {
        kqSleepMs(60);
        UpdateStatus();
        mVideoTracks = 1;
        mAudioTracks = (mD[5] & 3) ? (mD[5] & 3) : 15;
    }
    // Carries the deck's current mode over: of bits 20 and 40, whichever are set are kept, and 40
    // is taken when neither is. Bit 10 and the low two bits are added: 33 stays 33, while 01
    // becomes 41.
    uint8_t mode = (mD[5] & 0x20) ? 0x20 : 0x40;
    if (mD[5] & 0x40)
        mode = 0x40;
    if ((mD[5] & 0x60) == 0x60)
        mode = 0x60;
    mode = static_cast<uint8_t>(mode | (mD[5] & 0x10) | (mD[5] & 3));
    uint8_t two[4] = {0x42, 0x30, mode, static_cast<uint8_t>(mD[5] & 3)};
    // One repeat if the command is not acknowledged; the bring-up goes on either way.
    if (sendAck(two, 4) != 0)
        sendAck(two, 4);
    drain();
    PortPurge(1, 1);
    mClipMode = false;
    // Takes back the temporary setting made above; probeAnswered() decides whether the line is up.
    mDeviceAnswered = false;
}

// --- Command executor -----------------------------------------------------

void CExt422::setState(int32_t state)
{
    kqOSLockGuard guard(&mLock);
    status()->command = state;
    publishKnown();
}

// Builds a complete record under the channel lock, then stores it under mKnownLock, which is held
// just for the copy. That is why knownStatus() can answer while an exchange occupies the channel.
// Take the locks in this order.
void CExt422::publishKnown()
{
    kqOSLockGuard guard(&mLock);
    Mivok now;
    mStatus ? mStatus->CopyOut(&now) : (void)std::memcpy(&now, &mSpareStatus, sizeof(Mivok));
    now.flags |= 0x00010002;
    now.param = static_cast<int32_t>(mPositionMs);
    MivokSetPositionEndMs(&now, static_cast<int32_t>(mPositionEndMs));
    std::memcpy(now.data + kMivokStatusBytesAt, mD, sizeof mD);
    now.data[kMivokTcTypeAt] = static_cast<uint8_t>(mTcType);
    // The query form, so publishing never starts a probe.
    const bool up = CheckLine(true) == 0;
    std::lock_guard<std::mutex> known(mKnownLock);
    mKnown = now;
    mKnownLineUp = up;
}

int32_t CExt422::knownStatus(Mivok* record)
{
    // The whole record is overwritten below, so the caller's flags are saved to put the
    // known-status request back afterwards.
    const int32_t flags = record->flags;
    std::lock_guard<std::mutex> known(mKnownLock);
    if (!mKnownLineUp) {
        record->command = 17;
        return -1;
    }
    *record = mKnown;
    record->flags |= flags & MivokKnownStatus;
    return 0;
}

int32_t CExt422::waitForState(int32_t target)
{
    // Up to 9 rounds of 33 ms, about 300 ms plus the status exchanges. State 17, the one reported
    // for a line that is down, ends the wait early; -1 means the time ran out.
    for (int i = 0; i < 9; ++i) {
        int32_t s;
        {
            kqOSLockGuard guard(&mLock);
            s = status()->command;
        }
        if (s == target || s == 17)
            return s;
        kqSleepMs(33);
        UpdateStatus();
    }
    return -1;
}

int32_t CExt422::StatusCopy(Mivok* record)
{
    if (CheckLine(true) != 0) {
        record->command = 17;
        return -1;
    }
    // The timecode is read before the copy, so the position handed out is fresh.
    if (record->flags & 0x40000000)
        ReadTimecode(nullptr);
    kqOSLockGuard guard(&mLock);
    Mivok* s = status();
    // The deferred mark belongs to a playing deck (state 2). It is dropped from the shared record
    // itself, not just from the caller's copy.
    if (s->command != 2 && (s->flags & MivokDeferred))
        s->flags &= ~MivokDeferred;
    mStatus ? mStatus->CopyOut(record) : (void)std::memcpy(record, s, sizeof(Mivok));
    record->flags |= 0x00010002;
    record->param = static_cast<int32_t>(mPositionMs);
    MivokSetPositionEndMs(record, static_cast<int32_t>(mPositionEndMs));
    return 0;
}

int32_t CExt422::ProcessCommand(Mivok* r)
{
    if (!r)
        return -1;
    // What is known needs no exchange: it never waits for the channel.
    if (r->command == MivokStatus && (r->flags & MivokKnownStatus))
        return knownStatus(r);
    // A command runs whole against the status thread's passes.
    kqOSLockGuard commandGuard(&mLock);
    // Declared after commandGuard, so it is destroyed first, while the lock is still held, on each
    // return below.
    KnownPublisher publish{this};
    CExt::ProcessCommand(r);
    if (r->size > kMivokSize)
        r->size = kMivokSize;
    // The name comes from the caller and is used as a string below, so its end is forced.
    r->clipName[sizeof r->clipName - 1] = 0;
    // -1 stands for a frame that was not given.
    int32_t from = -1, at = -1, to = -1;
    if (r->command != MivokStatus) {
        int32_t pos;
        {
            kqOSLockGuard guard(&mLock);
            pos = status()->position;
        }
        // Relative values become absolute in the caller's record: at position 1000 a start of -50
        // becomes 950. Swapping the flag keeps the offset from being added again if the record is
        // reused.
        if (r->flags & MivokStartRelative) {
            r->start += pos;
            r->flags = (r->flags & ~MivokStartRelative) | MivokStartValid;
        }
        if (r->flags & MivokEndRelative) {
            r->end += pos;
            r->flags = (r->flags & ~MivokEndRelative) | MivokEndValid;
        }
        if (r->flags & MivokPositionRelative) {
            r->position += pos;
            r->flags = (r->flags & ~MivokPositionRelative) | MivokPositionValid;
        }
        // The start falls back to the position, while at never falls back to the start.
        from = (r->flags & MivokStartValid) ? r->start : (r->flags & MivokPositionValid) ? r->position : -1;
        at = (r->flags & MivokPositionValid) ? r->position : -1;
        to = (r->flags & MivokEndValid) ? r->end : -1;
    }
    const bool hasName = (r->flags & MivokClipNameValid) && r->clipName[0];
    mLastPollMs = -1;
    int32_t result = 0;
    // Stays -1 for commands that have no deck state to wait for.
    int32_t target = -1;
    switch (r->command) {
    case 0:
    case 18:
    case 19:
        result = Stop(-1);
        target = 0;
        break;
    case 1:
        SelectPort(mPortPlay);
        result = hasName ? ClipLoad(r->clipName, from, to, 0) : Cue(at);
        target = 1;
        break;
    case 2: {
        SelectPort(mPortPlay);
        UpdateStatus();
        bool done = false;
        if (GetValue19()) {
            Mivok s;
            SnapshotStatus(&s);
            // The deck is already playing and the caller asks for a deferred start, so the clip is
            // handed to DeferredSet instead of being loaded over the running one.
            if (s.command == 2 && (r->flags & MivokDeferred)) {
                result = DeferredSet(r->speed, r->start, r->end, r->clipName);
                done = true;
            } else if (kqCompareName8(r->clipName, s.clipName) == 0 && r->start == s.start &&
                       (r->flags & 0x2100) == 0x2100) {
                result = Play(65520, -1, -1);
                done = true;
            }
        }
        if (!done) {
            if (hasName)
                result = ClipLoad(r->clipName, from, to, 0);
            if (result == 0) {
                // The default speed is written into the record, so the choice of target below sees
                // it too.
                if (!(r->flags & MivokSpeedValid))
                    r->speed = 65520;
                // Here the position wins over the start: with start 100 and position 250, play
                // begins at 250, although ClipLoad was given 100.
                result = Play(r->speed, (r->flags & MivokPositionValid) ? at : from, to);
            }
        }
        // A still (speed 0) is waited for as a play is: right after a pause
        // the status says paused, not still playing.
        if (r->speed == 65520)
            target = 2;
        else if (r->speed == 0)
            target = 1;
        break;
    }
    case 3:
        SelectPort(mPortRecord);
        result = Record(from, to);
        target = 3;
        break;
    case 4:
        SelectPort(mPortRecord);
        // Returns directly, without waiting for a state.
        return hasName ? RecordSetup(r->clipName, from, to) : Stop(-1);
    case 5: {
        if (checkOp() != 0)
            return -1;
        result = sendAck2(0x20, 0x0F);
        // Only an acknowledged command resets what was learned about the deck.
        if (result == 0)
            cacheFlagsReset();
        break;
    }
    case 6:
        result = Transfer(r);
        break;
    case 9:
        if (hasName)
            result = ClipSelect(r->clipName);
        else {
            r->position = -1;
            result = -1;
        }
        break;
    case 11:
        result = editModeCommand(r);
        break;
    case 12:
        return StatusCopy(r);
    case 14:
    case 15:
    case 16:
        ValueCmd(r);
        return 0;
    case 22:
        result = ReadTimecode(nullptr);
        break;
    case 23:
        result = UpdateStatus();
        break;
    case 24:
        // Advances the probe by at most one step; the command answers 0 whatever comes of it.
        CheckLine(false);
        IdentifyDeck();
        result = 0;
        break;
    // Unknown commands do nothing here and answer 0.
    default:
        break;
    }
    // Give the deck time to get there; the state stays what its status
    // shows (a deck still searching for a cue point is not yet cued).
    if (result == 0 && target >= 0 && !mSlowNetwork)
        waitForState(target);
    // The outcome of the wait is not passed on: a deck that is slow to reach the target state
    // still gets the command's own result.
    return result;
}

void CExt422::cacheFlagsReset()
{
    kqOSLockGuard guard(&mLock);
    // Back to the constructor's values: the features count as available again.
    mVarPlay = mSpeedSense = mClipInfo = mClipMode = true;
    mRecordSetupDone = false;
}
