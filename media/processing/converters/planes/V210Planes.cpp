// The scalar 'v210' <-> planes rows and the choice of kernel set.
#include "media/processing/converters/planes/V210Planes.h"

#include <cstring>

namespace zavconv {

namespace {

uint32_t word(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Stream order of a group's twelve samples: Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3
// Cb2 Y4 Cr2 Y5, three to a word from the low bits up.
void toPlanesReference(const uint8_t* src, int width, uint16_t* y, uint16_t* cb, uint16_t* cr)
{
    const int pairs = (width + 1) / 2;
    for (int k = 0; k < pairs; ++k) {
        const int g = k / 3, p = k % 3;
        int v[4];
        for (int i = 0; i < 4; ++i) {
            const int s = 4 * p + i;
            v[i] = int(word(src + 16 * g + 4 * (s / 3)) >> (10 * (s % 3)) & 0x3FF);
        }
        cb[k] = uint16_t(v[0]);
        y[2 * k] = uint16_t(v[1]);
        cr[k] = uint16_t(v[2]);
        if (2 * k + 1 < width)
            y[2 * k + 1] = uint16_t(v[3]);
    }
}

template <typename Sample, int Scale>
void fromPlanesReference(const Sample* y, const Sample* cb, const Sample* cr, int width, uint8_t* dst)
{
    const int samples = 2 * width, words = (samples + 2) / 3;
    for (int w = 0; w < words; ++w) {
        uint32_t bits = 0;
        for (int f = 0; f < 3; ++f) {
            const int s = 3 * w + f;
            if (s >= samples)
                break;
            const int pair = s / 4;
            const int v = Scale * (s % 4 == 0 ? cb[pair] : s % 4 == 2 ? cr[pair] : y[2 * pair + (s % 4) / 2]);
            bits |= uint32_t(v & 0x3FF) << (10 * f);
        }
        std::memcpy(dst + 4 * w, &bits, 4);
    }
}

void narrowTo8Reference(const uint16_t* src, int count, int row, uint8_t* dst)
{
    const int even = row & 1 ? 3 : 1, odd = row & 1 ? 0 : 2;
    for (int i = 0; i < count; ++i) {
        const int t = (src[i] + (i & 1 ? odd : even)) >> 2;
        dst[i] = uint8_t(t - (t >> 8));
    }
}

}  // namespace

const V210PlaneKernels& V210PlanesReference()
{
    static const V210PlaneKernels k{&toPlanesReference, &fromPlanesReference<uint16_t, 1>, &narrowTo8Reference,
                                    &fromPlanesReference<uint8_t, 4>};
    return k;
}

const V210PlaneKernels& V210Planes()
{
    static const V210PlaneKernels& chosen = V210PlanesAvx2() ? *V210PlanesAvx2() : V210PlanesReference();
    return chosen;
}

}  // namespace zavconv
