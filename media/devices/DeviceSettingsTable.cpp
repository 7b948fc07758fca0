// The rows of the device settings store. The keys are shared with the
// configuration program and the other programs of the system, letter for
// letter. Three values are stored under a spelling of their own; they are
// read back under that same spelling so that the user's choice returns.
#include "media/devices/DeviceSettingsTable.h"

#include <cstring>

#include "sdk/include/VRDRegisterNames.h"

namespace devicesettings {

namespace {

// Holds the device settings as one constant array and gives callers two ways in: the whole array
// with its length, or a search by key that yields an index into it. The rows are pure data; kind
// and op tell the code that applies them what to do with each value. Rows refer to one another by
// key text through defaultFrom, so renaming a key means changing the rows that name it as well.
// This constant is the full 32-bit mask for rows whose value fills a whole register.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// The plain case: with the full mask and shift 0 the value takes the whole virtual register
// unchanged. It starts from its own built-in default and is written back under its own key.
#define V(key, def, reg) {key, def, nullptr, kVirtual, kOpNone, reg, kAll, 0, false, kStoreSame, nullptr}
// Same as V but with flag set, so the value is reduced to 0 or 1 both on its way to the register
// and on its way back to the store.
#define VF(key, def, reg) {key, def, nullptr, kVirtual, kOpNone, reg, kAll, 0, true, kStoreSame, nullptr}
// The 0 in the builtIn place is not the effective default, because defaultFrom is set. "SDI
// Output1 Stereo3D Mode", for example, starts from the loaded value of "SDI Input1 Stereo3D Mode",
// whose own built-in default is 1.
#define VD(key, from, reg) {key, 0, from, kVirtual, kOpNone, reg, kAll, 0, false, kStoreSame, nullptr}
// Register, mask and shift stay 0 because op alone selects the card operation. The store argument
// is left to the row: with kStoreNone, as for "Video Format", the value is programmed but not
// written back.
#define C(key, def, op, store) {key, def, nullptr, kCardOp, op, 0, 0, 0, false, store, nullptr}
#define CF(key, def, op) {key, def, nullptr, kCardOp, op, 0, 0, 0, true, kStoreSame, nullptr}
// Differs from C only in the kind, which sends op to the single-setting operations, and in being
// stored back in every case. An op has to be paired with the macro of the group that handles it.
#define S(key, def, op) {key, def, nullptr, kSetter, op, 0, 0, 0, false, kStoreSame, nullptr}
#define SF(key, def, op) {key, def, nullptr, kSetter, op, 0, 0, 0, true, kStoreSame, nullptr}
// Has no value to read or store; what counts is its position. The user LUT step, for instance,
// comes after the rows that hold the LUT path, type, gains and offsets.
#define STEP(op) {"", 0, nullptr, kStep, op, 0, 0, 0, false, kStoreNone, nullptr}
// Neither programmed nor stored back. Such a row supplies a loaded value to others, as "SDI Output
// 1 Transport Type" with 3 does for "Dual Stream 1 Transport Type", or holds a mixer key.
#define LOAD(key, def) {key, def, nullptr, kLoadOnly, kOpNone, 0, 0, 0, false, kStoreNone, nullptr}

// Moving a row changes when its value reaches the card. A defaultFrom source may stand later than
// the row that uses it, so the defaults have to be loaded before they are resolved. The
// initialisers are positional: a new field in Row must be added at the same place in the macros
// and in the rows written out in full. For hardware rows the mask bounds the value: 0xC with shift
// 2 covers bits 2 and 3, so 0 to 3 fit and a 2 lands in the register as 8.
const Row kRows[] = {
    VF("Is Default Device", 0, kVRegIsDefaultDevice),
    C("Everyframe Task Mode", 1, kOpEveryFrame, kStoreSame),
    C("Video hOffset", 0, kOpHOffset, kStoreNone),
    C("Video vOffset", 0, kOpVOffset, kStoreNone),
    C("Video Format", 2, kOpVideoFormat, kStoreNone),
    VF("VANC Mode", 0, kVRegVANCMode),
    VF("Follow Input Format Mode", 1, kVRegFollowInputFormatMode),
    V("Display Reference Select", 0, kVRegDisplayReferenceSelect),
    {"Capture Reference Select", 2, nullptr, kFixed, kOpNone, kVRegCaptureReferenceSelect, kAll, 0, false, kStoreSame, nullptr},
    V("TestPattern Format", 0, kVRegTestPatternFormat),
    V("TestPattern Choice", 1, kVRegTestPatternChoice),
    STEP(kOpFrameBuffers),
    STEP(kOpVideoProcessing),
    C("Output Timecode Offset", 0, kOpOutputTimecodeOffset, kStoreNone),
    C("Output Timecode Type", 3, kOpOutputTimecodeType, kStoreNone),
    S("RP188 Input Source", 0, kOpRP188),
    C("Video Input", 0, kOpVideoInput, kStoreSame),
    C("Secondary Video Format", 2, kOpSecondaryFormat, kStoreSame),
    V("SDI Output 1", 0, kVRegSDIOutput1),
    V("SDI Output 2", 0, kVRegSDIOutput2),
    V("SDI Output 3", 0, kVRegSDIOutput3),
    V("SDI Output 4", 0, kVRegSDIOutput4),
    V("HDMI Output Select", 0, kVRegHDMIOutputSelect),
    V("Analog Output", 0, kVRegAnalogOutput),
    V("4k Output Transport", 1, kVReg4kOutputTransport),
    {"Dual Stream 1 Transport Type", 0, "SDI Output 1 Transport Type", kVirtual, kOpNone, kVRegSDIOut1TransportType, kAll, 0, false,
     kStoreSame, "SDIOut 1 Transport Type"},
    S("Audio Input", 2, kOpAudioInput),
    {"LTC On Ref-In Select", 0, nullptr, kHardware, kOpNone, 95, 0x10, 4, true, kStoreSame, nullptr},
    VF("Audio Gain Disable", 1, kVRegAudioGainDisable),
    VF("DBL Audio Enable", 0, kVRegDBLAudioEnable),
    V("Active Video Out Filter", 7, kVRegActiveVideoOutFilter),
    V("Audio Map Select", 0, kVRegAudioMapSelect),
    S("Analog Audio Level", 0, kOpAnalogLevel),
    V("Audio Input Delay", 0, kVRegAudioInputDelay),
    V("Audio Output Delay", 0, kVRegAudioOutputDelay),
    C("Up Convert Mode", 0, kOpUpConvert, kStoreSame),
    CF("Pass Line 21", 0, kOpPassLine21),
    C("Down Convert Mode", 0, kOpDownConvert, kStoreSame),
    C("Iso Convert Mode", 0, kOpIsoConvert, kStoreSame),
    VF("Iso Convert Enable", 0, kVRegIsoConvertEnable),
    V("Analog Output Type", 1, kVRegAnalogOutputType),
    V("Analog Input Type", 1, kVRegAnalogInputType),
    V("Analog Out Black Level", 0, kVRegAnalogOutBlackLevel),
    V("Analog In Black Level", 0, kVRegAnalogInBlackLevel),
    VF("Use Progressive", 1, kVRegUseProgressive),
    S("Analog Audio Monitor Out", 0, kOpMonitorOut),
    C("Color Space Matrix", 0, kOpColorSpaceMatrix, kStoreSame),
    S("Default Video Output Mode", 4, kOpDefaultOutputMode),
    {"Gamma Mode", 1, nullptr, kFixed, kOpNone, kVRegGammaMode, kAll, 0, false, kStoreSame, nullptr},
    V("VideoOut Pause Mode", 0, kVRegVideoOutPauseMode),
    V("Pulldown Pattern", 0, kVRegPulldownPattern),
    V("Reverse Pulldown Offset", 0, kVRegReversePulldownOffset),
    V("Color Space Mode", 0, kVRegColorSpaceMode),
    {"Gamma Mode UI", 0, "Gamma Mode", kNotApplied, kOpNone, 0, 0, 0, false, kStoreSame, nullptr},
    V("RGB10 Range", 1, kVRegRGB10Range),
    V("RGB Range Converter LUT", 2, kVRegRGBRangeConverterLUT),
    V("SDI Input1 Format Select", 0, kVRegSDIInput1FormatSelect),
    V("SDI Input2 Format Select", 0, kVRegSDIInput2FormatSelect),
    V("SDI Input1 Stereo3D Mode", 1, kVRegSDIInput1Stereo3DMode),
    V("SDI Input2 Stereo3D Mode", 1, kVRegSDIInput2Stereo3DMode),
    V("SDI Input1 ColorSpace Mode", 1, kVRegSDIInput1ColorSpaceMode),
    V("SDI Input2 ColorSpace Mode", 1, kVRegSDIInput2ColorSpaceMode),
    V("SDI Input1 RGB Range", 2, kVRegSDIInput1RGBRange),
    V("SDI Input2 RGB Range", 2, kVRegSDIInput2RGBRange),
    VD("SDI Output1 Stereo3D Mode", "SDI Input1 Stereo3D Mode", kVRegSDIOutput1Stereo3DMode),
    VD("SDI Output2 Stereo3D Mode", "SDI Input2 Stereo3D Mode", kVRegSDIOutput2Stereo3DMode),
    VD("SDI Output1 ColorSpace Mode", "SDI Input1 ColorSpace Mode", kVRegSDIOutput1ColorSpaceMode),
    VD("SDI Output2 ColorSpace Mode", "SDI Input2 ColorSpace Mode", kVRegSDIOutput2ColorSpaceMode),
    V("SDI Output1 RGB Range", 2, kVRegSDIOutput1RGBRange),
    V("SDI Output2 RGB Range", 2, kVRegSDIOutput2RGBRange),
    V("FrameBuffer1 RGB Range", 1, kVRegFrameBuffer1RGBRange),
    VD("FrameBuffer1 Stereo3D Mode", "SDI Input1 Stereo3D Mode", kVRegFrameBuffer1Stereo3DMode),
    V("DSK Foreground Mode", 0, kVRegDSKForegroundMode),
    V("DSK Foreground Fade", 0, kVRegDSKForegroundFade),
    {"Video Limiting", 0, nullptr, kLoadedOnly, kOpVideoLimiting, 0, 0, 0, false, kStoreSame, nullptr},
    V("DSK Audio Mode", 1, kVRegDSKAudioMode),
    {"Matte Color", 0x20080200, nullptr, kHardware, kOpNone, 13, kAll, 0, false, kStoreSame, nullptr},
    V("DSK Graphic File Index", 0, kVRegDSKGraphicFileIndex),
    S("DSK Mode", 0, kOpDskMode),
    S("Timecode BurnIn Mode", 0, kOpBurnIn),
    SF("Use QT Timecode", 1, kOpUseQt),
    {"HDMI Input Range", 0, nullptr, kCardOp, kOpHdmiInRange, 0, 0, 0, false, kStoreSame, "HDMI Input range"},
    {"HDMI Output Range", 0, "HDMI Input Range", kCardOp, kOpHdmiOutRange, 0, 0, 0, false, kStoreSame,
     "HDMI Output range"},
    C("HDMI Audio Channels", 0, kOpHdmiAudioChannels, kStoreSame),
    S("HDMI Audio Channel Map", 0, kOpHdmiAudioMap),
    S("HDMI Input Channel Count", 0, kOpHdmiInputChannelCount),
    {"HDMI Input Channels", 0, nullptr, kHardware, kOpNone, 127, 0xC, 2, false, kStoreSame, nullptr},
    S("HDMI Out Stereo Select", 0, kOpHdmiOutStereo),
    C("HDMI Input Color Space", 0, kOpHdmiInputColorSpace, kStoreSame),
    S("HDMI Output Color Space Mode Ctrl", 0, kOpHdmiColorSpaceCtrl),
    S("HDMI Output Protocol", 0, kOpHdmiProtocol),
    SF("Timelapse Enable", 0, kOpTimelapseEnable),
    S("Timelapse Capture Value", 1, kOpTimelapseCaptureValue),
    S("Timelapse Capture Units", 0, kOpTimelapseCaptureUnits),
    S("Timelapse Interval Value", 1, kOpTimelapseIntervalValue),
    S("Timelapse Interval Units", 1, kOpTimelapseIntervalUnits),
    S("PanMode", 0, kOpPanMode),
    S("PanMode Offset H", 64, kOpPanH),
    S("PanMode Offset V", 238, kOpPanV),
    {"User LUT File Path", 0, nullptr, kNotApplied, kOpLutPath, 0, 0, 0, false, kStoreSame, nullptr},
    {"User LUT Type", 7, nullptr, kNotApplied, kOpLutType, 0, 0, 0, false, kStoreSame, nullptr},
    {"User LUT Gain Red", 0, nullptr, kNotApplied, kOpLutGain, 0, 0, 0, false, kStoreSame, nullptr},
    {"User LUT Gain Green", 0, "User LUT Gain Red", kNotApplied, kOpLutGain, 0, 0, 0, false, kStoreSame, nullptr},
    {"User LUT Gain Blue", 0, "User LUT Gain Red", kNotApplied, kOpLutGain, 0, 0, 0, false, kStoreSame, nullptr},
    {"User LUT Offset Red", 0, nullptr, kNotApplied, kOpLutOffset, 0, 0, 0, false, kStoreSame, nullptr},
    {"User LUT Offset Green", 0, "User LUT Offset Red", kNotApplied, kOpLutOffset, 0, 0, 0, false, kStoreSame,
     nullptr},
    {"User LUT Offset Blue", 0, "User LUT Offset Red", kNotApplied, kOpLutOffset, 0, 0, 0, false, kStoreSame,
     nullptr},
    STEP(kOpUserLut),
    STEP(kOpOutputCheck),
    // Read by LoadDefaults only.
    LOAD("SDI Output 1 Transport Type", 3),
    LOAD("VideoProcessing Enable", 0),
    LOAD("ForegroundVideoCrosspoint", 0),
    LOAD("BackgroundVideoCrosspoint", 0),
    LOAD("ForegroundKeyCrosspoint", 0),
    LOAD("BackgroundKeyCrosspoint", 0),
    LOAD("Ch2OutputMode", 0),
    LOAD("SplitMode", 0),
    LOAD("VidProcMode", 0),
    LOAD("MixCoefficient", 0),
    LOAD("WipePosition", 0x8000),
    LOAD("WipeSoftness", 0),
    LOAD("SlitStart", 0x5555),
    LOAD("SlitWidth", 0x8000),
};

}  // namespace

// The array has static storage, so the pointer stays valid for the whole run and the caller must
// not free it. There is no end marker; count is the only bound and must not be null.
const Row* Rows(int* count)
{
    *count = int(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

// A linear, case-sensitive search over key alone. The userKey spellings are not looked at: "HDMI
// Input Range" is found, "HDMI Input range" is not. The argument goes straight to strcmp and must
// not be null.
int FindRow(const char* key)
{
    int count = 0;
    const Row* rows = Rows(&count);
    // The first match wins, so a second row with the same key could not be reached. The test of
    // the first character passes over rows with an empty key, which means a search for an empty
    // string finds nothing.
    for (int i = 0; i < count; ++i)
        if (rows[i].key[0] && std::strcmp(rows[i].key, key) == 0)
            return i;
    // Not a usable index; callers must test for it before they index the array.
    return -1;
}

}  // namespace devicesettings
