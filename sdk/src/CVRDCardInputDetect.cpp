// Input and reference signal detection: the card measures each input and
// reports rate, scan code and progressive bit in status registers; these
// operations turn them into video formats (0 when nothing usable is there).
#include "base/system/ZAVDebug.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDInputFormatRules.h"

namespace {

bool IsRviModel(VRDDeviceID id) { return id == DEVICE_ID_RVI || id == BOARD_ID_RVI_DVI || id == BOARD_ID_RVI_T; }

// Decides whether GetInputVideoFormat treats inputs 2 and 3 as SDI.
bool HasFourSDIInputs(VRDDeviceID id) {
    return id == DEVICE_ID_TOLVAN3GQUAD || id == DEVICE_ID_VELMAR24 || id == DEVICE_ID_ONDRA4K ||
           id == DEVICE_ID_ONDRA4KUFC || id == DEVICE_ID_TOLVAN4 || id == DEVICE_ID_TOLVAN4UFC;
}

// Takes count bits starting at first: Bits(0xA5, 4, 3) is 0xA & 7 = 2. The count must stay below
// 32, because a 32-bit shift by 32 is undefined.
uint32_t Bits(uint32_t v, uint32_t first, uint32_t count) { return (v >> first) & ((1u << count) - 1); }

// Swaps the byte order, so 0x11223344 becomes 0x44332211.
uint32_t ByteReverse(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

}  // namespace

// Each status register serves two inputs, so input 5 is the odd half of register entry 2. On
// failure the outputs are not set.
bool CVRDCard::ReadSDIInputStatus(uint32_t input, uint32_t& rate, uint32_t& scan, uint32_t& progressiveBit) {
    if (input > 7) return false;
    uint32_t v = 0;
    if (!ReadRegister(vrdreg::kInputStatusRegs[input / 2], v)) return false;
    if (input % 2 == 0) {
        // Rate and scan are four-bit codes split over the register: three bits lie in the input's
        // own byte and the fourth among bits 28-31. With v = 0x10000003, the rate of an even input
        // is 3 | 8 = 11.
        rate = Bits(v, 0, 3) | (Bits(v, 28, 1) << 3);
        scan = Bits(v, 4, 3) | (Bits(v, 30, 1) << 3);
        progressiveBit = Bits(v, 7, 1);
    } else {
        // Odd inputs use the second byte and the other bit of each pair at the top of the
        // register.
        rate = Bits(v, 8, 3) | (Bits(v, 29, 1) << 3);
        scan = Bits(v, 12, 3) | (Bits(v, 31, 1) << 3);
        progressiveBit = Bits(v, 15, 1);
    }
    return true;
}

// The 3G flag of an input; false only when a needed read of the 5-8 status
// register failed.
bool CVRDCard::SDIInput3GFlag(uint32_t input, bool& flag) {
    flag = false;
    uint32_t v = 0;
    if (input < 4) {
        // A model without this status simply has no 3G flag, which is an answer and not an error.
        if (!DeviceHas3GInputStatus(m_deviceID, input)) return true;
        // Registers 232 and 287 hold two inputs each, one byte apart, so input 3 is bit 8 of
        // register 287.
        uint32_t reg = input < 2 ? 232 : 287;
        if (ReadRegister(reg, v)) flag = (v >> ((input % 2) * 8)) & 1;
        return true;
    }
    if (!ReadRegister(kRegSDI5678Input3GStatus, v)) return false;
    // One register holds all four upper inputs with the flag in the lowest bit of each byte; input
    // 6 is bit 16.
    flag = (v >> ((input - 4) * 8)) & 1;
    return true;
}

// Combines the input's status codes with its 3G flag and leaves the choice of format to
// InputStatusToVideoFormat. The progressive argument is the caller's wish, separate from the
// progressive bit that the card measured.
VRDVideoFormat CVRDCard::GetSDIInputVideoFormat(uint32_t input, bool progressive) {
    uint32_t rate = 0, scan = 0, progressiveBit = 0;
    if (!ReadSDIInputStatus(input, rate, scan, progressiveBit)) return VRD_FORMAT_UNKNOWN;
    bool is3G = false;
    if (!SDIInput3GFlag(input, is3G)) return VRD_FORMAT_UNKNOWN;
    // On these models the second input counts only when both low bits of the 3G status are set,
    // and it is then treated as 3G. If this extra read fails, the flag found above stands.
    if (input == 1 && IsRviModel(m_deviceID) && DeviceHas3GInputStatus(m_deviceID, 1)) {
        uint32_t v = 0;
        if (ReadRegister(kRegSDIInput3GStatus, v)) {
            if ((v & 3) != 3) return VRD_FORMAT_UNKNOWN;
            is3G = true;
        }
    }
    return InputStatusToVideoFormat(rate, scan, progressiveBit, is3G, progressive);
}

// The named accessors count from 1, while the shared function counts inputs from 0.
VRDVideoFormat CVRDCard::GetSDIInput1VideoFormat(bool p) { return GetSDIInputVideoFormat(0, p); }
VRDVideoFormat CVRDCard::GetSDIInput2VideoFormat(bool p) { return GetSDIInputVideoFormat(1, p); }
VRDVideoFormat CVRDCard::GetSDIInput3VideoFormat(bool p) { return GetSDIInputVideoFormat(2, p); }
VRDVideoFormat CVRDCard::GetSDIInput4VideoFormat(bool p) { return GetSDIInputVideoFormat(3, p); }
VRDVideoFormat CVRDCard::GetSDIInput5VideoFormat(bool p) { return GetSDIInputVideoFormat(4, p); }
VRDVideoFormat CVRDCard::GetSDIInput6VideoFormat(bool p) { return GetSDIInputVideoFormat(5, p); }
VRDVideoFormat CVRDCard::GetSDIInput7VideoFormat(bool p) { return GetSDIInputVideoFormat(6, p); }
VRDVideoFormat CVRDCard::GetSDIInput8VideoFormat(bool p) { return GetSDIInputVideoFormat(7, p); }

VRDVideoFormat CVRDCard::GetHDMIInputVideoFormat() {
    uint32_t v = 0;
    // Bit 0 must be set before the other fields are used; otherwise there is no format to report.
    if (!ReadRegister(kRegHDMIInputStatus, v) || !(v & 1)) return VRD_FORMAT_UNKNOWN;
    switch (GetHDMIVersion(m_deviceID)) {
        case 1: {
            uint32_t standard = Bits(v, 24, 3);
            // Standard 5 gives this format whatever the rate bits say.
            if (standard == 5) return VRD_FORMAT_1080p_6000_A;
            return RateAndStandardToVideoFormat(Bits(v, 28, 4), standard, false, 0, false);
        }
        case 2:
        // Rate stays in bits 28-31 for these versions, but the standard is four bits at bit 4 and
        // uses a different code table.
        case 3: return RateAndHDMIStandardToVideoFormat(Bits(v, 28, 4), Bits(v, 4, 4), false, 0, false);
        default: return VRD_FORMAT_UNKNOWN;
    }
}

VRDVideoFormat CVRDCard::GetAnalogInputVideoFormat() {
    uint32_t v = 0;
    if (!ReadRegister(RegAnalogInputStatus, v) || !(v & 1)) return VRD_FORMAT_UNKNOWN;
    // Same positions for rate and standard as HDMI version 1, without the special case for
    // standard 5.
    return RateAndStandardToVideoFormat(Bits(v, 28, 4), Bits(v, 24, 3), false, 0, false);
}

VRDVideoFormat CVRDCard::GetAnalogInputStandardFormat() {
    uint32_t v = 0;
    // Bit 16 must be set first. After that bits 15 and 18 have to agree: both set gives 625 lines,
    // both clear gives 525, and a mix is reported as unknown.
    if (!ReadRegister(RegAnalogInputStatus, v) || !(v & (1u << 16))) return VRD_FORMAT_UNKNOWN;
    const bool bit15 = v & (1u << 15);
    if (v & (1u << 18)) return bit15 ? VRD_FORMAT_625_5000 : VRD_FORMAT_UNKNOWN;
    return bit15 ? VRD_FORMAT_UNKNOWN : VRD_FORMAT_525_5994;
}

// Fetches each field with its own masked read and gives a format only if bit 16, the rate and the
// lock bit are all nonzero and no read failed. Bit 18 then chooses 625 or 525 lines.
VRDVideoFormat CVRDCard::GetAnalogInputComponentVideoFormat() {
    uint32_t bit16 = 0, rate = 0, locked = 0, format = 0, bit18 = 0;
    bool ok = ReadRegister(RegAnalogInputStatus, bit16, 1u << 16, 16);
    // The read stands before "&& ok", so it still happens after an earlier failure; swapping the
    // operands would skip it.
    ok = ReadRegister(RegAnalogInputStatus, rate, 0xF0000000, 28) && ok;
    ok = ReadRegister(RegAnalogInputStatus, locked, 1, 0) && ok;
    ok = ReadRegister(RegAnalogInputStatus, format, 0x07000000, 24) && ok;
    if (locked) ZAVDebug::Report(0, 4, "..\\sdk\\card", __LINE__, "Component Format = %d\n", static_cast<int>(format));
    if (bit16 && rate && locked) {
        ok = ReadRegister(RegAnalogInputStatus, bit18, 1u << 18, 18) && ok;
        if (ok) return bit18 ? VRD_FORMAT_625_5000 : VRD_FORMAT_525_5994;
    }
    return VRD_FORMAT_UNKNOWN;
}

VRDVideoFormat CVRDCard::GetReferenceVideoFormat() {
    uint32_t v = 0;
    if (!ReadRegister(RegInputStatus, v)) return VRD_FORMAT_UNKNOWN;
    // The reference has its own fields in bits 16-23, with a scan code of only three bits, and is
    // never treated as 3G.
    return InputStatusToVideoFormat(Bits(v, 16, 4), Bits(v, 20, 3), Bits(v, 23, 1), false, false);
}

// Input numbers start at 0, and what sits behind a number depends on the model, so the same number
// can lead to SDI, HDMI or analog detection.
VRDVideoFormat CVRDCard::GetInputVideoFormat(uint32_t input, bool progressive) {
    const VRDDeviceID id = m_deviceID;
    switch (input) {
        case 0: return GetSDIInputVideoFormat(0, progressive);
        case 1:
            // Input 1 is HDMI on these models, analog on the RVE Plus, and the second SDI input on
            // the rest.
            if (IsRviModel(id) || id == DEVICE_ID_ONDRAEXPRESS) return GetHDMIInputVideoFormat();
            if (id == DEVICE_ID_RVE_PLUS) return GetAnalogInputVideoFormat();
            return GetSDIInputVideoFormat(1, progressive);
        case 2:
            if (IsRviModel(id) || id == DEVICE_ID_ONDRAEXPRESS) return GetAnalogInputVideoFormat();
            if (HasFourSDIInputs(id)) return GetSDIInputVideoFormat(2, progressive);
            if (id == DEVICE_ID_ONDRAXT) return GetHDMIInputVideoFormat();
            return VRD_FORMAT_UNKNOWN;
        // Unlike input 1, this one has no default to SDI: a model not listed as having four SDI
        // inputs reports unknown.
        case 3: return HasFourSDIInputs(id) ? GetSDIInputVideoFormat(3, progressive) : VRD_FORMAT_UNKNOWN;
        case 4:
        case 5:
        case 6:
        // No model test is made for the upper inputs; the result depends on what the status
        // registers return.
        case 7: return GetSDIInputVideoFormat(input, progressive);
        default: return VRD_FORMAT_UNKNOWN;
    }
}

// The caller names the connector, so no model mapping applies. On an RVI card VRD_INPUTSOURCE_SDI2
// reads SDI status, while GetInputVideoFormat(1) reads HDMI.
VRDVideoFormat CVRDCard::GetInputVideoFormatBySource(VRDInputSource source, bool progressive) {
    switch (source) {
        case VRD_INPUTSOURCE_SDI1: return GetSDIInputVideoFormat(0, progressive);
        case VRD_INPUTSOURCE_SDI2: return GetSDIInputVideoFormat(1, progressive);
        case VRD_INPUTSOURCE_SDI3: return GetSDIInputVideoFormat(2, progressive);
        case VRD_INPUTSOURCE_SDI4: return GetSDIInputVideoFormat(3, progressive);
        case VRD_INPUTSOURCE_SDI5: return GetSDIInputVideoFormat(4, progressive);
        case VRD_INPUTSOURCE_SDI6: return GetSDIInputVideoFormat(5, progressive);
        case VRD_INPUTSOURCE_SDI7: return GetSDIInputVideoFormat(6, progressive);
        case VRD_INPUTSOURCE_SDI8: return GetSDIInputVideoFormat(7, progressive);
        case VRD_INPUTSOURCE_ANALOG: return GetAnalogInputVideoFormat();
        case VRD_INPUTSOURCE_HDMI: return GetHDMIInputVideoFormat();
        default: return VRD_FORMAT_UNKNOWN;
    }
}

VRDVideoFormat CVRDCard::GetVideoFormatFromInputScan(uint32_t rate, uint32_t scanCode, uint32_t progressiveBit) {
    // Decodes codes the caller already holds, without a register access, and assumes neither 3G
    // nor a wish for progressive.
    return InputStatusToVideoFormat(rate, scanCode, progressiveBit, false, false);
}

VRDVideoFormat CVRDCard::GetVideoFormatFromRateAndStandard(uint32_t rate, uint32_t standard) {
    return RateAndStandardToVideoFormat(rate, standard, false, 0, false);
}

VRDVideoFormat CVRDCard::GetVideoFormatFromInputStatusByte(uint32_t statusByte, uint32_t highRateBit) {
    return VideoFormatFromInputStatusByte(statusByte, highRateBit);
}

// ---- 3G, TRS and VPID ------------------------------------------------------------

bool CVRDCard::GetSDIInput3GPresent1(bool* flag) { return GetSDIInput3GPresentChecked(flag, 0); }
bool CVRDCard::GetSDIInput3GPresent2(bool* flag) { return GetSDIInput3GPresentChecked(flag, 1); }
bool CVRDCard::GetSDIInput3GPresent3(bool* flag) { return GetSDIInput3GPresentChecked(flag, 2); }
bool CVRDCard::GetSDIInput3GPresent4(bool* flag) { return GetSDIInput3GPresentChecked(flag, 3); }
bool CVRDCard::GetSDIInput3GbPresent1(bool* flag) { return GetSDIInput3GbPresentChecked(flag, 0); }
bool CVRDCard::GetSDIInput3GbPresent2(bool* flag) { return GetSDIInput3GbPresentChecked(flag, 1); }
bool CVRDCard::GetSDIInput3GbPresent3(bool* flag) { return GetSDIInput3GbPresentChecked(flag, 2); }
bool CVRDCard::GetSDIInput3GbPresent4(bool* flag) { return GetSDIInput3GbPresentChecked(flag, 3); }

// False can mean no error, an input above 7 or a failed read; the result does not tell these
// apart.
bool CVRDCard::GetTRSErrorStatusLow(uint32_t input) {
    uint32_t bit = 0;
    return input <= 7 && ReadRegister(kRegTRSErrorStatus, bit, 1u << input, input) && bit;
}

bool CVRDCard::GetTRSErrorStatusHigh(uint32_t input) {
    uint32_t bit = 0;
    // The second group of flags sits 16 bits higher, so input 3 is bit 19.
    return input <= 7 && ReadRegister(kRegTRSErrorStatus, bit, 1u << (16 + input), 16 + input) && bit;
}

// Returns true with a zero VPID when the card does not mark it valid; false means a bad input
// number or a failed read, and then both outputs are 0.
bool CVRDCard::ReadSDIInVPID(uint32_t input, uint32_t& vpidA, uint32_t& vpidB) {
    vpidA = vpidB = 0;
    if (input > 7) return false;
    const uint32_t statusReg = vrdreg::SDIInput3GStatus.reg[input];
    uint32_t status = 0, a = 0, b = 0;
    if (!ReadRegister(statusReg, status)) return false;
    if (status & vrdreg::SDIInputVPIDAValid.mask[input]) {
        if (!ReadRegister(vrdreg::SDIInVPIDA.reg[input], a)) return false;
    }
    // The status is read again, so the valid flag for B is judged on a reading taken after A was
    // fetched.
    if (!ReadRegister(statusReg, status)) return false;
    if (status & vrdreg::SDIInputVPIDBValid.mask[input]) {
        if (!ReadRegister(vrdreg::SDIInVPIDB.reg[input], b)) return false;
    }
    // Outputs are filled only after every read has succeeded, with the bytes turned round from
    // register order.
    vpidA = ByteReverse(a);
    vpidB = ByteReverse(b);
    return true;
}

// Either pointer may be null when the caller wants just one of the two, and neither target is
// written on failure.
bool CVRDCard::GetSDIInVPID(uint32_t input, uint32_t* vpidA, uint32_t* vpidB) {
    uint32_t a = 0, b = 0;
    if (!ReadSDIInVPID(input, a, b)) return false;
    if (vpidA) *vpidA = a;
    if (vpidB) *vpidB = b;
    return true;
}

bool CVRDCard::GetSDIIn1VPID(uint32_t* a, uint32_t* b) { return GetSDIInVPID(0, a, b); }
bool CVRDCard::GetSDIIn2VPID(uint32_t* a, uint32_t* b) { return GetSDIInVPID(1, a, b); }
bool CVRDCard::GetSDIIn3VPID(uint32_t* a, uint32_t* b) { return GetSDIInVPID(2, a, b); }
bool CVRDCard::GetSDIIn4VPID(uint32_t* a, uint32_t* b) { return GetSDIInVPID(3, a, b); }
