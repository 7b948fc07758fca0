// The capture engine's five threads. DMA: device -> device ring. GUI: device
// ring -> preview -> preview-to-modify ring. Modify: preview-to-modify ->
// modify-to-write ring (fit, convert, encode, sound). Write: stamps and
// writes through the clip in capture order. Each waits on its own event with
// a short timeout, so a missed signal only costs a few milliseconds.
#include "ingestdesk/engines/EngineCapture.h"

#include "base/common/ZAVTime.h"
#include "base/system/ZAVAutoLock.h"
#include "captions/CVRDCaptionDecoder608.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice.h"

namespace {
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

void EngineCapture::updateDroppedFrames(bool last)
{
    RynLib* dev = GetLib(1);
    if (!dev)
        return;
    uint64_t generation = 0;
    {
        ZAVAutoLock hold(&m_paramLock);
        if (!m_params.target || m_droppedFrozen)
            return;
        generation = m_captureGeneration;
    }
    RynDataDevice record;
    {
        ZAVAutoLock device(&m_deviceLock);
        if (dev->Query(&record) != 0)
            return;
    }
    const int64_t reading = record.Get64(9);
    // Every drop in the reading happened by now; frame times and the start
    // time are on the system's monotonic clock.
    const int64_t now = static_cast<int64_t>(ZAVTime::GetSystemMicroseconds());
    ZAVAutoLock hold(&m_paramLock);
    if (!m_params.target || m_droppedFrozen || generation != m_captureGeneration)
        return;   // the reading may predate this capture's start
    if (m_droppedBase < 0 || now < m_params.startTime) {
        // Drops during the preroll lose no frame of the file.
        m_droppedBase = reading;
    } else if (reading != m_droppedBase) {
        setStatus(1, reading - m_droppedBase);
    }
    // Read right after the device handed over the file's last frame: every
    // drop of a frame of the file happened before; later ones belong to no
    // frame of it.
    if (last)
        m_droppedFrozen = true;
}

void EngineCapture::noteFrameRead(RynDataFrame* frame)
{
    RynData* picture = FirstImage(frame);
    if (!picture)
        return;
    const int64_t t = picture->Get64(18);
    bool last = false;
    {
        ZAVAutoLock hold(&m_paramLock);
        if (!m_params.target || m_droppedFrozen || t < m_params.startTime)
            return;
        last = ++m_framesReadInCapture >= m_params.length;
    }
    if (last)
        updateDroppedFrames(true);
}

void EngineCapture::dmaLoop()
{
    while (m_runState != 1) {
        bool didRead = false;
        if (RynDataFrame* frame = m_deviceRing.acquireFree()) {
            TimeLog log(this, "DoDMAThread", frame);
            const int result = ReadDeviceFrame(frame);
            if (result != 0) {
                if (result != 13)
                    addStatus(5, 1);
                m_deviceRing.free(frame);
            } else {
                didRead = true;
                setStatus(0, FirstImage(frame)->Get64(12));
                noteFrameRead(frame);
                frame->SetValue3(ZAVTime::GetSystemCounter());
                m_deviceRing.markReady(frame);
            }
            m_guiEvent.Signal();
        } else {
            updateDroppedFrames();
        }
        m_dmaEvent.WaitForSignal(didRead ? 1 : 10);
    }
}

void EngineCapture::guiLoop()
{
    RynDataFrame* scratch1 = m_scratchRing.acquireFree();
    RynDataFrame* scratch2 = m_scratchRing.acquireFree();
    while (m_runState != 1) {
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
                if (m_captionsPreview && anc && anc->Get64(7) != 0) {
                    CaptionData cc;
                    anc->GetCaptionData(&cc);
                    ZAVAutoLock hold(&m_decoderLock);
                    m_decoder->ProcessNew608FrameData(cc);
                }
                bool preview;
                if (capturing()) {
                    const int64_t interval = previewInterval();
                    const int64_t n = ++m_previewCounter;
                    preview = interval > 0 && n % interval == 0;
                } else {
                    preview = waiting == 0;
                }
                if (preview && scratch1 && scratch2) {
                    // Pacing to the vertical interval serves only a canvas.
                    if (GetLib(6))
                        SendDeviceCommand();
                    PreviewFrame(frame, scratch1, scratch2);
                    ++m_previews;
                }
                out->Swap(frame);
                out->SetValue3(ZAVTime::GetSystemCounter());
                m_previewRing.markReady(out);
                m_deviceRing.free(frame);
                for (ZAVEvent& e : m_modifyEvents)
                    e.Signal();
                m_dmaEvent.Signal();
            }
        }
        m_guiEvent.WaitForSignal(did ? 1 : 10);
    }
    m_scratchRing.free(scratch1);
    m_scratchRing.free(scratch2);
}

void EngineCapture::modifyLoop(int number)
{
    RynDataFrame* scratch[3] = {m_scratchRing.acquireFree(), m_scratchRing.acquireFree(),
                                m_scratchRing.acquireFree()};
    RynDataMedia target, codec;
    while (m_runState != 1) {
        if (!m_paused[number] && scratch[0] && scratch[1] && scratch[2]) {
            {
                ZAVAutoLock hold(&m_mediaLock);
                target.Set(&m_targetMedia);
                codec.Set(&m_codecMedia);
            }
            RynDataFrame* in = m_previewRing.takeReady();
            RynDataFrame* out = m_writeRing.acquireFree();
            if (in && out) {
                out->SetValue4(in->GetValue4());
                m_writeRing.setSequence(out, in->GetValue4());
                TimeLog turn(this, "DoModifyThread", in);
                int which = 0;
                int result;
                {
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
        m_modifyEvents[number].WaitForSignal(10);
    }
    for (RynDataFrame* f : scratch)
        m_scratchRing.free(f);
}

void EngineCapture::writeLoop()
{
    while (m_runState != 1) {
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
            setStatus(9, 1);
        bool tookTimed = false;
        if (RynDataFrame* frame = m_writeRing.takeReadyInOrder()) {
            TimeLog log(this, "DoWriteThread", frame);
            RynData* picture = FirstImage(frame);
            if (!ended && picture) {
                const int64_t t = picture->Get64(18);
                if (t >= p.startTime) {
                    tookTimed = p.startTime > 0;
                    if (p.timeCodeBase >= 0) {
                        picture->SetType64(12, p.timeCodeBase + p.framesWritten);
                        if (p.timeCodeDropFrame >= 0)
                            picture->SetType64(20, p.timeCodeDropFrame);
                    }
                    picture->SetType64(6, p.framesWritten);
                    const int result = WriteFrame(frame);
                    if (result != 0) {
                        ZAVAutoLock hold(&m_paramLock);
                        m_writeFailed = true;
                        ZAVAutoLock status(&m_statusLock);
                        m_status.SetType64(9, 1);
                        m_status.SetType64(kStatusWriteFailures, m_status.Get64(kStatusWriteFailures) + 1);
                        m_status.SetType64(kStatusWriteResult, result);
                    } else {
                        const int64_t d = frame->GetValue4();
                        ZAVAutoLock hold(&m_paramLock);
                        // A stop or a new start while writing: the frame
                        // belonged to the capture that was running.
                        if (m_params.target == p.target) {
                            ZAVAutoLock status(&m_statusLock);
                            if (m_params.framesWritten == 0) {
                                m_status.SetType64(15, picture->Get64(12));
                                m_params.lastSequence = d - 1;
                            }
                            ++m_params.framesWritten;
                            m_status.SetType64(8, m_params.framesWritten);
                            m_status.SetType64(9, 4);
                            if (d != m_params.lastSequence + 1)
                                m_status.SetType64(1, m_status.Get64(1) + 1);
                            m_params.lastSequence = d;
                        }
                    }
                }
            }
            m_writeRing.free(frame);
            for (ZAVEvent& e : m_modifyEvents)
                e.Signal();
        }
        if (p.target)
            updateDroppedFrames();
        m_writeEvent.WaitForSignal(tookTimed ? 1 : 10);
    }
}
