// Register tables and model tests of the signal-port, converter, colour and
// routing accessors (the rows in CVRDCardFieldsSignal.def), beside the card's
// own tables in VRDRegisterTables.h.
#ifndef VRDSIGNALREGISTERTABLES_H
#define VRDSIGNALREGISTERTABLES_H

#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDRegisterTables.h"

namespace vrdreg {

// Frame synchronisers 1 and 2: any non-zero index picks the second.
constexpr VRDRegisterTable FrameSync{{132, 134, 134, 134, 134, 134, 134, 134}, {}, {}};
// First-generation colour correction: channel 1's register, or channel 2's
// when the flag argument is set.
constexpr VRDRegisterTable ColorCorrectionControl{{68, 69, 69, 69, 69, 69, 69, 69}, {}, {}};
// Second-generation LUT control (register 376), LUTs 0-7: host access in
// bits 0-7, bank select in bits 8-15, enable in bits 16-23.
constexpr uint32_t kLUTControl = 376;
constexpr VRDRegisterTable LUTHostAccess = VRDRegBits(VRDReg(kLUTControl), {0, 1, 2, 3, 4, 5, 6, 7});
constexpr VRDRegisterTable LUTBankSelect = VRDRegBits(VRDReg(kLUTControl), {8, 9, 10, 11, 12, 13, 14, 15});
constexpr VRDRegisterTable LUTEnable = VRDRegBits(VRDReg(kLUTControl), {16, 17, 18, 19, 20, 21, 22, 23});
// Bidirectional SDI connectors 0-7.
constexpr VRDRegisterTable SDIDirection = VRDRegBits(VRDReg(256), {28, 29, 30, 31, 24, 25, 26, 27});
// Colour-space converter coefficient registers 1-5 of converters 1-8.
constexpr VRDRegisterTable CSCoefficients5_6{{144, 149, 293, 298, 349, 462, 467, 472}, {}, {}};
constexpr VRDRegisterTable CSCoefficients7_8{{145, 150, 294, 299, 350, 463, 468, 473}, {}, {}};
constexpr VRDRegisterTable CSCoefficients9_10{{146, 151, 295, 300, 351, 464, 469, 474}, {}, {}};

}  // namespace vrdreg

// Models with the second-generation LUT control.
inline bool VRDHasLUTControl2(VRDDeviceID deviceID) { return GetLUTVersion(deviceID) == 2; }

#endif
