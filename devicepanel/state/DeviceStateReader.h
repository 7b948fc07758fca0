// Builds the device-state snapshot from the settings model and a few direct
// card queries, with the fallbacks for a device that is not ready or has no
// card, and reports whether a compared field changed.
#pragma once

#include "devicepanel/settings/DeviceSettings.h"
#include "devicepanel/state/DeviceState.h"
#include "devicepanel/state/DeviceStateCodes.h"
#include "sdk/include/VRDDeviceInfo.h"

// Traits of a device as the state codes need them, from its record.
DeviceStateTraits DeviceStateTraitsFor(const VRDDeviceInfo& info);

// Builds a new snapshot, compares it with `current`, copies it into
// `current` and answers whether a compared field differed. In simulation
// mode the device counts as ready without its register.
bool ReadDeviceState(DeviceSettings& settings, const VRDDeviceInfo& info, bool simulation, DeviceState& current);
