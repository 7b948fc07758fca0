// Playback engine: records, commands, play clock, start/stop/hold, open and
// close. The frame pipeline's stages are in EnginePlaybackPipeline.cpp, the
// preview's in EnginePlaybackPreview.cpp.
#include "ingestdesk/engines/EnginePlayback.h"

#include "base/common/ZAVPixelFormat.h"
#include "base/common/ZAVTime.h"
#include "base/system/ZAVAutoLock.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataFrame.h"
#include "media/devices/RynDevice.h"
#include "media/devices/RynDevice2Vrd.h"
#include "ingestdesk/engines/PlaybackFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The low bound is tested first, so with lo above hi a value under lo still gives lo. Clamp(950,
// -800, 800) gives 800.
int64_t Clamp(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
// Halves go away from zero in both directions, 2.5 to 3 and -2.5 to -3, so forward and reverse
// play round alike in nextPlayPosition.
int64_t RoundHalfAway(double v)
{
    return static_cast<int64_t>(std::llround(v));
}
// Sound as the card takes it when the device cannot say: 48 kHz, 32-bit
// integer samples, two interleaved channels.
ZAVAudioBase FallbackAudio()
{
    return ZAVAudioBase(48000, 4, 2, 0, 0, 1);
}
}  // namespace

// The converters, scalers and patterns are opened here and closed in the destructor, not in Open
// and Close, so they outlast a change of clip. m_deviceAudio gets a usable format at once; Open
// replaces it with what the device reports.
EnginePlayback::EnginePlayback()
{
    SetName("EnginePlayback");
    m_conv2.Open();
    m_convert.Open();
    m_scale1.Open();
    m_scale2.Open();
    m_audioConv.Open();
    m_pattern.Open();
    m_audioPattern.Open();
    CVRDCaptionDecoder608::Create(m_decoder608);
    CVRDCaptionDecoder708::Create(m_decoder708);
    m_deviceAudio = FallbackAudio();
}

EnginePlayback::~EnginePlayback()
{
    // Close comes first because it joins the stage threads; the tools below are closed only after
    // that, in the reverse order of their opening.
    Close();
    // A start timer may be pending even when the engine was never opened.
    if (m_startTimer.joinable())
        m_startTimer.join();
    m_audioPattern.Close();
    m_pattern.Close();
    m_audioConv.Close();
    m_scale2.Close();
    m_scale1.Close();
    m_convert.Close();
    m_conv2.Close();
}

// Null both when nothing is linked at 1 and when the linked object is not a RynDevice, so callers
// must test it. deviceCommand goes through the plain RynLib interface instead and needs no cast.
RynDevice* EnginePlayback::device()
{
    return dynamic_cast<RynDevice*>(GetLib(1));
}

// Passes one bare command to the device and returns the device's own result, or kRynMissing
// without a link. Open hands that result to its caller; the start, stop and hold paths go on
// whatever it is.
int EnginePlayback::deviceCommand(int64_t command)
{
    RynLib* dev = GetLib(1);
    if (!dev)
        return kRynMissing;
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, command);
    return dev->Write(&c);
}

// Keeps the length of one output frame in nanoseconds, rounded to nearest: 25 frames per second
// give 40000000, 60 give 16666667. An index of 0 or less, or a format without a rate, leaves 0.
void EnginePlayback::noteOutputFormat(int index)
{
    const double fps = index > 0 ? ZAVVideoFormat(index).GetFrameRate() : 0;
    m_outputFrameNs = fps > 0 ? static_cast<int64_t>(1e9 / fps + 0.5) : 0;
}

double EnginePlayback::speed()
{
    ZAVAutoLock hold(&m_clockLock);
    return m_speed;
}

int64_t EnginePlayback::currentPosition()
{
    ZAVAutoLock hold(&m_clockLock);
    return m_currentPosition;
}

int EnginePlayback::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataFrameworkStatus")) {
        ZAVAutoLock hold(&m_statusLock);
        // A go-to that has not been taken yet is reported as the position already, so a client
        // sees its target as soon as it has asked for it. Locks are nested here as status,
        // pending, clock; Write and startPlay also take pending before clock, and new code must
        // keep that order or two threads can block each other.
        int64_t position;
        {
            ZAVAutoLock p(&m_pendingLock);
            ZAVAutoLock c(&m_clockLock);
            position = m_pendingKind == kSeek ? m_pendingPosition : m_currentPosition;
        }
        m_status.SetType64(RynDataFrameworkStatus::kValue0, position);
        m_status.SetType64(RynDataFrameworkStatus::kEngineState,
                           m_playing ? RynDataFrameworkStatus::kRunning : RynDataFrameworkStatus::kIdle);
        m_status.SetType64(kStatusUnreadable, m_unreadable.load());
        return m_status.Query(data);
    }
    if (data->IsName("RynDataFramework"))
        return m_request.Query(data);
    return kRynNotSupported;
}

int EnginePlayback::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataFramework")) {
        m_request.Set(data);
        // The new limits and switches are applied under one hold of the clock lock, so
        // nextPlayPosition cannot work with a new in point and an old out point.
        ZAVAutoLock hold(&m_clockLock);
        applyRequestLocked();
        return kRynOk;
    }
    if (data->IsName("RynDataFrameworkStatus")) {
        ZAVAutoLock hold(&m_statusLock);
        int64_t unreadable = 0;
        data->QueryType64(kStatusUnreadable, &unreadable);
        m_unreadable = unreadable;   // the viewer clears what it reported
        return m_status.Set(data);
    }
    return kRynNotSupported;
}

// The caller must hold m_clockLock, since the in and out points and the loop flag written here are
// what the play clock reads.
void EnginePlayback::applyRequestLocked()
{
    // Takes the low 32 bits as a signed number: a stored 0xFFFFFFFF is read as -1, not as
    // 4294967295.
    auto key32 = [this](int key) { return static_cast<int64_t>(static_cast<int32_t>(m_request.Get64(key))); };
    m_loop = key32(17) != 0;
    m_mediaIn = key32(20);
    m_mediaOut = key32(21);
    // The out point is limited first because the in point is then limited against it. With media
    // 100 to 500, a wanted in of 600 and out of 450, out stays 450 and in becomes 450. As long as
    // the media limits are in order, this keeps media in <= in <= out <= media out.
    m_outPoint = std::min(std::max(m_mediaIn, key32(19)), m_mediaOut);
    m_inPoint = std::min(std::max(key32(18), m_mediaIn), m_outPoint);
    m_videoOn = m_request.Get64(RynDataFramework::kVideoOn) != 0;
    m_audioOn = m_request.Get64(RynDataFramework::kAudioOn) != 0;
    m_previewOn = m_request.Get64(RynDataFramework::kDesktopDisplay) != 0;
    m_captionsOut = m_request.Get64(RynDataFramework::kCaptionDisplay) != 0;
    m_captionsPreview = m_request.Get64(RynDataFramework::kDesktopCaptions) != 0;
    if (RynDevice* dev = device()) {
        // While the engine is closed there is no clip to go by, so 0 is used and the device keeps
        // its format. A format it already runs is not set again, and after a change the frame
        // length is taken from what the device reports back.
        const int wanted = m_open ? clipVideoFormat() : 0;
        if (wanted > 0 && dev->GetVideoFormat() != wanted) {
            dev->SetVideoFormat(wanted);
            noteOutputFormat(dev->GetVideoFormat());
        }
        dev->SetCaptionsEnabled(m_captionsOut);
    }
}

// Describes the current play picture without delivering pixels: the caller gives width and height,
// and the sizes are worked out at four bytes a pixel. 1920 by 1080 gives rows of 7680 bytes and
// 8294400 bytes in all.
int EnginePlayback::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    int64_t position;
    {
        ZAVAutoLock hold(&m_clockLock);
        position = static_cast<int64_t>(m_playPosition);
    }
    const int64_t w = data->Get64(RynDataVideoImage::kWidth), h = data->Get64(RynDataVideoImage::kHeight);
    data->SetType64(RynDataVideoImage::kFrameNumber, position);
    data->SetType64(RynDataVideoImage::kRowBytes, w * 4);
    data->SetType64(RynDataVideoImage::kPixelBytes, w * 4 * h);
    return kRynOk;
}

// One slot, not a queue: a new command replaces one that has not been taken. Kind and position
// change under the same lock, so a reader holding it gets a matching pair.
void EnginePlayback::setPending(int kind, int64_t position)
{
    ZAVAutoLock hold(&m_pendingLock);
    m_pendingKind = kind;
    m_pendingPosition = position;
}

int EnginePlayback::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return kRynNotSupported;
    if (!GetLib(1))
        return kRynMissing;
    const int64_t command = data->Get64(RynDataControl::kCommand);
    {
        // The command is noted before it is looked at, so m_lastCommand also holds commands that
        // are then refused as not supported.
        ZAVAutoLock hold(&m_pendingLock);
        m_lastCommand = static_cast<int32_t>(command);
    }
    switch (command) {
    case RynDataControl::kSeekFromStart:
    case RynDataControl::kSeekFromCurrent: {
        int64_t target = data->Get64(RynDataControl::kArgument);
        // A relative go-to counts from a go-to still waiting, so quick steps add up: at 100, two
        // steps of +1 give 101 and then 102 even if the first was not taken yet. This must come
        // before the stop below, whose setPending overwrites the waiting target.
        if (command == RynDataControl::kSeekFromCurrent) {
            ZAVAutoLock p(&m_pendingLock);
            ZAVAutoLock c(&m_clockLock);
            target += m_pendingKind == kSeek ? m_pendingPosition : m_currentPosition;
        }
        // Play has to end first, which empties the rings of its frames. The stop left pending here
        // is replaced by the go-to a few lines on.
        if (m_playing) {
            setPending(kStopCmd, 0);
            stopPlay();
        }
        {
            ZAVAutoLock c(&m_clockLock);
            target = Clamp(target, m_mediaIn, m_mediaOut);
        }
        // The target must be in place before restartPipeline wakes the read thread, or that thread
        // could wake and find no go-to.
        setPending(kSeek, target);
        restartPipeline();
        return kRynOk;
    }
    case RynDataControl::kPlay:
    case RynDataControl::kLoopPlay:
        // Speed is in percent, 100 being normal and negative values reverse. The start time is in
        // system microseconds, with 0 for a start that waits for no clock time.
        startPlay(data->Get64(RynDataControl::kSpeed), data->Get64(RynDataControl::kArgument8),
                  command == RynDataControl::kLoopPlay);
        m_readEvent.Signal();
        return kRynOk;
    case RynDataControl::kChangeSpeed: {
        ZAVAutoLock c(&m_clockLock);
        // Changes the speed without holding the pipeline, so play carries on from its present
        // position and nextPlayPosition uses the new step from its next call. 250 becomes 2.5, and
        // 1200 is limited to 8.0.
        m_speed = static_cast<double>(Clamp(data->Get64(RynDataControl::kSpeed), -800, 800)) / 100.0;
        return kRynOk;
    }
    case RynDataControl::kStill:
    case RynDataControl::kStop:
        setPending(kStopCmd, 0);
        stopPlay();
        return kRynOk;
    default:
        return kRynNotSupported;
    }
}

// Starts play in a fixed order: hold and empty the pipeline, set command, speed and position under
// both locks, work out how many frames to collect first, then let the stages run. The device ring
// is resumed by the timer for a timed start, or at once when there is nothing to collect.
void EnginePlayback::startPlay(int64_t speedPercent, int64_t startTime, bool range)
{
    m_playing = true;
    holdPipeline();
    deviceCommand(RynDataControl::kStill);
    int64_t remaining = -1;   // frames to play (the first and what the clock gives); -1 without end
    {
        ZAVAutoLock p(&m_pendingLock);
        ZAVAutoLock c(&m_clockLock);
        // The read thread takes the play command only now, with the pipeline
        // held and the new speed set: taken before the hold, it played on at
        // the old speed into rings the hold then emptied (play's first frames
        // lost; a play that reached its end before the hold never ended). A
        // go-to it has not taken yet is where play starts.
        if (m_pendingKind == kSeek)
            m_currentPosition = m_pendingPosition;
        m_pendingKind = kPlay;
        m_pendingPosition = 0;
        m_speed = static_cast<double>(Clamp(speedPercent, -800, 800)) / 100.0;
        m_range = range;
        m_startTime = startTime;
        m_startTimePending = startTime != 0;
        if (range) {
            const int64_t pos = m_currentPosition;
            // A ranged play goes on from where it stands if that lies inside the range, otherwise
            // from the in point. The out point counts as outside: with 100 to 200, position 150
            // stays and 200 goes back to 100.
            if (pos < m_inPoint || pos >= m_outPoint) {
                m_currentPosition = m_inPoint;
                m_playPosition = static_cast<double>(m_inPoint);
            } else {
                m_playPosition = static_cast<double>(m_currentPosition);
            }
        }
        if (!m_loop && m_speed != 0) {
            // A negative position counts as the start of the media. From 90 with 99 as the last
            // frame, normal speed gives 9 / 1 + 1 = 10 frames; from 5 back to 0 at speed -1 it
            // gives 6. Looping or a speed of 0 leaves -1, as there is no end to count to.
            const int64_t from = m_currentPosition < 0 ? m_mediaIn : m_currentPosition;
            const int64_t lo = m_range ? m_inPoint : m_mediaIn, hi = m_range ? m_outPoint : m_mediaOut - 1;
            const double span = m_speed > 0 ? double(hi - from) : double(from - lo);
            remaining = 1 + std::max<int64_t>(0, static_cast<int64_t>(std::floor(span / std::fabs(m_speed))));
        }
    }
    // The board's ring first (all there is to play when that is less: never
    // more, it would wait for ever), then half the pool beyond it; a timed
    // start keeps its time instead.
    const int64_t preRoll = remaining < 0 ? m_preRollLength : std::min(m_preRollLength, remaining);
    const int64_t half = int64_t(m_outputRing.count()) / 2;
    // The board's share is taken off first, so both together do not exceed what is left to play.
    // With a pre-roll of 6, half a pool of 30 and 10 frames remaining, 6 go to the board and 4 are
    // awaited in the pool.
    m_poolPreRoll = startTime != 0 ? 0 : remaining < 0 ? half : std::min(half, remaining - preRoll);
    m_poolWaiting = false;
    m_state = kPipelineRunning;
    {
        ZAVAutoLock s(&m_statusLock);
        // -1 tells updateDroppedFrames to take its next reading of the device counter as the new
        // zero, so drops from before this start are not counted.
        m_droppedBase = -1;
        m_droppedCount = 0;
    }
    if (startTime != 0) {
        m_preRollCount = 0;
        // Assigning to a std::thread that is still joinable ends the program, so an earlier timer
        // must be joined before it is replaced.
        if (m_startTimer.joinable())
            m_startTimer.join();
        m_startTimer = std::thread(&EnginePlayback::startTimerLoop, this);
    } else {
        m_preRollCount = preRoll;
        if (preRoll == 0)
            deviceCommand(RynDataControl::kResumeRing);
    }
}

void EnginePlayback::startTimerLoop()
{
    nameThread("zav-pb-start");
    int64_t start;
    {
        ZAVAutoLock c(&m_clockLock);
        start = m_startTime;
    }
    const int64_t now = static_cast<int64_t>(ZAVTime::GetSystemMicroseconds());
    // Sleep in short slices so a close never waits for a far start time.
    for (int64_t left = (start - now) / 1000; left > 0 && m_state != kPipelineClosed; left -= 5)
        ZAVTime::Sleep(static_cast<int32_t>(std::min<int64_t>(left, 5)));
    m_startTimePending = false;
    if (m_state != kPipelineClosed)
        deviceCommand(RynDataControl::kResumeRing);
}

// m_playing is cleared first, so checkPlayEnd on another thread returns early instead of starting
// a second stop. When the pipeline is not running, only the flags and counters are reset.
// Afterwards it stays held until a go-to or a play sets it running.
void EnginePlayback::stopPlay()
{
    m_playing = false;
    m_preRollCount = 0;
    m_poolPreRoll = 0;
    m_poolWaiting = false;
    if (m_state == kPipelineRunning) {
        holdPipeline();
        {
            ZAVAutoLock c(&m_clockLock);
            m_speed = 0;
        }
        deviceCommand(RynDataControl::kResumeRing);
    }
}

void EnginePlayback::holdPipeline()
{
    // Only the caller that moves the state from running to held does the work below; a repeated
    // call, or one on a closed engine, returns at once and leaves the state alone.
    int expected = kPipelineRunning;
    if (!m_state.compare_exchange_strong(expected, kPipelineHeld))
        return;
    // The GUI thread forgets how far the screen lagged.
    m_guiEvent.Signal();
    m_readRing.invalidate();
    m_outputRing.invalidate();
    m_screenRing.invalidate();
    deviceCommand(RynDataControl::kRingCommand15);
    // The device is stilled only after a transfer under way has finished. This loop has no time
    // limit, so it must not be reached by a thread that has m_transferring set itself, nor with a
    // lock held that the transfer needs.
    while (m_transferring)
        ZAVTime::Sleep(1);
    deviceCommand(RynDataControl::kStill);
    deviceCommand(RynDataControl::kRingCommand6);
}

// Used for a go-to: with the pre-roll counts at zero, the single picture does not wait for others
// to collect. The state is set before the signal so that the woken read thread finds the pipeline
// running.
void EnginePlayback::restartPipeline()
{
    m_preRollCount = 0;
    m_poolPreRoll = 0;
    m_poolWaiting = false;
    m_state = kPipelineRunning;
    m_readEvent.Signal();
}

// Moves the play clock one step of m_speed and returns the frame to play, or -1 when play without
// loop already stood on its last frame.
int64_t EnginePlayback::nextPlayPosition()
{
    ZAVAutoLock c(&m_clockLock);
    // Both limits are frames that may be played. The out point belongs to the range, while
    // m_mediaOut lies one past the last frame, hence the - 1. checkPlayEnd uses the same limits
    // and must be changed together with these.
    const int64_t lo = m_range ? m_inPoint : m_mediaIn;
    const int64_t hi = m_range ? m_outPoint : m_mediaOut - 1;
    const int64_t oldPos = RoundHalfAway(m_playPosition);
    int64_t newPos = RoundHalfAway(m_playPosition + m_speed);
    bool limited = false;
    if (newPos < oldPos) {
        if (newPos < lo) {
            limited = true;
            if (m_loop) {
                newPos = hi;
            } else {
                if (oldPos == lo)
                    return -1;
                newPos = lo;
            }
        }
    } else if (newPos > oldPos) {
        if (newPos > hi) {
            limited = true;
            if (m_loop) {
                newPos = lo;
            } else {
                // A step beyond the end still plays the last frame once before play ends. With 99
                // as the limit and speed 4, 98 would go to 102 and gives 99; the next call finds
                // 99 already reached and returns -1. The reverse branch above does the same at the
                // low limit.
                if (oldPos == hi)
                    return -1;
                newPos = hi;
            }
        }
    } else {
        return newPos;
    }
    // The unrounded sum is kept, so rounding errors do not add up: speed 1.5 from 0 gives frames
    // 2, 3, 5, 6. After a limit or a loop the clock goes on from the whole frame returned.
    m_playPosition = limited ? static_cast<double>(newPos) : m_playPosition + m_speed;
    return newPos;
}

// Stops play when the given position is the last one in the direction of travel. Looped play and a
// speed of 0 have no such frame.
void EnginePlayback::checkPlayEnd(int64_t position)
{
    if (!m_playing)
        return;
    int64_t end;
    {
        // The clock lock is released before the stop: setPending takes the pending lock, which
        // must come before the clock lock, and stopPlay takes the clock lock again itself.
        ZAVAutoLock c(&m_clockLock);
        if (m_loop || m_speed == 0)
            return;
        end = m_speed > 0 ? (m_range ? m_outPoint : m_mediaOut - 1) : (m_range ? m_inPoint : m_mediaIn);
    }
    if (position == end) {
        setPending(kStopCmd, 0);
        stopPlay();
    }
}

void EnginePlayback::updateDroppedFrames()
{
    if (!m_playing)
        return;
    RynLib* dev = GetLib(1);
    if (!dev)
        return;
    RynDataDevice d;
    if (dev->Query(&d) != 0)
        return;
    const int64_t value = d.Get64(RynDataDevice::kFramesDropped);
    ZAVAutoLock s(&m_statusLock);
    // The device's count runs on from before this play, so the first reading serves as zero: a
    // first reading of 40 and a later one of 43 report 3 dropped frames.
    if (m_droppedBase < 0) {
        m_droppedBase = value;
        m_droppedCount = 0;
    } else if (value != m_droppedBase) {
        m_droppedCount = value - m_droppedBase;
        m_status.SetType64(RynDataFrameworkStatus::kDroppedFrames, m_droppedCount);
    }
}

ZAVAudioBase EnginePlayback::deviceAudioFormat()
{
    // The card module sizes a frame's sound for its channel count; the card
    // takes the samples interleaved.
    auto* card = dynamic_cast<RynDevice2Vrd*>(GetLib(1));
    if (!card)
        return FallbackAudio();
    // The card is asked indirectly: it prepares a trial frame with an empty picture and sound
    // item, and the format it put on the sound item is read back. If the card refuses, gives no
    // format or names no channels, the fallback is used.
    RynDataFrame probe;
    auto* blip = new RynDataBlip();
    probe.AddItem(new RynDataVideoImage(), 0);
    probe.AddItem(blip, 0);
    ZAVAudioBase format;
    if (card->PrepareFrame(&probe) != 0 || blip->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &format) != 0 ||
        format.GetChannels() <= 0)
        return FallbackAudio();
    format.SetInterleaved(1);
    return format;
}

// Returns the index of the clip's format in the video format table. Callers treat 0 or less as no
// usable format.
int EnginePlayback::clipVideoFormat()
{
    // Compressed-raster clips play in their full raster; 'C10h'/'C10s' hold
    // four pictures, at half the rate above the table's 16th rate.
    int32_t w = m_displayWidth, h = m_height;
    ZAVTimeBase rate = m_timeBase;
    // An option kind of 2 in the request replaces the clip's own rate with the one the option
    // value names, so a new request can change the device format while the clip stays the same.
    if (static_cast<int32_t>(m_request.Get64(RynDataFramework::kOptionKind)) == 2)
        rate = ZAVTimeBase(static_cast<int32_t>(m_request.Get64(RynDataFramework::kOptionValue)));
    int64_t scale = rate.GetFrameTimeScale(), duration = rate.GetFrameDuration();
    // A 3840 by 2160 clip of this kind becomes 1920 by 1080. Doubling the duration halves the
    // rate: 60000/1001 becomes 60000/2002.
    if (m_fourcc == RynFourcc::Code("C10h") || m_fourcc == RynFourcc::Code("C10s")) {
        w /= 2;
        h /= 2;
        if (rate.GetFrameRateId() > 16)
            duration *= 2;
    }
    return ZAVVideoFormat(w, h, scale, duration, static_cast<uint8_t>(m_interlace != 0),
                          static_cast<uint8_t>(m_segmented))
        .GetIndex();
}

unsigned EnginePlayback::PoolFramesFor(double framesPerSecond)
{
    long frames = std::lround(framesPerSecond > 0 ? framesPerSecond : 30.0);
    // The environment value replaces the rate only if the whole text is a number above 0; "12x" or
    // "0" is ignored. Either way the result is held between kMinPoolFrames and kMaxPoolFrames.
    // Without it, 29.97 frames per second ask for 30 frames.
    if (const char* v = std::getenv("ZAV_PLAYOUT_BUFFER_FRAMES"); v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end && *end == '\0' && n > 0)
            frames = n;
    }
    return static_cast<unsigned>(std::clamp<long>(frames, kMinPoolFrames, kMaxPoolFrames));
}

void EnginePlayback::setModifyThreadCount(int n)
{
    m_modifyCount = static_cast<int>(Clamp(n, 0, kModifyThreads));
}

// Needs a device at link 1 and a clip at link 2; the codec pack at link 7 is optional. The clip's
// properties are read first, the device is set to suit them, the pool is sized from the result,
// and only then do the threads start. Opening an engine that is already open changes nothing here.
int EnginePlayback::Open()
{
    const int base = RynLib::Open();
    if (base != 0)
        return base;
    if (!GetLib(1))
        return kRynMissing;
    RynLib* clip = GetLib(2);
    if (!clip)
        return kRynNotSupported;
    if (m_open)
        return kRynOk;
    m_readRing.invalidate();
    m_outputRing.invalidate();
    m_screenRing.invalidate();
    m_scratchRing.invalidate();
    RynDevice* dev = device();
    {
        ZAVAutoLock c(&m_clockLock);
        RynDataMedia media;
        clip->Query(&media);
        m_timeBase = media.GetTimeBase(RynDataMedia::kFrameRate);
        m_fourcc = static_cast<uint32_t>(media.Get64(RynDataMedia::kVideoCode));
        m_clipFrames = media.Get64(RynDataMedia::kFrameCount);
        m_width = static_cast<int32_t>(media.Get64(RynDataMedia::kWidth));
        m_height = static_cast<int32_t>(media.Get64(RynDataMedia::kHeight));
        m_interlace = media.Get64(RynDataMedia::kFieldMode);
        m_firstRead = true;
        m_displayWidth = ZAVPixelFormat::QueryFullRasterWidth(m_width, m_height);
    }
    m_decodable.clear();
    if (RynLib* pack = GetLib(7)) {
        RynDataCodecFeatures features;
        if (pack->Query(&features) == 0) {
            const int64_t rows = features.Get64(RynDataCodecFeatures::kRows);
            // The row count comes from the pack, so it is capped at kMaxRows to keep the index
            // inside the table. Without a pack the set stays empty.
            for (int64_t r = 0; r < rows && r < RynDataCodecFeatures::kMaxRows; ++r) {
                int64_t direction = 0, code = 0;
                features.QueryType64N(RynDataCodecFeatures::kDirection, &direction, static_cast<unsigned>(r));
                features.QueryType64N(RynDataCodecFeatures::kInputCode, &code, static_cast<unsigned>(r));
                if (direction == 2)
                    m_decodable.insert(static_cast<uint32_t>(code));
            }
        }
    }
    if (dev) {
        // Must be set before clipVideoFormat is called, which uses it to find the table index.
        m_segmented = dev->IsProgressiveOff();
        const int index = clipVideoFormat();
        // A card with no default format (register never set, as on a fresh
        // simulated board) keeps the format it runs: programming index 0
        // would leave it with none, and a later capture of 1x1 pictures.
        const int wanted = index > 0 ? index : dev->GetDefaultVideoFormat();
        if (wanted > 0)
            dev->SetVideoFormat(wanted);
        const int32_t current = dev->GetPixelFormat();
        const int32_t pixel = PlaybackFormats::DevicePixelFormat(m_fourcc, m_width, m_height, current,
                                                                 ZAVPixelFormat(current).GetBitDepth());
        if (pixel != 0)
            dev->SetPixelFormat(pixel);
        // Everything below rests on what the device reports after the settings, not on what was
        // asked for, since it may have kept another format.
        m_deviceVideoFormat = dev->GetVideoFormat();
        noteOutputFormat(m_deviceVideoFormat);
        m_devicePixelFormat = dev->GetPixelFormat();
        const ZAVVideoFormat format(m_deviceVideoFormat);
        m_deviceWidth = format.GetWidth();
        m_deviceHeight = format.GetHeight();
        const ZAVPixelFormat::Row* row = ZAVPixelFormat::FindRow(m_devicePixelFormat);
        m_deviceFourcc = row ? row->fourcc : 0;
        // A pixel format without a table row gives 0 bytes. Negative sizes are raised to 0 first,
        // as the cast to unsigned would turn them into huge line lengths.
        m_deviceFrameBytes = m_deviceFourcc
                                 ? int64_t(RynFourcc(m_deviceFourcc).GetLineBytes(uint32_t(std::max(m_deviceWidth, 0)))) *
                                       std::max(m_deviceHeight, 0)
                                 : 0;
        // Every format waits until the board's ring is full before the output
        // runs (fast UHD needs six frames at the least): a start from an
        // empty ring repeats frames while the first ones come.
        RynDataDevice ring;
        // One slot of the ring is left out: a ring of 8 frames gives 7. If the device does not
        // answer, the value is 0 and the length from the format's table stands.
        const int64_t room = dev->Query(&ring) == 0 ? ring.Get64(RynDataDevice::kRingFrames) - 1 : 0;
        m_preRollLength =
            std::max<int64_t>(PlaybackFormats::PreRollLength(format.GetHeight(), format.GetFrameRate()), room);
        m_deviceAudio = deviceAudioFormat();
    }
    {
        // No stage runs yet: the pool takes the output's rate (the clip's
        // when there is no device format).
        double fps = m_deviceVideoFormat > 0 ? ZAVVideoFormat(m_deviceVideoFormat).GetFrameRate() : 0;
        if (fps <= 0) {
            ZAVAutoLock c(&m_clockLock);
            fps = m_timeBase.GetFramesPerSecond();
        }
        m_outputRing.resize(PoolFramesFor(fps));
        m_poolWaitTickCap = std::max<long>(1, std::lround(fps > 0 ? fps : 30.0));
    }
    // Set before the threads start, so they find the pipeline held until the first go-to or play.
    m_state = kPipelineHeld;
    // What was counted belongs to the clip the engine had before.
    m_unreadable = 0;
    m_lastUnreadable = -1;
    m_warmBytes = 0;
    m_warmCursor = 0;
    setModifyThreadCount(1);
    startThreads();
    // From here on applyRequestLocked may set the device's format and Close has work to do, even
    // if the command below returns an error.
    m_open = true;
    return deviceCommand(RynDataControl::kPlay);
}

int EnginePlayback::Close()
{
    // The exchange lets one caller through; a second close, or one on an engine that was not
    // opened, returns kRynOk without touching the device.
    if (!m_open.exchange(false))
        return kRynOk;
    // Hold the pipeline first, then join every stage: no thread may still be
    // inside a clip read or a device write when the links are closed.
    holdPipeline();
    // Must follow holdPipeline, which acts only on a running pipeline and would otherwise return
    // without emptying the rings. The closed state also ends the start timer's wait within about
    // one slice.
    m_state = kPipelineClosed;
    joinThreads();
    if (m_startTimer.joinable())
        m_startTimer.join();
    // Sent after the joins, so that no resume from the start timer can reach the device after the
    // stop.
    deviceCommand(RynDataControl::kStop);
    return RynLib::Close();
}

