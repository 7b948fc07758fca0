// The per-device settings model of the configuration program: every pane, the
// signal diagram and the presets read and change a device's settings only
// through it. A setting lives on the device (mostly a driver-kept virtual
// register), in the per-user store under this device's identity, and as a
// loaded default from the machine-wide store; the catalogue
// (DeviceSettingsCatalogue.h) says which register, key and default belong to
// each. Getters answer the device value when asked and a device is open, else
// the stored value, else the loaded default; setters program the open device
// and store. GUI thread only; every store access opens its own connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devicepanel/settings/DeviceSettingsCatalogue.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/CVRDColorCorrection.h"
#include "sdk/src/CVRDVidProc.h"

// The frame a still download goes to: the top frames of the board's memory
// (channel 2 one below channel 1's), never a negative number.
int DownloadFrameNumber(uint32_t deviceId, int videoFormat, int channel, uint32_t frameBuffers);

class DeviceSettings
{
public:
    DeviceSettings();
    ~DeviceSettings();
    DeviceSettings(const DeviceSettings&) = delete;
    DeviceSettings& operator=(const DeviceSettings&) = delete;

    // ---- Life and device ----------------------------------------------------
    // Takes ownership of `card` (may be null) and opens it on the board.
    void OpenDevice(CVRDVidProc* card, uint32_t deviceId, int boardIndex, uint32_t boardType);
    void CloseDevice();
    bool IsDeviceOpen() const;
    void SetIdentity();
    CVRDVidProc* Card() const { return mCard.get(); }
    // The colour-correction object; null unless a device with LUTs is open.
    CVRDColorCorrection* ColorCorrection() const { return mColorCorrection.get(); }
    uint32_t DeviceId() const { return mDeviceId; }
    int BoardIndex() const { return mBoardIndex; }
    const std::string& ApplicationId() const { return mApplicationId; }
    const std::string& DeviceTypeName() const { return mDeviceTypeName; }
    const std::string& DeviceNumber() const { return mDeviceNumber; }

    // ---- Stored values (this device's identity) -------------------------------
    int RestoreValue(const char* key, int defaultValue) const;
    double RestoreDouble(const char* key, double defaultValue) const;
    // Copies min(text length, size) bytes and adds no terminator.
    void RestoreString(const char* key, char* buffer, int size, const char* defaultText) const;
    bool RestoreBlob(const char* key, void* buffer, int size, const char* defaultText) const;
    // False (and a line on the debug output) when the store could not be
    // written; true when written or skipped because defaults are loading.
    bool StoreValue(const char* key, int value);
    bool StoreDouble(const char* key, double value);
    bool StoreString(const char* key, const std::string& text);
    bool StoreBlob(const char* key, const void* data, int size);

    // ---- Any catalogued setting ------------------------------------------------
    int Get(DeviceSettingId id, bool fromDevice) const;
    // Programs the open device and stores (order per the catalogue); answers
    // whether the value reached the store.
    bool Set(DeviceSettingId id, int value);
    int LoadedDefault(DeviceSettingId id) const;

    // ---- Bulk operations ------------------------------------------------------
    void LoadDefaults();
    bool ApplyToDevice(bool defaultsFlag);
    bool LoadAndApply();
    // Deletes this device's stored rows only, then puts the defaults back.
    bool ResetToDefaults();
    bool ApplyVideoProcessing();
    bool ApplyDebugSettings();
    void Commit();

    // ---- Device queries -------------------------------------------------------
    int AreSettingsApplied() const;
    int GetVideoFormat(bool fromDevice) const;
    int GetVideoFormatSetting(bool fromDevice) const;
    int GetTestPatternFrameBufferFormat() const;
    int GetOwnerSignature() const;
    bool ReadInputTimecode(int index, VRDRP188Data& out) const;
    bool IsVancGeometry() const;
    bool GetSdiInputStatusBit0(int input) const;
    bool GetSdiInputStatusBit1(int input) const;
    int IsUserLutLoaded() const;
    bool GetRegister10168Flag() const;
    bool GetRegister10179Flag() const;
    void ReadRegister(uint32_t reg, uint32_t& value, uint32_t defaultValue) const;
    void ReadRegisterField(uint32_t reg, uint32_t& value, uint32_t mask, uint32_t shift,
                           uint32_t defaultValue) const;
    int GetAudioInputSystemType() const;

    // ---- Downloads of bulk data ------------------------------------------------
    // The user colour tables into every bank the format needs (null: the
    // settings' own colour-correction object); false while gamma mode is not
    // 0 or for a type without tables.
    bool DownloadUserLut(CVRDColorCorrection* colorCorrection);
    // A generated pattern (0-15) or, above 15, the stored custom image.
    bool DownloadTestPattern(int channel, int patternId, int frameBufferFormat);
    // A stored image ("<key> Width/Height/Size/Data") centred on the frame.
    bool DownloadGraphic(const char* key, int channel);
    // The keyer graphic on channel 2 for keyer modes 3-5.
    bool LoadDskGraphic(int dskMode);
    // A finished frame into the channel's shown frame buffer.
    bool DownloadFrame(int channel, const void* pixels, int videoFormat, int frameBufferFormat, uint32_t width,
                       uint32_t height, uint32_t rowBytes);

    // ---- Settings with their own rules ------------------------------------------
    bool SetVideoFormat(int format) { return Set(kDsVideoFormat, format); }
    int GetAudioInput(bool fromDevice) const;
    bool SetAudioInput(int kind) { return Set(kDsAudioInput, kind); }
    bool SetDefaultVideoOutputMode(int mode) { return Set(kDsDefaultVideoOutputMode, mode); }
    int GetDefaultVideoOutputMode(bool fromDevice) const { return Get(kDsDefaultVideoOutputMode, fromDevice); }
    bool SetHdmiAudioChannelMap(int channelCount, int map);
    int GetHdmiAudioChannelMap(bool fromDevice) const { return Get(kDsHdmiAudioChannelMap, fromDevice); }
    int GetSdiOutput(int index, bool fromDevice) const { return Get(SdiOutputId(index), fromDevice); }
    bool SetSdiOutput(int index, int value) { return Set(SdiOutputId(index), value); }
    double GetUserLutGainRed(bool) const { return Gain(kDsUserLutGainRed); }
    double GetUserLutGainGreen(bool) const { return Gain(kDsUserLutGainGreen); }
    double GetUserLutGainBlue(bool) const { return Gain(kDsUserLutGainBlue); }
    bool SetUserLutGainRed(double v) { return StoreDouble("User LUT Gain Red", v); }
    bool SetUserLutGainGreen(double v) { return StoreDouble("User LUT Gain Green", v); }
    bool SetUserLutGainBlue(double v) { return StoreDouble("User LUT Gain Blue", v); }

    // ---- Named accessors of the catalogue's rows ----------------------------------
#define DS_INT(Name, Id)                                                                 \
    int Get##Name(bool fromDevice) const { return Get(Id, fromDevice); }                 \
    bool Set##Name(int value) { return Set(Id, value); }
#define DS_BOOL(Name, Id)                                                                \
    bool Get##Name(bool fromDevice) const { return Get(Id, fromDevice) != 0; }           \
    bool Set##Name(bool value) { return Set(Id, value ? 1 : 0); }
#define DS_PAIR(Name, First, Second)                                                     \
    int Get##Name(int index, bool fromDevice) const { return Get(index == 0 ? First : Second, fromDevice); } \
    bool Set##Name(int index, int value) { return Set(index == 0 ? First : Second, value); }
    DS_INT(EveryframeTaskMode, kDsEveryframeTaskMode)
    DS_BOOL(IsDefaultDevice, kDsIsDefaultDevice)
    DS_INT(VideoHOffset, kDsVideoHOffset)
    DS_INT(VideoVOffset, kDsVideoVOffset)
    DS_BOOL(VancMode, kDsVancMode)
    DS_BOOL(FollowInputFormatMode, kDsFollowInputFormatMode)
    DS_INT(DisplayReferenceSelect, kDsDisplayReferenceSelect)
    DS_INT(TestPatternFormat, kDsTestPatternFormat)
    DS_INT(TestPatternChoice, kDsTestPatternChoice)
    DS_INT(OutputTimecodeOffset, kDsOutputTimecodeOffset)
    DS_INT(OutputTimecodeType, kDsOutputTimecodeType)
    DS_INT(Rp188InputSource, kDsRp188InputSource)
    DS_INT(VideoInput, kDsVideoInput)
    DS_INT(SecondaryVideoFormat, kDsSecondaryVideoFormat)
    DS_INT(HdmiOutputSelect, kDsHdmiOutputSelect)
    DS_INT(AnalogOutput, kDsAnalogOutput)
    DS_INT(4kOutputTransport, kDs4kOutputTransport)
    DS_INT(SdiOut1TransportType, kDsSdiOut1TransportType)
    DS_BOOL(LtcOnRefInSelect, kDsLtcOnRefInSelect)
    DS_BOOL(AudioGainDisable, kDsAudioGainDisable)
    DS_BOOL(DblAudioEnable, kDsDblAudioEnable)
    DS_INT(ActiveVideoOutFilter, kDsActiveVideoOutFilter)
    DS_INT(AudioMapSelect, kDsAudioMapSelect)
    DS_INT(AnalogAudioLevel, kDsAnalogAudioLevel)
    DS_INT(AudioInputDelay, kDsAudioInputDelay)
    DS_INT(AudioOutputDelay, kDsAudioOutputDelay)
    DS_INT(UpConvertMode, kDsUpConvertMode)
    DS_BOOL(PassLine21, kDsPassLine21)
    DS_INT(DownConvertMode, kDsDownConvertMode)
    DS_INT(IsoConvertMode, kDsIsoConvertMode)
    DS_BOOL(IsoConvertEnable, kDsIsoConvertEnable)
    DS_INT(AnalogOutputType, kDsAnalogOutputType)
    DS_INT(AnalogInputType, kDsAnalogInputType)
    DS_INT(AnalogOutBlackLevel, kDsAnalogOutBlackLevel)
    bool SetAnalogInBlackLevel(int value) { return Set(kDsAnalogInBlackLevel, value); }
    DS_BOOL(UseProgressive, kDsUseProgressive)
    DS_INT(AnalogAudioMonitorOut, kDsAnalogAudioMonitorOut)
    DS_INT(GammaMode, kDsGammaMode)
    DS_INT(VideoOutPauseMode, kDsVideoOutPauseMode)
    DS_INT(PulldownPattern, kDsPulldownPattern)
    DS_INT(ReversePulldownOffset, kDsReversePulldownOffset)
    DS_INT(ColorSpaceMode, kDsColorSpaceMode)
    DS_INT(GammaModeUi, kDsGammaModeUi)
    DS_INT(Rgb10Range, kDsRgb10Range)
    DS_PAIR(SdiInputFormatSelect, kDsSdiInput1FormatSelect, kDsSdiInput2FormatSelect)
    DS_PAIR(SdiInputStereo3dMode, kDsSdiInput1Stereo3dMode, kDsSdiInput2Stereo3dMode)
    DS_PAIR(SdiInputRgbRange, kDsSdiInput1RgbRange, kDsSdiInput2RgbRange)
    DS_PAIR(SdiOutputStereo3dMode, kDsSdiOutput1Stereo3dMode, kDsSdiOutput2Stereo3dMode)
    DS_PAIR(SdiOutputRgbRange, kDsSdiOutput1RgbRange, kDsSdiOutput2RgbRange)
    DS_PAIR(FrameBufferRgbRange, kDsFrameBuffer1RgbRange, kDsFrameBuffer2RgbRange)
    DS_PAIR(FrameBufferStereo3dMode, kDsFrameBuffer1Stereo3dMode, kDsFrameBuffer2Stereo3dMode)
    DS_INT(DskForegroundMode, kDsDskForegroundMode)
    DS_INT(DskForegroundFade, kDsDskForegroundFade)
    DS_INT(VideoLimiting, kDsVideoLimiting)
    DS_INT(DskAudioMode, kDsDskAudioMode)
    DS_INT(MatteColor, kDsMatteColor)
    DS_INT(DskGraphicFileIndex, kDsDskGraphicFileIndex)
    DS_INT(DskMode, kDsDskMode)
    DS_INT(TimecodeBurnInMode, kDsTimecodeBurnInMode)
    DS_BOOL(UseQtTimecode, kDsUseQtTimecode)
    DS_INT(HdmiInputRange, kDsHdmiInputRange)
    DS_INT(HdmiOutputRange, kDsHdmiOutputRange)
    DS_INT(HdmiAudioChannels, kDsHdmiAudioChannels)
    DS_INT(HdmiInputChannelCount, kDsHdmiInputChannelCount)
    DS_INT(HdmiInputChannels, kDsHdmiInputChannels)
    DS_INT(HdmiOutStereoSelect, kDsHdmiOutStereoSelect)
    DS_INT(HdmiInputColorSpace, kDsHdmiInputColorSpace)
    DS_INT(HdmiOutputColorSpaceModeCtrl, kDsHdmiOutputColorSpaceModeCtrl)
    DS_INT(HdmiOutputProtocol, kDsHdmiOutputProtocol)
    DS_BOOL(TimelapseEnable, kDsTimelapseEnable)
    DS_INT(TimelapseCaptureValue, kDsTimelapseCaptureValue)
    DS_INT(TimelapseCaptureUnits, kDsTimelapseCaptureUnits)
    DS_INT(TimelapseIntervalValue, kDsTimelapseIntervalValue)
    DS_INT(TimelapseIntervalUnits, kDsTimelapseIntervalUnits)
    DS_INT(PanMode, kDsPanMode)
    DS_INT(PanModeOffsetH, kDsPanModeOffsetH)
    DS_INT(PanModeOffsetV, kDsPanModeOffsetV)
    DS_INT(UserLutType, kDsUserLutType)
    DS_INT(UserLutOffsetRed, kDsUserLutOffsetRed)
    DS_INT(UserLutOffsetGreen, kDsUserLutOffsetGreen)
    DS_INT(UserLutOffsetBlue, kDsUserLutOffsetBlue)
    DS_INT(UserLutFileIndex, kDsUserLutFileIndex)
    DS_BOOL(TcUserBitsEnabled, kDsTcUserBitsEnabled)
    int GetReferenceVideoFormat(bool fromDevice) const { return Get(kDsReferenceVideoFormat, fromDevice); }
#undef DS_INT
#undef DS_BOOL
#undef DS_PAIR

private:
    static DeviceSettingId SdiOutputId(int index);
    double Gain(DeviceSettingId id) const;
    bool ReadDeviceValue(DeviceSettingId id, int& value) const;
    void WriteDeviceValue(DeviceSettingId id, int value);
    void ApplySetting(DeviceSettingId id);
    void ApplyVideoFormat();
    void SetupChannels();
    void ApplyUserLut();
    void CorrectOutputSelections();
    void ApplyDefaultVideoOutputMode(int mode);
    void WriteAudioInput(int kind);
    bool UsesRegister24AnalogLevel() const;
    bool UsesCardMonitorOutput() const;

    std::unique_ptr<CVRDVidProc> mCard;
    std::unique_ptr<CVRDColorCorrection> mColorCorrection;
    std::unique_ptr<CRP188> mTimecode;
    std::string mApplicationId;
    std::string mDeviceTypeName;
    std::string mDeviceNumber;
    bool mDefaultsFlag = false;
    int32_t mDefaults[kDsSettingCount] = {};
    uint32_t mDeviceId = 0;
    int mBoardIndex = -1;
};
