// The single-precision lookup tables of the conversions between RGB and
// YCbCr and the float coefficients they are built from. Every entry is a
// four-lane vector, so one table read per source component gives all four
// outputs. The coefficients are float constants and each entry is one float
// product (this folder is compiled without contraction or fast-math), so
// the vector kernels, which multiply the same constants instead of reading
// the tables, get bit-identical values.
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
