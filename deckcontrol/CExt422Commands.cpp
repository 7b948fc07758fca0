// The 9-pin channel's deck operations: cue, play, stop, record, edits, clip
// operations of disk recorders, edit presets and transfers.
#include "deckcontrol/CExt422.h"

#include "deckcontrol/kqClipName.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/kqTimeCode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns deck operations into command frames and checks the answers. Most operations first ask
// checkOp, then branch on the protocol: an SR channel goes to an sr method, does nothing or is
// refused, while a 9-pin channel builds its frame here and sends it through sendAck. Play and
// Record can also queue jobs, which finish the operation once the deck reaches a position. The
// shared state is the status record, touched under mLock, the deck's status bytes in mD, and
// mClipMode, which ClipNameRequest switches on and which opens the clip paths of Play, Record and
// ClipLoad.
const uint32_t kWarning = 0x80000000u;

void warn(const char* text)
{
    kqLogCode(kWarning, nullptr, 0, "WARNING(vExt422): %s\n", text);
}

void status422(const char* text)
{
    kqLogCode(0, nullptr, 0, "STATUS(vExt422): %s\n", text);
}

// The eight characters of a clip name on the wire, blank padded.
void name8(const char* name, uint8_t* out)
{
    // One index runs through both loops, so the blanks start where the name ended: "AB" gives 41
    // 42 and six 20 bytes. A null name gives eight blanks, and no terminator is written.
    size_t i = 0;
    for (; name && name[i] && i < 8; ++i)
        out[i] = static_cast<uint8_t>(name[i]);
    for (; i < 8; ++i)
        out[i] = ' ';
}

} // namespace

int32_t CExt422::Cue(int32_t frame)
{
    return Seek(frame);
}

// Frame -1 means halt where the tape stands. Otherwise the result is 0 once a halt or cue is
// acknowledged, 1 when the cue is refused twice, and -1 when checkOp fails.
int32_t CExt422::Seek(int32_t frame)
{
    if (mProtocol.load() == kProtocolSr)
        return checkOp() != 0 ? -1 : srSeek(frame);
    if (checkOp() != 0) {
        // The fifth byte is room for the checksum that vExtSerial writes in place. Arrays handed
        // to sendAck carry no such byte. The frame itself is a jog forward at speed zero, which
        // holds the picture still.
        uint8_t halt[5] = {0x22, 0x11, 0x00, 0x00, 0};
        vExtSerial(halt, nullptr);
        kqSleepMs(33);
        PortPurge(1, 1);
        return -1;
    }
    uint8_t halt[4] = {0x22, 0x11, 0x00, 0x00};
    if (frame == -1)
        return sendAck(halt, 4) == 0 ? 0 : 1;
    int32_t pos;
    {
        kqOSLockGuard guard(&mLock);
        pos = status()->position;
    }
    // Already at the target, so a halt is enough. If the deck refuses the halt, control falls
    // through to a full cue to the same frame.
    if (frame == pos && sendAck(halt, 4) == 0)
        return 0;
    uint8_t tc[4];
    tcBytes(frame, tc);
    // tcBytes yields BCD with frames first and hours last, so the log prints the bytes backwards.
    // The tens of frames are masked to two bits because the bits above them in that byte are not
    // digits.
    kqLog("VTRSeek=%c%c:%c%c:%c%c:%c%c(%ld-%ldt) ", '0' + (tc[3] >> 4), '0' + (tc[3] & 15), '0' + (tc[2] >> 4),
          '0' + (tc[2] & 15), '0' + (tc[1] >> 4), '0' + (tc[1] & 15), '0' + ((tc[0] >> 4) & 3), '0' + (tc[0] & 15),
          static_cast<long>(frame), static_cast<long>(mTcType));
    uint8_t cue[6] = {0x24, 0x31, tc[0], tc[1], tc[2], tc[3]};
    // The cue gets a second try after 66 ms before it counts as refused.
    if (sendAck(cue, 6) == 0)
        return 0;
    kqSleepMs(66);
    if (sendAck(cue, 6) == 0)
        return 0;
    // A refused cue is a failure of this command only: the deck may refuse
    // a cue for a passing reason (no tape, local mode), so cueing stays on.
    warn("Cue refused");
    return 1;
}

// Tries the forms in order: a deck-run clip segment, a start point with queued jobs, an end point
// alone, then plain speed. A from or to of -1 means not given. A return of 0 from a queued form
// says the jobs are waiting, not that the play has finished.
int32_t CExt422::Play(int32_t speed, int32_t from, int32_t to)
{
    if (mProtocol.load() == kProtocolSr)
        return checkOp() != 0 ? -1 : srPlay(speed);
    if (checkOp() != 0) {
        uint8_t play[3] = {0x20, 0x01, 0};
        vExtSerial(play, nullptr);
        kqSleepMs(33);
        PortPurge(1, 1);
        return -1;
    }
    // In clip mode the deck can run the segment itself: auto mode on, in point, out point, play.
    // The frames are all sent even if an earlier one fails, and any failure drops to the job-based
    // play below.
    if (mClipMode && from != -1 && to != -1) {
        uint8_t f[3] = {0x40, 0x41, 0};
        int32_t ok = vExtSerial(f, nullptr) == 0;
        uint8_t in[7] = {0x44, 0x14};
        tcBytes(from, in + 2);
        in[0] = 0x44;
        ok &= vExtSerial(in, nullptr) == 0;
        uint8_t out[7] = {0x44, 0x15};
        tcBytes(to, out + 2);
        ok &= vExtSerial(out, nullptr) == 0;
        uint8_t play[3] = {0x20, 0x01, 0};
        ok &= vExtSerial(play, nullptr) == 0;
        if (ok)
            return 0;
    }
    if (from != -1) {
        int32_t pos;
        {
            kqOSLockGuard guard(&mLock);
            pos = status()->position;
        }
        if (mCanSeek) {
            uint8_t cue[6] = {0x24, 0x31};
            tcBytes(from, cue + 2);
            // This cue comes before cancelJobs, so a refusal returns with the jobs queued earlier
            // left alone.
            if (sendAck(cue, 6) != 0) {
                // Refused: the play fails, and cueing stays on for the next.
                if (from != pos + 1)
                    kqSleepMs(2);
                warn("Cue refused");
                return 1;
            }
        }
        cancelJobs();
        // The first job waits for the start point and the second then plays at the requested
        // speed. Their order in the array is the order of the operation.
        ExtJob jobs[2] = {};
        jobs[0].state = kJobReachStart;
        jobs[0].start = from;
        jobs[0].end = -1;
        if (to == -1) {
            if (mCanSeek) {
                Seek(from);
                kqSleepMs(66);
                UpdateStatus();
                jobs[0].counter = 0;
            } else {
                // Without seeking, the deck is simply set playing and the first job watches for
                // the start point to come by.
                uint8_t play[2] = {0x20, 0x01};
                sendAck(play, 2);
                jobs[0].counter = 4;
            }
            jobs[1].state = kJobPlay;
            jobs[1].speed = speed;
            jobs[1].start = from;
            jobs[1].end = -1;
            jobs[1].counter = 4;
        } else {
            Seek(from);
            jobs[0].counter = mCanSeek ? 0 : 4;
            jobs[1].state = kJobPlayToEnd;
            jobs[1].speed = speed;
            jobs[1].start = from;
            jobs[1].end = to;
            jobs[1].counter = 10;
        }
        queueJobs(jobs, 2);
        return 0;
    }
    // An end point alone sends no command here. The single job carries the speed and the frame to
    // end at, with -1 marking that there is no start point.
    if (to != -1) {
        ExtJob job = {};
        job.state = kJobPlayToEnd;
        job.speed = speed;
        job.start = -1;
        job.end = to;
        job.counter = 10;
        queueJobs(&job, 1);
        return 0;
    }
    // Speeds are scaled so that 65520 is normal play, which has its own command. On that scale
    // 131040 is double speed and 655200 is ten times.
    if (speed == 65520)
        return sendAck2(0x20, 0x01) == 0 ? 0 : 1;
    {
        kqOSLockGuard guard(&mLock);
        status()->speed = speed;
        status()->flags |= MivokSpeedValid;
    }
    // Beyond ten times normal the speed value is dropped and the deck gets fast forward, or rewind
    // for negative speeds. Exactly 655200 still goes out as a shuttle.
    if (speed > 655200)
        return sendAck2(0x20, 0x10) == 0 ? 0 : 1;
    if (speed < -655200)
        return sendAck2(0x20, 0x20) == 0 ? 0 : 1;
    int32_t a = speed < 0 ? -speed : speed;
    // SpeedToSony takes the magnitude and packs the two speed bytes into one value, coarse in the
    // high byte and fine in the low. Direction travels separately, in the second command byte.
    int32_t bytes = SpeedToSony(a);
    uint8_t coarse = static_cast<uint8_t>(bytes >> 8), fine = static_cast<uint8_t>(bytes);
    bool reverse = speed < 0;
    // Variable play serves up to double speed: -32760 goes out as 22 22, while 196560 goes out as
    // shuttle 22 13. A refusal fails this call and clears mVarPlay, so a repeat of the same
    // request uses shuttle.
    if (mVarPlay && a <= 131040) {
        uint8_t f[4] = {0x22, static_cast<uint8_t>(reverse ? 0x22 : 0x12), coarse, fine};
        if (sendAck(f, 4) != 0) {
            mVarPlay = false;
            return 1;
        }
        return 0;
    }
    uint8_t f[4] = {0x22, static_cast<uint8_t>(reverse ? 0x23 : 0x13), coarse, fine};
    return sendAck(f, 4) == 0 ? 0 : 1;
}

// The frame matters only on an SR deck, which seeks to it before stopping; the 9-pin path ignores
// it. Queued jobs are cancelled ahead of the stop so that a waiting job cannot set the deck moving
// again.
int32_t CExt422::Stop(int32_t frame)
{
    if (mProtocol.load() == kProtocolSr) {
        if (checkOp() != 0)
            return -1;
        cancelJobs();
        if (frame != -1)
            srSeek(frame);
        uint8_t stop[3] = {0x19, 0x00, 0x01};
        uint8_t reply[kSrReplySize];
        sendSr(stop, 3, reply);
        return 0;
    }
    if (checkOp() != 0) {
        uint8_t stop[3] = {0x20, 0x00, 0};
        vExtSerial(stop, nullptr);
        kqSleepMs(33);
        PortPurge(1, 1);
        return -1;
    }
    cancelJobs();
    return sendAck2(0x20, 0x00) == 0 ? 0 : 1;
}

// Chooses between recording at once, an automatic edit run by the deck, and jobs that watch the
// position. In clip mode the points are ignored and recording starts at once. An SR deck gets no
// record command here and the call reports 0.
int32_t CExt422::Record(int32_t in, int32_t out)
{
    if (checkOp() != 0)
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return 0;
    if (mClipMode)
        return sendAck2(0x20, 0x02) == 0 ? 0 : 1;
    cancelJobs();
    int32_t pos;
    {
        kqOSLockGuard guard(&mLock);
        pos = status()->position;
    }
    // With no points, or with an out point equal to the current position, there is nothing to wait
    // for and recording starts immediately.
    if ((in == -1 && out == -1) || out == pos)
        return sendAck2(0x20, 0x02) == 0 ? 0 : 1;
    // Edit mode 2 selects assemble (20). Otherwise this is an insert (40) that keeps the five
    // channel bits of the status byte: mD[5] of 33 gives 13, then 53.
    uint8_t mode = mEditMode == 2 ? 0x20 : static_cast<uint8_t>((mD[5] & 0x1F) | 0x40);
    uint8_t preset[3] = {0x41, 0x30, mode};
    if (sendAck(preset, 3) != 0) {
        warn("Set edit preset failed");
        return -1;
    }
    if (mEditMode == 2) {
        uint8_t tcp[6] = {0x44, 0x04};
        tcBytes(in, tcp + 2);
        // A refused time-code preset is only logged; the recording goes ahead.
        if (sendAck(tcp, 6) != 0)
            warn("Set Timecode preset failed");
    }
    // The deck's own edit needs both points. The evaluation stops at the first true test, so Edit
    // sends nothing unless it is allowed and both are given. If it fails, the jobs take over.
    if (mDisableAutoEdit || in == -1 || out == -1 || Edit(in, out, 0) != 0) {
        ExtJob jobs[2] = {};
        // Ends as 1 or 2, since the case with neither point returned earlier. The in job must
        // precede the out job.
        int n = 0;
        if (in != -1) {
            jobs[n].state = kJobRecordFromIn;
            jobs[n].start = in;
            jobs[n].end = -1;
            jobs[n].counter = 4;
            ++n;
        }
        if (out != -1) {
            jobs[n].state = kJobRecordToOut;
            jobs[n].start = -1;
            jobs[n].end = out;
            jobs[n].counter = 4;
            ++n;
        }
        queueJobs(jobs, n);
    }
    return 0;
}

// Sets the points, then starts a preview (preview equal to 1) or a real edit (any other value). A
// return of 0 means the deck accepted the start command, not that the edit is complete.
int32_t CExt422::Edit(int32_t in, int32_t out, int32_t preview)
{
    if (checkOp() != 0)
        return -1;
    if (in != -1) {
        uint8_t f[6] = {0x44, 0x14};
        tcBytes(in, f + 2);
        if (sendAck(f, 6) != 0) {
            warn("Edit - Set in point failed");
            return -1;
        }
    } else if (!(mD[3] & 0x01)) {
        warn("Edit - no in point specified or set");
        Stop(-1);
        return -1;
    }
    if (out != -1) {
        uint8_t f[6] = {0x44, 0x15};
        tcBytes(out, f + 2);
        if (sendAck(f, 6) != 0) {
            warn("Edit - Set out point failed");
            return -1;
        }
    } else if (!(mD[3] & 0x02)) {
        warn("Edit - no out point specified or set");
        Stop(-1);
        return -1;
    }
    if (preview == 1) {
        if (sendAck2(0x20, 0x40) != 0) {
            warn("Preview transmit failed");
            return -1;
        }
    } else if (sendAck2(0x20, 0x42) != 0) {
        warn("Edit transmit failed");
        return -1;
    }
    return 0;
}

// Loads a clip by name, or only new points when the name is empty. Acknowledgements are not
// examined, so past the opening checks the result is 0 and the status takes the requested values.
int32_t CExt422::ClipLoad(const char* name, int32_t in, int32_t out, int32_t)
{
    if (checkOp() != 0)
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return srClipLoad(name, in, out);
    if (!mClipMode)
        return -1;
    char clip[9] = {};
    if (name && name[0]) {
        std::snprintf(clip, sizeof clip, "%.8s", name);
        // Trailing blanks are cut so the status holds the bare name; name8 pads it again for the
        // wire.
        for (int i = 7; i >= 0 && (clip[i] == ' ' || clip[i] == 0); --i)
            clip[i] = 0;
        // Bit 7 of mD[3] is the deck's auto mode. With it the clip is preset as an in point;
        // without it the deck is cued to the clip, from time zero if no in point is given. The low
        // digit of the first byte counts the data: 8 for a name, C for four time bytes and a name.
        if (mD[3] & 0x80) {
            if (in == -1) {
                uint8_t f[10] = {0x48, 0x14};
                name8(clip, f + 2);
                sendAck(f, 10);
            } else {
                uint8_t f[14] = {0x4C, 0x14};
                tcBytes(in, f + 2);
                name8(clip, f + 6);
                sendAck(f, 14);
            }
        } else {
            uint8_t f[14] = {0x2C, 0x31};
            tcBytes(in == -1 ? 0 : in, f + 2);
            name8(clip, f + 6);
            sendAck(f, 14);
        }
    } else {
        uint8_t f[6] = {0x44, 0x14};
        tcBytes(in, f + 2);
        sendAck(f, 6);
    }
    if (out == -1) {
        sendAck2(0x40, 0x15);
    } else {
        uint8_t f[6] = {0x44, 0x15};
        tcBytes(out, f + 2);
        sendAck(f, 6);
        kqSleepMs(1);
        uint8_t reply[kReplySize];
        // The out point is read back so that the status shows what the deck actually holds, which
        // may differ from the request.
        if (send2(0x60, 0x11, reply) == 0 && reply[0] == 0x74 && reply[1] == 0x11)
            out = tcFrames(reply + 2);
    }
    {
        kqOSLockGuard guard(&mLock);
        mClipInfo = true;
        Mivok* s = status();
        std::snprintf(s->clipName, sizeof s->clipName, "%s", clip);
        s->start = in;
        s->end = out;
        s->flags |= MivokClipNameValid | MivokStartValid | MivokEndValid;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Clip load %s %d to %d", clip, in, out);
    status422(text);
    return 0;
}

// Queues the next clip behind the current one and remembers its name and points for
// completeDeferred. A refused command returns 1 before the remembered values change.
int32_t CExt422::DeferredSet(int32_t, int32_t in, int32_t out, const char* name)
{
    char clip[9] = {};
    if (name)
        std::snprintf(clip, sizeof clip, "%.8s", name);
    if (mProtocol.load() == kProtocolSr) {
        kqOSLockGuard guard(&mLock);
        status()->flags |= MivokDeferred;
    } else {
        int32_t r;
        if (!clip[0]) {
            uint8_t f[6] = {0xA4, 0x04};
            tcBytes(in == -1 ? 0 : in, f + 2);
            r = sendAck(f, 6);
        } else if (in == -1) {
            uint8_t f[10] = {0xA8, 0x04};
            name8(clip, f + 2);
            r = sendAck(f, 10);
        } else {
            uint8_t f[14] = {0xAC, 0x04};
            tcBytes(in, f + 2);
            name8(clip, f + 6);
            r = sendAck(f, 14);
        }
        if (r == 0) {
            // An out point that is missing or not after the in point is not sent; the deck gets
            // the form without a time. In 100 and out 100 takes this path.
            if (out == -1 || out <= in) {
                r = sendAck2(0xA0, 0x05);
            } else {
                uint8_t f[6] = {0xA4, 0x05};
                tcBytes(out, f + 2);
                r = sendAck(f, 6);
            }
        }
        if (r != 0)
            return 1;
        if (!mSlowNetwork) {
            // Gives the deck up to nine rounds of 33 ms plus a status poll to report the deferred
            // clip. The guard closes before the sleep, so the lock is free while waiting.
            for (int i = 0; i < 9; ++i) {
                {
                    kqOSLockGuard guard(&mLock);
                    if (status()->flags & MivokDeferred)
                        break;
                }
                kqSleepMs(33);
                UpdateStatus();
            }
        }
        kqOSLockGuard guard(&mLock);
        // Set even if the deck has not reported it yet, because completeDeferred reads a clear
        // flag as the sign that the deferred clip has become current.
        status()->flags |= MivokDeferred;
    }
    {
        kqOSLockGuard guard(&mLock);
        std::memcpy(mDeferredName, clip, sizeof mDeferredName);
        mDeferredIn = in;
        mDeferredOut = out;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Deferred Set %s %d to %d", clip, in, out);
    status422(text);
    return 0;
}

// Moves the remembered clip into the status once the deferred flag has gone. Clearing the name at
// the end makes this happen once per DeferredSet; a deferred set without a name is not moved over.
void CExt422::completeDeferred()
{
    kqOSLockGuard guard(&mLock);
    Mivok* s = status();
    if ((s->flags & MivokDeferred) || !mDeferredName[0])
        return;
    std::snprintf(s->clipName, sizeof s->clipName, "%s", mDeferredName);
    s->start = mDeferredIn == -1 ? 0 : mDeferredIn;
    s->end = mDeferredOut;
    s->flags |= MivokClipNameValid | MivokStartValid | MivokEndValid;
    // No out point was given, so the deck is asked for its own. If it does not answer as expected,
    // the end is marked invalid rather than left at -1 as if known.
    if (mDeferredOut == -1 && mProtocol.load() != kProtocolSr) {
        uint8_t reply[kReplySize];
        if (send2(0x60, 0x11, reply) == 0 && reply[0] == 0x74 && reply[1] == 0x11)
            s->end = tcFrames(reply + 2);
        else
            s->flags &= ~MivokEndValid;
    }
    mDeferredName[0] = 0;
}

// Prepares a recording under a clip name, falling back to the name in the status when none is
// given. On an SR deck only the name and the done flag are stored.
int32_t CExt422::RecordSetup(const char* name, int32_t in, int32_t out)
{
    if (checkOp() != 0)
        return -1;
    char clip[9] = {};
    {
        kqOSLockGuard guard(&mLock);
        std::snprintf(clip, sizeof clip, "%.8s", name && name[0] ? name : status()->clipName);
    }
    if (mProtocol.load() != kProtocolSr) {
        if (out != -1) {
            // The clip-end query: a group-0 frame the deck answers with CMD2 1C.
            uint8_t q[12] = {0x0A, 0x1C};
            name8(clip, q + 2);
            uint8_t reply[kReplySize];
            // The reply must carry at least four data bytes to hold a time code. The out point is
            // only ever moved later: with out 500, an end of 750 gives 750, while an end of 300
            // leaves 500.
            if (send(q, 12, reply) == 0 && reply[1] == 0x1C && (reply[0] & 0x0F) >= 4) {
                int32_t end = tcFrames(reply + 2);
                if (end > out)
                    out = end;
            }
        }
        int32_t r;
        if (in == -1) {
            uint8_t f[10] = {0xA8, 0x02};
            name8(clip, f + 2);
            r = sendAck(f, 10);
        } else {
            uint8_t f[14] = {0xAC, 0x02};
            tcBytes(in, f + 2);
            name8(clip, f + 6);
            r = sendAck(f, 14);
        }
        if (r != 0)
            return 1;
        // With in at -1, any out point from 0 up passes this test.
        if (out > in && out != -1) {
            uint8_t f[6] = {0x44, 0x15};
            tcBytes(out, f + 2);
            sendAck(f, 6);
        }
    }
    kqOSLockGuard guard(&mLock);
    std::snprintf(status()->clipName, sizeof status()->clipName, "%s", clip);
    mRecordSetupDone = true;
    return 0;
}

int32_t CExt422::ClipSelect(const char* name)
{
    if (checkOp() != 0)
        return -1;
    if (!name || !name[0])
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return -1;
    uint8_t f[10] = {0xA8, 0x10};
    name8(name, f + 2);
    return sendAck(f, 10) == 0 ? 0 : 1;
}

// Asks for the first clip name (first equal to 1) or the next one. Returns 0 while names come and
// -1 on an empty or unexpected reply, which ends a listing loop. The buffer may be null; otherwise
// it needs nine bytes.
int32_t CExt422::ClipNameRequest(char* buffer, int32_t first)
{
    if (checkOp() != 0)
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return srClipNameRequest(buffer, first);
    uint8_t reply[kReplySize];
    if (send2(0xA0, static_cast<uint8_t>(first == 1 ? 0x14 : 0x15), reply) != 0)
        return -1;
    int n = reply[0] & 0x0F;
    if (buffer) {
        int i = 0;
        // Copying stops at eight characters, at the reply's data count or at the first control
        // character, whichever comes first.
        for (; i < 8 && i < n; ++i) {
            uint8_t c = reply[2 + i];
            if (c < 0x20)
                break;
            buffer[i] = static_cast<char>(c);
        }
        buffer[i] = 0;
    }
    if (reply[1] == 0x14 && n > 0) {
        // A deck that names a clip is treated as a disk recorder from here on.
        mClipMode = true;
        return 0;
    }
    return -1;
}

bool CExt422::extendedKind() const
{
    int32_t t = mDeviceType & 0xFFFF;
    // Drops the low ten bits, so each family covers a range: 2145 hex becomes 2000 and matches.
    int32_t high = t & 0xFC00;
    if (t >= 0x0400 && (high == 0x1000 || high == 0x2000 || high == 0x4000 || high == 0xB000))
        return true;
    // Ignores bits 8 and 9 of the type: 8110 hex compares as 8010 and falls in the range below.
    int32_t c = t & ~0x300;
    return c == 0x8008 || c == 0x800C || (c >= 0x8010 && c <= 0x8018) || c == 0x8030 || c == 0xD040;
}

// Selects the channels to record: all -1 means assemble, all 0 clears the preset, anything else is
// an insert. Refusals are at most logged, so past the opening checks the result is 0.
int32_t CExt422::EditPreset(int32_t video, int32_t audio, int32_t info)
{
    if (checkOp() != 0)
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return -1;
    if (video == -1 && audio == -1 && info == -1) {
        uint8_t f[3] = {0x41, 0x30, 0x20};
        sendAck(f, 3);
        return 0;
    }
    if (video == 0 && audio == 0 && info == 0) {
        uint8_t f[3] = {0x41, 0x30, 0x00};
        sendAck(f, 3);
        return 0;
    }
    // Insert, with video in bit 4 and the first two audio tracks in bits 0 and 1. Video 1 with
    // audio 0F gives 53, and the two-byte form then sends the full audio mask after it.
    uint8_t mode = static_cast<uint8_t>(0x40 | ((video & 1) << 4) | (audio & 3));
    auto two = [&](int32_t a) {
        uint8_t f[4] = {0x42, 0x30, mode, static_cast<uint8_t>(a)};
        int32_t r = sendAck(f, 4);
        if (r == 0)
            mAudioPresetByte = f[3];
        return r;
    };
    auto twoWithRetries = [&](bool log) {
        if (two(audio & 0xFF) == 0)
            return;
        // Some decks may refuse the upper tracks, so the second try keeps only the first four.
        if (two(audio & 0x0F) == 0)
            return;
        if (log) {
            two(audio & 0xFF);
            warn("Unable to set edit preset on sony v3, 2 or 1");
        }
    };
    if (extendedKind()) {
        int32_t t = mDeviceType & ~0x300;
        if (t >= 0x20A0 && t <= 0x20A2) {
            // The three-byte form carries twelve audio tracks: a mask of ABC hex is sent as BC,
            // then 0A.
            uint8_t f[5] = {0x43, 0x30, mode, static_cast<uint8_t>(audio), static_cast<uint8_t>((audio >> 8) & 0x0F)};
            if (sendAck(f, 5) == 0)
                return 0;
        }
        twoWithRetries(true);
    } else {
        bool accepted = false;
        if (audio >= 256) {
            uint8_t f[5] = {0x43, 0x30, mode, static_cast<uint8_t>(audio), static_cast<uint8_t>((audio >> 8) & 0x0F)};
            accepted = sendAck(f, 5) == 0;
            if (!accepted) {
                f[3] = 0;
                accepted = sendAck(f, 5) == 0;
            }
        }
        // Masks below 4 fit in the mode byte, so the one-byte form is enough for them.
        if (!accepted && audio >= 4)
            twoWithRetries(false);
        else if (!accepted) {
            uint8_t f[3] = {0x41, 0x30, mode};
            sendAck(f, 3);
        }
    }
    return 0;
}

int32_t CExt422::EditOn()
{
    if (checkOp() != 0)
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return 0;
    return sendAck2(0x20, 0x65) == 0 ? 0 : 1;
}

int32_t CExt422::EditOff()
{
    if (checkOp() != 0)
        return -1;
    if (mProtocol.load() == kProtocolSr)
        return 0;
    return sendAck2(0x20, 0x64) == 0 ? 0 : 1;
}

int32_t CExt422::timerModeSelect(int32_t source)
{
    // Sources 1 and 2 are recorded time codes and select 00; the timer, source 4, selects 01.
    uint8_t f[3] = {0x41, 0x36, static_cast<uint8_t>((source & 3) ? 0x00 : 0x01)};
    return sendAck(f, 3);
}

// Cues back by mPreroll from the current position, measured on the deck's timer instead of its
// time code; the argument is ignored. At timer position 1000 with a preroll of 125 the target is
// 875.
int32_t CExt422::PrerollCue(int32_t)
{
    if (checkOp() != 0)
        return -1;
    int32_t previous = mTcSource;
    mTcSource = 4;
    uint8_t f[3] = {0x41, 0x36, 0x01};
    sendAck(f, 3);
    // The position must be read again after the switch, since the stored one may count in the
    // previous source.
    ReadTimecode(nullptr);
    int32_t pos;
    {
        kqOSLockGuard guard(&mLock);
        pos = status()->position;
    }
    // Must come before the source is restored, because the target is a timer value.
    Seek(pos - mPreroll);
    mTcSource = previous;
    if (previous & 3) {
        uint8_t g[3] = {0x41, 0x36, 0x00};
        sendAck(g, 3);
    }
    ReadTimecode(nullptr);
    return 0;
}

int32_t CExt422::NearEnd()
{
    if (checkOp() != 0)
        return -1;
    kqOSLockGuard guard(&mLock);
    Mivok* s = status();
    if (s->start < 0 || s->end < 0)
        return 0;
    // For longer clips the last 30 frames count as near the end: start 0 and end 100 gives 70 to
    // 100. A clip shorter than 31 frames counts over its whole length.
    int32_t length = s->end - s->start;
    if (length >= 31)
        return s->position >= s->end - 30 && s->position <= s->end ? 1 : 0;
    return s->position >= s->start && s->position <= s->end ? 1 : 0;
}

int32_t CExt422::LineTest()
{
    return CheckLine(true) == 0 ? 1 : -1;
}

// Serves three requests from one record: edit off, channel masks, or switching the input
// monitoring. Only the last reports through the record: r->start becomes 1 if the deck
// acknowledged and 0 if not, and the call returns 1 either way.
int32_t CExt422::editModeCommand(Mivok* r)
{
    if (checkOp() != 0)
        return -1;
    if ((r->flags & 0x426) == 0x426)
        return sendAck2(0x20, 0x64) == 0 ? 0 : 1;
    if (r->flags & MivokMasksValid) {
        // The masks are copied to the status whatever the deck answered, since EditPreset does not
        // report a refusal.
        EditPreset(r->videoChannels, r->audioChannels, r->infoChannels);
        kqOSLockGuard guard(&mLock);
        Mivok* s = status();
        s->videoChannels = r->videoChannels;
        s->audioChannels = r->audioChannels;
        s->infoChannels = r->infoChannels;
        s->flags |= MivokMasksValid;
        return 0;
    }
    int32_t f = r->flags;
    int32_t ok;
    if (r->audioChannels != 0 || r->videoChannels != 0) {
        ok = sendAck2(0x20, static_cast<uint8_t>(f != 0 ? 0x61 : 0x63));
    } else if (f == 0) {
        uint8_t b[3] = {0x41, 0x37, 0x00};
        ok = sendAck(b, 3);
    } else {
        ok = sendAck2(0x20, 0x60);
    }
    r->start = ok == 0 ? 1 : 0;
    return 1;
}
