// The simulated deck.
#include "deckcontrol/tests/SimDeck.h"

#include "deckcontrol/kqClock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace simdeck {

namespace {

// Simulates a video deck under serial control, used through in-memory callbacks or a pseudo
// terminal. Receive collects bytes into blocks, checks their sums and lets handle9Pin or handleSr
// change the transport and queue an answer, which Send hands out later. No thread moves the tape:
// advance works out the position from the clock time since its last call, so Receive, Position and
// State call it first. One mutex guards the state and the private helpers expect it to be held.
// Injected faults spoil replies one at a time in the order they were queued.
enum FaultKind { kNak, kBadSum, kSilence, kLate, kPartial };

// Looks up the tick function on each call, so a clock installed after the deck was built is still
// followed.
uint64_t libraryClock()
{
    return kqGetTickMs();
}

// Line times use real time even when the deck itself runs on a virtual clock.
int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Tens go in the high half and units in the low half: 25 becomes 0x25. It holds for 0 to 99.
uint8_t bcd(int v)
{
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

int unbcd(uint8_t b)
{
    return (b >> 4) * 10 + (b & 15);
}

// Milliseconds per frame: type 1 counts 24 frames a second, type 8 counts 25, and the others run
// at 30000/1001.
double frameMs(int tcType)
{
    switch (tcType) {
    case 1: return 1000.0 / 24;
    case 8: return 40.0;
    default: return 1001.0 / 30;
    }
}

} // namespace

// Time code of the deck's own counting (drop frame for type 4).
void SimDeck::FramesToBcd(int32_t frames, int tcType, uint8_t* out)
{
    int fps = tcType == 1 ? 24 : tcType == 8 ? 25 : 30;
    // Time code has no sign, so positions before zero show as zero.
    if (frames < 0)
        frames = 0;
    if (tcType == 4) {
        // Drop frame skips two numbers each minute except every tenth, so ten minutes hold 17982
        // frames and a shortened minute 1798. Frame 1800: tens is 0, rest is 1800, extra is 2 *
        // (1798 / 1798) = 2, and 1802 reads as one minute, zero seconds, frame 2.
        int32_t tens = frames / 17982, rest = frames % 17982;
        int32_t extra = 18 * tens + (rest > 1 ? 2 * ((rest - 2) / 1798) : 0);
        frames += extra;
    }
    int f = frames % fps, s = (frames / fps) % 60, m = (frames / fps / 60) % 60, h = (frames / fps / 3600) % 24;
    out[0] = bcd(f);
    out[1] = bcd(s);
    out[2] = bcd(m);
    out[3] = bcd(h);
    // Marks the time as drop frame; BcdToFrames masks the bit away again.
    if (tcType == 4)
        out[0] |= 0x40;
}

int32_t SimDeck::BcdToFrames(const uint8_t* b, int tcType)
{
    int fps = tcType == 1 ? 24 : tcType == 8 ? 25 : 30;
    // The masks remove flag bits that share the bytes with the digits.
    int f = unbcd(b[0] & 0x3F), s = unbcd(b[1] & 0x7F), m = unbcd(b[2] & 0x7F), h = unbcd(b[3] & 0x3F);
    int32_t frames = ((h * 60 + m) * 60 + s) * fps + f;
    if (tcType == 4) {
        int32_t minutes = h * 60 + m;
        // Takes back the skipped numbers: one minute and frame 2 counts 1802, less 2 for the one
        // minute, which is frame 1800 again.
        frames -= 2 * (minutes - minutes / 10);
    }
    return frames;
}

// Speed of the Sony speed bytes: 10^(N/32 - 2) times play, with the fine
// byte interpolating to the next step.
int32_t SimDeck::SonySpeed(uint8_t coarse, uint8_t fine)
{
    // Step 64 is play speed and step 32 a tenth of it. Step 0 must mean standstill, though the
    // formula would give a hundredth of play, and step 54 is pinned to exactly half speed, which
    // the formula misses slightly.
    auto t = [](int n) -> double {
        if (n == 0)
            return 0;
        if (n == 54)
            return 32760;
        return std::round(65520.0 * std::pow(10.0, n / 32.0 - 2.0));
    };
    // The last step has no next one, so at 127 both ends are equal and the fine byte adds nothing.
    double a = t(coarse), b = t(std::min(coarse + 1, 127));
    // From step 64 to 65 the speed grows by 4888, or 19 per fine unit after truncation, so coarse
    // 64 with fine 10 gives 65520 + 190 = 65710.
    return static_cast<int32_t>(a + fine * std::trunc((b - a) / 256));
}

SimDeck::SimDeck(const Profile& profile) : mProfile(profile), mClock(libraryClock)
{
    // Without a first reading the first advance would count all the time since the clock's zero as
    // tape motion.
    mLastMs = mClock();
    mClips = {"CLIPA", "CLIPB", "CLIPC"};
}

// A null clock brings back the library's. The last reading is taken anew, as the difference
// between two unrelated clocks would otherwise move the tape.
void SimDeck::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> g(mLock);
    mClock = clock ? clock : libraryClock;
    mLastMs = mClock();
}

void SimDeck::SetFrameLock(std::function<int64_t()> reference)
{
    std::lock_guard<std::mutex> g(mLock);
    // Motion up to now belongs to the old time base and has to be settled before the reference
    // changes.
    advance();
    mReference = std::move(reference);
    if (mReference)
        mLastReference = mReference();
    // Recorded frames refer to the previous reference count and mean nothing under the new one.
    mShown.clear();
}

// Answers the reference frame at which a position was first shown, or -1 if it was not recorded.
int64_t SimDeck::ReferenceOf(int32_t position)
{
    std::lock_guard<std::mutex> g(mLock);
    advance();
    auto at = mShown.find(position);
    return at == mShown.end() ? -1 : at->second;
}

size_t SimDeck::MalformedFrames()
{
    std::lock_guard<std::mutex> g(mLock);
    return mMalformed;
}

size_t SimDeck::HostFrames()
{
    std::lock_guard<std::mutex> g(mLock);
    return mHostFrames;
}

// Brings position and state up to the present. It must run before a speed or state change, or the
// time already passed would be counted at the new speed.
void SimDeck::advance()
{
    uint64_t now = mClock();
    // The subtraction is unsigned, so the clock must not run backwards.
    double dt = static_cast<double>(now - mLastMs);
    mLastMs = now;
    int64_t frames = 0;
    if (mReference) {
        // Locked: the tape moves at reference frame boundaries only.
        const int64_t reference = mReference();
        frames = reference - mLastReference;
        mLastReference = reference;
    }
    // The position stays where it was during a cue and jumps to the target when the settle time is
    // over; the return keeps other motion out of it.
    if (mState == Transport::Cueing) {
        if (now >= mCueDoneMs) {
            mPosition = mCueTarget;
            mState = Transport::Still;
            mSpeed = 0;
            mSearchSpeed = 0;
        }
        return;
    }
    if (mSpeed != 0 && mState != Transport::Eject) {
        if (mReference) {
            const double before = mPosition;
            // Moves by whole reference frames scaled by speed: 4 frames at 32760 advance the tape
            // by 2.
            mPosition += static_cast<double>(frames) * mSpeed / 65520.0;
            // Forward at play speed each frame is shown for one reference
            // frame, the first at the boundary after the one it began on.
            if (mSpeed == 65520 && frames > 0) {
                // With position 100, three new frames and the reference now at 50, this records
                // 101 at 48, 102 at 49 and 103 at 50. An entry already present keeps its first
                // value.
                for (int64_t k = 1; k <= frames; ++k)
                    mShown.emplace(static_cast<int32_t>(before) + static_cast<int32_t>(k), mLastReference - frames + k);
                // Bounds the record on long runs by dropping entries from its front.
                while (mShown.size() > 100000)
                    mShown.erase(mShown.begin());
            }
        } else {
            // Free running: at play speed 1001 ms are 30 frames for the default frame length.
            mPosition += dt / frameMs(mProfile.tcType) * mSpeed / 65520.0;
        }
    }
    // Winding back past the start of the tape ends in a stop at zero.
    if (mPosition < 0)
        mPosition = 0, mSpeed = 0, mState = Transport::Stop;
    // A late call may have run past the out point, so the position is put back exactly on it.
    if (mState == Transport::Edit && mPosition >= mEditEnd) {
        mPosition = mEditEnd;
        mState = Transport::Still;
        mSpeed = 0;
    }
}

std::string SimDeck::hex(const uint8_t* b, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        char t[4];
        std::snprintf(t, sizeof t, i ? " %02X" : "%02X", b[i]);
        s += t;
    }
    return s;
}

// Takes bytes in whatever pieces they come. A block split over several calls waits in mIn, and
// several blocks in one call are answered in turn.
void SimDeck::Receive(const uint8_t* data, size_t n)
{
    std::lock_guard<std::mutex> g(mLock);
    mIn.insert(mIn.end(), data, data + n);
    for (;;) {
        if (mIn.empty())
            return;
        size_t length;
        // Only a deck that speaks SR framing reads 0x30 as its start; a
        // 9-pin deck reads every block as 9-pin.
        if (mIn[0] == 0x30 && mProfile.sr) {
            // The length stands in the second byte, so one byte is not enough to go on.
            if (mIn.size() < 2)
                return;
            // The count covers the payload only; start, count, two command bytes and the checksum
            // make the other five.
            length = mIn[1] + 5u;
        } else {
            // The low half of the first byte counts the data bytes, and two command bytes and the
            // checksum are added: 61 20 with one data byte is 4 long.
            length = (mIn[0] & 0x0F) + 3u;
        }
        if (mIn.size() < length)
            return;
        std::vector<uint8_t> f(mIn.begin(), mIn.begin() + static_cast<long>(length));
        mIn.erase(mIn.begin(), mIn.begin() + static_cast<long>(length));
        // Logged before the dead check, so a test can see what a silent deck was sent.
        mTranscript.push_back("> " + hex(f.data(), f.size()));
        mFrameTimes.push_back(mClock());
        mLineTimes.push_back({'>', steadyUs(), hex(f.data(), f.size())});
        if (mDead)
            continue;
        // The checksum is the low byte of the sum of all bytes before it: 20 01 is followed by 21.
        unsigned s = 0;
        for (size_t i = 0; i + 1 < length; ++i)
            s += f[i];
        // The tape runs on at its old speed up to the moment the command arrives.
        advance();
        ++mHostFrames;
        if (static_cast<uint8_t>(s) != f[length - 1]) {
            ++mMalformed;
            mTranscript.back() += "  (bad checksum)";
            // A damaged block is answered but not carried out, so it leaves the transport alone.
            nak(0x04);
            continue;
        }
        if (f[0] == 0x30 && mProfile.sr)
            handleSr(f.data(), length);
        else if (mProfile.srOnly && !(f[0] == 0x00 && f[1] == 0x11))
            nak(0x01);   // under SR control the deck takes no 9-pin command but DEVICE TYPE
        else
            handle9Pin(f.data(), length);
    }
}

// Finishes an answer and sends it. Callers leave the count open, since it is filled in here from
// the real size: four data bytes turn 0x70 into 0x74. The checksum follows, and then at most one
// queued fault is applied.
void SimDeck::reply(std::vector<uint8_t> b, bool sr)
{
    if (sr) {
        b[1] = static_cast<uint8_t>(b.size() - 4);
    } else {
        b[0] = static_cast<uint8_t>((b[0] & 0xF0) | ((b.size() - 2) & 0x0F));
    }
    unsigned s = 0;
    for (uint8_t x : b)
        s += x;
    b.push_back(static_cast<uint8_t>(s));
    // Any hold left by an earlier late reply ends with the next one.
    mOutReadyMs = 0;
    if (!mFaults.empty()) {
        Fault f = mFaults.front();
        mFaults.pop_front();
        switch (f.kind) {
        case kNak:
            // Only the answer changes; the command has already had its effect on the deck.
            b = {0x11, 0x12, static_cast<uint8_t>(f.value)};
            b.push_back(static_cast<uint8_t>(0x11 + 0x12 + f.value));
            break;
        case kBadSum:
            b.back() = static_cast<uint8_t>(b.back() + 1);
            break;
        case kSilence:
            mTranscript.push_back("< (silence)");
            return;
        case kLate:
            // The bytes are queued at once, but Send gives nothing out before this time.
            mOutReadyMs = mClock() + static_cast<uint64_t>(f.value);
            break;
        case kPartial:
            // Cuts the reply to the given number of bytes; one that is shorter already stays as it
            // is.
            b.resize(std::min(b.size(), static_cast<size_t>(f.value)));
            break;
        }
    }
    mTranscript.push_back("< " + hex(b.data(), b.size()));
    deliver(b);
}

// Onto the line: at once, or after the line's delay.
void SimDeck::deliver(const std::vector<uint8_t>& bytes)
{
    // With no delay the bytes can be read immediately; otherwise they wait in mInFlight with their
    // arrival time.
    if (mReplyDelayMs <= 0) {
        onLine(bytes);
        return;
    }
    mInFlight.push_back({mClock() + static_cast<uint64_t>(mReplyDelayMs), bytes});
}

void SimDeck::onLine(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    mOut.insert(mOut.end(), bytes.begin(), bytes.end());
    // Remembers how long each reply is, so that Send can tell when its last byte has been taken.
    mSending.emplace_back(bytes.size(), hex(bytes.data(), bytes.size()));
}

// Replies whose time on the line is over reach the host's side.
void SimDeck::arrive()
{
    uint64_t now = mClock();
    // Stops at the first reply that is not due, so replies keep their order even if the delay was
    // shortened in between.
    while (!mInFlight.empty() && mInFlight.front().arriveMs <= now) {
        onLine(mInFlight.front().bytes);
        mInFlight.pop_front();
    }
}

void SimDeck::ack()
{
    reply({0x10, 0x01});
}

// Builds its block directly instead of through reply, so a refusal uses up no queued fault. Code
// 0x01 gives 11 12 01 24.
void SimDeck::nak(uint8_t e)
{
    std::vector<uint8_t> b = {0x11, 0x12, e, static_cast<uint8_t>(0x11 + 0x12 + e)};
    mTranscript.push_back("< " + hex(b.data(), b.size()));
    deliver(b);
}

// Copies nine status bytes that replace the live ones until a null pointer lifts them.
void SimDeck::ForceStatus(const uint8_t* d9)
{
    std::lock_guard<std::mutex> g(mLock);
    mForced = d9 != nullptr;
    if (d9)
        std::memcpy(mForcedStatus, d9, 9);
}

// Writes ten bytes, so the caller's buffer must hold that many. With a forced status the tenth
// stays zero.
void SimDeck::status(uint8_t* d)
{
    std::memset(d, 0, 10);
    if (mForced) {
        std::memcpy(d, mForcedStatus, 9);
        return;
    }
    if (mLocal)
        d[0] |= 0x01;
    if (mHardError)
        d[0] |= 0x04;
    if (mNoTape || mState == Transport::Eject)
        d[0] |= 0x20;
    switch (mState) {
    case Transport::Stop: d[1] = 0x20; break;
    case Transport::Play: d[1] = 0x01; break;
    case Transport::Record: d[1] = 0x02; break;
    case Transport::Edit:
        // An auto edit plays its preroll and records (with play) from the
        // in point, showing AUTO EDIT throughout and EDIT while it records;
        // a preview only plays, showing PREVIEW.
        if (mEditIn == (1 << 30)) {
            // The in point 1 << 30 marks a preview, set by handle9Pin.
            d[1] = 0x01;
            d[4] = 0x02;
        } else if (mPosition < mEditIn) {
            d[1] = 0x01;
            d[4] = 0x04;
        } else {
            d[1] = 0x03;
            d[4] = 0x04 | 0x10;
        }
        break;
    case Transport::FastForward: d[1] = 0x04; break;
    case Transport::Rewind: d[1] = 0x08; break;
    case Transport::Eject: d[1] = 0x10; break;
    case Transport::Still: d[2] = 0x02 | 0x01; break;
    case Transport::Cueing:
        // Searching for the cue point at shuttle speed.
        d[2] = static_cast<uint8_t>(0x20 | (mSearchSpeed < 0 ? 0x04 : 0));
        break;
    case Transport::Shuttle:
        // A shuttle at speed zero shows the halted bit instead of the shuttle bit.
        d[2] = mSpeed == 0 ? 0x02 : 0x10;
        if (mSpeed < 0)
            d[2] |= 0x04;
        if (mSpeed != 0)
            d[4] |= 0x01;
        break;
    }
    if (mInPoint >= 0)
        d[3] |= 0x01;
    if (mOutPoint >= 0)
        d[3] |= 0x02;
    if (mAutoMode)
        d[3] |= 0x80;
    d[5] = static_cast<uint8_t>(mPreset & 0x7F);
}

// Carries out one complete 9-pin block whose checksum has been verified. Blocks that match no case
// here or in the disk list end in the refusal at the bottom.
void SimDeck::handle9Pin(const uint8_t* f, size_t n)
{
    uint8_t c2 = f[1];
    const uint8_t* data = f + 2;
    // Leaves out the two command bytes and the checksum.
    size_t count = n - 3;
    // The first byte is kept whole, with its data count, so the same command with one and with two
    // data bytes has separate cases, such as 0x2111 and 0x2211.
    uint16_t cmd = static_cast<uint16_t>((f[0] << 8) | c2);
    bool tapeOk = !mNoTape && mState != Transport::Eject;
    // Shared path of the motion commands: without tape or in local mode it refuses and changes
    // nothing, otherwise it sets state and speed and acknowledges.
    auto transport = [&](Transport t, int32_t speed) {
        if (!tapeOk || mLocal) {
            nak(0x01);
            return;
        }
        mState = t;
        mSpeed = speed;
        // A halted transport parks on the frame it is showing.
        if (speed == 0)
            mPosition = std::floor(mPosition);
        ack();
    };
    auto tc = [&](int32_t frames, uint8_t g, uint8_t k) {
        std::vector<uint8_t> b = {g, k, 0, 0, 0, 0};
        // The time goes behind the two header bytes, which is why the vector already has six.
        FramesToBcd(frames, mProfile.tcType, b.data() + 2);
        reply(b);
    };
    // Reads up to eight characters from the given offset and trims padding. Data that ends before
    // the offset gives an empty name instead of a read past the block.
    auto name = [&](size_t at) {
        std::string s(reinterpret_cast<const char*>(data + at), std::min<size_t>(8, count > at ? count - at : 0));
        while (!s.empty() && (s.back() == ' ' || s.back() == 0))
            s.pop_back();
        return s;
    };
    switch (cmd) {
    case 0x0011:
        reply({0x12, 0x11, static_cast<uint8_t>(mProfile.deviceType >> 8), static_cast<uint8_t>(mProfile.deviceType)});
        return;
    case 0x2000: transport(Transport::Stop, 0); return;
    case 0x2001: transport(Transport::Play, 65520); return;
    case 0x2002: transport(Transport::Record, 65520); return;
    case 0x200F:
        if (mNoTape) {
            nak(0x01);
            return;
        }
        mState = Transport::Eject;
        mSpeed = 0;
        ack();
        return;
    case 0x2010: transport(Transport::FastForward, 50 * 65520); return;
    case 0x2020: transport(Transport::Rewind, -50 * 65520); return;
    case 0x2040:
    case 0x2042:
        // Both edit points must be set before an edit or a preview can start.
        if (!tapeOk || mInPoint < 0 || mOutPoint < 0) {
            nak(0x01);
            return;
        }
        // Command 0x42 records from the in point. For 0x40 the in point is set far beyond the
        // tape, which status reads as a preview.
        mEditIn = c2 == 0x42 ? mInPoint : 1 << 30;
        mEditEnd = mOutPoint;
        // The edit begins at the preroll point without a search: in point 1000 with preroll 150
        // starts at 850 and plays on to the out point.
        mPosition = mInPoint - mPreroll;
        mState = Transport::Edit;
        mSpeed = 65520;
        ack();
        return;
    case 0x2060:
    case 0x2061:
    case 0x2063:
        ack();
        return;
    case 0x2064:
        mEditOn = false;
        // Leaving edit turns a running record back into play without halting the tape.
        if (mState == Transport::Record)
            mState = Transport::Play;
        ack();
        return;
    case 0x2065:
        mEditOn = true;
        // Entering edit records only if the deck is already playing; in other states just the flag
        // is set.
        if (mState == Transport::Play)
            mState = Transport::Record;
        ack();
        return;
    // JOG, VAR and SHUTTLE come with one speed byte or two (coarse, fine).
    case 0x2111:
    case 0x2112:
    case 0x2113:
    case 0x2121:
    case 0x2122:
    case 0x2123:
    case 0x2211:
    case 0x2212:
    case 0x2213:
    case 0x2221:
    case 0x2222:
    case 0x2223: {
        // The variable-speed forms in both directions are refused when the profile lacks them,
        // while jog and shuttle still work.
        if ((c2 == 0x12 || c2 == 0x22) && !mProfile.varPlay) {
            nak(0x01);
            return;
        }
        // A missing fine byte counts as 0.
        int32_t v = SonySpeed(data[0], count > 1 ? data[1] : 0);
        // This bit of the command selects reverse.
        if (c2 & 0x20)
            v = -v;
        // Speed zero is reported as a still picture rather than a shuttle.
        if (v == 0)
            transport(Transport::Still, 0);
        else
            transport(Transport::Shuttle, v);
        return;
    }
    case 0x2431:
    case 0x2C31:
        if (!tapeOk || mRefuseCue || mLocal) {
            nak(0x01);
            return;
        }
        // The longer form carries a clip name behind the four time bytes and is taken only by a
        // disk profile.
        if (f[0] == 0x2C && !mProfile.disk) {
            nak(0x01);
            return;
        }
        if (cmd == 0x2C31)
            mCurrentClip = name(4);
        mCueTarget = BcdToFrames(data, mProfile.tcType);
        mSpeed = 0;
        // Without a settle time the cue is finished before the acknowledgement goes out. Otherwise
        // advance completes it once mCueDoneMs is reached.
        if (mProfile.cueSettleMs <= 0) {
            mPosition = mCueTarget;
            mState = Transport::Still;
        } else {
            mState = Transport::Cueing;
            mCueDoneMs = mClock() + static_cast<uint64_t>(mProfile.cueSettleMs);
            // The search speed feeds only the status and speed answers; the position does not
            // follow it.
            mSearchSpeed = mCueTarget >= mPosition ? 20 * 65520 : -20 * 65520;
        }
        ack();
        return;
    case 0x4404:
    case 0x4431:
        if (cmd == 0x4431)
            mPreroll = BcdToFrames(data, mProfile.tcType);
        ack();
        return;
    // Marks the whole frame the tape is on now; 0x4414 and 0x4415 take the time from the command
    // instead.
    case 0x4010: mInPoint = static_cast<int32_t>(mPosition); ack(); return;
    case 0x4011: mOutPoint = static_cast<int32_t>(mPosition); ack(); return;
    case 0x4414: mInPoint = BcdToFrames(data, mProfile.tcType); ack(); return;
    case 0x4415: mOutPoint = BcdToFrames(data, mProfile.tcType); ack(); return;
    case 0x4416: // AUDIO IN and OUT DATA PRESET: the video points serve both
    case 0x4417: ack(); return;
    case 0x4020: mInPoint = -1; ack(); return;
    case 0x4021: mOutPoint = -1; ack(); return;
    case 0x4015: mOutPoint = -1; ack(); return;
    // The one-byte form leaves the audio preset as it was.
    case 0x4130: mPreset = data[0]; ack(); return;
    case 0x4230: mPreset = data[0]; mPresetAudio = data[1]; ack(); return;
    case 0x4330: mPreset = data[0]; mPresetAudio = data[1]; ack(); return;
    // These are acknowledged without any effect on the deck, so a host sequence containing them
    // can go on.
    case 0x4132:
    case 0x4133:
    case 0x4134:
    case 0x4135:
    case 0x4136:
    case 0x4137:
    case 0x413E:
    case 0x4150:
    case 0x4048:
    case 0x4049:
    case 0x4099:
        ack();
        return;
    case 0x4040: mAutoMode = false; ack(); return;
    case 0x4041: mAutoMode = true; ack(); return;
    // The data byte is a set of wishes: 0x01 and 0x02 ask for the time of a source, 0x10 and 0x20
    // for user bits.
    case 0x610C: {
        uint8_t k = data[0];
        // A time of one source with the user bits of the other.
        const bool mixed = ((k & 0x01) && (k & 0x20) && !(k & 0x10)) || ((k & 0x02) && (k & 0x10) && !(k & 0x20));
        // The profile decides how a mixed request ends: a refusal, a bare 70 0D, or else the
        // ordinary answer below.
        if (mixed && mProfile.mixedTimeSense == Profile::MixedTimeSense::Refuse) {
            nak(0x01);
            return;
        }
        if (mixed && mProfile.mixedTimeSense == Profile::MixedTimeSense::Missing) {
            reply({0x70, 0x0D});
            return;
        }
        uint8_t b[4];
        FramesToBcd(static_cast<int32_t>(mPosition), mProfile.tcType, b);
        std::vector<uint8_t> r;
        // Requests for time with user bits are tested first, because they would also match the
        // plain time tests further down. The user bits are always 12 34 56 78.
        if ((k & 0x01) && (k & 0x30))
            r = {0x78, 0x14, b[0], b[1], b[2], b[3], 0x12, 0x34, 0x56, 0x78};
        else if ((k & 0x02) && (k & 0x30))
            r = {0x78, 0x16, b[0], b[1], b[2], b[3], 0x12, 0x34, 0x56, 0x78};
        else if (k & 0x01)
            r = {0x74, 0x04, b[0], b[1], b[2], b[3]};
        else if (k & 0x02)
            r = {0x74, 0x06, b[0], b[1], b[2], b[3]};
        else if (k & 0x10)
            r = {0x74, 0x05, 0x12, 0x34, 0x56, 0x78};
        else if (k & 0x20)
            r = {0x74, 0x07, 0x12, 0x34, 0x56, 0x78};
        else
            r = {0x74, 0x00, b[0], b[1], b[2], b[3]};
        reply(r);
        return;
    }
    case 0x6010:
        // A point that is not set is -1 inside and is reported as time zero.
        tc(mInPoint < 0 ? 0 : mInPoint, 0x74, 0x10);
        return;
    case 0x6011:
        tc(mOutPoint < 0 ? 0 : mOutPoint, 0x74, 0x11);
        return;
    case 0x6120: {
        uint8_t d[10];
        status(d);
        // High half first byte, low half number of bytes: 0x24 asks for status bytes 2 to 5.
        // Requests running past the tenth byte are cut short.
        int start = data[0] >> 4, cnt = data[0] & 0x0F;
        std::vector<uint8_t> r = {0x70, 0x20};
        for (int i = 0; i < cnt && start + i < 10; ++i)
            r.push_back(d[start + i]);
        reply(r);
        return;
    }
    case 0x602E: {
        // Turns the speed back into speed bytes; direction is left out, as status reports it.
        // During a cue the search speed stands in for the real one.
        int32_t a = std::abs(mState == Transport::Cueing ? mSearchSpeed : mSpeed);
        int coarse = 0;
        // Finds the highest coarse step that is not above the speed. Play speed 65520 gives step
        // 64 with fine 0.
        for (int nn = 1; nn < 128; ++nn)
            if (SonySpeed(static_cast<uint8_t>(nn), 0) <= a)
                coarse = nn;
        int32_t base = SonySpeed(static_cast<uint8_t>(coarse), 0);
        int32_t step = (SonySpeed(static_cast<uint8_t>(coarse + 1), 0) - base) / 256;
        // Low steps lie less than 256 apart, so their fine step is 0 and must not be divided by.
        int fine = step ? std::min(255, (a - base) / step) : 0;
        reply({0x72, 0x2E, static_cast<uint8_t>(coarse), static_cast<uint8_t>(fine)});
        return;
    }
    case 0x6130:
        reply({0x72, 0x30, mPreset, mPresetAudio});
        return;
    case 0x6031:
        tc(mPreroll, 0x74, 0x31);
        return;
    case 0x603E:
        reply({0x72, 0x3E, 0x00, 0x00});
        return;
    case 0x6223:
        reply({0x74, 0x23, 0x01, 0x02, 0x03, 0x04});
        return;
    default:
        break;
    }
    // Reached only by commands the list above did not answer; a tape profile goes straight to the
    // refusal.
    if (mProfile.disk) {
        switch (cmd) {
        case 0xA014:
            // Starts the listing again and falls into the shared code without counting up, so the
            // first clip is answered. With the three default clips, the third 0xA015 after it gets
            // the empty end-of-list reply.
            mClipIndex = 0;
            // fall through
        case 0xA015: {
            if (cmd == 0xA015)
                ++mClipIndex;
            if (mClipIndex >= mClips.size()) {
                reply({0x80, 0x14});
                return;
            }
            std::vector<uint8_t> r = {0x88, 0x14};
            std::string s = mClips[mClipIndex];
            // Names have a fixed width of eight: shorter ones are filled with spaces, longer ones
            // cut.
            s.resize(8, ' ');
            r.insert(r.end(), s.begin(), s.end());
            reply(r);
            return;
        }
        case 0xA016: {
            std::vector<uint8_t> r = {0x88, 0x16};
            std::string s = mCurrentClip;
            s.resize(8, ' ');
            r.insert(r.end(), s.begin(), s.end());
            reply(r);
            return;
        }
        case 0xA810:
            mCurrentClip = name(0);
            ack();
            return;
        case 0xA817:
            // Each clip is given the same length of 300 frames.
            tc(300, 0x84, 0x17);
            return;
        case 0x4C14:
            // The time comes first and the clip name behind its four bytes.
            mInPoint = BcdToFrames(data, mProfile.tcType);
            mCurrentClip = name(4);
            ack();
            return;
        case 0x4814:
            mCurrentClip = name(0);
            ack();
            return;
        case 0xA802:
        case 0xAC02:
        case 0xA404:
        case 0xA804:
        case 0xAC04:
        case 0xA005:
        case 0xA405:
        case 0xA423:
            ack();
            return;
        default:
            break;
        }
    }
    nak(0x01);
}

// Carries out one SR block: the command stands in bytes 2 and 3 and the payload from byte 4.
// Motion commands set state and speed directly, without the tape and local checks of the 9-pin
// side.
void SimDeck::handleSr(const uint8_t* f, size_t n)
{
    (void)n;
    uint16_t cmd = static_cast<uint16_t>((f[2] << 8) | f[3]);
    const uint8_t* data = f + 4;
    auto srReply = [&](uint8_t a, uint8_t b, std::vector<uint8_t> payload) {
        // The 0 holds the place of the count, which reply fills in.
        std::vector<uint8_t> r = {0x30, 0, a, b};
        r.insert(r.end(), payload.begin(), payload.end());
        reply(r, true);
    };
    switch (cmd) {
    case 0x14D0:
        srReply(0x15, 0xD0, {0, 0, 0, 0, 3, 0});
        return;
    case 0x1AD0: {
        // States outside this list, such as winding or cueing, are reported as 0, the same as
        // stop.
        uint8_t st = mState == Transport::Stop ? 0 : mState == Transport::Play ? 2 : mState == Transport::Record ? 3
                   : mState == Transport::Still ? 21 : mState == Transport::Shuttle ? 16 : 0;
        srReply(0x1B, 0xD0, {0, 0, st, 0});
        return;
    }
    case 0x1AC0: {
        uint8_t b[4];
        FramesToBcd(static_cast<int32_t>(mPosition), mProfile.tcType, b);
        srReply(0x1B, 0xC0, {0, 0, 0, b[0], b[1], b[2], b[3]});
        return;
    }
    case 0x1900: mState = Transport::Stop; mSpeed = 0; ack(); return;
    case 0x1902: mState = Transport::Play; mSpeed = 65520; ack(); return;
    case 0x1912: {
        // A 23-bit amount, low byte first, in thousandths of play speed; the top bit of the last
        // byte is the direction. 500 gives 32760.
        int32_t s = data[1] | (data[2] << 8) | ((data[3] & 0x7F) << 16);
        // Widened to 64 bits because 33000 * 65520 already exceeds 32 bits.
        int32_t v = static_cast<int32_t>(static_cast<int64_t>(s) * 65520 / 1000);
        if (data[3] & 0x80)
            v = -v;
        mSpeed = v;
        mState = v ? Transport::Shuttle : Transport::Still;
        ack();
        return;
    }
    case 0x1916:
        // An SR cue is complete at once; the profile's settle time does not apply.
        mPosition = BcdToFrames(data + 1, mProfile.tcType);
        mState = Transport::Still;
        mSpeed = 0;
        ack();
        return;
    case 0xF6FB:
        srReply(0xF7, 0xFB, {0, static_cast<uint8_t>(mSrMode ? 0x80 : 0)});
        return;
    case 0xF6FA:
        mSrMode = data[1] != 0;
        ack();
        return;
    case 0xF322:
        mSrClip = data[1] | (data[2] << 8);
        ack();
        return;
    case 0xF422: {
        std::vector<uint8_t> p(151 + 4 - 4 + 1, 0);
        p[0] = static_cast<uint8_t>(mSrClip >> 8);
        p[1] = static_cast<uint8_t>(mSrClip);
        const char* file = "FILE00000001";
        std::memcpy(p.data() + 5, file, std::strlen(file));
        // length 250 frames at 139, time code at 151
        p.resize(152, 0);
        // The payload leaves out the four header bytes, so index 135 is byte 139 of the block and
        // index 147 below is byte 151.
        p[135] = 250;
        uint8_t b[4];
        FramesToBcd(1000, mProfile.tcType, b);
        std::memcpy(p.data() + 147, b, 4);
        srReply(0xF5, 0x22, p);
        return;
    }
    case 0xF321:
    case 0x1600:
    case 0xF9FA:
        ack();
        return;
    case 0xF421:
        srReply(0xF5, 0x21, {0, 3, 1});
        return;
    default:
        break;
    }
    std::vector<uint8_t> b = {0x11, 0x02, 0x01, 0x00};
    mTranscript.push_back("< " + hex(b.data(), b.size()));
    deliver(b);
}

// Hands out at most max bytes that have arrived, possibly none and possibly part of a reply; the
// rest stays for the next call.
size_t SimDeck::Send(uint8_t* out, size_t max)
{
    std::lock_guard<std::mutex> g(mLock);
    arrive();
    // Holds back everything queued, not only the late reply; 0 means there is no hold.
    if (mOutReadyMs && mClock() < mOutReadyMs)
        return 0;
    size_t n = std::min(max, mOut.size());
    for (size_t i = 0; i < n; ++i) {
        out[i] = mOut.front();
        mOut.pop_front();
    }
    // Charges the bytes taken to the replies they came from and notes the time when a reply is
    // complete. Taking 5 bytes of replies of 3 and 4 logs the first and leaves 2 open on the
    // second.
    for (size_t left = n; left > 0 && !mSending.empty();) {
        const size_t part = std::min(left, mSending.front().first);
        left -= part;
        mSending.front().first -= part;
        if (mSending.front().first == 0) {
            mLineTimes.push_back({'<', steadyUs(), mSending.front().second});
            mSending.pop_front();
        }
    }
    return n;
}

void SimDeck::Purge()
{
    std::lock_guard<std::mutex> g(mLock);
    // Replies already due count as received and are dropped too. Those still in flight arrive
    // after the purge, as on a real line.
    arrive();
    mOut.clear();
    mSending.clear();
}

size_t SimDeck::Pending()
{
    std::lock_guard<std::mutex> g(mLock);
    arrive();
    return mOut.size();
}

int32_t SimDeck::Position()
{
    std::lock_guard<std::mutex> g(mLock);
    advance();
    return static_cast<int32_t>(mPosition);
}

void SimDeck::SetPosition(int32_t frames)
{
    std::lock_guard<std::mutex> g(mLock);
    mPosition = frames;
}

Transport SimDeck::State()
{
    std::lock_guard<std::mutex> g(mLock);
    advance();
    return mState;
}

int32_t SimDeck::Speed()
{
    std::lock_guard<std::mutex> g(mLock);
    return mSpeed;
}

int32_t SimDeck::InPoint() { std::lock_guard<std::mutex> g(mLock); return mInPoint; }
int32_t SimDeck::OutPoint() { std::lock_guard<std::mutex> g(mLock); return mOutPoint; }
uint8_t SimDeck::EditPresetByte() { std::lock_guard<std::mutex> g(mLock); return mPreset; }

// The Inject methods queue the given number of faults, one per later reply; a count of zero or
// less adds nothing.
void SimDeck::InjectNak(uint8_t e, int count) { std::lock_guard<std::mutex> g(mLock); while (count-- > 0) mFaults.push_back({kNak, e}); }
void SimDeck::InjectBadChecksum(int count) { std::lock_guard<std::mutex> g(mLock); while (count-- > 0) mFaults.push_back({kBadSum, 0}); }
void SimDeck::InjectSilence(int count) { std::lock_guard<std::mutex> g(mLock); while (count-- > 0) mFaults.push_back({kSilence, 0}); }
void SimDeck::InjectLate(int ms, int count) { std::lock_guard<std::mutex> g(mLock); while (count-- > 0) mFaults.push_back({kLate, ms}); }
void SimDeck::InjectPartial(int bytes, int count) { std::lock_guard<std::mutex> g(mLock); while (count-- > 0) mFaults.push_back({kPartial, bytes}); }
void SimDeck::SetLocal(bool on) { std::lock_guard<std::mutex> g(mLock); mLocal = on; }
void SimDeck::SetNoTape(bool on) { std::lock_guard<std::mutex> g(mLock); mNoTape = on; }
void SimDeck::SetRefuseCue(bool on) { std::lock_guard<std::mutex> g(mLock); mRefuseCue = on; }
// A dead deck still logs the blocks it receives but neither answers nor obeys them.
void SimDeck::SetDead(bool on) { std::lock_guard<std::mutex> g(mLock); mDead = on; }
void SimDeck::SetHardError(bool on) { std::lock_guard<std::mutex> g(mLock); mHardError = on; }
void SimDeck::SetReplyDelay(int ms) { std::lock_guard<std::mutex> g(mLock); mReplyDelayMs = ms; }

// Acts as an operator at the deck: it works in local mode too, and the host learns of it only
// through its next status poll. Returns false for an unknown button, which changes no control and
// is not logged.
bool SimDeck::FrontPanel(const std::string& button)
{
    std::lock_guard<std::mutex> g(mLock);
    advance();
    // Whatever the deck was doing for the host (a cue, an edit) ends.
    auto halt = [this](Transport t) {
        mState = t;
        mSpeed = 0;
        mSearchSpeed = 0;
        // Parks on a whole frame, as the halting host commands do.
        mPosition = std::floor(mPosition);
        mEditOn = false;
    };
    if (button == "stop") {
        halt(Transport::Stop);
    } else if (button == "still") {
        halt(Transport::Still);
    } else if (button == "eject") {
        halt(Transport::Eject);
    } else if (button == "play") {
        // The button is known, so the answer is still true, but nothing moves and no line is
        // logged.
        if (mNoTape || mState == Transport::Eject)
            return true;   // nothing to play
        mState = Transport::Play;
        mSpeed = 65520;
    } else if (button == "local") {
        mLocal = true;
    } else if (button == "remote") {
        mLocal = false;
    } else {
        return false;
    }
    mTranscript.push_back("| front panel: " + button);
    return true;
}

std::vector<std::string> SimDeck::Transcript()
{
    std::lock_guard<std::mutex> g(mLock);
    return mTranscript;
}

// Clears the logs and counters only; transport, queued faults and unread replies remain.
void SimDeck::ClearTranscript()
{
    std::lock_guard<std::mutex> g(mLock);
    mTranscript.clear();
    mFrameTimes.clear();
    mLineTimes.clear();
    mMalformed = 0;
    mHostFrames = 0;
}

std::vector<uint64_t> SimDeck::FrameTimes()
{
    std::lock_guard<std::mutex> g(mLock);
    return mFrameTimes;
}

std::vector<SimDeck::LineTime> SimDeck::LineTimes()
{
    std::lock_guard<std::mutex> g(mLock);
    return mLineTimes;
}

// Lists what the host asked for, with the answer beside each command and routine polls left out.
// The lock is taken inside Transcript; holding it here as well would deadlock.
std::vector<std::string> SimDeck::Commands()
{
    std::vector<std::string> all = Transcript(), out;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string& l = all[i];
        if (l[0] != '>')
            continue;
        // The comparison starts at 2 to skip the direction mark and space. Status, time, device
        // type and speed polls are left out.
        if (l.compare(2, 5, "61 20") == 0 || l.compare(2, 5, "61 0C") == 0 || l.compare(2, 5, "00 11") == 0 ||
            l.compare(2, 5, "60 2E") == 0)
            continue;
        std::string pair = l;
        if (i + 1 < all.size() && all[i + 1][0] == '<')
            pair += " | " + all[i + 1];
        // Repeats count as one even if polls lay between them, since those are already gone.
        if (!out.empty() && out.back() == pair)
            continue;
        out.push_back(pair);
    }
    return out;
}

int32_t SimAttach(void*) { return 1; }
int32_t SimRelease(void*) { return 1; }
// The callbacks get the deck as their user pointer and return 1 for success. Only a receive purge
// matters here, because written bytes are consumed at once.
int32_t SimPurge(void* user, int32_t receive, int32_t)
{
    if (receive)
        static_cast<SimDeck*>(user)->Purge();
    return 1;
}
int32_t SimRead(void* user, void* buffer, uint32_t count, uint32_t* done)
{
    *done = static_cast<uint32_t>(static_cast<SimDeck*>(user)->Send(static_cast<uint8_t*>(buffer), count));
    return 1;
}
int32_t SimWrite(void* user, const void* buffer, uint32_t count, uint32_t* done)
{
    // The deck takes the whole block, so a write is never partial.
    static_cast<SimDeck*>(user)->Receive(static_cast<const uint8_t*>(buffer), count);
    *done = count;
    return 1;
}

// Opens a pseudo terminal and serves the deck on it from a thread. On failure the reason is in
// mError, the master is closed and no thread is started.
PtyDeck::PtyDeck(SimDeck* deck) : mDeck(deck)
{
    auto fail = [this](const char* step) {
        // The error text is taken before close, which could change errno.
        mError = std::string(step) + ": " + std::strerror(errno);
        if (mMaster >= 0)
            close(mMaster);
        mMaster = -1;
    };
    mMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mMaster < 0) {
        fail("posix_openpt");
        return;
    }
    if (grantpt(mMaster) != 0) {
        fail("grantpt");
        return;
    }
    if (unlockpt(mMaster) != 0) {
        fail("unlockpt");
        return;
    }
    char name[128];
    int e = ptsname_r(mMaster, name, sizeof name);
    if (e != 0) {
        // ptsname_r returns its error number, which is put in errno for the shared failure path.
        errno = e;
        fail("ptsname_r");
        return;
    }
    mSlave = name;
    if (pipe2(mWake, O_CLOEXEC) != 0) {
        // Marks the pipe as absent so that Stop does not close it.
        mWake[0] = mWake[1] = -1;
        fail("pipe2");
        return;
    }
    // Started last, because run uses the terminal, the pipe and the deck from its first turn.
    mThread = new std::thread([this] { run(); });
}

PtyDeck::~PtyDeck()
{
    Stop();
}

// Wakes the thread through the pipe, joins it and only then closes the descriptors it was polling.
// A second call finds everything cleared and does nothing, so an explicit Stop before the
// destructor is fine.
void PtyDeck::Stop()
{
    if (mThread) {
        char c = 1;
        (void)!write(mWake[1], &c, 1);
        auto* t = static_cast<std::thread*>(mThread);
        t->join();
        delete t;
        mThread = nullptr;
    }
    if (mMaster >= 0)
        close(mMaster);
    if (mWake[0] >= 0)
        close(mWake[0]), close(mWake[1]);
    mMaster = mWake[0] = mWake[1] = -1;
}

void PtyDeck::run()
{
    uint8_t buf[512];
    for (;;) {
        pollfd p[2] = {{mMaster, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        // The 2 ms limit keeps the loop turning without input, as delayed replies come due by time
        // alone.
        int r = poll(p, 2, 2);
        // After a failed poll, for instance one interrupted by a signal, the result flags mean
        // nothing, so it polls again.
        if (r < 0)
            continue;
        if (p[1].revents)
            return;
        if (p[0].revents & POLLIN) {
            ssize_t n = read(mMaster, buf, sizeof buf);
            if (n > 0)
                mDeck->Receive(buf, static_cast<size_t>(n));
        }
        size_t n = mDeck->Send(buf, sizeof buf);
        size_t off = 0;
        // The terminal may take only part of the bytes. If a write fails, the rest of this batch
        // is dropped, since Send has already given it up.
        while (off < n) {
            ssize_t w = write(mMaster, buf + off, n - off);
            if (w <= 0)
                break;
            off += static_cast<size_t>(w);
        }
    }
}

} // namespace simdeck
