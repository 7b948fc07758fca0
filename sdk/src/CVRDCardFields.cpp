// Bodies of the generated field accessors and the field helpers they share.
#include <cstring>

#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDCardFieldTable.h"

// Without multi-format operation every channel falls back to the registers of channel 0.
uint32_t CVRDCard::MultiFormatChannel(uint32_t channel) { return IsMultiFormatActive() ? channel : 0; }

// Resolves a spec and an index to one register, mask and shift for both ReadField and WriteField.
// The three outputs are set only when it returns true.
bool CVRDCard::SelectField(const VRDFieldSpec& spec, uint32_t index, uint32_t& reg, uint32_t& mask,
                           uint32_t& shift) {
    // Tables hold eight entries: an index beyond them is refused whether or
    // not the accessor promises a check, so a bad argument never reads past
    // the table.
    if (index > 7) return false;
    // A spec without a model test applies to every model.
    if (spec.models && !spec.models(m_deviceID)) return false;
    // Done after the range check, which stays valid because the result is either the same index or
    // 0.
    if (spec.options & kVRDMultiFormat) index = MultiFormatChannel(index);
    reg = spec.table.reg[index];
    // A nonzero mask in the spec applies to every index and overrides the table, as MixerField
    // does with 0x300000 and shift 20. A zero mask means the bits differ by index and come from
    // the table.
    if (spec.mask != 0) {
        mask = spec.mask;
        shift = spec.shift;
    } else {
        mask = spec.table.mask[index];
        shift = spec.table.shift[index];
    }
    return true;
}

bool CVRDCard::WriteField(const VRDFieldSpec& spec, uint32_t index, uint32_t value) {
    uint32_t reg, mask, shift;
    if (!SelectField(spec, index, reg, mask, shift)) return false;
    // Inverted fields store 0 for true: any nonzero value is written as 0, and 0 as 1. ReadField
    // applies the same inversion, so a written flag reads back unchanged.
    if (spec.options & kVRDTrueWhenClear) value = value ? 0 : 1;
    return WriteRegister(reg, value, mask, shift);
}

// The caller's value is touched only on success; getters that preset a fallback, such as
// GetMixerBits24To25, depend on this.
bool CVRDCard::ReadField(const VRDFieldSpec& spec, uint32_t index, uint32_t& value) {
    uint32_t reg, mask, shift;
    if (!SelectField(spec, index, reg, mask, shift)) return false;
    uint32_t raw = 0;
    if (!ReadRegister(reg, raw, mask, shift)) return false;
    if (spec.options & kVRDTrueWhenClear) raw = raw ? 0 : 1;
    value = raw;
    return true;
}

// ---- Bodies ---------------------------------------------------------------
#define VRD_SPEC(TABLE, MASK, SHIFT, OPTIONS, MODELS) \
    VRDFieldSpec { TABLE, MASK, SHIFT, OPTIONS, MODELS }
// Defines one setter from a line of the .def file. The shape S picks the signature and the index
// expression, and the value is converted to raw bits before WriteField. The spec is constexpr, so
// every argument must be a compile-time constant.
#define VRD_FIELD_SET(S, SN, T, TABLE, MASK, SHIFT, OPTIONS, MODELS)               \
    bool CVRDCard::VRD_SIG_SET_##S(SN, T) {                                        \
        static constexpr VRDFieldSpec kSpec = VRD_SPEC(TABLE, MASK, SHIFT, OPTIONS, MODELS); \
        return WriteField(kSpec, VRD_INDEX_##S, VRDFieldToRaw(value));             \
    }
// With kVRDPresetZero a failed read leaves the caller a zero value; without it the caller's old
// value survives.
#define VRD_FIELD_GET(S, GN, T, TABLE, MASK, SHIFT, OPTIONS, MODELS)               \
    bool CVRDCard::VRD_SIG_GET_##S(GN, T) {                                        \
        static constexpr VRDFieldSpec kSpec = VRD_SPEC(TABLE, MASK, SHIFT, OPTIONS, MODELS); \
        if (kSpec.options & kVRDPresetZero) value = VRDFieldFromRaw<T>(0);         \
        uint32_t raw = 0;                                                          \
        if (!ReadField(kSpec, VRD_INDEX_##S, raw)) return false;                   \
        value = VRDFieldFromRaw<T>(raw);                                           \
        return true;                                                               \
    }
// Setter and getter are built from the same arguments, so they cannot disagree about where the
// field lives.
#define VRD_FIELD(S, SN, GN, T, TABLE, MASK, SHIFT, OPTIONS, MODELS) \
    VRD_FIELD_SET(S, SN, T, TABLE, MASK, SHIFT, OPTIONS, MODELS)     \
    VRD_FIELD_GET(S, GN, T, TABLE, MASK, SHIFT, OPTIONS, MODELS)
// Adds the null check in front of the reference getter. For shape VAL there is no parameter called
// index, yet this compiles because VRD_CALL_VAL drops that argument.
#define VRD_CHECKED(S, GN, T)                         \
    bool CVRDCard::VRD_SIG_PTR_##S(GN, T) {           \
        if (!value) return false;                     \
        return VRD_CALL_##S(*this, GN, index, *value); \
    }
// A second name for an existing setter, with the suffix Entry; it only forwards.
#define VRD_SETTER_ENTRY(S, SN, T) \
    bool CVRDCard::VRD_SIG_SET_##S(SN##Entry, T) { return VRD_CALL_##S(*this, SN, index, value); }

#include "sdk/src/CVRDCardFields.def"

#undef VRD_FIELD
#undef VRD_FIELD_GET
#undef VRD_FIELD_SET
#undef VRD_CHECKED
#undef VRD_SETTER_ENTRY

// ---- Name table -------------------------------------------------------------
#define VRD_FIELD_SET(S, SN, T, ...)                                                             \
    {#SN, true,                                                                                  \
     [](CVRDCard& c, uint32_t i, uint32_t v) { (void)i; return VRD_CALL_##S(c, SN, i, VRDFieldFromRaw<T>(v)); }, \
     nullptr},
// The value starts zeroed and is copied out even when the getter fails, so a caller must look at
// the result before using v.
#define VRD_FIELD_GET(S, GN, T, ...)                               \
    {#GN, false, nullptr, [](CVRDCard& c, uint32_t i, uint32_t& v) { \
         (void)i;                                                   \
         T value{};                                                 \
         bool ok = VRD_CALL_##S(c, GN, i, value);                   \
         v = VRDFieldToRaw(value);                                  \
         return ok;                                                 \
     }},
#define VRD_FIELD(S, SN, GN, T, ...) VRD_FIELD_SET(S, SN, T) VRD_FIELD_GET(S, GN, T)
// Checked getters and Entry setters expand to nothing here, so only the plain accessors get a row
// in the name table.
#define VRD_CHECKED(S, GN, T)
#define VRD_SETTER_ENTRY(S, SN, T)

// Includes the .def file a second time, now with macros that expand to table rows instead of
// bodies. The table is built on the first call and not changed afterwards, so pointers to its rows
// stay valid.
const std::vector<VRDCardFieldAccessor>& VRDCardFieldAccessors() {
    static const std::vector<VRDCardFieldAccessor> kTable = {
#include "sdk/src/CVRDCardFields.def"
    };
    return kTable;
}

// An exact, case-sensitive linear search that returns null for an unknown name. The row belongs to
// the static table and must not be freed.
const VRDCardFieldAccessor* VRDFindCardFieldAccessor(const std::string& name) {
    for (const VRDCardFieldAccessor& a : VRDCardFieldAccessors())
        if (name == a.name) return &a;
    return nullptr;
}
