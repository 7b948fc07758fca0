// Which format conversions a device can make: the converter's mode for a
// pair of video formats and whether a device can run that mode.
#pragma once

#include <cstdint>

constexpr int kNoConversionMode = 37;

// The conversion mode (0-36) from one video format to another, or
// kNoConversionMode when no converter mode makes that pair.
int GetConversionMode(int inputFormat, int outputFormat);
// A device with a hardware format converter runs every mode.
bool DeviceCanDoConversionMode(uint32_t deviceId, int mode);
