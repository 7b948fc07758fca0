// Reference selection, SDI output standard and VPID, SDI direction, the
// analog output mode code and LTC on the reference input.
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

constexpr uint32_t kGlobalControl = 0;
// Three bits, 10 to 12, hold reference codes 0 to 7. Codes 8 to 11 need the extra bit of
// kReferenceHighField as well and are stored here as 0 to 3.
constexpr VRDFieldSpec kReferenceField{VRDReg(kGlobalControl), 0x1C00, 10, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kReferenceHighField{VRDReg(vrdreg::kGlobalControl2), 0x1, 0, kVRDFieldPlain, nullptr};
constexpr uint32_t kFS1ReferenceSelect = 95;
constexpr uint32_t kAnalogOutControl = 128;

// Analog output mode code 0-14 -> bits 21-24 and bits 13-15 of register 128.
struct AnalogOutMode {
    uint32_t high;  // bits 21-24
    uint32_t low;   // bits 13-15
};
constexpr AnalogOutMode kAnalogOutModes[15] = {
    {12, 2}, {8, 2}, {9, 2}, {10, 2}, {1, 2}, {2, 2}, {12, 3}, {8, 3},
    {0, 3},  {12, 0}, {12, 0}, {12, 1}, {8, 0}, {8, 0}, {8, 1},
};

}  // namespace

// ---- Reference ---------------------------------------------------------------

bool CVRDCard::GetReference(VRDReferenceSource& source) {
    // The result is set before the read, so a caller that ignores a failure still finds the
    // external reference.
    source = VRD_REFERENCE_EXTERNAL;
    uint32_t raw = 0;
    bool ok = ReadField(kReferenceField, 0, raw);
    if (!ok) return false;
    uint32_t high = 0;
    // The high bit counts only on devices with more than four frame stores, and only for low codes
    // 0 to 3. A low code of 1 with the high bit set becomes 9, while a low code of 5 stays 5
    // whatever the high bit says. If the high bit can't be read, the low code is reported alone.
    if (GetNumFrameStores(m_deviceID) > 4 && ReadField(kReferenceHighField, 0, high) && high && raw <= 3) raw += 8;
    source = static_cast<VRDReferenceSource>(raw);
    return ok;
}

bool CVRDCard::GetReferenceChecked(VRDReferenceSource* source) { return source && GetReference(*source); }

bool CVRDCard::SetReference(VRDReferenceSource source) {
    // External reference and LTC share the reference input, so LTC is switched off first. The
    // matching step in SetLTCOnReferenceInput runs only when LTC is switched on, and it asks for
    // free run, so the two methods can call each other without looping.
    if (source == VRD_REFERENCE_EXTERNAL && DeviceHasFeatureE(m_deviceID)) SetLTCOnReferenceInput(false);
    uint32_t value = static_cast<uint32_t>(source);
    uint32_t high = 0;
    // Source 10, for example, is split into low code 2 and high bit 1, which GetReference adds up
    // to 10 again.
    if (value >= 8 && value <= 11) {
        value -= 8;
        high = 1;
    }
    // The high bit is written for ordinary sources too, as 0. Left at 1 from an earlier source 8
    // to 11, it would make a new low code of 2 read back as 10.
    if (GetNumFrameStores(m_deviceID) > 4) WriteField(kReferenceHighField, 0, high);
    return WriteField(kReferenceField, 0, value);
}

// Writes a register code as given, without the split into low code and high bit or the LTC step of
// SetReference. With driverSetting 1 nothing goes to the reference field: value 0 is stored as 1,
// value 3 as 0 and the rest as 2, in the driver's virtual register.
bool CVRDCard::SetReferenceRaw(uint32_t value, uint32_t driverSetting) {
    if (driverSetting == 1) {
        // The driver-kept display reference has its own coding.
        uint32_t coded = value == 0 ? 1 : value == 3 ? 0 : 2;
        return WriteRegister(kVRegDisplayReferenceSelect, coded);
    }
    return WriteField(kReferenceField, 0, value);
}

// ---- SDI outputs -------------------------------------------------------------

bool CVRDCard::SetSDIOutStandardAt(VRDStandard standard, uint32_t output) { return SetSDIOutStandard(output, standard); }

bool CVRDCard::GetSDIOutStandardAt(VRDStandard& standard, uint32_t output) { return GetSDIOutStandard(output, standard); }

// The numbered methods count outputs from 1, the general ones from 0, so SetSDIOutStandard3 works
// on output 2. Both macros of this kind are undefined after their last use.
#define VRD_SDIOUT_STANDARD(n)                                                                          \
    bool CVRDCard::SetSDIOutStandard##n(VRDStandard standard) { return SetSDIOutStandard(n - 1, standard); } \
    bool CVRDCard::GetSDIOutStandard##n(VRDStandard* standard) { return GetSDIOutStandardChecked(n - 1, standard); }
VRD_SDIOUT_STANDARD(1)
VRD_SDIOUT_STANDARD(2)
VRD_SDIOUT_STANDARD(3)
VRD_SDIOUT_STANDARD(4)
VRD_SDIOUT_STANDARD(5)
VRD_SDIOUT_STANDARD(6)
VRD_SDIOUT_STANDARD(7)
VRD_SDIOUT_STANDARD(8)
#undef VRD_SDIOUT_STANDARD

bool CVRDCard::SetSDIOutVPID(uint32_t vpidA, uint32_t vpidB, uint32_t output) {
    // These specs name a register table and a bit mask; the output number passed to WriteField
    // picks the register within the table.
    const VRDFieldSpec a{vrdreg::SDIOutVPIDA, kVRDWhole, 0, kVRDFieldPlain, nullptr};
    const VRDFieldSpec b{vrdreg::SDIOutVPIDB, kVRDWhole, 0, kVRDFieldPlain, nullptr};
    const VRDFieldSpec bit27{vrdreg::SDIOutControl, 1u << 27, 27, kVRDFieldPlain, nullptr};
    const VRDFieldSpec bit26{vrdreg::SDIOutControl, 1u << 26, 26, kVRDFieldPlain, nullptr};
    // A zero link A word means no VPID at all, and vpidB is then ignored. Switching on writes both
    // words before the two control bits, and switching off clears the bits before the words, so
    // the bits don't go on ahead of their data. Each chain ends at its first failed write, leaving
    // the later steps undone.
    if (vpidA != 0)
        return WriteField(a, output, vpidA) && WriteField(b, output, vpidB) && WriteField(bit27, output, 1) &&
               WriteField(bit26, output, 1);
    return WriteField(bit27, output, 0) && WriteField(bit26, output, 0) && WriteField(a, output, 0) &&
           WriteField(b, output, 0);
}

bool CVRDCard::GetSDIOutVPID(uint32_t& vpidA, uint32_t& vpidB, uint32_t output) {
    const VRDFieldSpec a{vrdreg::SDIOutVPIDA, kVRDWhole, 0, kVRDFieldPlain, nullptr};
    const VRDFieldSpec b{vrdreg::SDIOutVPIDB, kVRDWhole, 0, kVRDFieldPlain, nullptr};
    // The second output's link A sits in register 235 on the Tolvan 3.
    if (output == 1 && m_deviceID == BOARD_ID_TOLVAN3) {
        // Only link A has the special register; link B is still found through the table.
        if (!ReadRegister(kRegSDIOut1VPIDB, vpidA)) return false;
        return ReadField(b, output, vpidB);
    }
    return ReadField(a, output, vpidA) && ReadField(b, output, vpidB);
}

// The getters accept null for either word. A local scratch variable takes its place, so a caller
// can ask for one link alone.
#define VRD_SDIOUT_VPID(n)                                                                                   \
    bool CVRDCard::SetSDIOut##n##VPID(uint32_t vpidA, uint32_t vpidB) { return SetSDIOutVPID(vpidA, vpidB, n - 1); } \
    bool CVRDCard::GetSDIOut##n##VPID(uint32_t* vpidA, uint32_t* vpidB) {                                   \
        uint32_t scratchA = 0, scratchB = 0;                                                                 \
        return GetSDIOutVPID(vpidA ? *vpidA : scratchA, vpidB ? *vpidB : scratchB, n - 1);                   \
    }
VRD_SDIOUT_VPID(1)
VRD_SDIOUT_VPID(2)
VRD_SDIOUT_VPID(3)
VRD_SDIOUT_VPID(4)
VRD_SDIOUT_VPID(5)
VRD_SDIOUT_VPID(6)
VRD_SDIOUT_VPID(7)
VRD_SDIOUT_VPID(8)
#undef VRD_SDIOUT_VPID

// Connector selectors beyond the eight known ones use the first connector's bit.
bool CVRDCard::SDIDirectionSpec(uint32_t selector, uint32_t& reg, uint32_t& mask, uint32_t& shift) {
    // The mask and shift are left at 0 here because SelectField works out the register, mask and
    // shift from the selector. Setter and getter both come through this method, so they agree on
    // the bit.
    const VRDFieldSpec spec{vrdreg::SDIDirection, 0, 0, kVRDFieldPlain, nullptr};
    return SelectField(spec, selector > 7 ? 0 : selector, reg, mask, shift);
}

bool CVRDCard::SetSDIDirection(uint32_t selector, bool flag) {
    uint32_t reg, mask, shift;
    return SDIDirectionSpec(selector, reg, mask, shift) && WriteRegister(reg, flag ? 1 : 0, mask, shift);
}

bool CVRDCard::GetSDIDirection(uint32_t selector, bool& flag) {
    uint32_t reg, mask, shift, v = 0;
    // On failure the caller's flag keeps its old value; it is assigned only after a successful
    // read.
    if (!SDIDirectionSpec(selector, reg, mask, shift) || !ReadRegister(reg, v, mask, shift)) return false;
    flag = v != 0;
    return true;
}

bool CVRDCard::GetSDIDirectionChecked(uint32_t selector, bool* flag) { return flag && GetSDIDirection(selector, *flag); }

// ---- Analog output mode ------------------------------------------------------

bool CVRDCard::SetAnalogOutMode(uint32_t mode) {
    // Mode 14 is the last entry of the table, so this test also guards the index on the next line.
    if (mode > 14) return false;
    const AnalogOutMode& m = kAnalogOutModes[mode];
    // One mode is spread over two fields of the same register and needs two writes. Mode 6, for
    // example, puts 12 in bits 21 to 24 and 3 in bits 13 to 15. The second write is skipped if the
    // first fails.
    return SetAnalogOutControlBits21To24(m.high) && SetAnalogOutControlBits13To15(m.low);
}

bool CVRDCard::GetAnalogOutMode(uint32_t& mode) {
    uint32_t high = 0, low = 0;
    if (!GetAnalogOutControlBits21To24(high) || !GetAnalogOutControlBits13To15(low)) return false;
    // The first mode of a pair wins: 10 reads back as 9, 13 as 12.
    for (uint32_t m = 0; m < 15; ++m) {
        // Both fields have to match. High 9 with low 2 gives mode 2, but high 9 with low 0 is in
        // no entry, so the method fails and leaves the caller's mode alone.
        if (kAnalogOutModes[m].high == high && kAnalogOutModes[m].low == low) {
            mode = m;
            return true;
        }
    }
    return false;
}

// ---- LTC on the reference input ----------------------------------------------

bool CVRDCard::SetLTCOnReferenceInput(bool flag) {
    // On these two devices an external reference would compete with LTC for the input, so the card
    // is moved to free run before the input is handed over. Other references are left as they are.
    if (flag && (m_deviceID == DEVICE_ID_ONDRA4K || m_deviceID == DEVICE_ID_ONDRA4KUFC)) {
        VRDReferenceSource source;
        if (GetReference(source) && source == VRD_REFERENCE_EXTERNAL) SetReference(VRD_REFERENCE_FREERUN);
    }
    // The state is kept as two opposite bits: LTC on means bit 4 is 1 and bit 5 is 0, LTC off the
    // reverse. GetLTCOnReferenceInput reads the first and GetLTCOnReferenceInput2 the second, so
    // both writes have to stay in step.
    WriteRegister(kFS1ReferenceSelect, flag ? 1 : 0, 1u << 4, 4);
    return WriteRegister(kFS1ReferenceSelect, flag ? 0 : 1, 1u << 5, 5);
}

bool CVRDCard::GetLTCOnReferenceInput(bool& flag) {
    uint32_t v = 0;
    bool ok = ReadRegister(kFS1ReferenceSelect, v, 1u << 4, 4);
    flag = ok && v == 1;
    return ok;
}

bool CVRDCard::GetLTCOnReferenceInputChecked(bool* flag) { return flag && GetLTCOnReferenceInput(*flag); }

bool CVRDCard::GetLTCOnReferenceInput2(bool& flag) {
    uint32_t v = 0;
    bool ok = ReadRegister(kFS1ReferenceSelect, v, 1u << 5, 5);
    // Bit 5 is stored inverted, so 0 means LTC is on.
    flag = v != 1;
    return ok;
}

bool CVRDCard::GetLTCOnReferenceInput2Checked(bool* flag) { return flag && GetLTCOnReferenceInput2(*flag); }

// ---- Output standard from the routing ----------------------------------------

bool CVRDCard::SetSDIOutStandardFromRouting(uint32_t output) {
    struct Byte {
        uint32_t reg, shift;
    };
    // For each of outputs 0 to 3, the register and the lowest bit of the byte that holds the
    // crosspoint feeding it. Four such bytes fit in one 32-bit register.
    static const Byte kFeeds[4] = {{138, 8}, {138, 16}, {164, 0}, {164, 8}};
    if (output > 3) return false;
    auto readByte = [this](uint32_t reg, uint32_t shift, uint32_t& value) {
        return ReadRegister(reg, value, 0xFFu << shift, shift);
    };
    // From here xpt is the crosspoint being looked at. Each pass either turns it into a standard
    // or replaces it with the crosspoint one step further upstream. If output 0 holds 5, the walk
    // reads bits 8 to 15 of register 136; finding 1 there, it takes the standard of SDI input 1.
    uint32_t xpt = 0;
    if (!readByte(kFeeds[output].reg, kFeeds[output].shift, xpt)) return false;
    VRDStandard standard = VRD_STANDARD_INVALID;
    auto follow = [&](uint32_t reg, uint32_t shift) { return readByte(reg, shift, xpt); };
    auto inputStandard = [this](VRDInputSource source) {
        return GetVideoFormatStandard(GetInputVideoFormatBySource(source));
    };
    // Five passes bound the walk, so a routing that leads back to itself can't hang it. A source
    // must be reached within four steps upstream.
    for (int pass = 0; pass < 5; ++pass) {
        bool stop = false;
        switch (xpt) {
            // These crosspoints take the standard of the card's current video format.
            case 0: case 8: case 15: case 36: case 37: case 136: case 143: case 164: case 165: {
                VRDVideoFormat format = VRD_FORMAT_UNKNOWN;
                GetVideoFormat(format);
                standard = GetVideoFormatStandard(format);
                break;
            }
            // An input without a usable format ends the walk, since there is nothing further
            // upstream to ask.
            case 1: case 131: standard = inputStandard(VRD_INPUTSOURCE_SDI1); stop = standard == VRD_STANDARD_INVALID; break;
            case 2: standard = inputStandard(VRD_INPUTSOURCE_SDI2); stop = standard == VRD_STANDARD_INVALID; break;
            case 48: standard = inputStandard(VRD_INPUTSOURCE_SDI3); stop = standard == VRD_STANDARD_INVALID; break;
            case 49: standard = inputStandard(VRD_INPUTSOURCE_SDI4); stop = standard == VRD_STANDARD_INVALID; break;
            case 6: {
                VRDStandard converted = VRD_STANDARD_INVALID;
                GetConverterOutStandard(converted);
                standard = converted;
                stop = standard >= VRD_STANDARD_INVALID;
                break;
            }
            case 5: case 14: case 133: stop = !follow(136, 8); break;
            case 7: stop = !follow(136, 24); break;
            case 11: stop = !follow(137, 24); break;
            case 16: case 17: case 144: stop = !follow(140, 16); break;
            case 18: case 19: stop = !follow(139, 0); break;
            case 132: stop = !follow(136, 0); break;
            case 141: stop = !follow(140, 8); break;
            case 169: stop = !follow(193, 0); break;
            case 170: stop = !follow(193, 8); break;
            // A crosspoint not listed above can't be traced, so the method gives up without
            // touching the output.
            default: stop = true; break;
        }
        if (stop || (standard >= VRD_STANDARD_1080 && standard < VRD_STANDARD_INVALID)) break;
    }
    // The standard is written only if the walk ended on a valid one; otherwise the output keeps
    // its present standard.
    if (standard < VRD_STANDARD_1080 || standard >= VRD_STANDARD_INVALID) return false;
    return SetSDIOutStandard(output, standard);
}
