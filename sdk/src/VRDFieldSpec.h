// One register field as the card's accessors see it: the register table that
// picks the register for a channel, the field's mask (in position) and shift,
// how the channel is treated, and the models that have the field. The field
// accessors of CVRDCard are generated from rows of these (see
// CVRDCardFields.def); the hand-written operations use the same specs.
#ifndef VRDFIELDSPEC_H
#define VRDFIELDSPEC_H

#include <cstdint>

#include "sdk/include/VRDEnums.h"
#include "sdk/src/VRDRegisterTables.h"

enum VRDFieldOption : uint32_t {
    kVRDFieldPlain = 0,
    // A channel (index) above 7 is refused without touching the card.
    kVRDCheckChannel = 1,
    // Use the channel's register only while multi-format mode is active,
    // otherwise channel 1's (index 0).
    kVRDMultiFormat = 2,
    // A flag that reads true, and is written 1 for false, when the bit is clear.
    kVRDTrueWhenClear = 4,
    // The getter stores 0 before reading, so a failed read leaves 0.
    kVRDPresetZero = 8,
};

typedef bool (*VRDModelTest)(VRDDeviceID deviceID);

struct VRDFieldSpec {
    VRDRegisterTable table;
    uint32_t mask;   // 0: per-entry field of the table
    uint32_t shift;
    uint32_t options;
    VRDModelTest models;  // null: every model
};

constexpr uint32_t kVRDWhole = 0xFFFFFFFFu;

// Values to and from the 32-bit form the driver moves.
inline uint32_t VRDFieldToRaw(bool v) { return v ? 1u : 0u; }
inline uint32_t VRDFieldToRaw(uint32_t v) { return v; }
inline uint32_t VRDFieldToRaw(int32_t v) { return static_cast<uint32_t>(v); }
template <typename E>
inline uint32_t VRDFieldToRaw(E v) {
    return static_cast<uint32_t>(v);
}

template <typename T>
inline T VRDFieldFromRaw(uint32_t raw) {
    return static_cast<T>(raw);
}
template <>
inline bool VRDFieldFromRaw<bool>(uint32_t raw) {
    return raw != 0;
}

#endif
