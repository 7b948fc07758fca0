// Colour-space converter coefficients and modes, and the driver-kept
// "Color Space Mode" / "RGB10 Range" settings applied to the converters.
#include <functional>

#include "sdk/src/CVRDCard.h"

namespace {

// Entry k holds coefficients 2k + 1 and 2k + 2, counted from 1, and each table is indexed by
// converter. MoveCoefficients relies on this order.
constexpr const VRDRegisterTable* kCoefficientTables[5] = {
    &vrdreg::CSCoefficients1_2, &vrdreg::CSCoefficients3_4, &vrdreg::CSCoefficients5_6,
    &vrdreg::CSCoefficients7_8, &vrdreg::CSCoefficients9_10};

constexpr uint32_t kCSCModeMask = 0x30000000;
constexpr uint32_t kCSCModeBlockLow = 5120, kCSCModeBlockHigh = 5376;

// A range test on enum values, so it depends on the SD formats staying contiguous in the enum.
bool IsSDFormat(VRDVideoFormat f) { return f >= VRD_FORMAT_525_5994 && f <= VRD_FORMAT_625psf_2500; }

// Odd coefficients of the 10-bit form: the two low bits move above the other nine.
uint32_t VRDPackCSCCoefficient(uint32_t x) { return ((x & 3u) << 11) | (x >> 2); }
uint32_t VRDUnpackCSCCoefficient(uint32_t field) { return ((field & 0x7FFu) << 2) | ((field >> 11) & 3u); }

// Writes (or reads) the five coefficient registers of a converter, odd
// coefficient then even, with the given fields.
template <typename Card>
bool MoveCoefficients(Card& card, uint32_t converter, uint32_t* c, bool write, uint32_t oddMask, uint32_t oddShift,
                      uint32_t evenMask, uint32_t evenShift, bool packed) {
    if (converter > 7) return false;
    for (int k = 0; k < 5; ++k) {
        // Odd and even follow the coefficient numbers, which start at 1, while the array starts at
        // 0. For k = 1 the odd field carries c[2], the third coefficient, and the even field c[3],
        // the fourth.
        const VRDFieldSpec odd{*kCoefficientTables[k], oddMask, oddShift, kVRDFieldPlain, nullptr};
        const VRDFieldSpec even{*kCoefficientTables[k], evenMask, evenShift, kVRDFieldPlain, nullptr};
        if (write) {
            uint32_t o = packed ? VRDPackCSCCoefficient(c[2 * k]) : c[2 * k];
            if (!card.WriteField(odd, converter, o) || !card.WriteField(even, converter, c[2 * k + 1])) return false;
        } else {
            uint32_t o = 0, e = 0;
            // A failure stops the loop, so a reader's array may already hold the coefficients of
            // earlier registers. Use its contents only when the call returns true.
            if (!card.ReadField(odd, converter, o) || !card.ReadField(even, converter, e)) return false;
            c[2 * k] = packed ? VRDUnpackCSCCoefficient(o) : o;
            c[2 * k + 1] = e;
        }
    }
    return true;
}

}  // namespace

bool CVRDCard::SetColorSpaceCoefficients(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5, uint32_t c6,
                                         uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10, uint32_t converter) {
    uint32_t c[10] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10};
    return MoveCoefficients(*this, converter, c, true, 0x7FF, 0, 0x7FF0000, 16, false);
}

bool CVRDCard::GetColorSpaceCoefficients(uint32_t coefficients[10], uint32_t converter) {
    if (!coefficients) return false;
    return MoveCoefficients(*this, converter, coefficients, false, 0x7FF, 0, 0x7FF0000, 16, false);
}

bool CVRDCard::SetColorSpaceCoefficients10Bit(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                                              uint32_t c6, uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10,
                                              uint32_t converter) {
    uint32_t c[10] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10};
    // Both fields are 13 bits wide here, at bits 0 and 14, against 11 bits at 0 and 16 in the
    // ordinary form. The packed flag rearranges just the odd coefficients; the even ones are
    // stored unchanged. Reading with the other form's method would give wrong numbers.
    return MoveCoefficients(*this, converter, c, true, 0x1FFF, 0, 0x7FFC000, 14, true);
}

bool CVRDCard::GetColorSpaceCoefficients10Bit(uint32_t coefficients[10], uint32_t converter) {
    if (!coefficients) return false;
    return MoveCoefficients(*this, converter, coefficients, false, 0x1FFF, 0, 0x7FFC000, 14, true);
}

// Returns 0 when there is no converter to describe and 1 when the device lacks the mode registers.
// Converters 0 to 3 and 4 to 7 each share a block register, and both mode bits set there mean mode
// 3 for the whole group. Otherwise bit 29 of the converter's own register separates mode 2 from
// mode 1.
uint32_t CVRDCard::GetCSCMode(uint32_t converter) {
    if (GetNumCSCs(m_deviceID) == 0) return 0;
    if (!DeviceHasCSCRegisterBlock(m_deviceID)) return 1;
    if (converter > 7) return 0;
    uint32_t block = 0;
    ReadRegister(converter >= 4 ? kCSCModeBlockHigh : kCSCModeBlockLow, block, kCSCModeMask, 0);
    if (block == kCSCModeMask) return 3;
    uint32_t own = 0;
    ReadRegister(vrdreg::CSCMode.reg[converter], own, kCSCModeMask, 0);
    return (own & 0x20000000u) ? 2 : 1;
}

bool CVRDCard::SetCSCMode(uint32_t mode, uint32_t converter) {
    if (GetNumCSCs(m_deviceID) == 0) return false;
    // Without mode registers the converter counts as being in mode 1, so asking for that succeeds
    // with nothing written and other modes are refused.
    if (!DeviceHasCSCRegisterBlock(m_deviceID)) return mode == 1;
    if (converter > 7) return false;
    uint32_t value;
    switch (mode) {
        case 1: value = 0; break;
        case 2: value = 0x20000000; break;
        case 3:
            // Mode 3 applies to a group of four, so it is accepted only through the group's first
            // converter.
            if (converter != 0 && converter != 4) return false;
            value = 0x30000000;
            break;
        default: return false;
    }
    WriteRegister(vrdreg::CSCMode.reg[converter], value, kCSCModeMask, 0);
    return true;
}

bool CVRDCard::UpdateColorSpaceMatrices(VRDVideoFormat format, uint32_t everyFrame) {
    VRDEveryFrameTaskMode task = VRD_DISABLE_TASKS;
    GetEveryFrameTaskMode(task);
    // Does nothing, and reports success, unless the standard tasks are running or the caller
    // forces the update by passing 1.
    if (task != VRD_STANDARD_TASKS && everyFrame != 1) return true;
    if (!DeviceHasColorSpaceMatrixSelect(m_deviceID)) return true;
    uint32_t mode = 1;
    ReadRegister(kVRegColorSpaceMode, mode);
    if (format == VRD_FORMAT_UNKNOWN) GetVideoFormat(format);
    // Mode 0 follows the video format and selects the matrix for SD; mode 2 turns it off, and
    // other values turn it on. If the setting cannot be read, mode keeps its initial 1.
    bool matrix = mode == 0 ? IsSDFormat(format) : mode != 2;
    const uint32_t cscs = GetNumCSCs(m_deviceID);
    auto each = [cscs](const std::function<bool(uint32_t)>& f) {
        bool ok = f(0);
        if (cscs > 1) ok = f(1);
        // Converters 2 and 3 are handled together and need a device with at least four.
        if (cscs > 3) {
            ok = f(2);
            ok = f(3);
        }
        if (cscs > 4) ok = f(4);
        return ok;
    };
    each([&](uint32_t c) { return SetColorSpaceMatrixSelect(matrix, c); });
    uint32_t range = 0;
    ReadRegister(kVRegRGB10Range, range);
    return each([&](uint32_t c) { return SetColorSpaceRGBRange(range != 0, c); });
}
