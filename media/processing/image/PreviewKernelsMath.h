// One sample or pixel of the preview's row steps, as the vector kernels
// compute it: the scalar reference is made of these, and the AVX2 kernels
// finish a row's last samples with them.
#pragma once

#include "media/processing/image/PreviewKernels.h"

#include <cstdint>

namespace previewmath {

constexpr int kFraction = 7;               // sample fraction bits
constexpr int kOutShift = 6;               // the colour sums' fraction bits
constexpr int16_t kLumaBlack = 16 << kFraction;
constexpr int16_t kChromaZero = 128 << kFraction;

// BT.601 video range to full-range RGB, as the frame-buffer converter
// decodes 4:2:2: R = 255/219 (Y - 16) + 255/224 x 1.402 (Cr - 128) and so
// on. A 7-fraction-bit sample times a factor / 2 in a rounding 16-bit high
// multiply gives 6 fraction bits; the blue factor of Cb is over 2, so it
// goes in at half and is added twice.
constexpr double kKr = 0.299, kKb = 0.114, kKg = 1.0 - kKr - kKb;
constexpr double kLuma = 255.0 / 219.0, kChroma = 255.0 / 224.0;
constexpr int16_t Q15(double factor)
{
    return int16_t(factor * 32768.0 + 0.5);
}
constexpr int16_t kY = Q15(kLuma / 2);
constexpr int16_t kCrToR = Q15(kChroma * 2 * (1 - kKr) / 2);
constexpr int16_t kCbToG = Q15(kChroma * 2 * (1 - kKb) * kKb / kKg / 2);
constexpr int16_t kCrToG = Q15(kChroma * 2 * (1 - kKr) * kKr / kKg / 2);
constexpr int16_t kCbToBHalf = Q15(kChroma * 2 * (1 - kKb) / 4);

inline int16_t Sample(uint8_t v)
{
    return int16_t(v << kFraction);
}

// A 10-bit sample to the 8-bit one the frame-buffer converter keeps.
inline int16_t Narrow(uint16_t v)
{
    return int16_t((v & 0x3FC) << (kFraction - 2));
}

inline int16_t MulHighRound(int16_t a, int16_t b)
{
    return int16_t((int32_t(a) * b + (1 << 14)) >> 15);
}

inline int16_t AddSat(int16_t a, int16_t b)
{
    const int32_t s = int32_t(a) + b;
    return int16_t(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
}

inline int16_t SubSat(int16_t a, int16_t b)
{
    const int32_t s = int32_t(a) - b;
    return int16_t(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
}

inline uint8_t ToByte(int16_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline int16_t BlendOne(int16_t a, int16_t b, int16_t weight)
{
    return int16_t(a + MulHighRound(int16_t(b - a), weight));
}

// The sum is narrowed with saturation, as a signed pack does.
inline int16_t TapOne(const int16_t* in, const int16_t* w)
{
    const int32_t s = (int32_t(in[0]) * w[0] + int32_t(in[1]) * w[1] + previewkernels::kTapOne / 2) >>
                      previewkernels::kTapShift;
    return int16_t(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
}

inline int16_t HalveOne(int16_t a, int16_t b)
{
    return int16_t((uint32_t(uint16_t(a)) + uint16_t(b) + 1) >> 1);
}

// A colour sum with 6 fraction bits to a byte: rounded, then clamped.
inline uint8_t Colour(int16_t sum)
{
    return ToByte(int16_t(AddSat(sum, 1 << (kOutShift - 1)) >> kOutShift));
}

inline void YccPixel(int16_t y, int16_t cb, int16_t cr, uint8_t* bgra)
{
    const int16_t yy = MulHighRound(int16_t(y - kLumaBlack), kY);
    const int16_t u = int16_t(cb - kChromaZero), v = int16_t(cr - kChromaZero);
    const int16_t r = AddSat(yy, MulHighRound(v, kCrToR));
    const int16_t g = SubSat(SubSat(yy, MulHighRound(u, kCbToG)), MulHighRound(v, kCrToG));
    const int16_t bHalf = MulHighRound(u, kCbToBHalf);
    const int16_t b = AddSat(AddSat(yy, bHalf), bHalf);
    bgra[0] = Colour(b);
    bgra[1] = Colour(g);
    bgra[2] = Colour(r);
    bgra[3] = 255;
}

inline uint8_t RgbByte(int16_t v)
{
    return ToByte(int16_t(AddSat(v, 1 << (kFraction - 1)) >> kFraction));
}

inline void RgbPixel(int16_t r, int16_t g, int16_t b, uint8_t* bgra)
{
    bgra[0] = RgbByte(b);
    bgra[1] = RgbByte(g);
    bgra[2] = RgbByte(r);
    bgra[3] = 255;
}

}  // namespace previewmath
