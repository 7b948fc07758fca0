// The converter's conversion-mode code and the per-mixer control fields.
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

// Conversion mode 0-30 -> converter fields and the Tolvan 3 design it needs.
struct ConversionEncoding {
    uint32_t inStandard, outStandard, bit6, bit15, design;
};
// The position in the table is the mode, so rows must not be moved or dropped. Mode 4 is {2, 0, 0,
// 0, 10}: input standard 2, output standard 0, both control bits clear, design 10. Several modes
// share one encoding (0, 11, 13, 14 and 16 are identical), so the registers alone cannot tell them
// apart.
constexpr ConversionEncoding kConversionModes[31] = {
    {0, 2, 0, 0, 9},  {0, 3, 0, 0, 9},  {1, 2, 0, 0, 9},  {1, 3, 0, 0, 9},  {2, 0, 0, 0, 10}, {2, 1, 0, 0, 10},
    {3, 0, 0, 0, 10}, {3, 1, 0, 0, 10}, {1, 0, 0, 0, 12}, {1, 0, 0, 0, 12}, {1, 0, 0, 0, 12}, {0, 2, 0, 0, 9},
    {0, 2, 1, 0, 9},  {0, 2, 0, 0, 9},  {0, 2, 0, 0, 9},  {0, 2, 1, 0, 9},  {0, 2, 0, 0, 9},  {0, 1, 0, 0, 11},
    {0, 1, 0, 0, 11}, {0, 1, 0, 0, 11}, {0, 1, 0, 0, 11}, {1, 0, 0, 0, 12}, {2, 0, 0, 0, 10}, {2, 2, 0, 0, 9},
    {3, 3, 0, 0, 9},  {2, 2, 0, 1, 9},  {3, 3, 0, 1, 9},  {0, 0, 0, 1, 0},  {0, 0, 0, 1, 0},  {0, 0, 0, 1, 0},
    {4, 1, 0, 0, 0},
};
// Lies outside the valid 0-30, so SetConversionMode refuses it if a caller passes it back.
constexpr VRDConversionMode kNoConversionMode = 37;

}  // namespace

bool CVRDCard::SetConversionMode(VRDConversionMode mode) {
    // The mode indexes the table directly, so the range is checked before the lookup.
    if (mode < 0 || mode > 30) return false;
    const ConversionEncoding& e = kConversionModes[mode];
    SetConverterInStandard(static_cast<VRDStandard>(e.inStandard));
    SetConverterOutStandard(static_cast<VRDStandard>(e.outStandard));
    // Rates are written only for converter kind 2; they come from the mode's primary and secondary
    // formats, not from the table.
    if (GetConverterKind(m_deviceID) == 2) {
        SetConverterInRate(GetVideoFormatFrameRate(ConversionModeToPrimaryFormat(mode)));
        SetConverterOutRate(GetVideoFormatFrameRate(ConversionModeToSecondaryFormat(mode)));
    }
    SetConversionControlBit6(e.bit6 != 0);
    SetConversionControlBit15(e.bit15 != 0);
    if (m_deviceID == BOARD_ID_TOLVAN3) {
        VRDBitFileInfo info{};
        // A failed query counts as design 0, so a mode that needs design 9-12 then still asks for
        // a switch; a matching design is left loaded.
        uint32_t loaded = DriverGetBitFileInformation(info, 0) ? info.bitfileType : 0;
        if (loaded != e.design) SwitchBitfile(BOARD_ID_TOLVAN3, e.design);
    }
    return true;
}

bool CVRDCard::GetConversionModeFromRegisters(VRDConversionMode& mode) {
    // Preset first, so a true result with mode 37 means the standards were read but their pair
    // stands for no known mode.
    mode = kNoConversionMode;
    VRDStandard in = VRD_STANDARD_INVALID, out = VRD_STANDARD_INVALID;
    if (!GetConverterInStandard(in) || !GetConverterOutStandard(out)) return false;
    // The reverse lookup, with -1 for pairs that give no mode. Where modes share a pair, one
    // answer is chosen: in 0 and out 2 gives 0, although modes 11-16 also write that pair. In 2
    // and out 2 gives 23 even after mode 25, because control bit 15 is not consulted.
    static const int32_t kModes[5][6] = {
        // out: 0   1   2   3   4   5
        {-1, -1, 0, 1, -1, -1},    // in 0
        {-1, -1, 2, 3, -1, -1},    // in 1
        {4, 5, 23, -1, -1, -1},    // in 2
        {6, 7, -1, 24, -1, -1},    // in 3
        {-1, 30, -1, -1, -1, -1},  // in 4
    };
    // An input standard beyond the rows is a failure, while an output standard beyond the columns
    // just leaves mode 37.
    if (in < 0 || in > 4) return false;
    if (out >= 0 && out < 6 && kModes[in][out] >= 0) mode = kModes[in][out];
    return true;
}

bool CVRDCard::GetConversionModeFromRegistersChecked(VRDConversionMode* mode) {
    return mode && GetConversionModeFromRegisters(*mode);
}

// ---- Mixers ------------------------------------------------------------------

bool CVRDCard::MixerField(uint32_t mixer, uint32_t mask, uint32_t shift, const uint32_t* write, uint32_t* read) {
    // The mixer number is also the field index, so it is checked against the model's count first.
    // A non-null write pointer selects writing; otherwise read must be valid.
    if (mixer >= GetNumMixers(m_deviceID)) return false;
    const VRDFieldSpec spec{vrdreg::VidProcControl, mask, shift, kVRDFieldPlain, nullptr};
    if (write) return WriteField(spec, mixer, *write);
    return ReadField(spec, mixer, *read);
}

bool CVRDCard::SetMixerBit13(uint32_t mixer, bool flag) {
    uint32_t v = flag ? 1 : 0;
    return MixerField(mixer, 1u << 13, 13, &v, nullptr);
}

bool CVRDCard::GetMixerBit13(uint32_t mixer, bool& flag) {
    uint32_t v = 0;
    if (!MixerField(mixer, 1u << 13, 13, nullptr, &v)) return false;
    flag = v != 0;
    return true;
}

bool CVRDCard::SetMixerBits20To21(uint32_t mixer, uint32_t value) { return MixerField(mixer, 0x300000, 20, &value, nullptr); }

bool CVRDCard::GetMixerBits20To21(uint32_t mixer, uint32_t& value) {
    // A refused or failed read leaves this 3, which is also a legal field value, so callers must
    // check the result.
    value = 3;
    return MixerField(mixer, 0x300000, 20, nullptr, &value);
}

bool CVRDCard::SetMixerBits22To23(uint32_t mixer, uint32_t value) { return MixerField(mixer, 0xC00000, 22, &value, nullptr); }

bool CVRDCard::GetMixerBits22To23(uint32_t mixer, uint32_t& value) {
    value = 3;
    return MixerField(mixer, 0xC00000, 22, nullptr, &value);
}

bool CVRDCard::SetMixerBits24To25(uint32_t mixer, uint32_t value) { return MixerField(mixer, 0x3000000, 24, &value, nullptr); }

bool CVRDCard::GetMixerBits24To25(uint32_t mixer, uint32_t& value) {
    // 4 cannot come from a two-bit field, so here the value itself shows that nothing was read.
    value = 4;
    return MixerField(mixer, 0x3000000, 24, nullptr, &value);
}

bool CVRDCard::GetMixerBit27Clear(uint32_t mixer, bool& flag) {
    uint32_t whole = 0;
    if (!MixerField(mixer, kVRDWhole, 0, nullptr, &whole)) return false;
    flag = (whole & (1u << 27)) == 0;
    return true;
}
