/*
 * Converts pixels with integer arithmetic: YCbCr to RGB in 16.16 fixed point, and component
 * streams between packed 10-bit words and single bytes.
 */
#include "captions/CaptionSdkBridge.h"

namespace captions_sdk_pending
{
namespace
{
// Divides by 65536, rounding halves away from zero: 98304 (1.5) gives 2 and -98304 gives -2.
int RoundDiv(long long x)
{
    return x >= 0 ? int((x + 32768) >> 16) : -int((32768 - x) >> 16);
}
// Restores the offset of 16 removed from luma, then clamps: 239 becomes 255, and anything below
// -16 becomes 0.
uint8_t VideoRange8(int v)
{
    return v >= 240 ? 255 : v < -16 ? 0 : uint8_t(v + 16);
}
}  // namespace

void YCbCr8ToRGB8Pixel(const uint8_t* in, uint8_t* out)
{
    const int cr = in[1] - 128, y = in[2] - 16, cb = in[3] - 128;
    const long long t = 65344LL * y;
    out[2] = VideoRange8(RoundDiv(t + 89567LL * cr));
    out[0] = VideoRange8(RoundDiv(t + 113204LL * cb));
    out[1] = VideoRange8(RoundDiv(t - 21985LL * cb - 45623LL * cr));
    out[3] = in[0];
}

bool Convert10BitWordsTo8BitYCbCr(const uint32_t* words, uint8_t* bytes, uint32_t n)
{
    if (!words || !bytes || n == 0)
        return false;
    // Rounds 2n/3 up. Whole triples are written, so n = 2 needs room for 6 bytes, not 4.
    const uint32_t count = (2 * n - 1) / 3 + 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        bytes[3 * i] = uint8_t((words[i] & 0x3FF) >> 2);
        bytes[3 * i + 1] = uint8_t(((words[i] >> 10) & 0x3FF) >> 2);
        bytes[3 * i + 2] = uint8_t(((words[i] >> 20) & 0x3FF) >> 2);
    }
    return true;
}

bool Convert8BitYCbCrTo10BitWords(const uint8_t* bytes, uint32_t* words, uint32_t n)
{
    if (!bytes || !words || n == 0)
        return false;
    const uint32_t components = 2 * n;
    for (uint32_t i = 0; i < components; i += 3)
    {
        uint32_t w = 0;
        // Slots past the last component stay zero.
        for (uint32_t k = 0; k < 3 && i + k < components; ++k)
            w |= uint32_t(bytes[i + k]) << (2 + 10 * k);
        words[i / 3] = w;
    }
    return true;
}
}  // namespace captions_sdk_pending
