// The capture engine's frame steps: reading from the device, the preview,
// fitting a picture into the file's raster, converting it for the writer,
// encoding, the sound in the file's format, the codec setup, and writing.
#include "ingestdesk/engines/EngineCapture.h"

#include "ingestdesk/engines/PreviewCanvas.h"

#include "base/common/ZAVPixelFormat.h"
#include "base/system/ZAVAutoLock.h"
#include "captions/CVRDCaptionDecoder608.h"
#include "ingestdesk/engines/PlaybackFormats.h"
#include "ingestdesk/engines/PreviewCanvas.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynDataWindow.h"
#include "media/devices/RynDevice.h"
#include "media/processing/RynAudioConv.h"
#include "media/processing/image/RynDataScale.h"
#include "media/processing/image/RynImageConv.h"
#include "media/processing/image/PreviewScaler.h"
#include "media/processing/image/RynImageScale.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t kBgra = RynFourcc::Code("BGRA");

RynDataVideoImage* Picture(RynDataFrame* f, unsigned n = 0)
{
    return f ? static_cast<RynDataVideoImage*>(f->FindItem("RynDataVideoImage", n)) : nullptr;
}

RynDataBlip* Sound(RynDataFrame* f)
{
    return f ? static_cast<RynDataBlip*>(f->FindItem("RynDataBlip", 0)) : nullptr;
}

uint8_t* Pixels(RynData* image)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(image->Get64(RynDataVideoImage::kPixelAddress)));
}

bool PlainPixelFormat(uint32_t code)
{
    return code != 0 && RynFourcc(code).IsVideo();
}

// Every alpha byte of a 'BGRA' picture 0xFF; false when its rows do not fit.
bool MakeOpaque(RynDataVideoImage* image)
{
    uint8_t* p = Pixels(image);
    const int64_t w = image->Get64(RynDataVideoImage::kWidth), h = image->Get64(RynDataVideoImage::kHeight),
                  line = image->Get64(RynDataVideoImage::kRowBytes);
    if (!p || w <= 0 || h <= 0 || line < w * 4 || RynDataVideoImage::BytesFromAddress(image) < line * h)
        return false;
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            p[y * line + 4 * x + 3] = 0xFF;
    return true;
}

uint32_t Canonical(uint32_t code)
{
    return RynFourcc(code).GetCanonical();
}

// A picture whose rows fit its memory: width and height set, rows at least
// as long as the pixels need and the memory at least rows x row bytes.
bool GeometryValid(RynDataVideoImage* p)
{
    if (!p)
        return false;
    const int64_t w = p->Get64(RynDataVideoImage::kWidth), h = p->Get64(RynDataVideoImage::kHeight),
                  rowBytes = p->Get64(RynDataVideoImage::kRowBytes), used = p->Get64(RynDataVideoImage::kPixelBytes);
    if (w <= 0 || h <= 0 || rowBytes <= 0 || Pixels(p) == nullptr)
        return false;
    const RynFourcc format(p->GetUInt(RynDataVideoImage::kPixelFormat));
    if (format.IsKnown() && format.GetLineBytes(static_cast<unsigned>(w)) > static_cast<uint64_t>(rowBytes))
        return false;
    return used >= rowBytes * h;
}

// The keys that say which frame a picture is and when it was taken travel
// with it through every step, whatever the module filled in.
void CarryFrameKeys(RynDataVideoImage* from, RynDataVideoImage* to)
{
    static const int kKeys[] = {6, 12, 18, 20, 25};
    for (int key : kKeys)
        to->SetType64(key, from->Get64(key));
    ZAVTimeBase rate;
    if (from->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &rate) == 0)
        to->SetTypeTimeBase(RynDataVideoImage::kFrameRate, rate);
}

}  // namespace

int EngineCapture::SendDeviceCommand()
{
    return deviceCommand(RynDataControl::kWaitVertical);
}

int EngineCapture::ReadDeviceFrame(RynDataFrame* frame)
{
    RynDevice* dev = device();
    if (!dev)
        return kRynMissing;
    // Lock order: device lock, then the parameters or status lock.
    ZAVAutoLock hold(&m_deviceLock);
    const int result = dev->Read(frame);
    if (result != kRynOk && result != kRynNotReady && result != kRynInputChanged)
        noteFailedRead(dev, result);
    else
        m_failingSince = -1;
    if (result == kRynInputChanged) {
        const int input = dev->GetInputVideoFormat();
        if (capturing()) {
            // Another format, or no signal at all: the capture stops and
            // says which. Its frames end before this one.
            RynData* picture = frame->FindItem("RynDataVideoImage", 0);
            {
                ZAVAutoLock params(&m_paramLock);
                if (picture && m_params.target && m_params.changeClock < 0)
                    m_params.changeClock = picture->Get64(RynDataVideoImage::kCaptureTime);
            }
            setStatus(kStatusSignalLost, input == 0 ? 1 : 0);
            setStatus(RynDataFrameworkStatus::kFormatChanged, 1);
            return kRynNotReady;
        }
        // Between captures the engine follows the input: its new format, or
        // without a signal the card's own. A new raster needs a new ring.
        const int current = dev->GetVideoFormat();
        const int follow = input > 0 && dev->CanDoVideoFormat(input) ? input : current;
        dev->SetVideoFormat(follow);
        dev->SetCaptionsEnabled(m_captionsOutput);
        dev->ConfigureChannel(follow != current ? 1 : 0);
        deviceCommand(RynDataControl::kPlay);
        m_framesPerSecond = std::llround(ZAVVideoFormat(dev->GetVideoFormat()).GetFrameRate());
        return kRynInputChanged;
    }
    if (result != 0)
        return result;
    frame->SetValue4(m_sequence++);
    // Numbered in the pool in the same step: a stop that parts the frames
    // read so far from later ones waits for this one too, even while the
    // DMA thread is held off the processor before handing it on.
    m_deviceRing.setSequence(frame, frame->GetValue4());
    if (RynData* picture = frame->FindItem("RynDataVideoImage", 0))
        m_lastReadTime = picture->Get64(RynDataVideoImage::kCaptureTime);
    noteReadAfterStop(frame);
    return 0;
}

int EngineCapture::PreviewFrame(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2)
{
    RynLib* canvas = GetLib(6);
    if (!canvas)
        return 0;
    RynDataWindow window;
    canvas->Query(&window);
    const int32_t width = static_cast<int32_t>(window.Get64(RynDataWindow::kWidth));
    const int32_t height = static_cast<int32_t>(window.Get64(RynDataWindow::kHeight));
    const uint32_t fourcc = static_cast<uint32_t>(window.Get64(RynDataWindow::kValue6));
    m_previewOpaque = false;
    const int steps = BuildPreview(frame, scratch1, scratch2, fourcc, width, height);
    if (steps < 0)
        return kRynNotSupported;
    RynDataVideoImage* made = steps == 0 ? Picture(frame) : Picture(steps == 1 ? scratch1 : scratch2);
    RynDataFrame shown;
    shown.AddItem(made, 1);
    if (RynDataBlip* sound = Sound(frame))
        shown.AddItem(sound, 1);
    // A preview made in one pass into scratch 1 is opaque and ours: the
    // canvas keeps its memory (and gives back its own) instead of copying it.
    if (m_previewOpaque && steps == 1)
        if (auto* keeper = dynamic_cast<PreviewCanvas*>(canvas))
            return keeper->WriteKeeping(&shown);
    return canvas->Write(&shown);
}

int EngineCapture::MakePreviewImage(RynDataVideoImage* picture, int32_t width, int32_t height,
                                    RynDataVideoImage* target)
{
    target->SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    target->SetType64(RynDataVideoImage::kWidth, width);
    target->SetType64(RynDataVideoImage::kHeight, height);
    target->SetType64(RynDataVideoImage::kRowBytes, int64_t(width) * 4);
    target->SetType64(RynDataVideoImage::kPixelBytes, int64_t(width) * height * 4);
    // The scratch picture still holds an earlier preview: a canvas that draws
    // it anyway shows black, not a frozen old frame.
    if (uint8_t* pixels = Pixels(target))
        std::memset(pixels, 0, static_cast<size_t>(target->Get64(RynDataVideoImage::kPixelBytes)));
    static const int kKeys[] = {11, 7, 6, 12, 18, 20};
    for (int key : kKeys)
        target->SetType64(key, picture->Get64(key));
    ZAVTimeBase rate;
    if (picture->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &rate) == 0)
        target->SetTypeTimeBase(RynDataVideoImage::kFrameRate, rate);
    target->SetTypeRect(RynDataVideoImage::kPixelAspect, picture->GetRect(RynDataVideoImage::kPixelAspect));
    return 0;
}

int EngineCapture::BuildPreview(RynDataFrame* frame, RynDataFrame* scratch1, RynDataFrame* scratch2,
                                 uint32_t fourcc, int32_t width, int32_t height)
{
    RynDataVideoImage* picture = Picture(frame);
    if (!GeometryValid(picture) || width <= 0 || height <= 0)
        return -1;
    const int32_t w = static_cast<int32_t>(picture->Get64(RynDataVideoImage::kWidth)),
                  h = static_cast<int32_t>(picture->Get64(RynDataVideoImage::kHeight));
    const bool convert = Canonical(picture->GetUInt(RynDataVideoImage::kPixelFormat)) != Canonical(fourcc);
    int32_t displayWidth = ZAVPixelFormat::QueryFullRasterWidth(w, h);
    if (displayWidth <= 0)
        displayWidth = w;
    const bool scale = !(width == displayWidth && height == h);
    int32_t fitW = width, fitH = height;
    if (scale)
        PlaybackFormats::FitPreview(displayWidth, h, width, height, &fitW, &fitH);

    bool previewOn;
    {
        ZAVAutoLock hold(&m_paramLock);
        previewOn = m_request.Get64(RynDataFramework::kDesktopDisplay) != 0;
    }
    if (!previewOn) {
        MakePreviewImage(picture, fitW, fitH, Picture(scratch1));
        return 1;
    }

    auto* anc = static_cast<RynDataAncillary*>(frame->FindItem("RynDataAncillary", 0));
    const bool captions = m_captionsPreview && anc && anc->Get64(RynDataAncillary::kHasData) != 0;
    // Drawn at the picture's own size and pitch, so it stays inside it.
    auto burn = [this](RynDataVideoImage* into) {
        if (!GeometryValid(into))
            return;
        ZAVAutoLock hold(&m_decoderLock);
        m_decoder->BurnCaptions(Pixels(into), static_cast<uint32_t>(into->Get64(RynDataVideoImage::kWidth)),
                                static_cast<uint32_t>(into->Get64(RynDataVideoImage::kHeight)), 2,
                                static_cast<uint32_t>(into->Get64(RynDataVideoImage::kRowBytes)));
    };

    // At another size, the preview is made at the canvas's size in one pass
    // from the rows it needs (into the scratch picture, never into the
    // captured one, which also goes to the file), captions drawn into it
    // where they fit.
    if (scale && Canonical(fourcc) == kBgra &&
        PreviewScaler::Handles(picture->GetUInt(RynDataVideoImage::kPixelFormat)) &&
        (!captions || PlaybackFormats::CaptionsFit(fitW, fitH))) {
        RynDataVideoImage* preview = Picture(scratch1);
        preview->SetType64(RynDataVideoImage::kWidth, fitW);
        preview->SetType64(RynDataVideoImage::kHeight, fitH);
        if (m_previewScaler->Scale(picture, preview) == 0) {
            m_previewOpaque = true;
            if (captions) {
                burn(preview);
                // The caption cells' backgrounds are see-through: opaque as
                // the canvas would make them copying the picture.
                m_previewOpaque = MakeOpaque(preview);
            }
            return 1;
        }
    }

    RynDataFrame* scratch[2] = {scratch1, scratch2};
    int steps = 0;
    RynDataVideoImage* current = picture;
    auto intoNext = [&](bool resize) -> bool {
        if (steps >= 2)
            return false;
        RynDataVideoImage* next = Picture(scratch[steps]);
        next->SetType64(RynDataVideoImage::kPixelFormat, fourcc);
        int result;
        if (resize) {
            next->SetType64(RynDataVideoImage::kWidth, fitW);
            next->SetType64(RynDataVideoImage::kHeight, fitH);
            RynDataScale request;
            request.SetType64(RynDataScale::kKeepFieldMode, 1);
            request.SetType64(RynDataScale::kKeepBottomUp, 1);
            request.SetType64(RynDataScale::kSingleField, 1);
            m_previewScale->Set(&request);
            result = m_previewScale->Do(current, next);
        } else {
            result = m_conv->Do(current, next);
        }
        if (result != 0)
            return false;
        current = next;
        ++steps;
        return true;
    };
    if (convert && !intoNext(false))
        return -1;

    if (captions && current->GetUInt(RynDataVideoImage::kPixelFormat) == kBgra) {
        // The captured picture is also written to the file: captions go into
        // the preview's own copy, never into it.
        if (current != picture || intoNext(false))
            burn(current);
    }
    if (scale &&
        !(current->Get64(RynDataVideoImage::kWidth) == fitW && current->Get64(RynDataVideoImage::kHeight) == fitH)) {
        if (steps >= 2 || !intoNext(true))
            return steps >= 2 ? steps : -1;
    }
    return steps;
}

int EngineCapture::FitPicture(RynDataMedia* target, RynDataFrame* frame, RynDataFrame* scratch1)
{
    const int64_t W = target->Get64(RynDataMedia::kWidth), H = target->Get64(RynDataMedia::kHeight),
                  F = target->Get64(RynDataMedia::kFieldMode);
    RynDataVideoImage* picture = Picture(frame);
    const int64_t w = picture->Get64(RynDataVideoImage::kWidth), h = picture->Get64(RynDataVideoImage::kHeight),
                  f = picture->Get64(RynDataVideoImage::kFieldMode);
    if (W <= 0 || H <= 0)
        return kRynNoMemory;
    if (W == w && H == h && (F == f || F == 0 || f == 0))
        return kRynUnchanged;
    RynDataScale request;
    request.SetType64(RynDataScale::kKeepFieldMode, 1);
    request.SetType64(RynDataScale::kKeepBottomUp, 1);
    request.SetType64(RynDataScale::kUseSourceRect, 0);
    request.SetType64(RynDataScale::kUseTargetRect, 1);
    const int64_t x = (W - w) / 2, y = (H - h) / 2;
    request.SetTypeRect(RynDataScale::kTargetRect, RynRect(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                           static_cast<int32_t>(w + x), static_cast<int32_t>(h + y)));
    m_fitScale->Set(&request);
    RynDataVideoImage* fitted = Picture(scratch1);
    fitted->SetType64(RynDataVideoImage::kPixelFormat, picture->GetUInt(RynDataVideoImage::kPixelFormat));
    fitted->SetType64(RynDataVideoImage::kWidth, W);
    fitted->SetType64(RynDataVideoImage::kHeight, H);
    fitted->SetType64(RynDataVideoImage::kFieldMode, F);
    const int result = m_fitScale->Do(picture, fitted);
    if (result == 0)
        CarryFrameKeys(picture, fitted);
    return result;
}

int EngineCapture::ConvertVideoForWriter(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* current,
                                         RynDataFrame* scratch2)
{
    uint32_t wanted = target->GetUInt(RynDataMedia::kVideoCode);
    if (!PlainPixelFormat(wanted))
        wanted = codec->GetUInt(RynDataMedia::kVideoCode);
    RynDataVideoImage* picture = Picture(current);
    if (wanted == picture->GetUInt(RynDataVideoImage::kPixelFormat))
        return kRynUnchanged;
    RynDataVideoImage* converted = Picture(scratch2);
    converted->SetType64(RynDataVideoImage::kPixelFormat, wanted);
    const int result = m_conv->Do(picture, converted);
    if (result == 0)
        CarryFrameKeys(picture, converted);
    return result;
}

int EngineCapture::ConvertVideo(RynDataMedia* target, RynDataFrame* current, RynDataFrame* scratch3)
{
    const uint32_t wanted = target->GetUInt(RynDataMedia::kVideoCode);
    if (PlainPixelFormat(wanted))
        return kRynUnchanged;
    RynLib* pack = GetLib(7);
    if (!pack)
        return kRynNotSupported;
    RynDataVideoImage* picture = Picture(current);
    RynDataVideoImage* encoded = Picture(scratch3);
    const uint32_t profile = target->GetUInt(RynDataMedia::kProfileCode);
    encoded->SetType64(RynDataVideoImage::kPixelFormat, profile != 0 ? profile : wanted);
    const int result = pack->Do(picture, encoded);
    if (result == 0)
        CarryFrameKeys(picture, encoded);
    return result;
}

int EngineCapture::ModifyPicture(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* frame,
                                 RynDataFrame* scratch1, RynDataFrame* scratch2, RynDataFrame* scratch3, int* which)
{
    *which = 0;
    RynDataFrame* current = frame;
    int result = FitPicture(target, frame, scratch1);
    if (result == kRynOk) {
        *which = 1;
        current = scratch1;
        result = kRynUnchanged;
    }
    if (result == kRynUnchanged) {
        result = ConvertVideoForWriter(target, codec, current, scratch2);
        if (result == kRynOk) {
            *which = 2;
            current = scratch2;
        }
        if (result == kRynOk || result == kRynUnchanged) {
            Picture(current)->SetType64(RynDataVideoImage::kProcessingLevel, m_key24.load());
            result = ConvertVideo(target, current, scratch3);
            if (result == kRynOk)
                *which = 3;
            else if (result == kRynUnchanged)
                result = kRynOk;
        }
    }
    return result;
}

int EngineCapture::ModifySecondPicture(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* frame,
                                       RynDataFrame* const scratch[3], int which)
{
    RynDataVideoImage* first = Picture(frame);
    RynDataVideoImage* second = Picture(frame, 1);
    // Both pictures take the same steps into the same frame, so a second
    // picture of another raster or format than the first is a bad frame.
    if (!GeometryValid(second) || second->Get64(RynDataVideoImage::kWidth) != first->Get64(RynDataVideoImage::kWidth) ||
        second->Get64(RynDataVideoImage::kHeight) != first->Get64(RynDataVideoImage::kHeight) ||
        second->Get64(RynDataVideoImage::kFieldMode) != first->Get64(RynDataVideoImage::kFieldMode) ||
        second->GetUInt(RynDataVideoImage::kPixelFormat) != first->GetUInt(RynDataVideoImage::kPixelFormat))
        return kRynNoMemory;
    // The steps work on a frame's first picture: each gets a frame that
    // lends it the second picture of the frame or of a scratch frame.
    RynDataFrame views[4];
    views[0].AddItem(second, 1);
    for (int k = 0; k < 3; ++k) {
        while (scratch[k]->CountItems("RynDataVideoImage") < 2)
            scratch[k]->AddItem(new RynDataVideoImage, 0);
        views[k + 1].AddItem(Picture(scratch[k], 1), 1);
    }
    int secondWhich = 0;
    const int result = ModifyPicture(target, codec, &views[0], &views[1], &views[2], &views[3], &secondWhich);
    if (result != 0)
        return result;
    return secondWhich == which ? 0 : 4;
}

int EngineCapture::ModifyFrame(RynDataMedia* target, RynDataMedia* codec, RynDataFrame* frame,
                               RynDataFrame* scratch1, RynDataFrame* scratch2, RynDataFrame* scratch3, int* which)
{
    *which = 0;
    if (!capturing())
        return kRynUnchanged;
    // Pictures come from a device module we do not control: one whose rows
    // do not fit its memory is dropped, never read past its end.
    if (!GeometryValid(Picture(frame)))
        return kRynNoMemory;
    RynDataFrame* const scratch[3] = {scratch1, scratch2, scratch3};
    int result = ModifyPicture(target, codec, frame, scratch1, scratch2, scratch3, which);
    RynDataFrame* current = *which == 0 ? frame : scratch[*which - 1];
    // A two-picture frame: the second picture is fitted, converted and
    // encoded like the first, into the same frame.
    const unsigned pictures = frame->CountItems("RynDataVideoImage");
    if (result == 0 && pictures >= 2)
        result = ModifySecondPicture(target, codec, frame, scratch, *which);
    // The frame handed on carries as many pictures as the device gave: a
    // scratch frame may still hold a second one from an earlier frame.
    if (current != frame) {
        while (current->CountItems("RynDataVideoImage") > std::max(pictures, 1u))
            current->RemoveItem("RynDataVideoImage");
    }
    current->SetValue4(frame->GetValue4());

    RynDataBlip* sound = Sound(frame);
    if (device() && sound) {
        ZAVAudioBase fileFormat;
        target->QueryTypeAudioBase(RynDataMedia::kAudioFormat, &fileFormat);
        ZAVAudioBase deviceFormat;
        sound->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &deviceFormat);
        if (fileFormat.GetSampleRate() != deviceFormat.GetSampleRate())
            fileFormat.SetSampleRate(deviceFormat.GetSampleRate());
        RynDataBlip converted;
        converted.SetTypeAudioBase(RynDataBlip::kAudioFormat, fileFormat);
        const int audio = m_audioConv->Do(sound, &converted);
        if (audio != 0 && fileFormat.GetChannels() > 0 && result == 0)
            result = audio;
        RynDataBlip* into = current == frame ? sound : Sound(current);
        if (audio == 0 && into) {
            const int64_t bytes = converted.Get64(RynDataBlip::kSampleBytes);
            // The block grows first: converted sound may be larger than the
            // device's (more bytes per sample or channels).
            if (into->SetType64(RynDataBlip::kSampleBytes, bytes) == 0 &&
                into->Get64(RynDataBlip::kSampleBytes) == bytes) {
                if (bytes > 0)
                    std::memcpy(
                        reinterpret_cast<void*>(static_cast<uintptr_t>(into->Get64(RynDataBlip::kSampleAddress))),
                        reinterpret_cast<const void*>(
                            static_cast<uintptr_t>(converted.Get64(RynDataBlip::kSampleAddress))),
                        static_cast<size_t>(bytes));
                into->CopyKeyFrom(sound, RynDataBlip::kFrameNumber);
                into->CopyKeyFrom(sound, RynDataBlip::kFrameRate);
            } else if (result == 0 && fileFormat.GetChannels() > 0) {
                result = kRynNoMemory;
            }
        }
        if (into)
            into->SetTypeAudioBase(RynDataBlip::kAudioFormat, fileFormat);
    }
    if (current != frame)
        current->SwapItemsOfType(frame, "RynDataAncillary");
    return result;
}

bool EngineCapture::ConfigureCodec(RynDataDevice* deviceRecord, RynDataMedia* target, RynDataMedia* codec)
{
    const ZAVPixelFormat::Row* row =
        ZAVPixelFormat::FindRow(static_cast<int32_t>(deviceRecord->Get64(RynDataDevice::kPixelFormat)));
    const uint32_t deviceFourcc = row ? row->fourcc : 0;
    const uint32_t wanted = target->GetUInt(RynDataMedia::kVideoCode);
    const int64_t width = target->Get64(RynDataMedia::kWidth), height = target->Get64(RynDataMedia::kHeight);
    if (PlainPixelFormat(wanted)) {
        codec->SetType64(RynDataMedia::kWidth, width);
        codec->SetType64(RynDataMedia::kHeight, height);
        const uint32_t canonical = Canonical(wanted);
        codec->SetType64(RynDataMedia::kVideoCode, canonical);
        target->SetType64(RynDataMedia::kVideoCode, canonical);
        return true;
    }
    RynLib* pack = GetLib(7);
    if (!pack)
        return false;
    RynDataCodecFeatures features;
    if (pack->Query(&features) != 0)
        return false;
    const uint32_t sought =
        target->GetUInt(RynDataMedia::kProfileCode) != 0 ? target->GetUInt(RynDataMedia::kProfileCode) : wanted;
    const int64_t rows = features.Get64(RynDataCodecFeatures::kRows);
    int64_t chosen = -1, firstFit = -1;
    for (int64_t i = 0; i < rows; ++i) {
        int64_t in = 0, out = 0, ew = 0, eh = 0;
        features.QueryType64N(RynDataCodecFeatures::kInputCode, &in, static_cast<unsigned>(i));
        features.QueryType64N(RynDataCodecFeatures::kOutputCode, &out, static_cast<unsigned>(i));
        features.QueryType64N(RynDataCodecFeatures::kMaxWidth, &ew, static_cast<unsigned>(i));
        features.QueryType64N(RynDataCodecFeatures::kMaxHeight, &eh, static_cast<unsigned>(i));
        const bool fits = (ew == 0 || width == 0 || ew == width) && (eh == 0 || height == 0 || eh == height) &&
                          static_cast<uint32_t>(out) == sought;
        if (!fits)
            continue;
        if (firstFit < 0)
            firstFit = i;
        if (static_cast<uint32_t>(in) == deviceFourcc) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0)
        chosen = firstFit;
    if (chosen < 0)
        return false;
    auto entry = [&](int key) {
        int64_t v = 0;
        features.QueryType64N(key, &v, static_cast<unsigned>(chosen));
        return v;
    };
    int64_t codedW = entry(3), codedH = entry(4);
    const int64_t rasterW = entry(5), rasterH = entry(6);
    uint32_t input = static_cast<uint32_t>(entry(1));
    int num = 1, den = 1;
    bool aspect = false;
    if (codedW != 0 && rasterW != 0 && codedW != rasterW) {
        codec->SetTypeRect(RynDataMedia::kRaster,
                           RynRect(0, 0, static_cast<int32_t>(codedW), static_cast<int32_t>(codedH)));
        aspect = ZAVVideoFormat::GetPixelAspect(static_cast<int32_t>(codedW), static_cast<int32_t>(codedH), &num,
                                                &den, 0);
    }
    if (!aspect)
        num = den = 1;
    codec->SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, num, den));
    if (height == rasterH && codedW != 0) {
        const int32_t deviceWidth =
            ZAVVideoFormat(static_cast<int>(deviceRecord->Get64(RynDataDevice::kVideoFormat))).GetWidth();
        int32_t pixelFormat = 0, scaleType = 0;
        if (deviceWidth > 0 && codedW != deviceWidth &&
            ZAVPixelFormat::QueryScaleType(deviceWidth, static_cast<int32_t>(codedW), &pixelFormat, &scaleType))
            if (const ZAVPixelFormat::Row* scaled = ZAVPixelFormat::FindRow(pixelFormat))
                input = scaled->fourcc;
    }
    if (codedW == 0)
        codedW = width;
    if (codedH == 0)
        codedH = height;
    codec->SetType64(RynDataMedia::kWidth, codedW);
    codec->SetType64(RynDataMedia::kHeight, codedH);
    codec->SetType64(RynDataMedia::kVideoCode, input);
    return true;
}

namespace {

// The tests' slow disk: ZAV_TEST_CAPTURE_WRITE_DELAY_MS holds every frame
// write that long.
std::chrono::milliseconds TestWriteDelay()
{
    static const long ms = [] {
        const char* v = std::getenv("ZAV_TEST_CAPTURE_WRITE_DELAY_MS");
        return v ? std::max(0L, std::strtol(v, nullptr, 10)) : 0L;
    }();
    return std::chrono::milliseconds(ms);
}

} // namespace

int EngineCapture::WriteFrame(RynDataFrame* frame)
{
    ZAVAutoLock writing(&m_targetLock);
    RynLib* clip;
    int64_t ancillaryNumber;
    {
        ZAVAutoLock hold(&m_paramLock);
        clip = m_params.target;
        ancillaryNumber = m_params.ancillaryCounter++;
    }
    if (!clip)
        return kRynNotSupported;
    if (TestWriteDelay().count() > 0)
        std::this_thread::sleep_for(TestWriteDelay());
    RynDataVideoImage* first = Picture(frame);
    if (first && first->Get64(RynDataVideoImage::kRateMultiplier) == 2) {
        const int64_t n = first->Get64(RynDataVideoImage::kFrameNumber);
        first->SetType64(RynDataVideoImage::kFrameNumber, 2 * n);
        if (RynDataVideoImage* second = Picture(frame, 1))
            second->SetType64(RynDataVideoImage::kFrameNumber, 2 * n + 1);
    }
    // Side caption files are timed by the movie's time code: the frame's own.
    if (RynData* anc = frame->FindItem("RynDataAncillary", 0))
        anc->SetType64(RynDataAncillary::kValue2, first ? first->Get64(RynDataVideoImage::kTimeCode) : ancillaryNumber);
    // Item by item: the first failure is the frame's result, where the
    // base's frame write would answer only the last item's.
    for (unsigned i = 0; i < frame->GetCount(); ++i) {
        RynData* item = frame->GetItem(i);
        if (!item)
            continue;
        const int result = clip->Write(item);
        if (result != 0)
            return result;
    }
    return 0;
}
