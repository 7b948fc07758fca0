// Per-channel register tables of the card: for each channel (or audio system,
// input, mixer, port) the register that holds its copy of a function, and,
// for the few tables that need it, the field of that channel within the
// register. The numbers are the card's register map.
#ifndef VRDREGISTERTABLES_H
#define VRDREGISTERTABLES_H

#include <cstdint>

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

constexpr VRDRegisterTable GlobalControl{{0, 377, 378, 379, 380, 381, 382, 383}, {}, {}};
constexpr VRDRegisterTable ChannelControl{{1, 5, 257, 260, 384, 388, 392, 396}, {}, {}};
constexpr VRDRegisterTable PCIAccessFrame{{2, 6, 289, 290, 387, 391, 395, 399}, {}, {}};
constexpr VRDRegisterTable OutputFrame{{3, 7, 258, 261, 385, 389, 393, 397}, {}, {}};
constexpr VRDRegisterTable InputFrame{{4, 8, 259, 262, 386, 390, 394, 398}, {}, {}};
constexpr VRDRegisterTable OutputTimingControl{{14, 478, 479, 480, 481, 482, 483, 484}, {}, {}};
constexpr VRDRegisterTable ChannelFrameSize{{498, 499, 500, 501, 502, 503, 504, 505}, {}, {}};
constexpr VRDRegisterTable SDIOutControl{{129, 130, 169, 170, 337, 475, 476, 477}, {}, {}};
constexpr VRDRegisterTable SDIOutVPIDA{{234, 236, 271, 276, 338, 414, 423, 432}, {}, {}};
constexpr VRDRegisterTable SDIOutVPIDB{{235, 237, 272, 277, 339, 415, 424, 433}, {}, {}};
constexpr VRDRegisterTable SDIInVPIDA{{188, 238, 306, 308, 410, 412, 421, 430}, {}, {}};
constexpr VRDRegisterTable SDIInVPIDB{{189, 239, 307, 309, 411, 413, 422, 431}, {}, {}};
constexpr VRDRegisterTable SDIInput3GStatus{{232, 232, 287, 287, 457, 457, 457, 457}, {}, {}};
constexpr VRDRegisterTable CSCoefficients1_2{{142, 147, 291, 296, 347, 460, 465, 470}, {}, {}};
constexpr VRDRegisterTable CSCoefficients3_4{{143, 148, 292, 297, 348, 461, 466, 471}, {}, {}};
constexpr VRDRegisterTable CSCMode{{5120, 5184, 5248, 5312, 5376, 5440, 5504, 5568}, {}, {}};
constexpr VRDRegisterTable RP188InOutDBB{{29, 64, 268, 273, 342, 418, 427, 436}, {}, {}};
constexpr VRDRegisterTable RP188InOutBits0_31{{30, 65, 269, 274, 340, 416, 425, 434}, {}, {}};
constexpr VRDRegisterTable RP188InOutBits32_63{{31, 66, 270, 275, 341, 417, 426, 435}, {}, {}};
// One bit per channel: bits 28 and 29 of register 0, then bits 28, 29, 30,
// 31, 26 and 27 of register 267.
constexpr VRDRegisterTable GlobalChannelFlag =
    VRDRegBits(VRDRegisterTable{{0, 0, 267, 267, 267, 267, 267, 267}, {}, {}}, {28, 29, 28, 29, 30, 31, 26, 27});
// Mixers 1-4 and RS-422 ports 1-2 (the rest repeat the last entry and are
// never reached: callers check the index first).
constexpr VRDRegisterTable VidProcControl{{9, 247, 485, 488, 488, 488, 488, 488}, {}, {}};
constexpr VRDRegisterTable RS422Control{{72, 246, 246, 246, 246, 246, 246, 246}, {}, {}};

// Flags of each SDI input within its 3G status byte.
constexpr VRDRegisterTable SDIInput3GPresent = VRDRegBits(SDIInput3GStatus, {0, 8, 0, 8, 0, 8, 16, 24});
constexpr VRDRegisterTable SDIInput3GbPresent = VRDRegBits(SDIInput3GStatus, {1, 9, 1, 9, 1, 9, 17, 25});
constexpr VRDRegisterTable SDIInputStatusBit2 = VRDRegBits(SDIInput3GStatus, {2, 10, 2, 10, 2, 10, 18, 26});
constexpr VRDRegisterTable SDIInputVPIDAValid = VRDRegBits(SDIInput3GStatus, {4, 12, 4, 12, 4, 12, 20, 28});
constexpr VRDRegisterTable SDIInputVPIDBValid = VRDRegBits(SDIInput3GStatus, {5, 13, 5, 13, 5, 13, 21, 29});

// Register 267: quad-frame bit of each channel's group (channels 1-4, 5-8),
// the quad-quad bits, and one audio flag per audio system.
constexpr uint32_t kGlobalControl2 = 267;
constexpr VRDRegisterTable QuadFrame = VRDRegBits(VRDReg(kGlobalControl2), {3, 3, 3, 3, 12, 12, 12, 12});
constexpr VRDRegisterTable QuadQuadLow = VRDRegBits(VRDReg(kGlobalControl2), {20, 20, 20, 20, 22, 22, 22, 22});
constexpr VRDRegisterTable QuadQuadHigh = VRDRegBits(VRDReg(kGlobalControl2), {21, 21, 21, 21, 23, 23, 23, 23});
constexpr VRDRegisterTable GlobalControl2AudioFlag = VRDRegBits(VRDReg(kGlobalControl2), {4, 5, 6, 7, 8, 9, 10, 11});

// Extended control: register 166 for channel 2, 165 for every other channel.
constexpr VRDRegisterTable ChannelControlExtended{{165, 166, 165, 165, 165, 165, 165, 165}, {}, {}};

// Audio systems 1-8.
constexpr VRDRegisterTable AudioControl{{24, 240, 278, 279, 440, 444, 448, 452}, {}, {}};
constexpr VRDRegisterTable AudioSourceSelect{{25, 241, 280, 281, 441, 445, 449, 453}, {}, {}};
constexpr VRDRegisterTable AudioOutputLastAddr{{26, 242, 283, 285, 442, 446, 450, 454}, {}, {}};
constexpr VRDRegisterTable AudioInputLastAddr{{27, 243, 284, 286, 443, 447, 451, 455}, {}, {}};
constexpr VRDRegisterTable AudioDelay{{19, 87, 304, 305, 492, 493, 494, 495}, {}, {}};

// Input status words: SDI inputs 1-2 (and the reference), 3-4, 5-6, 7-8.
constexpr uint32_t kInputStatusRegs[4] = {22, 288, 458, 459};

}  // namespace vrdreg

#endif
