// Look-up tables: bank, enable and host-access controls of both control
// generations, the gamma-curve generator, the upload through the mapped
// register window and the driver-kept "Gamma Mode" applied to the tables.
#include <cmath>

#include "base/system/ZAVDebug.h"
#include "sdk/src/CVRDCard.h"

namespace {

// Bits 30 and 31 of this register hold the bank for LUTs 0 and 1 on the first generation.
constexpr uint32_t kGlobalControl = 0;
constexpr uint32_t kCh1ColorCorrection = 68, kCh2ColorCorrection = 69;
// The starts lie 512 apart, matching the 512 words that WriteLUTTables puts in each table.
constexpr uint32_t kLUTTableRegisters[3] = {512, 1024, 1536};

// A range test on the enumerators, so it depends on their order: a format inserted between the two
// ends counts as SD.
bool IsSDFormat(VRDVideoFormat f) { return f >= VRD_FORMAT_525_5994 && f <= VRD_FORMAT_625psf_2500; }

// The 709 transfer (type 4) with the flag: linear light to video.
double Rec709Encode(double b) {
    // Reverses the two-part curve of type 4 with flag 0. The threshold fits that branch, as 4.5
    // times 0.018 is 0.081, and 2.2222 is the reciprocal of 0.45.
    b = b < 0.081 ? b / 4.5 : std::pow((b + 0.099) / 1.099, 2.2222222222222223);
    // The exponent is 1/1.8 and undoes the power of 1.8 that the flag 0 branch applies first.
    return std::pow(b, 0.5555555555555556);
}

}  // namespace

bool CVRDCard::SetLUTHostAccess(bool flag, uint32_t lut) {
    const VRDFieldSpec spec{vrdreg::LUTHostAccess, 0, 0, kVRDFieldPlain, VRDHasLUTControl2};
    return WriteField(spec, lut, flag ? 1 : 0);
}

// The code packs LUT and bank as 2 * lut + bank: code 13 selects bank 1 of LUT 6. The limit of 15
// thus covers LUTs 0 to 7.
bool CVRDCard::SetLUTHostAccessBank(uint32_t code) {
    if (code > 15) return false;
    const VRDFieldSpec spec{vrdreg::LUTBankSelect, 0, 0, kVRDFieldPlain, nullptr};
    return WriteField(spec, code / 2, code & 1);
}

// Returns the packed code, not the bare bit: LUT 6 with its bit set gives 1 + 12 = 13, which
// SetLUTHostAccessBank accepts unchanged.
bool CVRDCard::GetLUTHostAccessBank(uint32_t& bank, uint32_t lut) {
    const VRDFieldSpec spec{vrdreg::LUTBankSelect, 0, 0, kVRDFieldPlain, nullptr};
    uint32_t v = 0;
    if (!ReadField(spec, lut, v)) return false;
    bank = v + 2 * lut;
    return true;
}

bool CVRDCard::GetLUTBank(uint32_t& bank, uint32_t lut) {
    if (VRDHasLUTControl2(m_deviceID)) return GetLUTHostAccessBank(bank, lut);
    uint32_t v = 0;
    switch (lut) {
        case 0:
        case 1:
            // LUTs 0 and 1 share this two-bit field, so both report the same code, from 0 to 3.
            if (!ReadRegister(kGlobalControl, v, 0xC0000000, 30)) return false;
            bank = v;
            return true;
        case 2:
        case 3:
            if (!ReadRegister(kCh1ColorCorrection, v, 0xC0000000, 30)) return false;
            // The offset of 4 brings the field into the code range that SetLUTBank uses for LUTs 2
            // and 3.
            bank = v + 4;
            return true;
        case 4:
            if (!ReadRegister(kCh1ColorCorrection, v, 1u << 20, 20)) return false;
            bank = v + 8;
            return true;
        default:
            return false;
    }
}

// Caps the code at 9 on both generations, although SetLUTBank takes codes up to 15 on the second.
bool CVRDCard::SelectLutBank(uint32_t bank) { return bank <= 9 && SetLUTBank(bank); }

bool CVRDCard::SetLUTBank(uint32_t code) {
    if (VRDHasLUTControl2(m_deviceID)) return SetLUTHostAccessBank(code);
    // Bit 28 is set for codes 8 and 9, so on these devices it has to be cleared again when a lower
    // code is chosen. On other devices it is left alone.
    const bool clearBit28 = GetNumLUTs(m_deviceID) == 5 || m_deviceID == DEVICE_ID_ONDRA4KUFC;
    // Bit 29 separates the two lower groups: it is cleared for codes 0 to 3 and set for 4 to 7.
    // Only the outcome of the final bank write is returned.
    if (code <= 3) {
        if (clearBit28) WriteRegister(kCh1ColorCorrection, 0, 1u << 28, 28);
        WriteRegister(kCh1ColorCorrection, 0, 1u << 29, 29);
        return WriteRegister(kGlobalControl, code, 0xC0000000, 30);
    }
    if (code <= 7) {
        if (clearBit28) WriteRegister(kCh1ColorCorrection, 0, 1u << 28, 28);
        WriteRegister(kCh1ColorCorrection, 1, 1u << 29, 29);
        // Code 5 writes 1 into the top two bits, and GetLUTBank adds the 4 back for LUTs 2 and 3.
        return WriteRegister(kCh1ColorCorrection, code - 4, 0xC0000000, 30);
    }
    if (code <= 9) {
        WriteRegister(kCh1ColorCorrection, 0, 1u << 29, 29);
        WriteRegister(kGlobalControl, 0, 0xC0000000, 30);
        WriteRegister(kCh1ColorCorrection, 1, 1u << 28, 28);
        // Code 9 sets bit 20 and code 8 clears it, the bit GetLUTBank reads for LUT 4.
        return WriteRegister(kCh1ColorCorrection, code - 8, 1u << 20, 20);
    }
    return false;
}

// First generation: where each LUT's enable bit lives.
namespace {
struct EnableBit {
    uint32_t reg, bit;
};
// Register 68 also holds the bank bits handled in SetLUTBank, so these writes must stay masked to
// a single bit.
constexpr EnableBit kLUTEnableBits[5] = {{68, 16}, {69, 16}, {69, 30}, {69, 31}, {68, 21}};
}  // namespace

bool CVRDCard::SetLUTEnable(uint32_t lut, bool flag) {
    if (VRDHasLUTControl2(m_deviceID)) return SetLUTEnableBit(lut, flag ? 1 : 0);
    if (lut > 4) return false;
    const EnableBit& e = kLUTEnableBits[lut];
    return WriteRegister(e.reg, flag ? 1 : 0, 1u << e.bit, e.bit);
}

// flag is assigned only after a successful read and is untouched on false.
bool CVRDCard::GetLUTEnable(uint32_t lut, bool& flag) {
    uint32_t v = 0;
    if (VRDHasLUTControl2(m_deviceID)) {
        if (!GetLUTEnableBit(lut, v)) return false;
    } else {
        if (lut > 4) return false;
        const EnableBit& e = kLUTEnableBits[lut];
        if (!ReadRegister(e.reg, v, 1u << e.bit, e.bit)) return false;
    }
    flag = v != 0;
    return true;
}

bool CVRDCard::GenerateGammaTable(uint32_t curveType, uint32_t flag, double v[1024]) {
    if (!v) return false;
    // The two exponents are reciprocals, 2.2/1.8 and 1.8/2.2, so for types 3 and 5 one flag value
    // undoes the other.
    const double g = flag ? 1.2222222222222223 : 0.8181818181818181;
    for (int i = 0; i < 1024; ++i) {
        const double x = i / 1023.0;
        // Types 5 and 6 curve only this span and pass the rest through. At 939 c is 1, so the
        // value stays 939.
        const bool inside = i >= 65 && i <= 939;
        const double c = (i - 64) / 875.0;
        switch (curveType) {
            case 3:
                v[i] = 1023.0 * std::pow(x, g);
                break;
            case 4:
                if (flag) {
                    v[i] = 1023.0 * Rec709Encode(x);
                } else {
                    double b = std::pow(x, 1.8);
                    b = b < 0.018 ? 4.5 * b : 1.099 * std::pow(b, 0.45) - 0.099;
                    v[i] = 1023.0 * b;
                }
                break;
            case 5:
                v[i] = inside ? 875.0 * std::pow(c, g) + 64.0 : i;
                break;
            case 6:
                v[i] = inside ? 875.0 * Rec709Encode(c) + 64.0 : i;
                break;
            case 7:
                // Flag 1 squeezes the full range into 64 to 940, since 1023 * 0.8563 is 876.
                // Otherwise 64 to 940 is stretched to 0 to 1023, with both ends clipped.
                if (flag == 1)
                    v[i] = i * 0.8563049853372434 + 64.0;
                else
                    v[i] = i < 64 ? 0.0 : i < 940 ? i * 1.167808219178082 - 74.73972602739725 : 1023.0;
                break;
            default:
                v[i] = i;
                break;
        }
    }
    return true;
}

bool CVRDCard::WriteLUTTables(const double v[1024]) {
    if (!v) return false;
    void* tables[3] = {};
    // All addresses are fetched before the first store, so a failed lookup leaves every table as
    // it was.
    for (int t = 0; t < 3; ++t)
        if (!GetRegisterAddress(kLUTTableRegisters[t], tables[t]) || !tables[t]) return false;
    auto entry = [](double x) {
        // Adding a half before the truncating cast rounds to the nearest integer.
        double r = x + 0.5;
        // Out-of-range (and not-a-number) values clamp to the 10-bit range.
        if (!(r >= 0.0)) return 0u;
        if (r >= 1023.0) return 1023u;
        return static_cast<uint32_t>(r);
    };
    for (int i = 0; i < 512; ++i) {
        // Two entries share a word, the even one in bits 6 to 15 and the odd one in bits 22 to 31.
        // Entries 1 and 2 give 0x00800040.
        uint32_t word = (entry(v[2 * i]) + entry(v[2 * i + 1]) * 65536u) << 6;
        // The same word goes to all three tables. The volatile access keeps the compiler from
        // dropping or merging stores to the mapped registers.
        for (void* t : tables) static_cast<volatile uint32_t*>(t)[i] = word;
    }
    return true;
}

bool CVRDCard::DownloadLUTToHW(const double v[1024], uint32_t lut, uint32_t bank) {
    // A device without LUTs counts as success, so callers need no check of their own.
    if (GetNumLUTs(m_deviceID) == 0) return true;
    SetLUTHostAccess(true, lut);
    if (lut > 7) return false;
    // The bank must be selected before the upload, as the table addresses are the same for every
    // LUT. LUT 4 with bank 1 becomes code 9.
    SetLUTBank(bank + 2 * lut);
    WriteLUTTables(v);
    SetLUTHostAccess(false, lut);
    return true;
}

bool CVRDCard::UpdateLUTSelect(VRDVideoFormat format, uint32_t everyFrame) {
    VRDEveryFrameTaskMode task = VRD_DISABLE_TASKS;
    GetEveryFrameTaskMode(task);
    // If the task mode cannot be read, task keeps its disabled value and only everyFrame equal to
    // 1 goes on.
    if (task != VRD_STANDARD_TASKS && everyFrame != 1) return true;
    ZAVDebug::Report(0, 4, "..\\sdk\\card", __LINE__, "UpdateTV2LUTSelect deprecated!!!\n");
    if (!DeviceHasLUTSelect(m_deviceID)) return true;
    uint32_t gamma = 0, range = 0;
    ReadRegister(kVRegGammaMode, gamma);
    ReadRegister(kVRegRGB10Range, range);
    if (format == VRD_FORMAT_UNKNOWN) GetVideoFormat(format);
    uint32_t type;
    switch (gamma) {
        // Type 1 means no upload, and a gamma mode that cannot be read also ends up here through
        // its initial 0.
        case 0: type = 1; break;
        case 1:
            if (IsSDFormat(format)) type = range ? 5 : 3;
            else type = range ? 6 : 4;
            break;
        case 4: type = range ? 6 : 4; break;
        case 3: type = range ? 5 : 3; break;
        // Type 2 has no case in GenerateGammaTable and so yields the straight line v[i] = i.
        default: type = 2; break;
    }
    uint32_t overrideType = 0;
    // A nonzero override replaces the chosen curve, but it is not consulted when the type is 1.
    if (type != 1 && ReadRegister(kVRegRGBRangeConverterLUT, overrideType) && overrideType != 0) type = overrideType;
    uint32_t loaded = 0;
    ReadRegister(kVRegLoadedCurveType, loaded);
    // Skips the upload when the recorded curve is already the wanted one.
    if (type == 1 || type == loaded) return true;
    const uint32_t luts = GetNumLUTs(m_deviceID);
    double curve[1024];
    for (uint32_t bank = 0; bank < 2; ++bank) {
        // The bank number doubles as the curve flag, so bank 0 and bank 1 receive opposite
        // directions of the same type.
        GenerateGammaTable(type, bank, curve);
        DownloadLUTToHW(curve, 0, bank);
        if (luts > 1) DownloadLUTToHW(curve, 1, bank);
        if (luts > 3) {
            DownloadLUTToHW(curve, 2, bank);
            DownloadLUTToHW(curve, 3, bank);
        }
        if (luts > 4) DownloadLUTToHW(curve, 4, bank);
    }
    // Recorded after both banks have been processed, so that the next call with this type returns
    // early.
    WriteRegister(kVRegLoadedCurveType, type);
    return true;
}
