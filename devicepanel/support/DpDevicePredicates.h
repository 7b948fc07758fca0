// The per-device capability questions that only the configuration program
// asks: numbered device functions, keyer, colour correction, LTC on the
// reference input, keyer modes and opacity, the kind of HDMI hardware and the
// separately powered boxes. Pure functions of the device ID; an ID they do not
// list answers false (or 0).
#pragma once

#include "sdk/src/VRDDeviceFeatures.h"

#include <cstdint>

// Numbered device functions this program asks about (the SDK answers them).
enum DpDeviceFunction
{
    kFnFormatConverter = VRD_FUNCTION_FORMAT_CONVERTER,
    kFnQuadrantOutput5 = VRD_FUNCTION_QUADRANT_OUTPUT5,
    kFnSdiOutput5 = VRD_FUNCTION_SDI_OUTPUT5,
    kFnLutBanks8And9 = VRD_FUNCTION_LUT_BANKS_8_9,
    kFn4kQuarterOutput = VRD_FUNCTION_4K_QUARTER_OUTPUT
};

// The program keeps device IDs as the register's unsigned word; only the
// twenty models of its table have numbered functions.
bool DeviceCanDoFunction(uint32_t deviceId, int function);
bool DeviceCanDoKeyer(uint32_t deviceId);
bool DeviceCanDoColorCorrection(uint32_t deviceId);
bool DeviceCanDoLtcOnRefIn(uint32_t deviceId);
bool DeviceCanDoDskMode(uint32_t deviceId, int mode);
bool DeviceCanDoDskOpacity(uint32_t deviceId);
// 0 no HDMI, 1 output only, 2 input and output, 3 input and output with 3D.
int DeviceHdmiKind(uint32_t deviceId);
bool DeviceIsExternalBox(uint32_t deviceId);
// Devices whose four SDI inputs (and outputs) can bundle one quad-link signal.
bool DeviceHasFourInputBundles(uint32_t deviceId);
// Devices with an SMPTE 425 (two-sample interleave) quad output.
bool DeviceHasSmpte425Output(uint32_t deviceId);
