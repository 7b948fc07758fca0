// The older device module: separate card objects per job, chosen by the
// component flags of the device record (key 2): 0x01 the RS-422 port,
// 0x02/0x20/0x40 three wait components, 0x04 the board claim, 0x08 the
// feature card, 0x10 one or two streaming channels. The claim is checked:
// a board held by another program answers 2, and a claim made under "auto"
// (registered for process 0) is released again at Close.
#include "media/devices/RynDeviceVrd.h"

#include "captions/ZAVAncillaryData_Cea608_Line21.h"
#include "captions/ZAVAncillaryData_Cea708.h"
#include "captions/ZAVAncillaryList.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataStamp.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/CVRDCardComponent.h"
#include "media/devices/RynDeviceVrdCommon.h"
#include "media/devices/ZAVPixelFormatVrd.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/include/VRDRingflowTransferMsg.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDVideoFormats.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

// Open builds the card objects that the flags ask for, and every later call works through one of
// them: Query through the feature card, serial bytes through the serial card, frames and ring
// commands through the main and second stream components. All of them live in one Components
// record that exists from Open to Close, so a call without its component is refused. A frame read
// prepares the items from the card's present format and then transfers them, while a write
// transfers them as they are. Board index, flags and formats come from the device settings, which
// must be set before Open.
constexpr uint32_t kAuto = 0x6175746F;  // 'auto'
constexpr uint32_t kSerialInterrupt = 15;
// How often a frame stamp is asked for again when the output moved on while
// it was asked for.
constexpr int kStampAttempts = 4;

// Accepts null, so an empty entry of a frame is passed over without a test at each use.
bool IsItem(RynData* d, const char* name) { return d && d->IsName(name); }

// 0xFF in all four characters means that neither field carries captions. Playout then sends no
// caption packet, and a 708 capture reports no data.
bool AllAbsent(const CaptionData& d)
{
    return d.f1_char1 == 0xFF && d.f1_char2 == 0xFF && d.f2_char1 == 0xFF && d.f2_char2 == 0xFF;
}

}  // namespace

// The record owns these objects and Close deletes them. Null means that a component was not asked
// for, or not yet made; Open creates only those that are still null, so a second Open can add
// components to the ones already there.
struct RynDeviceVrd::Components {
    CVRDCardComponent* aux[3] = {};
    CVRDCard* serial = nullptr;
    CVRDCard* claim = nullptr;
    CVRDCard* feature = nullptr;
    CVRDCardComponent* main = nullptr;
    CVRDCardComponent* second = nullptr;
    int64_t flags = 0;
    bool opened = false;
};

RynDeviceVrd::RynDeviceVrd()
{
    SetName("RynDeviceVrd");
}

RynDeviceVrd::~RynDeviceVrd()
{
    // Close copes with a module that was never opened or is already closed, so deleting it is
    // enough to give back its card objects.
    Close();
}

// ---- Open and close ----------------------------------------------------------------------

int RynDeviceVrd::Open(uint8_t)
{
    if (!m_components)
        m_components = new Components();
    Components& c = *m_components;
    Message("Open: %s\n", m_typeName);
    const int64_t board = Setting(RynDataDevice::kBoardIndex);
    if (board == -1)
        return kRynNotSupported;
    {
        // The block ends the scanner's life before the first card object is made. The index is
        // tested for being negative before it is turned into an unsigned number, where -2 would
        // become a huge one.
        CVRDDeviceScanner scanner(true, 256);
        if (board < 0 || uint64_t(board) >= scanner.GetNumDevices())
            return kRynNotSupported;
    }
    const uint32_t b = uint32_t(board);
    // The flags are kept because the wait commands in Write test them again later.
    c.flags = Setting(RynDataDevice::kOpenMode);
    c.opened = true;
    const int64_t transfer = Setting(RynDataDevice::kTransfer);
    // Holds the result of the feature query. It does not stop the opening: the remaining
    // components are still made and the value is returned at the end, unless one of them fails
    // first with its own code.
    int answer = 0;
    // The claim comes before the other components, so a board held by another program is refused
    // before any stream is configured. Objects made before a failing return stay in the record
    // until Close.
    if ((c.flags & 0x04) && !c.claim) {
        const uint32_t signature = uint32_t(Setting(RynDataDevice::kSignature));
        c.claim = new CVRDCard(b, false, 256);
        c.claim->SetEveryFrameTaskMode(VRDEveryFrameTaskMode(1));
        // Under "auto" the claim is registered for process 0, otherwise for this process. Close
        // has to name the same pair of signature and process.
        const int32_t pid = signature == kAuto ? 0 : int32_t(getpid());
        if (!c.claim->ClaimBoardForApplication(signature, pid))
            return kRynAlreadyOpen;
        if (transfer & 4)
            c.claim->WriteRegister(kVReg10374, 1);
    }
    if ((c.flags & 0x08) && !c.feature) {
        c.feature = new CVRDCard(b, false, 256);
        answer = QueryDeviceInfo(c.feature);
    }
    // The order of the flags sets the index: 0x02 is component 0, 0x20 is 1 and 0x40 is 2. The
    // wait commands in Write use the same order, so both places must change together.
    const int64_t auxFlags[3] = {0x02, 0x20, 0x40};
    for (int i = 0; i < 3; ++i)
        if ((c.flags & auxFlags[i]) && !c.aux[i])
            c.aux[i] = new CVRDCardComponent(b);
    if ((c.flags & 0x01) && !c.serial) {
        c.serial = new CVRDCard(b, false, 256);
        uint32_t reg = 0;
        // The port is set up only if bit 0x100 of its control register is set. Without it the card
        // object stays, but no interrupt is enabled or subscribed; Close makes the same test
        // before undoing this.
        if (c.serial->ReadRegister(RegRS422Control, reg) && (reg & 0x100)) {
            c.serial->WriteRegister(RegRS422Control, reg | 0xC9);
            // Read waits for this interrupt, so Open fails if it can be neither enabled nor
            // subscribed to, or only one of the two.
            if (!c.serial->EnableInterrupt(VRDInterruptEnum(kSerialInterrupt)) ||
                !c.serial->SubscribeEvent(VRDInterruptEnum(kSerialInterrupt)))
                return kRynNotSupported;
        }
    }
    if (c.flags & 0x10) {
        // Streaming needs bit 1 of the transfer flags as well as open flag 0x10, and a direction
        // that is plainly input or output.
        if (!(transfer & 1))
            return kRynNotSupported;
        const int64_t mode = Setting(RynDataDevice::kDirection);
        if (mode != RynDataDevice::kOutput && mode != RynDataDevice::kInput)
            return kRynNotSupported;
        const uint32_t input = mode == RynDataDevice::kInput ? 1 : 0;
        const uint32_t depth = uint32_t(Setting(RynDataDevice::kRingDepth));
        if (!c.main)
            c.main = new CVRDCardComponent(b);
        // Both formats are resolved once, on the main component, and handed to the second one too,
        // so the two channels run alike.
        const int pixel = c.main->ResolvePixelFormat(&m_device);
        const int video = c.main->ResolveVideoFormat(&m_device);
        c.main->Configure(transfer, false, video, pixel, input, depth);
        if (transfer & 2) {
            if (!c.second)
                c.second = new CVRDCardComponent(b);
            // The true marks the second channel; all other arguments equal those of the main one.
            c.second->Configure(transfer, true, video, pixel, input, depth);
        }
        if (transfer & 4) {
            c.main->SetAudioControlBit31(VRDAudioBufferSize(1), 0);
            c.main->SetNumberAudioChannels(GetMaxAudioChannels(c.main->GetDeviceID()), 0);
            // Mask 0x80000 is bit 19 alone, and the shift of 19 moves the value 1 onto it.
            c.main->WriteRegister(RegAud1SourceSelect, 1, 0x80000, 19);
        }
    }
    return answer;
}

int RynDeviceVrd::Close()
{
    if (m_components) {
        Components& c = *m_components;
        // The streams go first and the claim near the end, so the board is still claimed while its
        // channels are taken down.
        for (CVRDCardComponent** p : {&c.second, &c.main}) {
            delete *p;
            *p = nullptr;
        }
        for (auto& a : c.aux) {
            delete a;
            a = nullptr;
        }
        if (c.serial) {
            uint32_t reg = 0;
            // The same test as in Open: the port is switched off and the interrupt given back only
            // where bit 0x100 shows it in use. This needs the card object, so it comes before the
            // delete.
            if (c.serial->ReadRegister(RegRS422Control, reg) && (reg & 0x100)) {
                c.serial->WriteRegister(RegRS422Control, 0);
                c.serial->DisableInterrupt(VRDInterruptEnum(kSerialInterrupt));
                c.serial->UnsubscribeEvent(VRDInterruptEnum(kSerialInterrupt));
            }
            delete c.serial;
        }
        if (c.claim) {
            if (Setting(RynDataDevice::kTransfer) & 4)
                c.claim->WriteRegister(kVReg10374, 0);
            // Signature and transfer flags are read from the settings again and not remembered
            // from Open. Changing them in between would release another claim than the one that
            // was made.
            const uint32_t signature = uint32_t(Setting(RynDataDevice::kSignature));
            // A claim made under "auto" is registered for process 0: release
            // that one, so the board does not stay marked as taken.
            c.claim->ReleaseBoardForApplication(signature, signature == kAuto ? 0 : int32_t(getpid()));
            delete c.claim;
        }
        delete c.feature;
        delete m_components;
        // Cleared so that later calls answer that the component is missing, and so that a new Open
        // starts with an empty record.
        m_components = nullptr;
    }
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

// ---- Queries -----------------------------------------------------------------------------

int RynDeviceVrd::QueryDeviceInfo(CVRDCard* card)
{
    return FillVrdDeviceFeatures(m_features, Setting(RynDataDevice::kBoardIndex), card, false);
}

int RynDeviceVrd::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    const bool device = data->IsName("RynDataDevice");
    const bool bufferOnly = data->IsName("RynDataDeviceBufferInfoOnly");
    const bool stamp = data->IsName("RynDataStamp");
    if (!device && !bufferOnly && !stamp)
        return RynDevice::Query(data);
    // All three records are answered through the feature card, so they need an Open with flag
    // 0x08. Other data has already gone to the base class.
    if (!m_components || !m_components->feature)
        return kRynMissing;
    CVRDCard& card = *m_components->feature;
    VRDRingflowStatusMsg status;
    // One status is taken for the whole call, so the counters, the ring size and the active frame
    // belong to the same moment.
    card.RingflowGetStatus(0, status);
    auto bufferKeys = [&]() {
        data->SetType64(RynDataDevice::kFramesProcessed, status.framesProcessed);
        data->SetType64(RynDataDevice::kFramesDropped, status.framesDropped);
        data->SetType64(RynDataDevice::kFramesWaiting, status.bufferLevel);
        // Both ends belong to the ring, hence the 1: frames 0 to 6 make 7.
        data->SetType64(RynDataDevice::kRingFrames, uint32_t(status.endFrame - status.startFrame + 1));
    };
    if (bufferOnly) {
        bufferKeys();
        return kRynOk;
    }
    if (stamp) {
        const uint32_t s = status.state;
        // Translates the driver's ring state: 3 becomes 2, 4 becomes 3, 5 becomes 1, and all
        // others 0.
        data->SetType64(RynDataStamp::kState, s == 3 ? 2 : s == 4 ? 3 : s == 5 ? 1 : 0);
        // Only a stamp of the frame still shown when it was taken: the ring
        // may move on between the two calls and a transfer refill the frame
        // asked for with a later one.
        uint32_t frame = status.activeFrame;
        for (int attempt = 0; attempt < kStampAttempts; ++attempt) {
            VRDFrameStampMsg frameStamp;
            if (!card.RingflowGetFrameStamp(0, frame, frameStamp))
                return kRynNotReady;
            // If the ring was at frame 4 but the stamp says 5 is shown by now, 4 is dropped and 5
            // is asked for next. After four such misses the caller gets kRynNotReady and no
            // doubtful stamp.
            if (frameStamp.currentFrame == frame) {
                data->SetType64(RynDataStamp::kStamp, int64_t(frameStamp.currentUserCookie));
                return kRynOk;
            }
            frame = frameStamp.currentFrame;
        }
        return kRynNotReady;
    }
    // The base class fills the record first; the values below, read from the card, then replace
    // what it set under the same keys.
    RynDevice::Query(data);
    VRDVideoFormat format = VRDVideoFormat(0);
    card.GetVideoFormat(format, 0);
    data->SetType64(RynDataDevice::kVideoFormat, ZAVVideoFormatVrd::FrameworkIndex(int(format)));
    VRDFrameBufferFormat fb = VRDFrameBufferFormat(26);
    card.GetFrameBufferFormat(0, fb);
    data->SetType64(RynDataDevice::kPixelFormat, ZAVPixelFormatVrd::PixelFormatId(int(fb)));
    // Starts at 1, not 0: if the read leaves it untouched, the progressive reading counts as on
    // and kProgressiveOff becomes 0.
    uint32_t v = 1;
    card.ReadRegister(kVRegUseProgressive, v);
    data->SetType64(RynDataDevice::kProgressiveOff, v == 0 ? 1 : 0);
    v = 0;
    card.ReadRegister(kVRegTestPatternFormat, v);
    // The register numbers the patterns in another order than the record: 1 becomes 3, 2 becomes
    // 1, 3 becomes 2, and anything else 0.
    data->SetType64(RynDataDevice::kTestPattern, v == 1 ? 3 : v == 2 ? 1 : v == 3 ? 2 : 0);
    v = 0;
    card.ReadRegister(kVRegVANCMode, v);
    data->SetType64(RynDataDevice::kVancMode, v != 0 ? 1 : 0);
    v = 0;
    card.ReadRegister(kVRegVideoFormat, v);
    int stored = int(v), kind = 0;
    // 18 to 20 are moved onto their twins 23 to 25, so both give the same framework index, and the
    // kind keeps them apart. A stored 19 becomes 24 with kind 2, a stored 24 stays with kind 1,
    // and other formats have kind 0.
    if (stored >= 18 && stored <= 20) {
        stored += 5;
        kind = 2;
    } else if (stored >= 23 && stored <= 25) {
        kind = 1;
    }
    data->SetType64(RynDataDevice::kStoredVideoFormat, ZAVVideoFormatVrd::FrameworkIndex(stored));
    data->SetType64(RynDataDevice::kLevelKind, kind);
    v = 0;
    card.ReadRegister(kVRegIsDefaultDevice, v);
    data->SetType64(RynDataDevice::kDefaultDevice, int32_t(v));
    bufferKeys();
    return kRynOk;
}

// ---- Commands and serial bytes -----------------------------------------------------------

int RynDeviceVrd::Write(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataControl")) {
        if (!m_components)
            return kRynMissing;
        Components& c = *m_components;
        const int64_t command = data->Get64(RynDataControl::kCommand);
        // Main first, then second. Either may be null, so each loop over the streams tests before
        // it calls.
        CVRDCardComponent* streams[2] = {c.main, c.second};
        switch (command) {
        case RynDataControl::kPlay:
            // With two channels the command waits for a vertical interrupt, so that both calls
            // follow at the start of a frame period and do not fall on either side of a frame
            // change. A single channel needs no such wait.
            if (c.second)
                c.second->WaitForVerticalInterrupt();
            for (auto* s : streams)
                if (s)
                    s->RingflowStart(s->Channel(), 0);
            return kRynOk;
        case RynDataControl::kStill:
        case RynDataControl::kResumeRing:
        case RynDataControl::kPauseRing:
            if (c.second)
                c.second->WaitForVerticalInterrupt();
            for (auto* s : streams)
                if (s) {
                    // Resuming addresses the ring by its code, pausing by its channel. kStill and
                    // kPauseRing do the same thing here.
                    if (command == RynDataControl::kResumeRing)
                        s->RingflowPauseCode(s->RingCode(), true);
                    else
                        s->RingflowPause(s->Channel());
                }
            return kRynOk;
        case RynDataControl::kStop:
            if (c.second)
                c.second->WaitForVerticalInterrupt();
            for (auto* s : streams)
                if (s) {
                    // The stop comes before ring command 6 on each channel.
                    s->RingflowStop(s->Channel(), false);
                    s->RingflowCommand6ForChannel(s->Channel());
                }
            return kRynOk;
        case RynDataControl::kWaitVertical:
        case RynDataControl::kWaitVertical2:
        case RynDataControl::kWaitVertical3: {
            const int i = command == RynDataControl::kWaitVertical    ? 0
                          : command == RynDataControl::kWaitVertical2 ? 1
                                                                      : 2;
            // Picks the open flag that belongs to the component, as in Open. A missing component
            // is an error, but one that exists while its flag has since been cleared answers at
            // once without waiting.
            const int64_t flag = i == 0 ? 0x02 : i == 1 ? 0x20 : 0x40;
            if (!c.aux[i])
                return kRynMissing;
            if (c.flags & flag)
                c.aux[i]->WaitForVerticalInterrupt();
            return kRynOk;
        }
        case RynDataControl::kRingCommand6:
            for (auto* s : streams)
                if (s)
                    s->RingflowCommand6ForChannel(s->Channel());
            return kRynOk;
        case RynDataControl::kRingCommand15:
            for (auto* s : streams)
                if (s)
                    s->SendCommand15();
            return kRynOk;
        case RynDataControl::kConfigureDepth2:
        case RynDataControl::kConfigureDepth3:
        case RynDataControl::kConfigureDepth: {
            if (!c.main)
                return kRynMissing;
            // The three commands differ only in the ring depth: 2, 3, or the value in the
            // settings.
            const uint32_t depth = command == RynDataControl::kConfigureDepth2 ? 2
                                   : command == RynDataControl::kConfigureDepth3
                                       ? 3
                                       : uint32_t(Setting(RynDataDevice::kRingDepth));
            const int64_t flags = Setting(RynDataDevice::kTransfer);
            // Formats are resolved anew, so a change of the settings since Open takes effect here.
            // The input argument is 0, the value Open uses for output.
            const int pixel = c.main->ResolvePixelFormat(&m_device);
            const int video = c.main->ResolveVideoFormat(&m_device);
            c.main->Configure(flags, false, video, pixel, 0, depth);
            if (c.second)
                c.second->Configure(flags, true, video, pixel, 0, depth);
            return kRynOk;
        }
        // Commands not handled here go to the base class.
        default: return RynDevice::Write(data);
        }
    }
    if (data->IsName("RynDataBuffer")) {
        if (!m_components || !m_components->serial)
            return kRynMissing;
        auto* b = static_cast<RynDataBuffer*>(data);
        const uint8_t* bytes = b->GetData();
        if (!bytes)
            return kRynWrongKind;
        for (int64_t i = 0; i < b->GetSize(); ++i)
            m_components->serial->WriteRegister(kRegUARTTransmitData, bytes[i]);
        b->SetType64(RynDataBuffer::kTransferred, b->GetSize());
        return kRynOk;
    }
    if (data->IsName("RynDataVideoImage") || data->IsName("RynDataBlip") || data->IsName("RynDataAncillary")) {
        // Lends the single item to a container for this call. No image is added on the way out, so
        // a lone blip or ancillary item ends with TransferFrame's answer 11.
        RynDataFrame borrowed;
        borrowed.AddItem(data, 1);
        return TransferFrame(&borrowed, true);
    }
    if (data->IsName("RynDataFrame"))
        return TransferFrame(data, true);
    return RynDevice::Write(data);
}

int RynDeviceVrd::Read(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataBuffer")) {
        if (!m_components || !m_components->serial)
            return kRynMissing;
        CVRDCard& card = *m_components->serial;
        auto* b = static_cast<RynDataBuffer*>(data);
        uint8_t* bytes = b->GetData();
        if (!bytes)
            return kRynWrongKind;
        int64_t got = 0;
        while (got < b->GetSize()) {
            uint32_t status = 0;
            card.ReadRegister(RegRS422Control, status);
            // Bit 0x10 says a received byte is waiting. If none is, the loop waits for the serial
            // interrupt and gives up when it does not come, which leaves a short but valid read.
            if (!(status & 0x10)) {
                if (!card.WaitForInterrupt(VRDInterruptEnum(kSerialInterrupt), 5))
                    break;
                card.ReadRegister(RegRS422Control, status);
                // The interrupt came without a byte, so the outer loop waits again.
                if (!(status & 0x10))
                    continue;
            }
            while ((status & 0x10) && got < b->GetSize()) {
                uint32_t value = 0;
                card.ReadRegister(kRegUARTReceiveData, value);
                bytes[got++] = uint8_t(value);
                // Read again after every byte; the old value would make the loop take bytes that
                // have not arrived.
                card.ReadRegister(RegRS422Control, status);
            }
        }
        b->SetType64(RynDataBuffer::kTransferred, got);
        return kRynOk;
    }
    if (data->IsName("RynDataFrame")) {
        // The items must describe the card's format before the transfer, because the row bytes and
        // height set there are used again afterwards.
        const int r = PrepareFrame(data);
        return r == 0 ? TransferFrame(data, false) : r;
    }
    if (data->IsName("RynDataVideoImage") || data->IsName("RynDataBlip") || data->IsName("RynDataAncillary")) {
        RynDataFrame borrowed;
        borrowed.AddItem(data, 1);
        const int r = PrepareFrame(&borrowed);
        return r == 0 ? TransferFrame(&borrowed, false) : r;
    }
    return kRynNotSupported;
}

// ---- Frames ------------------------------------------------------------------------------

int RynDeviceVrd::PrepareFrame(RynData* frame)
{
    if (!m_components || !m_components->main || !frame)
        return 3;
    CVRDCardComponent& card = *m_components->main;
    if (frame->IsName("RynDataFrame")) {
        auto* f = static_cast<RynDataFrame*>(frame);
        // A capture container ends up with exactly one image, whatever the caller put in: one is
        // added to an empty frame and surplus ones are removed. The items are counted only after
        // this.
        if (f->CountItems("RynDataVideoImage") == 0)
            f->AddItem(new RynDataVideoImage(), 0);
        while (f->CountItems("RynDataVideoImage") > 1)
            f->RemoveItem("RynDataVideoImage");
    }
    const unsigned count = frame->GetCount();
    if (count == 0)
        return 3;
    const int64_t flags = Setting(RynDataDevice::kTransfer);
    VRDFrameBufferFormat cardFb = VRDFrameBufferFormat(26);
    card.GetFrameBufferFormat(0, cardFb);
    VRDVideoFormat cardFormat = VRDVideoFormat(0);
    card.GetVideoFormat(cardFormat, 0);
    const int pixel = ZAVPixelFormatVrd::PixelFormatId(int(cardFb));
    const ZAVVideoFormat format(ZAVVideoFormatVrd::FrameworkIndex(int(cardFormat)));
    const VrdImageRaster raster = VrdRasterFor(format, pixel, int32_t(Setting(RynDataDevice::kRasterVariant)));
    const bool vanc = (flags & 0x20) != 0;
    // With VANC on, the picture grows by 20 lines at height 720 and by 32 at any other height. A
    // 1080-line picture is thus announced with 1112 lines, and kAncillaryLines tells the reader
    // how many of them are not picture.
    const int32_t vancLines = vanc ? (raster.height == 720 ? 20 : 32) : 0;
    uint32_t channels = 0;
    card.GetNumberAudioChannels(channels, 0);
    channels = std::min<uint32_t>(channels, 16);
    const ZAVAudioBase audio = VrdAudioBase(channels);
    // The driver's aligned size, taken with the same VANC choice as the height. It can exceed row
    // bytes times height, so it is the size to allocate by.
    const int64_t bufferBytes = GetAlignedFrameBytes(cardFormat, cardFb, vanc, false);
    bool prepared = false;
    for (unsigned i = 0; i < count; ++i) {
        RynData* item = frame->GetItem(i);
        if (IsItem(item, "RynDataVideoImage")) {
            // Saved across Restamp and written back below, so that the caller's frame number is
            // kept.
            const int64_t number = item->Get64(RynDataVideoImage::kFrameNumber);
            item->Restamp();
            item->SetType64(RynDataVideoImage::kWidth, raster.width);
            item->SetType64(RynDataVideoImage::kHeight, raster.height + vancLines);
            item->SetType64(RynDataVideoImage::kPixelFormat, int64_t(raster.fourcc.GetCode()));
            item->SetType64(RynDataVideoImage::kRowBytes, raster.rowBytes);
            item->SetType64(RynDataVideoImage::kFrameNumber, number);
            item->SetType64(RynDataVideoImage::kBottomUp, 0);
            item->SetTypeTimeBase(RynDataVideoImage::kFrameRate, raster.timeBase);
            item->SetType64(RynDataVideoImage::kPixelBytes, bufferBytes);
            item->SetType64(RynDataVideoImage::kFieldMode, format.GetFieldMode());
            item->SetTypeRect(RynDataVideoImage::kPixelAspect, raster.aspect);
            item->SetType64(RynDataVideoImage::kAncillaryLines, vancLines);
            prepared = true;
        } else if (IsItem(item, "RynDataBlip")) {
            PrepareVrdBlip(item, raster.timeBase, audio, channels);
            prepared = true;
        }
    }
    return prepared ? 0 : 3;
}

int RynDeviceVrd::TransferFrame(RynData* frame, bool toCard)
{
    if (!m_components || !m_components->main || !frame)
        return 3;
    Components& c = *m_components;
    CVRDCardComponent& main = *c.main;
    const bool capture = !toCard;
    VRDRingflowStatusMsg status;
    // State and level are checked on the main channel alone, for both streams. Nothing has been
    // moved when 7 or 13 is returned.
    if (!main.RingflowGetStatus(0, status))
        return 7;
    if (status.state != 1 && status.state != 2 && status.state != 3 && status.state != 5)
        return 7;
    // A capture needs two frames in the ring before one is taken.
    if (capture && status.bufferLevel < 2)
        return 13;
    // Keeps one frame of the ring free: for a ring from 0 to 6 the limit is 6 of its 7 frames. The
    // signed arithmetic avoids a wrap in the subtraction.
    if (!capture && int64_t(status.bufferLevel) >= int64_t(main.RingEnd()) - int64_t(main.RingStart()))
        return 13;
    const unsigned count = frame->GetCount();
    if (count == 0)
        return 3;
    RynData* first = nullptr;
    RynData* last = nullptr;
    RynData* blip = nullptr;
    RynDataAncillary* anc = nullptr;
    for (unsigned i = 0; i < count; ++i) {
        RynData* item = frame->GetItem(i);
        if (IsItem(item, "RynDataVideoImage")) {
            // The main stream takes the first image and the second stream the last. With a single
            // image both point to the same one, so one picture can feed two channels.
            if (!first)
                first = item;
            last = item;
        } else if (IsItem(item, "RynDataBlip")) {
            blip = item;
        } else if (IsItem(item, "RynDataAncillary")) {
            anc = static_cast<RynDataAncillary*>(item);
        }
    }
    if (!first)
        return 11;
    const int64_t flags = Setting(RynDataDevice::kTransfer);
    VRDVideoFormat cardFormat = VRDVideoFormat(0);
    main.GetVideoFormat(cardFormat, 0);
    const int index = ZAVVideoFormatVrd::FrameworkIndex(int(cardFormat));
    const ZAVVideoFormat format(index);
    const bool sd = index != 0 && format.IsStandardDefinition();
    // Captions need both an ancillary item in the frame and a card with this feature; without
    // either the transfer carries no ancillary buffers.
    const bool captions = anc && DeviceHasFeatureFlag400(main.GetDeviceID());
    int result = 3;
    struct Use {
        CVRDCardComponent* card;
        RynData* image;
    } uses[2] = {{&main, first}, {(flags & 2) ? c.second : nullptr, last}};
    for (int u = 0; u < 2; ++u) {
        CVRDCardComponent* card = uses[u].card;
        RynData* image = uses[u].image;
        if (!card || !image)
            continue;
        VRDRingflowTransferMsg xfer;
        // Gives 0 and 1 for playout on the main and second stream, and 2 and 3 for capture.
        xfer.circulationCode = uint32_t(u + (capture ? 2 : 0));
        xfer.frameBufferFormat = uint32_t(ZAVPixelFormatVrd::CardFormat(
            RynFourcc(uint32_t(image->Get64(RynDataVideoImage::kPixelFormat))).GetPixelCode()));
        const bool flipped = image->Get64(RynDataVideoImage::kBottomUp) != 0;
        xfer.frameBufferOrientation = flipped ? 1 : 0;
        xfer.SetSegmentInfo(1, 0, 0, 0);
        int64_t address = 0;
        image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
        // From the picture's address on: a reader may leave bytes before it.
        const int64_t bytes = RynDataVideoImage::BytesFromAddress(image);
        const int64_t rowBytes = image->Get64(RynDataVideoImage::kRowBytes),
                      height = image->Get64(RynDataVideoImage::kHeight);
        // Bottom-up pictures wider than 2048 are turned over here, one row per transfer. Narrower
        // ones are left to the driver through the orientation field. A picture of one row, or
        // without row bytes, has nothing to turn.
        const bool rowByRow = image->Get64(RynDataVideoImage::kWidth) > 2048 && flipped && rowBytes > 0 && height > 1;
        if (rowByRow) {
            xfer.frameBufferOrientation = 0;
            // The last row in memory is the top row of a bottom-up picture, so it goes out with
            // the ring transfer as the frame's first row. The rest follow once the driver has told
            // which frame it used.
            xfer.SetVideoBuffer(reinterpret_cast<uint8_t*>(address) + (height - 1) * rowBytes, uint32_t(rowBytes));
        } else {
            xfer.SetVideoBuffer(reinterpret_cast<void*>(address), uint32_t(bytes));
        }
        // Only the lower 32 bits of the frame's value go into the cookie. For playout, Query
        // returns the cookie of the shown frame as the stamp.
        xfer.userCookie = uint64_t(uint32_t(frame->GetValue64()));
        if (blip) {
            int64_t audioAddress = 0, audioBytes = 0;
            blip->QueryType64(RynDataBlip::kSampleAddress, &audioAddress);
            blip->QueryType64(RynDataBlip::kSampleBytes, &audioBytes);
            xfer.SetAudioBuffer(reinterpret_cast<void*>(audioAddress), uint32_t(audioBytes));
        }
        if (flags & 8) {
            ZAVTimeBase tb;
            image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &tb);
            const bool drop = image->Get64(RynDataVideoImage::kDropFrame) != 0;
            const double fps = tb.GetFrameDuration() > 0 ? double(tb.GetFrameTimeScale()) / tb.GetFrameDuration() : 0;
            VRDTimecodeFormat code = VRD_TCFORMAT_UNKNOWN;
            // The rate is rounded to its nominal value: 30000/1001, or 29.97, picks case 30. A
            // time base without duration gives 0 and the unknown format.
            switch (std::lround(fps)) {
            case 24: code = VRD_TCFORMAT_24FPS; break;
            case 25: code = VRD_TCFORMAT_25FPS; break;
            case 30: code = drop ? VRD_TCFORMAT_30FPS_DF : VRD_TCFORMAT_30FPS; break;
            case 50: code = VRD_TCFORMAT_50FPS; break;
            case 60: code = drop ? VRD_TCFORMAT_60FPS_DF : VRD_TCFORMAT_60FPS; break;
            default: break;
            }
            VRDRP188Data words;
            // If the time code cannot be converted, the message keeps its initial RP188 words.
            if (CRP188(uint32_t(image->Get64(RynDataVideoImage::kTimeCode)), code).GetRP188Reg(words)) {
                xfer.rp188.dbb = words.dbb;
                xfer.rp188.low = words.low;
                xfer.rp188.high = words.high;
            }
        }
        if (u == 0 && captions) {
            if (capture) {
                // Both buffers are overwritten with a fixed pattern before a capture, so that
                // packets left from an earlier frame cannot be taken for new ones. Captions are
                // exchanged on the main stream only.
                std::memset(card->Field1(), 0xAA, 2048);
                std::memset(card->Field2(), 0xBB, 2048);
                xfer.SetAncBuffers(card->Field1(), 2048, card->Field2(), 2048);
            } else {
                CaptionData data;
                anc->GetCaptionData(&data);
                // Stays 0 if there are no captions or if building the packet fails at any step;
                // the test at the end then leaves the ancillary buffers out of the transfer.
                uint32_t written = 0;
                if (!AllAbsent(data)) {
                    if (sd) {
                        ZAVAncillaryData_Cea608_Line21 line;
                        line.SetCEA608Bytes(data.f1_got608CaptionData ? data.f1_char1 : 0x80,
                                            data.f1_got608CaptionData ? data.f1_char2 : 0x80);
                        line.SetDataLocation(0, 1, 0, 21);
                        line.GeneratePayloadData();
                        line.GenerateTransmitData(card->Field1(), 2048, written);
                    } else {
                        // Made at the first high-definition caption and kept with the stream, so
                        // later frames use the same translator and its settings. If it cannot be
                        // made, the frame goes out without captions.
                        if (!card->Translator() && CVRDCaptionTranslator608to708::Create(card->Translator())) {
                            card->Translator()->SetDisplayChannel(0);
                            card->Translator()->SetChannelEnabled(0, true);
                            card->Translator()->SetChannelServiceNumber(0, 1);
                        }
                        const uint16_t* words = nullptr;
                        int n = 0;
                        // The 608 characters are packed into a 708 packet at the card's frame
                        // rate. A result needs more than 7 words: six before the payload, the
                        // checksum after it, and at least one word of data between.
                        if (card->Translator() && card->Translator()->ProcessNew608FrameData(data) &&
                            card->Translator()->MakeSMPTE334AncPacket(GetVideoFormatFrameRate(cardFormat), 1, words, n) &&
                            words && n > 7) {
                            // Word 5 is the data count of the ancillary packet. Its upper bits are
                            // parity, so only the lower 8 count: a word of 0x249 means 73 bytes,
                            // which lie in words 6 to 78.
                            const uint32_t length = words[5] & 0xFF;
                            // The count comes from the packet itself, so it is tested against the
                            // words really delivered and against the 2048 bytes used here before
                            // anything is copied.
                            if (int(6 + length) <= n && length <= 2048) {
                                for (uint32_t i = 0; i < length; ++i)
                                    card->Scratch()[i] = uint8_t(words[6 + i]);
                                ZAVAncillaryData_Cea708 packet;
                                // 0x61 with 0x01 is the identifier pair of CEA-708 caption packets
                                // in SMPTE 334.
                                packet.SetDID(0x61);
                                packet.SetSID(0x01);
                                packet.SetDataLocation(0, 1, 0, 9);
                                packet.SetDataCoding(ZAVAncDataCoding::Digital);
                                packet.SetPayloadData(card->Scratch(), length);
                                // The checksum covers identifiers and payload, so it has to be
                                // worked out after they are set and before the packet is written.
                                packet.SetChecksum(packet.CalculateChecksum());
                                packet.GenerateTransmitData(card->Field1(), 2048, written);
                            }
                        }
                    }
                }
                if (written)
                    xfer.SetAncBuffers(card->Field1(), 2048, nullptr, 0);
            }
        }
        // A stream whose transfer fails does not keep the other from being served. The result is 0
        // once one stream has succeeded, and remains 3 if none has.
        if (!card->RingflowTransfer(card->Channel(), xfer))
            continue;
        result = 0;
        if (rowByRow) {
            const uint32_t frameNumber = xfer.status.transferFrame;
            // Row k of the frame comes from, or goes to, row height - 1 - k in memory. For 2160
            // lines, k = 1 pairs card row 1 with memory row 2158, and k = 2159 pairs the last card
            // row with memory row 0. Row 0 was moved by the ring transfer, hence the start at 1.
            for (int64_t k = 1; k < height; ++k) {
                uint8_t* host = reinterpret_cast<uint8_t*>(address) + (height - 1 - k) * rowBytes;
                const bool ok = capture ? card->DMARead(7, frameNumber, host, uint32_t(k * rowBytes), uint32_t(rowBytes), true)
                                        : card->DMAWrite(7, frameNumber, host, uint32_t(k * rowBytes), uint32_t(rowBytes), true);
                // A failing row ends the whole call with 7; the rows before it have been moved,
                // and a second stream still to come is not served.
                if (!ok)
                    return 7;
            }
        }
        if (!capture)
            continue;
        uint32_t reg29 = 0;
        card->ReadRegister(RegRP188InOut1DBB, reg29);
        int64_t frameCount = 0;
        bool drop = false;
        const VRDMsgTimecode& tc = xfer.status.frameStamp.ringflowTimecode;
        // Bit 17 of the register decides whether the time code in the frame stamp is used. Without
        // it the frame count is 0 and the drop flag is off.
        if (reg29 & (1u << 17)) {
            ZAVTimeBase tb;
            image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &tb);
            ZAVTimeCode timecode;
            timecode.SetRP188(tc.dbb, tc.low, tc.high, tb);
            frameCount = timecode.GetFrame();
            drop = ZAVTimeCode::QueryIsRP188DropFrame(tc.dbb, tc.low, tc.high);
        }
        image->SetType64(RynDataVideoImage::kTimeCode, frameCount);
        image->SetType64(RynDataVideoImage::kDropFrame, drop ? 1 : 0);
        image->SetType64(RynDataVideoImage::kCaptureTime, FrameTimeMicroseconds(xfer.status.frameStamp.frameTime));
        // Replaces the buffer size from PrepareFrame by the size of the picture, VANC lines
        // included, since the height counts them.
        image->SetType64(RynDataVideoImage::kPixelBytes,
                         image->Get64(RynDataVideoImage::kRowBytes) * image->Get64(RynDataVideoImage::kHeight));
        if (blip)
            blip->SetType64(RynDataBlip::kSampleBytes, xfer.status.audioTransferSize);
        if (anc) {
            anc->SetType64(RynDataAncillary::kTimeCode, frameCount);
            anc->SetType64(RynDataAncillary::kDropFrame, drop ? 1 : 0);
        }
        if (u == 0 && captions) {
            bool found = false;
            const uint8_t* fields[2] = {card->Field1(), card->Field2()};
            const uint32_t sizes[2] = {xfer.status.ancField1Size, xfer.status.ancField2Size};
            // The first field that yields captions ends the search. A size of 0 means nothing was
            // captured, and one above 2048 would reach past what was offered, so both are passed
            // over.
            for (int f = 0; f < 2 && !found; ++f) {
                if (sizes[f] == 0 || sizes[f] > 2048)
                    continue;
                ZAVAncillaryList list;
                list.SetAnalogAncillaryDataTypeForLine(21, ZAVAncDataType::Cea608Line21);
                list.AddReceivedAncillaryData(fields[f], sizes[f]);
                if (sd) {
                    if (ZAVAncillaryData* p = list.GetAncillaryDataWithType(ZAVAncDataType::Cea608Line21, 0)) {
                        ZAVAncillaryData_Cea608_Line21 line(p);
                        line.ParsePayloadData();
                        uint8_t b1 = 0x80, b2 = 0x80;
                        bool valid = false;
                        line.GetCEA608Bytes(b1, b2, valid);
                        // The characters are taken over only if the line decoded as valid;
                        // otherwise the second field still gets its turn.
                        if (valid) {
                            anc->SetCaptionData(CaptionData(b1, b2));
                            found = true;
                        }
                    }
                } else if (ZAVAncillaryData* p = list.GetAncillaryDataWithType(ZAVAncDataType::Cea708, 0)) {
                    // Made at the first 708 packet and kept with the stream; its display channel
                    // is set only then.
                    if (!card->Decoder() && CVRDCaptionDecoder708::Create(card->Decoder()))
                        card->Decoder()->SetDisplayChannel(0);
                    if (card->Decoder() && card->Decoder()->SetSMPTE334AncData(p->GetPayloadPointer(), p->GetPayloadByteCount())) {
                        bool flag = false;
                        card->Decoder()->ParseSMPTE334AncPacket(flag);
                        const CaptionData data = card->Decoder()->Get608CaptionData();
                        anc->SetCaptionData(data);
                        // A packet can be well formed and still carry no 608 characters. That
                        // counts as not found, and the next field is tried.
                        found = !AllAbsent(data);
                    }
                }
            }
            anc->SetType64(RynDataAncillary::kHasData, found ? 1 : 0);
            // Clears the length so that a packet left in the item from an earlier frame is not
            // read as belonging to this one.
            if (!found)
                anc->SetType64(RynDataAncillary::kPacketBytes, 0);
        }
    }
    return result;
}
