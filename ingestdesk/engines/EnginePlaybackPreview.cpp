// The playback engine's preview: the GUI thread turns frames already handed
// to the device into 32-bit pictures of the canvas's size (in one pass at
// that size where the frame's format allows; captions burnt in when asked),
// and the screen thread writes to the canvas, in step with
// the device's frame stamp, the preview of the frame the device shows. The
// modify threads feed the caption decoders on the way.
#include "ingestdesk/engines/EnginePlayback.h"

#include "base/common/ZAVPixelFormat.h"
#include "base/common/ZAVTime.h"
#include "base/system/ZAVAutoLock.h"
#include "media/core/RynDataStamp.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynDataWindow.h"
#include "media/processing/image/PreviewScaler.h"
#include "ingestdesk/engines/PlaybackFormats.h"
#include "media/processing/image/RynDataScale.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
constexpr uint32_t kBgra = RynFourcc::Code("BGRA");
// The caption renderer's number for a 'BGRA' frame buffer.
constexpr uint32_t kBurnFormat = 2;

RynDataVideoImage* ImageOf(RynDataFrame* f)
{
    return f ? dynamic_cast<RynDataVideoImage*>(f->FindItem("RynDataVideoImage", 0)) : nullptr;
}

uint8_t* Pixels(RynData* image)
{
    int64_t address = 0;
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
}

// A picture's rows lie inside its buffer.
bool RowsFit(RynData* image)
{
    const int64_t bytes = RynDataVideoImage::BytesFromAddress(image),
                  rowBytes = image->Get64(RynDataVideoImage::kRowBytes),
                  rows = image->Get64(RynDataVideoImage::kHeight);
    return rowBytes >= 0 && rows >= 0 && Pixels(image) != nullptr && bytes >= rowBytes * rows;
}

// Frame number, time code, rate and the like travel with every preview.
void CopyDescription(RynDataVideoImage* from, RynDataVideoImage* to)
{
    for (int key : {RynDataVideoImage::kFieldMode, RynDataVideoImage::kBottomUp, RynDataVideoImage::kFrameNumber,
                    RynDataVideoImage::kTimeCode, RynDataVideoImage::kCaptureTime, RynDataVideoImage::kDropFrame,
                    RynDataVideoImage::kProcessingLevel})
        to->CopyKeyFrom(from, key);
    to->SetTypeTimeBase(RynDataVideoImage::kFrameRate, from->GetTimeBase(RynDataVideoImage::kFrameRate));
    to->SetTypeRect(RynDataVideoImage::kPixelAspect, from->GetRect(RynDataVideoImage::kPixelAspect));
}

// Sound and captions of the frame, copied: the frame itself may still be on
// its way to the device.
void CopySoundAndCaptions(RynDataFrame* from, RynDataFrame* to)
{
    for (const char* type : {"RynDataBlip", "RynDataAncillary"}) {
        RynData* a = from->FindItem(type, 0);
        RynData* b = to->FindItem(type, 0);
        if (a && b)
            b->Copy(a, b);
    }
    to->SetValue1(from->GetValue64());
    to->SetValue2(from->GetValue2());
    to->SetValue3(from->GetValue3());
    to->SetValue5(from->GetValue5());
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the device next moves on to another frame, learnt from when its
// stamp was seen to change. Its frames follow each other a frame period
// apart on its clock, and a change is seen at its tick or later (the device
// or this thread may be late, never early): the earliest change seen,
// carried on by whole periods, is taken for the tick. A change that was
// still not there when asked after the tick draws the tick later only by a
// part of the delay, so that a clock drifting against ours is followed and a
// late frame now and then is not; every few frames the device is asked a
// little before the tick (earlier each time that finds the change there
// already), so that a tick taken too late is found too. The screen thread
// then asks the device about once a frame instead of every millisecond.
class DeviceFrameWatch {
public:
    // A new period (the output's format changed) starts learning anew.
    void setPeriod(int64_t periodNs)
    {
        if (periodNs != m_period)
            m_known = false;
        m_period = periodNs;
    }

    void saw(int64_t stamp, int64_t now)
    {
        if (m_seen && stamp != m_stamp && m_period > 0) {
            if (!m_known) {
                m_tick = now;
                m_known = true;
            } else if (now < m_pending) {
                // Before the tick: it is earlier than thought.
                m_tick = now;
                if (m_probe)
                    m_probeShift = std::min(m_probeShift + 1, kProbeDoublings);
            } else if (m_lastQuery > m_pending) {
                m_tick = m_pending + (m_lastQuery - m_pending) / kFollowDivisor;
            } else {
                m_tick = m_pending;
            }
            m_pending = nextTickAfter(now);
            m_latePolls = 0;
            m_probe = ++m_frames % kProbeEvery == 0;
        } else if (m_known && m_probe && now >= probeTime()) {
            // Not there yet a little before the tick: the tick holds.
            m_probe = false;
            m_probeShift = 0;
        }
        m_seen = true;
        m_stamp = stamp;
        m_lastQuery = now;
    }

    // Nanoseconds to wait before asking the device again for its next
    // frame: until its tick (or the probe before it), then (the change
    // being late) in growing steps; -1 while the tick is not known.
    int64_t untilNext(int64_t now)
    {
        if (!m_known || m_period <= 0)
            return -1;
        // Past half a period without a change the device showed its frame
        // again: the next tick is the one to wait for.
        while (now >= m_pending + m_period / 2) {
            m_pending += m_period;
            m_latePolls = 0;
            m_probe = false;
        }
        const int64_t next = standsUntil();
        if (now < next)
            return next - now;
        const int64_t step = kFirstLatePollNs << std::min(m_latePolls, kLatePollDoublings);
        ++m_latePolls;
        return step;
    }

    // Until when the stamp last seen is still the device's: its next tick
    // (or the probe before it), unless that was past at the last query (the
    // change is late and can come at any moment), or the query's own time
    // while the tick is not known. Asking again before then learns nothing.
    int64_t standsUntil() const
    {
        if (!m_known || m_period <= 0)
            return m_lastQuery;
        return std::max(m_lastQuery, m_probe ? probeTime() : m_pending);
    }

private:
    static constexpr int64_t kFollowDivisor = 8;
    static constexpr int64_t kFirstLatePollNs = 1000000;
    static constexpr int kLatePollDoublings = 2;   // 1, 2, then 4 ms apart
    static constexpr int64_t kProbeEvery = 4;       // frames
    static constexpr int kProbeDoublings = 4;       // 1 to 16 ms before the tick

    int64_t nextTickAfter(int64_t at) const { return m_tick + ((at - m_tick) / m_period + 1) * m_period; }
    int64_t probeTime() const
    {
        return m_pending - std::min<int64_t>(kFirstLatePollNs << m_probeShift, m_period / 2);
    }

    int64_t m_period = 0;
    bool m_seen = false;
    bool m_known = false;
    int64_t m_stamp = 0;
    int64_t m_lastQuery = 0;
    int64_t m_tick = 0;      // a tick of the device's clock, steady clock ns
    int64_t m_pending = 0;   // the next tick whose change was not seen yet
    int m_latePolls = 0;
    int64_t m_frames = 0;    // changes seen
    bool m_probe = false;    // the pending tick is asked about a little before
    int m_probeShift = 0;
};

// Direct scaling: formats the scaler can bring to the canvas size before
// any conversion.
bool ScalesDirectly(uint32_t fourcc)
{
    const RynFourcc f(fourcc);
    if (fourcc == RynFourcc::Code("YUY2"))
        return true;
    const int mode = RynImageScale::LayoutMode(f);
    return mode == 2 || mode == 3;
}
}  // namespace

void EnginePlayback::feedCaptions(RynDataFrame* frame)
{
    if (!m_captionsOut || !m_captionsPreview || !m_decoder608)
        return;
    RynData* anc = frame->FindItem("RynDataAncillary", 0);
    const bool present = anc && anc->Get64(RynDataAncillary::kHasData) != 0;
    ZAVAutoLock hold(&m_captionLock);
    if (frame->GetValue5() != 0 || !present) {
        // Reset erases the decoder's screens cell by cell: once is enough
        // while frames come without captions.
        if (!m_decoder608Blank)
            m_decoder608->Reset();
        m_decoder608Blank = true;
        return;
    }
    m_decoder608Blank = false;
    auto* ancillary = static_cast<RynDataAncillary*>(anc);
    CaptionData pair;
    bool taken = false;
    int64_t bytes = 0, address = 0;
    anc->QueryType64(RynDataAncillary::kPacketBytes, &bytes);
    anc->QueryType64(RynDataAncillary::kPacketAddress, &address);
    if (m_decoder708 && bytes > 0 && address != 0) {
        m_decoder708->SetSMPTE334AncData(reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address)),
                                         static_cast<uint32_t>(bytes));
        bool flag = false;
        if (m_decoder708->ParseSMPTE334AncPacket(flag)) {
            pair = m_decoder708->Get608CaptionData();
            taken = pair.f1_got608CaptionData || pair.f2_got608CaptionData;
        }
    }
    if (!taken) {
        pair = CaptionData();
        ancillary->GetCaptionData(&pair);
    }
    m_decoder608->ProcessNew608FrameData(pair);
}

bool EnginePlayback::burnCaptions(RynDataVideoImage* image)
{
    // Drawn into this picture at its own size: never past its rows.
    if (!image || static_cast<uint32_t>(image->Get64(RynDataVideoImage::kPixelFormat)) != kBgra || !RowsFit(image))
        return false;
    const int64_t width = image->Get64(RynDataVideoImage::kWidth), height = image->Get64(RynDataVideoImage::kHeight),
                  rowBytes = image->Get64(RynDataVideoImage::kRowBytes);
    if (width <= 0 || height <= 0 || rowBytes < width * 4)
        return false;
    ZAVAutoLock hold(&m_captionLock);
    return m_decoder608 && m_decoder608->BurnCaptions(Pixels(image), static_cast<uint32_t>(width),
                                                      static_cast<uint32_t>(height), kBurnFormat,
                                                      static_cast<uint32_t>(rowBytes));
}

int EnginePlayback::buildPreview(RynDataFrame* frame, uint32_t fourcc, int32_t width, int32_t height,
                                 RynDataFrame* scratch1, RynDataFrame* scratch2)
{
    RynDataVideoImage* picture = ImageOf(frame);
    RynDataVideoImage* out[2] = {ImageOf(scratch1), ImageOf(scratch2)};
    if (!picture || !out[0] || !out[1] || width <= 0 || height <= 0)
        return -1;
    const int32_t pw = static_cast<int32_t>(picture->Get64(RynDataVideoImage::kWidth)),
                  ph = static_cast<int32_t>(picture->Get64(RynDataVideoImage::kHeight));
    const uint32_t format = static_cast<uint32_t>(picture->Get64(RynDataVideoImage::kPixelFormat));
    if (pw <= 0 || ph <= 0)
        return -1;
    const bool convert = format != fourcc;
    const int32_t displayWidth = ZAVPixelFormat::QueryFullRasterWidth(pw, ph);
    const bool scale = !(width == displayWidth && height == ph);
    int32_t tw = width, th = height;
    if (scale) {
        PlaybackFormats::FitPreview(displayWidth, ph, width, height, &tw, &th);
        RynDataScale request;
        request.SetType64(RynDataScale::kKeepFieldMode, 1);
        request.SetType64(RynDataScale::kKeepBottomUp, 1);
        request.SetType64(RynDataScale::kSingleField, 1);
        m_scale2.Set(&request);
    }
    if (!m_previewOn) {
        // Only described: the canvas learns size and position, no pixels.
        RynDataVideoImage* d = out[0];
        d->Restamp();
        d->SetType64(RynDataVideoImage::kPixelFormat, fourcc);
        d->SetType64(RynDataVideoImage::kWidth, tw);
        d->SetType64(RynDataVideoImage::kHeight, th);
        d->SetType64(RynDataVideoImage::kRowBytes, static_cast<int64_t>(tw) * 4);
        d->SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(tw) * th * 4);
        CopyDescription(picture, d);
        return 1;
    }
    if (!RowsFit(picture))
        return -1;
    const bool direct = scale && ScalesDirectly(format);
    const bool burn = m_captionsPreview && m_captionsOut && frame->FindItem("RynDataAncillary", 0) &&
                      frame->FindItem("RynDataAncillary", 0)->Get64(RynDataAncillary::kHasData) != 0;
    RynDataVideoImage* last = picture;
    int steps = 0;
    auto next = [&]() -> RynDataVideoImage* {
        RynDataVideoImage* d = out[steps++];
        d->Restamp();
        return d;
    };
    // At another size, the preview is made at the canvas's size in one pass
    // from the rows it needs, captions drawn into it at that size where they
    // fit.
    if (scale && fourcc == kBgra && PreviewScaler::Handles(format) &&
        (!burn || PlaybackFormats::CaptionsFit(tw, th))) {
        RynDataVideoImage* d = next();
        d->SetType64(RynDataVideoImage::kWidth, tw);
        d->SetType64(RynDataVideoImage::kHeight, th);
        if (m_previewScaler.Scale(picture, d) == 0) {
            d->CopyKeyFrom(picture, RynDataVideoImage::kProcessingLevel);
            if (burn)
                burnCaptions(d);
            return steps;
        }
        steps = 0;
    }
    if (direct) {
        RynDataVideoImage* d = next();
        d->SetType64(RynDataVideoImage::kWidth, tw);
        d->SetType64(RynDataVideoImage::kHeight, th);
        d->SetType64(RynDataVideoImage::kPixelFormat, format);
        if (m_scale1.Do(last, d) != 0)
            return -1;
        last = d;
    }
    if (convert) {
        RynDataVideoImage* d = next();
        d->SetType64(RynDataVideoImage::kPixelFormat, fourcc);
        if (m_convert.Do(last, d) != 0)
            return -1;
        CopyDescription(last, d);
        last = d;
    }
    if (burn) {
        if (last == picture) {
            // Never drawn into the frame on its way to the device: a copy.
            RynDataVideoImage* d = next();
            if (d->Copy(picture, d) != 0)
                return -1;
            last = d;
        }
        burnCaptions(last);
    }
    if (scale && !direct) {
        if (steps >= 2)
            return -1;
        RynDataVideoImage* d = next();
        d->SetType64(RynDataVideoImage::kWidth, tw);
        d->SetType64(RynDataVideoImage::kHeight, th);
        d->SetType64(RynDataVideoImage::kPixelFormat, last->Get64(RynDataVideoImage::kPixelFormat));
        if (m_scale2.Do(last, d) != 0)
            return -1;
        last = d;
    }
    return steps;
}

int EnginePlayback::makePreview(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2)
{
    RynLib* canvas = GetLib(6);
    RynDataVideoImage* picture = ImageOf(frame);
    if (!picture)
        return -1;
    int32_t width = 0, height = 0;
    if (canvas) {
        RynDataWindow window;
        if (canvas->Query(&window) == 0) {
            width = static_cast<int32_t>(window.Get64(RynDataWindow::kWidth));
            height = static_cast<int32_t>(window.Get64(RynDataWindow::kHeight));
        }
    }
    int steps = 0;
    if (width > 0 && height > 0)
        steps = buildPreview(frame, kBgra, width, height, scratch1, scratch2);
    if (steps < 0)
        return steps;
    RynDataFrame* result = steps == 2 ? scratch2 : scratch1;
    if (steps == 0) {
        // No canvas, or the picture is the preview already: the screen
        // thread gets a copy (with the canvas) or only its description.
        RynDataVideoImage* d = ImageOf(scratch1);
        if (!d)
            return -1;
        d->Restamp();
        if (canvas && width > 0 && m_previewOn && RowsFit(picture)) {
            if (d->Copy(picture, d) != 0)
                return -1;
        } else {
            d->SetType64(RynDataVideoImage::kPixelFormat, picture->Get64(RynDataVideoImage::kPixelFormat));
            d->SetType64(RynDataVideoImage::kWidth, picture->Get64(RynDataVideoImage::kWidth));
            d->SetType64(RynDataVideoImage::kHeight, picture->Get64(RynDataVideoImage::kHeight));
            d->SetType64(RynDataVideoImage::kRowBytes, picture->Get64(RynDataVideoImage::kRowBytes));
            CopyDescription(picture, d);
        }
        steps = 1;
    }
    CopySoundAndCaptions(frame, result);
    return steps;
}

void EnginePlayback::guiLoop()
{
    nameThread("zav-pb-gui");
    // The two scratch slots after the modify threads' pairs.
    RynDataFrame* scratch1 = m_scratchRing.frameAt(2 * kModifyThreads);
    RynDataFrame* scratch2 = m_scratchRing.frameAt(2 * kModifyThreads + 1);
    while (m_state != kPipelineClosed) {
        bool made = false;
        if (m_state != kPipelineRunning) {
            m_skipCount = 0;
        } else if (RynDataFrame* f = m_outputRing.takeSkipping(2, m_skipCount.load())) {
            RynDataFrame* s = m_screenRing.acquireFree(1, true);
            if (!s) {
                m_outputRing.release(f, 2, 2, true);
                m_guiWantsScreenSlot = true;
                // No preview now: the modify threads may take the frame.
                signalModify();
            } else {
                const int steps = makePreview(f, scratch1, scratch2);
                m_outputRing.release(f, 2, 2, false);
                // The slot is free for the next frame (as are any skipped).
                signalModify();
                if (steps <= 0) {
                    m_screenRing.release(s, 1, 1, false);
                } else {
                    s->Swap(steps == 2 ? scratch2 : scratch1);
                    const int64_t sequence = s->GetValue64();
                    m_screenRing.release(s, 1, 1, true);
                    // The screen thread is woken only when it would not look
                    // in time by itself: it waits for no preview, this one
                    // is of a frame the device showed already, or the device
                    // may have moved on since it last asked.
                    std::atomic_thread_fence(std::memory_order_seq_cst);
                    if (m_screenIdle.load() || sequence <= m_screenStamp.load() || NowNs() >= m_screenStampUntil.load())
                        m_screenEvent.Signal();
                    made = true;
                }
            }
        }
        // The transfer thread signals each frame handed to the device, the
        // screen thread a free slot, a hold or a close the change.
        if (!made)
            m_guiEvent.WaitForSignal(kGuiIdleWaitMs);
    }
}

void EnginePlayback::screenLoop()
{
    nameThread("zav-pb-screen");
    RynLib* dev = GetLib(1);
    DeviceFrameWatch watch;
    int64_t number = 0;
    m_screenStamp = INT64_MIN;
    m_screenStampUntil = 0;
    bool deferred = false;
    while (m_state != kPipelineClosed) {
        watch.setPeriod(m_outputFrameNs.load());
        // The device is asked only when it can have moved on to another
        // frame since it was last asked: each query goes through its driver.
        if (NowNs() >= watch.standsUntil()) {
            // Not while the transfer thread hands it a frame (which it does
            // at the same tick): the simulated driver copies the frame under
            // the lock a query takes too, and the query would spin for the
            // copy. Once a query, for at most a few milliseconds.
            if (!deferred && m_transferring.load()) {
                m_screenAwaitsTransfer = true;
                if (m_transferring.load()) {
                    deferred = true;
                    m_screenEvent.WaitForSignal(kScreenTransferWaitMs);
                    continue;
                }
                m_screenAwaitsTransfer = false;
            }
            deferred = false;
            RynDataStamp stamp;
            if (!dev || dev->Query(&stamp) != 0) {
                ZAVTime::Sleep(1);
                continue;
            }
            number = stamp.Get64(RynDataStamp::kStamp);
            watch.saw(number, NowNs());
            m_screenStamp = number;
            m_screenStampUntil = watch.standsUntil();
        }
        RynDataFrame* f = m_screenRing.takeAtOrBelow(1, number);
        if (!f) {
            // Nothing to show until the GUI thread makes the next preview
            // (it signals the screen event) or, with previews waiting, until
            // the device moves on to its next frame.
            m_screenIdle = true;
            std::atomic_thread_fence(std::memory_order_seq_cst);
            int64_t waitMs = kScreenIdleWaitMs;
            if (m_screenRing.readyCount(1) > 0) {
                m_screenIdle = false;
                const int64_t ns = watch.untilNext(NowNs());
                waitMs = ns < 0 ? 1 : std::clamp<int64_t>((ns + 999999) / 1000000, 1, kScreenIdleWaitMs);
            }
            m_screenEvent.WaitForSignal(static_cast<uint32_t>(waitMs));
            m_screenIdle = false;
            continue;
        }
        const int64_t behind = number - f->GetValue64();
        m_skipCount = static_cast<int32_t>(behind > 64 ? 64 : behind);
        int64_t position = -1;
        bool current = false;
        {
            ZAVAutoLock c(&m_clockLock);
            if (RynDataVideoImage* image = ImageOf(f))
                position = image->Get64(RynDataVideoImage::kFrameNumber) + m_mediaIn;
            // Without a canvas the device's frame is still the position. A
            // frame read before the last command (the still of an earlier
            // go-to that the card shows late) is not: the command's position
            // stands until its own frames are shown.
            current = f->GetValue64() >= m_commandSequence;
            if (current)
                m_currentPosition = position;
        }
        if (RynLib* canvas = GetLib(6))
            canvas->Write(f);
        m_previewsShown++;
        m_screenRing.emptyUpTo(f);
        if (current)
            checkPlayEnd(position);
        if (m_guiWantsScreenSlot.exchange(false))
            m_guiEvent.Signal();
    }
}
