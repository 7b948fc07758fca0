// Frame-ring set-up of one streaming channel of the older device module.
#include "media/devices/CVRDCardComponent.h"

#include "base/system/ZAVMemory.h"
#include "media/core/RynData.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/devices/ZAVPixelFormatVrd.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDDeviceFeatures.h"

#include <algorithm>
#include <cstring>

namespace {

// Returns a zeroed block on a 4096 byte boundary, or null if the allocation fails. The caller owns
// it and must release it with FreeAligned.
uint8_t* AlignedBlock(size_t bytes)
{
    auto* p = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(bytes, 4096));
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

}  // namespace

// The object owns the three blocks until its destructor. Interrupt 0 is enabled and subscribed
// here because WaitForVerticalInterrupt waits on the card's output.
CVRDCardComponent::CVRDCardComponent(uint32_t board) : CVRDCard(board, false, 256)
{
    m_field1 = AlignedBlock(4096);
    m_field2 = AlignedBlock(4096);
    m_scratch = AlignedBlock(2048);
    EnableInterrupt(VRDInterruptEnum(0));
    SubscribeEvent(VRDInterruptEnum(0));
}

CVRDCardComponent::~CVRDCardComponent()
{
    UnsubscribeEvent(VRDInterruptEnum(0));
    ZAVMemory::FreeAligned(m_field1);
    ZAVMemory::FreeAligned(m_field2);
    ZAVMemory::FreeAligned(m_scratch);
}

// Interlaced and segmented pictures carry two fields per frame, so the wait there is for a
// particular field rather than for whichever vertical interrupt comes next.
bool CVRDCardComponent::WaitForVerticalInterrupt()
{
    VRDVideoFormat format = VRDVideoFormat(0);
    GetVideoFormat(format, 0);
    const ZAVVideoFormat framework(ZAVVideoFormatVrd::FrameworkIndex(int(format)));
    if (framework.GetFieldMode() != 0 || framework.IsSegmented())
        return WaitForOutputFieldID(0, 0);
    return WaitForOutputVerticalInterrupt(0);
}

int CVRDCardComponent::ResolvePixelFormat(RynData* device)
{
    int pixel = int(device->Get64(RynDataDevice::kPixelFormat));
    const int64_t reduced = device->Get64(RynDataDevice::kRasterVariant);
    // The raster variant wins over the stored pixel format: 1 forces 10, and 2 or 4 forces 12. A
    // forced value is nonzero, so it skips the card query below and is not written back to the
    // device object.
    if (reduced == 1)
        pixel = 10;
    else if (reduced == 2 || reduced == 4)
        pixel = 12;
    if (pixel == 0) {
        VRDFrameBufferFormat fb = VRDFrameBufferFormat(26);
        GetFrameBufferFormat(0, fb);
        pixel = ZAVPixelFormatVrd::PixelFormatId(int(fb));
        // Stored so that the next call finds a nonzero format and need not ask the card.
        device->SetType64(RynDataDevice::kPixelFormat, pixel);
    }
    return ZAVPixelFormatVrd::CardFormat(pixel);
}

int CVRDCardComponent::ResolveVideoFormat(RynData* device)
{
    int index = int(device->Get64(RynDataDevice::kVideoFormat));
    // Index 0 means take what the card is running now. Both the index and the level kind are
    // stored, so they have to agree with each other.
    if (index == 0) {
        VRDVideoFormat current = VRDVideoFormat(0);
        GetVideoFormat(current, 0);
        int format = int(current), kind = 0;
        // Card formats 18 to 20 have partners five higher. Format 19 is looked up as 24 with kind
        // 2, and the end of this method uses that kind to get from 24 back to 19.
        if (format >= 18 && format <= 20) {
            format += 5;
            kind = 2;
        } else if (format >= 23 && format <= 25) {
            kind = 1;
        }
        index = ZAVVideoFormatVrd::FrameworkIndex(format);
        device->SetType64(RynDataDevice::kVideoFormat, index);
        device->SetType64(RynDataDevice::kLevelKind, kind);
    }
    int card = ZAVVideoFormatVrd::CardFormat(index);
    // Read again from the device, since the block above may just have stored it. Kind 1 moves 18
    // to 20 up by five and kind 2 moves 23 to 25 down by five, while a format already on the
    // wanted side stays as it is.
    const int64_t kind = device->Get64(RynDataDevice::kLevelKind);
    if (kind == 1 && card >= 18 && card <= 20)
        card += 5;
    else if (kind == 2 && card >= 23 && card <= 25)
        card -= 5;
    return card;
}

// Sets up channel, formats and ancillary mode first, then sizes the frame ring and starts it. The
// order matters because the ring size depends on the geometry that results from the formats set
// before. The return value is that of the ring initialisation.
bool CVRDCardComponent::Configure(int64_t flags, bool secondChannel, int videoFormat, int pixelFormat, uint32_t input,
                                  uint32_t depth)
{
    m_input = input;
    m_channel = secondChannel ? 1 : 0;
    m_vancRegister = secondChannel ? 5 : 1;
    // Bit 0 marks the second channel and bit 1 marks input, so input on the second channel gives
    // 3.
    m_ringCode = (secondChannel ? 1 : 0) + (input ? 2 : 0);
    if (videoFormat == 0) {
        VRDVideoFormat current = VRDVideoFormat(0);
        GetVideoFormat(current, 0);
        videoFormat = int(current);
    }
    // Values from 26 up mean keep the card's current format. It is read from m_channel, which
    // therefore has to be assigned before this point.
    if (pixelFormat >= 26) {
        VRDFrameBufferFormat fb = VRDFrameBufferFormat(0);
        GetFrameBufferFormat(m_channel, fb);
        pixelFormat = int(fb);
    }
    WriteRegister(RegCh2Control, 0, 0x80, 7);
    SetMode(m_channel, input, false);
    if (flags & 8) {
        // Bit 28 (channel 0) or 29 (channel 1) of register 0.
        WriteRegister(RegGlobalControl, input ? 0 : 1, 1u << (28 + m_channel), 28 + m_channel);
        SetRP188Source(m_channel, 255);
    }
    SetChannelControlBit12(m_channel, 0);
    SetAudioControlBit3(VRDAudioLoopBack(input), 0);
    SetVideoFormat(VRDVideoFormat(videoFormat), false, false, 0);
    SetFrameBufferFormat(m_channel, VRDFrameBufferFormat(pixelFormat), true);
    m_vancMode = 0;
    ReadRegister(kVRegVANCMode, m_vancMode);
    if (flags & 0x20) {
        VRDStandard standard = VRDStandard(0);
        GetStandard(standard, 0);
        // The ancillary mode is switched on only for these three standards; with others flag 0x20
        // has no effect.
        if (standard == 0 || standard == 1 || standard == 4) {
            SetVANCMode(true, false, 0);
            WriteRegister(m_vancRegister, 1, 0x80000000u, 31);
        }
    }
    if (input)
        WriteRegister(RegCh1Control, 0, 0x400, 10);
    uint32_t count;
    // Input uses a fixed ring of 8 frames and ignores depth.
    if (input) {
        count = 8;
    } else {
        VRDFrameGeometry geometry = VRDFrameGeometry(18);
        if (!GetFrameGeometry(geometry, 0))
            geometry = VRDFrameGeometry(18);
        const VRDDeviceID id = GetDeviceID();
        // Takes half of the buffers so that two channels can share them. With 16 buffers, 15 / 2 =
        // 7, a becomes 6, and a depth of 14 is cut to a + 1 = 7 frames.
        uint32_t a = ((GetNumFrameBuffers(id, geometry, VRDFrameBufferFormat(pixelFormat)) - 1) / 2) - 1;
        const int32_t usable = GetUsableFrameCount(id, geometry, VRDFrameBufferFormat(pixelFormat));
        // A negative usable count sets no limit; checking the sign first keeps it from turning
        // into a huge unsigned number.
        if (usable >= 0 && uint32_t(usable) < a)
            a = uint32_t(usable);
        count = std::min<uint32_t>(std::min<uint32_t>(depth, 14), a + 1);
    }
    if (flags & 2)
        count /= 2;
    // The second channel's range follows directly after the first, assuming both use the same
    // count: with 7 frames they are 0 to 6 and 7 to 13. The end is inclusive.
    m_ringStart = secondChannel ? count : 0;
    m_ringEnd = m_ringStart + count - 1;
    // With flag 8 and the feature bit added, the value is 9 + 0x40 = 0x49, and output then sets
    // bit 1 to make 0x4B.
    uint32_t option = (flags & 8) ? 9 : 8;
    if (DeviceHasFeatureFlag400(GetDeviceID()) && m_vancMode == 0)
        option += 0x40;
    // A ring left running on this channel has to stop before it is initialised with new settings.
    RingflowStop(m_channel, false);
    const uint32_t audio = (flags & 4) ? 0 : 8;
    if (!input)
        return RingflowInitForOutput(m_channel, count, audio, option | ((flags & 8) ? 2 : 0), 1);
    return RingflowInitForInput(m_channel, count, audio, option, 1);
}

// The command needs a frame number, so the ring's active frame is read first and passed along.
bool CVRDCardComponent::SendCommand15()
{
    VRDRingflowStatusMsg status;
    RingflowGetStatus(m_channel, status);
    return RingflowCommand15ForChannel(m_channel, status.activeFrame);
}
