// Packing of 'v210' words from per-pixel sample lanes in AVX2 registers,
// shared by the RGB to 'v210' encoders and the planes to 'v210' packer.
// Only files built with -mavx2 include it, and their kernels run only after
// the processor reports AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace zavconv {

// Two v210 groups (12 pixels, 8 words) from the sample lanes L of their
// pixels (L_i = C_i | Y_i << 10): a group's words are L0 | C1 << 20,
// Y1 | L2 << 10, L3 | C4 << 20 and Y4 | L5 << 10, i.e. lane a shifted right
// by 0 or 10 or'ed with lane b shifted left by 20 (keeping its chroma) or
// 10. A block's twelve lanes start at lane 0 or 4 (Start) of the first of
// two vectors; each operand lane comes from one of them (blend).
struct V210PackLanes {
    int32_t a[2][8], b[2][8];  // lane within its vector, per start
    int aFromSecond[2], bFromSecond[2];  // blend masks
};
constexpr V210PackLanes makeV210PackLanes() {
    V210PackLanes t{};
    const int aOf[4] = {0, 1, 3, 4}, bOf[4] = {1, 2, 4, 5};
    for (int st = 0; st < 2; ++st)
        for (int l = 0; l < 8; ++l) {
            const int ra = 4 * st + 6 * (l / 4) + aOf[l % 4], rb = 4 * st + 6 * (l / 4) + bOf[l % 4];
            t.a[st][l] = ra % 8;
            t.b[st][l] = rb % 8;
            t.aFromSecond[st] |= (ra / 8) << l;
            t.bFromSecond[st] |= (rb / 8) << l;
        }
    return t;
}
constexpr V210PackLanes kV210PackLanes = makeV210PackLanes();

template <int Start>
inline void PackV210x2(uint8_t* d, __m256i v1, __m256i v2) {
    const V210PackLanes& t = kV210PackLanes;
    constexpr int fromA = kV210PackLanes.aFromSecond[Start], fromB = kV210PackLanes.bFromSecond[Start];
    const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.a[Start]));
    const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.b[Start]));
    const __m256i a =
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v1, ia), _mm256_permutevar8x32_epi32(v2, ia), fromA);
    const __m256i b =
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v1, ib), _mm256_permutevar8x32_epi32(v2, ib), fromB);
    const __m256i down = _mm256_setr_epi32(0, 10, 0, 10, 0, 10, 0, 10);
    const __m256i up = _mm256_setr_epi32(20, 10, 20, 10, 20, 10, 20, 10);
    const __m256i keep = _mm256_setr_epi32(0x3FF00000, -1, 0x3FF00000, -1, 0x3FF00000, -1, 0x3FF00000, -1);
    const __m256i w = _mm256_or_si256(_mm256_srlv_epi32(a, down), _mm256_and_si256(_mm256_sllv_epi32(b, up), keep));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), w);
}

// Eight groups (48 pixels, 128 bytes) from the lanes of six eight-pixel
// blocks.
inline void PackV210Step(uint8_t* d, const __m256i* lanes) {
    PackV210x2<0>(d, lanes[0], lanes[1]);
    PackV210x2<1>(d + 32, lanes[1], lanes[2]);
    PackV210x2<0>(d + 64, lanes[3], lanes[4]);
    PackV210x2<1>(d + 96, lanes[4], lanes[5]);
}

}  // namespace zavconv
