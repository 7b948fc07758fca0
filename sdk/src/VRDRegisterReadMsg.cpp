/*
 * Packs a set of register numbers into a driver message and unpacks the answer. The constructor
 * allocates three arrays of 4 bytes per register, one for the numbers and two for results, which
 * the destructor frees. Once the message has been answered, GetResults pairs the two result arrays
 * index by index.
 */
#include "sdk/include/VRDRegisterReadMsg.h"

#include <cstring>

VRDRegisterReadMsg::VRDRegisterReadMsg(const std::set<uint32_t>& registers) {
    // Clears only the record base, and must come first because it would wipe the header,
    // descriptors and trailer set below.
    std::memset(static_cast<VRDRegisterReadRecord*>(this), 0, sizeof(VRDRegisterReadRecord));
    header.Init(kVRDMsgTypeRegisterRead, sizeof(VRDRegisterReadRecord));
    inRegs.InitEmpty();
    outGoodRegs.InitEmpty();
    outValues.InitEmpty();
    trailer.Init();
    numRegs = static_cast<uint32_t>(registers.size());
    uint32_t bytes = numRegs * 4;
    if (!inRegs.Allocate(bytes) || !outGoodRegs.Allocate(bytes) || !outValues.Allocate(bytes)) {
        numRegs = 0;
        return;
    }
    uint32_t* in = static_cast<uint32_t*>(inRegs.Pointer());
    for (uint32_t r : registers) *in++ = r;  // a set iterates in ascending order
}

VRDRegisterReadMsg::~VRDRegisterReadMsg() {
    inRegs.Free();
    outGoodRegs.Free();
    outValues.Free();
}

bool VRDRegisterReadMsg::IsValid() const { return numRegs == 0 || inRegs.Pointer() != nullptr; }

// Adds to the map without clearing it, and leaves it untouched on false. Zero good registers
// counts as failure; descriptor counts are bytes, so 3 good registers need at least 12.
bool VRDRegisterReadMsg::GetResults(std::map<uint32_t, uint32_t>& values) const {
    const uint32_t* good = static_cast<const uint32_t*>(outGoodRegs.Pointer());
    const uint32_t* vals = static_cast<const uint32_t*>(outValues.Pointer());
    if (!good || outGoodRegs.count == 0 || outNumGoodRegs < 1 || outNumGoodRegs > numRegs || !vals ||
        outValues.count == 0 || outValues.count != outGoodRegs.count)
        return false;
    // Never read past what the descriptors cover.
    if (static_cast<uint64_t>(outNumGoodRegs) * 4 > outValues.count) return false;
    for (uint32_t i = 0; i < outNumGoodRegs; ++i) values[good[i]] = vals[i];
    return true;
}
