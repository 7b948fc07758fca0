// Playback engine: records, commands, play clock, start/stop/hold, open and
// close, and the read, modify and transfer stages of its frame pipeline.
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
#include "media/devices/RynDevice.h"
#include "ingestdesk/engines/PlaybackFormats.h"

#include <algorithm>
#include <cmath>

namespace {
int64_t Clamp(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
int64_t RoundHalfAway(double v)
{
    return static_cast<int64_t>(std::llround(v));
}
RynDataVideoImage* ImageOf(RynDataFrame* f)
{
    return f ? dynamic_cast<RynDataVideoImage*>(f->FindItem("RynDataVideoImage", 0)) : nullptr;
}
}  // namespace

EnginePlayback::EnginePlayback()
{
    SetName("EnginePlayback");
    m_pattern.Open();
}

EnginePlayback::~EnginePlayback()
{
    Close();
    // A start timer may be pending even when the engine was never opened.
    if (m_startTimer.joinable())
        m_startTimer.join();
}

RynDevice* EnginePlayback::device()
{
    return dynamic_cast<RynDevice*>(GetLib(1));
}

int EnginePlayback::deviceCommand(int64_t command)
{
    RynLib* dev = GetLib(1);
    if (!dev)
        return 7;
    RynDataControl c;
    c.SetType64(1, command);
    return dev->Write(&c);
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
        return 3;
    if (data->IsName("RynDataFrameworkStatus")) {
        ZAVAutoLock hold(&m_statusLock);
        int64_t position;
        {
            ZAVAutoLock p(&m_pendingLock);
            ZAVAutoLock c(&m_clockLock);
            position = m_pendingKind == kSeek ? m_pendingPosition : m_currentPosition;
        }
        m_status.SetType64(0, position);
        m_status.SetType64(9, m_playing ? 4 : 1);
        m_status.SetType64(kStatusUnreadable, m_unreadable.load());
        return m_status.Query(data);
    }
    if (data->IsName("RynDataFramework"))
        return m_request.Query(data);
    return 3;
}

int EnginePlayback::Set(RynData* data)
{
    if (!data)
        return 3;
    if (data->IsName("RynDataFramework")) {
        m_request.Set(data);
        ZAVAutoLock hold(&m_clockLock);
        applyRequestLocked();
        return 0;
    }
    if (data->IsName("RynDataFrameworkStatus")) {
        ZAVAutoLock hold(&m_statusLock);
        int64_t unreadable = 0;
        data->QueryType64(kStatusUnreadable, &unreadable);
        m_unreadable = unreadable;   // the viewer clears what it reported
        return m_status.Set(data);
    }
    return 3;
}

void EnginePlayback::applyRequestLocked()
{
    auto key32 = [this](int key) { return static_cast<int64_t>(static_cast<int32_t>(m_request.Get64(key))); };
    m_loop = key32(17) != 0;
    m_mediaIn = key32(20);
    m_mediaOut = key32(21);
    m_outPoint = std::min(std::max(m_mediaIn, key32(19)), m_mediaOut);
    m_inPoint = std::min(std::max(key32(18), m_mediaIn), m_outPoint);
    m_videoOn = m_request.Get64(7) != 0;
    m_audioOn = m_request.Get64(8) != 0;
    m_previewOn = m_request.Get64(9) != 0;
    m_captionsOut = m_request.Get64(13) != 0;
    m_captionsPreview = m_request.Get64(14) != 0;
    if (RynDevice* dev = device()) {
        const int wanted = m_open ? clipVideoFormat() : 0;
        if (wanted > 0 && dev->GetVideoFormat() != wanted)
            dev->SetVideoFormat(wanted);
        dev->SetCaptionsEnabled(m_captionsOut);
    }
}

int EnginePlayback::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage"))
        return 3;
    int64_t position;
    {
        ZAVAutoLock hold(&m_clockLock);
        position = static_cast<int64_t>(m_playPosition);
    }
    const int64_t w = data->Get64(1), h = data->Get64(2);
    data->SetType64(6, position);
    data->SetType64(5, w * 4);
    data->SetType64(10, w * 4 * h);
    return 0;
}

void EnginePlayback::setPending(int kind, int64_t position)
{
    ZAVAutoLock hold(&m_pendingLock);
    m_pendingKind = kind;
    m_pendingPosition = position;
}

int EnginePlayback::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return 3;
    if (!GetLib(1))
        return 7;
    const int64_t command = data->Get64(1);
    {
        ZAVAutoLock hold(&m_pendingLock);
        m_lastCommand = static_cast<int32_t>(command);
    }
    switch (command) {
    case 1:
    case 2: {
        int64_t target = data->Get64(2);
        if (command == 2) {
            ZAVAutoLock p(&m_pendingLock);
            ZAVAutoLock c(&m_clockLock);
            target += m_pendingKind == kSeek ? m_pendingPosition : m_currentPosition;
        }
        if (m_playing) {
            setPending(kStopCmd, 0);
            stopPlay();
        }
        {
            ZAVAutoLock c(&m_clockLock);
            target = Clamp(target, m_mediaIn, m_mediaOut);
        }
        setPending(kSeek, target);
        restartPipeline();
        return 0;
    }
    case 7:
    case 8:
        setPending(kPlay, 0);
        startPlay(data->Get64(4), data->Get64(8), command == 8);
        m_readEvent.Signal();
        return 0;
    case 10: {
        ZAVAutoLock c(&m_clockLock);
        m_speed = static_cast<double>(Clamp(data->Get64(4), -800, 800)) / 100.0;
        return 0;
    }
    case 11:
    case 12:
        setPending(kStopCmd, 0);
        stopPlay();
        return 0;
    default:
        return 3;
    }
}

void EnginePlayback::startPlay(int64_t speedPercent, int64_t startTime, bool range)
{
    m_playing = true;
    holdPipeline();
    deviceCommand(11);
    {
        ZAVAutoLock p(&m_pendingLock);
        ZAVAutoLock c(&m_clockLock);
        m_speed = static_cast<double>(Clamp(speedPercent, -800, 800)) / 100.0;
        m_range = range;
        m_startTime = startTime;
        m_startTimePending = startTime != 0;
        if (range) {
            const int64_t pos = m_pendingKind == kSeek ? m_pendingPosition : m_currentPosition;
            if (pos < m_inPoint || pos >= m_outPoint) {
                m_currentPosition = m_inPoint;
                m_playPosition = static_cast<double>(m_inPoint);
            } else {
                m_playPosition = static_cast<double>(m_currentPosition);
            }
        }
    }
    m_state = 0;
    {
        ZAVAutoLock s(&m_statusLock);
        m_droppedBase = -1;
        m_droppedCount = 0;
    }
    if (startTime != 0) {
        m_preRollCount = 0;
        if (m_startTimer.joinable())
            m_startTimer.join();
        m_startTimer = std::thread(&EnginePlayback::startTimerLoop, this);
    } else {
        m_preRollCount = m_preRollLength;
        if (m_preRollLength == 0)
            deviceCommand(28);
    }
}

void EnginePlayback::startTimerLoop()
{
    int64_t start;
    {
        ZAVAutoLock c(&m_clockLock);
        start = m_startTime;
    }
    const int64_t now = static_cast<int64_t>(ZAVTime::GetSystemMicroseconds());
    // Sleep in short slices so a close never waits for a far start time.
    for (int64_t left = (start - now) / 1000; left > 0 && m_state != 2; left -= 5)
        ZAVTime::Sleep(static_cast<int32_t>(std::min<int64_t>(left, 5)));
    m_startTimePending = false;
    if (m_state != 2)
        deviceCommand(28);
}

void EnginePlayback::stopPlay()
{
    m_playing = false;
    m_preRollCount = 0;
    if (m_state == 0) {
        holdPipeline();
        {
            ZAVAutoLock c(&m_clockLock);
            m_speed = 0;
        }
        deviceCommand(28);
    }
}

void EnginePlayback::holdPipeline()
{
    int expected = 0;
    if (!m_state.compare_exchange_strong(expected, 1))
        return;
    m_readRing.invalidate();
    m_outputRing.invalidate();
    m_screenRing.invalidate();
    deviceCommand(35);
    while (m_transferring)
        ZAVTime::Sleep(1);
    deviceCommand(11);
    deviceCommand(30);
}

void EnginePlayback::restartPipeline()
{
    m_preRollCount = 0;
    m_state = 0;
    m_readEvent.Signal();
}

int64_t EnginePlayback::nextPlayPosition()
{
    ZAVAutoLock c(&m_clockLock);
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
                if (oldPos == hi)
                    return -1;
                newPos = hi;
            }
        }
    } else {
        return newPos;
    }
    m_playPosition = limited ? static_cast<double>(newPos) : m_playPosition + m_speed;
    return newPos;
}

void EnginePlayback::checkPlayEnd(int64_t position)
{
    if (!m_playing)
        return;
    int64_t end;
    {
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
    const int64_t value = d.Get64(9);
    ZAVAutoLock s(&m_statusLock);
    if (m_droppedBase < 0) {
        m_droppedBase = value;
        m_droppedCount = 0;
    } else if (value != m_droppedBase) {
        m_droppedCount = value - m_droppedBase;
        m_status.SetType64(1, m_droppedCount);
    }
}

int EnginePlayback::clipVideoFormat()
{
    // Compressed-raster clips play in their full raster; 'C10h'/'C10s' hold
    // four pictures, at half the rate above the table's 16th rate.
    int32_t w = m_displayWidth, h = m_height;
    ZAVTimeBase rate = m_timeBase;
    if (static_cast<int32_t>(m_request.Get64(24)) == 2)
        rate = ZAVTimeBase(static_cast<int32_t>(m_request.Get64(25)));
    int64_t scale = rate.GetFrameTimeScale(), duration = rate.GetFrameDuration();
    if (m_fourcc == RynFourcc::Code("C10h") || m_fourcc == RynFourcc::Code("C10s")) {
        w /= 2;
        h /= 2;
        if (rate.GetFrameRateId() > 16)
            duration *= 2;
    }
    return ZAVVideoFormat(w, h, scale, duration, static_cast<uint8_t>(m_interlace != 0), 0).GetIndex();
}

void EnginePlayback::setModifyThreadCount(int n)
{
    m_modifyCount = static_cast<int>(Clamp(n, 0, kModifyThreads));
}

int EnginePlayback::Open()
{
    const int base = RynLib::Open();
    if (base != 0)
        return base;
    if (!GetLib(1))
        return 7;
    RynLib* clip = GetLib(2);
    if (!clip)
        return 3;
    if (m_open)
        return 0;
    m_readRing.invalidate();
    m_outputRing.invalidate();
    m_screenRing.invalidate();
    m_scratchRing.invalidate();
    RynDevice* dev = device();
    {
        ZAVAutoLock c(&m_clockLock);
        RynDataMedia media;
        clip->Query(&media);
        m_timeBase = media.GetTimeBase(6);
        m_fourcc = static_cast<uint32_t>(media.Get64(2));
        m_width = static_cast<int32_t>(media.Get64(13));
        m_height = static_cast<int32_t>(media.Get64(14));
        m_interlace = media.Get64(9);
        m_firstRead = true;
        m_displayWidth = ZAVPixelFormat::QueryFullRasterWidth(m_width, m_height);
    }
    if (dev) {
        const int index = clipVideoFormat();
        dev->SetVideoFormat(index > 0 ? index : dev->GetDefaultVideoFormat());
        const int32_t current = dev->GetPixelFormat();
        const int32_t pixel = PlaybackFormats::DevicePixelFormat(m_fourcc, m_width, m_height, current,
                                                                 ZAVPixelFormat(current).GetBitDepth());
        if (pixel != 0)
            dev->SetPixelFormat(pixel);
        m_deviceVideoFormat = dev->GetVideoFormat();
        m_devicePixelFormat = dev->GetPixelFormat();
        const ZAVVideoFormat format(m_deviceVideoFormat);
        m_deviceWidth = format.GetWidth();
        m_deviceHeight = format.GetHeight();
        const ZAVPixelFormat::Row* row = ZAVPixelFormat::FindRow(m_devicePixelFormat);
        m_deviceFourcc = row ? row->fourcc : 0;
        m_preRollLength = PlaybackFormats::PreRollLength(format.GetHeight(), format.GetFrameRate());
    }
    m_state = 1;
    setModifyThreadCount(1);
    startThreads();
    m_open = true;
    return deviceCommand(7);
}

int EnginePlayback::Close()
{
    if (!m_open.exchange(false))
        return 0;
    // Hold the pipeline first, then join every stage: no thread may still be
    // inside a clip read or a device write when the links are closed.
    holdPipeline();
    m_state = 2;
    joinThreads();
    if (m_startTimer.joinable())
        m_startTimer.join();
    deviceCommand(12);
    return RynLib::Close();
}

void EnginePlayback::signalModify()
{
    for (ZAVEvent& e : m_modifyEvents)
        e.Signal();
}

void EnginePlayback::startThreads()
{
    m_threads.emplace_back(&EnginePlayback::readLoop, this);
    m_threads.emplace_back(&EnginePlayback::transferLoop, this);
    for (int k = 0; k < kModifyThreads; ++k)
        m_threads.emplace_back(&EnginePlayback::modifyLoop, this, k);
}

void EnginePlayback::joinThreads()
{
    m_readEvent.Signal();
    m_transferEvent.Signal();
    signalModify();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

int EnginePlayback::readFrameAt(RynDataFrame* frame, int64_t clipIndex)
{
    RynLib* clip = GetLib(2);
    RynDataVideoImage* image = ImageOf(frame);
    if (!GetLib(1) || !clip || !image)
        return 7;
    image->Restamp();
    image->SetType64(6, clipIndex);
    int result = 0;
    if (m_videoOn)
        result = clip->Read(image);
    if (result != 0) {
        // Shown black, and counted and logged so the user can be told.
        const int64_t n = ++m_unreadable;
        Log("EnginePlayback: frame %lld could not be read (%d); %lld so far\n",
            static_cast<long long>(clipIndex), result, static_cast<long long>(n));
    }
    if (!m_videoOn || result != 0) {
        RynDataMedia media;
        media.SetType64(13, m_deviceWidth > 0 ? m_deviceWidth : m_width);
        media.SetType64(14, m_deviceHeight > 0 ? m_deviceHeight : m_height);
        media.SetType64(2, m_deviceFourcc);
        media.SetType64(16, 1);
        RynDataPattern black;
        black.SetType64(1, 17);
        image->Restamp();
        if (m_pattern.Set(&media) != 0 || m_pattern.Set(&black) != 0 || m_pattern.Read(image) != 0)
            return 7;
        image->SetType64(6, clipIndex);
        image->SetType64(12, clipIndex + m_mediaIn);
    }
    auto* blip = dynamic_cast<RynDataBlip*>(frame->FindItem("RynDataBlip", 0));
    if (blip) {
        blip->Restamp();
        blip->SetType64(3, clipIndex);
        if (!m_firstRead.exchange(false) && m_audioOn)
            clip->Read(blip);
    }
    return 0;
}

void EnginePlayback::readLoop()
{
    bool single = true;
    int64_t local = -1;
    while (m_state != 2) {
        bool didRead = false;
        if (m_state != 0) {
            local = -1;
            m_readEvent.WaitForSignal(10);
            continue;
        }
        int kind = kNoCommand;
        int64_t target = 0;
        {
            ZAVAutoLock p(&m_pendingLock);
            kind = m_pendingKind;
            target = m_pendingPosition;
            m_pendingKind = kNoCommand;
            if (kind != kNoCommand) {
                m_currentKind = kind;
                m_currentCommandPosition = target;
            }
        }
        {
            ZAVAutoLock c(&m_clockLock);
            if (kind == kSeek) {
                single = true;
                m_currentPosition = target;
                m_playPosition = static_cast<double>(target);
                local = target;
            } else if (kind == kStopCmd) {
                single = true;
                m_playPosition = static_cast<double>(m_currentPosition);
                local = m_currentPosition;
            } else if (kind == kPlay) {
                single = false;
                if (m_currentPosition < 0)
                    m_currentPosition = m_mediaIn;
                m_playPosition = static_cast<double>(m_currentPosition);
                local = m_currentPosition;
            }
        }
        if (kind == kNoCommand && single) {
            m_readEvent.WaitForSignal(10);
            continue;
        }
        RynDataFrame* frame = m_readRing.acquireFree(1, single);
        if (frame) {
            int64_t position = single ? local : nextPlayPosition();
            if (position < 0) {
                m_readRing.release(frame, 1, 1, false);
                single = true;
            } else if (readFrameAt(frame, position - m_mediaIn) != 0) {
                m_readRing.release(frame, 1, 1, false);
            } else {
                frame->SetValue5(single ? 1 : 0);
                frame->SetValue1(m_sequence++);
                frame->SetValue3(ZAVTime::GetSystemCounter());
                if (single)
                    m_readRing.flushOthers(frame, 1);
                m_readRing.release(frame, 1, 1, true);
                signalModify();
                didRead = true;
            }
        }
        // A single frame is read once per command; play reads on at once.
        if (!didRead || single)
            m_readEvent.WaitForSignal(10);
    }
}

int EnginePlayback::ModifyFrame(RynDataFrame* frame, RynDataFrame*, RynDataFrame*)
{
    RynDataVideoImage* image = ImageOf(frame);
    if (!image)
        return 3;
    image->SetType64(24, m_modifyCount.load());
    // Pictures already in the device's frame-buffer format pass unchanged.
    return 15;
}

void EnginePlayback::modifyLoop(int number)
{
    RynDataFrame* scratch1 = m_scratchRing.acquireFree(1 << number, false);
    RynDataFrame* scratch2 = m_scratchRing.acquireFree(1 << number, false);
    while (m_state != 2) {
        bool finished = false;
        if (m_state == 0 && number < m_modifyCount) {
            RynDataFrame* in = nullptr;
            RynDataFrame* out = nullptr;
            {
                ZAVAutoLock m(&m_modifyLock);
                if (m_state != 2) {
                    in = m_readRing.takeOldest(1);
                    if (in) {
                        out = m_outputRing.acquireFree(3, in->GetValue5() != 0);
                        if (!out) {
                            m_readRing.release(in, 1, 1, true);
                            in = nullptr;
                        }
                    }
                }
            }
            if (in && out) {
                const bool single = in->GetValue5() != 0;
                const int result = ModifyFrame(in, scratch1, scratch2);
                if (result != 0 && result != 15) {
                    m_readRing.release(in, 1, 1, false);
                    m_outputRing.release(out, 3, 3, false);
                } else {
                    out->Swap(in);
                    if (single)
                        m_outputRing.flushUnheldOthers(out);
                    m_outputRing.release(out, 3, 1, true);
                    m_readRing.release(in, 1, 1, false);
                    m_transferEvent.Signal();
                    finished = true;
                }
            }
        }
        if (!finished)
            m_modifyEvents[number].WaitForSignal(10);
    }
    m_scratchRing.release(scratch1, 1 << number, 0, false);
    m_scratchRing.release(scratch2, 1 << number, 0, false);
}

void EnginePlayback::transferLoop()
{
    RynLib* dev = GetLib(1);
    while (m_state != 2) {
        bool handed = false;
        if (m_state == 0) {
            if (RynDataFrame* f = m_outputRing.takeOldest(1)) {
                const bool single = f->GetValue5() != 0;
                RynDataDevice d;
                dev->Query(&d);
                const int64_t queued = d.Get64(10), size = d.Get64(11);
                const bool room = single ? queued < 2 : queued < size - 1;
                if (!room) {
                    m_outputRing.release(f, 1, 1, true);
                    deviceCommand(21);
                    continue;
                }
                m_outputRing.markReady(f, 2);
                // Marked before the state is checked again, so a hold either
                // sees this transfer or stops it before it starts.
                m_transferring = true;
                if (m_state != 0) {
                    m_transferring = false;
                    m_outputRing.release(f, 1, 1, true);
                    continue;
                }
                const int result = dev->Write(f);
                m_transferring = false;
                if (result != 0) {
                    m_outputRing.release(f, 1, 1, true);
                    m_transferEvent.WaitForSignal(10);
                    continue;
                }
                {
                    ZAVAutoLock c(&m_clockLock);
                    RynDataVideoImage* image = ImageOf(f);
                    if (image)
                        m_currentPosition = image->Get64(6) + m_mediaIn;
                }
                if (m_preRollCount > 0 && !single) {
                    if (--m_preRollCount == 0)
                        deviceCommand(28);
                } else {
                    updateDroppedFrames();
                }
                // Without a preview stage nobody else reads bit 2.
                m_outputRing.release(f, 1, 3, false);
                signalModify();
                handed = true;
                int64_t shown;
                {
                    ZAVAutoLock c(&m_clockLock);
                    shown = m_currentPosition;
                }
                checkPlayEnd(shown);
            }
        }
        if (!handed)
            m_transferEvent.WaitForSignal(10);
    }
}
