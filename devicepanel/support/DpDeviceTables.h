// Per-device vocabulary of the configuration program: product names, which
// devices it supports and the diagram layout family, each a table keyed by
// device ID, and the device-dependent numbering of video inputs (the SDK's
// table).
#pragma once

#include <QString>
#include <cstdint>

#include "sdk/src/VRDVideoInputs.h"

// Input video types shared by panes, diagram and menus: the SDK's numbering
// of the connectors.
enum DpInputVideoType
{
    kDpInputNone = VRD_VIDEO_INPUT_NONE,
    kDpInputSdi1 = VRD_VIDEO_INPUT_SDI1,
    kDpInputSdi2 = VRD_VIDEO_INPUT_SDI2,
    kDpInputSdi3 = VRD_VIDEO_INPUT_SDI3,
    kDpInputSdi4 = VRD_VIDEO_INPUT_SDI4,
    kDpInputAnalog = VRD_VIDEO_INPUT_ANALOG,
    kDpInputHdmi = VRD_VIDEO_INPUT_HDMI,
    kDpInputCombined5 = VRD_VIDEO_INPUT_COMBINED5,
    kDpInputCombined6 = VRD_VIDEO_INPUT_COMBINED6,
    kDpInputCombined7 = VRD_VIDEO_INPUT_COMBINED7
};

QString DeviceIdNameFor(int32_t deviceId);
// The "--oem" option of the program: devices outside the supported list are
// shown only with it.
void SetOemOption(bool oem);
bool IsDeviceSupported(int32_t deviceId);
int DiagramLayoutForDevice(int32_t deviceId);
int getInputVideoTypeForIndex(int32_t deviceId, int index);
int GetIndexForInputVideoType(int32_t deviceId, int type);
