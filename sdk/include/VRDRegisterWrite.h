// A masked register write, as the router hands its crosspoint selections to
// the card: new = (old & ~mask) | ((value << shift) & mask).
#ifndef VRDREGISTERWRITE_H
#define VRDREGISTERWRITE_H

#include <cstdint>

struct VRDRegisterWrite {
    uint32_t registerNumber;
    uint32_t registerValue;
    uint32_t registerMask;
    uint32_t registerShift;
};

enum { VRD_MAX_REGISTER_WRITES = 32 };

struct VRDRegisterWriteTable {
    uint32_t numRegisterWrites;
    VRDRegisterWrite registerWrites[VRD_MAX_REGISTER_WRITES];
};

#endif
