// Device interrupt types. The driver uses the same numbers; they index the
// driver interface's per-type event handles and counts.
#ifndef VRDINTERRUPTS_H
#define VRDINTERRUPTS_H

#include <cstdint>
#include <map>
#include <string>

enum VRDInterruptEnum : int32_t {
    eOutput1 = 0,
    eInterruptMask = 1,
    eInput1 = 2,
    eInput2 = 3,
    eAudio = 4,
    eAudioInWrap = 5,
    eAudioOutWrap = 6,
    eDMA1 = 7,
    eDMA2 = 8,
    eDMA3 = 9,
    eDMA4 = 10,
    eChangeEvent = 11,
    eGetIntCount = 12,
    eWrapRate = 13,
    eUart1Tx = 14,
    eUart1Rx = 15,
    eAuxVerticalInterrupt = 16,
    ePushButtonChange = 17,
    eLowPower = 18,
    eDisplayFIFO = 19,
    eSATAChange = 20,
    eTemp1High = 21,
    eTemp2High = 22,
    ePowerButtonChange = 23,
    eInput3 = 24,
    eInput4 = 25,
    eUart2Tx = 26,
    eUart2Rx = 27,
    eHDMIRxV2HotplugDetect = 28,
    eInput5 = 29,
    eInput6 = 30,
    eInput7 = 31,
    eInput8 = 32,
    eInterruptMask2 = 33,
    eOutput2 = 34,
    eOutput3 = 35,
    eOutput4 = 36,
    eOutput5 = 37,
    eOutput6 = 38,
    eOutput7 = 39,
    eOutput8 = 40,
    eNumInterruptTypes = 41
};

// Each type's enumerator name ("eOutput1"), built at program start.
extern const std::map<VRDInterruptEnum, std::string> gVRDInterruptNames;

#endif
