// The row steps of PreviewScaler. Samples travel as 16-bit values with 7
// fraction bits (an 8-bit sample v is v << 7), so that blending and
// resampling keep their fractions until the one rounding into 'BGRA'.
// A scalar reference and an AVX2 set, chosen once by processor; the AVX2
// kernels give the reference's results bit for bit (the tests hold them to
// it over many widths).
#pragma once

#include <cstddef>
#include <cstdint>

namespace previewkernels {

// Weights of the horizontal taps: kTapOne is a whole sample (14 fraction
// bits); a row blend weight has 15 fraction bits.
constexpr int kTapShift = 14;
constexpr int kTapOne = 1 << kTapShift;
// The row blend weight of two rows taken half and half (a halving height).
constexpr int16_t kHalfWeight = 1 << 14;

// The split steps decode one source row into planes, or two rows blended
// (when `b` is not null): a + (b - a) x weight / 2^15 per sample, rounded as
// a 16-bit high multiply rounds, weight 0 to 32767. When `ahead` is not 0,
// the rows that many bytes after a and b (the ones decoded next) are asked
// for from memory as these are read: a captured or played frame is seldom
// in the cache, and the rows a preview reads lie apart, where the
// processor's own prefetching does not follow them.
struct PreviewKernels {
    // Rows of 8-bit 4:2:2 pairs (Cb Y0 Cr Y1, or Y0 Cb Y1 Cr when lumaFirst)
    // to y[2 * pairs], cb[pairs] and cr[pairs].
    void (*split422)(const uint8_t* a, const uint8_t* b, int16_t weight, int pairs, bool lumaFirst, int16_t* y,
                     int16_t* cb, int16_t* cr, ptrdiff_t ahead);
    // Rows of 'v210' groups (six pixels in 16 bytes), (width + 5) / 6 of
    // them read, to y[6 * groups], cb[3 * groups] and cr[3 * groups]; the
    // planes must have 16 samples of room beyond that. The low two bits of
    // each sample are dropped, as the frame-buffer converter drops them.
    void (*splitV210)(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int16_t* y, int16_t* cb,
                      int16_t* cr, ptrdiff_t ahead);
    // The same two with the luma of each pair halved on the way, as halve
    // below gives it: y[pairs], and y[3 * groups] for 'v210'.
    void (*split422Halved)(const uint8_t* a, const uint8_t* b, int16_t weight, int pairs, bool lumaFirst, int16_t* y,
                           int16_t* cb, int16_t* cr, ptrdiff_t ahead);
    void (*splitV210Halved)(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int16_t* y, int16_t* cb,
                            int16_t* cr, ptrdiff_t ahead);
    // Rows of 8-bit RGB pixels of 3 or 4 bytes (red, green and blue at the
    // byte offsets pos[0..2]) to three planes.
    void (*splitRgb)(const uint8_t* a, const uint8_t* b, int16_t weight, int width, int bytesPerPixel,
                     const int pos[3], int16_t* r, int16_t* g, int16_t* bl, ptrdiff_t ahead);
    // out[i] = (in[index[i]] x weights[2i] + in[index[i] + 1] x weights[2i + 1]
    // + kTapOne / 2) >> kTapShift; in[] must hold index[i] + 1 for every i.
    void (*resample)(const int16_t* in, const int32_t* index, const int16_t* weights, int count, int16_t* out);
    // out[i] = (in[2i] + in[2i + 1] + 1) >> 1: the taps of an exact halving.
    void (*halve)(const int16_t* in, int count, int16_t* out);
    // out[i] = (in[4i + 1] + in[4i + 2] + 1) >> 1: those of a quartering.
    void (*quarter)(const int16_t* in, int count, int16_t* out);
    // Y, Cb, Cr planes (video range, BT.601, as the frame-buffer converter
    // decodes 4:2:2) to 'BGRA' pixels with alpha 255.
    void (*yccToBgra)(const int16_t* y, const int16_t* cb, const int16_t* cr, int count, uint8_t* dst);
    // R, G, B planes to 'BGRA' pixels with alpha 255.
    void (*rgbToBgra)(const int16_t* r, const int16_t* g, const int16_t* b, int count, uint8_t* dst);
};

// The scalar reference.
const PreviewKernels& PreviewKernelsReference();
// The AVX2 set, or null when the processor lacks AVX2.
const PreviewKernels* PreviewKernelsAvx2();
// The widest set the processor has; chosen once.
const PreviewKernels& PreviewKernelsBest();

}  // namespace previewkernels
