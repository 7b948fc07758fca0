// The channel's status thread: it works through the pending-job list one
// step per pass (the internal seek, play and stop at a frame, timed edits
// and transfers). Each pass holds the channel lock; waits inside a step
// release it, and a step that finds its chain cancelled after a wait ends.
#include "deckcontrol/CExt.h"

#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/kqThread.h"
#include "deckcontrol/kqTimeCode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const uint32_t kWarning = 0x80000000u;

void threadStatus(const char* text)
{
    kqLogCode(0, nullptr, 0, "STATUS(vExtThread): %s\n", text);
}

void threadWarning(const char* text)
{
    kqLogCode(kWarning, nullptr, 0, "WARNING(vExtThread): %s\n", text);
}

int32_t toward(int32_t forward, int32_t reverse, int32_t target, int32_t position)
{
    return target >= position ? forward : -reverse;
}

} // namespace

uint32_t CExt::vExtThread()
{
    while (mRun.load()) {
        uint32_t wait = ThreadPass();
        if (wait)
            kqSleepMs(wait);
    }
    return 0;
}

uint32_t CExt::ThreadPass()
{
    if (!mConnected.load()) {
        if (!quietWhenUnconnected())
            std::fputs("extthwait\n", stdout);
        return 75;
    }
    kqOSLockGuard guard(&mLock);
    if (uint32_t wait = threadPoll())
        return wait;
    uint64_t now = kqGetTickMs();
    if (!quietWhenUnconnected() && now - mLastTypeCheckMs >= 2500) {
        mLastTypeCheckMs = now;
        GetValue8(nullptr);
    }
    if (!mJob) {
        mWatch = false;
        return 15;
    }
    try {
        return jobStep(mJob);
    } catch (...) {
        return 0;
    }
}

// Waits with the channel lock released (the thread holds it once); false
// when a command replaced or cancelled the chain meanwhile.
static bool nap(CExt* c, kqCriticalSection* lock, ExtJob* const* current, ExtJob* job, uint32_t ms)
{
    (void)c;
    kqOSUnlock(lock);
    kqSleepMs(ms);
    kqOSLock(lock);
    return *current == job;
}

uint32_t CExt::jobStep(ExtJob* job)
{
    Mivok* s = status();
    const int32_t pos = s->position;
    const bool playing = s->command == 2;
    auto done = [&]() {
        job->counter = 2;
        job->state = 0;
    };
    switch (job->state) {
    case 0:
        if (job->next) {
            ExtJob* next = job->next;
            job->counter = 0;
            job->start = job->end = -1;
            mJob = next;
            threadStatus("NextCmd");
            return 0;
        }
        mJob = nullptr;
        if (mThread != KQ_INVALID_HANDLE)
            kqThreadSetPriority(mThread, mThreadPriority);
        return 10;
    case 1:
        mWatch = false;
        if (job->counter > 0)
            --job->counter;
        else if (!playing) {
            job->counter = 10;
            job->state = 2;
        }
        return 16;
    case 2:
        if (job->counter > 0) {
            --job->counter;
            return 16;
        }
        if (!playing)
            done();
        return 16;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        if (job->state == 3 || job->state == 10)
            mWatch = job->state == 3 ? false : mWatch;
        return seekStep(job);
    case 11:
        mWatch = false;
        if (Play(65520, -1, -1) == 0 && !nap(this, &mLock, &mJob, job, 100))
            return 0;
        job->counter = 80;
        job->state = 12;
        threadStatus("Play");
        return 0;
    case 12:
        mWatch = false;
        if ((playing && s->speed == 65520) || job->counter <= 0) {
            if (pos >= job->start)
                done();
            return 10;
        }
        Play(65520, -1, -1);
        --job->counter;
        return 10;
    case 13:
        mWatch = false;
        if ((playing && s->speed == 65520) || job->counter <= 0) {
            job->counter = 16;
            job->state = 14;
            return 0;
        }
        if (Play(65520, -1, -1) == 0 && !nap(this, &mLock, &mJob, job, 100))
            return 0;
        --job->counter;
        return 66;
    case 14:
        mWatch = false;
        if (job->counter > 0) {
            --job->counter;
            return 66;
        }
        if (playing && pos < job->end) {
            if (job->end < 10 || job->end - pos <= 10)
                mWatch = true;
            return mWatch ? 1 : 16;
        }
        Cue(-1);
        if (mJob == job) {
            job->counter = 4;
            job->state = 0;
        }
        return 0;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        job->state = 0;
        return 0;
    case 22:
    case 23:
    case 25:
    case 26:
        ++job->state;
        return 0;
    case 24:
    case 27:
        job->state = 0;
        return 0;
    case 28:
        mWatch = false;
        if (job->counter > 0) {
            --job->counter;
            return 25;
        }
        if (Edit(job->start, job->end, job->other) != 0) {
            threadWarning("Edit start failed, stopping ");
            Stop(-1);
            mJob = nullptr;
            return 0;
        }
        if (!nap(this, &mLock, &mJob, job, 150))
            return 0;
        ReadTimecode(nullptr);
        done();
        return 0;
    case 29:
        mWatch = false;
        kqTrace("Edit Start Play");
        job->state = 0;
        if (Play(65520, -1, -1) != 0) {
            threadWarning("Play Start failed, stopping ");
            Stop(-1);
            mJob = nullptr;
        }
        return 100;
    case 30:
    case 31: {
        bool on = job->state == 30;
        if (!on && s->command != 3) {
            Stop(-1);
            mJob = nullptr;
            return 0;
        }
        int32_t aim = on ? job->start - job->lead : job->end + job->lead;
        if (aim - pos > job->lead + 5)
            return 15;
        int32_t d = aim - pos;
        double fm = frameMs();
        if (d > 0 && d < (job->lead + 5) * fm) {
            uint32_t wait = static_cast<uint32_t>(d * fm + (on ? job->lead : 0));
            if (!nap(this, &mLock, &mJob, job, wait))
                return 0;
        }
        if (on)
            EditOn();
        else
            EditOff();
        if (mJob == job)
            job->state = 0;
        return 15;
    }
    case 32:
        if (pos < job->end + 7)
            return 10;
        Stop(-1);
        return 0;
    case 33:
    case 34:
    case 35:
        return transferStep(job);
    case 36:
        job->counter = 2;
        job->state = 0;
        return 0;
    case 37:
    case 38:
        if (kqGetTickMs() < static_cast<uint64_t>(static_cast<uint32_t>(job->other)))
            return 30;
        {
            int32_t st = job->state, sp = job->speed, a = job->start, b = job->end;
            job->state = 0;
            if (st == 37)
                Play(sp, a, b);
            else
                Record(a, b);
        }
        return 0;
    case 39:
        if (job->counter > 0) {
            --job->counter;
            return 30;
        }
        mWatch = true;
        if (job->end < 10 || std::abs(job->end - pos) <= 10 || pos < job->start || !playing) {
            Play(65520, -1, -1);
            if (mJob == job) {
                job->counter = 2;
                job->state = 0;
            }
        }
        if (mJob == job)
            job->start = pos;
        return 0;
    case 40:
        mWatch = false;
        if (PrerollCue(mPreroll) != 0) {
            if (mJob == job)
                done();
            return 0;
        }
        if (!nap(this, &mLock, &mJob, job, 333))
            return 0;
        job->counter = mPreroll;
        job->state = 41;
        return 0;
    case 41:
        if (job->counter > 0 && s->command != 1 && s->command != 0) {
            --job->counter;
            return 40;
        }
        done();
        return 0;
    case 42:
        if (s->command != 1 && s->command != 0)
            return 99;
        EditPreset(0, 0, 0);
        if (mJob == job)
            done();
        return 0;
    default:
        job->state = 0;
        return 0;
    }
}

uint32_t CExt::seekStep(ExtJob* job)
{
    Mivok* s = status();
    const int32_t pos = s->position;
    const int32_t target = job->start;
    const bool playing = s->command == 2;
    const int32_t d = std::abs(target - pos);
    auto play = [&]() { return Play(job->speed, -1, -1); };
    auto stalled = [&]() {
        UpdateStatus();
        if (status()->command != 2) {
            job->state = 10;
            job->counter = 1;
        }
    };
    switch (job->state) {
    case 3:
        if (mCanSeek && mIgnoreVtrSeek == 0) {
            if (pos == target) {
                job->counter = 6;
                job->state = 10;
                return 0;
            }
            if (job->counter > 0) {
                if (playing) {
                    job->counter = 10;
                } else if (int32_t cued = Cue(target)) {
                    if (cued < 0) {
                        threadWarning("VTR cannot seek accurately, using internal seek");
                        mCanSeek = 0;
                    } else {
                        // Refused: this job reaches its frame by the internal
                        // seek; the channel keeps cueing for later commands.
                        threadWarning("VTR refused the cue, using internal seek");
                        job->speed = 0;
                        job->state = 4;
                        job->counter = 2;
                    }
                } else {
                    --job->counter;
                }
                return 125;
            }
            if (d <= 2) {
                job->counter = 6;
                job->state = 10;
                return 0;
            }
            if (playing)
                return 0;
            if (!nap(this, &mLock, &mJob, job, 225))
                return 0;
            UpdateStatus();
            if (status()->command != 2)
                UpdateStatus();
            if (status()->command == 2)
                job->counter = 10;
            else {
                job->counter = 6;
                job->state = 10;
            }
            return 0;
        }
        if (job->counter < 1) {
            job->state = 4;
            job->counter = 2;
        } else if (job->counter > 9) {
            if (d > 1800) {
                job->speed = toward(5896800, 5896800, target, pos);
                play();
                job->counter = 4;
            } else {
                job->speed = 0;
                Cue(-1);
                job->state = 4;
                job->counter = 0;
            }
        }
        if (mJob == job && job->counter > 0)
            --job->counter;
        return 16;
    case 4:
        if (d > 99) {
            if (job->counter > 0)
                --job->counter;
            if (playing) {
                if (job->speed == 0) {
                    int32_t v = d > 1800 ? 5896800 : d > 900 ? 2096640 : 655200;
                    job->speed = toward(v, v, target, pos);
                    play();
                } else if (d > 299) {
                    if ((job->speed > 0) != (target > pos)) {
                        job->speed = toward(131040, 131040, target, pos);
                        play();
                        return static_cast<uint32_t>(frameMs() / 2);
                    }
                } else {
                    job->speed = toward(131040, 196560, target, pos);
                    play();
                }
            } else if (job->speed == 0) {
                int32_t v = d > 1800 ? 5896800 : d > 900 ? 2096640 : 655200;
                job->speed = toward(v, v, target, pos);
                play();
            } else {
                stalled();
            }
            return 1;
        }
        if (job->speed != 0) {
            job->speed = job->speed > 0 ? 131040 : -131040;
            play();
        }
        job->state = 5;
        return 1;
    case 5:
    case 6: {
        // Two approach stages of the same shape: at this stage's speed until
        // the next threshold, then half speed and on to the next stage.
        const bool first = job->state == 5;
        const int32_t skipBelow = first ? 60 : 30, slowBelow = first ? 100 : 60;
        const int32_t speed = first ? 131040 : 65520;
        if (d < skipBelow)
            job->state += 1;
        else if (job->speed == 0) {
            job->speed = toward(speed, speed, target, pos);
            play();
            job->counter = 2;
        } else if (job->counter > 0)
            --job->counter;
        else if (!playing)
            stalled();
        else if (d < slowBelow) {
            job->speed = toward(speed / 2, speed / 2, target, pos);
            play();
            job->state += 1;
            job->counter = 2;
        }
        return 1;
    }
    case 7:
        if (d < 15 && (playing || job->speed == 0)) {
            job->speed = toward(13104, 32760, target, pos);
            play();
            job->state = 8;
            job->counter = 1;
        } else if (d >= 15 && job->speed == 0) {
            job->speed = toward(32760, 32760, target, pos);
            play();
            job->counter = 2;
            return 60;
        } else if (job->counter > 0 || playing) {
            if (job->counter > 0)
                --job->counter;
        } else if (!playing) {
            stalled();
        }
        return 1;
    case 8:
        if (job->speed == 0) {
            job->speed = toward(655200, 655200, target, pos);
            play();
            job->counter = 2;
        } else if (job->counter > 0)
            --job->counter;
        else if (d > 5) {
            if (!playing)
                stalled();
        } else {
            job->speed = toward(6552, 6552, target, pos);
            play();
            job->state = 9;
            job->counter = 4;
        }
        return 1;
    case 9:
        if (job->speed == 0) {
            job->speed = toward(2184, 2184, target, pos);
            play();
            job->counter = 2;
            return 1;
        }
        if (playing || job->counter > 0) {
            if (pos == target) {
                job->state = 10;
                job->counter = 1;
                return 0;
            }
            if ((job->speed < 0 && pos < target) || (job->speed > 0 && pos > target)) {
                job->speed = toward(2184, 2184, target, pos);
                play();
            }
            if (job->counter > 0)
                --job->counter;
            return 1;
        }
        stalled();
        return 1;
    case 10:
        if (pos == target) {
            if (job->counter > 0) {
                --job->counter;
                return 66;
            }
            Cue(-1);
            if (mJob == job) {
                job->counter = 2;
                job->state = 0;
            }
            return 0;
        }
        job->speed = toward(2184, 2184, target, pos);
        s->speed = job->speed;
        s->flags |= MivokSpeedValid;
        kqLog("Missed target on seek (%d) (%d) (%d)", pos, target, job->speed);
        job->state = 9;
        job->counter = 5;
        return 0;
    default:
        job->state = 0;
        return 0;
    }
}

uint32_t CExt::transferStep(ExtJob* job)
{
    Mivok* s = status();
    int32_t pos = s->position;
    double fm = frameMs();
    const int32_t lo = job->start - job->lead - 4, hi = job->start - job->lead + 60;
    if (job->state == 33) {
        ReadTimecode(nullptr);
        pos = status()->position;
        if (pos < lo || pos > hi) {
            if (pos > job->start + 75 && job->counter <= 0) {
                status()->command = 19;
                Stop(-1);
                return 0;
            }
            if (job->counter > 0)
                --job->counter;
            return (pos < lo && lo - pos <= 31) ? 8 : 1;
        }
        uint64_t frameStart = static_cast<uint32_t>(mStatus ? mStatus->GetWord0() : 0) + 8;
        int32_t target = static_cast<int32_t>(frameStart + mEditPhaseInFrames * fm + mEditPhaseInMs +
                                              (job->start - pos) * fm);
        Mivok* r = &mThreadRecord;
        defaultRecord(r);
        r->command = 3;
        r->flags = 0x10516;
        r->start = job->speed;
        r->end = job->speed + (job->end - job->start) + 1;
        r->speed = job->start;
        r->position = 64;
        r->infoChannels = mStatus ? (mTcSource == 2 ? mStatus->GetWord5() : mStatus->GetWord3()) : 0;
        r->param = target;
        int32_t wait = callOther(job->other, r);
        if (mCmd && !nap(this, &mLock, &mJob, job, static_cast<uint32_t>(wait + 4 * fm)))
            return 0;
        if (job->end == -1) {
            job->counter = 2;
            job->state = 0;
            return 0;
        }
        job->counter = 10;
        job->end += std::abs(job->lead) + mPostroll;
        job->state = 34;
        defaultRecord(r);
        r->command = 14;
        r->flags = 0x10000;
        r->param = 8;
        callOther(job->other, r);
        char a[20], b[20], c[20], d[20];
        uint32_t type = static_cast<uint32_t>(8) | KQ_TC_FORM_TEXT;
        kqFramesToTC(job->speed, type, a);
        kqFramesToTC(job->speed + job->end - job->start, type, b);
        kqFramesToTC(job->start, type, c);
        kqFramesToTC(job->end, type, d);
        kqLog("\n+++++++++++++++++++++++++++++++++++++++++++++");
        kqLog("\nHBW Record from %s to %s", a, b);
        kqLog("\nVTR Play from %s to %s", c, d);
        kqLog("+++++++++++++++++++++++++++++++++++++++++++++\n");
        return 33;
    }
    if (job->state == 34) {
        if (pos < job->end) {
            if (s->command != 2) {
                if (job->counter > 60)
                    job->counter = 60;
                if (--job->counter <= 0) {
                    Stop(-1);
                    return 0;
                }
                return 33;
            }
            return mWatch ? 4 : 33;
        }
        kqLog("Stop->EndMatch(%ld)[Pos%d][End%d]\n", static_cast<long>(pos - job->end), pos, job->end);
        Mivok* r = &mThreadRecord;
        defaultRecord(r);
        r->command = 0;
        r->position = job->end - job->start;
        callOther(job->other, r);
        job->counter = 2;
        job->state = 0;
        return 0;
    }
    // 35: play start of the second channel.
    if (pos >= lo && pos <= hi) {
        uint64_t frameStart = static_cast<uint32_t>(mStatus ? mStatus->GetWord0() : 0) + 8;
        int32_t target = static_cast<int32_t>(frameStart + mEditPhaseOutFrames * fm + mEditPhaseOutMs +
                                              (job->start - pos) * fm);
        kqLog("\n(%d)Target = ((%d)LastUpdateMs + {[(%d)Start - (%d)LastUpdate - 1) * (%d) MspFrame] / 1000} - "
              "(%d)editPhaseOut",
              target, static_cast<int32_t>(frameStart), job->start, pos, mFrameUs, mEditPhaseOutMs);
        kqLog("\nPlayMatch(%d) Target (%d) Now (%d)", pos, target, static_cast<int32_t>(kqGetTickMs()));
        Mivok* r = &mThreadRecord;
        defaultRecord(r);
        r->command = 2;
        r->flags = 0x10006;
        r->param = target;
        callOther(job->other, r);
        job->counter = 2;
        job->state = 0;
        return 125;
    }
    if (pos < lo && lo - pos > 30)
        return mWatch ? 0 : 16;
    if ((s->command == 1 || s->command == 0) && job->counter <= 0) {
        Stop(-1);
        return 0;
    }
    if (job->counter > 0)
        --job->counter;
    return mWatch ? 0 : 60;
}
