// The per-format chains of the SDK's line converters.
#include "devicepanel/patterns/PackComponentLine.h"

#include "base/common/ZAVVideoBufferUtils.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDPixelRecords.h"
#include "sdk/src/VRDPixelConversion.h"

// Packs one line of 10-bit components by running one to two converters, chosen by the format. The
// first writes to the destination, and where a second is needed it rearranges that result in
// place. The destination must therefore have room for the wider intermediate pixels, even when the
// finished line is shorter.
bool PackComponentLine(const uint16_t* line, void* destination, uint32_t n, int32_t format, bool fullRange,
                       bool alphaFromLuma)
{
    const bool sd = n < 1280;
    // The converters take the opposite flag: true asks for SMPTE levels.
    const bool video = !fullRange;
    // Four typed views of the same buffer, so a later step sees what an earlier one wrote through
    // another pointer.
    auto* out = static_cast<uint8_t*>(destination);
    auto* rgb8 = static_cast<VRDRGB8Pixel*>(destination);
    auto* rgb16 = static_cast<VRDRGB16Pixel*>(destination);
    auto* words = static_cast<uint32_t*>(destination);
    switch (format) {
    case VRD_FBF_10BIT_YCBCR: Pack16BitYCbCrTo10BitWords(line, words, n); return true;
    case VRD_FBF_8BIT_YCBCR: Convert10BitTo8BitComponents(line, out, n); return true;
    case VRD_FBF_ARGB: ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, video, alphaFromLuma); return true;
    case VRD_FBF_RGBA:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, video, alphaFromLuma);
        // Reorders the bytes just written, so it must follow the conversion.
        ConvertRGBAToABGR(out, int32_t(n));
        return true;
    case VRD_FBF_10BIT_RGB:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, video);
        PackRGBA16ToRGB10(static_cast<uint16_t*>(destination), int32_t(n));
        return true;
    case VRD_FBF_8BIT_YCBCR_YUY2:
        Convert10BitTo8BitComponents(line, out, n);
        SwapYUYVAndUYVY(out, n);
        return true;
    case VRD_FBF_ABGR:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, video, alphaFromLuma);
        ConvertRGBAToBGRA(out, int32_t(n));
        return true;
    case VRD_FBF_10BIT_DPX:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, video);
        PackRGB10ToDPX(rgb16, n, true);
        return true;
    case VRD_FBF_10BIT_YCBCR_DPX:
        Pack16BitYCbCrTo10BitWords(line, words, n);
        // Counts 32-bit words, rounded up to whole groups of four words per 12 samples: width 1920
        // gives (3839 / 12 + 1) * 4 = 1280. The width must be at least 1, because 2 * n - 1 is
        // unsigned.
        PackYCbCr10WordsToDPX(words, ((2 * n - 1) / 12 + 1) * 4);
        return true;
    case VRD_FBF_24BIT_RGB:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, video, alphaFromLuma);
        ConvertRGBA8ToBGR24(out, out, n);
        return true;
    case VRD_FBF_24BIT_BGR:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, video, alphaFromLuma);
        ConvertRGBA8ToRGB24(out, out, n);
        return true;
    case VRD_FBF_10BIT_DPX_LITTLEENDIAN:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, video);
        // The last argument is the only difference from the big-endian DPX case.
        PackRGB10ToDPX(rgb16, n, false);
        return true;
    case VRD_FBF_48BIT_RGB:
        ConvertLineYCbCr10ToRGB16(line, rgb16, n, sd, video);
        RGBAlpha16ToRGB48(rgb16, static_cast<uint16_t*>(destination), n);
        return true;
    case VRD_FBF_10BIT_RGB_PACKED:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, video);
        PackRGB10ToSplitLow(rgb16, n);
        return true;
    // Nothing has been written by this point, as the lines above the switch just cast pointers.
    default: return false;
    }
}
