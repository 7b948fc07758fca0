// Frame and serial-byte transfer of the card device module: one frame
// container per call through the card's frame ring (images, audio, captions
// as ancillary data, RP188 time code), and the bytes of the RS-422 port
// through registers 70-72. No frame data is copied here: the driver moves
// it between the caller's buffers and the ring.
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/devices/RynDevice2Vrd.h"

#include "base/common/ZAVPixelFormat.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDeviceVrdCommon.h"
#include "media/devices/ZAVPixelFormatVrd.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/include/VRDRingflowTransferMsg.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDVideoFormats.h"

#include <cmath>
#include <cstring>

namespace {

// Read and Write sort an item by its name: pictures, blips and ancillary data go to TransferFrame
// inside a frame container, byte buffers go to the serial routines. A read first runs
// PrepareFrame, which writes the card's present raster, rate and buffer sizes into the items,
// while a write takes them as the caller filled them. TransferFrame checks the ring's state and
// level, makes one transfer per image and, on capture, writes time code, sizes and captions back
// into the items. The caption buffers m_anc1 and m_anc2 belong to the module and are used again
// from frame to frame.
constexpr uint32_t kAncOffer = 2048;

// The record is a plain byte array, so the word is copied out; reading it through a uint32_t
// pointer would break alignment and aliasing rules. The index counts 4-byte words: index 16 takes
// bytes 64 to 67, and 19 is the highest index an 80-byte record allows.
uint32_t Word(const uint8_t* record, int index)
{
    uint32_t v;
    std::memcpy(&v, record + 4 * index, 4);
    return v;
}

bool IsItem(RynData* d, const char* name) { return d && d->IsName(name); }

// A frame container that lends a single item for one call.
struct BorrowedFrame {
    RynDataFrame frame;
    // The 1 goes with an item the caller keeps; EnsureImageCount passes 0 for the images it
    // creates itself.
    explicit BorrowedFrame(RynData* item) { frame.AddItem(item, 1); }
};

}  // namespace

// ---- Read and Write ----------------------------------------------------------------------

int RynDevice2Vrd::Read(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataFrame")) {
        // Preparation has to come first: the capture branch of TransferFrame later multiplies the
        // row bytes and height that are set here.
        const int r = PrepareFrame(data);
        return r == 0 ? TransferFrame(data, false) : r;
    }
    if (data->IsName("RynDataVideoImage") || data->IsName("RynDataBlip") || data->IsName("RynDataAncillary")) {
        // If the caller lends only a blip or an ancillary item, PrepareFrame puts an image beside
        // it, because TransferFrame answers 11 for a frame without one. That extra image serves
        // this call only.
        BorrowedFrame borrowed(data);
        const int r = PrepareFrame(&borrowed.frame);
        return r == 0 ? TransferFrame(&borrowed.frame, false) : r;
    }
    if (data->IsName("RynDataBuffer"))
        return SerialReceive(data);
    return kRynNotSupported;
}

int RynDevice2Vrd::Write(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataControl"))
        return WriteControl(data);
    if (data->IsName("RynDataBuffer"))
        return SerialTransmit(data);
    if (data->IsName("RynDataVideoImage") || data->IsName("RynDataBlip") || data->IsName("RynDataAncillary")) {
        // No PrepareFrame on this path: it would overwrite the caller's own description of the
        // picture. The container must therefore already hold an image.
        BorrowedFrame borrowed(data);
        return TransferFrame(&borrowed.frame, true);
    }
    if (data->IsName("RynDataFrame"))
        return TransferFrame(data, true);
    return RynLib::Write(data);
}

// ---- Preparation -------------------------------------------------------------------------

void RynDevice2Vrd::EnsureImageCount(RynDataFrame* frame)
{
    const int pixel = GetPixelFormat();
    // Two images are wanted only for pixel formats 31 and 32 at a rate multiplier above 1. Format
    // 31 with multiplier 2 gives 2; format 31 with multiplier 1, or another format with multiplier
    // 2, gives 1.
    const unsigned wanted = ((pixel == 31 || pixel == 32) && GetRateMultiplier() > 1) ? 2 : 1;
    unsigned have = frame->CountItems("RynDataVideoImage");
    while (have < wanted) {
        frame->AddItem(new RynDataVideoImage(), 0);
        ++have;
    }
    // A container used again after the card left the two-image mode still holds the second image,
    // which would otherwise be transferred as well.
    while (have > wanted) {
        frame->RemoveItem("RynDataVideoImage");
        --have;
    }
}

int RynDevice2Vrd::PrepareFrame(RynData* frame)
{
    if (!m_card || !frame)
        return 3;
    // The images are settled before the items are counted, so even an empty RynDataFrame reaches
    // the loop below with one image to prepare.
    if (frame->IsName("RynDataFrame"))
        EnsureImageCount(static_cast<RynDataFrame*>(frame));
    const unsigned count = frame->GetCount();
    if (count == 0)
        return 3;
    VRDFrameBufferFormat cardFb = VRDFrameBufferFormat(26);
    m_card->GetFrameBufferFormat(0, cardFb);
    VRDVideoFormat cardFormat = VRDVideoFormat(0);
    m_card->GetVideoFormat(cardFormat, 0);
    const int pixel = ZAVPixelFormatVrd::PixelFormatId(int(cardFb));
    const int index = ZAVVideoFormatVrd::FrameworkIndex(int(cardFormat));
    const ZAVVideoFormat format(index);
    const VrdImageRaster raster = VrdRasterFor(format, pixel, int32_t(Setting(RynDataDevice::kRasterVariant)));
    uint32_t channels = 0;
    m_card->GetNumberAudioChannels(channels, 0);
    if (channels > 16)
        channels = 16;
    ZAVAudioBase audio = VrdAudioBase(channels);
    // The card's audio buffer holds the channels of one sample frame one
    // after another: converters must read it as interleaved.
    audio.SetInterleaved(1);
    for (int c = 0; c < 16; ++c) {
        audio.SetChannelEnabled(c, 1);
        audio.SetChannelPaired(c, 0);
    }
    // Formats 31 and 32 need exactly the raster, row bytes times height. For the others the
    // driver's aligned frame size is used, which also takes the VANC mode into account, so the
    // buffer can be larger than the visible picture.
    int64_t bufferBytes;
    if (pixel == 31 || pixel == 32)
        bufferBytes = raster.rowBytes * raster.height;
    else
        bufferBytes = GetAlignedFrameBytes(cardFormat, cardFb, m_vancMode != 0, false);
    bool prepared = false;
    for (unsigned i = 0; i < count; ++i) {
        RynData* item = frame->GetItem(i);
        if (IsItem(item, "RynDataVideoImage")) {
            // The frame number is read before Restamp and written back afterwards, so it survives
            // the renewal of the item.
            const int64_t number = item->Get64(RynDataVideoImage::kFrameNumber);
            item->Restamp();
            item->SetType64(RynDataVideoImage::kWidth, raster.width);
            item->SetType64(RynDataVideoImage::kHeight, raster.height);
            item->SetType64(RynDataVideoImage::kPixelFormat, int64_t(raster.fourcc.GetCode()));
            item->SetType64(RynDataVideoImage::kRowBytes, raster.rowBytes);
            item->SetType64(RynDataVideoImage::kFrameNumber, number);
            item->SetType64(RynDataVideoImage::kBottomUp, 0);
            item->SetTypeTimeBase(RynDataVideoImage::kFrameRate, raster.timeBase);
            item->SetType64(RynDataVideoImage::kRateMultiplier, GetRateMultiplier());
            item->SetType64(RynDataVideoImage::kPixelBytes, bufferBytes);
            item->SetType64(RynDataVideoImage::kFieldMode, format.GetFieldMode());
            item->SetTypeRect(RynDataVideoImage::kPixelAspect, raster.aspect);
            item->SetType64(RynDataVideoImage::kAncillaryLines, 0);
            prepared = true;
        } else if (IsItem(item, "RynDataBlip")) {
            PrepareVrdBlip(item, raster.timeBase, audio, channels);
            prepared = true;
        }
    }
    return prepared ? 0 : 3;
}

// ---- Transfer ----------------------------------------------------------------------------

int RynDevice2Vrd::TransferFrame(RynData* frame, bool toCard)
{
    if (!m_card || !frame)
        return 3;
    const int current = GetVideoFormat();
    // Compared before the index is limited to 0..77 below, so a format outside that range still
    // counts as different from the configured one. The result is used only after a successful
    // capture.
    const bool changed = current != int(Setting(RynDataDevice::kVideoFormat));
    const int index = (current < 0 || current > 77) ? 0 : current;
    const int pixel = GetPixelFormat();
    const bool raw = pixel == 31 || pixel == 32;
    const bool capture = !toCard;
    uint8_t status[80] = {};
    // Ring code 2 is asked for capture and 0 for playout. The call fills the raw 80-byte record
    // from which Word takes the state (word 1) and the level (word 16).
    if (!m_card->RingflowGetStatusCode(capture ? 2 : 0, status))
        return 7;
    const uint32_t state = Word(status, 1);
    if (state != 2 && state != 3 && state != 5)
        return 7;
    const uint32_t level = Word(status, 16);
    // Capture waits until at least two frames are in the ring; 13 tells the caller to try later,
    // and nothing has been moved yet.
    if (capture && level < 2)
        return 13;
    // One frame of the ring stays free. With a ring from 0 to 6, seven frames, the difference is
    // 6, so a write is refused once 6 frames are waiting. The signed 64-bit arithmetic keeps the
    // subtraction from wrapping.
    if (!capture && int64_t(level) >= int64_t(m_ringEnd) - int64_t(m_ringStart))
        return 13;
    const int64_t flags = Setting(RynDataDevice::kTransfer);
    const unsigned count = frame->GetCount();
    if (count == 0)
        return 11;
    RynData* images[3] = {};
    unsigned imageCount = 0;
    RynData* blip = nullptr;
    RynDataAncillary* anc = nullptr;
    for (unsigned i = 0; i < count; ++i) {
        RynData* item = frame->GetItem(i);
        if (IsItem(item, "RynDataVideoImage")) {
            // At most three images are kept, the size of the array; further ones are passed over.
            // Of several blips or ancillary items the last one counts.
            if (imageCount < 3)
                images[imageCount++] = item;
        } else if (IsItem(item, "RynDataBlip")) {
            blip = item;
        } else if (IsItem(item, "RynDataAncillary")) {
            anc = static_cast<RynDataAncillary*>(item);
        }
    }
    if (imageCount == 0)
        return 11;
    const ZAVVideoFormat format(index);
    const bool captionsOn = GetCaptionsEnabled();
    uint8_t* anc1 = nullptr;
    uint8_t* anc2 = nullptr;
    uint32_t ancSize = 0;
    if (anc && captionsOn) {
        anc1 = m_anc1;
        // The second buffer is offered only for formats with a field mode. Where it is null, the
        // decoding after a capture looks at the first buffer alone.
        anc2 = format.GetFieldMode() != 0 ? m_anc2 : nullptr;
        ancSize = kAncOffer;
    }
    const bool sd = index != 0 && format.IsStandardDefinition();
    int result = 7;
    for (unsigned i = 0; i < imageCount && m_card; ++i) {
        RynData* image = images[i];
        VRDRingflowTransferMsg xfer;
        // The second image of a raw pair takes ring index 2, not 1. Other pixel formats use the
        // image's own position.
        const uint32_t ringIndex = (raw && i == 1) ? 2 : i;
        xfer.circulationCode = SelectRingCode(ringIndex, capture);
        xfer.userCookie = uint64_t(frame->GetValue64());
        int64_t address = 0;
        image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
        // From the picture's address on: a reader may leave bytes before it.
        const int64_t bytes = RynDataVideoImage::BytesFromAddress(image);
        xfer.SetVideoBuffer(reinterpret_cast<void*>(address), uint32_t(bytes));
        // Sound travels with the first image only, so a frame of two images does not move the same
        // samples twice.
        if (i == 0 && blip) {
            int64_t audioAddress = 0, audioBytes = 0;
            blip->QueryType64(RynDataBlip::kSampleAddress, &audioAddress);
            blip->QueryType64(RynDataBlip::kSampleBytes, &audioBytes);
            xfer.SetAudioBuffer(reinterpret_cast<void*>(audioAddress), uint32_t(audioBytes));
        }
        if (i == 0 && captionsOn && anc) {
            // On capture the driver fills the buffers during the transfer and they are decoded
            // after it. On playout the packet has to be built before the transfer, and only the
            // first buffer is sent.
            if (capture) {
                xfer.SetAncBuffers(anc1, ancSize, anc2, anc2 ? ancSize : 0);
            } else {
                uint32_t written = 0;
                const bool built = sd ? EncodeLine21(anc, anc1, kAncOffer, &written)
                                      : Encode708(index, anc, anc1, kAncOffer, &written);
                (void)built;
                xfer.SetAncBuffers(anc1, ancSize, nullptr, 0);
            }
        }
        if (flags & 8) {
            ZAVTimeBase tb;
            image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &tb);
            const bool drop = image->Get64(RynDataVideoImage::kDropFrame) != 0;
            const int64_t frames = image->Get64(RynDataVideoImage::kTimeCode);
            const double fps = tb.GetFrameDuration() > 0 ? double(tb.GetFrameTimeScale()) / tb.GetFrameDuration() : 0;
            // Rounding brings the fractional rates to their nominal ones: 30000/1001 is 29.97 and
            // gives 30, 24000/1001 is 23.98 and gives 24. A time base without a duration gives 0
            // and leaves the format unknown.
            const long rate = std::lround(fps);
            VRDTimecodeFormat code = VRD_TCFORMAT_UNKNOWN;
            switch (rate) {
            case 24: code = VRD_TCFORMAT_24FPS; break;
            case 25: code = VRD_TCFORMAT_25FPS; break;
            case 30: code = drop ? VRD_TCFORMAT_30FPS_DF : VRD_TCFORMAT_30FPS; break;
            case 50: code = VRD_TCFORMAT_50FPS; break;
            case 60:
            // 120 frames a second use the 60 formats, with drop-frame counting chosen in the same
            // way.
            case 120: code = drop ? VRD_TCFORMAT_60FPS_DF : VRD_TCFORMAT_60FPS; break;
            default: break;
            }
            VRDRP188Data words;
            // The words are set only when the conversion succeeds; otherwise the message keeps the
            // RP188 values it was built with.
            if (CRP188(uint32_t(frames), code).GetRP188Reg(words)) {
                xfer.rp188.dbb = words.dbb;
                xfer.rp188.low = words.low;
                xfer.rp188.high = words.high;
            }
        }
        result = m_card->RingflowTransfer(0, xfer) ? 0 : 7;
        // Everything below writes results into the caller's items, which a playout leaves as they
        // were.
        if (!capture)
            continue;
        const VRDMsgTimecode& tc = xfer.status.frameStamp.ringflowTimecode;
        ZAVTimeBase tb;
        image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &tb);
        int64_t frameCount = 0;
        bool drop = false;
        // Bit 17 of the first word must be set, and a word of all ones, which would pass that test
        // too, is ruled out. Without a usable time code the frame count is 0 and the drop flag is
        // off.
        if ((tc.dbb & (1u << 17)) && tc.dbb != 0xFFFFFFFFu) {
            ZAVTimeCode timecode;
            timecode.SetRP188(tc.dbb, tc.low, tc.high, tb);
            frameCount = timecode.GetFrame();
            drop = ZAVTimeCode::QueryIsRP188DropFrame(tc.dbb, tc.low, tc.high);
        }
        image->SetType64(RynDataVideoImage::kTimeCode, frameCount);
        image->SetType64(RynDataVideoImage::kDropFrame, drop ? 1 : 0);
        image->SetType64(RynDataVideoImage::kCaptureTime, FrameTimeMicroseconds(xfer.status.frameStamp.frameTime));
        // PrepareFrame stored the size of the buffer here; after the capture the item states the
        // size of the picture itself.
        image->SetType64(RynDataVideoImage::kPixelBytes,
                         image->Get64(RynDataVideoImage::kRowBytes) * image->Get64(RynDataVideoImage::kHeight));
        if (i == 0 && blip)
            blip->SetType64(RynDataBlip::kSampleBytes, xfer.status.audioTransferSize);
        if (i == 0 && anc) {
            bool found = false;
            if (!captionsOn) {
                // With captions off the item may still hold a packet from an earlier frame, so its
                // length is cleared.
                anc->SetType64(RynDataAncillary::kPacketBytes, 0);
            } else if (sd) {
                // The first field is tried first, and the second only if that gave nothing and a
                // second buffer was offered.
                found = DecodeCapturedLine21(index, anc1, xfer.status.ancField1Size, anc);
                if (!found && anc2)
                    found = DecodeCapturedLine21(index, anc2, xfer.status.ancField2Size, anc);
            } else {
                if (xfer.status.ancField1Size != 0)
                    found = DecodeCaptured708(anc1, xfer.status.ancField1Size, anc);
                if (!found && anc2)
                    found = DecodeCaptured708(anc2, xfer.status.ancField2Size, anc);
            }
            anc->SetType64(RynDataAncillary::kHasData, found ? 1 : 0);
            anc->SetType64(RynDataAncillary::kTimeCode, frameCount);
            anc->SetType64(RynDataAncillary::kDropFrame, int64_t((uint64_t(tc.dbb) << 32) | tc.low));
        }
    }
    // A change of the card's format, or of the signal measured at its
    // input (another format, or none): the frame came from another input
    // than the capture was set up for.
    if (result == 0 && capture && m_card) {
        // Checked only after a good transfer. The picture and its values are already in the
        // caller's items when 22 is returned, so the code reports a change of source and not a
        // lost frame.
        VRDVideoFormat cardFormat = VRDVideoFormat(0);
        m_card->GetVideoFormat(cardFormat, 0);
        if (changed || InputChanged(int(cardFormat)))
            return 22;
    }
    return result;
}

// ---- Serial port -------------------------------------------------------------------------

int RynDevice2Vrd::SerialReceive(RynData* buffer)
{
    if (!m_card)
        return 7;
    auto* b = static_cast<RynDataBuffer*>(buffer);
    uint8_t* bytes = b->GetData();
    if (!bytes)
        return 18;
    const int64_t wanted = b->GetSize();
    int64_t got = 0;
    // Bit 0x10 of the control register says that a received byte is waiting. The loop ends when
    // the buffer is full or when no interrupt comes within the wait.
    while (got < wanted) {
        uint32_t status = 0;
        m_card->ReadRegister(RegRS422Control, status);
        if (!(status & 0x10)) {
            if (!m_card->WaitForInterrupt(VRDInterruptEnum(15), 5))
                break;
            m_card->ReadRegister(RegRS422Control, status);
            // An interrupt without a waiting byte is no end of the data; the outer loop simply
            // waits again.
            if (!(status & 0x10))
                continue;
        }
        while ((status & 0x10) && got < wanted) {
            uint32_t value = 0;
            m_card->ReadRegister(kRegUARTReceiveData, value);
            bytes[got++] = uint8_t(value);
            // The status is read again after each byte, so the inner loop drains what has arrived
            // and stops before it would read an empty receiver.
            m_card->ReadRegister(RegRS422Control, status);
        }
    }
    // A wait that runs out is not an error. The call returns 0 and the caller learns from this
    // count how many bytes are valid, possibly none.
    b->SetType64(RynDataBuffer::kTransferred, got);
    return 0;
}

int RynDevice2Vrd::SerialTransmit(RynData* buffer)
{
    if (!m_card)
        return 7;
    auto* b = static_cast<RynDataBuffer*>(buffer);
    const uint8_t* bytes = b->GetData();
    if (!bytes)
        return 18;
    const int64_t count = b->GetSize();
    for (int64_t i = 0; i < count; ++i)
        m_card->WriteRegister(kRegUARTTransmitData, bytes[i]);
    b->SetType64(RynDataBuffer::kTransferred, count);
    return 0;
}
