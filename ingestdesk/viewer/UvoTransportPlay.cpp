// The transport's playing half: play, pause, the shuttle ladder, stepping,
// going to frames, scrubbing the timeline, cueing to the marks, setting and
// clearing the marks and following the viewer's edit-info changes. Each
// action is a command record written to the viewer state.
#include "ingestdesk/viewer/UvoTransport.h"

#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoFrameSlider.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataProtocolStatus.h"

#include <QGuiApplication>

namespace {

// Engine and deck commands written here.
constexpr int64_t kGoTo = 1;
constexpr int64_t kStepFrames = 2;
constexpr int64_t kPlay = 7;
constexpr int64_t kPlayRange = 8;
constexpr int64_t kStill = 11;
constexpr int64_t kDeckStep = 19;
constexpr int64_t kDeckShuttle = 20;

// Integer division drops the fraction: 30000/1001 gives 29 and 60000/1001 gives 59. A zero
// duration gives 0 instead of a division by zero.
int wholeFramesPerSecond(const ZAVTimeBase &rate)
{
    return rate.GetFrameDuration() ? int(rate.GetFrameTimeScale() / rate.GetFrameDuration()) : 0;
}

} // namespace

// The flag separates an argument of 0 from no argument at all, so going to frame 0 really sends
// the zero.
void UvoTransport::writeCommand(int64_t command, int64_t key2, bool withKey2)
{
    RynDataControl control(RynDataControl::kCommand, command);
    if (withKey2)
        control.SetType64(RynDataControl::kArgument, key2);
    m_viewerState->Write(&control);
}

// The count lives in two places, the framework status record and the viewer state, and both are
// cleared together. The record is queried first so that its other fields go back unchanged.
void UvoTransport::resetDroppedFrames()
{
    RynDataFrameworkStatus status;
    m_viewerState->Query(&status);
    status.SetType64(RynDataFrameworkStatus::kDroppedFrames, 0);
    m_viewerState->Set(&status);
    m_viewerState->droppedFrames = 0;
}

bool UvoTransport::shiftHeld() const
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

// The answer comes from the deck's protocol status while the deck is on and from the engine's
// state otherwise. Callers that go on to pause must ask first, since pausing changes what is
// reported.
bool UvoTransport::isPlaying() const
{
    if (m_viewerState->deckOn.load()) {
        RynDataProtocolStatus status;
        m_viewerState->Query(&status);
        const int64_t state = status.Get64(RynDataProtocolStatus::kState4);
        return state == 3 || state == 4;
    }
    RynDataFrameworkStatus status;
    m_viewerState->Query(&status);
    const int64_t state = status.Get64(RynDataFrameworkStatus::kEngineState);
    return state == RynDataFrameworkStatus::kStarted || state == RynDataFrameworkStatus::kRunning;
}

// ---- play, pause, shuttle --------------------------------------------------------------------------

void UvoTransport::play()
{
    const int mode = m_viewerState->mode();
    // Playback mode needs a clip; the other modes may play without one.
    if (mode == UvoViewerState::kPlayback && !m_viewerState->hasCurrentClip())
        return;
    RynDataFramework framework;
    m_viewerState->Query(&framework);
    const int32_t in = int32_t(framework.Get64(RynDataFramework::kMarkIn));
    const int32_t out = int32_t(framework.Get64(RynDataFramework::kMarkOut));
    RynDataControl control;
    control.SetType64(RynDataControl::kArgument, in);
    // This is the distance between the marks, not a count of frames: marks 100 and 199 send 99.
    control.SetType64(RynDataControl::kArgument2, int64_t(out) - in);
    // Speeds are in hundredths, so 100 is normal speed. The speed and the play command are
    // remembered in the viewer state because shuttle() and endScrub() send them again later.
    m_viewerState->shuttleSpeedValue = 100;
    m_viewerState->playCommand = int32_t(kPlayRange);
    control.SetType64(RynDataControl::kSpeed, 100);
    control.SetType64(RynDataControl::kCommand, mode == UvoViewerState::kCapture ? kPlay : kPlayRange);
    m_viewerState->Write(&control);
    resetDroppedFrames();
}

// Zeroes the remembered speed but leaves playCommand alone, so that a scrub can later resume with
// the same kind of play.
void UvoTransport::pause()
{
    m_viewerState->shuttleSpeedValue = 0;
    RynDataControl control(RynDataControl::kCommand, kStill);
    control.SetType64(RynDataControl::kSpeed, 0);
    m_viewerState->Write(&control);
}

void UvoTransport::playPause()
{
    if (isPlaying())
        pause();
    else
        play();
}

// Moves one rung on the speed ladder and sends the result. A deck gets its own shuttle command. A
// running engine gets its current play command again at the new speed. A stopped engine starts at
// plain speed in the given direction.
void UvoTransport::shuttle(int direction)
{
    m_viewerState->stepShuttleSpeed(direction);
    RynDataControl control;
    if (m_viewerState->deckOn.load()) {
        control.SetType64(RynDataControl::kCommand, kDeckShuttle);
        control.SetType64(RynDataControl::kSpeed, m_viewerState->shuttleSpeed());
        m_viewerState->Write(&control);
        return;
    }
    int64_t command;
    if (isPlaying()) {
        command = m_viewerState->playCommand;
    } else {
        // This replaces the rung taken above, so a start from standstill is always at 100 or -100.
        // The plain play command is remembered too, so later rungs keep using it and not the range
        // command.
        m_viewerState->shuttleSpeedValue = direction < 0 ? -100 : 100;
        m_viewerState->playCommand = int32_t(kPlay);
        resetDroppedFrames();
        command = kPlay;
    }
    control.SetType64(RynDataControl::kCommand, command);
    control.SetType64(RynDataControl::kSpeed, m_viewerState->shuttleSpeedValue);
    m_viewerState->Write(&control);
}

void UvoTransport::back()
{
    shuttle(-1);
}

void UvoTransport::forward()
{
    shuttle(1);
}

void UvoTransport::stepBack()
{
    if (shiftHeld()) {
        // With Shift held the ladder restarts from zero: play() sets the speed to 100, the next
        // line clears it, and back() then takes the first rung down. If the engine does not yet
        // report playing, shuttle() uses -100 instead.
        play();
        m_viewerState->shuttleSpeedValue = 0;
        back();
    } else {
        stepFrame(-1);
    }
}

void UvoTransport::stepForward()
{
    if (shiftHeld()) {
        play();
        m_viewerState->shuttleSpeedValue = 0;
        forward();
    } else {
        stepFrame(1);
    }
}

void UvoTransport::stepFrame(int deltaFrame)
{
    const int mode = m_viewerState->mode();
    // The choice follows the mode, not the deckOn flag: capture and edit to tape step the deck,
    // other modes step the engine.
    const bool deck = mode == UvoViewerState::kCapture || mode == UvoViewerState::kEditToTape;
    writeCommand(deck ? kDeckStep : kStepFrames, deltaFrame, true);
    resetDroppedFrames();
}

void UvoTransport::gotoFrame(int frame)
{
    writeCommand(kGoTo, frame, true);
    resetDroppedFrames();
}

void UvoTransport::deckShuttleChangedSpeed(float speed)
{
    if (!m_viewerState->deckOn.load())
        return;
    RynDataControl control(RynDataControl::kCommand, kDeckShuttle);
    // Turns a factor into hundredths, so 1.5 is sent as 150 and -0.5 as -50. The cast cuts towards
    // zero.
    control.SetType64(RynDataControl::kSpeed, int64_t(speed * 100.0f));
    m_viewerState->Write(&control);
}

// ---- scrubbing -------------------------------------------------------------------------------------

void UvoTransport::startScrub()
{
    m_wasPlayingWhenScrubBegan = isPlaying();
    // The speed has to be saved before pause(), which sets it to 0.
    m_speedBeforeScrub = m_viewerState->shuttleSpeedValue;
    if (m_wasPlayingWhenScrubBegan)
        pause();
}

void UvoTransport::endScrub()
{
    // If nothing was playing when the scrub began, the viewer stays where the scrub left it.
    // Otherwise the saved speed goes back into the viewer state as well as to the engine, so the
    // ladder continues from it.
    if (!m_wasPlayingWhenScrubBegan)
        return;
    m_viewerState->shuttleSpeedValue = m_speedBeforeScrub;
    RynDataControl control(RynDataControl::kCommand, m_viewerState->playCommand);
    control.SetType64(RynDataControl::kSpeed, m_speedBeforeScrub);
    m_viewerState->Write(&control);
}

// ---- going to and cueing the marks ------------------------------------------------------------------

void UvoTransport::gotoMark(bool inPoint)
{
    // A cue comes from the go-to button (a sender) or with Shift held; a
    // plain call by code only reports where the mark would go.
    const bool cue = sender() != nullptr || shiftHeld();
    const int mode = m_viewerState->mode();
    auto report = [this, inPoint](int frame) {
        if (inPoint)
            emit changedInPointTo(frame);
        else
            emit changedOutPointTo(frame);
    };
    if (mode == UvoViewerState::kPlayback || mode == UvoViewerState::kEditToTape) {
        if (cue)
            cueToMark(inPoint);
        else
            report(m_timeline->value());
        return;
    }
    // Outside playback and edit to tape, everything below needs the deck.
    if (!m_viewerState->deckOn.load())
        return;
    if (cue) {
        cueToMark(inPoint);
        return;
    }
    const int64_t offset = m_deckOffset.load();
    // An offset of -1 means no deck position is known, so nothing is reported then or while the
    // deck is offline.
    if (m_viewerState->vtrOnline.load() && offset != -1)
        report(int(int32_t(offset)));
}

void UvoTransport::gotoInPoint()
{
    gotoMark(true);
}

void UvoTransport::gotoOutPoint()
{
    gotoMark(false);
}

void UvoTransport::cueToInPoint()
{
    cueToMark(true);
}

void UvoTransport::cueToOutPoint()
{
    cueToMark(false);
}

// With the deck on, the marks come from the viewer state's slot for the current mode and go to the
// deck at its own rate. Otherwise they come from the timeline, and the slider is moved along with
// the engine.
void UvoTransport::cueToMark(bool inPoint)
{
    if (m_viewerState->deckOn.load()) {
        RynDataProtocolStatus status;
        m_viewerState->Query(&status);
        const ZAVTimeBase deckRate = status.GetTimeBase(RynDataProtocolStatus::kDeckRate);
        const UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(m_viewerState->mode());
        int64_t frame = inPoint ? slot.markIn : slot.markOut;
        // A deck at 30 frames per second or less counts one frame for every
        // two of a fast clip.
        if (wholeFramesPerSecond(deckRate) <= 30 && wholeFramesPerSecond(slot.timeBase) >= 31)
            frame /= 2;
        RynDataControl control(RynDataControl::kCommand, kGoTo);
        control.SetType64(RynDataControl::kArgument, frame);
        control.SetTimeBase(RynDataControl::kTimeBase, &deckRate);
        m_viewerState->Write(&control);
        return;
    }
    // Has to be read before pause(), or the state to restore would be lost.
    const bool wasPlaying = isPlaying();
    pause();
    const int mark = inPoint ? m_timeline->inPoint() : m_timeline->outPoint();
    m_timeline->setValue(mark);
    writeCommand(kGoTo, mark, true);
    resetDroppedFrames();
    // Play resumes after a cue to the in point, but after a cue to the out point only while
    // looping.
    if (wasPlaying && (inPoint || isLoopActive()))
        play();
}

// ---- marks -----------------------------------------------------------------------------------------

void UvoTransport::sendEditInfo(int32_t kind, int64_t value, int64_t secondValue, bool transient)
{
    UvoEditInfo info(2, kind, value, secondValue);
    info.setTransient(transient);
    emit setEditInfo(info);
}

// Keeps the in mark at or before the out mark. In playback with marks 100 to 200 and a maximum of
// 999, marking at 150 moves only the in point, while marking at 250 gives 250 to 999. Other modes
// take the deck's position and leave the timeline to the receivers of the message.
void UvoTransport::markInPoint()
{
    const UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(m_viewerState->mode());
    if (m_viewerState->mode() == UvoViewerState::kPlayback) {
        const int v = m_timeline->value();
        if (v <= slot.markOut) {
            m_timeline->setInPoint(v);
            m_timeline->update();
            sendEditInfo(3, v, 0);
        } else {
            const int maximum = m_timeline->maximum();
            m_timeline->setMarks(v, maximum);
            sendEditInfo(6, v, maximum);
        }
        return;
    }
    const int64_t offset = m_deckOffset.load();
    if (!m_viewerState->vtrOnline.load() || offset == -1)
        return;
    if (offset <= slot.markOut)
        sendEditInfo(3, offset, 0);
    else
        sendEditInfo(5, offset, 0);
}

// The mirror of markInPoint(): with marks 100 to 200 and a minimum of 0, marking at 50 in playback
// gives 0 to 50.
void UvoTransport::markOutPoint()
{
    const UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(m_viewerState->mode());
    if (m_viewerState->mode() == UvoViewerState::kPlayback) {
        const int v = m_timeline->value();
        if (v >= slot.markIn) {
            m_timeline->setOutPoint(v);
            m_timeline->update();
            sendEditInfo(4, v, 0);
        } else {
            const int minimum = m_timeline->minimum();
            m_timeline->setMarks(minimum, v);
            sendEditInfo(6, minimum, v);
        }
        return;
    }
    const int64_t offset = m_deckOffset.load();
    if (!m_viewerState->vtrOnline.load() || offset == -1)
        return;
    // A deck position before the in mark is raised to it: in mark 100 and position 80 send 100, a
    // range of one frame.
    sendEditInfo(4, std::max(offset, slot.markIn), 0);
}

// A cleared mark is not an empty value but the end of the timeline's range, so the range between
// the marks stays valid.
void UvoTransport::clearInPoint()
{
    m_timeline->setInPoint(m_timeline->minimum());
    m_timeline->update();
    sendEditInfo(3, m_timeline->minimum(), 0);
}

void UvoTransport::clearOutPoint()
{
    m_timeline->setOutPoint(m_timeline->maximum());
    m_timeline->update();
    sendEditInfo(4, m_timeline->maximum(), 0);
}

void UvoTransport::clearInOutPoint()
{
    m_timeline->setMarks(m_timeline->minimum(), m_timeline->maximum());
    m_timeline->update();
    sendEditInfo(6, m_timeline->minimum(), m_timeline->maximum());
}

// A change made while dragging is sent as transient, so receivers can tell it from the final one.
void UvoTransport::frameShuttleChangedInPoint(int frame, bool mouseDrag)
{
    sendEditInfo(3, frame, 0, mouseDrag);
}

void UvoTransport::frameShuttleChangedOutPoint(int frame, bool mouseDrag)
{
    sendEditInfo(4, frame, 0, mouseDrag);
}

// Messages from this transport are dropped first, since the timeline already shows them and
// applying them again would echo. Kinds that carry a single mark keep the other one as the
// timeline has it.
void UvoTransport::updateEditInfo(UvoEditInfo info)
{
    if (info.source() == 2)
        return;
    switch (info.changeKind()) {
    case 1:
    case 2:
        m_timeline->setValueSparingly(int(info.currentFrame()));
        m_timeline->setRangeAndMarks(int(info.mediaIn()), int(info.mediaOut()), int(info.markIn()),
                                     int(info.markOut()));
        break;
    case 3:
    // Kind 5 is handled like 3: only the in mark is taken from the message, even when it lies past
    // the out mark shown.
    case 5: m_timeline->setMarks(int(info.markIn()), m_timeline->outPoint()); break;
    case 4: m_timeline->setMarks(m_timeline->inPoint(), int(info.markOut())); break;
    case 6: m_timeline->setMarks(int(info.markIn()), int(info.markOut())); break;
    case 7: m_timeline->setValueSparingly(int(info.currentFrame())); break;
    default: break;
    }
}
