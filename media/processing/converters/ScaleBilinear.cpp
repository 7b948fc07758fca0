// Bilinear resize of four-channel 8-bit pictures, one destination row per
// call (run over a frame by SSE_Frame_Scale); the four bytes of a pixel are
// treated alike, so any channel order passes through.
#include "media/processing/converters/PixelConverters.h"

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

extern "C" void SSE_Scale_BGRA_to_BGRA_Bilinear(void* dst, int y, int dstWidth, int dstHeight, const void* src,
                                                int srcRowBytes, int srcWidth, int srcHeight) {
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const float sy = static_cast<float>(srcHeight) / static_cast<float>(dstHeight) * static_cast<float>(y);
    int y0 = static_cast<int>(sy);
    if (y0 >= srcHeight) y0 = srcHeight - 1;  // float rounding at the last row
    const int y1 = y0 + 1 >= srcHeight ? srcHeight - 1 : y0 + 1;
    const float fy = sy - static_cast<float>(y0);
    const uint8_t* r0 = s + static_cast<ptrdiff_t>(y0) * srcRowBytes;
    const uint8_t* r1 = s + static_cast<ptrdiff_t>(y1) * srcRowBytes;
    const float step = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
    float sx = 0.0f;
    for (int i = 0; i < dstWidth; ++i, sx += step) {
        int x0 = static_cast<int>(sx);
        if (x0 >= srcWidth) x0 = srcWidth - 1;
        const int x1 = x0 + 1 >= srcWidth ? x0 : x0 + 1;
        const float fx = sx - static_cast<float>(x0);
        for (int c = 0; c < 4; ++c) {
            const float p00 = r0[4 * x0 + c] / 255.0f, p01 = r0[4 * x1 + c] / 255.0f;
            const float p10 = r1[4 * x0 + c] / 255.0f, p11 = r1[4 * x1 + c] / 255.0f;
            const float v = (1.0f - fy) * ((1.0f - fx) * p00 + fx * p01) + fy * ((1.0f - fx) * p10 + fx * p11);
            d[4 * i + c] = static_cast<uint8_t>(_mm_cvtss_si32(_mm_set_ss(v * 255.0f)));
        }
    }
}
