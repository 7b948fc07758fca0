// Included inside the CVRDCard class body (CVRDCard.h): the hand-written
// operations of the signal ports and references, the converter and mixers,
// the colour-space converters and LUTs, time-code routing and crosspoints,
// the flash, the RS-422 ports and the remaining driver-kept settings. Their
// single-field accessors are rows in CVRDCardFieldsSignal.def.
// Bodies: CVRDCardOutputs.cpp, CVRDCardConversion.cpp, CVRDCardColor.cpp,
// CVRDCardLUT.cpp, CVRDCardRouting.cpp, CVRDCardFlash.cpp, CVRDCardSerial.cpp.
public:
    // ---- Reference, SDI and analog outputs --------------------------------
    virtual bool SetReference(VRDReferenceSource source);
    // The source comes back through the parameter and the return value only reports success, so
    // test the result before using source.
    virtual bool GetReference(VRDReferenceSource& source);
    virtual bool GetReferenceChecked(VRDReferenceSource* source);
    // driverSetting 1: the value goes to the driver-kept display reference.
    virtual bool SetReferenceRaw(uint32_t value, uint32_t driverSetting);
    // The output number is the last argument here, while the mixer, RP-188 and RS-422 calls below
    // take their selector first. Many of these arguments are plain integers, so a swapped pair
    // still compiles.
    virtual bool SetSDIOutStandardAt(VRDStandard standard, uint32_t output);
    virtual bool GetSDIOutStandardAt(VRDStandard& standard, uint32_t output);
// Each use declares one setter and one getter with the number in the name: VRD_SDIOUT_STANDARD(3)
// gives SetSDIOutStandard3 and GetSDIOutStandard3. The argument must be a literal number, because
// ## pastes the token just as it is written.
#define VRD_SDIOUT_STANDARD(n)                                     \
    virtual bool SetSDIOutStandard##n(VRDStandard standard);       \
    virtual bool GetSDIOutStandard##n(VRDStandard* standard);
    // These eight uses add sixteen virtual functions. Virtual functions are commonly laid out in
    // declaration order, so adding or moving one shifts those after it, and all code built against
    // the class must then be rebuilt.
    VRD_SDIOUT_STANDARD(1)
    VRD_SDIOUT_STANDARD(2)
    VRD_SDIOUT_STANDARD(3)
    VRD_SDIOUT_STANDARD(4)
    VRD_SDIOUT_STANDARD(5)
    VRD_SDIOUT_STANDARD(6)
    VRD_SDIOUT_STANDARD(7)
    VRD_SDIOUT_STANDARD(8)
#undef VRD_SDIOUT_STANDARD
    virtual bool SetSDIOutStandardFromRouting(uint32_t output);
    // A VPID A of 0 stands for none: the VPID flags are cleared and both
    // words zeroed.
    virtual bool SetSDIOutVPID(uint32_t vpidA, uint32_t vpidB, uint32_t output);
    virtual bool GetSDIOutVPID(uint32_t& vpidA, uint32_t& vpidB, uint32_t output);
// The number is pasted into the middle of the name here, so VRD_SDIOUT_VPID(2) gives
// SetSDIOut2VPID and GetSDIOut2VPID. A text search for a full name finds its callers but not this
// declaration.
#define VRD_SDIOUT_VPID(n)                                                \
    virtual bool SetSDIOut##n##VPID(uint32_t vpidA, uint32_t vpidB);      \
    virtual bool GetSDIOut##n##VPID(uint32_t* vpidA, uint32_t* vpidB);
    VRD_SDIOUT_VPID(1)
    VRD_SDIOUT_VPID(2)
    VRD_SDIOUT_VPID(3)
    VRD_SDIOUT_VPID(4)
    VRD_SDIOUT_VPID(5)
    VRD_SDIOUT_VPID(6)
    VRD_SDIOUT_VPID(7)
    VRD_SDIOUT_VPID(8)
#undef VRD_SDIOUT_VPID
    virtual bool SetSDIDirection(uint32_t selector, bool flag);
    virtual bool GetSDIDirection(uint32_t selector, bool& flag);
    virtual bool GetSDIDirectionChecked(uint32_t selector, bool* flag);
    virtual bool SetAnalogOutMode(uint32_t mode);
    virtual bool GetAnalogOutMode(uint32_t& mode);
    virtual bool SetLTCOnReferenceInput(bool flag);
    virtual bool GetLTCOnReferenceInput(bool& flag);
    virtual bool GetLTCOnReferenceInputChecked(bool* flag);
    virtual bool GetLTCOnReferenceInput2(bool& flag);
    virtual bool GetLTCOnReferenceInput2Checked(bool* flag);

    // ---- Converter and mixers ---------------------------------------------
    virtual bool SetConversionMode(VRDConversionMode mode);
    virtual bool GetConversionModeFromRegisters(VRDConversionMode& mode);
    virtual bool GetConversionModeFromRegistersChecked(VRDConversionMode* mode);
    // Mixers 0-3; a mixer the model lacks is refused.
    virtual bool SetMixerBit13(uint32_t mixer, bool flag);
    virtual bool GetMixerBit13(uint32_t mixer, bool& flag);
    virtual bool SetMixerBits20To21(uint32_t mixer, uint32_t value);
    virtual bool GetMixerBits20To21(uint32_t mixer, uint32_t& value);
    virtual bool SetMixerBits22To23(uint32_t mixer, uint32_t value);
    virtual bool GetMixerBits22To23(uint32_t mixer, uint32_t& value);
    virtual bool SetMixerBits24To25(uint32_t mixer, uint32_t value);
    virtual bool GetMixerBits24To25(uint32_t mixer, uint32_t& value);
    // This bit can only be read through this group; the other mixer fields above each have a
    // setter as well.
    virtual bool GetMixerBit27Clear(uint32_t mixer, bool& flag);

    // ---- Colour-space converters and LUTs ----------------------------------
    virtual bool SetColorSpaceCoefficients(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                                           uint32_t c6, uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10,
                                           uint32_t converter);
    // An array parameter is really a pointer, so the compiler does not check the 10. The caller
    // must supply room for ten words.
    virtual bool GetColorSpaceCoefficients(uint32_t coefficients[10], uint32_t converter);
    virtual bool SetColorSpaceCoefficients10Bit(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                                                uint32_t c6, uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10,
                                                uint32_t converter);
    virtual bool GetColorSpaceCoefficients10Bit(uint32_t coefficients[10], uint32_t converter);
    virtual bool SetCSCMode(uint32_t mode, uint32_t converter);
    // Returns the mode itself, not a success flag as the neighbouring getters do, so the signature
    // has no separate way to report a failed read.
    virtual uint32_t GetCSCMode(uint32_t converter);
    virtual bool SetLUTBank(uint32_t code);
    // The LUT bank (0-9) the host loads next; false above 9.
    virtual bool SelectLutBank(uint32_t bank);
    // Not an exact mirror of SetLUTBank, which takes one code and no LUT number. Do not assume
    // that a code passed there comes back here as the same value.
    virtual bool GetLUTBank(uint32_t& bank, uint32_t lut);
    virtual bool SetLUTEnable(uint32_t lut, bool flag);
    virtual bool GetLUTEnable(uint32_t lut, bool& flag);
    // The flag comes first here but second in SetLUTEnable. bool and uint32_t convert to each
    // other silently, so a call with the arguments swapped compiles and addresses the wrong LUT.
    virtual bool SetLUTHostAccess(bool flag, uint32_t lut);
    virtual bool SetLUTHostAccessBank(uint32_t code);
    virtual bool GetLUTHostAccessBank(uint32_t& bank, uint32_t lut);
    // The caller owns the table and must provide all 1024 doubles, which is 8192 bytes with the
    // usual eight-byte double; the size in the brackets is not enforced.
    virtual bool GenerateGammaTable(uint32_t curveType, uint32_t flag, double values[1024]);
    virtual bool WriteLUTTables(const double values[1024]);
    // Names its LUT and bank in the call, whereas WriteLUTTables takes nothing but the values.
    virtual bool DownloadLUTToHW(const double values[1024], uint32_t lut, uint32_t bank);
    virtual bool UpdateColorSpaceMatrices(VRDVideoFormat format, uint32_t everyFrame);
    virtual bool UpdateLUTSelect(VRDVideoFormat format, uint32_t everyFrame);

    // ---- RP-188 sources, LTC and routing -----------------------------------
    virtual bool GetRP188Source(uint32_t channel, VRDInputSource& source);
    virtual bool SetRP188SourceByInput(uint32_t channel, VRDInputSource source);
    virtual bool ClearRP188Bit23(uint32_t channel);
    virtual bool SetRP188Data(uint32_t channel, uint32_t ignored, const VRDRP188Data& data);
    virtual bool GetRP188Data(uint32_t channel, uint32_t ignored, VRDRP188Data& data);
    virtual bool GetRP188DataChecked(uint32_t channel, uint32_t ignored, VRDRP188Data* data);
    virtual bool SetLTCInputFrameRate(uint32_t input, VRDFrameRate rate);
    virtual bool GetLTCInputFrameRate(uint32_t input, VRDFrameRate& rate);
    virtual bool SetLTCOutputFrameRate(uint32_t output, VRDFrameRate rate);
    virtual bool GetLTCOutputFrameRate(uint32_t output, VRDFrameRate& rate);
    virtual bool GetAnalogLTCInput(uint32_t index, VRDRP188Data& words);
    // The input comes first and is the key of a connection: Disconnect needs nothing else and
    // GetConnectedOutput yields a single output for it. The two crosspoint types differ, which
    // helps to catch swapped arguments.
    virtual bool Connect(VRDInputCrosspointID input, VRDCrosspointID output);
    virtual bool Disconnect(VRDInputCrosspointID input);
    virtual bool GetConnectedOutput(VRDInputCrosspointID input, VRDCrosspointID& output);
    // There are two separate answers: the return value for the call, and connected for the
    // question asked. A false return must not be read as "not connected".
    virtual bool IsConnected(VRDInputCrosspointID input, VRDCrosspointID output, bool& connected);
    virtual bool IsInputConnected(VRDInputCrosspointID input, bool& connected);
    virtual bool CanConnect(VRDInputCrosspointID input, VRDCrosspointID output, bool& possible);
    virtual bool ApplyRouting(const CVRDSignalRouter& router, bool replace);
    virtual bool ClearRouting();
    virtual bool GetRouting(CVRDSignalRouter& router);
    virtual bool GetRoutingForChannel(uint32_t channel, CVRDSignalRouter& router);

    // ---- Flash, RS-422 and driver-kept settings ----------------------------
    virtual bool ProgramFlash(const char* path);
    virtual bool VerifyFlash(const char* path);
    virtual bool EraseFlashSectors(uint32_t blocks, uint32_t step);
    virtual bool VerifyFlashErased(uint32_t blocks);
    virtual bool WaitForFlashNotBusy();
    virtual bool GetFlashProgress(uint32_t& total, uint32_t& done, uint32_t& state);
    // Returns the bit directly. GetActiveVideoSize tests bit 9 of the flash program register too,
    // and refuses to give a size while it is clear.
    virtual bool GetFlashProgramRegBit9();
    virtual bool SetRS422BaudRate(uint32_t port, uint32_t baud);
    virtual bool GetRS422BaudRate(uint32_t port, uint32_t& baud);
    virtual bool GetRS422BaudRateChecked(uint32_t port, uint32_t* baud);
    virtual bool SetRS422Parity(uint32_t port, uint32_t code);
    virtual bool GetRS422Parity(uint32_t port, uint32_t& code);
    virtual bool GetRS422ParityChecked(uint32_t port, uint32_t* code);
    // GetBitfileForMode reads this setting back: 1 makes it look at SDI input 2, any other value
    // at SDI input 1.
    virtual bool SetInputVideoSelect(uint32_t value);
    // The secondary format is the one GetBitfileForMode compares with the main format to choose a
    // bitfile, so changing it can change that choice.
    virtual bool SetSecondaryVideoFormat(VRDVideoFormat format);
    virtual bool IsVirtualRegister10371Code();
    virtual uint32_t GetReservedValue(uint32_t ignored);
    virtual bool GetDeviceInfo(VRDDeviceInfo& info);

    // Flash busy polls give up (answer false) after this long.
    static constexpr uint32_t kFlashBusyTimeoutMs = 10000;

protected:
    // Bytes of flash work done so far (virtual register kVRegFlashDone).
    uint32_t m_flashProgressBytes = 0;
    // Bound of one flash busy wait.
    uint32_t m_flashBusyTimeoutMs = kFlashBusyTimeoutMs;

private:
    bool FlashCommand(uint32_t command);
    // The image and its length come back separately and go on to VerifyFlashImage as a pair, so
    // keep the two together.
    bool LoadFlashImage(const char* path, std::vector<uint8_t>& image, uint32_t& length, bool checkDevice);
    bool VerifyFlashImage(const std::vector<uint8_t>& image, uint32_t length);
    // One helper serves both directions: write points to a value to store and read to a place for
    // the result. The mask and shift must describe the same bits.
    bool MixerField(uint32_t mixer, uint32_t mask, uint32_t shift, const uint32_t* write, uint32_t* read);
    // Turns a selector into the register, mask and shift of its direction bit, so the setter and
    // the getter can share one mapping.
    bool SDIDirectionSpec(uint32_t selector, uint32_t& reg, uint32_t& mask, uint32_t& shift);

public:
