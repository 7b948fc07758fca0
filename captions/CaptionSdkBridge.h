// What the caption library uses of the device SDK's enumerations and pixel
// helpers, gathered in one place.
#pragma once

#include <cstdint>
#include <string>

namespace captions_sdk_pending
{
enum VRDFrameBufferFormat : int32_t
{
    VRD_FBF_10BIT_YCBCR = 0,
    VRD_FBF_8BIT_YCBCR = 1,
    VRD_FBF_ARGB = 2,
    VRD_FBF_RGBA = 3,
    VRD_FBF_10BIT_RGB = 4,
    VRD_FBF_8BIT_YCBCR_YUY2 = 5,
    VRD_FBF_ABGR = 6
};

enum VRDFrameGeometry : int32_t
{
    VRD_FG_1920x1080 = 0,
    VRD_FG_1280x720 = 1,
    VRD_FG_720x486 = 2,
    VRD_FG_720x576 = 3,
    VRD_FG_720x508 = 6,
    VRD_FG_2048x1556 = 11,
    VRD_FG_720x514 = 14,
    VRD_FG_4x1920x1080 = 16
};

typedef int32_t VRDVideoFormat;
const VRDVideoFormat VRD_FORMAT_525_5994 = 32;

uint32_t CalcRowBytesForFormat(int32_t format, uint32_t width);
uint32_t GetVideoFormatWidth(int32_t videoFormat);
uint32_t GetFrameGeometryHeight(int32_t geometry);
std::string FrameBufferFormatToString(int32_t format, bool longName);
void YCbCr8ToRGB8Pixel(const uint8_t* in, uint8_t* out);
bool Convert10BitWordsTo8BitYCbCr(const uint32_t* words, uint8_t* bytes, uint32_t pixels);
bool Convert8BitYCbCrTo10BitWords(const uint8_t* bytes, uint32_t* words, uint32_t pixels);
}  // namespace captions_sdk_pending

using namespace captions_sdk_pending;
