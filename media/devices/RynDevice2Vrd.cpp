// Opening, claiming, closing, querying and configuring the card device
// module, and its transport commands. Frame and serial transfer live in
// RynDevice2VrdTransfer.cpp, captions in RynDevice2VrdCaptions.cpp.
#include "media/devices/RynDevice2Vrd.h"

#include "base/system/ZAVMemory.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataStamp.h"
#include "media/core/data/RynDataDevice.h"
#include "media/devices/RynDeviceVrdCommon.h"
#include "media/devices/ZAVPixelFormatVrd.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDRegisterTables.h"

#include <cstring>
#include <unistd.h>

namespace {

// Opens one board, sets up channel 0 for capture or playout and steers the frame ring that carries
// its frames. Open creates the card object and the settings store that owns it, and a claim ties
// the board to this process until Close gives it back. The setters write to the card and then pass
// the value to the base class, so ConfigureChannel can work from the stored settings.
// ConfigureChannel turns those settings into one or three rings and leaves channel 0's code in
// m_ringCode, which WriteControl and Close use afterwards. The working order is therefore Open
// with a claim, ConfigureChannel, transport commands, Close.
constexpr uint32_t kSerialInterrupt = 15;
constexpr uint32_t kTolvan4 = 0x10518400;

// Words of the ring's frame stamp record, and how often a stamp is asked for
// again when the output moved on while it was asked for.
constexpr int kStampCurrentFrame = 18;
constexpr int kStampCookie = 31;
constexpr int kStampAttempts = 4;

// The index counts 32-bit words, so index 14 reads bytes 56 to 59 of the record. Copying the bytes
// avoids reading a byte array through a uint32_t pointer, which alignment and aliasing rules do
// not allow in general.
uint32_t Word(const uint8_t* record, int index)
{
    uint32_t v;
    std::memcpy(&v, record + 4 * index, 4);
    return v;
}

// Status record as the ring calls fill it, 20 words long; the highest word read here is 16, at
// bytes 64 to 67. It starts at zero, so a status call that writes nothing reads as state 0, which
// ConfigureChannel counts as no ring running.
struct RingStatus {
    uint8_t bytes[80] = {};
    uint32_t State() const { return Word(bytes, 1); }
    uint32_t Start() const { return Word(bytes, 2); }
    uint32_t End() const { return Word(bytes, 3); }
    uint32_t Active() const { return Word(bytes, 4); }
    uint32_t Processed() const { return Word(bytes, 14); }
    uint32_t Dropped() const { return Word(bytes, 15); }
    uint32_t Level() const { return Word(bytes, 16); }
};

}  // namespace

RynDevice2Vrd::RynDevice2Vrd()
{
    SetName("RynDevice2Vrd");
    // These buffers belong to the object and not to an open session, so they outlast Close and a
    // later Open. An allocation can fail and leave a null pointer, hence the tests before
    // clearing. Encode708 uses the second half of m_anc2 as its scratch area.
    m_anc1 = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(4096, 4096));
    m_anc2 = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(4096, 4096));
    if (m_anc1)
        std::memset(m_anc1, 0, 4096);
    if (m_anc2)
        std::memset(m_anc2, 0, 4096);
}

RynDevice2Vrd::~RynDevice2Vrd()
{
    // Inside a destructor this call runs this class's own Close, even for a derived object. It
    // releases the claim and the card if the owner has not already done so; after an earlier Close
    // it finds no card and touches no hardware.
    Close();
    ZAVMemory::FreeAligned(m_anc1);
    ZAVMemory::FreeAligned(m_anc2);
}

// Index 1, for example, gives 1 for playout and 3 for capture. ConfigureChannel uses the same
// codes directly: 0, 1 and 6 for playout, 2, 3 and 8 for capture. An index above 3 yields 18,
// which is in neither table.
uint32_t RynDevice2Vrd::SelectRingCode(uint32_t ringIndex, bool capture)
{
    static const uint32_t kPlay[4] = {0, 1, 6, 7};
    static const uint32_t kCapture[4] = {2, 3, 8, 9};
    return ringIndex < 4 ? (capture ? kCapture[ringIndex] : kPlay[ringIndex]) : 18;
}

// ---- Open and close ----------------------------------------------------------------------

int RynDevice2Vrd::Open(uint8_t claim)
{
    // Cleared before the first return, so IsClaimed stays false on any path that ends before the
    // claim succeeds.
    m_claimed = false;
    Message("Open: %s\n", m_typeName);
    const int64_t board = Setting(RynDataDevice::kBoardIndex);
    if (board == -1)
        return kRynNotSupported;
    CVRDDeviceScanner scanner(true, 256);
    if (board < 0 || uint64_t(board) >= scanner.GetNumDevices())
        return kRynNotSupported;
    // A card left by an earlier Open is reused, so a caller can open without a claim to query the
    // board and call again with one. The board index then has no effect on which card is used.
    if (!m_card) {
        m_card = new (std::nothrow) CVRDVidProc(uint32_t(board), false, 256);
        if (!m_card)
            return kRynNoCard;
        if (!m_settings)
            m_settings = new DeviceSettings();
        VRDDeviceInfo info;
        const uint32_t deviceId = scanner.GetDeviceInfo(uint32_t(board), info) ? uint32_t(info.deviceID) : 0;
        // From here the settings store owns the card, and deleting the store deletes the card with
        // it. The device ID is 0 when the scanner cannot describe the board.
        m_settings->OpenDevice(m_card, deviceId, int(board));
    }
    const uint32_t signature = uint32_t(Setting(RynDataDevice::kSignature));
    // An open without a claim or a signature succeeds here with a card usable for queries. It
    // skips the interrupt setup below and the QueryDeviceInfo call at the end.
    if (signature == 0 || !claim)
        return kRynOk;
    // The claim is made with the signature and process ID together, and Close must release it with
    // the same pair. On refusal the card object stays open, so queries still work.
    if (!m_card->ClaimBoardForApplication(signature, int32_t(getpid()))) {
        m_claimed = false;
        return kRynAlreadyOpen;
    }
    m_claimed = true;
    // Defaults are loaded only when the store reports that no settings are applied yet; otherwise
    // the board keeps the ones it has.
    if (m_settings->AreSettingsApplied() == 0) {
        m_settings->LoadDefaults();
        m_settings->ApplyToDevice();
    }
    m_card->WriteRegister(kVReg10374, 1);
    uint32_t serial = 0;
    if (m_card->ReadRegister(RegRS422Control, serial) && (serial & 0x100)) {
        // The OR keeps the bits already set: 0x100 becomes 0x1C9. Bit 0x100 stays in the written
        // value, and Close tests that same bit to decide whether to undo the serial setup. If the
        // interrupt cannot be enabled or subscribed, Open returns with the claim still held, so
        // Close is needed to give the board back.
        m_card->WriteRegister(RegRS422Control, serial | 0xC9);
        if (!m_card->EnableInterrupt(VRDInterruptEnum(kSerialInterrupt)) ||
            !m_card->SubscribeEvent(VRDInterruptEnum(kSerialInterrupt)))
            return kRynNotSupported;
    }
    // This is the vertical interrupt of channel 0 that WaitForVertical waits on; Close drops the
    // subscription.
    m_card->EnableOutputInterrupt(0);
    m_card->SubscribeOutputVerticalEvent(0);
    return QueryDeviceInfo(m_card);
}

int RynDevice2Vrd::Close()
{
    // An object that opened without a claim must not stop the ring or reset registers, since
    // another process may be running the board.
    if (m_card && m_claimed) {
        uint32_t serial = 0;
        if (m_card->ReadRegister(RegRS422Control, serial) && (serial & 0x100)) {
            m_card->WriteRegister(RegRS422Control, 0);
            m_card->DisableInterrupt(VRDInterruptEnum(kSerialInterrupt));
            m_card->UnsubscribeEvent(VRDInterruptEnum(kSerialInterrupt));
        }
        // The ring is stopped while the board is still held; once it is released, another process
        // may claim it and start a ring of its own.
        m_card->RingflowStopCode(uint32_t(m_ringCode));
        m_card->WriteRegister(kVReg10374, 0);
        m_card->UnsubscribeOutputVerticalEvent(0);
        const uint32_t signature = uint32_t(Setting(RynDataDevice::kSignature));
        if (signature != 0)
            m_card->ReleaseBoardForApplication(signature, int32_t(getpid()));
        uint32_t owner = 0;
        int32_t pid = 0;
        // The flag is taken from what the board reports after the release. It stays true only if
        // the board still names this signature and this process as its owner.
        m_claimed = m_card->GetBoardOwner(owner, pid) && owner == signature && pid == int32_t(getpid());
    }
    if (m_card) {
        // The pointer is dropped without a delete because the settings store deletes the card;
        // deleting both would free it twice. A second Close finds null here and does nothing but
        // log.
        m_card = nullptr;
        delete m_settings;  // deletes the card
        m_settings = nullptr;
    }
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

// ---- Queries -----------------------------------------------------------------------------

int RynDevice2Vrd::Set(RynData* data)
{
    return RynDevice::Set(data);
}

int RynDevice2Vrd::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataDevice")) {
        if (!m_card)
            return kRynNotSupported;
        // The base class fills the record first, so the values read from the card below replace
        // the stored ones.
        RynDevice::Query(data);
        VRDVideoFormat format = VRDVideoFormat(0);
        m_card->GetVideoFormat(format, 0);
        data->SetType64(RynDataDevice::kVideoFormat, ZAVVideoFormatVrd::FrameworkIndex(int(format)));
        VRDFrameBufferFormat fb = VRDFrameBufferFormat(26);
        m_card->GetFrameBufferFormat(0, fb);
        data->SetType64(RynDataDevice::kPixelFormat, ZAVPixelFormatVrd::PixelFormatId(int(fb)));
        // Starting at 1 means a register that cannot be read reports progressive as not switched
        // off.
        uint32_t v = 1;
        m_card->ReadRegister(kVRegUseProgressive, v);
        data->SetType64(RynDataDevice::kProgressiveOff, v == 0 ? 1 : 0);
        v = 0;
        m_card->ReadRegister(kVRegTestPatternFormat, v);
        data->SetType64(RynDataDevice::kTestPattern, v == 1 ? 3 : v == 2 ? 1 : v == 3 ? 2 : 0);
        v = 0;
        m_card->ReadRegister(kVRegVANCMode, v);
        // The member keeps the register's raw value, while the record receives just 0 or 1.
        m_vancMode = v;
        data->SetType64(RynDataDevice::kVancMode, v != 0 ? 1 : 0);
        v = 0;
        m_card->ReadRegister(kVRegVideoFormat, v);
        data->SetType64(RynDataDevice::kStoredVideoFormat, ZAVVideoFormatVrd::FrameworkIndex(int(v)));
        v = 0;
        m_card->ReadRegister(kVRegIsDefaultDevice, v);
        data->SetType64(RynDataDevice::kDefaultDevice, int32_t(v));
        RingStatus status;
        // The code comes from the direction setting and not from m_ringCode, so the query also
        // suits a channel that ConfigureChannel has not set up yet.
        m_card->RingflowGetStatusCode(Setting(RynDataDevice::kDirection) == RynDataDevice::kInput ? 2 : 0,
                                      status.bytes);
        data->SetType64(RynDataDevice::kFramesProcessed, status.Processed());
        data->SetType64(RynDataDevice::kFramesDropped, status.Dropped());
        data->SetType64(RynDataDevice::kFramesWaiting, status.Level());
        // Both ends belong to the ring, so frames 0 to 6 count as 7.
        data->SetType64(RynDataDevice::kRingFrames, uint32_t(status.End() - status.Start() + 1));
        return kRynOk;
    }
    if (data->IsName("RynDataStamp")) {
        if (!m_card)
            return kRynNotSupported;
        RingStatus status;
        // Code 0 is channel 0's playout ring, so the stamp is about output whatever the direction
        // setting says.
        m_card->RingflowGetStatusCode(0, status.bytes);
        const uint32_t s = status.State();
        data->SetType64(RynDataStamp::kState, s == 3 ? 2 : s == 4 ? 3 : s == 5 ? 1 : 0);
        // The frame shown and its stamp come from two calls: between them
        // the ring may move on and a transfer refill that frame with a later
        // one, whose cookie would count frames as shown before their turn. A
        // stamp names the frame shown when it was taken: only a stamp of that
        // frame is the one on the output.
        uint32_t frame = status.Active();
        for (int attempt = 0; attempt < kStampAttempts; ++attempt) {
            uint8_t stamp[128] = {};
            if (!m_card->RingflowGetFrameStampCode(0, frame, stamp))
                return kRynNotReady;
            if (Word(stamp, kStampCurrentFrame) == frame) {
                data->SetType64(RynDataStamp::kStamp, int64_t(Word(stamp, kStampCookie)));
                return kRynOk;
            }
            // The retry follows the frame named by the stamp. If the status said 3 and the stamp
            // says 4, the next round asks for frame 4 and accepts the cookie if the stamp still
            // says 4. Four misses give kRynNotReady, with the state already written to the record
            // but no stamp.
            frame = Word(stamp, kStampCurrentFrame);
        }
        return kRynNotReady;
    }
    return RynDevice::Query(data);
}

int RynDevice2Vrd::QueryDeviceInfo(CVRDVidProc* card)
{
    return FillVrdDeviceFeatures(m_features, Setting(RynDataDevice::kBoardIndex), card, true);
}

// ---- Formats and modes -------------------------------------------------------------------

int RynDevice2Vrd::GetDefaultVideoFormat()
{
    uint32_t v = 0;
    // This is the format stored in the register, while GetVideoFormat returns the one the card is
    // running. The result is 0 without a card or after a failed read.
    if (!m_card || !m_card->ReadRegister(kVRegVideoFormat, v))
        return 0;
    return ZAVVideoFormatVrd::FrameworkIndex(int(v));
}

int RynDevice2Vrd::GetDefaultPixelFormat()
{
    uint32_t v = 0;
    if (!m_card || !m_card->ReadRegister(kVRegTestPatternFormat, v))
        return 0;
    // The register's numbers differ from the pixel format ids: 1 stands for id 8 and 3 for id 4.
    // ConfigureChannel falls back on this when no pixel format is set.
    switch (v) {
    case 0: return 1;
    case 1: return 8;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

bool RynDevice2Vrd::IsProgressiveOff()
{
    uint32_t v = 1;
    return m_card && m_card->ReadRegister(kVRegUseProgressive, v) && v == 0;
}

bool RynDevice2Vrd::CanDoVideoFormat(int index)
{
    if (!m_card)
        return false;
    // An index outside 0 to 77 is treated as index 0, as in SetVideoFormat and
    // IsInterlacedOrSegmented.
    if (index < 0 || index > 77)
        index = 0;
    return DeviceCanDoVideoFormat(m_card->GetDeviceID(), VRDVideoFormat(ZAVVideoFormatVrd::CardFormat(index)));
}

bool RynDevice2Vrd::CanDoPixelFormat(int id)
{
    if (!m_card)
        return false;
    return DeviceCanDoFrameBufferFormat(m_card->GetDeviceID(), VRDFrameBufferFormat(ZAVPixelFormatVrd::CardFormat(id)));
}

bool RynDevice2Vrd::IsClaimed() { return m_claimed; }

int RynDevice2Vrd::SetMode(int32_t mode)
{
    // Mode 1 becomes 0 on the card and any other non-zero mode becomes 1. GetMode maps back, 1 to
    // 2 and the rest to 1, so with a card it does not return 0. Mode 0 leaves the card alone and
    // is only passed to the base class.
    if (m_card && mode != 0)
        m_card->SetMode(0, mode == 1 ? 0 : 1, false);
    return RynDevice::SetMode(mode);
}

int RynDevice2Vrd::GetMode()
{
    if (!m_card)
        return RynDevice::GetMode();
    uint32_t mode = 0;
    m_card->GetMode(0, mode);
    return mode == 1 ? 2 : 1;
}

bool RynDevice2Vrd::IsInterlacedOrSegmented(int index)
{
    // Segmented formats count together with interlaced ones because both send a frame as two
    // parts, which matters for the field wait in WaitForVertical.
    const ZAVVideoFormat format(index < 0 || index > 77 ? 0 : index);
    return format.GetFieldMode() != 0 || format.IsSegmented();
}

int RynDevice2Vrd::SetVideoFormat(int index)
{
    const int framework = (index < 0 || index > 77) ? 0 : index;
    const int wanted = ZAVVideoFormatVrd::CardFormat(framework);
    // Index 0 (and the rows the card cannot do) name no raster: the codecs
    // without a format of their own ask for it, meaning "keep the input's".
    // Switching the card to its unknown format would leave 1 x 1 frames.
    if (m_card && wanted != 0) {
        VRDVideoFormat current = VRDVideoFormat(0);
        m_card->GetVideoFormat(current, 0);
        const int c = int(current);
        // The framework's 1080p 50, 59.94 and 60 rows each map to two card
        // formats (18/23, 19/24, 20/25): either one counts as already set.
        const bool equivalent = wanted >= 18 && wanted <= 25 &&
                                (c == wanted || (c >= 18 && c <= 20 && wanted == c + 5) ||
                                 (wanted >= 18 && wanted <= 20 && c == wanted + 5));
        // With the card at 18 and 23 wanted, 23 equals 18 + 5 and the format is left alone, which
        // spares a running output a needless switch. Formats outside 18 to 25 are set again even
        // when unchanged, so callers such as ConfigureChannel compare first.
        if (!equivalent)
            m_card->SetVideoFormat(VRDVideoFormat(wanted), false, false, 0);
        m_card->SetGlobalControlBits20To21(IsInterlacedOrSegmented(framework) ? 1 : 0, 0);
    } else if (m_card && framework == index) {
        // The format kept is the one the frames are checked against: storing
        // 0 would flag every captured frame as a change of format.
        return RynDevice::SetVideoFormat(GetVideoFormat());
    }
    return RynDevice::SetVideoFormat(index);
}

int RynDevice2Vrd::GetVideoFormat()
{
    // With a card the answer is read from the hardware on each call, so a format changed by the
    // driver is seen too.
    if (!m_card)
        return RynDevice::GetVideoFormat();
    VRDVideoFormat format = VRDVideoFormat(0);
    m_card->GetVideoFormat(format, 0);
    return ZAVVideoFormatVrd::FrameworkIndex(int(format));
}

int RynDevice2Vrd::SetPixelFormat(int id)
{
    if (m_card)
        m_card->SetFrameBufferFormat(0, VRDFrameBufferFormat(ZAVPixelFormatVrd::CardFormat(id)), true);
    return RynDevice::SetPixelFormat(id);
}

int RynDevice2Vrd::GetPixelFormat()
{
    if (!m_card)
        return RynDevice::GetPixelFormat();
    VRDFrameBufferFormat fb = VRDFrameBufferFormat(26);
    m_card->GetFrameBufferFormat(0, fb);
    return ZAVPixelFormatVrd::PixelFormatId(int(fb));
}

int RynDevice2Vrd::SetRateMultiplier(uint32_t multiplier)
{
    if (m_card)
        m_card->WriteRegister(kVRegRateMultiplier, multiplier);
    return RynDevice::SetRateMultiplier(multiplier);
}

uint32_t RynDevice2Vrd::GetRateMultiplier()
{
    if (!m_card)
        return RynDevice::GetRateMultiplier();
    uint32_t v = 0;
    m_card->ReadRegister(kVRegRateMultiplier, v);
    return v;
}

// ---- Configuration -----------------------------------------------------------------------

void RynDevice2Vrd::WaitForVertical()
{
    if (!m_card)
        return;
    // An interlaced or segmented frame spans two verticals. Waiting for field 0 lines the next
    // command up with the start of a frame, where a plain vertical wait could end between its two
    // halves.
    if (IsInterlacedOrSegmented(GetVideoFormat()))
        m_card->WaitForOutputFieldID(0, 0);
    else
        m_card->WaitForOutputVerticalInterrupt(0);
}

// Applies mode, pixel format, video format and rate from the stored settings, then rebuilds the
// rings if their number, the mode or the transfer flags changed, or if forced. Returns 0 when the
// channel is ready or needed no rebuild, 3 without a card, a direction or bit 0 of the transfer
// flags, and 7 when channel 0's ring cannot be initialised.
int RynDevice2Vrd::ConfigureChannel(uint8_t force)
{
    if (!m_card)
        return 3;
    const int previousMode = GetMode();
    const bool wasCapture = previousMode == 2;
    // These are the three ring codes of the direction the card was in before this call. Channel
    // 0's own ring comes last, and its state is kept to decide on the stop and restart further
    // down.
    const uint32_t probe[3] = {wasCapture ? 8u : 6u, wasCapture ? 3u : 1u, wasCapture ? 2u : 0u};
    int running = 0;
    uint32_t channel0State = 0;
    for (int i = 0; i < 3; ++i) {
        RingStatus s;
        m_card->RingflowGetStatusCode(probe[i], s.bytes);
        if (s.State() > 0)
            ++running;
        if (i == 2)
            channel0State = s.State();
    }
    const int mode = int(Setting(RynDataDevice::kDirection));
    // Up to this point the card has only been read, so a missing direction leaves it as it was.
    if (mode == RynDataDevice::kNoDirection)
        return 3;
    SetMode(mode);
    const bool capture = mode == RynDataDevice::kInput;
    m_ringCode = capture ? 2 : 0;
    int pixel = int(Setting(RynDataDevice::kPixelFormat));
    const int64_t reduced = Setting(RynDataDevice::kRasterVariant);
    // The raster variant overrides the pixel format setting: 1 forces format 10, and 2 or 4 force
    // 12. Otherwise the setting holds, and a setting of 0 takes the card's default.
    if (reduced == 1)
        pixel = 10;
    else if (reduced == 2 || reduced == 4)
        pixel = 12;
    else if (pixel == 0)
        pixel = GetDefaultPixelFormat();
    SetPixelFormat(pixel);
    const int videoKey = int(Setting(RynDataDevice::kVideoFormat));
    if (videoKey != 0) {
        if (videoKey != GetVideoFormat())
            SetVideoFormat(videoKey);
    } else if (capture) {
        uint32_t follow = 0;
        m_card->ReadRegister(kVRegFollowInputFormatMode, follow);
        // A register that cannot be read leaves 0 here and so selects the stored default format.
        // Playout without a format setting skips this whole branch and keeps the card's format.
        if (follow == 0) {
            const int def = GetDefaultVideoFormat();
            if (def != GetVideoFormat())
                SetVideoFormat(def);
        } else {
            // The card runs in the format of the signal at its input (a
            // driver that follows the input itself has set it already).
            // Without a signal, or with one the card cannot take, it keeps
            // its format.
            const int input = GetInputVideoFormat();
            if (input > 0 && input != GetVideoFormat() && CanDoVideoFormat(input))
                SetVideoFormat(input);
        }
        // The format kept is the one captured frames are checked against:
        // left at 0 it would flag every frame as a change of format.
        if (Setting(RynDataDevice::kVideoFormat) == 0)
            RynDevice::SetVideoFormat(GetVideoFormat());
    }
    m_card->SetVANCMode(false, false, 0);
    uint32_t multiplier = uint32_t(Setting(RynDataDevice::kRateMultiplier));
    // Zero stands for no setting, so the card's current multiplier is used and then stored as the
    // setting.
    if (multiplier == 0)
        multiplier = GetRateMultiplier();
    SetRateMultiplier(multiplier);
    // Pixel format 31 with multiplier 2 needs three rings, while the same format with multiplier 1
    // needs one.
    const int wantedRings = ((pixel == 31 || pixel == 32) && multiplier > 1) ? 3 : 1;
    const int64_t flags = Setting(RynDataDevice::kTransfer);
    // With bit 0 clear, the mode, formats and rate above have still been applied; only the ring
    // setup is skipped.
    if (!(flags & 1))
        return 3;
    // Done ahead of the early return, so the noted input is renewed even when the rings are kept.
    NoteConfiguredInput(capture);
    // An unchanged setup returns here without disturbing a running ring. With no ring running the
    // count is 0, which matches neither 1 nor 3, so a first call goes on to build.
    if (wantedRings == running && !force && previousMode == mode && flags == m_lastFlags)
        return 0;
    m_card->WriteRegister(RegCh2Control, 0, 0x80, 7);
    // Flags of 13, which is 8 + 4 + 1, turn on time code and audio and keep the full ring length.
    const bool timecode = (flags & 8) != 0;
    const bool audio = (flags & 4) != 0;
    if (timecode) {
        const VRDRegisterTable& bit = vrdreg::GlobalChannelFlag;
        m_card->WriteRegister(bit.reg[0], capture ? 0 : 1, bit.mask[0], bit.shift[0]);
        m_card->SetRP188Source(0, 255);
    }
    m_card->SetChannelControlBit12(0, 0);
    m_card->SetAudioControlBit3(VRDAudioLoopBack(capture ? 1 : 0), 0);
    VRDFrameBufferFormat fb = VRDFrameBufferFormat(26);
    m_card->GetFrameBufferFormat(0, fb);
    if (capture)
        m_card->WriteRegister(RegCh1Control, 0, 0x400, 10);
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    m_card->GetFrameGeometry(geometry, 0);
    // Integer division makes 7 into 3 and 14 into 7. The end frame is inclusive, so a length of 7
    // gives frames 0 to 6.
    int n = (capture && uint32_t(m_card->GetDeviceID()) == kTolvan4) ? 14 : 7;
    if (flags & 2)
        n /= 2;
    m_ringStart = 0;
    m_ringEnd = n - 1;
    if (channel0State > 0)
        m_card->RingflowStopCode(uint32_t(m_ringCode));
    const uint8_t feature400 = DeviceHasFeatureFlag400(m_card->GetDeviceID()) ? 1 : 0;
    bool ok;
    if (wantedRings == 1) {
        ok = m_card->RingflowInitCode(uint32_t(m_ringCode), uint32_t(m_ringStart), m_ringEnd, 1, 0, audio, timecode, 0,
                                      0, 0, 0, feature400, timecode);
    } else {
        // The three rings use separate frames, 0 to 7, 8 to 15 and 16 to 17, so none overwrites
        // another; a changed range must keep them apart. The length worked out above does not
        // apply here. Audio and time code go with channel 0's ring alone, and the other two
        // channels take over its frame buffer format and direction.
        m_ringStart = 0;
        m_ringEnd = 7;
        m_card->SetFrameBufferFormat(2, fb, false);
        m_card->SetMode(2, capture ? 1 : 0, false);
        m_card->RingflowInitCode(capture ? 8 : 6, 8, 15, 1, 0, 0, 0, 0, 0, 0, 0, feature400, 0);
        m_card->SetFrameBufferFormat(1, fb, false);
        m_card->SetMode(1, capture ? 1 : 0, false);
        m_card->RingflowInitCode(capture ? 3 : 1, 16, 17, 1, 0, 0, 0, 0, 0, 0, 0, feature400, 0);
        ok = m_card->RingflowInitCode(uint32_t(m_ringCode), 0, 7, 3, 0, audio, timecode, 0, 0, 0, 0, feature400, 1);
    }
    // A ring that had got beyond state 1 is started again, so a change of setup does not leave it
    // standing. One that was idle or merely initialised waits for the play command.
    if (channel0State > 1) {
        RingStatus s;
        m_card->RingflowGetStatusCode(uint32_t(m_ringCode), s.bytes);
        if (s.State() == 1)
            m_card->RingflowStartCode(uint32_t(m_ringCode), 0);
    }
    m_lastFlags = flags;
    m_card->SetAudioControlBit31(VRDAudioBufferSize(1), 0);
    m_card->SetNumberAudioChannels(GetMaxAudioChannels(m_card->GetDeviceID()), 0);
    // The caller is held for ten waits, about a sixth of a second for a progressive format at 60
    // frames per second.
    if (wantedRings == 3)
        for (int i = 0; i < 10; ++i)
            WaitForVertical();
    return ok ? 0 : 7;
}

// ---- Transport commands ------------------------------------------------------------------

int RynDevice2Vrd::WriteControl(RynData* control)
{
    if (!m_card)
        return 3;
    const int64_t command = control->Get64(RynDataControl::kCommand);
    bool ok = true;
    switch (command) {
    case RynDataControl::kPlay: {
        WaitForVertical();
        RingStatus s;
        m_card->RingflowGetStatusCode(uint32_t(m_ringCode), s.bytes);
        // Play starts a ring that is initialised and waiting, the state ConfigureChannel looks for
        // before its own restart. A ring in another state is refused with 7; a paused one is
        // continued with kResumeRing.
        if (s.State() != 1)
            return 7;
        ok = m_card->RingflowStartCode(uint32_t(m_ringCode), 0);
        break;
    }
    case RynDataControl::kStill:
    case RynDataControl::kResumeRing:
    case RynDataControl::kPauseRing:
        WaitForVertical();
        // The flag pauses: 11 and 29 pause the ring, 28 resumes it.
        ok = m_card->RingflowPauseCode(uint32_t(m_ringCode), command != RynDataControl::kResumeRing);
        break;
    case RynDataControl::kStop:
        WaitForVertical();
        m_card->RingflowStopCode(uint32_t(m_ringCode));
        ok = m_card->RingflowCommand6(uint32_t(m_ringCode));
        break;
    case RynDataControl::kWaitVertical:
        // The choice is the same as in WaitForVertical, which returns nothing; here the caller is
        // told whether the wait succeeded.
        if (IsInterlacedOrSegmented(GetVideoFormat()))
            ok = m_card->WaitForOutputFieldID(0, 0);
        else
            ok = m_card->WaitForOutputVerticalInterrupt(0);
        break;
    case RynDataControl::kRingCommand6: ok = m_card->RingflowCommand6(uint32_t(m_ringCode)); break;
    // Without force, a configure command that changes nothing leaves the running ring alone.
    // ConfigureChannel's own result goes back to the caller.
    case RynDataControl::kConfigure: return ConfigureChannel(0);
    case RynDataControl::kRingCommand15: {
        RingStatus s;
        m_card->RingflowGetStatusCode(0, s.bytes);
        m_card->RingflowCommand15(0, s.Active());
        ok = m_card->RingflowCommand6(uint32_t(m_ringCode));
        break;
    }
    default: return RynLib::Write(control);
    }
    return ok ? 0 : 7;
}
