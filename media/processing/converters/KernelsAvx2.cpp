// AVX2 kernels of the converters the engines run on every frame (8-bit RGB
// to '2vuy' and 'v210', '2vuy' and 'v210' to 8-bit RGB, '2vuy' to 'v210').
// This file alone is built with -mavx2, and its table is used only after
// the processor reports AVX2. The kernels take the same fixed-point steps
// as the reference (16-bit for '2vuy' and the 'v210' decoders, 16-bit factor
// pairs multiply-added into 32 bits for the RGB to 'v210' encoders), so
// the results match it bit for bit; the remaining converters are the
// reference templates compiled for AVX2 (the compiler vectorises what it
// can). Row ends go to the reference templates, except in the 'v210'
// decoders, which run their last step on a copy of the row's end. The
// '2vuy' decoders also have a streaming form (non-temporal stores) that the
// frame runner uses for frames too large to stay in the last-level cache,
// and forms that convert a run of rows with their constants made once.
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterTables.h"
#include "media/processing/converters/V210EncodeWords.h"
#include "media/processing/converters/V210PackAvx2.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace {
#include "media/processing/converters/ConverterKernels.h"


// ---- 8-bit RGB to YCbCr ------------------------------------------------

// Eight pixels' sample lanes: lane i holds the chroma sample of pixel i
// (Cb for an even pixel, Cr of its pair for an odd one) in bits 0-9 and
// the pixel's Y in bits 10-19, the two samples in stream order as v210
// packs them. Bytes (0, 2) and (1, 3) of each pixel become word pairs,
// alpha's word the unit; one multiply-add per pair and matrix row gives
// the reference's sums (see V210EncodeWords.h), the chroma from the even
// pixels copied into both lanes of their pair.
template <int R, int G, int B>
inline __m256i samples8(const uint8_t* p, const zavconv::V210EncodeWords& f) {
    constexpr int A = 6 - R - G - B;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i lo = _mm256_and_si256(v, _mm256_set1_epi32(0x00FF00FF)), hi = _mm256_srli_epi16(v, 8);
    const __m256i unit = _mm256_set1_epi16(zavconv::kV210Unit);
    if (A % 2 == 0)
        lo = _mm256_blend_epi16(lo, unit, A == 0 ? 0x55 : 0xAA);
    else
        hi = _mm256_blend_epi16(hi, unit, A == 1 ? 0x55 : 0xAA);
    const __m256i y = _mm256_add_epi32(_mm256_madd_epi16(lo, _mm256_set1_epi32(static_cast<int>(f.yLo))),
                                       _mm256_madd_epi16(hi, _mm256_set1_epi32(static_cast<int>(f.yHi))));
    const int evens = _MM_SHUFFLE(2, 2, 0, 0);
    const __m256i c = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_shuffle_epi32(lo, evens), _mm256_set1_epi64x(static_cast<long long>(f.cLo))),
        _mm256_madd_epi16(_mm256_shuffle_epi32(hi, evens), _mm256_set1_epi64x(static_cast<long long>(f.cHi))));
    // From 8-bit codes the sums never leave 64-940 (Y) and 64-960 (chroma),
    // so the reference's clamp has nothing to do (every triple is checked
    // against it by the tests).
    const __m256i yv = _mm256_srai_epi32(y, zavconv::kV210LumaShift);
    const __m256i cv = _mm256_srai_epi32(c, zavconv::kV210ChromaShift);
    return _mm256_or_si256(cv, _mm256_slli_epi32(yv, 10));
}

// 16-bit fixed point: one R, G or B byte of sixteen pixels (in the lane
// order of packus over two eight-pixel loads: pixels 0-3, 8-11 | 4-7,
// 12-15), shifted up by 7 as the scalar form does.
template <int P>
inline __m256i channel7(__m256i v0, __m256i v1) {
    const __m256i a = _mm256_srli_epi32(_mm256_slli_epi32(v0, 24 - 8 * P), 24);
    const __m256i b = _mm256_srli_epi32(_mm256_slli_epi32(v1, 24 - 8 * P), 24);
    return _mm256_slli_epi16(_mm256_packus_epi32(a, b), 7);
}
// The fixed-point matrix row of the reference with factors per lane: the
// three rounded products, the offset and one half, shifted down and clamped.
inline __m256i encodeRow(__m256i r, __m256i g, __m256i b, __m256i kr, __m256i kg, __m256i kb, int16_t offset,
                         int16_t hi) {
    const __m256i acc = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhrs_epi16(r, kr), _mm256_mulhrs_epi16(g, kg)),
                                         _mm256_add_epi16(_mm256_mulhrs_epi16(b, kb), _mm256_set1_epi16(offset)));
    const __m256i v = _mm256_srai_epi16(acc, 7);
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_set1_epi16(16)), _mm256_set1_epi16(hi));
}
// Cb factor of column c in the even lanes, Cr in the odd ones.
inline __m256i chromaFactors(const zavconv::EncodeFixed& k, int c) {
    return _mm256_set1_epi32(static_cast<int>(static_cast<uint16_t>(k.k[1][c]) |
                                              static_cast<uint32_t>(static_cast<uint16_t>(k.k[2][c])) << 16));
}

template <class In, class M>
struct Avx2Encode2vuy;
template <int R, int G, int B, class M>
struct Avx2Encode2vuy<Rgb8Layout<R, G, B>, M> {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const zavconv::EncodeFixed& k = M::kEncFixed;
        const __m256i yr = _mm256_set1_epi16(k.k[0][0]), yg = _mm256_set1_epi16(k.k[0][1]),
                      yb = _mm256_set1_epi16(k.k[0][2]);
        const __m256i cr = chromaFactors(k, 0), cg = chromaFactors(k, 1), cb = chromaFactors(k, 2);
        // Each even lane's value copied over its odd neighbour.
        const __m256i evens = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5,
                                               4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
        int i = 0;
        // Sixteen pixels a step. Chroma is computed only from the even
        // pixels: their channels copied into the odd lanes, one matrix pass
        // with Cb factors in the even lanes and Cr in the odd ones gives the
        // pairs' Cb, Cr in stream order, and each lane takes its Y in the
        // high byte.
        for (; i + 16 <= width; i += 16) {
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i + 32));
            const __m256i r = channel7<R>(v0, v1), g = channel7<G>(v0, v1), b = channel7<B>(v0, v1);
            const __m256i y = encodeRow(r, g, b, yr, yg, yb, (16 << 7) + 64, 235);
            const __m256i c = encodeRow(_mm256_shuffle_epi8(r, evens), _mm256_shuffle_epi8(g, evens),
                                        _mm256_shuffle_epi8(b, evens), cr, cg, cb, (128 << 7) + 64, 240);
            const __m256i w = _mm256_or_si256(c, _mm256_slli_epi16(y, 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i), _mm256_permute4x64_epi64(w, 0xD8));
        }
        Encode2vuy<Rgb8Layout<R, G, B>, M>::run(d + 2 * i, s + 4 * i, width - i);
    }
};

template <class In, class M>
struct Avx2EncodeV210;
template <int R, int G, int B, class M>
struct Avx2EncodeV210<Rgb8Layout<R, G, B>, M> {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        int i = 0;
        // 48 pixels (eight groups) a step: six vectors of sample lanes,
        // packed two groups (twelve lanes) at a time straight from the
        // registers.
        static constexpr zavconv::V210EncodeWords kWords = zavconv::MakeV210EncodeWords<R, G, B>(M::kEncFixed10);
        for (; i + 48 <= width; i += 48) {
            __m256i lanes[6];
            for (int j = 0; j < 6; ++j) lanes[j] = samples8<R, G, B>(s + 4 * (i + 8 * j), kWords);
            uint8_t* o = d + 16 * (i / 6);
            zavconv::PackV210Step(o, lanes);
        }
        EncodeV210<Rgb8Layout<R, G, B>, M>::run(d + 16 * (i / 6), s + 4 * i, width - i);
    }
};

// ---- YCbCr to 8-bit RGB ------------------------------------------------

// The decoders' fixed-point matrix as vector constants, built once a row
// (rebuilt at every step, the broadcasts cost a loop as much as a sixth of
// its work); yOffset is the luma offset plus `adjust`.
struct MatrixConsts {
    __m256i y, yOffset, b, gFromCb, gFromCr, r, alpha;
    MatrixConsts(const zavconv::DecodeFixed& k, int adjust)
        : y(_mm256_set1_epi16(k.y)), yOffset(_mm256_set1_epi16(static_cast<int16_t>(k.yOffset + adjust))),
          b(_mm256_set1_epi16(k.b)), gFromCb(_mm256_set1_epi16(k.gFromCb)), gFromCr(_mm256_set1_epi16(k.gFromCr)),
          r(_mm256_set1_epi16(k.r)), alpha(_mm256_set1_epi16(255)) {}
};

// The decoders' fixed-point matrix: Y << 7 with its offset (yq) plus the
// chroma terms (cbs, crs) give B, G, R in 16-bit lanes, which packus
// clamps to bytes: bytes 0 and 2 of each pixel in one vector, 1 and 3 in
// the other, interleaved to byte pairs w01 (pixels' bytes 0-1) and w23.
// The reference's sums saturate; where the caller knows that G's and R's
// cannot (GreenRedFit), they take the plain add, which runs on more of the
// processor's vector ports than the saturating one.
template <int A, int R, int G, int B, bool GreenRedFit = false>
__attribute__((always_inline)) inline void matrixToBytePairs(const MatrixConsts& m, __m256i yq, __m256i cbs,
                                                             __m256i crs, __m256i* w01, __m256i* w23) {
    auto add = [](__m256i a, __m256i b) { return GreenRedFit ? _mm256_add_epi16(a, b) : _mm256_adds_epi16(a, b); };
    const __m256i bv = _mm256_srai_epi16(_mm256_adds_epi16(yq, _mm256_mulhrs_epi16(cbs, m.b)), 6);
    const __m256i gv =
        _mm256_srai_epi16(add(add(yq, _mm256_mulhrs_epi16(cbs, m.gFromCb)), _mm256_mulhrs_epi16(crs, m.gFromCr)), 6);
    const __m256i rv = _mm256_srai_epi16(add(yq, _mm256_mulhrs_epi16(crs, m.r)), 6);
    // The channel the output layout puts at byte `pos` (alpha is 255).
    auto at = [&](int pos) { return pos == R ? rv : pos == G ? gv : pos == B ? bv : m.alpha; };
    const __m256i p02 = _mm256_packus_epi16(at(0), at(2)), p13 = _mm256_packus_epi16(at(1), at(3));
    *w01 = _mm256_unpacklo_epi8(p02, p13);
    *w23 = _mm256_unpackhi_epi8(p02, p13);
}

// Pixels 0-3, 8-11 (lo) and 4-7, 12-15 (hi) of sixteen, joined into two
// stores: the low halves by an insert, the high ones by a permute (the two
// lane-crossing steps that cost least here). Streaming stores (d 32-byte
// aligned) write around the caches: see Avx2Decode2vuy's streaming form.
template <bool Stream = false>
__attribute__((always_inline)) inline void storeBytePairs(uint8_t* d, __m256i w01, __m256i w23) {
    const __m256i lo = _mm256_unpacklo_epi16(w01, w23), hi = _mm256_unpackhi_epi16(w01, w23);
    const __m256i a = _mm256_inserti128_si256(lo, _mm256_castsi256_si128(hi), 1);
    const __m256i b = _mm256_permute2x128_si256(lo, hi, 0x31);
    if constexpr (Stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d), a);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 32), b);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), b);
    }
}

// 8-bit 2vuy: the bounds of each term over every code (each is monotonic in
// its sample), so a static_assert can show which sums stay in 16 bits.
constexpr int mulhrsConst(int a, int k) { return (a * k + 0x4000) >> 15; }
struct TermRange {
    int lo, hi;
};
constexpr TermRange chromaTerm(int k) {
    const int a = mulhrsConst(-128 * 256, k), b = mulhrsConst(127 * 256, k);
    return {a < b ? a : b, a < b ? b : a};
}
constexpr bool greenRedFit(const zavconv::DecodeFixed& k) {
    const int yLo = mulhrsConst(0, k.y) + k.yOffset, yHi = mulhrsConst(255 * 128, k.y) + k.yOffset;
    const TermRange gb = chromaTerm(k.gFromCb), gr = chromaTerm(k.gFromCr), r = chromaTerm(k.r);
    const bool g = yLo + gb.lo >= -32768 && yHi + gb.hi <= 32767 && yLo + gb.lo + gr.lo >= -32768 &&
                   yHi + gb.hi + gr.hi <= 32767;
    return g && yLo + r.lo >= -32768 && yHi + r.hi <= 32767;
}
static_assert(greenRedFit(zavconv::kDecodeFixed601) && greenRedFit(zavconv::kDecodeFixed709),
              "the 8-bit decoders' G and R sums fit 16 bits");

// Y << 7 times the luma factor is the same rounded product as Y times a
// (one multiply-add of the 2vuy bytes, Cb and Cr weighted 0) times
// y * 128 / a: a is the first factor up to 127 that divides y * 128 and
// leaves a 16-bit quotient.
constexpr int lumaBytesFactor(int y) {
    for (int a = 127; a > 0; --a)
        if (y * 128 % a == 0 && y * 128 / a <= 32767) return a;
    return 0;
}
// Evaluated once per matrix at compile time (a search at run time would
// cost each row more than its conversion saves).
template <class M>
struct LumaSplit {
    static constexpr int kBytes = lumaBytesFactor(M::kDecFixed.y);
    static_assert(kBytes > 0, "the luma factor splits into a byte and a 16-bit factor");
    static constexpr int kRest = M::kDecFixed.y * 128 / kBytes;
};

// The 2vuy decoders' own constants, beside the matrix's.
struct Decode2vuyConsts {
    MatrixConsts m;
    __m256i ones, high, sign, cbPick, crPick, lumaBytes, lumaRest;
    Decode2vuyConsts(const zavconv::DecodeFixed& k, int lumaFactorBytes, int lumaFactorRest)
        : m(k, 0), ones(_mm256_set1_epi32(-1)), high(_mm256_set1_epi16(static_cast<int16_t>(0xFF00))),
          sign(_mm256_set1_epi16(static_cast<int16_t>(0x7F80))),
          cbPick(_mm256_setr_epi8(-128, 0, -128, 1, -128, 4, -128, 5, -128, 8, -128, 9, -128, 12, -128, 13,  //
                                  -128, 0, -128, 1, -128, 4, -128, 5, -128, 8, -128, 9, -128, 12, -128, 13)),
          crPick(_mm256_setr_epi8(-128, 2, -128, 3, -128, 6, -128, 7, -128, 10, -128, 11, -128, 14, -128, 15,  //
                                  -128, 2, -128, 3, -128, 6, -128, 7, -128, 10, -128, 11, -128, 14, -128, 15)),
          lumaBytes(_mm256_set1_epi16(static_cast<int16_t>(lumaFactorBytes << 8))),
          lumaRest(_mm256_set1_epi16(static_cast<int16_t>(lumaFactorRest))) {}
};

// Sixteen pixels from eight 2vuy pairs v, in two stages. The odd bytes of
// `own` hold each pair's chroma (a load one byte before v) and those of
// `next` the next pair's (three bytes after). ~avg(~own, ~next) is the
// floor of the two codes' mean; one register then holds each pair's chroma
// (even bytes, from v) and the means (odd bytes), sign-flipped as
// (C - 128) << 8 wants (the complement undone by the 0x7F), and one shuffle
// each gives every even pixel its pair's Cb or Cr and every odd pixel the
// mean. The luma product is one multiply-add of v's bytes (Y times
// lumaBytes' factor, the chroma byte weighted 0) and one rounding multiply,
// equal to the reference's (Y << 7) times the luma factor. All other steps
// are the reference's.
struct TwoVuyLanes {
    __m256i cbs, crs, yq;
};
inline TwoVuyLanes twoVuyLanes(const Decode2vuyConsts& c, __m256i v, __m256i own, __m256i next) {
    const __m256i mean = _mm256_avg_epu8(_mm256_xor_si256(own, c.ones), _mm256_xor_si256(next, c.ones));
    const __m256i x = _mm256_xor_si256(_mm256_blendv_epi8(v, mean, c.high), c.sign);
    return {_mm256_shuffle_epi8(x, c.cbPick), _mm256_shuffle_epi8(x, c.crPick),
            _mm256_add_epi16(_mm256_mulhrs_epi16(_mm256_maddubs_epi16(v, c.lumaBytes), c.lumaRest), c.m.yOffset)};
}
// The matrix and the stores are forced inline: left to its own count, GCC
// called them from the 2vuy loop once the streaming forms existed beside it
// (2.4 times slower, every constant reloaded).
template <int A, int R, int G, int B, bool Stream>
__attribute__((always_inline)) inline void storeTwoVuy(const Decode2vuyConsts& c, const TwoVuyLanes& l, uint8_t* d) {
    __m256i w01, w23;
    matrixToBytePairs<A, R, G, B, true>(c.m, l.yq, l.cbs, l.crs, &w01, &w23);
    storeBytePairs<Stream>(d, w01, w23);
}
// The same for a row's edge steps, out of line: inlined beside the loop,
// they cost it registers (the loop's code is the compiler's choice then).
template <int A, int R, int G, int B, bool Stream>
__attribute__((noinline)) void storeTwoVuyEdge(const Decode2vuyConsts& c, const TwoVuyLanes& l, uint8_t* d) {
    storeTwoVuy<A, R, G, B, Stream>(c, l, d);
}

// Eight pairs (sixteen pixels) a step from pair p0 while the pair after
// them exists (the caller checks pairs >= p0 + 9); a last step of exactly
// eight pairs makes its last pair its own neighbour, as the row end does.
// Returns the pairs done. A step at the row's start takes its own chroma
// from v shifted a byte within each lane (the byte before the row is never
// read); the odd bytes are the same. Each step makes the next step's lanes
// before it converts and stores its own: the processor's vector scheduler
// then holds the independent front of the next step beside the long chain
// of this one, where in program order it waited behind it. Streaming steps
// start at p0, the row's first 32-byte boundary (pairs are 8 bytes); the up
// to three pairs before it go out in one ordinary step.
template <int A, int R, int G, int B, bool Stream>
__attribute__((always_inline)) inline int decode2vuySteps(const Decode2vuyConsts& c, const uint8_t* s, uint8_t* d,
                                                          int pairs, int p0) {
    auto at = [s](int offset) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + offset)); };
    if constexpr (Stream) {
        if (p0 > 0) {
            const __m256i v = at(0);
            storeTwoVuyEdge<A, R, G, B, false>(c, twoVuyLanes(c, v, _mm256_slli_si256(v, 1), at(3)), d);
        }
    }
    const __m256i first = at(4 * p0);
    TwoVuyLanes lanes = twoVuyLanes(c, first, p0 == 0 ? _mm256_slli_si256(first, 1) : at(4 * p0 - 1), at(4 * p0 + 3));
    int p = p0 + 8;
    for (; p + 9 <= pairs; p += 8) {
        const TwoVuyLanes ahead = twoVuyLanes(c, at(4 * p), at(4 * p - 1), at(4 * p + 3));
        storeTwoVuy<A, R, G, B, Stream>(c, lanes, d + 8 * (p - 8));
        lanes = ahead;
    }
    storeTwoVuy<A, R, G, B, Stream>(c, lanes, d + 8 * (p - 8));
    if (p + 8 == pairs) {
        const __m256i v = at(4 * p);
        const __m256i n = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
        storeTwoVuyEdge<A, R, G, B, Stream>(c, twoVuyLanes(c, v, _mm256_slli_si256(v, 1), _mm256_slli_si256(n, 1)),
                                            d + 8 * p);
        p += 8;
    }
    return p;
}

// The streaming form (Stream), for frames too large to stay in the
// last-level cache (the frame runner picks it, see StreamingKernel): the
// same pixels, their stores non-temporal, so no output line is read for
// ownership first and the output does not evict the source frame. A row on
// which no pair starts at a 32-byte boundary (its address not a multiple
// of 8) runs the ordinary form. The caller fences the stores before others
// read the rows. `rows` converts a run of rows with the constants made
// once (the frame runner's form, see RowsKernel).
template <class Out, class M, bool Stream = false>
struct Avx2Decode2vuy;
template <int A, int R, int G, int B, class M, bool Stream>
struct Avx2Decode2vuy<Rgba8OutLayout<A, R, G, B>, M, Stream> {
    using Ordinary = Avx2Decode2vuy<Rgba8OutLayout<A, R, G, B>, M, false>;
    static Decode2vuyConsts consts() {
        return Decode2vuyConsts(M::kDecFixed, LumaSplit<M>::kBytes, LumaSplit<M>::kRest);
    }
    // The first pair of the row's streaming steps, or -1 for none.
    static int streamFrom(const uint8_t* d) {
        const unsigned off = static_cast<unsigned>(reinterpret_cast<uintptr_t>(d) % 32);
        return off % 8 != 0 ? -1 : static_cast<int>((32 - off) % 32 / 8);
    }
    // One row with the constants made: the vector steps where the row is
    // long enough for them, the reference template for the rest.
    __attribute__((always_inline)) static void row(const Decode2vuyConsts& c, uint8_t* d, const uint8_t* s,
                                                   int width) {
        const int pairs = width / 2;
        int p = 0, p0 = 0;
        if constexpr (Stream) {
            p0 = streamFrom(d);
            if (p0 < 0) return Ordinary::run(d, s, width);  // out of line: the rare row
        }
        if (pairs >= p0 + 9)
            p = decode2vuySteps<A, R, G, B, Stream>(c, s, d, pairs, p0);
        Decode2vuy<Rgba8OutLayout<A, R, G, B>, M>::run(d + 8 * p, s + 4 * p, 2 * (pairs - p));
    }
    static void run(void* dst, const void* src, int width) {
        row(consts(), static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width);
    }
    static void rows(void* dst, ptrdiff_t dstRowBytes, const void* src, ptrdiff_t srcRowBytes, int width, int count) {
        const Decode2vuyConsts c = consts();
        for (int r = 0; r < count; ++r)
            row(c, static_cast<uint8_t*>(dst) + r * dstRowBytes, static_cast<const uint8_t*>(src) + r * srcRowBytes,
                width);
    }
};

// 'v210' to 8-bit RGB on 16-bit lanes, an eight-group (48-pixel) step as
// six eight-pixel blocks, two to a vector. Block b reads the 32 bytes at
// kV210Blocks.at[b], which hold every field its pixels need (the chroma of
// the pair after its last pixel included). A field of the block's pixels is
// gathered by two in-lane byte shuffles, one from each 16-byte half of the
// window, into the two bytes that hold it; a multiply by a power of two
// shifts it to bit 5 (Y) or bit 6 (Cb, Cr) of its lane and a mask clears the
// rest, so the samples come out scaled as the matrix takes them.
enum V210Field { kFieldY, kFieldCb, kFieldCr, kFieldCbNext, kFieldCrNext, kFieldCount };
struct V210Blocks {
    int at[6];
    int8_t lo[3][kFieldCount][32], hi[3][kFieldCount][32];
    int16_t mul[3][kFieldCount][16];
    bool fits;  // every block's fields lie within its 32 bytes
};
// The byte and bit where field c of pixel q starts: Y, the chroma of the
// pixel's pair, and the chroma it means with its own (the next pair's for
// an odd pixel, its own pair's for an even one, whose mean is then itself).
constexpr void v210FieldAt(int c, int q, int& byte, int& bit) {
    const int p = c == kFieldY ? q : c == kFieldCb || c == kFieldCr ? q & ~1 : q & 1 ? q + 1 : q, r = p % 6;
    // Fields of a group: Cb0 Y0 Cr0 Y1 Cb2 Y2 Cr2 Y3 Cb4 Y4 Cr4 Y5.
    const int f = c == kFieldY ? 2 * r + 1 : c == kFieldCb || c == kFieldCbNext ? 2 * r : 2 * r + 2;
    byte = 16 * (p / 6) + 4 * (f / 3) + 10 * (f % 3) / 8;
    bit = 10 * (f % 3) % 8;
}
constexpr V210Blocks makeV210Blocks() {
    V210Blocks t{};
    t.fits = true;
    for (int b = 0; b < 6; ++b) {
        int first = 1 << 20, last = 0;
        for (int q = 8 * b; q < 8 * b + 8; ++q)
            for (int c = 0; c < kFieldCount; ++c) {
                int byte = 0, bit = 0;
                v210FieldAt(c, q, byte, bit);
                first = byte < first ? byte : first;
                last = byte + 1 > last ? byte + 1 : last;
            }
        t.at[b] = first;
        t.fits = t.fits && last < first + 32;
    }
    for (int b = 0; b < 6; ++b)
        for (int l = 0; l < 8; ++l)
            for (int c = 0; c < kFieldCount; ++c) {
                int byte = 0, bit = 0;
                v210FieldAt(c, 8 * b + l, byte, bit);
                for (int e = 0; e < 2; ++e) {
                    const int x = byte + e - t.at[b], i = 16 * (b % 2) + 2 * l + e;
                    t.lo[b / 2][c][i] = static_cast<int8_t>(x < 16 ? x : -128);
                    t.hi[b / 2][c][i] = static_cast<int8_t>(x >= 16 ? x - 16 : -128);
                }
                t.mul[b / 2][c][8 * (b % 2) + l] = static_cast<int16_t>(1 << ((c == kFieldY ? 5 : 6) - bit));
            }
    return t;
}
constexpr V210Blocks kV210Blocks = makeV210Blocks();
static_assert(kV210Blocks.fits, "a block's fields must lie within its 32-byte window");
static_assert(kV210Blocks.at[5] + 32 <= 16 * 9, "a step reads no further than the group after it");

inline __m256i load256(const void* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Blocks 2j and 2j + 1 (pixels 16j..16j+15) of the step at s.
template <int A, int R, int G, int B>
inline void decodeV210x16(const MatrixConsts& m, const uint8_t* s, int j, uint8_t* d) {
    const __m128i* p0 = reinterpret_cast<const __m128i*>(s + kV210Blocks.at[2 * j]);
    const __m128i* p1 = reinterpret_cast<const __m128i*>(s + kV210Blocks.at[2 * j + 1]);
    const __m256i w0 = _mm256_loadu2_m128i(p1, p0), w1 = _mm256_loadu2_m128i(p1 + 1, p0 + 1);
    auto field = [&](int c, __m256i mask) {
        const __m256i x = _mm256_or_si256(_mm256_shuffle_epi8(w0, load256(kV210Blocks.lo[j][c])),
                                          _mm256_shuffle_epi8(w1, load256(kV210Blocks.hi[j][c])));
        return _mm256_and_si256(_mm256_mullo_epi16(x, load256(kV210Blocks.mul[j][c])), mask);
    };
    const __m256i yMask = _mm256_set1_epi16(0x7FE0), cMask = _mm256_set1_epi16(static_cast<int16_t>(0xFFC0));
    // Y << 5, limited to 64..940.
    const __m256i y =
        _mm256_min_epi16(_mm256_max_epi16(field(kFieldY, yMask), _mm256_set1_epi16(64 << 5)), _mm256_set1_epi16(940 << 5));
    const __m256i yq = _mm256_add_epi16(_mm256_mulhrs_epi16(y, m.y), m.yOffset);
    // C << 6: the unsigned mean of two is (a + b) << 5 exactly, and the mask
    // floors it to the codes' mean << 6; limited to 64..960, the sign flip
    // makes (C - 512) << 6.
    auto chroma = [&](int own, int next) {
        const __m256i c = _mm256_and_si256(_mm256_avg_epu16(field(own, cMask), field(next, cMask)), cMask);
        const __m256i l = _mm256_min_epu16(_mm256_max_epu16(c, _mm256_set1_epi16(64 << 6)),
                                           _mm256_set1_epi16(static_cast<int16_t>(960 << 6)));
        return _mm256_xor_si256(l, _mm256_set1_epi16(static_cast<int16_t>(0x8000)));
    };
    __m256i w01, w23;
    matrixToBytePairs<A, R, G, B>(m, yq, chroma(kFieldCb, kFieldCbNext), chroma(kFieldCr, kFieldCrNext), &w01, &w23);
    storeBytePairs(d, w01, w23);
}

template <class Out, class M>
struct Avx2DecodeV210;
template <int A, int R, int G, int B, class M>
struct Avx2DecodeV210<Rgba8OutLayout<A, R, G, B>, M> {
    // The 10-bit samples enter the matrix at Y << 5, so the offset is 32 less.
    static void step(const MatrixConsts& m, const uint8_t* s, uint8_t* d) {
        for (int j = 0; j < 3; ++j) decodeV210x16<A, R, G, B>(m, s, j, d + 64 * j);
    }
    // Whole steps while the group after them exists; the row's last (at
    // most eight) groups run the same step on a copy followed by the last
    // group's first word, as the row end makes the last group its own
    // neighbour, and only the row's pixels are copied out.
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const int groups = (width + 5) / 6;
        const MatrixConsts m(M::kDecFixed10, -32);
        int g = 0;
        for (; g + 9 <= groups; g += 8) step(m, s + 16 * g, d + 24 * g);
        if (g >= groups) return;
        alignas(32) uint8_t in[16 * 9] = {};
        alignas(32) uint8_t out[4 * 48];
        const int rest = groups - g;
        std::memcpy(in, s + 16 * g, static_cast<size_t>(16 * rest));
        std::memcpy(in + 16 * rest, s + 16 * (groups - 1), 4);
        step(m, in, out);
        std::memcpy(d + 24 * g, out, static_cast<size_t>(4 * (width - 6 * g)));
    }
};

// ---- 2vuy to v210 ------------------------------------------------------

struct Avx2Widen2vuyToV210 {
    static void run(void* dst, const void* src, int width) {
        const uint8_t* s = static_cast<const uint8_t*>(src);
        uint8_t* d = static_cast<uint8_t*>(dst);
        const __m256i sel = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m256i m0 = _mm256_set1_epi32(0xFF), m1 = _mm256_set1_epi32(0xFF00), m2 = _mm256_set1_epi32(0xFF0000);
        const int groups = width / 6;
        int g = 0;
        // Two groups a step; the second 16-byte load reaches 4 bytes past
        // them, so the last step stays inside the row.
        for (; g + 2 < groups; g += 2) {
            const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(s + 12 * g + 12),
                                                  reinterpret_cast<const __m128i*>(s + 12 * g));
            const __m256i b = _mm256_shuffle_epi8(v, sel);
            const __m256i w = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(b, m0), 2), _mm256_slli_epi32(_mm256_and_si256(b, m1), 4)),
                _mm256_slli_epi32(_mm256_and_si256(b, m2), 6));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16 * g), w);
        }
        Widen2vuyToV210::run(d + 16 * g, s + 12 * g, width - 6 * g);
    }
};

SSE_RowConverter g_avx2[zavconv::kConvCount];
SSE_RowConverter g_avx2Streaming[zavconv::kConvCount];
zavconv::RowsConverter g_avx2Rows[2][zavconv::kConvCount];  // [streaming]

void fill() {
    const SSE_RowConverter generic[] = {
#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...) &__VA_ARGS__::run,
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
    };
    for (int i = 0; i < zavconv::kConvCount; ++i) g_avx2[i] = generic[i];
    using namespace zavconv;
    g_avx2[k_SSE_ARGB8_To_CbYCrY8_601] = &Avx2Encode2vuy<Argb8In, M601>::run;
    g_avx2[k_SSE_ARGB8_To_CbYCrY8_709] = &Avx2Encode2vuy<Argb8In, M709>::run;
    g_avx2[k_SSE_BGRA8_To_CbYCrY8_601] = &Avx2Encode2vuy<Bgra8In, M601>::run;
    g_avx2[k_SSE_BGRA8_To_CbYCrY8_709] = &Avx2Encode2vuy<Bgra8In, M709>::run;
    g_avx2[k_SSE_RGBA8_To_CbYCrY8_601] = &Avx2Encode2vuy<Rgba8In, M601>::run;
    g_avx2[k_SSE_RGBA8_To_CbYCrY8_709] = &Avx2Encode2vuy<Rgba8In, M709>::run;
    g_avx2[k_SSE_ARGB8_To_v210_601] = &Avx2EncodeV210<Argb8In, M601>::run;
    g_avx2[k_SSE_ARGB8_To_v210_709] = &Avx2EncodeV210<Argb8In, M709>::run;
    g_avx2[k_SSE_BGRA8_To_v210_601] = &Avx2EncodeV210<Bgra8In, M601>::run;
    g_avx2[k_SSE_BGRA8_To_v210_709] = &Avx2EncodeV210<Bgra8In, M709>::run;
    g_avx2[k_SSE_RGBA8_To_v210_601] = &Avx2EncodeV210<Rgba8In, M601>::run;
    g_avx2[k_SSE_RGBA8_To_v210_709] = &Avx2EncodeV210<Rgba8In, M709>::run;
    g_avx2[k_SSE_CbYCrY8_601_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M601>::run;
    g_avx2[k_SSE_CbYCrY8_601_To_RGBA8] = &Avx2Decode2vuy<Rgba8Out, M601>::run;
    g_avx2[k_SSE_CbYCrY8_709_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M709>::run;
    g_avx2[k_SSE_v210_601_To_ARGB8] = &Avx2DecodeV210<Argb8Out, M601>::run;
    g_avx2[k_SSE_v210_601_To_BGRA8] = &Avx2DecodeV210<Bgra8Out, M601>::run;
    g_avx2[k_SSE_v210_601_To_RGBA8] = &Avx2DecodeV210<Rgba8Out, M601>::run;
    g_avx2[k_SSE_v210_709_To_ARGB8] = &Avx2DecodeV210<Argb8Out, M709>::run;
    g_avx2[k_SSE_v210_709_To_BGRA8] = &Avx2DecodeV210<Bgra8Out, M709>::run;
    g_avx2[k_SSE_v210_709_To_RGBA8] = &Avx2DecodeV210<Rgba8Out, M709>::run;
    g_avx2[k_SSE_CbYCrY8_To_v210] = &Avx2Widen2vuyToV210::run;
    g_avx2Streaming[k_SSE_CbYCrY8_601_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M601, true>::run;
    g_avx2Streaming[k_SSE_CbYCrY8_601_To_RGBA8] = &Avx2Decode2vuy<Rgba8Out, M601, true>::run;
    g_avx2Streaming[k_SSE_CbYCrY8_709_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M709, true>::run;
    g_avx2Rows[0][k_SSE_CbYCrY8_601_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M601>::rows;
    g_avx2Rows[0][k_SSE_CbYCrY8_601_To_RGBA8] = &Avx2Decode2vuy<Rgba8Out, M601>::rows;
    g_avx2Rows[0][k_SSE_CbYCrY8_709_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M709>::rows;
    g_avx2Rows[1][k_SSE_CbYCrY8_601_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M601, true>::rows;
    g_avx2Rows[1][k_SSE_CbYCrY8_601_To_RGBA8] = &Avx2Decode2vuy<Rgba8Out, M601, true>::rows;
    g_avx2Rows[1][k_SSE_CbYCrY8_709_To_BGRA8] = &Avx2Decode2vuy<Bgra8Out, M709, true>::rows;
}

}  // namespace

namespace zavconv {

const SSE_RowConverter* Avx2Kernels() {
    static const bool ok = [] {
        if (!__builtin_cpu_supports("avx2")) return false;
        fill();
        return true;
    }();
    return ok ? g_avx2 : nullptr;
}

const SSE_RowConverter* Avx2StreamingKernels() { return Avx2Kernels() ? g_avx2Streaming : nullptr; }

const RowsConverter* Avx2RowsKernels(bool streaming) { return Avx2Kernels() ? g_avx2Rows[streaming ? 1 : 0] : nullptr; }

}  // namespace zavconv
