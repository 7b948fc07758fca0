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

// Gives the signed speed that moves the deck to the target. The two magnitudes may differ by
// direction: with 131040 forward and 196560 reverse, a target of 100 seen from frame 300 gives
// -196560. Standing exactly on the target counts as forward.
int32_t toward(int32_t forward, int32_t reverse, int32_t target, int32_t position)
{
    return target >= position ? forward : -reverse;
}

// Speeds in the status record's units (65520 is play speed).
const int32_t kPlay = 65520;
const int32_t kWind = 5896800;        // 90 times play
const int32_t kShuttleFast = 2096640; // 32 times play
const int32_t kShuttle = 655200;      // 10 times play
const int32_t kThricePlay = 196560;
const int32_t kTwicePlay = 131040;
const int32_t kHalfPlay = 32760;
const int32_t kFifthPlay = 13104;
const int32_t kTenthPlay = 6552;
const int32_t kCreep = 2184;          // a thirtieth of play

// Distances (frames) at which the internal seek changes its approach.
const int32_t kWindBeyond = 1800;   // wind at 90 times play
const int32_t kFastBeyond = 900;    // else 32 times play, else 10 times
const int32_t kTurnBeyond = 299;    // far enough to turn round at speed
const int32_t kApproachBeyond = 99; // beyond: the far approach
const int32_t kNearBelow = 100;     // twice play, then play speed
const int32_t kCloseBelow = 60;     // play, then half play speed
const int32_t kSlowBelow = 30;      // half play speed
const int32_t kFineBelow = 15;      // a fifth of play speed
const int32_t kLandWithin = 5;      // a tenth of play, then creep
const int32_t kCueCloseEnough = 2;  // a cue that lands this near is done

// Frames around an end frame within which the thread watches closely.
const int32_t kWatchFrames = 10;
const int32_t kEditMarginFrames = 5;
const int32_t kStopAfterEndFrames = 7;

// Sleeps (ms) that a step asks for before the next pass.
const uint32_t kFineMs = 1;
const uint32_t kIdleMs = 10;
const uint32_t kEditPassMs = 15;
const uint32_t kPassMs = 16;
const uint32_t kEditStartPassMs = 25;
const uint32_t kTimedPassMs = 30;
const uint32_t kPrerollPassMs = 40;
const uint32_t kSlowStartMs = 60;
const uint32_t kHoldMs = 66;
const uint32_t kClearPresetPassMs = 99;
const uint32_t kAfterPlayMs = 100;
const uint32_t kCueWaitMs = 125;
const uint32_t kAfterEditStartMs = 150;
const uint32_t kCueSettleMs = 225;
const uint32_t kAfterPrerollCueMs = 333;

// Counters of passes.
const int32_t kDoneCounter = 2;
const int32_t kAfterHaltCounter = 4;
const int32_t kOnTargetHoldPasses = 6;
const int32_t kSettlePasses = 10;
const int32_t kPlayingRecheckPasses = 10;
const int32_t kStopAtEndPasses = 16;
const int32_t kPlayRetries = 80;
const int32_t kFreshJobAbove = 9; // a seek queued with 10 starts afresh
const int32_t kWindPasses = 4;

} // namespace

// Runs passes until mRun is cleared. The sleep comes after ThreadPass has returned and so released
// the channel lock, which lets commands in between passes. A result of 0 starts the next pass at
// once; mRun is looked at only between passes, so a stop request waits for the current pass and
// its sleep.
uint32_t CExt::vExtThread()
{
    while (mRun.load()) {
        uint32_t wait = ThreadPass();
        if (wait)
            kqSleepMs(wait);
    }
    return 0;
}

// Does one pass and returns the milliseconds to sleep before the next. The connection is tested
// before the lock is taken, so an unconnected channel does not hold up callers that want the lock.
uint32_t CExt::ThreadPass()
{
    if (!mConnected.load()) {
        // A trace of the library's log, not the program's standard output:
        // a program with a deck channel but no deck would print it every
        // 75 ms.
        if (!quietWhenUnconnected())
            kqTrace("extthwait\n");
        return 75;
    }
    // Held to the end of the function, so the returns below also release the lock before the
    // caller sleeps.
    kqOSLockGuard guard(&mLock);
    // A nonzero wait ends the pass here, and the current job is not advanced this time.
    if (uint32_t wait = threadPoll())
        return wait;
    uint64_t now = kqGetTickMs();
    if (!quietWhenUnconnected() && now - mLastTypeCheckMs >= 2500) {
        // Stored before the call, so the 2500 ms run from the start of one check to the start of
        // the next.
        mLastTypeCheckMs = now;
        GetValue8(nullptr);
    }
    if (!mJob) {
        // With no job left, close watching must not outlast the chain that asked for it.
        mWatch = false;
        return 15;
    }
    try {
        return jobStep(mJob);
    } catch (...) {
        // An exception ends only this pass. The thread stays alive, and the next pass runs the job
        // from whatever state the step had reached.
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
    // The argument points at mJob itself, so the pointer is read afresh once the lock is back.
    // Only addresses are compared; callers must not touch the job after a false result, because
    // the chain may be gone.
    return *current == job;
}

// Advances the job by one step and returns the wait before the next pass. Whole ranges of states
// are sorted out first and handed to seekStep or transferStep, which relies on the state constants
// keeping their numeric order; the switch deals with the single states.
uint32_t CExt::jobStep(ExtJob* job)
{
    Mivok* s = status();
    // The position and the playing flag are copies from the start of the pass. They do not follow
    // what a command or a nap in this step changes, so later steps judge the result on a new pass.
    const int32_t pos = s->position;
    const bool playing = s->command == 2;
    // Only marks the job as finished; the move to the next job happens on the following pass, in
    // kJobDone.
    auto done = [&]() {
        job->counter = kDoneCounter;
        job->state = kJobDone;
    };
    const int32_t state = job->state;
    if (state >= kJobReachStart && state <= kJobSeekOnTarget) {
        if (state == kJobReachStart)
            mWatch = false;
        return seekStep(job);
    }
    if (state >= kJobRecordFromIn && state <= kJobNoActionLast) {
        // These states need no action from the thread and finish at once.
        job->state = kJobDone;
        return 0;
    }
    if ((state >= kJobBookkeepingA && state < kJobBookkeepingAEnd) ||
        (state >= kJobBookkeepingB && state < kJobBookkeepingBEnd)) {
        // Bookkeeping states advance by one per pass without a sleep until they meet their end
        // state, which finishes the job.
        ++job->state;
        return 0;
    }
    if (state == kJobBookkeepingAEnd || state == kJobBookkeepingBEnd) {
        job->state = kJobDone;
        return 0;
    }
    if (state >= kJobTransferRecordStart && state <= kJobTransferPlayStart)
        return transferStep(job);
    switch (state) {
    case kJobDone:
        if (job->next) {
            // The finished job is wiped to counter 0 and frames -1, then its successor becomes
            // current. Returning 0 starts that job without a gap.
            ExtJob* next = job->next;
            job->counter = 0;
            job->start = job->end = -1;
            mJob = next;
            threadStatus("NextCmd");
            return 0;
        }
        // End of the chain: the thread goes back to its stored priority, provided that it has a
        // valid handle.
        mJob = nullptr;
        if (mThread != KQ_INVALID_HANDLE)
            kqThreadSetPriority(mThread, mThreadPriority);
        return kIdleMs;
    case kJobWaitStopped:
        mWatch = false;
        if (job->counter > 0)
            --job->counter;
        else if (!playing) {
            // Once the deck is seen not playing, ten passes of 16 ms, about 160 ms, must go by
            // before the stop is believed.
            job->counter = kSettlePasses;
            job->state = kJobWaitStoppedSettle;
        }
        return kPassMs;
    case kJobWaitStoppedSettle:
        if (job->counter > 0) {
            --job->counter;
            return kPassMs;
        }
        // A deck that plays again by now keeps the job in this state, with the counter at 0, until
        // a pass finds it stopped.
        if (!playing)
            done();
        return kPassMs;
    case kJobPlay:
        mWatch = false;
        // When Play returns 0 the deck gets 100 ms to start. With another result the step goes
        // straight on, and the next state repeats the command.
        if (Play(kPlay, -1, -1) == 0 && !nap(this, &mLock, &mJob, job, kAfterPlayMs))
            return 0;
        job->counter = kPlayRetries;
        job->state = kJobPlayUntilStart;
        threadStatus("Play");
        return 0;
    case kJobPlayUntilStart:
        mWatch = false;
        // Play is repeated until the deck reports exactly play speed or the 80 tries are used up,
        // about 800 ms at 10 ms a pass. From then on the job just waits for the start frame.
        if ((playing && s->speed == kPlay) || job->counter <= 0) {
            if (pos >= job->start)
                done();
            return kIdleMs;
        }
        Play(kPlay, -1, -1);
        --job->counter;
        return kIdleMs;
    case kJobPlayToEnd:
        mWatch = false;
        if ((playing && s->speed == kPlay) || job->counter <= 0) {
            // Sixteen passes of 66 ms, roughly a second, go by before the position is compared
            // with the end frame.
            job->counter = kStopAtEndPasses;
            job->state = kJobStopAtEnd;
            return 0;
        }
        if (Play(kPlay, -1, -1) == 0 && !nap(this, &mLock, &mJob, job, kAfterPlayMs))
            return 0;
        --job->counter;
        return kHoldMs;
    case kJobStopAtEnd:
        mWatch = false;
        if (job->counter > 0) {
            --job->counter;
            return kHoldMs;
        }
        // Ten frames or fewer before the end, watching is switched on and passes come 1 ms apart
        // instead of 16. An end frame below 10 is watched from the outset. A deck that stops
        // playing early also leaves this wait and is halted below.
        if (playing && pos < job->end) {
            if (job->end < kWatchFrames || job->end - pos <= kWatchFrames)
                mWatch = true;
            return mWatch ? kFineMs : kPassMs;
        }
        Cue(-1);
        // The command may have changed the chain, so the job is written only while it is still the
        // current one.
        if (mJob == job) {
            job->counter = kAfterHaltCounter;
            job->state = kJobDone;
        }
        return 0;
    case kJobEditStart:
        mWatch = false;
        if (job->counter > 0) {
            --job->counter;
            return kEditStartPassMs;
        }
        if (Edit(job->start, job->end, job->other) != 0) {
            // A refused edit drops the whole chain, so the jobs queued behind it do not run on a
            // deck that is not recording.
            threadWarning("Edit start failed, stopping ");
            Stop(-1);
            mJob = nullptr;
            return 0;
        }
        if (!nap(this, &mLock, &mJob, job, kAfterEditStartMs))
            return 0;
        // Refreshes the timecode after the 150 ms wait, before the next job works from the
        // position.
        ReadTimecode(nullptr);
        done();
        return 0;
    case kJobEditStartPlay:
        mWatch = false;
        kqTrace("Edit Start Play");
        // Marked before Play is sent, so the job is not written after the command; on failure the
        // chain is dropped altogether.
        job->state = kJobDone;
        if (Play(kPlay, -1, -1) != 0) {
            threadWarning("Play Start failed, stopping ");
            Stop(-1);
            mJob = nullptr;
        }
        return kAfterPlayMs;
    case kJobEditOn:
    case kJobEditOff:
        return editSwitchStep(job);
    case kJobStopAfterEnd:
        // With an end frame of 1000 the deck is stopped once it reaches 1007.
        if (pos < job->end + kStopAfterEndFrames)
            return kIdleMs;
        Stop(-1);
        return 0;
    case kJobFinish:
        job->counter = kDoneCounter;
        job->state = kJobDone;
        return 0;
    // The cast through uint32_t keeps start times above 2147483647 ms positive. Widening the
    // signed field directly would turn them into huge values that do not come due.
    case kJobPlayAtTime:
    case kJobRecordAtTime:
        // The job's `other` holds the clock time (ms) of the start.
        if (kqGetTickMs() < static_cast<uint64_t>(static_cast<uint32_t>(job->other)))
            return kTimedPassMs;
        {
            // The arguments are copied and the job is closed first, because Play or Record may
            // replace the chain. Afterwards the local state still tells which of the two was asked
            // for.
            int32_t sp = job->speed, a = job->start, b = job->end;
            job->state = kJobDone;
            if (state == kJobPlayAtTime)
                Play(sp, a, b);
            else
                Record(a, b);
        }
        return 0;
    case kJobResumePlay:
        if (job->counter > 0) {
            --job->counter;
            return kTimedPassMs;
        }
        mWatch = true;
        // Play is sent again near the end frame, when the deck is not playing, or when it has
        // moved backwards. The last is seen through start, which is set to the position on each
        // pass below: with 500 stored and 498 read now, the deck ran back.
        if (job->end < kWatchFrames || std::abs(job->end - pos) <= kWatchFrames || pos < job->start || !playing) {
            Play(kPlay, -1, -1);
            if (mJob == job) {
                job->counter = kDoneCounter;
                job->state = kJobDone;
            }
        }
        if (mJob == job)
            job->start = pos;
        return 0;
    case kJobPrerollCue:
        mWatch = false;
        // A nonzero result finishes the job without waiting for the deck.
        if (PrerollCue(mPreroll) != 0) {
            if (mJob == job)
                done();
            return 0;
        }
        if (!nap(this, &mLock, &mJob, job, kAfterPrerollCueMs))
            return 0;
        // The preroll length serves as a limit in passes of 40 ms: 150 gives at most 6 seconds.
        // The wait ends sooner when the status command becomes 0 or 1.
        job->counter = mPreroll;
        job->state = kJobPrerollWait;
        return 0;
    case kJobPrerollWait:
        if (job->counter > 0 && s->command != 1 && s->command != 0) {
            --job->counter;
            return kPrerollPassMs;
        }
        done();
        return 0;
    case kJobClearPreset:
        // This wait has no limit in passes; the preset is cleared only after the status command
        // has become 0 or 1.
        if (s->command != 1 && s->command != 0)
            return kClearPresetPassMs;
        EditPreset(0, 0, 0);
        if (mJob == job)
            done();
        return 0;
    default:
        // An unknown state counts as finished, so it cannot block the jobs behind it.
        job->state = kJobDone;
        return 0;
    }
}

// Brings the deck to job->start in stages of falling speed: approach, near, close, slow, fine,
// land, then on target. The sign of job->speed is the direction last ordered, and 0 means that no
// speed has been sent yet. The counter gives the deck some passes to react before a report of not
// playing is taken as a stall.
uint32_t CExt::seekStep(ExtJob* job)
{
    Mivok* s = status();
    const int32_t pos = s->position;
    const int32_t target = job->start;
    const bool playing = s->command == 2;
    const int32_t d = std::abs(target - pos);
    auto play = [&]() { return Play(job->speed, -1, -1); };
    // A deck that no longer moves is polled once; still halted, the job
    // checks whether it is on the frame.
    auto stalled = [&]() {
        UpdateStatus();
        if (status()->command != 2) {
            job->state = kJobSeekOnTarget;
            job->counter = 1;
        }
    };
    auto onTarget = [&](int32_t holdPasses) {
        job->counter = holdPasses;
        job->state = kJobSeekOnTarget;
    };
    switch (job->state) {
    // Decided anew on each pass in this state. When cueStep clears mCanSeek and leaves the state
    // alone, the next pass therefore goes to seekStartStep.
    case kJobReachStart:
        if (mCanSeek && mIgnoreVtrSeek == 0)
            return cueStep(job);
        return seekStartStep(job);
    case kJobSeekApproach:
        return seekApproachStep(job);
    case kJobSeekNear:
    case kJobSeekClose: {
        // Two approach stages of the same shape: at this stage's speed until
        // the next threshold, then half speed and on to the next stage.
        const bool first = job->state == kJobSeekNear;
        // Near, at 80 frames: below 100 but not below 60, so the speed falls from 131040 to 65520
        // and the close stage follows. There, at 50 frames, it falls to 32760 and the slow stage
        // follows. Below 60 or 30 respectively, the stage is left without a new speed command.
        const int32_t skipBelow = first ? kCloseBelow : kSlowBelow;
        const int32_t slowBelow = first ? kNearBelow : kCloseBelow;
        const int32_t speed = first ? kTwicePlay : kPlay;
        if (d < skipBelow)
            job->state += 1;
        else if (job->speed == 0) {
            job->speed = toward(speed, speed, target, pos);
            play();
            // Two passes are counted down before a deck that does not play yet is treated as
            // stalled.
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
        return kFineMs;
    }
    case kJobSeekSlow:
        if (d < kFineBelow && (playing || job->speed == 0)) {
            // Direction matters here: 13104 forward, but -32760 in reverse.
            job->speed = toward(kFifthPlay, kHalfPlay, target, pos);
            play();
            job->state = kJobSeekFine;
            job->counter = 1;
        } else if (d >= kFineBelow && job->speed == 0) {
            job->speed = toward(kHalfPlay, kHalfPlay, target, pos);
            play();
            job->counter = 2;
            return kSlowStartMs;
        } else if (job->counter > 0 || playing) {
            if (job->counter > 0)
                --job->counter;
        } else {
            stalled();
        }
        return kFineMs;
    case kJobSeekFine:
        if (job->speed == 0) {
            job->speed = toward(kShuttle, kShuttle, target, pos);
            play();
            job->counter = 2;
        } else if (job->counter > 0)
            --job->counter;
        else if (d > kLandWithin) {
            // Until the frame is within 5, the present speed is kept and only a stall is looked
            // for.
            if (!playing)
                stalled();
        } else {
            job->speed = toward(kTenthPlay, kTenthPlay, target, pos);
            play();
            job->state = kJobSeekLand;
            job->counter = 4;
        }
        return kFineMs;
    case kJobSeekLand:
        if (job->speed == 0) {
            job->speed = toward(kCreep, kCreep, target, pos);
            play();
            job->counter = 2;
            return kFineMs;
        }
        if (playing || job->counter > 0) {
            if (pos == target) {
                // The frame is confirmed for one more hold of 66 ms before the deck is halted.
                onTarget(1);
                return 0;
            }
            // Overshot: creep back toward the frame.
            if ((job->speed < 0 && pos < target) || (job->speed > 0 && pos > target)) {
                // Running at 6552 toward frame 500 and finding 501 reverses the deck at -2184; a
                // further overshoot turns it round again.
                job->speed = toward(kCreep, kCreep, target, pos);
                play();
            }
            if (job->counter > 0)
                --job->counter;
            return kFineMs;
        }
        stalled();
        return kFineMs;
    case kJobSeekOnTarget:
        if (pos == target) {
            if (job->counter > 0) {
                // The position must still match after each hold of 66 ms. Arriving from cueStep
                // with 6 holds, that is about 400 ms.
                --job->counter;
                return kHoldMs;
            }
            Cue(-1);
            if (mJob == job) {
                job->counter = kDoneCounter;
                job->state = kJobDone;
            }
            return 0;
        }
        job->speed = toward(kCreep, kCreep, target, pos);
        s->speed = job->speed;
        s->flags |= MivokSpeedValid;
        kqLog("Missed target on seek (%d) (%d) (%d)", pos, target, job->speed);
        job->state = kJobSeekLand;
        job->counter = 5;
        return 0;
    default:
        job->state = kJobDone;
        return 0;
    }
}

// Reaching the start frame on a deck that cues by itself: cue (again while
// the deck neither plays nor stands on the frame), then wait until it gets
// there.
uint32_t CExt::cueStep(ExtJob* job)
{
    const int32_t pos = status()->position;
    const int32_t target = job->start;
    const bool playing = status()->command == 2;
    if (pos == target) {
        job->counter = kOnTargetHoldPasses;
        job->state = kJobSeekOnTarget;
        return 0;
    }
    if (job->counter > 0) {
        // The counter is the number of cues left, one for each accepted cue, 125 ms apart. A
        // playing deck sets it back to 10, so a deck that stops short of the frame is cued again.
        if (playing) {
            job->counter = kPlayingRecheckPasses;
        } else if (int32_t cued = Cue(target)) {
            if (cued < 0) {
                threadWarning("VTR cannot seek accurately, using internal seek");
                // A negative result switches off cueing for the channel, not just for this job.
                mCanSeek = 0;
            } else {
                // Refused: this job reaches its frame by the internal seek;
                // the channel keeps cueing for later commands.
                threadWarning("VTR refused the cue, using internal seek");
                // Speed 0 makes the approach stage choose and send a speed of its own.
                job->speed = 0;
                job->state = kJobSeekApproach;
                job->counter = 2;
            }
        } else {
            --job->counter;
        }
        return kCueWaitMs;
    }
    if (std::abs(target - pos) <= kCueCloseEnough) {
        job->counter = kOnTargetHoldPasses;
        job->state = kJobSeekOnTarget;
        return 0;
    }
    if (playing)
        return 0;
    // Out of cues and not playing, the deck gets 225 ms to settle before its status is trusted.
    if (!nap(this, &mLock, &mJob, job, kCueSettleMs))
        return 0;
    UpdateStatus();
    // A second reading is taken before the deck is accepted as halted, since it may only just be
    // starting to move. If it plays, cueing resumes with 10 tries.
    if (status()->command != 2)
        UpdateStatus();
    if (status()->command == 2) {
        job->counter = kPlayingRecheckPasses;
    } else {
        job->counter = kOnTargetHoldPasses;
        job->state = kJobSeekOnTarget;
    }
    return 0;
}

// Internal seek from the start: wind toward a far frame, else halt the
// deck; then the approach.
uint32_t CExt::seekStartStep(ExtJob* job)
{
    const int32_t pos = status()->position;
    const int32_t target = job->start;
    const int32_t d = std::abs(target - pos);
    // Internal seek: wind from afar, else halt, then approach.
    if (job->counter < 1) {
        job->state = kJobSeekApproach;
        job->counter = 2;
    } else if (job->counter > kFreshJobAbove) {
        if (d > kWindBeyond) {
            job->speed = toward(kWind, kWind, target, pos);
            Play(job->speed, -1, -1);
            job->counter = kWindPasses;
        } else {
            // At 1800 frames or fewer the deck is halted, and speed 0 tells the approach stage to
            // order its own movement.
            job->speed = 0;
            Cue(-1);
            job->state = kJobSeekApproach;
            job->counter = 0;
        }
    }
    if (mJob == job && job->counter > 0)
        --job->counter;
    return kPassMs;
}

// Internal seek from afar: wind or shuttle toward the frame (turning round
// when the deck runs away from it); within 100 frames on to the near stage.
uint32_t CExt::seekApproachStep(ExtJob* job)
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
            job->state = kJobSeekOnTarget;
            job->counter = 1;
        }
    };
    // Wind, shuttle fast or shuttle toward the frame, by its distance.
    auto farSpeed = [&]() {
        // Frames left decide the speed: 2000 gives wind, 1000 gives 32 times play and 500 gives 10
        // times play.
        int32_t v = d > kWindBeyond ? kWind : d > kFastBeyond ? kShuttleFast : kShuttle;
        return toward(v, v, target, pos);
    };
    if (d > kApproachBeyond) {
        if (job->counter > 0)
            --job->counter;
        // A speed was ordered but the deck is not playing, so the status is read again before the
        // job gives up the approach.
        if (!playing && job->speed != 0) {
            stalled();
        } else if (job->speed == 0) {
            job->speed = farSpeed();
            play();
        } else if (d > kTurnBeyond) {
            // Moving away from the frame: turn at twice play speed.
            if ((job->speed > 0) != (target > pos)) {
                job->speed = toward(kTwicePlay, kTwicePlay, target, pos);
                play();
                // Half a frame passes before the turn is judged, for example 20 ms at 40 ms a
                // frame.
                return static_cast<uint32_t>(frameMs() / 2);
            }
        } else {
            // From 100 to 299 frames away the speed is twice play forward or three times play in
            // reverse. It is worked out on each pass, so its sign follows the target if the deck
            // runs past it.
            job->speed = toward(kTwicePlay, kThricePlay, target, pos);
            play();
        }
        return kFineMs;
    }
    // Keeps the present direction and only lowers the speed. A job with speed 0 sends nothing
    // here, and the near stage gives the first command.
    if (job->speed != 0) {
        job->speed = job->speed > 0 ? kTwicePlay : -kTwicePlay;
        play();
    }
    job->state = kJobSeekNear;
    return kFineMs;
}

// EDIT ON at the lead before the start frame, or EDIT OFF at the lead after
// the end frame (only while the deck records): passes of 15 ms until the
// frame is near, then one sleep timed to it.
uint32_t CExt::editSwitchStep(ExtJob* job)
{
    const int32_t pos = status()->position;
    const bool on = job->state == kJobEditOn;
    if (!on && status()->command != 3) {
        // Without a recording there is nothing to switch off, so the deck is stopped and the chain
        // dropped.
        Stop(-1);
        mJob = nullptr;
        return 0;
    }
    // With a lead of 5, a start of 1000 aims at 995 and an end of 1200 aims at 1205.
    int32_t aim = on ? job->start - job->lead : job->end + job->lead;
    // With that lead, short passes go on while more than 10 frames remain.
    if (aim - pos > job->lead + kEditMarginFrames)
        return kEditPassMs;
    int32_t d = aim - pos;
    double fm = frameMs();
    if (d > 0 && d < (job->lead + kEditMarginFrames) * fm) {
        uint32_t wait = static_cast<uint32_t>(d * fm + (on ? job->lead : 0));
        // One timed sleep replaces further passes, whose 15 ms steps would be too coarse. If the
        // aim is already reached, the sleep is skipped and the command goes out at once.
        if (!nap(this, &mLock, &mJob, job, wait))
            return 0;
    }
    if (on)
        EditOn();
    else
        EditOff();
    if (mJob == job)
        job->state = kJobDone;
    return kEditPassMs;
}

// Ties a second channel, reached through callOther, to this deck's position. State 33 starts its
// recording, 34 waits for the deck to pass the end and then sends command 0, and 35 starts its
// playback. In state 33 job->speed is not a speed but the first frame on the second channel.
uint32_t CExt::transferStep(ExtJob* job)
{
    Mivok* s = status();
    int32_t pos = s->position;
    double fm = frameMs();
    // The start must be ordered inside this window: start 1000 with a lead of 10 allows positions
    // 986 to 1050.
    const int32_t lo = job->start - job->lead - 4, hi = job->start - job->lead + 60;
    if (job->state == 33) {
        // The position is read again because the start time below is computed from it.
        ReadTimecode(nullptr);
        pos = status()->position;
        if (pos < lo || pos > hi) {
            // More than 75 frames past the start with no passes left, the match is given up and
            // the deck stopped.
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
        // Projects the last status time to the start frame. With 5008 as the base, frames of 40
        // ms, 10 frames to go and no phase offset, the target is 5408. Past the start frame the
        // last term is negative.
        int32_t target = static_cast<int32_t>(frameStart + mEditPhaseInFrames * fm + mEditPhaseInMs +
                                              (job->start - pos) * fm);
        Mivok* r = &mThreadRecord;
        defaultRecord(r);
        r->command = 3;
        r->flags = 0x10516;
        r->start = job->speed;
        // The extra 1 makes the end exclusive: from 200, for deck frames 1000 to 1100, the range
        // is 200 to 301.
        r->end = job->speed + (job->end - job->start) + 1;
        r->speed = job->start;
        r->position = 64;
        r->infoChannels = mStatus ? (mTcSource == 2 ? mStatus->GetWord5() : mStatus->GetWord3()) : 0;
        r->param = target;
        int32_t wait = callOther(job->other, r);
        // The returned wait gets four frames added: 400 ms at 40 ms a frame becomes 560.
        if (mCmd && !nap(this, &mLock, &mJob, job, static_cast<uint32_t>(wait + 4 * fm)))
            return 0;
        // An end of -1 means an open end, so there is no end frame for state 34 to wait for.
        if (job->end == -1) {
            job->counter = 2;
            job->state = 0;
            return 0;
        }
        job->counter = 10;
        // Extended only after the record above took its length from the original end. An end of
        // 1100 with a lead of -10 and a postroll of 25 becomes 1135, and state 34 and the log
        // lines below use that value.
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
                // Counts passes on which the deck is not playing. Starting from 10 at 33 ms each,
                // about a third of a second in total is tolerated, since playing passes do not
                // refill the counter.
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
        // The length includes the lead and postroll that were added to the end in state 33.
        r->position = job->end - job->start;
        callOther(job->other, r);
        job->counter = 2;
        job->state = 0;
        return 0;
    }
    // 35: play start of the second channel.
    if (pos >= lo && pos <= hi) {
        uint64_t frameStart = static_cast<uint32_t>(mStatus ? mStatus->GetWord0() : 0) + 8;
        // Same projection as for the recording, but with the out phase.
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
    // More than 30 frames before the window, the pass just waits; the stop test below applies
    // closer in or beyond the window.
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
