// The edit engine's run steps: the state machines of capture from tape,
// edit to tape, print to tape and the timed capture, and the shared steps
// that check the deck, cue it to the preroll point and start the engine in
// step with the tape.
#include "ingestdesk/engines/EngineEdit.h"

#include "base/system/ZAVDebug.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataFrameworkStatus.h"

#include <algorithm>
#include <chrono>

int EngineEdit::Command(RynLib* to, int64_t command, std::initializer_list<std::pair<int, int64_t>> keys)
{
    RynDataControl c(1, command);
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
    RynDataControl read(1, 4);
    read.SetTimeBase(5, &rate);
    read.SetType64(4, 100);
    if (deck->Read(&read) != 0)
        return false;
    *position = uint32_t(read.Get64(2));
    if (reading) {
        reading->position = *position;
        reading->startUs = read.Get64(8);
        // Key 13: by when the exchange had ended. A protocol that gives one
        // time stamp gives it to the millisecond.
        const int64_t end = read.Get64(13);
        reading->endUs = end >= reading->startUs ? end : reading->startUs + 999;
    }
    return true;
}

uint32_t EngineEdit::PrerollTarget(const RunRecord& run) const
{
    RynDataEdit& edit = const_cast<RynDataEdit&>(run.edit);
    const ZAVTimeBase rate = edit.GetTimeBase(20);
    const bool drop = run.dropFrame != 0;
    const int64_t seconds = edit.Get64(1);
    ZAVTimeCode preroll;
    preroll.SetHmsf(uint32_t(seconds / 3600), uint32_t(seconds / 60 % 60), uint32_t(seconds % 60), 0, rate, drop);
    const uint32_t target = run.in.GetFrame() - preroll.GetFrame();   // may wrap below 00:00:00:00
    const ZAVTimeCode last("23:59:59:29", rate, drop, true);
    return last.GetFrame() < target ? last.GetFrame() : target;
}

int EngineEdit::BeginEdit(int line, RynLib* deck, RunRecord* run)
{
    SetState(kStateError);
    RynDataControl status(1, 6);
    if (deck->Read(&status) != 0) {
        ReportConnectionFailure(line, run);
        return 0;
    }
    if (status.Get64(6) != 0) {
        const RynPath text = status.GetPath(7);
        run->notReady = text.GetUtf8();
        SetStatus(1, text, line);
        SetStatus(0, text, 0);
        return 0;
    }
    ReportStatus(1, "Begin edit", line);
    ReportStatus(0, "Begin edit", 0);
    Command(deck, 26);
    SetState(kStateGoToPreroll);
    return 0;
}

int EngineEdit::SeekTo(int line, RynLib* deck, RunRecord* run)
{
    const ZAVTimeBase rate = run->edit.GetTimeBase(20);
    const uint32_t target = PrerollTarget(*run);
    RynDataControl cue(1, 1);
    cue.SetType64(2, target);
    cue.SetTimeBase(5, &rate);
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
    const ZAVTimeBase rate = run->edit.GetTimeBase(20);
    uint32_t position = 0;
    if (!DeckPosition(deck, rate, &position, nullptr)) {
        ReportConnectionFailure(line, run);
        SetState(kStateFinished);
        return 0;
    }
    SetStatus(2, RynPath(), position);
    const uint32_t target = PrerollTarget(*run);
    if (position > target + 10 || position + 10 < target) {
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
    SetState(kStatePrerolling);
    return 0;
}

int EngineEdit::Preroll(int line, RynLib* deck, RynLib* engine, RunRecord* run, int record)
{
    // Readings are taken at the step's own pace, not after each vertical
    // interval: readings at one place in every frame would all bound the
    // frame's start from the same side and never close in on it.
    const ZAVTimeBase rate = run->edit.GetTimeBase(20);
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

    const uint32_t in = run->in.GetFrame();
    ZAVTimeCode second;
    second.SetHmsf(0, 0, 1, 0, rate, run->dropFrame != 0);
    // In points before two seconds are refused before the line runs, so
    // this threshold cannot wrap.
    if (position < in - 2 * second.GetFrame())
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
        if (m_media.QueryTypeTimeBase(6, &media) == 0 && media.GetFramesPerSecondDouble() > 0)
            pictureUs = std::min(frameUs, 1000000.0 / media.GetFramesPerSecondDouble());
    }
    const uint32_t lastCall = second.GetFrame() / 2;
    if (position < in) {
        if (run->samples.Positions() < 5)
            return 0;
        if (run->samples.Spread(in) > pictureUs / 2 && position + lastCall < in)
            return 0;
    }

    const uint32_t out = run->out.GetFrame();
    int64_t length = out > in ? int64_t(out) - in + 1 : 0;
    RynDataEdl edl;
    {
        std::lock_guard<std::mutex> hold(m_dataLock);
        edl.Set(&m_edl);
    }
    int64_t lineRate = 0;
    edl.QueryType64N(16, &lineRate, unsigned(line));
    if (lineRate > 11)
        length *= 2;
    double offset = 0;
    if (run->edit.QueryTypeDouble(10, &offset) != 0)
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
        if (run->edit.Get64(11))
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
        const ZAVTimeBase rate = run->edit.GetTimeBase(20);
        uint32_t position = 0;
        if (!DeckPosition(deck, rate, &position, nullptr)) {
            ReportConnectionFailure(line, run);
            SetState(kStateFinished);
            return 0;
        }
        RynDataFrameworkStatus status;
        engine->Query(&status);
        if (run->edit.Get64(19) && status.Get64(1) != 0) {
            Command(engine, 12);
            SetState(kStateDroppedFrame);
        } else if (position < run->out.GetFrame() + 30) {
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
        Command(engine, 12);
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
        Command(engine, 12);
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
    default: return 18;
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
        const ZAVTimeBase rate = run->edit.GetTimeBase(20);
        uint32_t position = 0;
        if (!DeckPosition(deck, rate, &position, nullptr)) {
            ReportConnectionFailure(line, run);
            SetState(kStateFinished);
            return 0;
        }
        if (position < run->out.GetFrame()) {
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
        edl.QueryType64N(16, &lineRate, unsigned(line));
        reset.SetType64(3, 1);
        reset.SetType64(18, 0);
        reset.SetType64(5, lineRate);
        reset.SetType64(6, run->dropFrame);
        reset.SetType64(15, -1);
        reset.SetType64(17, 0);
        reset.SetType64(16, -1);
        deck->Set(&reset);
        Command(deck, 14);
        Command(deck, 15);
        Pause(500);
        run->done = 1;
        return 0;
    }
    case kStateError: run->done = 1; return 0;
    default: return 18;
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
        run->deadline = run->now + run->edit.Get64(1) * 1000;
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
        const int64_t running = status.Get64(9);
        if (running != 2 && running != 4)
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
    default: return 18;
    }
}

int EngineEdit::CaptureFromDeckStep(int line, int, RynLib* deck, RynLib* engine, RunRecord* run)
{
    switch (m_state.load()) {
    case kStateUndefined: SetState(kStateIdle); return 0;
    case kStateIdle: return 0;
    case kStateBeginEdit: {
        const int64_t preroll = run->edit.Get64(1);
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
        const int64_t running = status.Get64(9);
        if (running != 2 && running != 4)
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
    default: return 18;
    }
}
