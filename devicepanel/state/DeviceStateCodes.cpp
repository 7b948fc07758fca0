// State codes and comparison of the device-state snapshot.
#include "devicepanel/state/DeviceStateCodes.h"

#include <cstring>

#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "sdk/src/VRDVideoFormats.h"

namespace
{
// Turns a snapshot and the device's traits into small codes for each connector, and decides
// whether two snapshots differ. Both code functions work as ordered rules where the first match
// returns, so moving a test changes the results of those below it. They look at raw capture first,
// then at quad and other formats, with the fifth output handled ahead of everything else. Nothing
// here touches the card or keeps state.
bool IsQuad(int format) { return format >= 80 && format <= 109; }

// The selected input's type and whether it is the HDMI input carrying a quad format.
bool SelectedHdmiCarriesQuad(const DeviceState& s, const DeviceStateTraits& t)
{
    // Anything but an HDMI selection ends here, so a quad signal on an HDMI input that is not
    // selected does not count.
    if (getInputVideoTypeForIndex(t.deviceId, s.videoInput) != kDpInputHdmi)
        return false;
    // The HDMI input's format follows the SDI inputs among the recorded formats.
    const int slot = t.sdiInputs < DeviceState::kInputFormats ? t.sdiInputs : DeviceState::kInputFormats - 1;
    // The slot equals the SDI input count because the reader stores HDMI straight after them: four
    // SDI inputs put it in slot 4. Larger counts are held to the last slot.
    return IsQuad(s.inputFormat[slot]);
}
} // namespace

int FrameRateOfFormat(int videoFormat)
{
    static const int kRates[] = {0, 6000, 5994, 3000, 2997, 2500, 2400, 2398, 5000, 4800, 4795, 12000, 11988,
                                 1500, 1498, 1900, 1898, 1800, 1798};
    // The family number is the index into the table, so the entries must stay in the order of the
    // SDK's enumeration. Family 2 gives 5994, and a family beyond the table gives 0.
    const int family = int(GetVideoFormatFrameRate(VRDVideoFormat(videoFormat)));
    return family >= 0 && family < int(sizeof kRates / sizeof kRates[0]) ? kRates[family] : 0;
}

int DeviceInputState(const DeviceState& s, const DeviceStateTraits& t, int n)
{
    if (n < 0 || n >= DeviceState::kInputStates)
        return 0;
    const bool is3G = s.inputIs3G[n];
    const bool is3Gb = s.inputIs3Gb[n];
    // Raw frame buffers in mode 1 override the rules below. Above 30 frames per second all four
    // inputs get 7; at 30 or less only the first two are used, with 6 or 4 depending on
    // register10377.
    if (IsRawFrameBufferFormat(s.frameBuffer1Format) && s.channel1Mode == 1)
    {
        if (FrameRateOfFormat(s.videoFormat) > 3000)
            return 7;
        if (s.register10377 > 1)
            return n < 2 ? 6 : 0;
        return n < 2 ? 4 : 0;
    }
    if (!IsQuad(s.videoFormat) || n > 3)
    {
        // For formats that are not quad, devices with four to seven SDI inputs show the third and
        // fourth as unused.
        if (t.sdiInputs >= 4 && t.sdiInputs <= 7 && (n == 2 || n == 3))
            return 0;
        if (t.sdiInputs > 1 && s.videoInput == 5)
            return 3;
        // Without the 3G flag the 3Gb flag is not consulted. The same pair of tests gives 1, 2 or
        // 4 here and 5, 7 or 8 for quad formats.
        if (!is3G)
            return 1;
        return is3Gb ? 4 : 2;
    }
    // A quad format uses the SDI inputs only in mode 1, and not when the selected HDMI input
    // brings the picture.
    if (s.channel1Mode != 1 || SelectedHdmiCarriesQuad(s, t))
        return 0;
    // Input selection 6 with a lower-rate quad format needs just the first two inputs, which get 4
    // at the end; other cases use all four.
    if (s.videoInput != 6 || IsHighRate4kFormat(s.videoFormat))
    {
        if (!is3G)
            return 5;
        return is3Gb ? 8 : 7;
    }
    return n < 2 ? 4 : 0;
}

int DeviceOutputState(const DeviceState& s, const DeviceStateTraits& t, int n)
{
    if (n < 0 || n >= DeviceState::kOutputStates)
        return 0;
    // The code for a high-rate signal on one output, 4 or 2 depending on the transport setting.
    const int wide = s.dualStreamTransport == 4 ? 4 : 2;
    const int format = s.videoFormat;
    // Must come before sdiOutput[n] is read, since that array ends at index 3. The fifth output
    // goes by the selection of the third one instead.
    if (n == 4)
    {
        if (IsQuad(format))
        {
            if (s.sdiOutput[2] == 2)
                return 4;
            if (!IsHighRate4kFormat(format))
                return 1;
            return wide;
        }
        if (!IsHighRateProgressiveFormat(format))
        {
            if (IsDualLinkVideoFormat(format))
                return 4;
            return (s.sdiOutput[2] == 2 || s.sdiOutput[2] == 4) ? 4 : 1;
        }
        return wide;
    }
    const int r = s.sdiOutput[n];
    // Multiplied raw capture shows 6 on the third and fourth outputs up to 30 frames per second.
    // Above that, all of the first four are unused.
    if (IsRawFrameBufferFormat(s.frameBuffer1Format) && s.channel1Mode == 1 && s.register10377 > 1)
    {
        if (FrameRateOfFormat(format) <= 3000)
            return (n == 2 || n == 3) ? 6 : 0;
        return 0;
    }
    if (IsQuad(format) && t.videoOutputs > 3)
    {
        // Mode 1 with input selection 6 skips this block and gets the two-output result after it,
        // as does a lower-rate format when fourKOutputTransport is 0.
        if (!(s.channel1Mode == 1 && s.videoInput == 6))
        {
            if (s.channel1Mode != 0 && s.channel1Mode != 1)
                return 0;
            // In mode 1 a quad format leaves these outputs unused unless it arrives over HDMI.
            if (s.channel1Mode == 1 && !SelectedHdmiCarriesQuad(s, t))
                return 0;
            if (IsHighRate4kFormat(format))
                return s.dualStreamTransport == 4 ? 8 : 7;
            if (s.fourKOutputTransport != 0)
            {
                // Tested before the transport value, so an output with selection 2 shows 8 even
                // among the first two, which transport 2 would otherwise mark unused.
                if (r == 2)
                    return 8;
                if (s.fourKOutputTransport == 2 && n < 2)
                    return 0;
                return 5;
            }
        }
        return n < 2 ? 0 : 6;
    }
    // The mirror image of the input rule: here the first two connectors are unused and the third
    // and fourth carry the signal.
    if (t.videoOutputs >= 4 && t.videoOutputs <= 7 && n < 2)
        return 0;
    if (!IsHighRateProgressiveFormat(format))
    {
        // Selections 3, 4 and 2 count only when the device has the matching trait, whereas a
        // dual-link format is enough alone. Transport 3 then gives 3, any other 4.
        if (IsDualLinkVideoFormat(format) || (t.videoPlusKey && r == 3) || (t.stereoOutput && r == 4) ||
            (t.dualLinkRgb && r == 2))
            return s.dualStreamTransport == 3 ? 3 : 4;
        return 1;
    }
    return wide;
}

bool DeviceStateDiffers(const DeviceState& a, const DeviceState& b)
{
    // Copies with the fields that are not compared made equal, then compared
    // field by field (never bytewise: padding is not part of the record).
    DeviceState x = a;
    DeviceState y = b;
    // inputFormat is compared as a whole array, so making this slot equal is what leaves it out.
    // The 3G flags and rp188.dbb work the same way.
    y.inputFormat[4] = x.inputFormat[4];
    std::memcpy(y.inputState, x.inputState, sizeof y.inputState);
    y.inputIs3G[2] = x.inputIs3G[2];
    y.inputIs3G[3] = x.inputIs3G[3];
    y.inputIs3Gb[2] = x.inputIs3Gb[2];
    y.inputIs3Gb[3] = x.inputIs3Gb[3];
    y.referenceSource = x.referenceSource;
    y.sdiOutput5 = x.sdiOutput5;
    // The reader compares before it computes the codes, when the new snapshot still holds zeros.
    // Comparing them would report a change whenever the old codes were not 0.
    std::memcpy(y.outputState, x.outputState, sizeof y.outputState);
    y.channel1Register267Bit = x.channel1Register267Bit;
    y.rp188.dbb = x.rp188.dbb;
    // The references keep array types intact, so sizeof covers every element and not just a
    // pointer.
    auto differ = [](const auto& p, const auto& q) { return std::memcmp(&p, &q, sizeof p) != 0; };
// Returns from the enclosing function at the first difference. A field without an entry here can
// change without a redraw.
#define DS_FIELD(f) if (differ(x.f, y.f)) return true;
    DS_FIELD(deviceReady) DS_FIELD(channel1Mode) DS_FIELD(videoFormat) DS_FIELD(secondaryVideoFormat)
    DS_FIELD(videoFormatCopy) DS_FIELD(frameBuffer1Format) DS_FIELD(frameBuffer2Format)
    DS_FIELD(channel1ControlBit11) DS_FIELD(ownerSignature) DS_FIELD(everyFrameTaskMode) DS_FIELD(register10377)
    DS_FIELD(inputFormat) DS_FIELD(inputIs3G) DS_FIELD(inputIs3Gb) DS_FIELD(videoInput)
    DS_FIELD(displayReferenceSelect) DS_FIELD(referenceVideoFormat) DS_FIELD(hdmiOutputSelect)
    DS_FIELD(analogOutput) DS_FIELD(sdiOutput) DS_FIELD(dualStreamTransport) DS_FIELD(fourKOutputTransport)
    DS_FIELD(register10166) DS_FIELD(analogOutputType) DS_FIELD(analogOutBlackLevel) DS_FIELD(analogAudioLevel)
    DS_FIELD(gammaMode) DS_FIELD(userLutLoaded) DS_FIELD(isoConvertMode) DS_FIELD(isoConvertEnable)
    DS_FIELD(timelapseEnable) DS_FIELD(timelapseCaptureValue) DS_FIELD(timelapseCaptureUnits)
    DS_FIELD(timelapseIntervalValue) DS_FIELD(timelapseIntervalUnits) DS_FIELD(sdiInput1FormatSelect)
    DS_FIELD(sdiInput2FormatSelect) DS_FIELD(sdiInput1RgbRange) DS_FIELD(sdiInput2RgbRange)
    DS_FIELD(sdiInput1Stereo3DMode) DS_FIELD(sdiInput2Stereo3DMode) DS_FIELD(analogInputType)
    DS_FIELD(sdiOutput1RgbRange) DS_FIELD(sdiOutput2RgbRange) DS_FIELD(sdiOutput1Stereo3DMode)
    DS_FIELD(sdiOutput2Stereo3DMode) DS_FIELD(frameBuffer1Stereo3DMode) DS_FIELD(frameBuffer1RgbRange)
    DS_FIELD(rgb10Range) DS_FIELD(hdmiInputRange) DS_FIELD(hdmiInputChannels) DS_FIELD(hdmiInputChannelCount)
    DS_FIELD(hdmiInputColorSpace) DS_FIELD(hdmiInputIsDvi) DS_FIELD(hdmiInputIsRgb) DS_FIELD(hdmiInputIs10Bit)
    DS_FIELD(hdmiOutputRange) DS_FIELD(hdmiOutputProtocol) DS_FIELD(hdmiAudioChannels) DS_FIELD(hdmiOutputAudioInfo)
    DS_FIELD(hdmiOutputIsDvi) DS_FIELD(hdmiOutputColorSpaceModeCtrl) DS_FIELD(register10167)
    DS_FIELD(hdmiOutStereoSelect) DS_FIELD(hdmiOutput3D) DS_FIELD(hdmiOutput3DMode) DS_FIELD(timecodeBurnInMode)
    DS_FIELD(dskMode) DS_FIELD(defaultVideoOutputMode) DS_FIELD(activeVideoOutFilter)
    DS_FIELD(followInputFormatMode) DS_FIELD(vancMode) DS_FIELD(vancGeometry) DS_FIELD(ltcOnReferenceInput)
    DS_FIELD(ltcInputPresent) DS_FIELD(rp188.dbb) DS_FIELD(rp188.low) DS_FIELD(rp188.high)
#undef DS_FIELD
    for (int i = 0; i < 4; ++i)
        if (x.inputVpid[i].valid != y.inputVpid[i].valid || x.inputVpid[i].linkA != y.inputVpid[i].linkA ||
            x.inputVpid[i].linkB != y.inputVpid[i].linkB)
            return true;
    return false;
}
