// The catalogue of every named device setting: its stored key, where its live
// value sits on the device, its built-in default, whose loaded default it
// borrows and what applying the stored settings does with it. One table, so
// that the key text, register and default of a setting are written once and
// the getters, setters, default loading and apply sequence all read them from
// here (a key read under another spelling than it was written cannot happen).
#pragma once

#include <cstddef>
#include <cstdint>

// Row numbers of the catalogue (its order; the table checks itself).
enum DeviceSettingId : int
{
    kDsEveryframeTaskMode,
    kDsIsDefaultDevice,
    kDsVideoHOffset,
    kDsVideoVOffset,
    kDsVideoFormat,
    kDsVancMode,
    kDsFollowInputFormatMode,
    kDsDisplayReferenceSelect,
    kDsCaptureReferenceSelect,
    kDsTestPatternFormat,
    kDsTestPatternChoice,
    kDsOutputTimecodeOffset,
    kDsOutputTimecodeType,
    kDsRp188InputSource,
    kDsVideoInput,
    kDsSecondaryVideoFormat,
    kDsSdiOutput1,
    kDsSdiOutput2,
    kDsSdiOutput3,
    kDsSdiOutput4,
    kDsSdiOutput5,
    kDsHdmiOutputSelect,
    kDsAnalogOutput,
    kDs4kOutputTransport,
    kDsSdiOut1TransportType,
    kDsAudioInput,
    kDsLtcOnRefInSelect,
    kDsAudioGainDisable,
    kDsDblAudioEnable,
    kDsActiveVideoOutFilter,
    kDsAudioMapSelect,
    kDsAnalogAudioLevel,
    kDsAudioInputDelay,
    kDsAudioOutputDelay,
    kDsUpConvertMode,
    kDsPassLine21,
    kDsDownConvertMode,
    kDsIsoConvertMode,
    kDsIsoConvertEnable,
    kDsAnalogOutputType,
    kDsAnalogInputType,
    kDsAnalogOutBlackLevel,
    kDsAnalogInBlackLevel,
    kDsUseProgressive,
    kDsAnalogAudioMonitorOut,
    kDsColorSpaceMatrix,
    kDsDefaultVideoOutputMode,
    kDsGammaMode,
    kDsVideoOutPauseMode,
    kDsPulldownPattern,
    kDsReversePulldownOffset,
    kDsColorSpaceMode,
    kDsGammaModeUi,
    kDsRgb10Range,
    kDsRgbRangeConverterLut,
    kDsSdiInput1FormatSelect,
    kDsSdiInput2FormatSelect,
    kDsSdiInput1Stereo3dMode,
    kDsSdiInput2Stereo3dMode,
    kDsSdiInput1ColorSpaceMode,
    kDsSdiInput2ColorSpaceMode,
    kDsSdiInput1RgbRange,
    kDsSdiInput2RgbRange,
    kDsSdiOutput1Stereo3dMode,
    kDsSdiOutput2Stereo3dMode,
    kDsSdiOutput1ColorSpaceMode,
    kDsSdiOutput2ColorSpaceMode,
    kDsSdiOutput1RgbRange,
    kDsSdiOutput2RgbRange,
    kDsFrameBuffer1RgbRange,
    kDsFrameBuffer2RgbRange,
    kDsFrameBuffer1Stereo3dMode,
    kDsFrameBuffer2Stereo3dMode,
    kDsDskForegroundMode,
    kDsDskForegroundFade,
    kDsVideoLimiting,
    kDsDskAudioMode,
    kDsMatteColor,
    kDsDskGraphicFileIndex,
    kDsDskMode,
    kDsTimecodeBurnInMode,
    kDsUseQtTimecode,
    kDsHdmiInputRange,
    kDsHdmiOutputRange,
    kDsHdmiAudioChannels,
    kDsHdmiAudioChannelMap,
    kDsHdmiInputChannelCount,
    kDsHdmiInputChannels,
    kDsHdmiOutStereoSelect,
    kDsHdmiInputColorSpace,
    kDsHdmiOutputColorSpaceModeCtrl,
    kDsHdmiOutputProtocol,
    kDsTimelapseEnable,
    kDsTimelapseCaptureValue,
    kDsTimelapseCaptureUnits,
    kDsTimelapseIntervalValue,
    kDsTimelapseIntervalUnits,
    kDsPanMode,
    kDsPanModeOffsetH,
    kDsPanModeOffsetV,
    kDsUserLutFilePath,
    kDsUserLutType,
    kDsUserLutGainRed,
    kDsUserLutGainGreen,
    kDsUserLutGainBlue,
    kDsUserLutOffsetRed,
    kDsUserLutOffsetGreen,
    kDsUserLutOffsetBlue,
    kDsUserLutFileIndex,
    kDsTcUserBitsEnabled,
    kDsReferenceVideoFormat,
    kDsVideoProcessingEnable,
    kDsForegroundVideoCrosspoint,
    kDsForegroundKeyCrosspoint,
    kDsBackgroundVideoCrosspoint,
    kDsBackgroundKeyCrosspoint,
    kDsVidProcMode,
    kDsCh2OutputMode,
    kDsSplitMode,
    kDsMixCoefficient,
    kDsWipePosition,
    kDsWipeSoftness,
    kDsSlitStart,
    kDsSlitWidth,
    kDsAppDebugLevel,
    kDsKernelDebugLevel,
    kDsAppPingLevel,
    kDsKernelPingLevel,
    kDsIncludeString,
    kDsExcludeString,
    kDsSettingCount
};

// Where the live value of a setting sits while a device is open.
enum DeviceSettingPlace : uint8_t
{
    kDsPlaceNone,    // stored only
    kDsPlaceVirtual, // driver-kept virtual register, read and written whole
    kDsPlaceField,   // hardware register field (mask, shift)
    kDsPlaceCard     // a card operation (DeviceSettings::WriteDeviceValue)
};

// What applying the stored settings does with a setting.
enum DeviceSettingApply : uint8_t
{
    kDsApplyNone,           // not applied
    kDsApplyStandard,       // restored, written, stored
    kDsApplyStoreThenWrite, // restored, stored, written
    kDsApplyWriteOnly,      // restored, written, not stored
    kDsApplySetter,         // restored and passed to the setter
    kDsApplyFixedStoreWrite,// the built-in default stored, then written
    kDsApplyFixedWriteStore,// the built-in default written, then stored
    kDsApplyLoadedDefault,  // the loaded default written and stored
    kDsApplyStoreBack,      // restored and stored back
    kDsApplySpecial         // its own step of the apply sequence
};

enum DeviceSettingFlags : uint8_t
{
    kDsBool = 1,            // 0/1 value; any non-zero reads as true
    kDsStoresFirst = 2,     // the setter stores before it programs the device
    kDsNotFromDefaults = 4, // its slot is never read from the defaults store
    kDsDouble = 8,          // stored as a double
    kDsText = 16            // stored as text, no default slot
};

struct DeviceSettingSpec
{
    DeviceSettingId id;
    const char* key;             // stored key, character for character
    DeviceSettingPlace place;
    uint32_t reg;                // register for virtual and field places
    uint32_t mask;
    uint32_t shift;
    int32_t builtInDefault;
    DeviceSettingId defaultFrom; // its own id, or the setting whose loaded default it borrows
    DeviceSettingApply apply;
    uint8_t flags;
};

// The row of a setting (ids outside the table answer the first row).
const DeviceSettingSpec& DeviceSettingRow(int id);
// The row whose key is exactly `key`, or nullptr.
const DeviceSettingSpec* FindDeviceSetting(const char* key);
size_t DeviceSettingCount();

// Steps of the apply sequence: a setting applied by its row's rule, or one of
// the sequence's own actions.
enum DeviceApplyAction : uint8_t
{
    kDsStepSetting,
    kDsStepIdentity,        // defaults flag, identity, settings-applied mark
    kDsStepVideoFormat,
    kDsStepChannelSetup,
    kDsStepVideoProcessing,
    kDsStepDebugSettings,
    kDsStepDskGraphic,
    kDsStepHdmiAudioChannelMap,
    kDsStepUserLut,
    kDsStepOutputCorrection
};

struct DeviceApplyStep
{
    DeviceApplyAction action;
    DeviceSettingId id; // for kDsStepSetting
};

// The whole apply sequence in its order.
const DeviceApplyStep* DeviceApplySequence(size_t* count);
