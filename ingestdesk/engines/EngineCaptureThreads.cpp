// The capture engine's five threads. DMA: device -> device ring. GUI: device
// ring -> preview -> preview-to-modify ring. Modify: preview-to-modify ->
// modify-to-write ring (fit, convert, encode, sound). Write: stamps and
// writes through the clip in capture order. Each waits on its own event;
// every hand-on signals the next stage and every freed slot the stage before,
// so the timeouts only guard against a missed signal. The DMA thread polls
// the board every 10 ms (the board signals no new frame); the stages behind
// it wait up to 50 ms, which the pool absorbs (a 10 ms timeout woke each of
// them once to three times a frame for nothing).
#include "ingestdesk/engines/EngineCapture.h"

#include "base/common/ZAVTime.h"
#include "base/common/ZAVTimeCode.h"
#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVRealtime.h"
#include "captions/CVRDCaptionDecoder608.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kStageWaitMs = 50;

RynData* FirstImage(RynDataFrame* f)
{
    return f->FindItem("RynDataVideoImage", 0);
}

// One time-log line (label, microseconds, the frame) for a step, when the
// engine's performance logging is on.
class TimeLog {
public:
    TimeLog(RynLib* engine, const char* label, RynData* data)
        : m_engine(engine->GetPerformance() ? engine : nullptr), m_label(label), m_data(data),
          m_start(m_engine ? ZAVTime::GetSystemMicroseconds() : 0)
    {
    }
    ~TimeLog()
    {
        if (m_engine)
            m_engine->LogPerformance(m_label, static_cast<int64_t>(ZAVTime::GetSystemMicroseconds() - m_start),
                                     m_data);
    }
    TimeLog(const TimeLog&) = delete;
    TimeLog& operator=(const TimeLog&) = delete;

private:
    RynLib* m_engine;
    const char* m_label;
    RynData* m_data;
    uint64_t m_start;
};
}  // namespace

namespace {
// Frame times and the device's clock are whole microseconds: a count of
// frame spans between a clock reading and a frame time allows for that
// rounding alone. (The reading falls anywhere within a frame, so a share of
// the span, as once allowed, counted a frame just before a start or just
// after a stop as lost.)
constexpr double kClockRoundingUs = 1.0;

// A frame's span in device time (us): two of the picture's frame durations
// for a frame of two pictures.
double FrameSpanUs(RynData* picture, unsigned pictures, ZAVTimeBase* rate)
{
    if (picture->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, rate) != 0 || rate->GetFrameDuration() <= 0 ||
        rate->GetFrameTimeScale() <= 0)
        return 0;
    return 1e6 * double(rate->GetFrameDuration()) / double(rate->GetFrameTimeScale()) *
           (picture->Get64(RynDataVideoImage::kRateMultiplier) == 2 && pictures >= 2 ? 2 : 1);
}

// Whole frame spans in the `us` microseconds from a clock reading to a
// frame time, or from a frame time to a reading.
int64_t Spans(double us, double frameUs)
{
    if (frameUs <= 0 || us <= 0)
        return 0;
    return static_cast<int64_t>(std::floor((us + kClockRoundingUs) / frameUs));
}
}  // namespace

std::string EngineCapture::TimeCodeText(int64_t frames, const ZAVTimeBase& rate, bool dropFrame)
{
    ZAVTimeCode code(static_cast<uint32_t>(frames));
    code.SetStdTcForHighRates(false);
    std::string text;
    code.QueryString(text, rate, dropFrame);
    return text;
}

int64_t EngineCapture::lostBefore(RynData* picture, unsigned pictures, int64_t t) const
{
    ZAVTimeBase rate;
    const double frameUs = FrameSpanUs(picture, pictures, &rate);
    if (frameUs <= 0)
        return 0;
    if (m_params.framesWritten == 0) {
        // The frames the device offered from the start command (or the
        // start time asked for, if later) to the file's first frame.
        const int64_t from = std::max(m_params.startClock, m_params.startTime);
        return m_params.startClock < 0 || t <= from ? 0 : Spans(double(t - from), frameUs);
    }
    if (m_params.lastFrameTime < 0 || t <= m_params.lastFrameTime)
        return 0;
    const int64_t frames = std::llround(double(t - m_params.lastFrameTime) / frameUs);
    return frames > 1 ? frames - 1 : 0;
}

int64_t EngineCapture::lostBeforeStop() const
{
    if (m_params.stopClock < 0 || m_params.frameUs <= 0)
        return 0;
    if (m_params.framesWritten == 0) {
        // No frame reached the file: every tick of the device's frame clock
        // (the newest frame read is one) from the start to the stop.
        const int64_t from = std::max(m_params.startClock, m_params.startTime);
        const int64_t tick = m_lastReadTime.load();
        if (m_params.startClock < 0 || tick < 0 || m_params.stopClock < from)
            return 0;
        const double first = std::ceil((double(from - tick) - kClockRoundingUs) / m_params.frameUs);
        const double last = std::floor((double(m_params.stopClock - tick) + kClockRoundingUs) / m_params.frameUs);
        return last >= first ? static_cast<int64_t>(last - first) + 1 : 0;
    }
    if (m_params.lastFrameTime < 0)
        return 0;
    // The frames the device offered after the file's last frame, up to and
    // with the stop command.
    return Spans(double(m_params.stopClock - m_params.lastFrameTime), m_params.frameUs);
}

void EngineCapture::noteLoss(int64_t first, int64_t lost, const ZAVTimeBase& rate, bool drop, bool atStop)
{
    m_params.dropped += lost;
    const std::string text = first >= 0 ? TimeCodeText(first, rate, drop) : std::string();
    {
        ZAVAutoLock status(&m_statusLock);
        m_status.SetType64(RynDataFrameworkStatus::kDroppedFrames, m_params.dropped);
        if (m_losses.firstLostTimeCode < 0 && first >= 0) {
            m_status.SetType64(kStatusFirstLostTimeCode, first);
            m_status.SetType64(kStatusFirstLostFlags, drop ? 2 : 1);
        }
    }
    if (m_losses.firstLostTimeCode < 0 && first >= 0) {
        m_losses.firstLostTimeCode = first;
        m_losses.dropFrame = drop;
        m_losses.firstLostText = text;
    }
    m_losses.dropped = m_params.dropped;
    const char* where = text.empty() ? "?" : text.c_str();
    ZAVDebug::Report(1, 3, "..\\engines\\capture", __LINE__,
                     "Capture: %lld frame(s) lost from time code %s (%s file frame %lld); %lld lost so far",
                     static_cast<long long>(lost), where, atStop ? "after" : "before",
                     static_cast<long long>(m_params.framesWritten - 1), static_cast<long long>(m_params.dropped));
    std::fprintf(stderr, "Capture: %lld frame(s) lost from time code %s (%s file frame %lld); %lld lost so far\n",
                 static_cast<long long>(lost), where, atStop ? "after" : "before",
                 static_cast<long long>(m_params.framesWritten - 1), static_cast<long long>(m_params.dropped));
}

void EngineCapture::dmaLoop()
{
    // Only this thread and the write thread must keep pace with the board.
    // (Thread names show in top -H and let the benchmark weigh each stage.)
    pthread_setname_np(pthread_self(), "zav-cap-dma");
    ZAVRealtime::LogOnce("Capture DMA thread", ZAVRealtime::RequestForCurrentThread(80));
    while (m_runState != kThreadsStopped) {
        bool didRead = false;
        if (RynDataFrame* frame = m_deviceRing.acquireFree()) {
            TimeLog log(this, "DoDMAThread", frame);
            const int result = ReadDeviceFrame(frame);
            if (result != 0) {
                if (result != kRynNotReady)
                    addStatus(RynDataFrameworkStatus::kValue5, 1);
                m_deviceRing.free(frame);
            } else {
                didRead = true;
                if (m_pictureCapacity.load(std::memory_order_relaxed) == 0)
                    m_pictureCapacity = FirstImage(frame)->Get64(RynDataVideoImage::kPixelCapacity);
                setStatus(RynDataFrameworkStatus::kValue0, FirstImage(frame)->Get64(RynDataVideoImage::kTimeCode));
                frame->SetValue3(ZAVTime::GetSystemCounter());
                m_deviceRing.markReady(frame);
            }
            m_guiEvent.Signal();
        }
        // A board that fell behind holds several frames: after a frame the
        // next is asked for at once; with none waiting the device answers 13.
        if (!didRead)
            m_dmaEvent.WaitForSignal(10);
    }
}

void EngineCapture::warmLoop()
{
    pthread_setname_np(pthread_self(), "zav-cap-warm");
    // A picture buffer gets its pages on first use; in the DMA thread that
    // costs a 2160p frame several milliseconds. Once the first frame tells
    // the size, every free frame of the pool and of the rings behind it
    // (frames move between them by swapping contents) gets its memory here.
    while (m_runState != kThreadsStopped && m_pictureCapacity.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int64_t bytes = m_pictureCapacity.load();
    CaptureRing* const rings[] = {&m_deviceRing, &m_previewRing, &m_writeRing};
    // A second pass finds buffers that moved into a slot already passed.
    for (int pass = 0; pass < 2 && bytes > 0; ++pass) {
        for (CaptureRing* ring : rings) {
            for (unsigned i = 0; i < ring->count() && m_runState != kThreadsStopped; ++i) {
                RynDataFrame* f = ring->acquireFreeAt(i);
                if (!f)
                    continue;   // in use, so its buffers are in use too
                for (unsigned k = 0; RynData* picture = f->FindItem("RynDataVideoImage", k); ++k) {
                    if (picture->Get64(RynDataVideoImage::kPixelCapacity) >= bytes)
                        continue;
                    const int64_t used = picture->Get64(RynDataVideoImage::kPixelBytes);
                    if (picture->SetType64(RynDataVideoImage::kPixelBytes, bytes) == 0) {
                        auto* p = reinterpret_cast<uint8_t*>(
                            static_cast<uintptr_t>(picture->Get64(RynDataVideoImage::kBufferAddress)));
                        if (p)
                            std::memset(p, 0, static_cast<size_t>(bytes));
                    }
                    picture->SetType64(RynDataVideoImage::kPixelBytes, used);
                }
                ring->free(f);
            }
        }
    }
    m_poolReady = m_runState != kThreadsStopped;
}

void EngineCapture::guiLoop()
{
    pthread_setname_np(pthread_self(), "zav-cap-gui");
    RynDataFrame* scratch1 = m_scratchRing.acquireFree();
    RynDataFrame* scratch2 = m_scratchRing.acquireFree();
    while (m_runState != kThreadsStopped) {
        bool did = false;
        RynDataFrame* frame = m_deviceRing.takeReady();
        if (frame) {
            const unsigned waiting = m_deviceRing.countReady();
            RynDataFrame* out = m_previewRing.acquireFree();
            if (!out) {
                m_deviceRing.markReady(frame);
            } else {
                did = true;
                TimeLog log(this, "DoGUIThread", frame);
                auto* anc = static_cast<RynDataAncillary*>(frame->FindItem("RynDataAncillary", 0));
                if (m_captionsPreview && anc && anc->Get64(RynDataAncillary::kHasData) != 0) {
                    CaptionData cc;
                    anc->GetCaptionData(&cc);
                    ZAVAutoLock hold(&m_decoderLock);
                    m_decoder->ProcessNew608FrameData(cc);
                }
                bool preview;
                const bool recording = capturing();
                if (recording) {
                    const int64_t interval = previewInterval();
                    const int64_t n = ++m_previewCounter;
                    // The preview gives way while frames wait in the pool:
                    // it may skip pictures, the file may not lose frames.
                    preview = interval > 0 && n % interval == 0 && waiting <= kPreviewBacklog;
                } else {
                    preview = waiting == 0;
                }
                if (preview && scratch1 && scratch2) {
                    // Pacing to the vertical interval serves only a canvas;
                    // during a capture it would hold the device (and so the
                    // DMA thread) for up to a field.
                    if (GetLib(6) && !recording)
                        SendDeviceCommand();
                    PreviewFrame(frame, scratch1, scratch2);
                    ++m_previews;
                }
                out->Swap(frame);
                out->SetValue3(ZAVTime::GetSystemCounter());
                m_previewRing.markReady(out);
                m_deviceRing.free(frame);
                wakeModifyThreads();
                m_dmaEvent.Signal();
            }
        }
        // After a frame the next may already wait: look again at once (a
        // timed wait here cost a timer wake-up per frame).
        if (!did)
            m_guiEvent.WaitForSignal(kStageWaitMs);
    }
    m_scratchRing.free(scratch1);
    m_scratchRing.free(scratch2);
}

void EngineCapture::modifyLoop(int number)
{
    pthread_setname_np(pthread_self(), "zav-cap-modify");
    RynDataFrame* scratch[3] = {m_scratchRing.acquireFree(), m_scratchRing.acquireFree(),
                                m_scratchRing.acquireFree()};
    RynDataMedia target, codec;
    while (m_runState != kThreadsStopped) {
        bool moved = false;
        if (!m_paused[number] && scratch[0] && scratch[1] && scratch[2]) {
            {
                ZAVAutoLock hold(&m_mediaLock);
                target.Set(&m_targetMedia);
                codec.Set(&m_codecMedia);
            }
            RynDataFrame* in = m_previewRing.takeReady();
            RynDataFrame* out = m_writeRing.acquireFree();
            if (in && out) {
                moved = true;
                out->SetValue4(in->GetValue4());
                m_writeRing.setSequence(out, in->GetValue4());
                TimeLog turn(this, "DoModifyThread", in);
                int which = 0;
                int result = kRynUnchanged;
                bool own;
                {
                    ZAVAutoLock hold(&m_paramLock);
                    own = inCapture(in->GetValue4());
                }
                // Frames outside the capture (between captures, read
                // before its start or after its stop) are dropped here.
                if (own) {
                    TimeLog step(this, "ModifyFrame", in);
                    result = ModifyFrame(&target, &codec, in, scratch[0], scratch[1], scratch[2], &which);
                }
                if (result != 0) {
                    m_previewRing.free(in);
                    m_writeRing.free(out);
                } else {
                    RynDataFrame* made = which == 0 ? in : scratch[which - 1];
                    out->Swap(made);
                    m_previewRing.free(in);
                    out->SetValue3(ZAVTime::GetSystemCounter());
                    m_writeRing.markReady(out);
                }
                m_writeEvent.Signal();
                m_guiEvent.Signal();
            } else if (in) {
                m_previewRing.markReady(in);
            } else if (out) {
                m_writeRing.free(out);
            }
        }
        // After a frame the next one may already wait (its signal merged
        // with this one's): look again at once instead of sleeping on it.
        if (!moved)
            m_modifyEvents[number].WaitForSignal(kStageWaitMs);
    }
    for (RynDataFrame* f : scratch)
        m_scratchRing.free(f);
}

void EngineCapture::writeLoop()
{
    pthread_setname_np(pthread_self(), "zav-cap-write");
    ZAVRealtime::LogOnce("Capture output thread", ZAVRealtime::RequestForCurrentThread(70));
    while (m_runState != kThreadsStopped) {
        Params p;
        bool failed;
        {
            ZAVAutoLock hold(&m_paramLock);
            p = m_params;
            failed = m_writeFailed;
        }
        // A failed write ends the capture: later frames would leave holes.
        const bool ended = !p.target || p.framesWritten >= p.length || failed;
        if (ended)
            setStatus(RynDataFrameworkStatus::kEngineState, RynDataFrameworkStatus::kIdle);
        bool took = false;
        if (RynDataFrame* frame = m_writeRing.takeReadyInOrder()) {
            took = true;
            TimeLog log(this, "DoWriteThread", frame);
            RynData* picture = FirstImage(frame);
            const int64_t sequence = frame->GetValue4();
            if (!ended && picture && sequence >= p.firstSequence && sequence < p.endSequence) {
                const int64_t t = picture->Get64(RynDataVideoImage::kCaptureTime);
                if (t >= p.startTime) {
                    int64_t lost;
                    {
                        ZAVAutoLock hold(&m_paramLock);
                        lost = lostBefore(picture, frame->CountItems("RynDataVideoImage"), t);
                    }
                    if (p.timeCodeBase >= 0) {
                        // Counted from the base in input frames: a frame
                        // after a loss keeps its true place.
                        picture->SetType64(RynDataVideoImage::kTimeCode,
                                           p.timeCodeBase + p.framesWritten + p.dropped + lost);
                        if (p.timeCodeDropFrame >= 0)
                            picture->SetType64(RynDataVideoImage::kDropFrame, p.timeCodeDropFrame);
                    }
                    picture->SetType64(RynDataVideoImage::kFrameNumber, p.framesWritten);
                    const int result = WriteFrame(frame);
                    if (result != 0) {
                        ZAVAutoLock hold(&m_paramLock);
                        m_writeFailed = true;
                        ZAVAutoLock status(&m_statusLock);
                        m_status.SetType64(RynDataFrameworkStatus::kEngineState, RynDataFrameworkStatus::kIdle);
                        m_status.SetType64(kStatusWriteFailures, m_status.Get64(kStatusWriteFailures) + 1);
                        m_status.SetType64(kStatusWriteResult, result);
                    } else {
                        const int64_t d = sequence;
                        ZAVAutoLock hold(&m_paramLock);
                        // A stop or a new start while writing: the frame
                        // belonged to the capture that was running.
                        if (m_params.target == p.target) {
                            ZAVAutoLock status(&m_statusLock);
                            if (m_params.framesWritten == 0) {
                                m_status.SetType64(RynDataFrameworkStatus::kValue15,
                                                   picture->Get64(RynDataVideoImage::kTimeCode));
                                m_params.lastSequence = d - 1;
                            }
                            ++m_params.framesWritten;
                            m_status.SetType64(RynDataFrameworkStatus::kPosition, m_params.framesWritten);
                            m_status.SetType64(RynDataFrameworkStatus::kEngineState, RynDataFrameworkStatus::kRunning);
                            m_params.lastSequence = d;
                        }
                        if (m_params.target == p.target) {
                            const int64_t code = picture->Get64(RynDataVideoImage::kTimeCode);
                            const bool drop = picture->Get64(RynDataVideoImage::kDropFrame) != 0;
                            m_params.frameUs =
                                FrameSpanUs(picture, frame->CountItems("RynDataVideoImage"), &m_params.rate);
                            m_params.lastDrop = drop;
                            if (lost > 0) {
                                // Before the file's first frame the lost frames
                                // are the ones just before its code.
                                const int64_t first = m_params.framesWritten == 1 ? code - lost
                                                                                  : m_params.lastTimeCode + 1;
                                noteLoss(first < 0 ? -1 : first, lost, m_params.rate, drop, false);
                            }
                            m_params.lastFrameTime = t;
                            m_params.lastTimeCode = code;
                        }
                    }
                }
            }
            m_writeRing.free(frame);
            wakeModifyThreads();
        }
        // Frames waiting behind this one are written at once; a full ring
        // sends no new signal, so sleeping here would stall the writes.
        if (!took)
            m_writeEvent.WaitForSignal(kStageWaitMs);
    }
}
