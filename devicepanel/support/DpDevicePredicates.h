// The per-device capability questions that only the configuration program
// asks: numbered device functions, keyer, colour correction, LTC on the
// reference input, keyer modes and opacity, the kind of HDMI hardware and the
// separately powered boxes. Pure functions of the device ID; an ID they do not
// list answers false (or 0).
#pragma once

#include <cstdint>

// Numbered device functions this program asks about.
enum DpDeviceFunction
{
    kFnFormatConverter = 36,  // a hardware format converter (a secondary format)
    kFnQuadrantOutput5 = 59,  // a fifth output that shows a quadrant of a quad format
    kFnSdiOutput5 = 60,       // the "SDI Output 5" setting
    kFnLutBanks8And9 = 62,    // with 60: the user LUT's banks 8 and 9
    kFn4kQuarterOutput = 64   // 4K quarter and 4K half-rate output selections
};

bool DeviceCanDoFunction(uint32_t deviceId, int function);
bool DeviceCanDoKeyer(uint32_t deviceId);
bool DeviceCanDoColorCorrection(uint32_t deviceId);
bool DeviceCanDoLtcOnRefIn(uint32_t deviceId);
bool DeviceCanDoDskMode(uint32_t deviceId, int mode);
bool DeviceCanDoDskOpacity(uint32_t deviceId);
// 0 no HDMI, 1 output only, 2 input and output, 3 input and output with 3D.
int DeviceHdmiKind(uint32_t deviceId);
bool DeviceIsExternalBox(uint32_t deviceId);
