// The board object through which every program drives a video board: opening
// by board number, identity, and the register accessors for every device
// function. Each accessor is one virtual operation answering true when every
// driver call it made succeeded; the driver does the masked read-modify-write
// of a field (CVRDDriverInterface::WriteRegister / ReadRegister). Channel,
// input and audio-system arguments are 0-based uint32_t indices; an index
// past the eight-entry register tables is always refused.
//
// Class chain: CVRDDriverInterface > CVRDWinDriverInterface > CVRDCard >
// CVRDStatus > CVRDTestPattern > CVRDVidProc. A derived class adds its own
// operations after these and may override any of them (tests override
// WriteRegister / ReadRegister to watch or fail the register traffic).
//
// Adding accessors:
// - One field of one register (per channel or not): a row, not code. Write it
//   in a CVRDCardFields<Group>.def file (row format in CVRDCardFields.def),
//   include that file at its group's place in the class below and in
//   CVRDCardFields.def, and type the accessor's register map into
//   sdk/tests/data/card_fields.tsv; CVRDCardFieldsTest then checks it on
//   every model and fails for an accessor without a row.
// - Anything with logic of its own: declare it in its group below and define
//   it in CVRDCard<Group>.cpp, going to registers through WriteField /
//   ReadField with a VRDFieldSpec (VRDFieldSpec.h), the per-channel tables
//   of VRDRegisterTables.h and the register names of VRDRegisterNames.h.
// Declarations follow the card's group order; setters stand before getters,
// pointer forms (named ...Checked) beside their getter.
#ifndef CVRDCARD_H
#define CVRDCARD_H

#include <cstdint>
#include <string>

#include "sdk/include/VRDAudioEnums.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/src/CVRDCardFieldMacros.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDFieldSpec.h"

// Watchdog bits of register 310 and the timeout of register 311, read and
// written together.
struct WatchdogState {
    uint32_t bit0;
    uint32_t bit1;
    uint32_t bit8;
    uint32_t bit9;
    uint32_t bit12;
    uint8_t bit4;
    uint8_t bit5;
    uint32_t timeout;
};

// Batch of masked register writes.
struct VRDRegisterListEntry {
    uint32_t reg;
    uint32_t mask;
    uint32_t shift;
    uint32_t value;
};
enum { VRD_MAX_REGISTER_LIST = 32 };
struct VRDRegisterList {
    uint32_t count;
    VRDRegisterListEntry entries[VRD_MAX_REGISTER_LIST];
};

// Declarations of the generated field accessors (bodies in CVRDCardFields.cpp).
#define VRD_FIELD(S, SN, GN, T, ...)       \
    virtual bool VRD_SIG_SET_##S(SN, T); \
    virtual bool VRD_SIG_GET_##S(GN, T);
#define VRD_FIELD_GET(S, GN, T, ...) virtual bool VRD_SIG_GET_##S(GN, T);
#define VRD_FIELD_SET(S, SN, T, ...) virtual bool VRD_SIG_SET_##S(SN, T);
#define VRD_CHECKED(S, GN, T) virtual bool VRD_SIG_PTR_##S(GN, T);
#define VRD_SETTER_ENTRY(S, SN, T) virtual bool VRD_SIG_SET_##S(SN##Entry, T);

class CVRDCard : public CVRDWinDriverInterface {
public:
    // ---- Construction, open and identity -------------------------------
    // Opens the board; a failed open leaves a closed object.
    CVRDCard(uint32_t boardNumber, bool displayErrors = false, uint16_t boardType = BOARDTYPE_VRD,
             const char* hostName = nullptr);
    CVRDCard();
    ~CVRDCard() override;

    using CVRDWinDriverInterface::Open;
    virtual bool Open(uint32_t boardNumber);

    virtual VRDDeviceID GetDeviceID();
    virtual VRDDeviceID GetDeviceIDEntry();
    virtual uint16_t GetIndexNumber();
    virtual uint16_t GetIndexNumberEntry();

    // ---- Board type and a constant answer ------------------------------
    virtual uint32_t GetBoardType();
    virtual uint32_t ReservedConstant();  // answers 2

    // ---- Video format, frame-buffer format, mode, geometry, standard, rate
    virtual bool SetVideoFormat(VRDVideoFormat format, bool everyFrame = false, bool keep = false,
                                uint32_t channel = 0);
    virtual bool GetVideoFormat(VRDVideoFormat& format, uint32_t channel = 0);
    virtual bool GetVideoFormatChecked(VRDVideoFormat* format, uint32_t channel = 0);
    virtual bool SetFrameBufferFormat(uint32_t channel, VRDFrameBufferFormat format, bool keep = false);
    virtual bool GetFrameBufferFormat(uint32_t channel, VRDFrameBufferFormat& format);
    virtual bool GetFrameBufferFormatChecked(uint32_t channel, VRDFrameBufferFormat* format);
    virtual bool SetMode(uint32_t channel, uint32_t mode, bool keep = false);
#include "sdk/src/CVRDCardFieldsVideo.def"
    virtual bool SetFrameGeometry(VRDFrameGeometry geometry, uint32_t ignored = 0, uint32_t channel = 0);
    virtual bool GetFrameGeometry(VRDFrameGeometry& geometry, uint32_t channel = 0);
    virtual bool GetFrameGeometryChecked(VRDFrameGeometry* geometry, uint32_t channel = 0);
    virtual bool GetActiveLines(uint32_t& lines);
    virtual bool GetActiveLinesChecked(uint32_t* lines);
    virtual bool IsProgressiveStandard(bool& progressive, uint32_t channel = 0);
    virtual bool IsProgressiveStandardChecked(bool* progressive, uint32_t channel = 0);
    virtual bool IsStandardDefinition(bool& sd, uint32_t channel = 0);
    virtual bool IsStandardDefinitionChecked(bool* sd, uint32_t channel = 0);
    virtual bool SetFrameRate(VRDFrameRate rate, uint32_t channel = 0);
    virtual bool GetFrameRate(VRDFrameRate& rate, uint32_t channel = 0);
    virtual bool GetFrameRateChecked(VRDFrameRate* rate, uint32_t channel = 0);
    virtual bool GetGeometryAndFormat(uint32_t channel, VRDFrameGeometry& geometry, VRDFrameBufferFormat& format);
    virtual bool GetLargestFrameBufferFormat(VRDFrameBufferFormat& format);
    virtual bool FrameSizeChangesWithGeometry(uint32_t ignored, VRDFrameGeometry a, VRDFrameGeometry b,
                                              VRDFrameBufferFormat format);
    virtual bool FrameSizeChangesWithBufferFormat(uint32_t ignored, VRDFrameGeometry geometry,
                                                  VRDFrameBufferFormat a, VRDFrameBufferFormat b);

    // ---- Quad-frame controls --------------------------------------------
    virtual bool SetQuadMode(bool enable, uint32_t channel);
    virtual bool SetQuadFrameEnable(bool enable, uint32_t channel);
    virtual bool GetQuadFrameEnable(bool& enable, uint32_t channel);
    virtual bool GetQuadFrameEnableChecked(bool* enable, uint32_t channel);
    virtual bool SetQuadQuadFrameEnable(bool enable, uint32_t channel);

    // ---- Channel control bits and frames --------------------------------
#include "sdk/src/CVRDCardFieldsChannel.def"
    virtual bool SetChannelControlBits17And25To26(uint32_t channel, uint32_t value);
    virtual bool GetChannelControlBits17And25To26(uint32_t channel, uint32_t& value);
    virtual bool GetChannelControlBits17And25To26Checked(uint32_t channel, uint32_t* value);
    virtual bool SetPCIAccessFrame(uint32_t channel, uint32_t frame, bool wait = true);
    virtual bool FlipFrames(uint32_t channel);
    virtual bool GetGlobalChannelFlag(uint32_t channel, uint32_t& value);
    virtual bool GetGlobalChannelFlagChecked(uint32_t channel, uint32_t* value);

    // ---- VANC -----------------------------------------------------------
    virtual bool SetVANCMode(bool vanc, bool taller, uint32_t channel = 0);
    virtual bool SetEnableVANCData(bool vanc, bool taller, VRDStandard standard, VRDFrameGeometry geometry,
                                   uint32_t channel = 0);
    virtual bool GetVANCFlags(bool& vanc, bool& taller, uint32_t channel = 0);
    virtual bool GetEnableVANCData(bool* vanc, bool* taller, uint32_t channel = 0);

    // ---- Audio (register tables per audio system) -----------------------
    virtual bool ReadVirtualRegister10374(bool& flag);
    virtual bool WriteVirtualRegister10374(uint32_t value);
    virtual bool SetNumberAudioChannelsEntry(uint32_t count, uint32_t audioSystem);
    virtual bool SetNumberAudioChannels(uint32_t count, uint32_t audioSystem);
    virtual bool GetNumberAudioChannelsChecked(uint32_t* count, uint32_t audioSystem);
    virtual bool GetNumberAudioChannels(uint32_t& count, uint32_t audioSystem);
    virtual bool SetAudioControlBit31Entry(VRDAudioBufferSize size, uint32_t audioSystem);
    virtual bool SetAudioControlBit31(VRDAudioBufferSize size, uint32_t audioSystem);
    virtual bool SetAudioControlBit3Entry(VRDAudioLoopBack loopBack, uint32_t audioSystem);
    virtual bool SetAudioControlBit3(VRDAudioLoopBack loopBack, uint32_t audioSystem);
    virtual bool SetEmbeddedAudioInputEntry(uint32_t input, uint32_t audioSystem);
    virtual bool SetEmbeddedAudioInput(uint32_t input, uint32_t audioSystem);
    virtual bool GetEmbeddedAudioInputChecked(uint32_t* input, uint32_t audioSystem);
    virtual bool GetEmbeddedAudioInput(uint32_t& input, uint32_t audioSystem);
#include "sdk/src/CVRDCardFieldsAudio.def"
    virtual bool GetAudioWrapAddressChecked(uint32_t* bytes, uint32_t audioSystem);
    virtual bool GetAudioWrapAddress(uint32_t& bytes, uint32_t audioSystem);
    virtual bool GetAudioBufferBytesChecked(uint32_t* bytes, uint32_t audioSystem);
    virtual bool GetAudioBufferBytes(uint32_t& bytes, uint32_t audioSystem);
    virtual bool SetAudioMonitorOutput(VRDAudioMonitorSelect pair, uint32_t audioSystem);
    virtual bool GetAudioMonitorOutputChecked(VRDAudioMonitorSelect* pair, uint32_t* audioSystem);
    virtual bool GetAudioMonitorOutput(VRDAudioMonitorSelect& pair, uint32_t& audioSystem);
    virtual bool GetGlobalControl2AudioFlagChecked(uint32_t audioSystem, bool* flag);
    virtual bool GetGlobalControl2AudioFlag(uint32_t audioSystem, bool& flag);
    virtual bool SetAudioPCMControl(uint32_t audioSystem, uint32_t pair, bool nonPCM);
    virtual bool GetAudioPCMControl(uint32_t audioSystem, uint32_t pair, bool& nonPCM);
#include "sdk/src/CVRDCardFieldsAudio2.def"
    virtual bool SetAudioSourceFromInput(uint32_t audioSystem, VRDInputSource source);
    virtual bool SetAudioSource(uint32_t audioSystem, VRDAudioSource source);
    virtual bool SetAudioSourceWithInput(uint32_t audioSystem, VRDAudioSource source, uint32_t input);
    virtual bool GetAudioSourceChecked(uint32_t audioSystem, VRDAudioSource* source);
    virtual bool GetAudioSource(uint32_t audioSystem, VRDAudioSource& source);
    virtual bool GetAudioSourceWithInput(uint32_t audioSystem, VRDAudioSource& source, uint32_t& input);
    virtual bool SetSDIOutputAudioSystem(uint32_t channel, uint32_t audioSystem);
    virtual bool GetSDIOutputAudioSystem(uint32_t channel, uint32_t& audioSystem);
    virtual bool SetSDIOutAudioSource(uint32_t audioSystem, uint32_t channel);
    virtual bool GetSDIOutAudioSource(uint32_t& audioSystem, uint32_t channel);
    virtual bool SetSDIOutputDS2AudioSystem(uint32_t channel, uint32_t audioSystem);
    virtual bool GetSDIOutputDS2AudioSystem(uint32_t channel, uint32_t& audioSystem);
    virtual bool SetSDIOutDS2AudioSource(uint32_t audioSystem, uint32_t channel);
    virtual bool GetSDIOutDS2AudioSource(uint32_t& audioSystem, uint32_t channel);
#define VRD_SDIOUT_AUDIO(n)                                              \
    virtual bool SetSDIOut##n##AudioSource(uint32_t audioSystem);        \
    virtual bool GetSDIOut##n##AudioSource(uint32_t& audioSystem);       \
    virtual bool SetSDIOut##n##DS2AudioSource(uint32_t audioSystem);     \
    virtual bool GetSDIOut##n##DS2AudioSource(uint32_t& audioSystem);
    VRD_SDIOUT_AUDIO(1)
    VRD_SDIOUT_AUDIO(2)
    VRD_SDIOUT_AUDIO(3)
    VRD_SDIOUT_AUDIO(4)
    VRD_SDIOUT_AUDIO(5)
    VRD_SDIOUT_AUDIO(6)
    VRD_SDIOUT_AUDIO(7)
    VRD_SDIOUT_AUDIO(8)
#undef VRD_SDIOUT_AUDIO

    // ---- Flash and address queries --------------------------------------
    virtual bool GetBaseAddress(void*& address);
    virtual bool GetFrameBufferAddress(uint32_t channel, void*& address);
    virtual bool GetRegisterAddress(uint32_t reg, void*& address);
    virtual bool GetMemoryWindowAddress(void*& address);

    // ---- Status registers, input formats, VPIDs -------------------------
#include "sdk/src/CVRDCardFieldsStatus.def"
    virtual bool GetSDIInput3GPresent1(bool* flag);
    virtual bool GetSDIInput3GPresent2(bool* flag);
    virtual bool GetSDIInput3GPresent3(bool* flag);
    virtual bool GetSDIInput3GPresent4(bool* flag);
    virtual bool GetSDIInput3GbPresent1(bool* flag);
    virtual bool GetSDIInput3GbPresent2(bool* flag);
    virtual bool GetSDIInput3GbPresent3(bool* flag);
    virtual bool GetSDIInput3GbPresent4(bool* flag);
    virtual bool GetTRSErrorStatusLow(uint32_t input);
    virtual bool GetTRSErrorStatusHigh(uint32_t input);
    virtual bool ReadSDIInVPID(uint32_t input, uint32_t& vpidA, uint32_t& vpidB);
    virtual bool GetSDIInVPID(uint32_t input, uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn1VPID(uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn2VPID(uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn3VPID(uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn4VPID(uint32_t* vpidA, uint32_t* vpidB);

    // ---- Frame size, channel enable and output timing -------------------
    virtual bool SetFrameStoreSizeCode(uint32_t channel, uint32_t code);
    virtual bool GetFrameStoreSizeCode(uint32_t channel, uint32_t& code);
    virtual bool GetFrameStoreSizeCodeChecked(uint32_t channel, uint32_t* code);
    virtual bool SetFrameSizeOverride(uint32_t code);
    virtual bool IsFrameSizeOverrideOn();
    virtual bool ComputeFrameSizeAndCount(uint32_t& frameSize, uint32_t& frameCount);
    virtual bool DisableChannel(uint32_t channel);
    virtual bool EnableChannel(uint32_t channel);
    virtual bool IsChannelEnabled(uint32_t channel, bool& enabled);
    virtual bool SetOutputTiming(uint32_t value, uint32_t channel);
    virtual bool GetVideoTimingRange(uint32_t& hDefault, uint32_t& hMin, uint32_t& hMax, uint32_t& vDefault,
                                     uint32_t& vMin, uint32_t& vMax);
    virtual bool SetVideoHOffset(int32_t offset);
    virtual bool GetVideoHOffset(int32_t& offset);
    virtual bool SetVideoVOffset(int32_t offset);
    virtual bool GetVideoVOffset(int32_t& offset);

    // ---- Conversion mode and input-format detection ---------------------
    virtual VRDVideoFormat GetSDIInput1VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput2VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput3VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput4VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput5VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput6VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput7VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput8VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInputVideoFormat(uint32_t input, bool progressive = false);
    virtual VRDVideoFormat GetHDMIInputVideoFormat();
    virtual VRDVideoFormat GetAnalogInputVideoFormat();
    virtual VRDVideoFormat GetAnalogInputStandardFormat();
    virtual VRDVideoFormat GetAnalogInputComponentVideoFormat();
    virtual VRDVideoFormat GetInputVideoFormat(uint32_t input, bool progressive = false);
    virtual VRDVideoFormat GetInputVideoFormatBySource(VRDInputSource source, bool progressive = false);
    virtual VRDVideoFormat GetReferenceVideoFormat();
    virtual VRDVideoFormat GetVideoFormatFromInputScan(uint32_t rate, uint32_t scanCode, uint32_t progressiveBit);
    virtual VRDVideoFormat GetVideoFormatFromRateAndStandard(uint32_t rate, uint32_t standard);
    virtual VRDVideoFormat GetVideoFormatFromInputStatusByte(uint32_t statusByte, uint32_t highRateBit);

    // ---- Virtual registers (driver-kept settings used here) -------------
#include "sdk/src/CVRDCardFieldsSettings.def"

    // ---- HDMI audio ------------------------------------------------------
#include "sdk/src/CVRDCardFieldsHDMIAudio.def"
    virtual bool SetHDMIOutAudioSource(uint32_t source, uint32_t audioSystem);
    virtual bool GetHDMIOutAudioSource(uint32_t& source, uint32_t& audioSystem);
    virtual bool GetHDMIOutAudioSourceChecked(uint32_t* source, uint32_t* audioSystem);
    virtual bool GetHDMIOutAudioSourceRaw(uint32_t& source, uint32_t& value);
    virtual bool SetHDMIOutAudioPair(uint32_t pair, uint32_t audioSystem);
    virtual bool GetHDMIOutAudioPair(uint32_t& pair, uint32_t& audioSystem);
    virtual bool GetHDMIOutAudioPairChecked(uint32_t* pair, uint32_t* audioSystem);
    virtual bool GetHDMIOutAudioPairRaw(uint32_t& pair, uint32_t& value);

    // ---- Watchdog and register list -------------------------------------
    virtual bool ReadWriteRegister310Field(uint32_t* value, uint32_t mask, uint32_t shift, bool read);
    virtual bool UnlockWatchdogWrite();
    virtual bool GetWatchdogBit0(bool& flag);
    virtual bool GetWatchdogBit1(bool& flag);
    virtual bool GetWatchdogBit4(bool& flag);
    virtual bool GetWatchdogBit5(bool& flag);
    virtual bool GetWatchdogBit8(bool& flag);
    virtual bool GetWatchdogBit9(bool& flag);
    virtual bool GetWatchdogBit12(bool& flag);
    virtual bool SetWatchdogBit0(uint32_t value);
    virtual bool SetWatchdogBit1(uint32_t value);
    virtual bool SetWatchdogBit4(uint32_t value);
    virtual bool SetWatchdogBit5(uint32_t value);
    virtual bool GetWatchdogTimeout(uint32_t& value);
    virtual bool SetWatchdogTimeout(uint32_t value);
    virtual bool GetWatchdogState(WatchdogState& state);
    virtual bool SetWatchdogState(const WatchdogState& state);
    virtual bool WriteRegisterList(const VRDRegisterList& list);

    // ---- Multi-format mode and bitfile reload ---------------------------
    virtual uint32_t GetBitfileForMode(VRDDeviceID deviceID, VRDVideoFormat format, bool keep);
    virtual bool ReloadBitfileForMode(VRDVideoFormat format);
    // 1080, 720, 525, 625, 1556 or 0 lines; CompareFormatLines answers -1, 0, 1.
    virtual uint32_t GetFormatLineClass(VRDVideoFormat format);
    virtual int32_t CompareFormatLines(VRDVideoFormat a, VRDVideoFormat b);

    // ---- Identity texts and status tests --------------------------------
    virtual std::string GetModelName();
    virtual void GetModelName(std::string& text);
    virtual std::string GetDisplayName();
    virtual std::string GetDeviceIDHexString();
    virtual void GetDeviceIDHexString(std::string& text);
    virtual bool GetDriverVersion(uint16_t& major, uint16_t& minor, uint16_t& point, uint16_t& build);
    virtual std::string GetDriverVersionString();
    virtual void GetDriverVersionString(std::string& text);
    virtual uint64_t GetSerialNumber();
    virtual bool GetSerialNumberString(std::string& text);
    virtual int32_t GetRegister48Version();
    virtual std::string GetRegister48VersionString();
    virtual void GetRegister48VersionString(std::string& text);
    virtual int32_t GetRegister21Version();
    virtual int32_t GetRegister21VersionEntry();
    virtual bool GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time);
    virtual bool GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time, bool flag);
    virtual std::string GetBitfileInfoString(bool flag = false);
    virtual void GetBitfileInfoString(std::string& text, bool flag = false);
    virtual bool IsRegister81Bit0Set();
    virtual bool IsRegister126Bit0Set();
    virtual bool IsRegister22Bit3Clear();
    virtual bool IsRegister22Bit11Clear();
    virtual bool IsRegister22BitClear(uint32_t n);
    virtual void ReservedClearText(std::string& text);

    // ---- Geometry and frame-size queries, per-channel formats -----------
    virtual bool GetActiveVideoSize(uint32_t& width, uint32_t& height, uint32_t channel = 0);
    virtual bool IsMultiFormatActive();

    // Waits (up to 50 ms) for the channel's output vertical interrupt.
    virtual bool WaitForOutputVerticalInterrupt(uint32_t channel = 0);

    // ---- Field helpers for accessors (also for derived classes) ---------
    // The register, mask and shift of a field for an index: false (nothing
    // touched) when the index is refused or the model lacks the field.
    bool SelectField(const VRDFieldSpec& spec, uint32_t index, uint32_t& reg, uint32_t& mask, uint32_t& shift);
    bool WriteField(const VRDFieldSpec& spec, uint32_t index, uint32_t value);
    bool ReadField(const VRDFieldSpec& spec, uint32_t index, uint32_t& value);
    // Index used for a per-channel register under the multi-format rule.
    uint32_t MultiFormatChannel(uint32_t channel);

    // Line-counter reads that SetVideoHOffset makes before giving up.
    static constexpr uint32_t kLineCountPollLimit = 100000;

private:
    void RefineFrameBufferInfo();
    bool ReadIdentityRegister(uint32_t reg, uint32_t& value, uint32_t mask = kVRDWhole, uint32_t shift = 0);
    bool WaitForLineCountSettled();
    bool WriteHorizontalTiming(uint32_t value);
    bool ReadSDIInputStatus(uint32_t input, uint32_t& rate, uint32_t& scan, uint32_t& progressiveBit);
    bool SDIInput3GFlag(uint32_t input, bool& flag);
    bool SDIOutAudioSystemCheck(uint32_t channel);
    bool SetSDIOutBits(uint32_t channel, uint32_t audioSystem, uint32_t bitHigh, uint32_t bitMid, uint32_t bitLow);
    bool GetSDIOutBits(uint32_t channel, uint32_t& audioSystem, uint32_t bitHigh, uint32_t bitMid, uint32_t bitLow);
};

#undef VRD_FIELD
#undef VRD_FIELD_GET
#undef VRD_FIELD_SET
#undef VRD_CHECKED
#undef VRD_SETTER_ENTRY

#endif
