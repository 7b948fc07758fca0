// The snapshot build: settings groups, card queries, input formats, the
// HDMI and LTC groups and the state codes, every array index bounded.
#include "devicepanel/state/DeviceStateReader.h"

#include "devicepanel/support/DpInputVideoFormat.h"

#include <algorithm>
#include <cstring>

#include "devicepanel/support/DpVideoFormats.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDRegisterTables.h"

namespace
{
// Builds a fresh snapshot in a local variable and replaces the caller's copy only at the end.
// Settings getters supply most values, while direct card queries run only with an open device and
// otherwise leave the preset defaults. Later steps depend on earlier ones: input formats need the
// video format and input selection, and the codes need nearly everything. The comparison with the
// previous snapshot sits between filling the fields and computing the codes.
bool IsOneOf(int32_t id, std::initializer_list<int32_t> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool HasHdmi3dRegisters(int32_t id)
{
    return IsOneOf(id, {DEVICE_ID_TOLVAN3G, DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_ONDRA4KUFC, DEVICE_ID_ONDRAXT,
                        DEVICE_ID_TOLVAN4, DEVICE_ID_TOLVAN4UFC});
}

bool CanDoLtcOnRefIn(int32_t id)
{
    return IsOneOf(id, {DEVICE_ID_VELMAR1, DEVICE_ID_RVI, DEVICE_ID_ONDRAEXPRESS, DEVICE_ID_VELMAR3G,
                        DEVICE_ID_ONDRAXT, DEVICE_ID_VELMAR24, DEVICE_ID_ONDRA4K, DEVICE_ID_ONDRA4KUFC,
                        DEVICE_ID_VELMAR88, DEVICE_ID_VELMAR44});
}

bool HasSmpte425Output(int32_t id)
{
    return IsOneOf(id, {DEVICE_ID_VELMAR88, DEVICE_ID_ONDRA4K, DEVICE_ID_TOLVAN4, DEVICE_ID_VELMAR44});
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t ByteSwap(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

DeviceStateTraits DeviceStateTraitsFor(const VRDDeviceInfo& info)
{
    DeviceStateTraits t;
    t.deviceId = int(info.deviceID);
    t.sdiInputs = info.numVideoInputs;
    t.videoOutputs = info.numVideoOutputs;
    return t;
}

bool ReadDeviceState(DeviceSettings& ds, const VRDDeviceInfo& info, bool simulation, DeviceState& current)
{
    DeviceState s;
    // Many fields below are set only under a condition, so the cleared value is their result when
    // the condition fails.
    std::memset(&s, 0, sizeof s);
    const int32_t id = int32_t(info.deviceID);
    const bool open = ds.IsDeviceOpen();
    CVRDVidProc* card = open ? ds.Card() : nullptr;
    const DeviceStateTraits traits = DeviceStateTraitsFor(info);
    const int sdiInputs = info.numVideoInputs;

    s.deviceReady = ds.GetRegister10168Flag() || simulation;
    // Simulation makes the snapshot ready without any card, so code that dereferences the card has
    // to test this or the pointer, not deviceReady.
    const bool ready = s.deviceReady && card;
    s.defaultVideoOutputMode = ds.GetDefaultVideoOutputMode(true);
    s.videoFormat = s.deviceReady ? ds.GetVideoFormat(true) : 0;
    s.secondaryVideoFormat = ds.GetSecondaryVideoFormat(true);
    s.videoFormatCopy = s.videoFormat;
    s.everyFrameTaskMode = ds.GetEveryframeTaskMode(true);
    s.videoInput = ds.GetVideoInput(true);
    s.ownerSignature = ds.GetOwnerSignature();
    // A zero signature is replaced only while bit 0 of the task mode is clear; with the bit set, 0
    // stays visible.
    if (s.ownerSignature == 0 && (s.everyFrameTaskMode & 1) == 0)
        s.ownerSignature = 0x4F454D20; // "OEM "
    // One key is read, stored and defaulted for the first output's transport.
    const bool threeG = DeviceHas3GInputStatus(VRDDeviceID(id), 0);
    // The stored setting counts only with 3G and more than one output. A 3G device with one output
    // gets 4, one without 3G gets 3, and DeviceOutputState treats both numbers specially.
    s.dualStreamTransport = threeG && info.numVideoOutputs > 1 ? ds.GetSdiOut1TransportType(true) : (threeG ? 4 : 3);
    s.fourKOutputTransport = ds.Get4kOutputTransport(true);

    // Input formats: at most five entries, SDI inputs first, then HDMI, then analog.
    int slot = 0;
    // Carries the formats just read into each input query, so it is filled after them.
    DpInputFormatContext formatContext;
    formatContext.deviceId = uint32_t(id);
    formatContext.primary = s.videoFormat;
    formatContext.secondary = s.secondaryVideoFormat;
    formatContext.converterCount = info.numUpDownConverters;
    for (int i = 0; i < sdiInputs && slot < DeviceState::kInputFormats; ++i, ++slot)
    {
        // The flag arrays have four elements while formats have five slots, so a fifth SDI input
        // records its format only.
        if (i < 4)
        {
            s.inputIs3G[i] = ds.GetSdiInputStatusBit0(i);
            s.inputIs3Gb[i] = ds.GetSdiInputStatusBit1(i);
        }
        s.inputFormat[slot] = ready ? ReadInputVideoFormat(*card, formatContext, i) : 0;
        // A format that equals the output format or is its PsF twin is stored as the output
        // format, so the two count as the same from here on.
        if (IsSameFormatOrPsfTwin(s.inputFormat[slot], s.videoFormat))
            s.inputFormat[slot] = s.videoFormat;
        // Dual-link inputs work in pairs, so the swap waits for the second of each pair (i = 1,
        // 3), when both formats are known. An odd i also guarantees that slot - 1 exists.
        if (IsDualLinkVideoFormat(s.videoFormat) && s.videoInput == 5 && (i % 2) == 1)
        {
            s.inputFormat[slot - 1] = DualLinkFormatTwin(s.inputFormat[slot - 1]);
            s.inputFormat[slot] = DualLinkFormatTwin(s.inputFormat[slot]);
        }
    }
    // No SDI loop pass is skipped, so HDMI lands at the index equal to the SDI count, which
    // SelectedHdmiCarriesQuad relies on. With five SDI inputs there is no room left for it.
    if (info.numHDMIVideoInputs && slot < DeviceState::kInputFormats)
        s.inputFormat[slot++] = card ? int(card->GetHDMIInputVideoFormat()) : 0;
    if (info.numAnalogVideoInputs && slot < DeviceState::kInputFormats)
        s.inputFormat[slot++] = card ? int(card->GetAnalogInputVideoFormat()) : 0;

    // Card queries.
    s.channel1Mode = s.defaultVideoOutputMode == 1 ? 1 : 0;
    s.frameBuffer1Format = 1;
    s.frameBuffer2Format = 1;
    s.register10377 = 1;
    s.referenceSource = 3;
    if (card)
    {
        // One variable serves several queries, so each result is used only after its own call
        // succeeded. Otherwise a value from the query before could slip in.
        uint32_t u = 0;
        if (card->GetMode(0, u))
            s.channel1Mode = int(u);
        VRDFrameBufferFormat f{};
        if (card->GetFrameBufferFormat(0, f))
            s.frameBuffer1Format = int(f);
        if (card->GetFrameBufferFormat(1, f))
            s.frameBuffer2Format = int(f);
        if (card->GetChannelControlBit11(0, u))
            s.channel1ControlBit11 = int(u);
        if (card->ReadRegister(kVRegRateMultiplier, u))
            s.register10377 = int(u);
        // Mask 0x1C00 with shift 10 takes bits 10 to 12, so 0x0C00 reads as 3, the same value as
        // the preset.
        if (s.deviceReady && card->ReadRegister(RegGlobalControl, u, 0x1C00, 10))
            s.referenceSource = int(u);
    }
    s.displayReferenceSelect = ds.GetDisplayReferenceSelect(true);
    s.referenceVideoFormat = s.deviceReady ? ds.GetReferenceVideoFormat(true) : 0;
    s.hdmiOutputSelect = ds.GetHdmiOutputSelect(true);
    s.analogOutput = ds.GetAnalogOutput(true);
    for (int i = 0; i < 4; ++i)
        s.sdiOutput[i] = ds.GetSdiOutput(i, true);
    s.sdiOutput5 = GetNumVideoOutputs(VRDDeviceID(id)) >= 5 ? ds.GetSdiOutput(4, true) : 0;
    uint32_t reg = 0;
    ds.ReadRegister(kVReg10166, reg, 0);
    s.register10166 = int(reg);
    s.analogOutputType = ds.GetAnalogOutputType(true);
    s.analogOutBlackLevel = ds.GetAnalogOutBlackLevel(true);
    s.analogAudioLevel = ds.GetAnalogAudioLevel(true);
    s.gammaMode = ds.GetGammaMode(true);
    s.userLutLoaded = ds.IsUserLutLoaded();
    s.isoConvertMode = ds.GetIsoConvertMode(true);
    s.isoConvertEnable = ds.GetIsoConvertEnable(true);
    s.timelapseEnable = ds.GetTimelapseEnable(true);
    s.timelapseCaptureValue = ds.GetTimelapseCaptureValue(true);
    s.timelapseCaptureUnits = ds.GetTimelapseCaptureUnits(true);
    s.timelapseIntervalValue = ds.GetTimelapseIntervalValue(true);
    s.timelapseIntervalUnits = ds.GetTimelapseIntervalUnits(true);
    // One setting is read for the first input and stored for both; range and stereo mode do
    // likewise, as do the SDI output pairs further down.
    s.sdiInput1FormatSelect = s.sdiInput2FormatSelect = ds.GetSdiInputFormatSelect(0, true);
    s.sdiInput1RgbRange = s.sdiInput2RgbRange = ds.GetSdiInputRgbRange(0, true);
    s.sdiInput1Stereo3DMode = s.sdiInput2Stereo3DMode = ds.GetSdiInputStereo3dMode(0, true);
    for (int n = 0; n < 4; ++n)
    {
        uint32_t a = 0, b = 0;
        // The && chain stops at the first failure, so a single readable link never yields a
        // half-filled entry marked valid.
        if (card && DeviceHas3GInputStatus(VRDDeviceID(id), uint32_t(n)) &&
            card->ReadRegister(vrdreg::SDIInVPIDA.reg[n], a) && card->ReadRegister(vrdreg::SDIInVPIDB.reg[n], b))
            s.inputVpid[n] = {true, int(ByteSwap(a)), int(ByteSwap(b))};
    }
    s.analogInputType = info.numAnalogVideoInputs ? ds.GetAnalogInputType(true) : 0;
    s.sdiOutput1RgbRange = s.sdiOutput2RgbRange = ds.GetSdiOutputRgbRange(0, true);
    s.sdiOutput1Stereo3DMode = s.sdiOutput2Stereo3DMode = ds.GetSdiOutputStereo3dMode(0, true);
    s.frameBuffer1Stereo3DMode = ds.GetFrameBufferStereo3dMode(0, true);
    s.frameBuffer1RgbRange = ds.GetFrameBufferRgbRange(0, true);
    s.rgb10Range = ds.GetRgb10Range(true);
    if (card && HasSmpte425Output(id) && card->ReadRegister(kRegGlobalControl2, reg, 1u << 20, 20))
        s.channel1Register267Bit = reg != 0;
    if (info.numHDMIVideoInputs)
    {
        s.hdmiInputRange = ds.GetHdmiInputRange(true);
        s.hdmiInputChannels = ds.GetHdmiInputChannels(true);
        s.hdmiInputChannelCount = ds.GetHdmiInputChannelCount(true);
        s.hdmiInputColorSpace = ds.GetHdmiInputColorSpace(true);
        // Each of these reads picks one bit of register 126, so the stored values are flags of 0
        // or 1.
        ds.ReadRegisterField(126, reg, 1u << 27, 27, 0);
        s.hdmiInputIsDvi = int(reg);
        ds.ReadRegisterField(126, reg, 1u << 2, 2, 0);
        s.hdmiInputIsRgb = int(reg);
        ds.ReadRegisterField(126, reg, 1u << 3, 3, 0);
        s.hdmiInputIs10Bit = int(reg);
    }
    // Preset for devices without an HDMI output. It is not 0, which decides how the audio info is
    // decoded further down.
    s.hdmiAudioChannels = 1;
    s.hdmiOutput3DMode = info.numHDMIVideoOutputs ? 0 : 8;
    if (info.numHDMIVideoOutputs)
    {
        s.hdmiOutputRange = ds.GetHdmiOutputRange(true);
        s.hdmiOutputProtocol = ds.GetHdmiOutputProtocol(true);
        s.hdmiAudioChannels = ds.GetHdmiAudioChannels(true);
        ds.ReadRegisterField(125, reg, 1u << 30, 30, 0);
        s.hdmiOutputIsDvi = int(reg);
        s.hdmiOutputColorSpaceModeCtrl = ds.GetHdmiOutputColorSpaceModeCtrl(true);
        s.hdmiOutStereoSelect = ds.GetHdmiOutStereoSelect(true);
        if (card && HasHdmi3dRegisters(id))
        {
            ds.ReadRegisterField(124, reg, 1u << 3, 3, 0);
            s.hdmiOutput3D = reg != 0;
            // Bits 4 to 7 give a mode from 0 to 15; a register value of 0x50 reads as 5.
            ds.ReadRegisterField(124, reg, 0xF0, 4, 0);
            s.hdmiOutput3DMode = int(reg);
        }
    }
    ds.ReadRegister(kVReg10167, reg, 0);
    s.register10167 = int(reg);
    if (card && IsOneOf(id, {DEVICE_ID_TOLVAN3G, DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_ONDRA4K, DEVICE_ID_ONDRA4KUFC,
                             DEVICE_ID_TOLVAN4, DEVICE_ID_TOLVAN4UFC}))
    {
        ds.ReadRegisterField(190, reg, 0xFF000000u, 24, 0);
        // Needs hdmiAudioChannels to be settled first. A field value of 6 gives 1 when that is
        // nonzero, because one of the low two bits is set, and 6 when it is 0.
        s.hdmiOutputAudioInfo = s.hdmiAudioChannels != 0 ? ((reg & 3u) != 0 ? 1 : 0) : int(reg & 7u);
    }
    s.timecodeBurnInMode = ds.GetTimecodeBurnInMode(true);
    s.dskMode = ds.GetDskMode(true);
    s.activeVideoOutFilter = ds.GetActiveVideoOutFilter(true);
    s.followInputFormatMode = ds.GetFollowInputFormatMode(true);
    // Following the input makes no sense without SDI inputs, so the mode is switched off in the
    // settings too. This is the one place where building the snapshot changes a setting.
    if (sdiInputs == 0 && s.followInputFormatMode)
    {
        ds.SetFollowInputFormatMode(false);
        s.followInputFormatMode = false;
    }
    s.vancMode = ds.GetVancMode(true);
    s.vancGeometry = ds.IsVancGeometry();
    if (CanDoLtcOnRefIn(id))
    {
        ds.ReadRegisterField(95, reg, 0x10, 4, 0);
        s.ltcOnReferenceInput = reg != 0;
        ds.ReadRegisterField(21, reg, 1u << 17, 17, 0);
        s.ltcInputPresent = reg != 0;
        // The timecode words are read only while the presence bit is set. Both are compared, so
        // running timecode reports a change whenever they move on.
        if (s.ltcInputPresent)
        {
            ds.ReadRegister(kRegLTCAnalogBits0_31, reg, 0);
            s.rp188.low = int(reg);
            ds.ReadRegister(kRegLTCAnalogBits32_63, reg, 0);
            s.rp188.high = int(reg);
        }
    }

    // Has to run before the codes are filled in and before current is overwritten.
    const bool changed = DeviceStateDiffers(s, current);
    // With no open device all five outputs and four inputs get a code, whatever the info record
    // says. An open device uses its own counts, cut to the array sizes.
    const int outputs = std::min(open ? int(info.numVideoOutputs) : 5, int(DeviceState::kOutputStates));
    for (int j = 0; j < outputs; ++j)
        s.outputState[j] = DeviceOutputState(s, traits, j);
    const int inputs = std::min(open ? sdiInputs : 4, int(DeviceState::kInputStates));
    // Runs last because the rules read formats, flags and modes from the finished snapshot.
    for (int j = 0; j < inputs; ++j)
        s.inputState[j] = DeviceInputState(s, traits, j);
    // Copied even when nothing compared as changed, so fields left out of the comparison are still
    // up to date for readers.
    current = s;
    return changed;
}
