// The scalar reference of the preview's row steps, written as the vector
// instructions compute (16-bit high multiplies with rounding, saturating
// adds, unsigned saturation to bytes), so that the AVX2 set can match it bit
// for bit; and the choice of the set.
#include "media/processing/image/PreviewKernels.h"

#include "media/processing/image/PreviewKernelsMath.h"

#include <cstddef>

namespace previewkernels {

namespace {

using namespace previewmath;

// A decoded sample of row a, or of the blend of rows a and b.
inline int16_t Mix(int16_t a, const int16_t* b, int16_t weight)
{
    return b ? BlendOne(a, *b, weight) : a;
}

// The reference reads its rows in order and leaves the prefetching to the
// processor (`ahead` is not used).
void Split422(const uint8_t* a, const uint8_t* b, int16_t weight, int pairs, bool lumaFirst, int16_t* y, int16_t* cb,
              int16_t* cr, ptrdiff_t)
{
    const int y0 = lumaFirst ? 0 : 1, c0 = lumaFirst ? 1 : 0;
    for (int i = 0; i < 4 * pairs; i += 4) {
        int16_t s[4], t[4];
        for (int k = 0; k < 4; ++k) {
            s[k] = Sample(a[i + k]);
            t[k] = b ? Sample(b[i + k]) : 0;
        }
        const int16_t* u = b ? t : nullptr;
        y[i / 2] = Mix(s[y0], u ? u + y0 : nullptr, weight);
        y[i / 2 + 1] = Mix(s[y0 + 2], u ? u + y0 + 2 : nullptr, weight);
        cb[i / 4] = Mix(s[c0], u ? u + c0 : nullptr, weight);
        cr[i / 4] = Mix(s[c0 + 2], u ? u + c0 + 2 : nullptr, weight);
    }
}

// The twelve samples of a 'v210' group in plane order: Y0-Y5, Cb0-Cb2,
// Cr0-Cr2, each as (word, field).
constexpr int kV210Word[12] = {0, 1, 1, 2, 3, 3, 0, 1, 2, 0, 2, 3};
constexpr int kV210Field[12] = {1, 0, 2, 1, 0, 2, 0, 1, 2, 2, 0, 1};

void V210Group(const uint8_t* g, int16_t out[12])
{
    for (int k = 0; k < 12; ++k) {
        const uint8_t* w = g + 4 * kV210Word[k];
        const uint32_t word = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
        out[k] = Narrow(uint16_t((word >> (10 * kV210Field[k])) & 0x3FF));
    }
}

void SplitV210(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int16_t* y, int16_t* cb, int16_t* cr,
               ptrdiff_t)
{
    const int groups = (width + 5) / 6;
    for (int g = 0; g < groups; ++g) {
        int16_t s[12], t[12];
        V210Group(a + 16 * g, s);
        if (b)
            V210Group(b + 16 * g, t);
        for (int k = 0; k < 12; ++k) {
            const int16_t v = Mix(s[k], b ? t + k : nullptr, weight);
            if (k < 6)
                y[6 * g + k] = v;
            else if (k < 9)
                cb[3 * g + k - 6] = v;
            else
                cr[3 * g + k - 9] = v;
        }
    }
}

// The split rows with each pair's luma halved: through the full planes, so
// that the arithmetic is that of split then halve.
void Split422Halved(const uint8_t* a, const uint8_t* b, int16_t weight, int pairs, bool lumaFirst, int16_t* y,
                    int16_t* cb, int16_t* cr, ptrdiff_t)
{
    for (int i = 0; i < pairs; ++i) {
        int16_t full[2];
        Split422(a + 4 * i, b ? b + 4 * i : nullptr, weight, 1, lumaFirst, full, cb + i, cr + i, 0);
        y[i] = HalveOne(full[0], full[1]);
    }
}

void SplitV210Halved(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int16_t* y, int16_t* cb,
                     int16_t* cr, ptrdiff_t)
{
    const int groups = (width + 5) / 6;
    for (int g = 0; g < groups; ++g) {
        int16_t full[6];
        SplitV210(a + 16 * g, b ? b + 16 * g : nullptr, weight, 6, full, cb + 3 * g, cr + 3 * g, 0);
        for (int k = 0; k < 3; ++k)
            y[3 * g + k] = HalveOne(full[2 * k], full[2 * k + 1]);
    }
}

void SplitRgb(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int bytesPerPixel, const int pos[3],
              int16_t* r, int16_t* g, int16_t* bl, ptrdiff_t)
{
    int16_t* planes[3] = {r, g, bl};
    for (int i = 0; i < width; ++i)
        for (int k = 0; k < 3; ++k) {
            const size_t at = size_t(i) * bytesPerPixel + pos[k];
            const int16_t other = b ? Sample(b[at]) : 0;
            planes[k][i] = Mix(Sample(a[at]), b ? &other : nullptr, weight);
        }
}

void Resample(const int16_t* in, const int32_t* index, const int16_t* weights, int count, int16_t* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = TapOne(in + index[i], weights + 2 * i);
}

void Halve(const int16_t* in, int count, int16_t* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = HalveOne(in[2 * i], in[2 * i + 1]);
}

void Quarter(const int16_t* in, int count, int16_t* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = HalveOne(in[4 * i + 1], in[4 * i + 2]);
}

void YccToBgra(const int16_t* y, const int16_t* cb, const int16_t* cr, int count, uint8_t* dst)
{
    for (int i = 0; i < count; ++i, dst += 4)
        YccPixel(y[i], cb[i], cr[i], dst);
}

void RgbToBgra(const int16_t* r, const int16_t* g, const int16_t* b, int count, uint8_t* dst)
{
    for (int i = 0; i < count; ++i, dst += 4)
        RgbPixel(r[i], g[i], b[i], dst);
}

}  // namespace

const PreviewKernels& PreviewKernelsReference()
{
    static const PreviewKernels k{Split422, SplitV210, Split422Halved, SplitV210Halved, SplitRgb,
                                  Resample, Halve,     Quarter,        YccToBgra,       RgbToBgra};
    return k;
}

const PreviewKernels& PreviewKernelsBest()
{
    static const PreviewKernels& best = PreviewKernelsAvx2() ? *PreviewKernelsAvx2() : PreviewKernelsReference();
    return best;
}

}  // namespace previewkernels
