// What the caption library uses of the device SDK: its enumerations, the
// frame-geometry helpers and the pixel conversion helpers.
#pragma once

#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDPixelRecords.h"
#include "sdk/src/VRDPixelConversion.h"
#include "sdk/src/VRDVideoFormats.h"
