// Time-code formats of the RP-188 words: the nominal rate and whether frames
// are dropped.
#ifndef VRDTIMECODEFORMAT_H
#define VRDTIMECODEFORMAT_H

#include <cstdint>

enum VRDTimecodeFormat : int32_t {
    VRD_TCFORMAT_UNKNOWN = 0,
    VRD_TCFORMAT_24FPS = 1,
    VRD_TCFORMAT_25FPS = 2,
    VRD_TCFORMAT_30FPS = 3,
    VRD_TCFORMAT_30FPS_DF = 4,
    VRD_TCFORMAT_48FPS = 5,
    VRD_TCFORMAT_50FPS = 6,
    VRD_TCFORMAT_60FPS = 7,
    VRD_TCFORMAT_60FPS_DF = 8
};

#endif
