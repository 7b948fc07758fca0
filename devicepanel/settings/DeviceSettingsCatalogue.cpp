// The device settings catalogue as data: one row per setting, then the apply
// sequence as an ordered list of steps over those rows.
#include "devicepanel/settings/DeviceSettingsCatalogue.h"

#include <cstring>

#include "sdk/include/VRDRegisterNames.h"

namespace
{
// Mask for rows whose value takes up the whole 32-bit register. It goes with shift 0, and the
// builders without a field put it in as a filler.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Row builders: virtual register, register field, card operation, stored only.
constexpr DeviceSettingSpec V(DeviceSettingId id, const char* key, uint32_t reg, int32_t def,
                              DeviceSettingApply apply, uint8_t flags = 0,
                              DeviceSettingId from = kDsSettingCount)
{
    // kDsSettingCount is no real setting, so as the default of the last parameter it means that
    // the row owns its default, and defaultFrom becomes its own id. A borrowing row must also
    // spell out the flags, often as 0, to reach that parameter. SDI Output1 Stereo3D Mode names
    // kDsSdiInput1Stereo3dMode this way, so LoadDefaults skips it and reads the input's row, whose
    // built-in default is 1.
    return {id, key, kDsPlaceVirtual, reg, kAll, 0, def, from == kDsSettingCount ? id : from, apply, flags};
}
// For a setting that shares a hardware register with other bits. Mask and shift must describe the
// same bits: LTC On Ref-In Select uses mask 0x10 with shift 4, a single bit, and HDMI Input
// Channels uses 0xC with shift 2, two bits that hold 0 to 3. A value of 3 shifted by 2 gives 12,
// which is exactly 0xC.
constexpr DeviceSettingSpec F(DeviceSettingId id, const char* key, uint32_t reg, uint32_t mask,
                              uint32_t shift, int32_t def, DeviceSettingApply apply, uint8_t flags = 0)
{
    // The row's own id goes in as defaultFrom, so a field row cannot borrow a default; this
    // builder has no parameter for it.
    return {id, key, kDsPlaceField, reg, mask, shift, def, id, apply, flags};
}
// For a setting whose live value is reached through a card call and not through a register named
// in the row. The row does not say which call that is; it is chosen by id in
// DeviceSettings::WriteDeviceValue, so a new row of this kind needs its counterpart there.
constexpr DeviceSettingSpec C(DeviceSettingId id, const char* key, int32_t def, DeviceSettingApply apply,
                              uint8_t flags = 0, DeviceSettingId from = kDsSettingCount)
{
    // Register 0 is only a filler here and must not be taken for a real register number; the place
    // value tells readers to ignore it.
    return {id, key, kDsPlaceCard, 0, kAll, 0, def, from == kDsSettingCount ? id : from, apply, flags};
}
// For a setting that lives in the store alone. The rows built this way use only the store-back,
// special and none rules, which keeps ApplySetting from trying to write a value that has no place
// on the device. Keep to those rules when adding one.
constexpr DeviceSettingSpec N(DeviceSettingId id, const char* key, int32_t def, DeviceSettingApply apply,
                              uint8_t flags = 0, DeviceSettingId from = kDsSettingCount)
{
    // As with card rows, the register, mask and shift are fillers. The built-in default still
    // counts, because LoadDefaults uses it as the fallback when it fills the row's slot.
    return {id, key, kDsPlaceNone, 0, kAll, 0, def, from == kDsSettingCount ? id : from, apply, flags};
}

// A row's position is its id, so a new setting goes at the same place here and in the enum. It
// also needs an entry in the apply sequence, or it is stored but not applied; SDI Output 5 is left
// out on purpose of its kDsApplyNone rule. Keys are what the store is searched by, so changing the
// text of one loses sight of values already saved under it. Each borrowed default belongs to a row
// that owns its own, so borrowing is a single hop; keep it so, because LoadDefaults fills no slot
// for a borrowing row.
constexpr DeviceSettingSpec kCatalogue[] = {
    C(kDsEveryframeTaskMode, "Everyframe Task Mode", 1, kDsApplyStandard),
    V(kDsIsDefaultDevice, "Is Default Device", kVRegIsDefaultDevice, 0, kDsApplyStoreThenWrite, kDsBool | kDsStoresFirst),
    C(kDsVideoHOffset, "Video hOffset", 0, kDsApplyWriteOnly, kDsStoresFirst),
    C(kDsVideoVOffset, "Video vOffset", 0, kDsApplyWriteOnly, kDsStoresFirst),
    C(kDsVideoFormat, "Video Format", 2, kDsApplySpecial, kDsStoresFirst),
    V(kDsVancMode, "VANC Mode", kVRegVANCMode, 0, kDsApplyStandard, kDsBool),
    V(kDsFollowInputFormatMode, "Follow Input Format Mode", kVRegFollowInputFormatMode, 1, kDsApplyStandard, kDsBool),
    V(kDsDisplayReferenceSelect, "Display Reference Select", kVRegDisplayReferenceSelect, 0, kDsApplyStoreThenWrite, kDsStoresFirst),
    V(kDsCaptureReferenceSelect, "Capture Reference Select", kVRegCaptureReferenceSelect, 2, kDsApplyFixedStoreWrite),
    V(kDsTestPatternFormat, "TestPattern Format", kVRegTestPatternFormat, 0, kDsApplyStandard),
    V(kDsTestPatternChoice, "TestPattern Choice", kVRegTestPatternChoice, 1, kDsApplyStandard),
    V(kDsOutputTimecodeOffset, "Output Timecode Offset", kVRegOutputTimecodeOffset, 0, kDsApplyWriteOnly),
    V(kDsOutputTimecodeType, "Output Timecode Type", kVRegOutputTimecodeType, 3, kDsApplyWriteOnly),
    C(kDsRp188InputSource, "RP188 Input Source", 0, kDsApplySetter),
    C(kDsVideoInput, "Video Input", 0, kDsApplyStandard),
    C(kDsSecondaryVideoFormat, "Secondary Video Format", 2, kDsApplyStandard),
    V(kDsSdiOutput1, "SDI Output 1", kVRegSDIOutput1, 0, kDsApplyStandard),
    V(kDsSdiOutput2, "SDI Output 2", kVRegSDIOutput2, 0, kDsApplyStandard),
    V(kDsSdiOutput3, "SDI Output 3", kVRegSDIOutput3, 0, kDsApplyStandard),
    V(kDsSdiOutput4, "SDI Output 4", kVRegSDIOutput4, 0, kDsApplyStandard),
    V(kDsSdiOutput5, "SDI Output 5", kVRegSDIOutput5, 0, kDsApplyNone),
    V(kDsHdmiOutputSelect, "HDMI Output Select", kVRegHDMIOutputSelect, 0, kDsApplyStandard),
    V(kDsAnalogOutput, "Analog Output", kVRegAnalogOutput, 0, kDsApplyStandard),
    V(kDs4kOutputTransport, "4k Output Transport", kVReg4kOutputTransport, 1, kDsApplyStandard),
    V(kDsSdiOut1TransportType, "SDIOut 1 Transport Type", kVRegSDIOut1TransportType, 3, kDsApplyStandard),
    C(kDsAudioInput, "Audio Input", 2, kDsApplySetter),
    F(kDsLtcOnRefInSelect, "LTC On Ref-In Select", 95, 0x10, 4, 0, kDsApplyStandard, kDsBool),
    V(kDsAudioGainDisable, "Audio Gain Disable", kVRegAudioGainDisable, 1, kDsApplyStandard, kDsBool),
    V(kDsDblAudioEnable, "DBL Audio Enable", kVRegDBLAudioEnable, 0, kDsApplyStandard, kDsBool),
    V(kDsActiveVideoOutFilter, "Active Video Out Filter", kVRegActiveVideoOutFilter, 7, kDsApplyStandard),
    V(kDsAudioMapSelect, "Audio Map Select", kVRegAudioMapSelect, 0, kDsApplyStandard),
    C(kDsAnalogAudioLevel, "Analog Audio Level", 0, kDsApplySetter),
    V(kDsAudioInputDelay, "Audio Input Delay", kVRegAudioInputDelay, 0, kDsApplyStandard),
    V(kDsAudioOutputDelay, "Audio Output Delay", kVRegAudioOutputDelay, 0, kDsApplyStandard),
    C(kDsUpConvertMode, "Up Convert Mode", 0, kDsApplyStandard),
    C(kDsPassLine21, "Pass Line 21", 0, kDsApplyStandard, kDsBool),
    C(kDsDownConvertMode, "Down Convert Mode", 0, kDsApplyStandard),
    C(kDsIsoConvertMode, "Iso Convert Mode", 0, kDsApplyStandard),
    V(kDsIsoConvertEnable, "Iso Convert Enable", kVRegIsoConvertEnable, 0, kDsApplyStandard, kDsBool),
    V(kDsAnalogOutputType, "Analog Output Type", kVRegAnalogOutputType, 1, kDsApplyStandard),
    V(kDsAnalogInputType, "Analog Input Type", kVRegAnalogInputType, 1, kDsApplyStandard),
    V(kDsAnalogOutBlackLevel, "Analog Out Black Level", kVRegAnalogOutBlackLevel, 0, kDsApplyStandard),
    V(kDsAnalogInBlackLevel, "Analog In Black Level", kVRegAnalogInBlackLevel, 0, kDsApplyStandard),
    V(kDsUseProgressive, "Use Progressive", kVRegUseProgressive, 1, kDsApplyStandard, kDsBool),
    C(kDsAnalogAudioMonitorOut, "Analog Audio Monitor Out", 0, kDsApplySetter),
    C(kDsColorSpaceMatrix, "Color Space Matrix", 0, kDsApplyStandard),
    C(kDsDefaultVideoOutputMode, "Default Video Output Mode", 4, kDsApplySetter),
    V(kDsGammaMode, "Gamma Mode", kVRegGammaMode, 1, kDsApplyFixedWriteStore),
    V(kDsVideoOutPauseMode, "VideoOut Pause Mode", kVRegVideoOutPauseMode, 0, kDsApplyStandard),
    V(kDsPulldownPattern, "Pulldown Pattern", kVRegPulldownPattern, 0, kDsApplyStandard),
    V(kDsReversePulldownOffset, "Reverse Pulldown Offset", kVRegReversePulldownOffset, 0, kDsApplyStandard),
    V(kDsColorSpaceMode, "Color Space Mode", kVRegColorSpaceMode, 0, kDsApplyStandard),
    N(kDsGammaModeUi, "Gamma Mode UI", 0, kDsApplyStoreBack, 0, kDsGammaMode),
    V(kDsRgb10Range, "RGB10 Range", kVRegRGB10Range, 1, kDsApplyStandard),
    V(kDsRgbRangeConverterLut, "RGB Range Converter LUT", kVRegRGBRangeConverterLUT, 2, kDsApplyStandard),
    V(kDsSdiInput1FormatSelect, "SDI Input1 Format Select", kVRegSDIInput1FormatSelect, 0, kDsApplyStandard),
    V(kDsSdiInput2FormatSelect, "SDI Input2 Format Select", kVRegSDIInput2FormatSelect, 0, kDsApplyStandard),
    V(kDsSdiInput1Stereo3dMode, "SDI Input1 Stereo3D Mode", kVRegSDIInput1Stereo3DMode, 1, kDsApplyStandard),
    V(kDsSdiInput2Stereo3dMode, "SDI Input2 Stereo3D Mode", kVRegSDIInput2Stereo3DMode, 1, kDsApplyStandard),
    V(kDsSdiInput1ColorSpaceMode, "SDI Input1 ColorSpace Mode", kVRegSDIInput1ColorSpaceMode, 1, kDsApplyStandard),
    V(kDsSdiInput2ColorSpaceMode, "SDI Input2 ColorSpace Mode", kVRegSDIInput2ColorSpaceMode, 1, kDsApplyStandard),
    V(kDsSdiInput1RgbRange, "SDI Input1 RGB Range", kVRegSDIInput1RGBRange, 2, kDsApplyStandard),
    V(kDsSdiInput2RgbRange, "SDI Input2 RGB Range", kVRegSDIInput2RGBRange, 2, kDsApplyStandard),
    V(kDsSdiOutput1Stereo3dMode, "SDI Output1 Stereo3D Mode", kVRegSDIOutput1Stereo3DMode, 0, kDsApplyStandard, 0, kDsSdiInput1Stereo3dMode),
    V(kDsSdiOutput2Stereo3dMode, "SDI Output2 Stereo3D Mode", kVRegSDIOutput2Stereo3DMode, 0, kDsApplyStandard, 0, kDsSdiInput2Stereo3dMode),
    V(kDsSdiOutput1ColorSpaceMode, "SDI Output1 ColorSpace Mode", kVRegSDIOutput1ColorSpaceMode, 0, kDsApplyStandard, 0, kDsSdiInput1ColorSpaceMode),
    V(kDsSdiOutput2ColorSpaceMode, "SDI Output2 ColorSpace Mode", kVRegSDIOutput2ColorSpaceMode, 0, kDsApplyStandard, 0, kDsSdiInput2ColorSpaceMode),
    V(kDsSdiOutput1RgbRange, "SDI Output1 RGB Range", kVRegSDIOutput1RGBRange, 2, kDsApplyStandard),
    V(kDsSdiOutput2RgbRange, "SDI Output2 RGB Range", kVRegSDIOutput2RGBRange, 2, kDsApplyStandard),
    V(kDsFrameBuffer1RgbRange, "FrameBuffer1 RGB Range", kVRegFrameBuffer1RGBRange, 1, kDsApplyStandard),
    V(kDsFrameBuffer2RgbRange, "FrameBuffer2 RGB Range", kVRegFrameBuffer2RGBRange, 1, kDsApplyNone),
    V(kDsFrameBuffer1Stereo3dMode, "FrameBuffer1 Stereo3D Mode", kVRegFrameBuffer1Stereo3DMode, 0, kDsApplyStandard, 0, kDsSdiInput1Stereo3dMode),
    V(kDsFrameBuffer2Stereo3dMode, "FrameBuffer2 Stereo3D Mode", kVRegFrameBuffer2Stereo3DMode, 0, kDsApplyNone, 0, kDsSdiInput2Stereo3dMode),
    V(kDsDskForegroundMode, "DSK Foreground Mode", kVRegDSKForegroundMode, 0, kDsApplyStandard, kDsNotFromDefaults),
    V(kDsDskForegroundFade, "DSK Foreground Fade", kVRegDSKForegroundFade, 0, kDsApplyStandard),
    C(kDsVideoLimiting, "Video Limiting", 0, kDsApplyLoadedDefault),
    V(kDsDskAudioMode, "DSK Audio Mode", kVRegDSKAudioMode, 1, kDsApplyStandard),
    F(kDsMatteColor, "Matte Color", 13, kAll, 0, 0x20080200, kDsApplyStandard),
    V(kDsDskGraphicFileIndex, "DSK Graphic File Index", kVRegDSKGraphicFileIndex, 0, kDsApplySetter),
    V(kDsDskMode, "DSK Mode", kVRegDSKMode, 0, kDsApplySetter),
    V(kDsTimecodeBurnInMode, "Timecode BurnIn Mode", kVRegTimecodeBurnInMode, 0, kDsApplySetter),
    V(kDsUseQtTimecode, "Use QT Timecode", kVRegUseQTTimecode, 1, kDsApplySetter, kDsBool),
    C(kDsHdmiInputRange, "HDMI Input range", 0, kDsApplyStandard),
    C(kDsHdmiOutputRange, "HDMI Output range", 0, kDsApplyStandard, 0, kDsHdmiInputRange),
    C(kDsHdmiAudioChannels, "HDMI Audio Channels", 0, kDsApplyStandard),
    C(kDsHdmiAudioChannelMap, "HDMI Audio Channel Map", 0, kDsApplySpecial),
    C(kDsHdmiInputChannelCount, "HDMI Input Channel Count", 0, kDsApplySetter),
    F(kDsHdmiInputChannels, "HDMI Input Channels", 127, 0xC, 2, 0, kDsApplyStandard),
    V(kDsHdmiOutStereoSelect, "HDMI Out Stereo Select", kVRegHDMIOutStereoSelect, 0, kDsApplySetter),
    C(kDsHdmiInputColorSpace, "HDMI Input Color Space", 0, kDsApplyStandard),
    V(kDsHdmiOutputColorSpaceModeCtrl, "HDMI Output Color Space Mode Ctrl", kVRegHDMIOutputColorSpaceModeCtrl, 0, kDsApplySetter),
    V(kDsHdmiOutputProtocol, "HDMI Output Protocol", kVRegHDMIOutputProtocol, 0, kDsApplySetter),
    V(kDsTimelapseEnable, "Timelapse Enable", kVRegTimelapseEnable, 0, kDsApplySetter, kDsBool),
    V(kDsTimelapseCaptureValue, "Timelapse Capture Value", kVRegTimelapseCaptureValue, 1, kDsApplySetter),
    V(kDsTimelapseCaptureUnits, "Timelapse Capture Units", kVRegTimelapseCaptureUnits, 0, kDsApplySetter),
    V(kDsTimelapseIntervalValue, "Timelapse Interval Value", kVRegTimelapseIntervalValue, 1, kDsApplySetter),
    V(kDsTimelapseIntervalUnits, "Timelapse Interval Units", kVRegTimelapseIntervalUnits, 1, kDsApplySetter),
    V(kDsPanMode, "PanMode", kVRegPanMode, 0, kDsApplySetter),
    V(kDsPanModeOffsetH, "PanMode Offset H", kVRegPanModeOffsetH, 64, kDsApplySetter),
    V(kDsPanModeOffsetV, "PanMode Offset V", kVRegPanModeOffsetV, 238, kDsApplySetter),
    N(kDsUserLutFilePath, "User LUT File Path", 0, kDsApplySpecial, kDsText),
    N(kDsUserLutType, "User LUT Type", 7, kDsApplyStoreBack),
    N(kDsUserLutGainRed, "User LUT Gain Red", 1, kDsApplySpecial, kDsDouble),
    N(kDsUserLutGainGreen, "User LUT Gain Green", 1, kDsApplySpecial, kDsDouble, kDsUserLutGainRed),
    N(kDsUserLutGainBlue, "User LUT Gain Blue", 1, kDsApplySpecial, kDsDouble, kDsUserLutGainRed),
    N(kDsUserLutOffsetRed, "User LUT Offset Red", 0, kDsApplyStoreBack),
    N(kDsUserLutOffsetGreen, "User LUT Offset Green", 0, kDsApplyStoreBack, 0, kDsUserLutOffsetRed),
    N(kDsUserLutOffsetBlue, "User LUT Offset Blue", 0, kDsApplyStoreBack, 0, kDsUserLutOffsetRed),
    N(kDsUserLutFileIndex, "User LUT File Index", 1, kDsApplyNone),
    N(kDsTcUserBitsEnabled, "TC User Bits Enabled", 0, kDsApplyNone, kDsBool),
    C(kDsReferenceVideoFormat, "Reference Video Format", 2, kDsApplyNone),
    N(kDsVideoProcessingEnable, "VideoProcessing Enable", 0, kDsApplySpecial),
    N(kDsForegroundVideoCrosspoint, "ForegroundVideoCrosspoint", 0, kDsApplySpecial),
    N(kDsForegroundKeyCrosspoint, "ForegroundKeyCrosspoint", 0, kDsApplySpecial),
    N(kDsBackgroundVideoCrosspoint, "BackgroundVideoCrosspoint", 0, kDsApplySpecial),
    N(kDsBackgroundKeyCrosspoint, "BackgroundKeyCrosspoint", 0, kDsApplySpecial),
    N(kDsVidProcMode, "VidProcMode", 0, kDsApplySpecial),
    N(kDsCh2OutputMode, "Ch2OutputMode", 0, kDsApplySpecial),
    N(kDsSplitMode, "SplitMode", 0, kDsApplySpecial),
    N(kDsMixCoefficient, "MixCoefficient", 0, kDsApplySpecial),
    N(kDsWipePosition, "WipePosition", 0x8000, kDsApplySpecial),
    N(kDsWipeSoftness, "WipeSoftness", 0, kDsApplySpecial),
    N(kDsSlitStart, "SlitStart", 21845, kDsApplySpecial),
    N(kDsSlitWidth, "SlitWidth", 0x8000, kDsApplySpecial),
    N(kDsAppDebugLevel, "App Debug Level", 3, kDsApplySpecial),
    N(kDsKernelDebugLevel, "Kernel Debug Level", 0, kDsApplySpecial),
    N(kDsAppPingLevel, "App Ping Level", 0, kDsApplySpecial, 0, kDsAppDebugLevel),
    N(kDsKernelPingLevel, "Kernel Ping Level", 0, kDsApplySpecial, 0, kDsKernelDebugLevel),
    N(kDsIncludeString, "Include String", 0, kDsApplySpecial, kDsText),
    N(kDsExcludeString, "Exclude String", 0, kDsApplySpecial, kDsText),
};
// The array takes its size from its rows, so a forgotten row would simply make it shorter and the
// last ids would index past its end. This turns that mistake into a build error.
static_assert(sizeof(kCatalogue) / sizeof(kCatalogue[0]) == kDsSettingCount,
              "one catalogue row per setting id");

// Checks at compile time that each row sits at the index given by its id. The count check above
// cannot see two swapped rows, which would leave the total right but hand out the wrong key,
// register and default for both settings.
constexpr bool RowsInOrder()
{
    // The loop runs to the enum's terminator and not to the array size; the assertion above has
    // already made the two equal, so the index stays inside the table.
    for (int i = 0; i < kDsSettingCount; ++i)
        if (kCatalogue[i].id != i)
            return false;
    return true;
}
// DeviceSettingRow relies on this, since it indexes the table by id without comparing the id
// stored in the row.
static_assert(RowsInOrder(), "catalogue rows follow the id order");

// Wraps an id as a step that ApplyToDevice hands to ApplySetting, where the row's own rule decides
// what happens. Listing a kDsApplySpecial row this way would have no effect; such settings are
// reached through one of the action steps, as Video Format is through kDsStepVideoFormat.
constexpr DeviceApplyStep S(DeviceSettingId id) { return {kDsStepSetting, id}; }
// An action step has no setting, so its id is the terminator value. ApplyToDevice reads the id
// only for kDsStepSetting; looking this one up through DeviceSettingRow would answer row 0.
constexpr DeviceApplyStep A(DeviceApplyAction action) { return {action, kDsSettingCount}; }

// The order in which stored settings go onto a device.
constexpr DeviceApplyStep kApplySequence[] = {
    A(kDsStepIdentity),
    S(kDsIsDefaultDevice), S(kDsEveryframeTaskMode), S(kDsVideoHOffset), S(kDsVideoVOffset),
    A(kDsStepVideoFormat),
    S(kDsVancMode), S(kDsFollowInputFormatMode), S(kDsDisplayReferenceSelect),
    S(kDsCaptureReferenceSelect), S(kDsTestPatternFormat), S(kDsTestPatternChoice),
    A(kDsStepChannelSetup),
    A(kDsStepVideoProcessing),
    S(kDsOutputTimecodeOffset), S(kDsOutputTimecodeType),
    A(kDsStepDebugSettings),
    S(kDsRp188InputSource), S(kDsVideoInput), S(kDsSecondaryVideoFormat),
    S(kDsSdiOutput1), S(kDsSdiOutput2), S(kDsSdiOutput3), S(kDsSdiOutput4), S(kDsHdmiOutputSelect),
    S(kDsAnalogOutput), S(kDs4kOutputTransport), S(kDsSdiOut1TransportType),
    S(kDsAudioInput), S(kDsLtcOnRefInSelect),
    S(kDsAudioGainDisable), S(kDsDblAudioEnable), S(kDsActiveVideoOutFilter), S(kDsVancMode),
    S(kDsAudioMapSelect), S(kDsAnalogAudioLevel), S(kDsAudioInputDelay), S(kDsAudioOutputDelay),
    S(kDsUpConvertMode), S(kDsPassLine21), S(kDsDownConvertMode), S(kDsIsoConvertMode),
    S(kDsIsoConvertEnable), S(kDsAnalogOutputType), S(kDsAnalogInputType), S(kDsAnalogOutBlackLevel),
    S(kDsAnalogInBlackLevel), S(kDsUseProgressive),
    S(kDsAnalogAudioMonitorOut), S(kDsColorSpaceMatrix), S(kDsDefaultVideoOutputMode),
    S(kDsGammaMode),
    S(kDsVideoOutPauseMode), S(kDsPulldownPattern), S(kDsReversePulldownOffset), S(kDsColorSpaceMode),
    S(kDsGammaModeUi), S(kDsRgb10Range), S(kDsRgbRangeConverterLut),
    S(kDsSdiInput1FormatSelect), S(kDsSdiInput2FormatSelect), S(kDsSdiInput1Stereo3dMode),
    S(kDsSdiInput2Stereo3dMode), S(kDsSdiInput1ColorSpaceMode), S(kDsSdiInput2ColorSpaceMode),
    S(kDsSdiInput1RgbRange), S(kDsSdiInput2RgbRange), S(kDsSdiOutput1Stereo3dMode),
    S(kDsSdiOutput2Stereo3dMode), S(kDsSdiOutput1ColorSpaceMode), S(kDsSdiOutput2ColorSpaceMode),
    S(kDsSdiOutput1RgbRange), S(kDsSdiOutput2RgbRange), S(kDsFrameBuffer1RgbRange),
    S(kDsFrameBuffer1Stereo3dMode), S(kDsDskForegroundMode), S(kDsDskForegroundFade),
    S(kDsVideoLimiting),
    S(kDsDskAudioMode), S(kDsMatteColor), S(kDsDskGraphicFileIndex), S(kDsDskMode),
    A(kDsStepDskGraphic),
    S(kDsTimecodeBurnInMode), S(kDsUseQtTimecode),
    S(kDsHdmiInputRange), S(kDsHdmiOutputRange), S(kDsHdmiAudioChannels),
    A(kDsStepHdmiAudioChannelMap),
    S(kDsHdmiInputChannelCount), S(kDsHdmiInputChannels), S(kDsHdmiOutStereoSelect),
    S(kDsHdmiInputColorSpace), S(kDsHdmiOutputColorSpaceModeCtrl), S(kDsHdmiOutputProtocol),
    S(kDsTimelapseEnable), S(kDsTimelapseCaptureValue), S(kDsTimelapseCaptureUnits),
    S(kDsTimelapseIntervalValue), S(kDsTimelapseIntervalUnits),
    S(kDsPanMode), S(kDsPanModeOffsetH), S(kDsPanModeOffsetV),
    A(kDsStepUserLut),
    A(kDsStepOutputCorrection),
};
} // namespace

// The reference points into a constant table with static storage, so callers may keep it for as
// long as the program runs.
const DeviceSettingSpec& DeviceSettingRow(int id)
{
    // A negative id or one at or past kDsSettingCount gives row 0, Everyframe Task Mode. The
    // access stays in bounds, but the caller cannot tell a bad id from a request for that first
    // setting, so ids from outside should be checked beforehand.
    return kCatalogue[id >= 0 && id < kDsSettingCount ? id : 0];
}

// Looks the key up by a linear scan with an exact, case-sensitive comparison: "Video Format" is
// found, "Video format" is not. Unlike the lookup by id, a miss can be told apart here, so the
// caller has to test the result before using it.
const DeviceSettingSpec* FindDeviceSetting(const char* key)
{
    // strcmp has undefined behaviour on a null pointer, so a null key is answered as not found
    // before the scan.
    if (!key)
        return nullptr;
    // The first match wins. The compile-time checks cover the number and order of rows but not the
    // uniqueness of keys, so a new key must differ from the existing ones or its row cannot be
    // found by name.
    for (const DeviceSettingSpec& row : kCatalogue)
        if (std::strcmp(row.key, key) == 0)
            return &row;
    return nullptr;
}

// The enum's terminator equals the number of rows, as the assertion on the table guarantees. Valid
// ids therefore run from 0 to one less than this, which is how the loops in LoadDefaults and
// ResetToDefaults use it.
size_t DeviceSettingCount() { return kDsSettingCount; }

// Hands out the sequence as a pointer and a length. The steps are constant and have static
// storage, so there is nothing to free.
const DeviceApplyStep* DeviceApplySequence(size_t* count)
{
    // The count may be left out by passing null, but the array has no end marker, so a caller that
    // walks the steps needs it. It is the number of steps, not of settings: VANC Mode is listed
    // twice, some rows are not listed, and action steps are counted too.
    if (count)
        *count = sizeof(kApplySequence) / sizeof(kApplySequence[0]);
    // The order matters to ApplyToDevice. The identity step comes first because it sets the
    // defaults flag for the rest, the DSK graphic and the HDMI audio channel map follow the
    // settings they read, and output correction comes last so that no later step overwrites the
    // selections it has adjusted.
    return kApplySequence;
}
