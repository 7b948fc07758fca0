// The rescan's question to the firmware side: is the design on a device the
// same as its bitfile on disk? The answer is 0 (same), 1 (the device's design
// is newer), -1 (the file is newer) or 999 (the check failed, `error` says why).
#pragma once

#include <QString>

#include "sdk/include/VRDDeviceInfo.h"

constexpr int kFirmwareCheckFailed = 999;

int CompareDeviceFirmwareWithDisk(const VRDDeviceInfo& info, QString& error);

// Whether a comparison result offers the user an update: only a newer file
// is an update; a device whose design is newer than the file is left alone.
inline bool FirmwareUpdateOffered(int compareResult) { return compareResult == -1; }
