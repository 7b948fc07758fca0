// The edit engine's run steps: the state machines of capture from tape,
// edit to tape, print to tape and the timed capture, and the shared steps
// that check the deck, cue it to the preroll point and start the engine in
// step with the tape.
#include "ingestdesk/engines/EngineEdit.h"

#include "base/system/ZAVDebug.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataEdl.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

int EngineEdit::Command(RynLib* to, int64_t command, std::initializer_list<std::pair<int, int64_t>> keys)
{
    RynDataControl c(RynDataControl::kCommand, command);
    for (const auto& k : keys)
        c.SetType64(k.first, k.second);
    return to->Write(&c);
}

int64_t EngineEdit::NowMs()
{
    return int64_t(ZAVDebug::GetMicrosecondTimestamp() / 1000);
}

std::string EngineEdit::TimecodeText(uint32_t frames, const ZAVTimeBase& rate, bool drop) const
{
    std::string text;
    ZAVTimeCode(frames).QueryString(text, rate, drop);
    return text;
}

bool EngineEdit::DeckPosition(RynLib* deck, const ZAVTimeBase& rate, uint32_t* position,
                              TapeCrossing::Reading* reading)
{
    RynDataControl read(RynDataControl::kCommand, RynDataControl::kTell);
    read.SetTimeBase(RynDataControl::kTimeBase, &rate);
    read.SetType64(RynDataControl::kSpeed, 100);
    if (deck->Read(&read) != 0)
        return false;
    *position = uint32_t(read.Get64(RynDataControl::kArgument));
    if (reading) {
        reading->position = *position;
        reading->startUs = read.Get64(RynDataControl::kArgument8);
        // Key 13: by when the exchange had ended. A protocol that gives one
        // time stamp gives it to the millisecond.
        const int64_t end = read.Get64(RynDataControl::kArgument13);
        reading->endUs = end >= reading->startUs ? end : reading->startUs + 999;
    }
    return true;
}

namespace {

// Deck status polls while the tape rolls: every sixth step (about 100 ms).
constexpr int kStatusEverySteps = 6;
// A tape that has not moved on for this long has stopped: while it plays
// through the line, and (slower to start, or started by the deck's own
// edit) in the preroll.
constexpr int64_t kStallMs = 500;
constexpr int64_t kPrerollStallMs = 2000;
constexpr int64_t kMicrosecondsPerMs = 1000;
// A capture from tape ends when the tape is this far past the out point.
constexpr int64_t kFramesAfterOut = 30;
// The longest wait for the board's picture of the tape's last frame.
constexpr int kLastPictureWaitMs = 1000;
// The preroll reaches the in point within the preroll's seconds and this.
constexpr int64_t kPrerollSlackMs = 5000;
// A line's out point more than half a day after its in point is one before
// it: the line is not taken as running across midnight.
constexpr uint32_t kHalfDays = 2;

// Play speed in the deck's status, percent, and how far from it still counts.
constexpr int64_t kPlayPercent = 100;
constexpr int64_t kPlayPercentSlack = 1;

// The library's transport states that move the tape at play speed, and
// what a status read's key 12 keeps when the protocol does not tell it.
constexpr int64_t kDeckPlaying = 2;
constexpr int64_t kDeckRecording = 3;
constexpr int64_t kStateNotTold = -1;
// The library's state for a deck in error or not answering, and the hard
// error bit of the deck's first status byte (key 11's lowest byte).
constexpr int64_t kDeckError = 17;
constexpr int64_t kHardErrorBit = 0x04;

bool NtscFamily(const ZAVTimeBase& rate)
{
    return rate.IsCloseTo(30000, 1001) || rate.IsCloseTo(60000, 1001);
}

}  // namespace

int64_t EngineEdit::Ahead(uint32_t from, uint32_t to, uint32_t day)
{
    int64_t d = int64_t(to) - int64_t(from);
    if (day == 0)
        return d;
    d %= int64_t(day);
    if (d < 0)
        d += day;
    if (d > int64_t(day / 2))
        d -= day;
    return d;
}

void EngineEdit::SetLineTimes(RunRecord* run, const ZAVTimeBase& rate) const
{
    const bool drop = run->dropFrame != 0;
    run->in.Set(run->inText.c_str(), rate, drop);
    run->out.Set(run->outText.c_str(), rate, drop);
    run->duration.Set(run->durationText.c_str(), rate, drop);
    ZAVTimeCode day;
    day.SetHmsf(24, 0, 0, 0, rate, drop);
    run->day = day.GetFrame();
    const uint32_t in = run->in.GetFrame();
    // Time codes wrap at 24 hours: a line may run across midnight.
    uint32_t length = 0;
    if (run->day > 0) {
        const uint32_t span = uint32_t((int64_t(run->out.GetFrame()) - in + run->day) % run->day);
        if (span < run->day / kHalfDays)
            length = span + 1;
    } else if (run->out.GetFrame() >= in) {
        length = run->out.GetFrame() - in + 1;
    }
    // Length against the line's duration: the longer wins; a short out point
    // moves to the duration's last frame.
    const uint32_t duration = run->duration.GetFrame();
    if (length > duration) {
        run->duration.SetFrame(length);
    } else if (length < duration) {
        length = duration;
        const uint64_t out = uint64_t(in) + duration - 1;
        run->out.SetFrame(uint32_t(run->day ? out % run->day : out));
    }
    run->length = length;
    const uint32_t afterOut = run->day ? uint32_t((uint64_t(run->out.GetFrame()) + 1) % run->day)
                                       : run->out.GetFrame() + 1;
    run->edit.SetType64(RynDataEdit::kRecordIn, in);
    run->edit.SetType64(RynDataEdit::kRecordOut, afterOut);
    run->edit.SetType64(RynDataEdit::kValue17, run->duration.GetFrame());
}

void EngineEdit::FollowTapeCounting(RynLib* deck, RunRecord* run)
{
    const ZAVTimeBase rate = run->edit.GetTimeBase(RynDataEdit::kRate);
    if (!NtscFamily(rate))
        return;
    // What the deck's channel counts with now (it follows the tape's time
    // code): the line's points are labels on that tape.
    RynDataControl known(RynDataControl::kCommand, RynDataControl::kStatus);
    known.SetType64(RynDataControl::kArgument2, 1);
    known.SetType64(RynDataControl::kArgument10, -1);   // stays so when the protocol does not tell its counting
    if (deck->Read(&known) != 0)
        return;
    const int64_t type = known.Get64(RynDataControl::kArgument10);
    if ((type & 0xFF) != 2 && (type & 0xFF) != 4)
        return;
    const uint8_t drop = (type & 0xFF) == 4 ? 1 : 0;
    if (drop == run->dropFrame)
        return;
    run->dropFrame = drop;
    SetLineTimes(run, rate);
    Message("The tape counts %s: tape in %s, out %s\n", drop ? "drop frame" : "non-drop frame",
            TimecodeText(run->in.GetFrame(), rate, drop).c_str(), TimecodeText(run->out.GetFrame(), rate, drop).c_str());
}

int EngineEdit::TapeTrouble(RynLib* deck, bool moving, std::string* why)
{
    RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
    status.SetType64(RynDataControl::kArgument2, 2);
    // A protocol that tells the transport state overwrites this.
    status.SetType64(RynDataControl::kArgument12, kStateNotTold);
    if (deck->Read(&status) != 0)
        return -1;
    why->clear();
    const int64_t code = status.Get64(RynDataControl::kMode);
    const int64_t state = status.Get64(RynDataControl::kArgument12);
    // The library's error state without the deck's hard-error bit: the deck
    // did not answer. Not the tape's doing: the line's reads find it gone.
    if (state == kDeckError && !(status.Get64(RynDataControl::kArgumentU32) & kHardErrorBit))
        return -1;
    if (code != 0) {
        *why = status.GetPath(RynDataControl::kPath).GetUtf8();
        if (why->empty())
            *why = "Device offline";
        return 1;
    }
    // A protocol that tells the transport: the tape must play at play speed.
    if (!moving || state == kStateNotTold)
        return 0;
    const int64_t percent = status.Get64(RynDataControl::kSpeed);
    const bool playing = (state == kDeckPlaying && std::llabs(percent - kPlayPercent) <= kPlayPercentSlack) ||
                         state == kDeckRecording;
    if (playing)
        return 0;
    *why = "Tape stopped";
    return 1;
}

void EngineEdit::TapeLeft(int line, RynLib* deck, RynLib* engine, RunRecord* run, const std::string& why)
{
    // Where the tape stands now: it may have moved on a frame since the last
    // reading before it stopped, and that frame was taken while it moved.
    uint32_t position = 0;
    int64_t last = -1;
    if (run->gate && DeckPosition(deck, run->edit.GetTimeBase(RynDataEdit::kRate), &position, nullptr)) {
        last = Ahead(run->in.GetFrame(), position, run->day);
        if (last >= 0)
            run->gate->Reached(last);
    }
    // Then the gate closes, so that the engine's stop does not wait on it,
    // once the board has given the picture of the tape's last frame.
    if (run->gate) {
        run->gate->Seal();
        if (last >= 0 && engine && !run->gate->WaitCame(last, kLastPictureWaitMs))
            Message("The picture of the tape's last frame did not come\n");
    }
    if (engine)
        Command(engine, 12);
    Message("Tape left the line: %s\n", why.c_str());
    ReportStatus(1, ("Error (" + why + ")").c_str(), line);
    ReportStatus(2, nullptr, -1);
    ReportStatus(0, ("Error " + why).c_str(), 0);
    run->lineFailed = true;
    SetState(kStateFinished);
}

int EngineEdit::WatchTape(int line, RynLib* deck, RynLib* engine, RunRecord* run,
                          const TapeCrossing::Reading& reading, bool strict, int64_t stallMs)
{
    // The tape is known to have stood only from the end of the exchange that
    // last saw it move on to the start of this one, by the readings' own
    // stamps: the time the host took to ask and to hear the answer (a busy
    // host, a slow reply) is not the tape's. A protocol that stamps no
    // reading is timed by the host's clock as the reading came.
    const uint32_t position = reading.position;
    int64_t startUs = reading.startUs;
    int64_t endUs = reading.endUs;
    if (startUs <= 0)
        startUs = endUs = NowMs() * kMicrosecondsPerMs;
    if (run->lastMoveUs == 0) {
        run->lastMoveUs = endUs;
    } else if (Ahead(run->lastPosition, position, run->day) > 0) {
        run->lastMoveUs = endUs;
        run->moved = true;
    }
    run->lastPosition = position;
    if (run->gate) {
        const int64_t frame = Ahead(run->in.GetFrame(), position, run->day);
        if (frame >= 0)
            run->gate->Reached(frame);
    }
    const bool stalled = (strict || run->moved) && startUs - run->lastMoveUs > stallMs * kMicrosecondsPerMs;
    int trouble = 0;
    std::string why;
    if (++run->statusSteps >= kStatusEverySteps || stalled) {
        run->statusSteps = 0;
        trouble = TapeTrouble(deck, strict, &why);
    }
    // A deck that does not answer has not stopped the tape: its line goes
    // down and the reads say so.
    if (trouble != 1 && !(stalled && trouble != -1))
        return kTapeRolling;
    if (trouble != 1)
        why = "Tape stopped";
    // A tape that stopped once it had reached the line's out point (a deck
    // ends its own edit just after it) has done what the line needed.
    uint32_t standing = 0;
    if (DeckPosition(deck, run->edit.GetTimeBase(RynDataEdit::kRate), &standing, nullptr) &&
        Ahead(run->in.GetFrame(), standing, run->day) >= int64_t(run->length) - 1) {
        run->lastPosition = standing;
        return kTapeDone;
    }
    TapeLeft(line, deck, engine, run, why);
    return kTapeLeft;
}

uint32_t EngineEdit::PrerollTarget(const RunRecord& run) const
{
    RynDataEdit& edit = const_cast<RynDataEdit&>(run.edit);
    const ZAVTimeBase rate = edit.GetTimeBase(RynDataEdit::kRate);
    const bool drop = run.dropFrame != 0;
    const int64_t seconds = edit.Get64(RynDataEdit::kPreroll);
    ZAVTimeCode preroll;
    preroll.SetHmsf(uint32_t(seconds / 3600), uint32_t(seconds / 60 % 60), uint32_t(seconds % 60), 0, rate, drop);
    const uint32_t target = run.in.GetFrame() - preroll.GetFrame();   // may wrap below 00:00:00:00
    const ZAVTimeCode last("23:59:59:29", rate, drop, true);
    return last.GetFrame() < target ? last.GetFrame() : target;
}

int EngineEdit::BeginEdit(int line, RynLib* deck, RunRecord* run)
{
    SetState(kStateError);
    RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
    if (deck->Read(&status) != 0) {
        ReportConnectionFailure(line, run);
        return 0;
    }
    if (status.Get64(RynDataControl::kMode) != 0) {
        const RynPath text = status.GetPath(RynDataControl::kPath);
        run->notReady = text.GetUtf8();
        SetStatus(1, text, line);
        SetStatus(0, text, 0);
        return 0;
    }
    ReportStatus(1, "Begin edit", line);
    ReportStatus(0, "Begin edit", 0);
    Command(deck, 26);
    // One time base from the line to the deck: the tape's.
    FollowTapeCounting(deck, run);
    SetState(kStateGoToPreroll);
    return 0;
}

int EngineEdit::SeekTo(int line, RynLib* deck, RunRecord* run)
{
    const ZAVTimeBase rate = run->edit.GetTimeBase(RynDataEdit::kRate);
    const uint32_t target = PrerollTarget(*run);
    RynDataControl cue(RynDataControl::kCommand, RynDataControl::kSeekFromStart);
    cue.SetType64(RynDataControl::kArgument, target);
    cue.SetTimeBase(RynDataControl::kTimeBase, &rate);
    if (deck->Write(&cue) != 0) {
        ReportConnectionFailure(line, run);
        SetState(kStateFinished);
        return 0;
    }
    const std::string text = "Seeking to " + TimecodeText(target, rate, run->dropFrame != 0);
    ReportStatus(1, text.c_str(), line);
    ReportStatus(0, text.c_str(), 0);
    m_lastSeek = uint32_t(-1);
    m_seekRepeat = 0;
    SetState(kStateSearchPreroll);
    return 0;
}

int EngineEdit::SeekCheck(int line, RynLib* deck, RunRecord* run, int play)
{
    const ZAVTimeBase rate = run->edit.GetTimeBase(RynDataEdit::kRate);
    uint32_t position = 0;
    if (!DeckPosition(deck, rate, &position, nullptr)) {
        ReportConnectionFailure(line, run);
        SetState(kStateFinished);
        return 0;
    }
    SetStatus(2, RynPath(), position);
    const uint32_t target = PrerollTarget(*run);
    if (std::llabs(Ahead(target, position, run->day)) > 10) {
        // A deck that leaves remote or loses its tape while it seeks says so.
        if (++run->statusSteps >= kStatusEverySteps) {
            run->statusSteps = 0;
            std::string why;
            if (TapeTrouble(deck, false, &why) == 1) {
                TapeLeft(line, deck, nullptr, run, why);
                return 0;
            }
        }
        if (position == m_lastSeek) {
            if (++m_seekRepeat >= 300) {
                ReportStatus(1, "Seek failure", line);
                ReportStatus(2, nullptr, -1);
                ReportStatus(0, "Seek failure", 0);
                run->lineFailed = true;
                SetState(kStateFinished);
            }
        } else {
            m_lastSeek = position;
            m_seekRepeat = 0;
        }
        return 0;
    }
    deck->Set(&run->edit);
    if (Command(deck, 14) != 0) {
        ReportConnectionFailure(line, run);
        SetState(kStateFinished);
        return 0;
    }
    if (play == 1)
        Command(deck, 7);
    run->samples.Clear();
    // The preroll's bound, and the tape watched from its cue point.
    run->deadline = NowMs() + run->edit.Get64(RynDataEdit::kPreroll) * 1000 + kPrerollSlackMs;
    run->lastMoveUs = 0;
    run->moved = false;
    run->statusSteps = 0;
    SetState(kStatePrerolling);
    return 0;
}

int EngineEdit::Preroll(int line, RynLib* deck, RynLib* engine, RunRecord* run, int record)
{
    // Readings are taken at the step's own pace, not after each vertical
    // interval: readings at one place in every frame would all bound the
    // frame's start from the same side and never close in on it.
    const ZAVTimeBase rate = run->edit.GetTimeBase(RynDataEdit::kRate);
    uint32_t position = 0;
    TapeCrossing::Reading reading{};
    if (!DeckPosition(deck, rate, &position, &reading)) {
        ReportConnectionFailure(line, run);
        SetState(kStateFinished);
        return 0;
    }
    const std::string text = "Prerolling " + TimecodeText(position, rate, run->dropFrame != 0);
    ReportStatus(1, text.c_str(), line);
    ReportStatus(2, nullptr, position);
    ReportStatus(0, text.c_str(), 0);

    // A capture played the tape itself; an edit's deck starts by its own.
    if (WatchTape(line, deck, nullptr, run, reading, record == 1, kPrerollStallMs) != kTapeRolling)
        return 0;
    const uint32_t in = run->in.GetFrame();
    const int64_t toIn = Ahead(position, in, run->day);
    if (toIn > 0 && NowMs() > run->deadline) {
        std::string why;
        if (TapeTrouble(deck, record == 1, &why) != 1)
            why = "Preroll failure";
        TapeLeft(line, deck, nullptr, run, why);
        return 0;
    }
    ZAVTimeCode second;
    second.SetHmsf(0, 0, 1, 0, rate, run->dropFrame != 0);
    if (toIn > 2 * int64_t(second.GetFrame()))
        return 0;
    const double fps = rate.GetFramesPerSecondDouble();
    const double frameUs = fps > 0 ? 1000000.0 / fps : 0;
    run->samples.SetFrame(frameUs);
    run->samples.Add(reading);

    // The start goes out once the readings place the in point's frame to
    // within half a picture of the engine (the middle of the bounds is then
    // within a quarter), and at the latest half a second before the in point
    // so the engine has it before that frame arrives; never before five
    // positions have been read.
    double pictureUs = frameUs;
    {
        std::lock_guard<std::mutex> hold(m_dataLock);
        ZAVTimeBase media;
        if (m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &media) == 0 && media.GetFramesPerSecondDouble() > 0)
            pictureUs = std::min(frameUs, 1000000.0 / media.GetFramesPerSecondDouble());
    }
    const int64_t lastCall = second.GetFrame() / 2;
    if (toIn > 0) {
        if (run->samples.Positions() < 5)
            return 0;
        if (run->samples.Spread(in) > pictureUs / 2 && toIn > lastCall)
            return 0;
    }

    int64_t length = run->length;
    RynDataEdl edl;
    {
        std::lock_guard<std::mutex> hold(m_dataLock);
        edl.Set(&m_edl);
    }
    int64_t lineRate = 0;
    edl.QueryType64N(RynDataEdl::kRateCode, &lineRate, unsigned(line));
    if (lineRate > 11)
        length *= 2;
    double offset = 0;
    if (run->edit.QueryTypeDouble(RynDataEdit::kTimingOffset, &offset) != 0)
        offset = 0;
    // The engine starts with the first picture at or after the start time:
    // half a picture before the in point's frame, that is the picture
    // nearest to it. The capture offset moves it by whole deck frames.
    const double begin = run->samples.Begin(in);
    const int64_t start = int64_t(begin - pictureUs / 2 + offset * frameUs);
    Message("Start %lld us: in point frame begins in (%.0f, %.0f] us by %zu readings\n", (long long)start,
            begin - run->samples.Spread(in) / 2, begin + run->samples.Spread(in) / 2, run->samples.Readings());

    if (record == 1) {
        // The in point counts frames in the line's time code: its drop-frame
        // flag goes with it, or a 29.97 input would show a non-drop tape's
        // 01:00:10:00 as 01:00:13;18.
        if (run->edit.Get64(RynDataEdit::kFlag11))
            Command(engine, 13, {{2, int64_t(in)}, {3, length}, {8, start}, {10, run->dropFrame ? 1 : 0}});
        else
            Command(engine, 13, {{2, -1}, {3, length}, {8, start}});
        SetState(kStateCapturingOn);
    } else {
        Command(engine, 8, {{3, length}, {8, start}, {4, 100}});
        SetState(kStateRecordingOn);
    }
    return 0;
}

void EngineEdit::StopCapture(RynLib* engine, RunRecord* run)
{
    // Pictures of frames the deck was never seen at do not wait for it: the
    // engine's stop writes what it has without waiting on the gate.
    if (run->gate)
        run->gate->Seal();
    Command(engine, 12);
}

int EngineEdit::RunCaptureEdit(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run)
{
    const uint32_t state = m_state.load();
    LogState(type, state, nullptr);
    switch (state) {
    case kStateUndefined: SetState(kStateIdle); return 0;
    case kStateIdle: return 0;
    case kStateBeginEdit: return BeginEdit(line, deck, run);
    case kStateGoToPreroll: return SeekTo(line, deck, run);
    case kStateSearchPreroll: return SeekCheck(line, deck, run, 1);
    case kStatePrerolling: return Preroll(line, deck, engine, run, 1);
    case kStateCapturingOn: {
        const ZAVTimeBase rate = run->edit.GetTimeBase(RynDataEdit::kRate);
        uint32_t position = 0;
        TapeCrossing::Reading reading{};
        if (!DeckPosition(deck, rate, &position, &reading)) {
            ReportConnectionFailure(line, run);
            SetState(kStateFinished);
            return 0;
        }
        // Past the in point the tape must keep playing to the line's end.
        const int64_t frame = Ahead(run->in.GetFrame(), position, run->day);
        const bool ended = frame >= int64_t(run->length) - 1 + kFramesAfterOut;
        const int watch = ended ? kTapeRolling : WatchTape(line, deck, engine, run, reading, true, kStallMs);
        if (watch == kTapeLeft)
            return 0;
        if (watch == kTapeDone) {
            SetState(kStateFinished);   // every frame of the line had passed
            return 0;
        }
        RynDataFrameworkStatus status;
        engine->Query(&status);
        if (run->edit.Get64(RynDataEdit::kFlag19) && status.Get64(RynDataFrameworkStatus::kDroppedFrames) != 0) {
            StopCapture(engine, run);
            SetState(kStateDroppedFrame);
        } else if (!ended) {
            const std::string text = "Capturing " + TimecodeText(position, rate, run->dropFrame != 0);
            ReportStatus(1, text.c_str(), line);
            ReportStatus(2, nullptr, position);
            ReportStatus(0, text.c_str(), 0);
        } else {
            SetState(kStateFinished);
        }
        return 0;
    }
    case kStateFinished:
        StopCapture(engine, run);
        Command(deck, 12);
        if (!run->connectionFailed && !run->lineFailed) {
            ReportStatus(1, "Finished", line);
            ReportStatus(0, "Finished", 0);
            run->reportedFinished = true;
        }
        ReportStatus(2, nullptr, -1);
        Pause(500);
        run->done = 1;
        return 0;
    case kStateCancel:
        StopCapture(engine, run);
        Command(deck, 12);
        ReportStatus(1, "Cancelled", line);
        ReportStatus(2, nullptr, -1);
        run->done = 1;
        return 0;
    case kStateError:
        // The deck's own reason stays with the line (its first word still
        // says it is an error).
        if (!run->connectionFailed)
            ReportStatus(1, run->notReady.empty() ? "Error" : ("Error (" + run->notReady + ")").c_str(), line);
        ReportStatus(2, nullptr, -1);
        run->done = 1;
        return 0;
    case kStateDroppedFrame:
        ReportStatus(1, "Dropped frames", line);
        ReportStatus(2, nullptr, -1);
        run->done = 1;
        return 0;
    default: return kRynWrongKind;
    }
}

int EngineEdit::RunEditToTape(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run)
{
    const uint32_t state = m_state.load();
    LogState(type, state, nullptr);
    switch (state) {
    case kStateUndefined: SetState(kStateIdle); return 0;
    case kStateIdle: return 0;
    case kStateBeginEdit: return BeginEdit(line, deck, run);
    case kStateGoToPreroll: return SeekTo(line, deck, run);
    case kStateSearchPreroll: return SeekCheck(line, deck, run, 0);
    case kStatePrerolling: return Preroll(line, deck, engine, run, 0);
    case kStateRecordingOn: {
        const ZAVTimeBase rate = run->edit.GetTimeBase(RynDataEdit::kRate);
        uint32_t position = 0;
        TapeCrossing::Reading reading{};
        if (!DeckPosition(deck, rate, &position, &reading)) {
            ReportConnectionFailure(line, run);
            SetState(kStateFinished);
            return 0;
        }
        const int watch = Ahead(run->out.GetFrame(), position, run->day) < 0
                              ? WatchTape(line, deck, engine, run, reading, true, kStallMs)
                              : kTapeDone;
        if (watch == kTapeLeft)
            return 0;
        if (watch == kTapeRolling) {
            const std::string text = "Edit To Tape " + TimecodeText(position, rate, false);
            ReportStatus(1, text.c_str(), line);
            ReportStatus(2, nullptr, position);
            ReportStatus(0, text.c_str(), 0);
        } else {
            Command(engine, 12);
            SetState(kStateFinished);
        }
        return 0;
    }
    case kStateCancel:
    case kStateFinished: {
        const char* text = state == kStateCancel ? "Cancelled" : "Finished";
        if (!run->connectionFailed && !run->lineFailed) {
            ReportStatus(1, text, line);
            ReportStatus(0, text, 0);
        }
        ReportStatus(2, nullptr, -1);
        Command(deck, 12);
        RynDataEdit reset;
        RynDataEdl edl;
        {
            std::lock_guard<std::mutex> hold(m_dataLock);
            edl.Set(&m_edl);
        }
        int64_t lineRate = 0;
        edl.QueryType64N(RynDataEdl::kRateCode, &lineRate, unsigned(line));
        reset.SetType64(RynDataEdit::kEditType, RynDataEdit::kPrintToTape);
        reset.SetType64(RynDataEdit::kTracks, 0);
        reset.SetType64(RynDataEdit::kRateId, lineRate);
        reset.SetType64(RynDataEdit::kFlag6, run->dropFrame);
        reset.SetType64(RynDataEdit::kRecordIn, -1);
        reset.SetType64(RynDataEdit::kValue17, 0);
        reset.SetType64(RynDataEdit::kRecordOut, -1);
        deck->Set(&reset);
        Command(deck, 14);
        Command(deck, 15);
        Pause(500);
        run->done = 1;
        return 0;
    }
    case kStateError: run->done = 1; return 0;
    default: return kRynWrongKind;
    }
}

int EngineEdit::RunPlayEdit(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run)
{
    const uint32_t state = m_state.load();
    LogState(type, state, nullptr);
    switch (state) {
    case kStateUndefined: SetState(kStateIdle); return 0;
    case kStateIdle: return 0;
    case kStateBeginEdit:
        deck->Set(&run->edit);
        Command(deck, 14);
        Command(deck, 13, {{2, -1}});
        run->now = NowMs();
        run->deadline = run->now + run->edit.Get64(RynDataEdit::kPreroll) * 1000;
        ReportStatus(1, "Prerolling", line);
        ReportStatus(0, "Prerolling", 0);
        SetState(kStateWaitPreroll);
        return 0;
    case kStateWaitPreroll:
        if (run->now >= run->deadline)
            SetState(kStateBeginRecording);
        run->now = NowMs();
        return 0;
    case kStateBeginRecording:
        Command(engine, 7);
        ReportStatus(1, "Playing", line);
        ReportStatus(0, "Playing", 0);
        SetState(kStateRecording);
        return 0;
    case kStateRecording: {
        RynDataFrameworkStatus status;
        engine->Query(&status);
        const int64_t running = status.Get64(RynDataFrameworkStatus::kEngineState);
        if (running != RynDataFrameworkStatus::kStarted && running != RynDataFrameworkStatus::kRunning)
            SetState(kStateFinished);
        return 0;
    }
    case kStateFinished:
        Command(engine, 12);
        Command(deck, 12);
        ReportStatus(1, "Finished", line);
        ReportStatus(0, "Finished", 0);
        ReportStatus(2, nullptr, -1);
        Pause(500);
        run->done = 1;
        return 0;
    case kStateCancel:
        Command(deck, 12);
        ReportStatus(1, "Cancelled", line);
        ReportStatus(2, nullptr, -1);
        run->done = 1;
        return 0;
    default: return kRynWrongKind;
    }
}

int EngineEdit::CaptureFromDeckStep(int line, int, RynLib* deck, RynLib* engine, RunRecord* run)
{
    switch (m_state.load()) {
    case kStateUndefined: SetState(kStateIdle); return 0;
    case kStateIdle: return 0;
    case kStateBeginEdit: {
        const int64_t preroll = run->edit.Get64(RynDataEdit::kPreroll);
        if (preroll != 0) {
            ReportStatus(1, "Prerolling", line);
            ReportStatus(0, "Prerolling", 0);
        }
        Command(deck, 7);
        run->now = NowMs();
        run->deadline = run->now + preroll * 1000;
        SetState(kStateWaitPreroll);
        return 0;
    }
    case kStateWaitPreroll:
        if (run->now >= run->deadline)
            SetState(kStateBeginCapture);
        run->now = NowMs();
        return 0;
    case kStateBeginCapture:
        ReportStatus(1, "Capturing", line);
        ReportStatus(0, "Capturing", 0);
        Command(engine, 13, {{2, -1}});
        SetState(kStateCapturing);
        return 0;
    case kStateCapturing: {
        RynDataFrameworkStatus status;
        engine->Query(&status);
        const int64_t running = status.Get64(RynDataFrameworkStatus::kEngineState);
        if (running != RynDataFrameworkStatus::kStarted && running != RynDataFrameworkStatus::kRunning)
            SetState(kStateFinished);
        return 0;
    }
    case kStateFinished:
        ReportStatus(1, "Stop", line);
        ReportStatus(0, "Stop", 0);
        run->reportedFinished = true;
        Command(engine, 12);
        Command(deck, 12);
        run->done = 1;
        return 0;
    case kStateCancel:
        // The timed capture has no cancel step of its own: it stops like a stop.
        Command(engine, 12);
        Command(deck, 12);
        ReportStatus(1, "Cancelled", line);
        run->done = 1;
        return 0;
    default: return kRynWrongKind;
    }
}
