// Builds the encode and decode lookup tables once, from the float
// coefficients alone, so that a rebuild gives the same bits.
#include "media/processing/converters/ConverterTables.h"

namespace zavconv {

EncodeTableSet<256> Encode8Tables601, Encode8Tables709;
EncodeTableSet<1024> Encode10Tables601, Encode10Tables709;
DecodeTableSet<256> Decode8Tables, Decode8Tables709;
DecodeTableSet<1024> Decode10Tables601, Decode10Tables709;

namespace {

template <int N>
void buildEncode(EncodeTableSet<N>& t, const EncodeCoefs& k) {
    for (int i = 0; i < N; ++i) {
        const float v = static_cast<float>(i);
        // The even pixel gives Y0, Cb and Cr; the odd one only its own Y.
        t.R0[i] = Lanes{{0.0f, k.crR * v, k.yR * v, k.cbR * v}};
        t.G0[i] = Lanes{{0.0f, k.crG * v, k.yG * v, k.cbG * v}};
        t.B0[i] = Lanes{{0.0f, k.crB * v, k.yB * v, k.cbB * v}};
        t.R1[i] = Lanes{{k.yR * v, 0.0f, 0.0f, 0.0f}};
        t.G1[i] = Lanes{{k.yG * v, 0.0f, 0.0f, 0.0f}};
        t.B1[i] = Lanes{{k.yB * v, 0.0f, 0.0f, 0.0f}};
    }
}

template <int N>
void buildDecode(DecodeTableSet<N>& t, const DecodeCoefs& k) {
    const bool ten = N == 1024;
    for (int i = 0; i < N; ++i) {
        const float y = DecodeLuma(k, i, ten), c = DecodeChroma(k, i, ten);
        t.Y[i] = Lanes{{0.0f, y, y, y}};
        t.Cb[i] = Lanes{{0.0f, k.b * c, k.gFromCb * c, 0.0f}};
        t.Cr[i] = Lanes{{0.0f, 0.0f, k.gFromCr * c, k.r * c}};
    }
}

}  // namespace

void BuildTables() {
    buildEncode(Encode8Tables601, kEncode601);
    buildEncode(Encode8Tables709, kEncode709);
    buildEncode(Encode10Tables601, kEncode601);
    buildEncode(Encode10Tables709, kEncode709);
    buildDecode(Decode8Tables, kDecode601_8);
    buildDecode(Decode8Tables709, kDecode709_8);
    buildDecode(Decode10Tables601, kDecode601_10);
    buildDecode(Decode10Tables709, kDecode709_10);
}

}  // namespace zavconv
