// Per-device vocabulary of the configuration program: product names, which
// devices it supports, the diagram layout family and the device-dependent
// numbering of video inputs, each a table keyed by device ID.
#pragma once

#include <QString>
#include <cstdint>

// Input video types shared by panes, diagram and menus.
enum DpInputVideoType
{
    kDpInputNone = 0,
    kDpInputSdi1 = 100,
    kDpInputSdi2 = 101,
    kDpInputSdi3 = 102,
    kDpInputSdi4 = 103,
    kDpInputAnalog = 200,
    kDpInputHdmi = 300,
    kDpInputCombined5 = 400,
    kDpInputCombined6 = 500,
    kDpInputCombined7 = 600
};

QString DeviceIdNameFor(int32_t deviceId);
// The "--oem" option of the program: devices outside the supported list are
// shown only with it.
void SetOemOption(bool oem);
bool IsDeviceSupported(int32_t deviceId);
int DiagramLayoutForDevice(int32_t deviceId);
int getInputVideoTypeForIndex(int32_t deviceId, int index);
int GetIndexForInputVideoType(int32_t deviceId, int type);
