// The playback engine's frame pipeline: the read thread fills frames from
// the clip (black pictures and silence where the clip has none), the modify
// threads decode and convert them to the device's frame-buffer format, and
// the transfer thread hands them to the device whenever its queue has room.
// Frames move between rings by swapping contents; pixels are never copied
// for that.
#include "ingestdesk/engines/EnginePlayback.h"

#include "base/common/ZAVTime.h"
#include "base/system/ZAVRealtime.h"
#include "base/system/ZAVAutoLock.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynDataWave.h"
#include "ingestdesk/engines/PlaybackFormats.h"
#include "media/processing/image/RynDataPattern.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>

namespace {
RynDataVideoImage* ImageOf(RynDataFrame* f)
{
    return f ? dynamic_cast<RynDataVideoImage*>(f->FindItem("RynDataVideoImage", 0)) : nullptr;
}

// A picture's rows lie inside its buffer (compressed pictures have no rows).
bool RowsFit(RynData* image)
{
    int64_t rowBytes = 0, rows = 0, address = 0;
    const int64_t bytes = RynDataVideoImage::BytesFromAddress(image);
    image->QueryType64(RynDataVideoImage::kRowBytes, &rowBytes);
    image->QueryType64(RynDataVideoImage::kHeight, &rows);
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    if (rowBytes < 0 || rows < 0)
        return false;
    return address != 0 && bytes >= rowBytes * rows;
}
}  // namespace

void EnginePlayback::nameThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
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
    m_threads.emplace_back(&EnginePlayback::guiLoop, this);
    m_threads.emplace_back(&EnginePlayback::screenLoop, this);
}

void EnginePlayback::joinThreads()
{
    m_readEvent.Signal();
    m_transferEvent.Signal();
    m_guiEvent.Signal();
    m_screenEvent.Signal();
    signalModify();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

bool EnginePlayback::canShow(uint32_t fourcc)
{
    return RynFourcc(fourcc).IsVideo() || m_decodable.count(fourcc) != 0;
}

int EnginePlayback::readBlackPicture(RynDataVideoImage* image, int64_t clipIndex)
{
    RynDataMedia media;
    media.SetType64(RynDataMedia::kWidth, m_deviceWidth > 0 ? m_deviceWidth : m_width);
    media.SetType64(RynDataMedia::kHeight, m_deviceHeight > 0 ? m_deviceHeight : m_height);
    media.SetType64(RynDataMedia::kVideoCode, m_deviceFourcc);
    media.SetType64(RynDataMedia::kFlag16, 1);
    RynDataPattern black;
    black.SetType64(RynDataPattern::kPattern, 17);
    image->Restamp();
    if (m_pattern.Set(&media) != 0 || m_pattern.Set(&black) != 0 || m_pattern.Read(image) != 0)
        return kRynMissing;
    image->SetType64(RynDataVideoImage::kFrameNumber, clipIndex);
    image->SetType64(RynDataVideoImage::kTimeCode, clipIndex + m_mediaIn);
    image->SetTypeTimeBase(RynDataVideoImage::kFrameRate, m_timeBase);
    return 0;
}

void EnginePlayback::readSound(RynDataFrame* frame, int64_t clipIndex, bool single)
{
    auto* blip = dynamic_cast<RynDataBlip*>(frame->FindItem("RynDataBlip", 0));
    if (!blip)
        return;
    RynLib* clip = GetLib(2);
    blip->Restamp();
    blip->SetType64(RynDataBlip::kFrameNumber, clipIndex);
    blip->SetTypeAudioBase(RynDataBlip::kAudioFormat, m_deviceAudio);
    m_clipSound.Restamp();
    m_clipSound.SetType64(RynDataBlip::kFrameNumber, clipIndex);
    // The still the viewer shows right after Open is silent; a frame that is
    // played always carries its own sound.
    const bool silentStill = m_firstRead.exchange(false) && single;
    int result = kRynNotSupported;
    if (!silentStill && m_audioOn && clip)
        result = clip->Read(&m_clipSound);
    if (result != 0) {
        RynDataMedia media;
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, m_timeBase);
        media.SetTypeAudioBase(RynDataMedia::kAudioFormat, m_deviceAudio);
        RynDataWave silence;
        silence.SetType64(RynDataWave::kWaveform, RynDataWave::kSilence);
        m_clipSound.Restamp();
        m_clipSound.SetType64(RynDataBlip::kFrameNumber, clipIndex);
        m_audioPattern.Set(&media);
        m_audioPattern.Set(&silence);
        m_audioPattern.Read(&m_clipSound);
    }
    m_audioConv.Do(&m_clipSound, blip);
    blip->SetType64(RynDataBlip::kFrameNumber, clipIndex);
}

int EnginePlayback::readFrameAt(RynDataFrame* frame, int64_t clipIndex, bool single)
{
    RynLib* clip = GetLib(2);
    RynDataVideoImage* image = ImageOf(frame);
    if (!GetLib(1) || !clip || !image)
        return kRynMissing;
    image->Restamp();
    image->SetType64(RynDataVideoImage::kFrameNumber, clipIndex);
    // Only a picture the clip has can be unreadable: before its first frame,
    // after its last (a go-to may reach media out), or in a clip without
    // pictures (the player's still before a clip is loaded) there is nothing
    // to read, and the black shown there is no loss.
    const bool inClip = m_fourcc != 0 && clipIndex >= 0 && clipIndex < m_clipFrames;
    int result = 0;
    if (m_videoOn) {
        result = inClip ? clip->Read(image) : 3;
        if (result == 0 && !canShow(static_cast<uint32_t>(image->Get64(RynDataVideoImage::kPixelFormat))))
            result = 14;
    }
    if (result != 0 && inClip) {
        // Shown black, and counted and logged so the user can be told. A
        // frame read again right after itself is the picture already on the
        // screen (play's first frame after its still, the still left when
        // play ends, a slow play's repeat): counted once.
        if (clipIndex != m_lastUnreadable) {
            const int64_t n = ++m_unreadable;
            Log("EnginePlayback: frame %lld could not be read (%d); %lld so far\n",
                static_cast<long long>(clipIndex), result, static_cast<long long>(n));
        }
        m_lastUnreadable = clipIndex;
    } else {
        m_lastUnreadable = -1;
    }
    if (!m_videoOn || result != 0) {
        if (readBlackPicture(image, clipIndex) != 0)
            return kRynMissing;
    }
    readSound(frame, clipIndex, single);
    if (m_captionsOut) {
        if (RynData* anc = frame->FindItem("RynDataAncillary", 0)) {
            anc->Restamp();
            anc->SetType64(RynDataAncillary::kValue2, clipIndex);
            clip->Read(anc);
        }
    }
    return 0;
}

bool EnginePlayback::warmPoolFrame()
{
    // A picture buffer gets its pages on first use, which for a 2160p frame
    // costs several milliseconds: at the start of play the pool would fill
    // slower than the board empties it. While nothing is asked of it, the
    // read thread gives every empty pool frame its memory beforehand.
    const int64_t bytes = m_warmBytes.load();
    if (bytes <= 0)
        return false;
    const unsigned reads = m_readRing.count(), total = reads + m_outputRing.count();
    while (m_warmCursor < total) {
        const unsigned i = m_warmCursor++;
        FrameRing& ring = i < reads ? m_readRing : m_outputRing;
        RynDataFrame* f = ring.acquireEmptyAt(i < reads ? i : i - reads, 1);
        if (!f)
            continue;   // in use: its buffer is in use too
        bool warmed = false;
        RynDataVideoImage* picture = ImageOf(f);
        if (picture && picture->Get64(RynDataVideoImage::kPixelCapacity) < bytes) {
            const int64_t used = picture->Get64(RynDataVideoImage::kPixelBytes);
            if (picture->SetType64(RynDataVideoImage::kPixelBytes, bytes) == 0) {
                if (auto* p = reinterpret_cast<uint8_t*>(
                        static_cast<uintptr_t>(picture->Get64(RynDataVideoImage::kBufferAddress)))) {
                    std::memset(p, 0, static_cast<size_t>(bytes));
                    warmed = true;
                }
            }
            picture->SetType64(RynDataVideoImage::kPixelBytes, used);
        }
        ring.release(f, 1, 0, false);
        if (warmed)
            return true;
    }
    return false;
}

void EnginePlayback::readLoop()
{
    nameThread("zav-pb-read");
    // Must keep ahead of the board on average however busy the machine is,
    // as the capture's write thread must keep up with it; below the
    // transfer thread.
    ZAVRealtime::LogOnce("Playout read thread", ZAVRealtime::RequestForCurrentThread(70));
    bool single = true;
    // Play starts with the frame at the play position (the one the still
    // showed), so that it goes out in its turn with its sound; the clock
    // gives the frames after it.
    bool firstPlayed = false;
    int64_t local = -1;
    while (m_state != kPipelineClosed) {
        bool didRead = false;
        if (m_state != kPipelineRunning) {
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
            if (kind != kNoCommand)
                m_commandSequence = m_sequence;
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
                firstPlayed = true;
                if (m_currentPosition < 0)
                    m_currentPosition = m_mediaIn;
                m_playPosition = static_cast<double>(m_currentPosition);
                local = m_currentPosition;
            }
        }
        // Each command walks the pool again: buffers move between frames.
        if (kind != kNoCommand) {
            m_warmCursor = 0;
            m_poolWarm = false;
        }
        if (kind == kNoCommand && single) {
            if (!warmPoolFrame()) {
                m_poolWarm = m_warmBytes.load() > 0;
                m_readEvent.WaitForSignal(10);
            }
            continue;
        }
        RynDataFrame* frame = m_readRing.acquireFree(1, single);
        if (frame) {
            int64_t position = single || firstPlayed ? local : nextPlayPosition();
            firstPlayed = false;
            if (position < 0) {
                m_readRing.release(frame, 1, 1, false);
                single = true;
            } else if (readFrameAt(frame, position - m_mediaIn, single) != 0) {
                m_readRing.release(frame, 1, 1, false);
            } else {
                // The buffer's whole capacity: a frame read straight from
                // the disk spans the sectors around its picture.
                if (RynDataVideoImage* image = ImageOf(frame))
                    if (image->Get64(RynDataVideoImage::kPixelCapacity) > m_warmBytes.load())
                        m_warmBytes = std::max(image->Get64(RynDataVideoImage::kPixelCapacity), m_deviceFrameBytes);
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

int EnginePlayback::ModifyFrame(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2)
{
    RynDataVideoImage* image = ImageOf(frame);
    if (!image)
        return kRynNotSupported;
    image->SetType64(RynDataVideoImage::kProcessingLevel, m_modifyCount.load());
    uint32_t fourcc = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kPixelFormat));
    if (!RynFourcc(fourcc).IsVideo()) {
        RynLib* pack = GetLib(7);
        RynDataVideoImage* decoded = ImageOf(scratch1);
        if (!pack || !decoded)
            return kRynNotSupported;
        decoded->Restamp();
        decoded->SetType64(RynDataVideoImage::kPixelFormat, PlaybackFormats::DecodeTarget(fourcc, m_deviceFourcc));
        decoded->SetType64(RynDataVideoImage::kWidth, image->Get64(RynDataVideoImage::kWidth));
        decoded->SetType64(RynDataVideoImage::kHeight, image->Get64(RynDataVideoImage::kHeight));
        const int result = pack->Do(image, decoded);
        if (result != kRynOk && result != kRynUnchanged)
            return result;
        decoded->CopyKeyFrom(image, RynDataVideoImage::kFrameNumber);
        decoded->CopyKeyFrom(image, RynDataVideoImage::kTimeCode);
        decoded->CopyKeyFrom(image, RynDataVideoImage::kProcessingLevel);
        if (!decoded->Get64(RynDataVideoImage::kFrameRate))
            decoded->CopyKeyFrom(image, RynDataVideoImage::kFrameRate);
        // The decoded picture becomes the frame's own.
        frame->SwapItemsOfType(scratch1, "RynDataVideoImage");
        image = decoded;
        fourcc = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kPixelFormat));
    }
    if (fourcc == RynFourcc::Code("C10h") || fourcc == RynFourcc::Code("C10s")) {
        // Four quarter pictures side by side in pairs of rows: one of them.
        image->SetType64(RynDataVideoImage::kWidth, image->Get64(RynDataVideoImage::kWidth) / 2);
        image->SetType64(RynDataVideoImage::kHeight, image->Get64(RynDataVideoImage::kHeight) / 2);
        image->SetType64(RynDataVideoImage::kRowBytes, image->Get64(RynDataVideoImage::kRowBytes) * 2);
    }
    if (!RowsFit(image))
        return kRynNoMemory;
    if (m_deviceFourcc == 0 || fourcc == m_deviceFourcc)
        return kRynUnchanged;
    RynDataVideoImage* converted = ImageOf(scratch2);
    if (!converted)
        return kRynNotSupported;
    converted->Restamp();
    converted->SetType64(RynDataVideoImage::kPixelFormat, m_deviceFourcc);
    const int result = m_convert.Do(image, converted);
    if (result != 0)
        return result;
    converted->CopyKeyFrom(image, RynDataVideoImage::kProcessingLevel);
    frame->SwapItemsOfType(scratch2, "RynDataVideoImage");
    return 0;
}

void EnginePlayback::modifyLoop(int number)
{
    nameThread("zav-pb-modify");
    // Two scratch slots of its own for the thread's life.
    RynDataFrame* scratch1 = m_scratchRing.frameAt(2 * static_cast<unsigned>(number));
    RynDataFrame* scratch2 = m_scratchRing.frameAt(2 * static_cast<unsigned>(number) + 1);
    while (m_state != kPipelineClosed) {
        bool finished = false;
        if (m_state == kPipelineRunning && number < m_modifyCount) {
            RynDataFrame* in = nullptr;
            RynDataFrame* out = nullptr;
            {
                ZAVAutoLock m(&m_modifyLock);
                if (m_state != kPipelineClosed) {
                    in = m_readRing.takeOldest(1);
                    if (in) {
                        // A frame read for a seek or stop replaces any; while
                        // playing, a frame that waits only for its preview
                        // makes room: the preview never holds the board back.
                        out = in->GetValue5() != 0 ? m_outputRing.acquireFree(3, true)
                                                   : m_outputRing.acquireFreeOrSpare(3, 2);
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
                if (result != kRynOk && result != kRynUnchanged) {
                    m_readRing.release(in, 1, 1, false);
                    m_outputRing.release(out, 3, 3, false);
                } else {
                    out->Swap(in);
                    feedCaptions(out);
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
}

void EnginePlayback::endBoardPreRoll()
{
    if (m_poolPreRoll > 0) {
        m_poolWaitTicks = 0;
        m_poolWaiting = true;
    } else {
        deviceCommand(RynDataControl::kResumeRing);
    }
}

void EnginePlayback::waitForPool()
{
    // Counted in ticks of the board's clock, not in real time: the output's
    // frames are what the margin is for, and a board on a stepped clock (a
    // test's) gets the same start as one on its own clock. A wait that ends
    // without a tick (none within the card's timeout) counts as one, so the
    // output still runs when the clock stands still.
    if (int64_t(m_outputRing.readyCount(1)) < m_poolPreRoll && m_poolWaitTicks < m_poolWaitTickCap) {
        deviceCommand(RynDataControl::kWaitVertical);
        ++m_poolWaitTicks;
        return;
    }
    // Not when play was stopped or started anew meanwhile; marked as a
    // transfer, so that a hold either waits for the resume or comes first.
    m_transferring = true;
    if (m_state == kPipelineRunning && m_poolWaiting.exchange(false))
        deviceCommand(RynDataControl::kResumeRing);
    endTransfer();
}

void EnginePlayback::endTransfer()
{
    m_transferring = false;
    if (m_screenAwaitsTransfer.exchange(false))
        m_screenEvent.Signal();
}

void EnginePlayback::transferLoop()
{
    nameThread("zav-pb-xfer");
    // Hands frames to the board and does nothing else.
    ZAVRealtime::LogOnce("Playout transfer thread", ZAVRealtime::RequestForCurrentThread(80));
    RynLib* dev = GetLib(1);
    while (m_state != kPipelineClosed) {
        bool handed = false;
        if (m_state == kPipelineRunning && m_poolWaiting) {
            waitForPool();
            continue;
        }
        if (m_state == kPipelineRunning) {
            if (RynDataFrame* f = m_outputRing.takeOldest(1)) {
                const bool single = f->GetValue5() != 0;
                RynDataDevice d;
                dev->Query(&d);
                const int64_t queued = d.Get64(RynDataDevice::kFramesWaiting),
                              size = d.Get64(RynDataDevice::kRingFrames);
                const bool room = single ? queued < 2 : queued < size - 1;
                if (!room) {
                    m_outputRing.release(f, 1, 1, true);
                    // A ring full of frames needs no more pre-roll (frames
                    // left in it from before play count as well).
                    if (!single && m_preRollCount.exchange(0) > 0)
                        endBoardPreRoll();
                    else
                        deviceCommand(RynDataControl::kWaitVertical);
                    continue;
                }
                // Marked before the state is checked again, so a hold either
                // sees this transfer or stops it before it starts.
                m_transferring = true;
                if (m_state != kPipelineRunning) {
                    endTransfer();
                    m_outputRing.release(f, 1, 1, true);
                    continue;
                }
                const int result = dev->Write(f);
                endTransfer();
                if (result != 0) {
                    m_outputRing.release(f, 1, 1, true);
                    m_transferEvent.WaitForSignal(10);
                    continue;
                }
                // The GUI thread may preview it from now on. Not before the
                // write: the framework's getters note their last answer in
                // the record, so even a reader would race with the device.
                m_outputRing.markReady(f, 2);
                m_guiEvent.Signal();
                if (m_preRollCount > 0 && !single && --m_preRollCount == 0)
                    endBoardPreRoll();
                // The board's count stands still while it waits for the
                // pre-roll, so the first frame's count is the base.
                updateDroppedFrames();
                m_outputRing.release(f, 1, 1, false);
                // The modify threads take a frame that waits only for its
                // preview when the pool has no other: woken together with
                // the GUI thread they took it first for up to half the
                // frames. With the device's ring full after this frame none
                // is wanted for a frame's time, and the GUI thread wakes them
                // once it has taken the picture (they look again within
                // 10 ms regardless: the preview still gives way).
                const bool ringFull = !single && queued + 1 >= size - 1;
                if (!ringFull || !m_previewOn.load() || !GetLib(6))
                    signalModify();
                handed = true;
            }
        }
        if (!handed)
            m_transferEvent.WaitForSignal(10);
    }
}
