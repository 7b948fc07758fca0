// The generic 8-bit 4:2:2 to 4:4:4 decode: the '2vuy' decoders' method
// with the caller's tables, sample reader and pixel writer.
#include "media/processing/converters/PixelConverters.h"

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

// Decodes a row pair by pair, holding one pair read ahead because the odd pixel takes the mean of
// its own and the next pair's chroma. Each pixel sums three four-float table entries, is clamped
// and rounded to integers, and goes to the pack callback.
extern "C" void SSE_422_8_To_444_T(void* dst, const void* src, int width, SSE_TableCallback tables,
                                   SSE_UnpackCallback unpack, SSE_PackCallback pack, int srcStep, int dstStep) {
    const float *yT = nullptr, *cbT = nullptr, *crT = nullptr;
    tables(&yT, &cbT, &crT);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    // An odd last pixel is not written: width 5 gives 2 pairs.
    const int pairs = width / 2;
    if (pairs <= 0) return;
    int y0, cb, y1, cr;
    unpack(s, &y0, &cb, &y1, &cr);
    for (int k = 0; k < pairs; ++k) {
        int ny0 = y0, ncb = cb, ny1 = y1, ncr = cr;
        // The last pair stays its own neighbour, so nothing past the row is read.
        if (k + 1 < pairs) unpack(s + static_cast<ptrdiff_t>(k + 1) * srcStep, &ny0, &ncb, &ny1, &ncr);
        const int px[2][3] = {{y0, cb, cr}, {y1, (cb + ncb) >> 1, (cr + ncr) >> 1}};
        for (int p = 0; p < 2; ++p) {
            int32_t lanes[4];
            for (int i = 0; i < 4; ++i) {
                float v = yT[4 * px[p][0] + i] + cbT[4 * px[p][1] + i] + crT[4 * px[p][2] + i];
                v = v < 255.0f ? v : 255.0f;
                // Lane 0 is alpha and ignores the table sum.
                v = i == 0 ? 255.0f : (v > 0.0f ? v : 0.0f);
                lanes[i] = _mm_cvtss_si32(_mm_set_ss(v));
            }
            pack(lanes, d + static_cast<ptrdiff_t>(2 * k + p) * dstStep);
        }
        y0 = ny0, cb = ncb, y1 = ny1, cr = ncr;
    }
}
