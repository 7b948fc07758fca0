// Per-channel register tables of the card: for each channel (or audio system,
// input, mixer, port) the register that holds its copy of a function, and,
// for the few tables that need it, the field of that channel within the
// register. The numbers are the card's register map.
#ifndef VRDREGISTERTABLES_H
#define VRDREGISTERTABLES_H

#include <cstdint>

#include "sdk/include/VRDRegisterNames.h"

struct VRDRegisterTable {
    uint32_t reg[8];
    // Per-entry field; mask 0 means the accessor's own field applies.
    uint32_t mask[8];
    uint32_t shift[8];
};

// One register for every index (a register that is not per channel).
constexpr VRDRegisterTable VRDReg(uint32_t r) {
    return VRDRegisterTable{{r, r, r, r, r, r, r, r}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
}

// Builds a table whose entry n is bit bits[n] of the register of entry n.
constexpr VRDRegisterTable VRDRegBits(const VRDRegisterTable& t, const uint32_t (&bits)[8]) {
    VRDRegisterTable out = t;
    for (int i = 0; i < 8; ++i) {
        out.mask[i] = 1u << bits[i];
        out.shift[i] = bits[i];
    }
    return out;
}

namespace vrdreg {

constexpr VRDRegisterTable GlobalControl{{RegGlobalControl, kRegGlobalControlCh2, kRegGlobalControlCh3, kRegGlobalControlCh4, kRegGlobalControlCh5, kRegGlobalControlCh6, kRegGlobalControlCh7, kRegGlobalControlCh8}, {}, {}};
constexpr VRDRegisterTable ChannelControl{{RegCh1Control, RegCh2Control, kRegCh3Control, kRegCh4Control, kRegCh5Control, kRegCh6Control, kRegCh7Control, kRegCh8Control}, {}, {}};
constexpr VRDRegisterTable PCIAccessFrame{{RegCh1PCIAccessFrame, RegCh2PCIAccessFrame, kRegCh3PCIAccessFrame, kRegCh4PCIAccessFrame, kRegCh5PCIAccessFrame, kRegCh6PCIAccessFrame, kRegCh7PCIAccessFrame, kRegCh8PCIAccessFrame}, {}, {}};
constexpr VRDRegisterTable OutputFrame{{RegCh1OutputFrame, RegCh2OutputFrame, kRegCh3OutputFrame, kRegCh4OutputFrame, kRegCh5OutputFrame, kRegCh6OutputFrame, kRegCh7OutputFrame, kRegCh8OutputFrame}, {}, {}};
constexpr VRDRegisterTable InputFrame{{RegCh1InputFrame, RegCh2InputFrame, kRegCh3InputFrame, kRegCh4InputFrame, kRegCh5InputFrame, kRegCh6InputFrame, kRegCh7InputFrame, kRegCh8InputFrame}, {}, {}};
constexpr VRDRegisterTable OutputTimingControl{{RegOutputTimingControl, kRegOutputTimingControlch2, kRegOutputTimingControlch3, kRegOutputTimingControlch4, kRegOutputTimingControlch5, kRegOutputTimingControlch6, kRegOutputTimingControlch7, kRegOutputTimingControlch8}, {}, {}};
constexpr VRDRegisterTable ChannelFrameSize{{kRegReserved498, kRegReserved499, kRegReserved500, kRegReserved501, kRegReserved502, kRegReserved503, kRegReserved504, kRegReserved505}, {}, {}};
constexpr VRDRegisterTable SDIOutControl{{kRegSDIOut1Control, kRegSDIOut2Control, kRegSDIOut3Control, kRegSDIOut4Control, kRegSDIOut5Control, kRegSDIOut6Control, kRegSDIOut7Control, kRegSDIOut8Control}, {}, {}};
constexpr VRDRegisterTable SDIOutVPIDA{{kRegSDIOut1VPIDA, kRegSDIOut2VPIDA, kRegSDIOut3VPIDA, kRegSDIOut4VPIDA, kRegSDIOut5VPIDA, kRegSDIOut6VPIDA, kRegSDIOut7VPIDA, kRegSDIOut8VPIDA}, {}, {}};
constexpr VRDRegisterTable SDIOutVPIDB{{kRegSDIOut1VPIDB, kRegSDIOut2VPIDB, kRegSDIOut3VPIDB, kRegSDIOut4VPIDB, kRegSDIOut5VPIDB, kRegSDIOut6VPIDB, kRegSDIOut7VPIDB, kRegSDIOut8VPIDB}, {}, {}};
constexpr VRDRegisterTable SDIInVPIDA{{kRegVideoPayloadIDLinkA, kRegSDIIn2VPIDA, kRegSDIIn3VPIDA, kRegSDIIn4VPIDA, kRegSDIIn5VPIDA, kRegSDIIn6VPIDA, kRegSDIIn7VPIDA, kRegSDIIn8VPIDA}, {}, {}};
constexpr VRDRegisterTable SDIInVPIDB{{kRegVideoPayloadIDLinkB, kRegSDIIn2VPIDB, kRegSDIIn3VPIDB, kRegSDIIn4VPIDB, kRegSDIIn5VPIDB, kRegSDIIn6VPIDB, kRegSDIIn7VPIDB, kRegSDIIn8VPIDB}, {}, {}};
constexpr VRDRegisterTable SDIInput3GStatus{{kRegSDIInput3GStatus, kRegSDIInput3GStatus, kRegSDIInput3GStatus2, kRegSDIInput3GStatus2, kRegSDI5678Input3GStatus, kRegSDI5678Input3GStatus, kRegSDI5678Input3GStatus, kRegSDI5678Input3GStatus}, {}, {}};
constexpr VRDRegisterTable CSCoefficients1_2{{kRegCSCoefficients1_2, kRegCS2Coefficients1_2, kRegCS3Coefficients1_2, kRegCS4Coefficients1_2, kRegCS5Coefficients1_2, kRegCS6Coefficients1_2, kRegCS7Coefficients1_2, kRegCS8Coefficients1_2}, {}, {}};
constexpr VRDRegisterTable CSCoefficients3_4{{kRegCSCoefficients3_4, kRegCS2Coefficients3_4, kRegCS3Coefficients3_4, kRegCS4Coefficients3_4, kRegCS5Coefficients3_4, kRegCS6Coefficients3_4, kRegCS7Coefficients3_4, kRegCS8Coefficients3_4}, {}, {}};
constexpr VRDRegisterTable CSCMode{{5120, 5184, 5248, 5312, 5376, 5440, 5504, 5568}, {}, {}};
constexpr VRDRegisterTable RP188InOutDBB{{RegRP188InOut1DBB, kRegRP188InOut2DBB, kRegRP188InOut3DBB, kRegRP188InOut4DBB, kRegRP188InOut5DBB, kRegRP188InOut6DBB, kRegRP188InOut7DBB, kRegRP188InOut8DBB}, {}, {}};
constexpr VRDRegisterTable RP188InOutBits0_31{{RegRP188InOut1Bits0_31, kRegRP188InOut2Bits0_31, kRegRP188InOut3Bits0_31, kRegRP188InOut4Bits0_31, kRegRP188InOut5Bits0_31, kRegRP188InOut6Bits0_31, kRegRP188InOut7Bits0_31, kRegRP188InOut8Bits0_31}, {}, {}};
constexpr VRDRegisterTable RP188InOutBits32_63{{RegRP188InOut1Bits32_63, kRegRP188InOut2Bits32_63, kRegRP188InOut3Bits32_63, kRegRP188InOut4Bits32_63, kRegRP188InOut5Bits32_63, kRegRP188InOut6Bits32_63, kRegRP188InOut7Bits32_63, kRegRP188InOut8Bits32_63}, {}, {}};
// One bit per channel: bits 28 and 29 of register 0, then bits 28, 29, 30,
// 31, 26 and 27 of register 267.
constexpr VRDRegisterTable GlobalChannelFlag =
    VRDRegBits(VRDRegisterTable{{RegGlobalControl, RegGlobalControl, kRegGlobalControl2, kRegGlobalControl2, kRegGlobalControl2, kRegGlobalControl2, kRegGlobalControl2, kRegGlobalControl2}, {}, {}}, {28, 29, 28, 29, 30, 31, 26, 27});
// Mixers 1-4 and RS-422 ports 1-2 (the rest repeat the last entry and are
// never reached: callers check the index first).
constexpr VRDRegisterTable VidProcControl{{RegVidProc1Control, kRegVidProc2Control, kRegVidProc3Control, kRegVidProc4Control, kRegVidProc4Control, kRegVidProc4Control, kRegVidProc4Control, kRegVidProc4Control}, {}, {}};
constexpr VRDRegisterTable RS422Control{{RegRS422Control, kRegRS4222Control, kRegRS4222Control, kRegRS4222Control, kRegRS4222Control, kRegRS4222Control, kRegRS4222Control, kRegRS4222Control}, {}, {}};

// Flags of each SDI input within its 3G status byte.
constexpr VRDRegisterTable SDIInput3GPresent = VRDRegBits(SDIInput3GStatus, {0, 8, 0, 8, 0, 8, 16, 24});
constexpr VRDRegisterTable SDIInput3GbPresent = VRDRegBits(SDIInput3GStatus, {1, 9, 1, 9, 1, 9, 17, 25});
constexpr VRDRegisterTable SDIInputStatusBit2 = VRDRegBits(SDIInput3GStatus, {2, 10, 2, 10, 2, 10, 18, 26});
constexpr VRDRegisterTable SDIInputVPIDAValid = VRDRegBits(SDIInput3GStatus, {4, 12, 4, 12, 4, 12, 20, 28});
constexpr VRDRegisterTable SDIInputVPIDBValid = VRDRegBits(SDIInput3GStatus, {5, 13, 5, 13, 5, 13, 21, 29});

// Register 267: quad-frame bit of each channel's group (channels 1-4, 5-8),
// the quad-quad bits, and one audio flag per audio system.
constexpr uint32_t kGlobalControl2 = kRegGlobalControl2;
constexpr VRDRegisterTable QuadFrame = VRDRegBits(VRDReg(kGlobalControl2), {3, 3, 3, 3, 12, 12, 12, 12});
constexpr VRDRegisterTable QuadQuadLow = VRDRegBits(VRDReg(kGlobalControl2), {20, 20, 20, 20, 22, 22, 22, 22});
constexpr VRDRegisterTable QuadQuadHigh = VRDRegBits(VRDReg(kGlobalControl2), {21, 21, 21, 21, 23, 23, 23, 23});
constexpr VRDRegisterTable GlobalControl2AudioFlag = VRDRegBits(VRDReg(kGlobalControl2), {4, 5, 6, 7, 8, 9, 10, 11});

// Extended control: register 166 for channel 2, 165 for every other channel.
constexpr VRDRegisterTable ChannelControlExtended{{kRegCh1ControlExtended, kRegCh2ControlExtended, kRegCh1ControlExtended, kRegCh1ControlExtended, kRegCh1ControlExtended, kRegCh1ControlExtended, kRegCh1ControlExtended, kRegCh1ControlExtended}, {}, {}};

// Audio systems 1-8.
constexpr VRDRegisterTable AudioControl{{RegAud1Control, kRegAud2Control, kRegAud3Control, kRegAud4Control, kRegAud5Control, kRegAud6Control, kRegAud7Control, kRegAud8Control}, {}, {}};
constexpr VRDRegisterTable AudioSourceSelect{{RegAud1SourceSelect, kRegAud2SourceSelect, kRegAud3SourceSelect, kRegAud4SourceSelect, kRegAud5SourceSelect, kRegAud6SourceSelect, kRegAud7SourceSelect, kRegAud8SourceSelect}, {}, {}};
constexpr VRDRegisterTable AudioOutputLastAddr{{RegAud1OutputLastAddr, kRegAud2OutputLastAddr, kRegAud3OutputLastAddr, kRegAud4OutputLastAddr, kRegAud5OutputLastAddr, kRegAud6OutputLastAddr, kRegAud7OutputLastAddr, kRegAud8OutputLastAddr}, {}, {}};
constexpr VRDRegisterTable AudioInputLastAddr{{RegAud1InputLastAddr, kRegAud2InputLastAddr, kRegAud3InputLastAddr, kRegAud4InputLastAddr, kRegAud5InputLastAddr, kRegAud6InputLastAddr, kRegAud7InputLastAddr, kRegAud8InputLastAddr}, {}, {}};
constexpr VRDRegisterTable AudioDelay{{kRegAud1Delay, kRegAud2Delay, 304, 305, 492, 493, 494, 495}, {}, {}};

// Input status words: SDI inputs 1-2 (and the reference), 3-4, 5-6, 7-8.
constexpr uint32_t kInputStatusRegs[4] = {RegInputStatus, kRegInputStatus2, kRegInput56Status, kRegInput78Status};

}  // namespace vrdreg

#endif
