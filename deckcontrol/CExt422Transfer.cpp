// Transfers between the deck and a second channel reached through the
// outside command entry point: the deck side is prepared here and the timed
// steps are queued for the status thread.
#include "deckcontrol/CExt422.h"

#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqThread.h"
#include "deckcontrol/kqSleep.h"

#include <cstring>

// Moves material between this deck and a second channel as a list of timed jobs. Transfer takes
// the frame duration from the other channel and picks a direction; the method for that direction
// sets the deck's presets, cues it ahead of the in point, queues the jobs and returns without
// waiting for them. The jobs are then advanced through jobStep, which compares the deck's position
// with the job's start, while threadPoll keeps that status fresh. Jobs from an earlier request are
// cancelled before a new list is queued.
uint32_t CExt422::jobStep(ExtJob* job)
{
    // The plug-in build counts the deck as on the start frame within 3 frames.
    if (mPlugin && job->state == kJobReachStart) {
        int32_t pos = status()->position;
        // An exact hit is left to the base step, as is a deck that can't seek. With start 1000,
        // positions 997 to 999 and 1001 to 1003 are taken here, while 996 is not.
        if (pos != job->start && pos >= job->start - 3 && pos <= job->start + 3 && mCanSeek) {
            job->counter = 6;
            job->state = kJobSeekOnTarget;
            return 0;
        }
    }
    return CExt::jobStep(job);
}

// The plug-in build's status thread keeps the status record current by
// itself and measures the frame start while the deck plays or records.
uint32_t CExt422::threadPoll()
{
    if (!mPlugin)
        return 0;
    uint64_t now = kqGetTickMs();
    int32_t state = status()->command;
    // After a status poll two passes go on to the lighter work below; from the third on, passes
    // wait here until mMaxGetModeMs has gone by. A failed UpdateStatus resets neither the counter
    // nor the time, so the next pass tries again at once.
    if (!mWatch && ++mPassCounter > 2) {
        if (now - mThreadPollMs > static_cast<uint64_t>(mMaxGetModeMs)) {
            if (UpdateStatus() != 0)
                return 16;
            mThreadPollMs = kqGetTickMs();
            ReadTimecode(nullptr);
            mPassCounter = 0;
        }
        return 0;
    }
    // Without mWatch a measurement needs a deck in state 2 or 3 and more than a second since the
    // last one ended. Other passes just check the time code type every 2.5 seconds or refresh a
    // time code older than mMaxGetTimeMs.
    if (!mWatch && (now - mMeasureMs < 1001 || (state != 2 && state != 3))) {
        if (now - mLastTypeCheckMs >= 2500) {
            mLastTypeCheckMs = now;
            GetValue8(nullptr);
        } else {
            int64_t word0 = mStatus ? static_cast<uint32_t>(mStatus->GetWord0()) : 0;
            if (static_cast<int64_t>(now) - word0 > mMaxGetTimeMs)
                ReadTimecode(nullptr);
        }
        return 0;
    }
    // The raised priority covers just the timed reads. Every path from here must reach the
    // matching call below, so don't return in between.
    if (mThread != KQ_INVALID_HANDLE)
        kqThreadSetPriority(mThread, mThreadPriority + 2);
    // A measurement runs up to half a second of time reads. The deck's mode
    // is polled as well, as often as outside one, and a deck that has
    // stopped playing ends it: otherwise a pause or a stop would be reported
    // as play until the reads were done.
    auto playing = [this]() {
        if (kqGetTickMs() - mThreadPollMs > static_cast<uint64_t>(mMaxGetModeMs)) {
            UpdateStatus();
            mThreadPollMs = kqGetTickMs();
        }
        const int32_t now = status()->command;
        return now == 2 || now == 3;
    };
    // Starts above the limit of 7, so reading goes on until ReadTimecode brings the value down to
    // 7 or less. At most 49 reads are made: one here and 48 in the loop.
    int32_t half = 16;
    if (playing()) {
        ReadTimecode(&half);
        for (int i = 0; i < 48 && half > 7 && playing(); ++i)
            ReadTimecode(&half);
    }
    if (mThread != KQ_INVALID_HANDLE)
        kqThreadSetPriority(mThread, mThreadPriority);
    // Stamped after the reads, and also when the deck had already stopped, so the one second pause
    // counts from the end of the attempt.
    mMeasureMs = kqGetTickMs();
    return 66;
}

int32_t CExt422::Transfer(Mivok* r)
{
    if (checkOp() != 0)
        return -1;
    if (cancelJobs())
        kqSleepMs(1000);
    Mivok q;
    defaultRecord(&q);
    q.command = 14;
    q.param = 900;
    if (callOther(r->param, &q) == 0 && mCmd) {
        // The second channel's video format gives the frame duration.
        int32_t us = q.position == 0x11A04219 ? 40000 : q.position == 0x1120421D ? 33366 : 0;
        // An answer that is neither of the two known formats gives 0, which fails this range check
        // and leaves the earlier frame duration in place.
        if (us >= 10000 && us <= 100000)
            mFrameUs = us;
    }
    return (r->flags & 0x10000000) ? transferToTape(r) : transferFromTape(r);
}

int32_t CExt422::transferFromTape(Mivok* r)
{
    uint8_t preset[4] = {0x41, 0x30, 0x00, 0};
    vExtSerial(preset, nullptr);
    uint8_t autoOff[3] = {0x40, 0x40, 0};
    vExtSerial(autoOff, nullptr);
    const int32_t other = r->param;
    int32_t values[3] = {0, 0, 0};
    const int32_t ids[3] = {15, 16, 65537};
    Mivok q;
    for (int i = 0; i < 3; ++i) {
        defaultRecord(&q);
        q.command = 14;
        q.param = ids[i];
        callOther(other, &q);
        values[i] = q.position;
    }
    defaultRecord(&q);
    q.command = 4;
    q.flags = (r->flags & 0x2520) | 0x140;
    q.position = q.start = r->position;
    if ((r->flags & MivokEndValid) && r->end != -1) {
        q.flags |= MivokEndValid;
        // Moves the end by the same distance as the start, since the other channel records at its
        // own position. With start 1000, end 1300 and position 5000 the recording ends at 5300.
        q.end = r->end + ((r->flags & MivokStartValid) ? r->position - r->start : 0);
    } else {
        // Without a usable end the recording is open, so the end bits copied from the request must
        // be cleared along with it.
        q.flags &= ~0x500;
        q.end = -1;
    }
    if (values[2] == 0)
        std::memcpy(q.clipName, r->clipName, sizeof q.clipName);
    if (r->flags & MivokMasksValid) {
        q.videoChannels = r->videoChannels;
        q.audioChannels = r->audioChannels;
        // A request whose masks are both empty would record nothing, so it becomes video plus the
        // four lowest audio bits.
        if (q.videoChannels == 0 && q.audioChannels == 0)
            q.videoChannels = 1, q.audioChannels = 15;
    }
    callOther(other, &q);
    // Read back after the call, because the other channel may have changed the position in the
    // record; the record start job needs the resulting value.
    int32_t otherIn = q.position;
    defaultRecord(&q);
    q.command = 15;
    q.param = 8;
    q.flags = 0x10040;
    q.position = mTcType;
    callOther(other, &q);
    kqSleepMs(100);
    int32_t cueAt = r->start - mPreroll;
    if (Cue(cueAt) != 0)
        Play(65520, -1, -1);
    // Waits about two seconds at most, 30 rounds of 66 ms plus the serial traffic, for the deck to
    // reach the cue point or start playing. The jobs are queued even if neither happens.
    if (mCanSeek) {
        for (int i = 0; i < 30; ++i) {
            kqSleepMs(33);
            UpdateStatus();
            kqSleepMs(33);
            ReadTimecode(nullptr);
            Mivok s;
            SnapshotStatus(&s);
            if (s.position == cueAt || s.command == 2)
                break;
        }
    }
    kqSleepMs(33);
    // With start 1000, end 1300, a preroll of 150 and a postroll of 30, the deck starts from 850,
    // the other channel records 1000 to 1300 and the deck plays on to 1330. The lead taken from
    // the other channel is raised to at least 4.
    ExtJob jobs[4] = {};
    jobs[0] = {kJobReachStart, 0, 0, 0, cueAt, -1, 10, nullptr};
    jobs[1] = {kJobPlay, 0, 0, 65520, cueAt, -1, 10, nullptr};
    jobs[2] = {kJobTransferRecordStart, other, values[0] < 4 ? 4 : values[0], otherIn, r->start, r->end, 4, nullptr};
    jobs[3] = {kJobPlayToEnd, 0, 0, 65520, -1, r->end + mPostroll, 4, nullptr};
    queueJobs(jobs, 4);
    return 0;
}

int32_t CExt422::transferToTape(Mivok* r)
{
    const int32_t p = r->position, st = r->start, e = r->end, other = r->param;
    uint8_t autoOn[3] = {0x40, 0x41, 0};
    vExtSerial(autoOn, nullptr);
    Mivok q;
    defaultRecord(&q);
    q.command = 14;
    q.param = 20;
    callOther(other, &q);
    int32_t step = 0;
    bool fallback = true;
    if (mEditMode == 2) {
        kqSleepMs(60);
        uint8_t f[3] = {0x41, 0x30, 0x20};
        step = sendAck(f, 3);
    } else {
        Mivok s;
        SnapshotStatus(&s);
        // A deck that already has video or audio selected keeps its own preset when
        // mUseVtrEditPreset is set; the requested channels are then not sent.
        if (mUseVtrEditPreset && ((s.videoChannels & 1) || s.audioChannels > 0))
            fallback = false;
        else
            step = EditPreset(r->videoChannels, r->audioChannels, r->infoChannels);
    }
    if (fallback) {
        Mivok s;
        SnapshotStatus(&s);
        if (s.videoChannels != 0 && s.videoChannels != -1 && step == 0) {
            kqSleepMs(33);
            uint8_t f[4] = {0x42, 0x30, 0x20, static_cast<uint8_t>(mAudioPresetByte | (r->audioChannels & 3))};
            int32_t ok = sendAck(f, 4);
            SnapshotStatus(&s);
            // If the longer preset is refused, or the status still shows video selected, the short
            // form is tried. A refusal of that one ends the transfer before the deck is moved.
            if (ok != 0 || s.videoChannels != 0) {
                kqSleepMs(60);
                uint8_t g[3] = {0x41, 0x30, 0x20};
                if (sendAck(g, 3) != 0)
                    return -1;
            }
        }
    }
    if (mEditMode == 2) {
        uint8_t f[6] = {0x44, 0x04};
        tcBytes(p, f + 2);
        // tcBytes fills this byte, so the 0x40 bit has to be adjusted after it: cleared for type
        // 2, set for the other types. A refused time code preset is logged and the transfer goes
        // on.
        if (mTcType == 2)
            f[2] &= static_cast<uint8_t>(~0x40);
        else
            f[2] |= 0x40;
        if (sendAck(f, 6) != 0)
            kqLogCode(0x80000000u, nullptr, 0, "WARNING(vExt422): %s\n", "Set Timecode preset failed");
    }
    if (!mDisableAutoEdit) {
        kqSleepMs(30);
        uint8_t in[6] = {0x44, 0x14};
        tcBytes(p, in + 2);
        if (sendAck(in, 6) != 0)
            return -1;
        kqSleepMs(30);
        uint8_t out[6] = {0x44, 0x15};
        // The out point keeps the length of the source range. With p 5000, start 1000 and end 1300
        // it is 5300. Unlike the time code preset, a refused in or out point stops the transfer.
        tcBytes(p + e - st, out + 2);
        if (sendAck(out, 6) != 0)
            return -1;
    }
    cancelJobs();
    if (Cue(p - mPreroll) != 0 || !mCanSeek)
        Play(65520, -1, -1);
    if (mCanSeek) {
        kqSleepMs(500);
        for (int i = 0; i < 30; ++i) {
            kqSleepMs(33);
            UpdateStatus();
            kqSleepMs(33);
            ReadTimecode(nullptr);
            Mivok s;
            SnapshotStatus(&s);
            if (s.position == p - mPreroll || s.command == 2)
                break;
        }
    }
    kqSleepMs(33);
    const int32_t outAt = p + e - st;
    if (!mDisableAutoEdit) {
        // With no video or audio channel requested, preview is forced to 1; otherwise bit 24 of
        // the flags decides.
        int32_t preview = (r->videoChannels != 0 || r->audioChannels != 0) ? (r->flags >> 24) & 1 : 1;
        ExtJob jobs[4] = {};
        jobs[0] = {kJobReachStart, 0, 0, 0, p - mPreroll, p - mPostroll, 10, nullptr};
        jobs[1] = {kJobEditStart, preview, 0, 65520, p, outAt, 10, nullptr};
        jobs[2] = {kJobTransferPlayStart, other, 15, 65520, p, -1, 300, nullptr};
        jobs[3] = {kJobClearPreset, other, 0, 0, -1, outAt + 60, 21, nullptr};
        queueJobs(jobs, 4);
    } else {
        // The deck holds no in and out points on this path, so separate jobs switch the edit on
        // and off, with mEditFrames passed to both.
        ExtJob jobs[7] = {};
        jobs[0] = {kJobReachStart, 0, 0, 0, p - mPreroll, p - mPostroll, 10, nullptr};
        jobs[1] = {kJobEditStartPlay, 0, 0, 65520, p, outAt, 10, nullptr};
        jobs[2] = {kJobEditOn, 0, mEditFrames, 65520, p, outAt, 10, nullptr};
        jobs[3] = {kJobTransferPlayStart, other, 15, 65520, p, -1, 300, nullptr};
        jobs[4] = {kJobEditOff, 0, mEditFrames, 65520, st + p, st + e + p, 10, nullptr};
        jobs[5] = {kJobStopAfterEnd, 0, 0, 0, st + p, st + e + p, 10, nullptr};
        jobs[6] = {kJobClearPreset, other, 0, 0, -1, outAt + 60, 21, nullptr};
        queueJobs(jobs, 7);
    }
    return 0;
}
