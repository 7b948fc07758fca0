// The capability flags of the current device that the diagram, its menus and
// the panes test: read once from the device-info record and the per-device
// predicates, so every caller answers the same for the same device.
#pragma once

#include "sdk/include/VRDDeviceInfo.h"

struct DpDeviceCaps
{
    int deviceId = 0;
    int converterCount = 0;   // format converters of the record
    bool converter = false;   // a secondary format is possible
    bool keyer = false;
    bool dualLinkRgb = false; // RGB over two SDI links
    bool videoPlusKey = false;
    bool lut = false;         // colour-correction LUTs
    bool quad = false;        // UHD/4K formats
    bool transportChoice = false;
    bool ltcOnReference = false;
    bool stereoOutput = false;
    bool stereoInput = false;
};

// Flags of a record (all false for a null record).
DpDeviceCaps DeviceCapsFor(const VRDDeviceInfo* info);
