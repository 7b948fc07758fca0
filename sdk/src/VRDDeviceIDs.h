// Board model names and the set of models this SDK supports.
#ifndef VRDDEVICEIDS_H
#define VRDDEVICEIDS_H

#include "sdk/include/VRDEnums.h"

#include <set>
#include <string>

typedef std::set<VRDDeviceID> VRDDeviceIDSet;

// Long ("TOLVAN 3G") or short ("Tolvan3G") model name; "DEVICE NOT FOUND" /
// "(Not Found)" for -1, "Unknown" / "???" for anything unlisted.
std::string DeviceIDToString(VRDDeviceID deviceID, bool longForm);
// Assigns the short name into the caller's text.
void GetDeviceIDString(VRDDeviceID deviceID, std::string& text);
// The 17 supported models in ascending order of ID.
VRDDeviceIDSet GetSupportedDeviceIDs();

#endif
