// The scalar row kernels: one template per behaviour, instantiated for each
// exported converter by ConverterList.h. They are the reference that the
// vector kernels are checked against bit for bit, and they do the work
// wherever no vector kernel exists. Included by the reference, AVX2 and
// AVX-512 kernel files, each of which wraps it in an anonymous namespace so
// that the compilations (different instruction sets) never merge.
//
// Rounding follows the converters' contract: the float 'v210' to 10-bit RGB
// word results round to nearest with ties to even (the processor's default
// mode), 10-bit decodes and float quantisation truncate. The 8-bit '2vuy'
// encodes and decodes and the 10-bit decodes to 8-bit RGB are 16-bit fixed
// point, the encodes to 'v210' 16-bit factors summed in 32 bits (see
// ConverterTables.h); the encodes and the 8-bit decodes round ties up.

#include "media/processing/converters/ConverterTables.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

using zavconv::Lanes;

inline uint32_t ld32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint16_t ld16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline float ldf(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint32_t bswap(uint32_t v) { return __builtin_bswap32(v); }
inline int roundEven(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
inline int minI(int a, int b) { return a < b ? a : b; }
// Float to integer code: NaN and values below 0 count as 0.
inline int quantise(float v, float scale) {
    float x = v * scale;
    x = x > 0.0f ? x : 0.0f;
    x = x < scale ? x : scale;
    return static_cast<int>(x);
}
inline float clampF(float v, float lo, float hi) {
    v = v > lo ? v : lo;
    return v < hi ? v : hi;
}

// ---- Source layouts: the table index of R, G and B of one pixel --------
// Idx(p, tenBit, r, g, b) gives 8-bit indexes or 10-bit indexes.

template <int R, int G, int B>
struct Rgb8Layout {
    static constexpr int kBytes = 4;
    static void idx(const uint8_t* p, bool ten, int& r, int& g, int& b) {
        const int s = ten ? 2 : 0;
        r = p[R] << s;
        g = p[G] << s;
        b = p[B] << s;
    }
};
using Argb8In = Rgb8Layout<1, 2, 3>;
using Bgra8In = Rgb8Layout<2, 1, 0>;
using Rgba8In = Rgb8Layout<0, 1, 2>;

// 16-bit words of full scale 32768.
template <int R, int G, int B>
struct Rgb16Layout {
    static constexpr int kBytes = 8;
    static int q(const uint8_t* p, bool ten) { return minI(ld16(p), 32767) >> (ten ? 5 : 7); }
    static void idx(const uint8_t* p, bool ten, int& r, int& g, int& b) {
        r = q(p + 2 * R, ten);
        g = q(p + 2 * G, ten);
        b = q(p + 2 * B, ten);
    }
};
using A64bIn = Rgb16Layout<1, 2, 3>;
using B64aIn = Rgb16Layout<2, 1, 0>;

// Full-range 16-bit words: the top 8 or 10 bits index the tables.
struct Rgb48In {
    static constexpr int kBytes = 6;
    static void idx(const uint8_t* p, bool ten, int& r, int& g, int& b) {
        const int s = ten ? 6 : 8;
        r = ld16(p) >> s;
        g = ld16(p + 2) >> s;
        b = ld16(p + 4) >> s;
    }
};

template <int R, int G, int B>
struct RgbFLayout {
    static constexpr int kBytes = 16;
    static void idx(const uint8_t* p, bool ten, int& r, int& g, int& b) {
        const float s = ten ? 1023.0f : 255.0f;
        r = quantise(ldf(p + 4 * R), s);
        g = quantise(ldf(p + 4 * G), s);
        b = quantise(ldf(p + 4 * B), s);
    }
};
using FrgbIn = RgbFLayout<1, 2, 3>;
using BgrfIn = RgbFLayout<2, 1, 0>;

// The 10-bit RGB word: R in bits 31-22, G in 21-12, B in 11-2; the 8-bit
// index is the top eight bits of each field.
template <bool BE>
struct DpxLayout {
    static constexpr int kBytes = 4;
    static void idx(const uint8_t* p, bool ten, int& r, int& g, int& b) {
        uint32_t w = ld32(p);
        if (BE) w = bswap(w);
        if (ten) {
            r = w >> 22;
            g = (w >> 12) & 1023;
            b = (w >> 2) & 1023;
        } else {
            r = w >> 24;
            g = (w >> 14) & 255;
            b = (w >> 4) & 255;
        }
    }
};
using DpxBeIn = DpxLayout<true>;
using DpxLeIn = DpxLayout<false>;

// ---- Matrices ----------------------------------------------------------

struct M601 {
    static const zavconv::EncodeTableSet<256>& enc8() { return zavconv::Encode8Tables601; }
    static const zavconv::EncodeTableSet<1024>& enc10() { return zavconv::Encode10Tables601; }
    static const zavconv::DecodeTableSet<256>& dec8() { return zavconv::Decode8Tables; }
    static const zavconv::DecodeTableSet<1024>& dec10() { return zavconv::Decode10Tables601; }
    static constexpr const zavconv::EncodeCoefs& kEnc = zavconv::kEncode601;
    static constexpr const zavconv::DecodeCoefs& kDec8 = zavconv::kDecode601_8;
    static constexpr const zavconv::DecodeCoefs& kDec10 = zavconv::kDecode601_10;
    static constexpr const zavconv::EncodeFixed& kEncFixed = zavconv::kEncodeFixed601;
    static constexpr const zavconv::EncodeFixed10& kEncFixed10 = zavconv::kEncodeFixed10_601;
    static constexpr const zavconv::DecodeFixed& kDecFixed = zavconv::kDecodeFixed601;
    static constexpr const zavconv::DecodeFixed& kDecFixed10 = zavconv::kDecodeFixed601_10;
};
struct M709 {
    static const zavconv::EncodeTableSet<256>& enc8() { return zavconv::Encode8Tables709; }
    static const zavconv::EncodeTableSet<1024>& enc10() { return zavconv::Encode10Tables709; }
    static const zavconv::DecodeTableSet<256>& dec8() { return zavconv::Decode8Tables709; }
    static const zavconv::DecodeTableSet<1024>& dec10() { return zavconv::Decode10Tables709; }
    static constexpr const zavconv::EncodeCoefs& kEnc = zavconv::kEncode709;
    static constexpr const zavconv::DecodeCoefs& kDec8 = zavconv::kDecode709_8;
    static constexpr const zavconv::DecodeCoefs& kDec10 = zavconv::kDecode709_10;
    static constexpr const zavconv::EncodeFixed& kEncFixed = zavconv::kEncodeFixed709;
    static constexpr const zavconv::EncodeFixed10& kEncFixed10 = zavconv::kEncodeFixed10_709;
    static constexpr const zavconv::DecodeFixed& kDecFixed = zavconv::kDecodeFixed709;
    static constexpr const zavconv::DecodeFixed& kDecFixed10 = zavconv::kDecodeFixed709_10;
};

// ---- 16-bit fixed point (the '2vuy' conversions) -------------------------
// The scalar forms of the vector instructions: a rounding high multiply
// (pmulhrsw) and a saturating add (paddsw).

inline int mulhrs16(int a, int k) { return (a * k + 0x4000) >> 15; }
inline int adds16(int a, int b) {
    const int v = a + b;
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}
// A decode sum with 6 fraction bits to a code 0-255.
inline int decodeFixedOut(int v) {
    v >>= 6;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}
// (B, G, R) of one pixel from 8-bit codes.
inline void decodePixelFixed(const zavconv::DecodeFixed& k, int y, int cb, int cr, int* bgr) {
    const int yq = mulhrs16(y * 128, k.y) + k.yOffset, c = (cb - 128) * 256, d = (cr - 128) * 256;
    bgr[0] = decodeFixedOut(adds16(yq, mulhrs16(c, k.b)));
    bgr[1] = decodeFixedOut(adds16(adds16(yq, mulhrs16(c, k.gFromCb)), mulhrs16(d, k.gFromCr)));
    bgr[2] = decodeFixedOut(adds16(yq, mulhrs16(d, k.r)));
}
// (B, G, R) of one pixel from 10-bit codes, limited to 64-940 (Y) and
// 64-960 (Cb, Cr) first: the same factors, samples shifted up by 5 and 6
// (so each product keeps 6 fraction bits), truncated.
inline void decodePixelFixed10(const zavconv::DecodeFixed& k, int y, int cb, int cr, int* bgr) {
    y = y < 64 ? 64 : y > 940 ? 940 : y;
    cb = cb < 64 ? 64 : cb > 960 ? 960 : cb;
    cr = cr < 64 ? 64 : cr > 960 ? 960 : cr;
    const int yq = mulhrs16(y * 32, k.y) + k.yOffset - 32, c = (cb - 512) * 64, d = (cr - 512) * 64;
    bgr[0] = decodeFixedOut(adds16(yq, mulhrs16(c, k.b)));
    bgr[1] = decodeFixedOut(adds16(adds16(yq, mulhrs16(c, k.gFromCb)), mulhrs16(d, k.gFromCr)));
    bgr[2] = decodeFixedOut(adds16(yq, mulhrs16(d, k.r)));
}
// One Y, Cb or Cr (row 0, 1, 2 of the matrix) of 8-bit R, G, B.
inline int encodeFixed(const zavconv::EncodeFixed& k, int row, int r, int g, int b) {
    const int acc = mulhrs16(r << 7, k.k[row][0]) + mulhrs16(g << 7, k.k[row][1]) + mulhrs16(b << 7, k.k[row][2]) +
                    (row == 0 ? 16 << 7 : 128 << 7) + 64;
    const int v = acc >> 7, hi = row == 0 ? 235 : 240;
    return v < 16 ? 16 : v > hi ? hi : v;
}

// One 10-bit Y, Cb or Cr (row 0, 1, 2) of 10-bit R, G, B indexes.
inline int encodeFixed10(const zavconv::EncodeFixed10& k, int row, int r, int g, int b) {
    const int32_t acc = k.k[row][0] * r + k.k[row][1] * g + k.k[row][2] * b + zavconv::EncodeFixed10Offset(row);
    const int v = acc >> zavconv::EncodeFixed10Bits(row), hi = row == 0 ? 940 : 960;
    return v < 64 ? 64 : v > hi ? hi : v;
}

// ---- RGB to YCbCr 4:2:2 ------------------------------------------------

template <class In, class M>
struct Encode2vuy {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const zavconv::EncodeFixed& f = M::kEncFixed;
        for (int k = 0; k < width / 2; ++k) {
            int r0, g0, b0, r1, g1, b1;
            In::idx(s + 2 * k * In::kBytes, false, r0, g0, b0);
            In::idx(s + (2 * k + 1) * In::kBytes, false, r1, g1, b1);
            d[4 * k + 0] = static_cast<uint8_t>(encodeFixed(f, 1, r0, g0, b0));
            d[4 * k + 1] = static_cast<uint8_t>(encodeFixed(f, 0, r0, g0, b0));
            d[4 * k + 2] = static_cast<uint8_t>(encodeFixed(f, 2, r0, g0, b0));
            d[4 * k + 3] = static_cast<uint8_t>(encodeFixed(f, 0, r1, g1, b1));
        }
    }
};

// Packs the twelve samples of one group (2vuy order) into four v210 words.
inline void packV210(uint8_t* d, const int* s) {
    for (int k = 0; k < 4; ++k)
        st32(d + 4 * k, static_cast<uint32_t>(s[3 * k]) | static_cast<uint32_t>(s[3 * k + 1]) << 10 |
                            static_cast<uint32_t>(s[3 * k + 2]) << 20);
}

template <class In, class M>
inline void encodeGroupV210(const uint8_t* s, uint8_t* d) {
    const zavconv::EncodeFixed10& k = M::kEncFixed10;
    int samples[12];
    for (int p = 0; p < 3; ++p) {
        int r0, g0, b0, r1, g1, b1;
        In::idx(s + 2 * p * In::kBytes, true, r0, g0, b0);
        In::idx(s + (2 * p + 1) * In::kBytes, true, r1, g1, b1);
        samples[4 * p + 0] = encodeFixed10(k, 1, r0, g0, b0);
        samples[4 * p + 1] = encodeFixed10(k, 0, r0, g0, b0);
        samples[4 * p + 2] = encodeFixed10(k, 2, r0, g0, b0);
        samples[4 * p + 3] = encodeFixed10(k, 0, r1, g1, b1);
    }
    packV210(d, samples);
}

// The tail of a v210 row (1 to 5 pixels) through a zeroed staging group:
// the whole pairs are copied, an odd last pixel counts as zeros, and only
// the words that hold the tail's pixels are written.
template <class In, class M>
inline void encodeTailV210(const uint8_t* s, uint8_t* d, int r) {
    uint8_t stage[6 * In::kBytes] = {};
    std::memcpy(stage, s, static_cast<size_t>(2 * (r / 2) * In::kBytes));
    uint8_t out[16];
    encodeGroupV210<In, M>(stage, out);
    std::memcpy(d, out, r == 1 ? 4 : r <= 3 ? 8 : 12);
}

template <class In, class M>
struct EncodeV210 {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const int groups = width / 6, r = width - 6 * groups;
        for (int g = 0; g < groups; ++g) encodeGroupV210<In, M>(s + 6 * g * In::kBytes, d + 16 * g);
        if (r > 0) encodeTailV210<In, M>(s + 6 * groups * In::kBytes, d + 16 * groups, r);
    }
};

// ---- YCbCr 4:2:2 to RGB ------------------------------------------------

template <int A, int R, int G, int B>
struct Rgba8OutLayout {
    // Byte positions of A, R, G and B in the output pixel.
    static void store(uint8_t* q, int a, int r, int g, int b) {
        q[A] = static_cast<uint8_t>(a);
        q[R] = static_cast<uint8_t>(r);
        q[G] = static_cast<uint8_t>(g);
        q[B] = static_cast<uint8_t>(b);
    }
};
using Argb8Out = Rgba8OutLayout<0, 1, 2, 3>;
using Bgra8Out = Rgba8OutLayout<3, 2, 1, 0>;
using Rgba8Out = Rgba8OutLayout<3, 0, 1, 2>;

template <class Out, class M>
struct Decode2vuy {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const zavconv::DecodeFixed& f = M::kDecFixed;
        const int pairs = width / 2;
        for (int k = 0; k < pairs; ++k) {
            const uint8_t* p = s + 4 * k;
            const uint8_t* n = k + 1 < pairs ? p + 4 : p;  // the last pair is its own neighbour
            int c[3];
            decodePixelFixed(f, p[1], p[0], p[2], c);
            Out::store(d + 8 * k, 255, c[2], c[1], c[0]);
            decodePixelFixed(f, p[3], (p[0] + n[0]) >> 1, (p[2] + n[2]) >> 1, c);
            Out::store(d + 8 * k + 4, 255, c[2], c[1], c[0]);
        }
    }
};

struct V210Words {
    static uint32_t word(const uint8_t* p) { return ld32(p); }
    static int field(uint32_t w, int i) { return (w >> (10 * i)) & 1023; }
};
template <bool BE>
struct DpxWordsLayout {
    static uint32_t word(const uint8_t* p) { return BE ? bswap(ld32(p)) : ld32(p); }
    static int field(uint32_t w, int i) { return (w >> (22 - 10 * i)) & 1023; }
};
using DpxBeWords = DpxWordsLayout<true>;
using DpxLeWords = DpxWordsLayout<false>;

// The twelve samples of a group in stream order (Cb0 Y0 Cr0 Y1 Cb2 ...).
template <class Words>
inline void unpackGroup(const uint8_t* p, int* s) {
    for (int k = 0; k < 4; ++k) {
        const uint32_t w = Words::word(p + 4 * k);
        for (int i = 0; i < 3; ++i) s[3 * k + i] = Words::field(w, i);
    }
}

template <class Out, class M, class Words, bool Half>
struct DecodeV210 {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const zavconv::DecodeFixed& f = M::kDecFixed10;
        const int groups = (width + 5) / 6;
        const int outPixels = Half ? width / 2 : width;
        for (int g = 0; g < groups; ++g) {
            int v[12];
            unpackGroup<Words>(s + 16 * g, v);
            const int cbN = g + 1 < groups ? Words::field(Words::word(s + 16 * g + 16), 0) : v[0];
            const int crN = g + 1 < groups ? Words::field(Words::word(s + 16 * g + 16), 2) : v[2];
            // (Y, Cb, Cr) of the six pixels.
            const int px[6][3] = {{v[1], v[0], v[2]},
                                  {v[3], (v[0] + v[4]) >> 1, (v[2] + v[6]) >> 1},
                                  {v[5], v[4], v[6]},
                                  {v[7], (v[4] + v[8]) >> 1, (v[6] + v[10]) >> 1},
                                  {v[9], v[8], v[10]},
                                  {v[11], (v[8] + cbN) >> 1, (v[10] + crN) >> 1}};
            for (int i = 0; i < 6; i += Half ? 2 : 1) {
                const int o = Half ? 3 * g + i / 2 : 6 * g + i;
                if (o >= outPixels) break;
                int c[3];
                decodePixelFixed10(f, px[i][0], px[i][1], px[i][2], c);
                Out::store(d + 4 * o, 255, c[2], c[1], c[0]);
            }
        }
    }
};

// ---- RGB packing, channel order, bit depth -----------------------------

inline uint32_t dpxWord(int r, int g, int b) {
    return static_cast<uint32_t>(r) << 22 | static_cast<uint32_t>(g) << 12 | static_cast<uint32_t>(b) << 2;
}

template <class In, bool BE>
struct ToDpx {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        // The 16-bit members work in pairs: an odd last pixel is left out.
        const int n = In::kBytes == 8 ? width & ~1 : width;
        for (int i = 0; i < n; ++i) {
            int r, g, b;
            In::idx(s + i * In::kBytes, true, r, g, b);
            const uint32_t w = dpxWord(r, g, b);
            st32(d + 4 * i, BE ? bswap(w) : w);
        }
    }
};

template <bool BE>
struct DpxToBgra {
    static void store(uint8_t* q, uint32_t w) {
        q[0] = static_cast<uint8_t>(w >> 4);
        q[1] = static_cast<uint8_t>(w >> 14);
        q[2] = static_cast<uint8_t>(w >> 24);
        q[3] = 255;
    }
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        for (int i = 0; i < width; ++i) store(d + 4 * i, BE ? bswap(ld32(s + 4 * i)) : ld32(s + 4 * i));
    }
};

template <bool BE>
struct DpxToBgraHalf {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        for (int i = 0; i < (width / 8) * 4; ++i) {
            const uint32_t w = ld32(s + 8 * i);
            DpxToBgra<BE>::store(d + 4 * i, BE ? bswap(w) : w);
        }
    }
};

template <int P0, int P1, int P2, int P3>
struct Shuffle8 {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        for (int i = 0; i < width; ++i) {
            const uint8_t* p = s + 4 * i;
            uint8_t* q = d + 4 * i;
            const uint8_t a = p[P0], b = p[P1], c = p[P2], e = p[P3];
            q[0] = a;
            q[1] = b;
            q[2] = c;
            q[3] = e;
        }
    }
};

// Output byte i takes source word P_i, limited to 32767 and shifted by 7.
template <int P0, int P1, int P2, int P3>
struct Words16To8 {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const int order[4] = {P0, P1, P2, P3};
        for (int i = 0; i < (width & ~1); ++i)
            for (int c = 0; c < 4; ++c) d[4 * i + c] = static_cast<uint8_t>(minI(ld16(s + 8 * i + 2 * order[c]), 32767) >> 7);
    }
};

template <int P0, int P1, int P2, int P3>
struct FloatTo8 {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const int order[4] = {P0, P1, P2, P3};
        for (int i = 0; i < width; ++i)
            for (int c = 0; c < 4; ++c) d[4 * i + c] = static_cast<uint8_t>(quantise(ldf(s + 16 * i + 4 * order[c]), 255.0f));
    }
};

// Full-range 16-bit RGB: the high byte of each word, opaque alpha.
struct Rgb48ToBgra {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        for (int i = 0; i < width; ++i) {
            d[4 * i + 0] = s[6 * i + 5];
            d[4 * i + 1] = s[6 * i + 3];
            d[4 * i + 2] = s[6 * i + 1];
            d[4 * i + 3] = 255;
        }
    }
};

// Every 8-bit sample times 4 into its 10-bit field. A tail of 2 to 5
// pixels writes the words that hold its samples; samples beyond the
// source row count as 0.
struct Widen2vuyToV210 {
    static void group(const uint8_t* b, uint8_t* d, int words) {
        for (int k = 0; k < words; ++k)
            st32(d + 4 * k, static_cast<uint32_t>(b[3 * k]) << 2 | static_cast<uint32_t>(b[3 * k + 1]) << 12 |
                                static_cast<uint32_t>(b[3 * k + 2]) << 22);
    }
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const int groups = width / 6, r = width - 6 * groups;
        for (int g = 0; g < groups; ++g) group(s + 12 * g, d + 16 * g, 4);
        if (r >= 2) {
            uint8_t stage[12] = {};
            std::memcpy(stage, s + 12 * groups, static_cast<size_t>(2 * r));
            group(stage, d + 16 * groups, r <= 3 ? 2 : 3);
        }
    }
};

// 'v210' to the 10-bit RGB word with BT.709: the decode construction in
// 10-bit units (black 64 to 0, white 940 to 1023), rounded to nearest.
template <bool BE>
struct V210ToDpx {
    static int chan(float v) { return roundEven(clampF(v, 0.0f, 1023.0f)); }
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        // Per code: luma 1023/876; chroma 1023/448 times the BT.709 factors.
        const float yScale = 1023.0f / 876.0f, cScale = 1023.0f / 448.0f;
        const float kb = 0.9278f, kgb = -(0.9278f * 0.10095078f), kgr = -(0.7874f * 0.29725951f), kr = 0.7874f;
        const int groups = (width + 5) / 6;
        for (int g = 0; g < groups; ++g) {
            int v[12];
            unpackGroup<V210Words>(s + 16 * g, v);
            const int cbN = g + 1 < groups ? V210Words::field(V210Words::word(s + 16 * g + 16), 0) : v[0];
            const int crN = g + 1 < groups ? V210Words::field(V210Words::word(s + 16 * g + 16), 2) : v[2];
            const int px[6][3] = {{v[1], v[0], v[2]},
                                  {v[3], (v[0] + v[4]) >> 1, (v[2] + v[6]) >> 1},
                                  {v[5], v[4], v[6]},
                                  {v[7], (v[4] + v[8]) >> 1, (v[6] + v[10]) >> 1},
                                  {v[9], v[8], v[10]},
                                  {v[11], (v[8] + cbN) >> 1, (v[10] + crN) >> 1}};
            for (int i = 0; i < 6 && 6 * g + i < width; ++i) {
                const int yc = px[i][0] < 64 ? 64 : px[i][0] > 940 ? 940 : px[i][0];
                const int cbc = px[i][1] < 64 ? 64 : px[i][1] > 960 ? 960 : px[i][1];
                const int crc = px[i][2] < 64 ? 64 : px[i][2] > 960 ? 960 : px[i][2];
                const float y = static_cast<float>(yc - 64) * yScale;
                const float cb = static_cast<float>(cbc - 512) * cScale, cr = static_cast<float>(crc - 512) * cScale;
                const uint32_t w = dpxWord(chan(y + kr * cr), chan(y + kgb * cb + kgr * cr), chan(y + kb * cb));
                st32(d + 4 * (6 * g + i), BE ? bswap(w) : w);
            }
        }
    }
};
