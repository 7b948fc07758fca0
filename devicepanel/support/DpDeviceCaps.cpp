// Device capability flags. The SDK's record names its flags only by position,
// so the flags that have a predicate come from it; the link-pairing flags
// (dual-link RGB, video plus key, SDI transport choice) follow from the
// device having at least two SDI inputs and outputs to pair, and the stereo
// flags from a 3G-capable pair.
#include "devicepanel/support/DpDeviceCaps.h"

#include "devicepanel/support/DpDevicePredicates.h"
#include "sdk/src/VRDDeviceFeatures.h"

DpDeviceCaps DeviceCapsFor(const VRDDeviceInfo* info)
{
    DpDeviceCaps c;
    if (!info)
        return c;
    const uint32_t id = uint32_t(info->deviceID);
    c.deviceId = int(info->deviceID);
    c.converterCount = info->numUpDownConverters;
    c.converter = DeviceCanDoFunction(id, kFnFormatConverter) || info->numUpDownConverters > 0;
    c.keyer = DeviceCanDoKeyer(id);
    c.lut = DeviceCanDoColorCorrection(id);
    c.quad = info->quadFormats || DeviceCanDoQuadFormats(info->deviceID);
    c.ltcOnReference = DeviceCanDoLtcOnRefIn(id);
    const bool linkPairs = info->numVideoInputs >= 2 && info->numVideoOutputs >= 2;
    c.dualLinkRgb = linkPairs;
    c.videoPlusKey = linkPairs && c.keyer;
    c.transportChoice = linkPairs;
    const bool threeG = linkPairs && DeviceHas3GInputStatus(info->deviceID, 0);
    c.stereoOutput = threeG;
    c.stereoInput = threeG;
    return c;
}
