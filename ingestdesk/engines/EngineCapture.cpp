// Capture engine: its records, the start and stop commands, the status it
// reports, and opening and closing the pipeline. The frame steps are in
// EngineCaptureSteps.cpp, the threads in EngineCaptureThreads.cpp.
#include "ingestdesk/engines/EngineCapture.h"

#include "base/system/ZAVAutoLock.h"
#include "captions/CVRDCaptionDecoder608.h"
#include "media/core/RynDataControl.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice.h"
#include "media/processing/RynAudioConv.h"
#include "media/processing/RynImageAncillary.h"
#include "media/processing/image/RynImageConv.h"
#include "media/processing/image/RynImageConv2.h"
#include "media/processing/image/PreviewScaler.h"
#include "media/processing/image/RynImageScale.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

EngineCapture::EngineCapture()
    : m_conv2(new RynImageConv2), m_conv(new RynImageConv), m_previewScale(new RynImageScale),
      m_previewScaler(new PreviewScaler), m_fitScale(new RynImageScale), m_audioConv(new RynAudioConv),
      m_ancillary(new RynImageAncillary),
      m_decoder(new CVRDCaptionDecoder608)
{
    SetName("EngineCapture");
    m_conv2->Open();
    m_conv->Open();
    m_previewScale->Open();
    m_fitScale->Open();
    m_audioConv->Open();
    m_ancillary->Open();
    m_paused[0] = false;
    m_paused[1] = true;
}

EngineCapture::~EngineCapture()
{
    Close();
    m_ancillary->Close();
    m_audioConv->Close();
    m_fitScale->Close();
    m_previewScale->Close();
    m_conv->Close();
    m_conv2->Close();
}

RynDevice* EngineCapture::device()
{
    return dynamic_cast<RynDevice*>(GetLib(1));
}

int EngineCapture::deviceCommand(int64_t command)
{
    RynLib* dev = GetLib(1);
    if (!dev)
        return kRynMissing;
    RynDataControl c(RynDataControl::kCommand, command);
    ZAVAutoLock hold(&m_deviceLock);
    return dev->Write(&c);
}

void EngineCapture::setStatus(int key, int64_t value)
{
    ZAVAutoLock hold(&m_statusLock);
    m_status.SetType64(key, value);
}

void EngineCapture::addStatus(int key, int64_t delta)
{
    ZAVAutoLock hold(&m_statusLock);
    m_status.SetType64(key, m_status.Get64(key) + delta);
}

void EngineCapture::resetStatus()
{
    ZAVAutoLock hold(&m_statusLock);
    m_status.Restamp();
}

bool EngineCapture::capturing()
{
    ZAVAutoLock hold(&m_paramLock);
    return m_params.target != nullptr;
}

int64_t EngineCapture::lastSequence()
{
    ZAVAutoLock hold(&m_paramLock);
    return m_params.lastSequence;
}

EngineCapture::Losses EngineCapture::losses()
{
    ZAVAutoLock hold(&m_paramLock);
    return m_losses;
}

unsigned EngineCapture::PoolFramesFor(double framesPerSecond)
{
    long frames = std::lround(framesPerSecond > 0 ? framesPerSecond : 30.0);
    if (const char* v = std::getenv("ZAV_CAPTURE_BUFFER_FRAMES"); v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end && *end == '\0' && n > 0)
            frames = n;
    }
    return static_cast<unsigned>(std::clamp<long>(frames, kMinPoolFrames, kMaxPoolFrames));
}

int64_t EngineCapture::previewInterval()
{
    int64_t code;
    {
        ZAVAutoLock hold(&m_paramLock);
        code = m_params.previewRate;
    }
    const int64_t fps = std::max<int64_t>(m_framesPerSecond.load(), 1);
    if (code <= 0) {
        if (fps <= 30)
            return 1;
        int64_t height;
        {
            ZAVAutoLock media(&m_mediaLock);
            height = m_targetMedia.Get64(RynDataMedia::kHeight);
        }
        return height <= 720 ? 2 : 4;
    }
    if (code == 1)
        return std::max<int64_t>(fps / 2, 1);
    if (code == 2)
        return fps;
    return 0;   // none
}

int EngineCapture::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataFrameworkStatus")) {
        ZAVAutoLock hold(&m_statusLock);
        return m_status.Query(data);
    }
    if (data->IsName("RynDataFramework")) {
        ZAVAutoLock hold(&m_paramLock);
        return m_request.Query(data);
    }
    return kRynNotSupported;
}

int EngineCapture::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataMedia")) {
        ZAVAutoLock hold(&m_mediaLock);
        m_targetMedia.Set(data);
        m_codecMedia.Set(data);
        int result = 0;
        if (RynDevice* dev = device()) {
            ZAVAutoLock deviceHold(&m_deviceLock);
            const ZAVVideoFormat format(dev->GetVideoFormat());
            m_framesPerSecond = std::llround(format.GetFrameRate());
            m_targetMedia.SetType64(RynDataMedia::kFieldMode, format.GetFieldMode());
            RynDataDevice record;
            dev->Query(&record);
            result = ConfigureCodec(&record, &m_targetMedia, &m_codecMedia) ? 0 : 3;
        }
        m_paused[0] = false;
        m_paused[1] = true;
        m_key24 = 1;
        return result;
    }
    if (data->IsName("RynDataFramework")) {
        bool captionsOut;
        int result;
        {
            ZAVAutoLock hold(&m_paramLock);
            result = m_request.Set(data);
            m_params.previewRate = m_request.Get64(RynDataFramework::kPreviewRate);
            m_captionsOutput = m_request.Get64(RynDataFramework::kCaptionDisplay) != 0;
            m_captionsPreview = m_request.Get64(RynDataFramework::kDesktopCaptions) != 0;
            captionsOut = m_captionsOutput;
        }
        if (RynDevice* dev = device()) {
            ZAVAutoLock deviceHold(&m_deviceLock);
            dev->SetCaptionsEnabled(captionsOut);
        }
        return result;
    }
    return kRynNotSupported;
}

int EngineCapture::Read(RynData*)
{
    return kRynNotSupported;
}

int EngineCapture::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return kRynNotSupported;
    switch (data->Get64(RynDataControl::kCommand)) {
    case RynDataControl::kStart:
        return start(data);
    case RynDataControl::kStop:
        stop();
        return kRynOk;
    default:
        return kRynNotSupported;
    }
}

int EngineCapture::start(RynData* control)
{
    // Asked before the parameters lock: the device lock comes first. Under
    // it a frame is read and numbered in one step, so the number read here
    // parts the frames read before the command from those after it.
    int64_t pictures = 1;
    int64_t first = m_sequence.load();
    int64_t clock = -1;
    bool responding = true;
    ZAVTimeBase rate;
    if (RynDevice* dev = device()) {
        ZAVAutoLock deviceHold(&m_deviceLock);
        pictures = dev->GetRateMultiplier() == 2 ? 2 : 1;
        rate = ZAVVideoFormat(dev->GetVideoFormat()).GetTimeBase();
        responding = dev->IsResponding();
        clock = dev->GetClockMicroseconds();
        first = m_sequence.load();
    }
    ZAVAutoLock hold(&m_paramLock);
    RynDevice* dev = device();
    RynLib* clip = GetLib(2);
    if (!dev || !clip)
        return kRynNotSupported;
    // A board that no longer answers (removed) gives no frame: nothing starts.
    if (!responding)
        return kRynMissing;
    RynDataMedia clipMedia;
    const int queried = clip->Query(&clipMedia);
    if (queried != 0)
        return queried;
    const int64_t length = control->Get64(RynDataControl::kArgument2);
    const int64_t startTime = control->Get64(RynDataControl::kArgument8);
    m_params.length = length > 0 ? length : kDefaultLength;
    m_params.startTime = startTime < 0 ? 0 : startTime;
    resetCaptureCounters();
    m_params.timeCodeBase = control->Get64(RynDataControl::kArgument);
    const int64_t dropFrame = control->Get64(RynDataControl::kArgument10);
    m_params.timeCodeDropFrame = dropFrame < 0 ? -1 : (dropFrame != 0 ? 1 : 0);
    m_params.previewRate = control->Get64(RynDataControl::kArgument13);
    m_picturesPerFrame = pictures;
    {
        ZAVAutoLock status(&m_statusLock);
        m_status.Restamp();
        m_status.SetType64(RynDataFrameworkStatus::kEngineState, RynDataFrameworkStatus::kStarted);
    }
    m_losses = Losses();
    // The capture holds the frames the device gives from this command on:
    // frames read before it may still wait in the pool, and are not its own.
    m_params.firstSequence = first;
    m_params.endSequence = INT64_MAX;
    m_params.startClock = clock;
    m_params.stopClock = -1;
    m_params.rate = rate;
    m_params.frameUs = rate.GetFrameTimeScale() > 0 && rate.GetFrameDuration() > 0
                           ? 1e6 * double(rate.GetFrameDuration()) / double(rate.GetFrameTimeScale()) * double(pictures)
                           : 0;
    m_params.target = clip;
    return 0;
}

bool EngineCapture::inCapture(int64_t sequence) const
{
    return m_params.target && sequence >= m_params.firstSequence && sequence < m_params.endSequence;
}

void EngineCapture::resetCaptureCounters()
{
    // Losses are counted per capture from the frames it writes.
    m_params.framesWritten = 0;
    m_params.ancillaryCounter = 0;
    m_params.lastSequence = 0;
    m_params.lastFrameTime = -1;
    m_params.lastTimeCode = 0;
    m_params.dropped = 0;
    m_params.startClock = -1;
    m_params.stopClock = -1;
    m_params.changeClock = -1;
    m_params.frameUs = 0;
    m_params.lastDrop = false;
    m_previewCounter = 0;
    m_writeFailed = false;
}

unsigned EngineCapture::framesBefore(int64_t end)
{
    // In the pipeline's order: a frame moving on is in the next ring before
    // it leaves this one, so no frame slips past the count.
    return m_deviceRing.countBefore(end) + m_previewRing.countBefore(end) + m_writeRing.countBefore(end);
}

void EngineCapture::drainForStop()
{
    // As at the start: every frame the device gave before this command is
    // numbered once the device lock is had. The device's clock now marks the
    // last frame the device offered the capture.
    int64_t end = INT64_MAX;
    bool byClock = false;
    {
        ZAVAutoLock deviceHold(&m_deviceLock);
        const int64_t now = m_sequence.load();
        int64_t clock = device() ? device()->GetClockMicroseconds() : -1;
        ZAVAutoLock hold(&m_paramLock);
        if (!m_params.target || m_writeFailed || m_params.framesWritten >= m_params.length)
            return;
        // After a change of input the capture's frames ended with it.
        if (clock >= 0 && m_params.changeClock >= 0 && m_params.changeClock <= clock)
            clock = m_params.changeClock - std::max<int64_t>(1, std::llround(m_params.frameUs / 2));
        m_params.stopClock = clock;
        byClock = clock >= 0;
        // Without the device's clock the capture ends with the frames read so far.
        if (!byClock)
            m_params.endSequence = std::max(now, m_params.firstSequence);
        end = m_params.endSequence;
    }
    signalAll();
    // Frames wait in the pool for as long as the stages behind it lag (up
    // to the pool's length), and in the device for as long as the pool is
    // full. Writes that stop moving (a hung disk) hold the stop up to five
    // seconds; the frames they hold then count as lost.
    auto moved = std::chrono::steady_clock::now();
    auto stalled = [&moved] { return std::chrono::steady_clock::now() - moved > std::chrono::seconds(5); };
    if (byClock) {
        // First every frame the device offered up to the stop is read: the
        // DMA thread ends the capture's frames at the first later one, or
        // this loop once the device holds no frame. The device hands a frame
        // over only with another behind it: one it holds while its clock
        // stands (stepped, in a test) will not come, and counts as lost.
        double frameUs;
        {
            ZAVAutoLock hold(&m_paramLock);
            frameUs = m_params.frameUs;
        }
        const auto standing = std::chrono::milliseconds(std::max<int64_t>(100, std::llround(3 * frameUs / 1000)));
        int64_t heldClock = -1;
        auto heldSince = std::chrono::steady_clock::now();
        int64_t lastSequence = -1, lastWritten = -1;
        while (m_runState != kThreadsStopped) {
            int64_t written;
            {
                ZAVAutoLock hold(&m_paramLock);
                if (m_writeFailed || m_params.framesWritten >= m_params.length)
                    return;
                // A change of input ended the take's frames: every frame
                // before it is read (in order), and none after it will be
                // (they are the new input's), so none is waited for.
                if (m_params.changeClock >= 0 && m_params.endSequence == INT64_MAX)
                    m_params.endSequence = std::max(m_sequence.load(), m_params.firstSequence);
                if (m_params.endSequence != INT64_MAX) {
                    end = m_params.endSequence;
                    break;
                }
                written = m_params.framesWritten;
            }
            int64_t sequence;
            bool empty;
            {
                ZAVAutoLock deviceHold(&m_deviceLock);
                sequence = m_sequence.load();
                RynDataDevice record;
                RynDevice* dev = device();
                // A device that cannot say counts as holding none.
                empty = !dev || dev->Query(&record) != 0 || record.Get64(RynDataDevice::kFramesWaiting) == 0;
                if (!empty && record.Get64(RynDataDevice::kFramesWaiting) == 1) {
                    const int64_t clock = dev->GetClockMicroseconds();
                    const auto now = std::chrono::steady_clock::now();
                    if (clock != heldClock) {
                        heldClock = clock;
                        heldSince = now;
                    } else if (now - heldSince > standing) {
                        empty = true;
                    }
                }
                if (empty || stalled()) {
                    ZAVAutoLock hold(&m_paramLock);
                    if (m_params.endSequence == INT64_MAX)
                        m_params.endSequence = std::max(sequence, m_params.firstSequence);
                    end = m_params.endSequence;
                    break;
                }
            }
            if (sequence != lastSequence || written != lastWritten)
                moved = std::chrono::steady_clock::now();
            lastSequence = sequence;
            lastWritten = written;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        signalAll();
    }
    unsigned left = framesBefore(end);
    while (m_runState != kThreadsStopped && left > 0) {
        {
            ZAVAutoLock hold(&m_paramLock);
            if (m_writeFailed || m_params.framesWritten >= m_params.length)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const unsigned now = framesBefore(end);
        if (now < left)
            moved = std::chrono::steady_clock::now();
        else if (stalled())
            return;
        left = now;
    }
}

void EngineCapture::noteReadAfterStop(RynDataFrame* frame)
{
    RynData* picture = frame->FindItem("RynDataVideoImage", 0);
    ZAVAutoLock hold(&m_paramLock);
    if (!picture || !m_params.target || m_params.stopClock < 0 || m_params.endSequence != INT64_MAX)
        return;
    if (picture->Get64(RynDataVideoImage::kCaptureTime) > m_params.stopClock)
        m_params.endSequence = frame->GetValue4();
}

void EngineCapture::noteFailedRead(RynDevice* dev, int result)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (!capturing()) {
        m_failingSince = -1;
        return;
    }
    if (m_failingSince < 0)
        m_failingSince = now;
    // A board that no longer answers has gone at once; a ring that gives
    // no frame for a second has stopped.
    if (!dev->IsResponding() || now - m_failingSince >= kDeviceFailureMs)
        setStatus(kStatusDeviceFailure, result);
}

void EngineCapture::stop()
{
    // Frames read before the stop belong to the capture: written first.
    drainForStop();
    {
        ZAVAutoLock hold(&m_paramLock);
        // What the device offered after the file's last frame, up to the
        // stop, is not in the file: counted.
        if (m_params.target && !m_writeFailed && m_params.framesWritten < m_params.length) {
            const int64_t lost = lostBeforeStop();
            if (lost > 0)
                noteLoss(m_params.framesWritten > 0 ? m_params.lastTimeCode + 1 : -1, lost, m_params.rate,
                         m_params.lastDrop, true);
        }
        m_params.target = nullptr;
        m_params.length = 0;
        m_params.startTime = kStoppedStartTime;
        resetCaptureCounters();
        m_params.timeCodeBase = -1;
        m_params.timeCodeDropFrame = -1;
        m_params.endSequence = INT64_MAX;
        resetStatus();
    }
    // A frame already on its way to the old target ends before the caller
    // closes that clip (the edit engine closes it right after the stop).
    ZAVAutoLock writing(&m_targetLock);
}

int EngineCapture::Open()
{
    if (m_open)
        return kRynOk;
    const int base = RynLib::Open();
    if (base != 0)
        return base;
    if (!GetLib(1))
        return kRynMissing;
    m_runState = kThreadsRunning;
    // The pool the DMA thread reads into: about a second of the input's
    // frames, so conversion and writing may fall that far behind.
    double fps = 0;
    if (RynDevice* dev = device()) {
        ZAVAutoLock deviceHold(&m_deviceLock);
        fps = ZAVVideoFormat(dev->GetVideoFormat()).GetFrameRate();
    }
    m_deviceRing.resize(PoolFramesFor(fps));
    m_deviceRing.setAll(CaptureRing::kFree);
    m_previewRing.setAll(CaptureRing::kFree);
    m_writeRing.setAll(CaptureRing::kFree);
    m_scratchRing.setAll(CaptureRing::kFree);
    m_threads.emplace_back(&EngineCapture::dmaLoop, this);
    m_threads.emplace_back(&EngineCapture::writeLoop, this);
    for (int k = 0; k < kModifyThreads; ++k)
        m_threads.emplace_back(&EngineCapture::modifyLoop, this, k);
    m_threads.emplace_back(&EngineCapture::guiLoop, this);
    m_pictureCapacity = 0;
    m_poolReady = false;

    m_threads.emplace_back(&EngineCapture::warmLoop, this);
    deviceCommand(RynDataControl::kPlay);
    setStatus(RynDataFrameworkStatus::kEngineState, RynDataFrameworkStatus::kOpened);
    m_open = true;
    return kRynOk;
}

// A frame for the modify stage: a paused thread takes none, so waking it
// (twice a frame) would only cost a context switch.
void EngineCapture::wakeModifyThreads()
{
    for (int k = 0; k < kModifyThreads; ++k)
        if (!m_paused[k])
            m_modifyEvents[k].Signal();
}

void EngineCapture::signalAll()
{
    m_writeEvent.Signal();
    m_dmaEvent.Signal();
    m_guiEvent.Signal();
    for (ZAVEvent& e : m_modifyEvents)
        e.Signal();
}

int EngineCapture::Close()
{
    if (!m_open)
        return kRynOk;
    m_open = false;
    m_runState = kThreadsStopped;
    signalAll();
    // Every thread ends before the links go: a thread still in a device
    // read or a clip write would otherwise touch a closed module.
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
    deviceCommand(RynDataControl::kStop);
    return RynLib::Close();
}
