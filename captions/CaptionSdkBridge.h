// What the caption library uses of the device SDK: its enumerations and
// frame-geometry helpers, and the pixel helpers it needs.
#pragma once

#include "sdk/include/VRDEnums.h"
#include "sdk/src/VRDVideoFormats.h"

#include <cstdint>

namespace captions_sdk_pending
{
void YCbCr8ToRGB8Pixel(const uint8_t* in, uint8_t* out);
bool Convert10BitWordsTo8BitYCbCr(const uint32_t* words, uint8_t* bytes, uint32_t pixels);
bool Convert8BitYCbCrTo10BitWords(const uint8_t* bytes, uint32_t* words, uint32_t pixels);
}  // namespace captions_sdk_pending

using namespace captions_sdk_pending;
