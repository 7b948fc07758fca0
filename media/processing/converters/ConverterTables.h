// The single-precision lookup tables of the conversions between RGB and
// YCbCr and the float coefficients they are built from. Every entry is a
// four-lane vector, so one table read per source component gives all four
// outputs. The coefficients are float constants and each entry is one float
// product (this folder is compiled without contraction or fast-math), so
// the vector kernels, which multiply the same constants instead of reading
// the tables, get bit-identical values. The 8-bit '2vuy' conversions use
// the fixed-point coefficients below, derived from the same constants.
#pragma once

#include <cstdint>

namespace zavconv {

struct alignas(16) Lanes {
    float v[4];
};

// Encode entries hold (Y of the odd pixel, Cr, Y of the even pixel, Cb).
enum EncodeLane { kEncY1 = 0, kEncCr = 1, kEncY0 = 2, kEncCb = 3 };
// Decode entries hold (A, B, G, R).
enum DecodeLane { kDecA = 0, kDecB = 1, kDecG = 2, kDecR = 3 };

struct EncodeCoefs {
    float yR, yG, yB, cbR, cbG, cbB, crR, crG, crB;
};

// BT.601 and BT.709 rows of the RGB to limited-range YCbCr matrix.
constexpr EncodeCoefs kEncode601{0.2567882f, 0.5041294f, 0.0979059f, -0.1482235f, -0.2909922f,
                                 0.4392157f, 0.4392157f, -0.3677882f, -0.0714275f};
constexpr EncodeCoefs kEncode709{0.18258432f, 0.61423135f, 0.062007841f, -0.10064314f, -0.33857256f,
                                 0.4392157f, 0.4392157f, -0.39894119f, -0.040274508f};

struct DecodeCoefs {
    float y;              // per code of luma above black
    float chromaScale;    // 1 for 8-bit chroma codes, 0.25 for 10-bit
    float b, gFromCb, gFromCr, r;  // per unit of chroma
};

// 255/112 scales a chroma excursion of +-112 to +-255; the matrix factors
// are 1 - Kb, 1 - Kr, Kb/Kg and Kr/Kg of each standard. Folded left to
// right in single precision.
constexpr float kChroma8 = 2.2767856f;
constexpr DecodeCoefs kDecode601_8{1.1643835f, 1.0f, kChroma8 * 0.886f, -(kChroma8 * 0.886f * 0.19420783f),
                                   -(kChroma8 * 0.701f * 0.50936967f), kChroma8 * 0.701f};
constexpr DecodeCoefs kDecode709_8{1.1643835f, 1.0f, kChroma8 * 0.9278f, -(kChroma8 * 0.9278f * 0.10095078f),
                                   -(kChroma8 * 0.7874f * 0.29725951f), kChroma8 * 0.7874f};
constexpr DecodeCoefs kDecode601_10{1.1643828f, 0.25f, kDecode601_8.b, kDecode601_8.gFromCb, kDecode601_8.gFromCr,
                                    kDecode601_8.r};
constexpr DecodeCoefs kDecode709_10{1.1643828f, 0.25f, kDecode709_8.b, kDecode709_8.gFromCb, kDecode709_8.gFromCr,
                                    kDecode709_8.r};

// The 8-bit '2vuy' conversions work in fixed point on 16-bit lanes (16
// pixels a vector, where the float form fits only 8): each product is a
// rounding high multiply of a sample shifted up and a coefficient with as
// many fraction bits as the lane holds. Decode: Y << 7 times the luma
// factor in 2^-14 units plus one constant (one half, less the same product
// for Y = 16) and (C - 128) << 8 times a chroma factor in 2^-13 units, all
// with 6 fraction bits; the sums saturate (only values far outside 0-255
// do, which clamp the same), shift right by 6 and clamp. Encode: each 8-bit R, G, B << 7 times a factor in 2^-15 units
// gives 7 fraction bits; the offset and one half are added, shifted right
// by 7 and clamped. Every result is within one code of the float tables'
// (checked over every triple by the tests); ties round up, not to even.
struct DecodeFixed {
    int16_t y, b, gFromCb, gFromCr, r;
    int16_t yOffset;  // 32 less the luma product of Y = 16
};
struct EncodeFixed {
    int16_t k[3][3];  // rows Y, Cb, Cr; columns R, G, B
};
constexpr int16_t FixedCoef(float v, int bits) {
    const double x = static_cast<double>(v) * static_cast<double>(1 << bits);
    return static_cast<int16_t>(x < 0 ? -static_cast<int>(-x + 0.5) : static_cast<int>(x + 0.5));
}
constexpr DecodeFixed MakeDecodeFixed(const DecodeCoefs& k) {
    return DecodeFixed{FixedCoef(k.y, 14),
                       FixedCoef(k.b, 13),
                       FixedCoef(k.gFromCb, 13),
                       FixedCoef(k.gFromCr, 13),
                       FixedCoef(k.r, 13),
                       static_cast<int16_t>(32 - ((16 * 128 * FixedCoef(k.y, 14) + 0x4000) >> 15))};
}
constexpr EncodeFixed MakeEncodeFixed(const EncodeCoefs& k) {
    return EncodeFixed{{{FixedCoef(k.yR, 15), FixedCoef(k.yG, 15), FixedCoef(k.yB, 15)},
                        {FixedCoef(k.cbR, 15), FixedCoef(k.cbG, 15), FixedCoef(k.cbB, 15)},
                        {FixedCoef(k.crR, 15), FixedCoef(k.crG, 15), FixedCoef(k.crB, 15)}}};
}
constexpr DecodeFixed kDecodeFixed601 = MakeDecodeFixed(kDecode601_8);
constexpr DecodeFixed kDecodeFixed709 = MakeDecodeFixed(kDecode709_8);
// The 10-bit decodes to 8-bit RGB use the same factors on samples shifted up
// by 5 (Y) and 6 (C), whose quarter scale the shifts absorb; they truncate.
constexpr DecodeFixed kDecodeFixed601_10 = MakeDecodeFixed(kDecode601_10);
constexpr DecodeFixed kDecodeFixed709_10 = MakeDecodeFixed(kDecode709_10);
constexpr EncodeFixed kEncodeFixed601 = MakeEncodeFixed(kEncode601);
constexpr EncodeFixed kEncodeFixed709 = MakeEncodeFixed(kEncode709);

// The encoders to 10-bit 'v210' multiply each 10-bit R, G, B index by a
// 16-bit factor and sum in 32 bits: the form of one multiply-add of 16-bit
// pairs (pmaddwd), which a vector does at twice the lanes of a 32-bit
// multiply and with half the instructions. The factors are the float
// constants in units of 2^-15 (luma, whose 0.61 fills 15 bits) or 2^-16
// (chroma, below 0.44), rounded to nearest, and then the one factor a row
// needs moved is rounded the other way so that each row sums to its exact
// sum rounded (largest remainder): a grey then loses nothing to the
// factors' rounding and the others' errors partly cancel. The sum plus the
// offset and one half is shifted down and clamped. Each term is off the
// exact product by at most about 0.6 x 1023 x 2^-15 code, so every result
// is within one code of the float tables' (checked over every 8-bit triple
// and a sample of 10-bit ones by the tests); ties round up.
constexpr int EncodeFixed10Bits(int row) { return row == 0 ? 15 : 16; }
struct EncodeFixed10 {
    int16_t k[3][3];  // rows Y, Cb, Cr; columns R, G, B
};
constexpr EncodeFixed10 MakeEncodeFixed10(const EncodeCoefs& c) {
    const float f[3][3] = {{c.yR, c.yG, c.yB}, {c.cbR, c.cbG, c.cbB}, {c.crR, c.crG, c.crB}};
    EncodeFixed10 e{};
    for (int row = 0; row < 3; ++row) {
        const int bits = EncodeFixed10Bits(row);
        double exact = 0, x[3] = {};
        int sum = 0;
        for (int i = 0; i < 3; ++i) {
            x[i] = static_cast<double>(f[row][i]) * static_cast<double>(1 << bits);
            e.k[row][i] = FixedCoef(f[row][i], bits);
            exact += x[i];
            sum += e.k[row][i];
        }
        const int target = static_cast<int>(exact < 0 ? -(-exact + 0.5) : exact + 0.5);
        while (sum != target) {
            // Move the factor whose rounding went furthest against the
            // direction the sum must go.
            const int step = sum < target ? 1 : -1;
            int pick = 0;
            for (int i = 1; i < 3; ++i)
                if ((x[i] - e.k[row][i]) * step > (x[pick] - e.k[row][pick]) * step) pick = i;
            e.k[row][pick] = static_cast<int16_t>(e.k[row][pick] + step);
            sum += step;
        }
    }
    return e;
}
constexpr EncodeFixed10 kEncodeFixed10_601 = MakeEncodeFixed10(kEncode601);
constexpr EncodeFixed10 kEncodeFixed10_709 = MakeEncodeFixed10(kEncode709);
// The constant each 10-bit row adds: its offset (64 or 512) and one half.
constexpr int32_t EncodeFixed10Offset(int row) {
    return ((row == 0 ? 64 : 512) << EncodeFixed10Bits(row)) + (1 << (EncodeFixed10Bits(row) - 1));
}

template <int N>
struct EncodeTableSet {
    Lanes R0[N], G0[N], B0[N], R1[N], G1[N], B1[N];
};
template <int N>
struct DecodeTableSet {
    Lanes Y[N], Cb[N], Cr[N];
};

extern EncodeTableSet<256> Encode8Tables601, Encode8Tables709;
extern EncodeTableSet<1024> Encode10Tables601, Encode10Tables709;
extern DecodeTableSet<256> Decode8Tables, Decode8Tables709;
extern DecodeTableSet<1024> Decode10Tables601, Decode10Tables709;

// Fills every table; the same values on every run.
void BuildTables();

// The value of one decode-table luma or chroma entry, shared by the table
// builder and the vector kernels.
static inline float DecodeLuma(const DecodeCoefs& k, int v, bool tenBit) {
    const int yc = tenBit ? (v < 64 ? 64 : v > 940 ? 940 : v) : v;
    return static_cast<float>(yc - (tenBit ? 64 : 16)) * k.chromaScale * k.y;
}
static inline float DecodeChroma(const DecodeCoefs& k, int v, bool tenBit) {
    const int cc = tenBit ? (v < 64 ? 64 : v > 960 ? 960 : v) : v;
    return static_cast<float>(cc - (tenBit ? 512 : 128)) * k.chromaScale;
}

}  // namespace zavconv
