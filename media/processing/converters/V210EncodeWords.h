// The factors of the 8-bit RGB to 'v210' encoders in the form the vector
// kernels multiply-add them (pmaddwd): a pixel's four bytes become two
// 32-bit lanes of 16-bit word pairs, bytes (0, 2) and bytes (1, 3), and each
// pair meets a pair of factors. The alpha byte's word is replaced by a
// constant whose factor adds the row's offset and one half, so one
// multiply-add pair gives a whole sum. Chroma lanes alternate Cb and Cr
// factors, for the even pixel of each pair copied into both lanes. The
// sums are those of the scalar reference on the 10-bit index code << 2,
// divided by four: the same integers, shifted by two bits less.
#pragma once

#include "media/processing/converters/ConverterTables.h"

#include <cstdint>

namespace zavconv {

// The word that stands in for alpha, and the shifts of the 8-bit sums.
constexpr int kV210Unit = 512;
constexpr int kV210LumaShift = EncodeFixed10Bits(0) - 2;
constexpr int kV210ChromaShift = EncodeFixed10Bits(1) - 2;
static_assert(EncodeFixed10Bits(1) == EncodeFixed10Bits(2), "Cb and Cr share one shift");
static_assert(EncodeFixed10Offset(0) % (4 * kV210Unit) == 0 && EncodeFixed10Offset(1) % (4 * kV210Unit) == 0 &&
                  EncodeFixed10Offset(2) % (4 * kV210Unit) == 0,
              "the offsets are whole multiples of the unit word");
static_assert(EncodeFixed10Offset(1) / (4 * kV210Unit) <= 32767, "the offset's factor fits a word");

struct V210EncodeWords {
    uint32_t yLo, yHi;  // luma factors of the (byte 0, byte 2) and (byte 1, byte 3) pairs
    uint64_t cLo, cHi;  // Cb factors in the low lane, Cr in the high one
};

// R, G, B are the byte positions of the channels in a pixel; alpha has the
// fourth.
template <int R, int G, int B>
constexpr V210EncodeWords MakeV210EncodeWords(const EncodeFixed10& k) {
    constexpr int A = 6 - R - G - B;
    static_assert(R != G && G != B && R != B && A >= 0 && A <= 3, "a byte position per channel");
    auto factor = [&k](int row, int byte) -> uint32_t {
        const int f = byte == R   ? k.k[row][0]
                      : byte == G ? k.k[row][1]
                      : byte == B ? k.k[row][2]
                                  : EncodeFixed10Offset(row) / (4 * kV210Unit);
        return static_cast<uint16_t>(f);
    };
    auto pair = [&factor](int row, int first) { return factor(row, first) | factor(row, first + 2) << 16; };
    return V210EncodeWords{pair(0, 0), pair(0, 1), pair(1, 0) | static_cast<uint64_t>(pair(2, 0)) << 32,
                           pair(1, 1) | static_cast<uint64_t>(pair(2, 1)) << 32};
}

}  // namespace zavconv
