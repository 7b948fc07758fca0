// The 16-bit fixed-point conversions against the float tables they
// replace: over every (Y, Cb, Cr) triple for the '2vuy' decoders and every
// (R, G, B) triple for the encoders, each result is within one code of the
// float result (the tables' sums, limited and rounded to nearest even), and
// all but a small share are equal; the same for the encoders to 'v210'
// (16-bit factors summed in 32 bits) over every 8-bit triple and a sample
// of 10-bit ones, whose factors also keep each row's exact sum. The 'v210'
// decoders (truncating) over every (Y, Cb) and (Y, Cr) pair for blue and
// red, and for green through the largest error of each of its three
// terms. The vector kernels are checked against the fixed-point reference
// bit for bit in PixelConverterKernelsTest.
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterTables.h"
#include "media/processing/converters/PixelConverters.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

using namespace zavconv;

namespace {
#include "media/processing/converters/ConverterKernels.h"

int roundNearestEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// One channel of the float decode: Y + Cb + Cr entries, limited, rounded.
int floatDecode(const DecodeTableSet<256>& t, int lane, int y, int cb, int cr) {
    float v = t.Y[y].v[lane] + t.Cb[cb].v[lane] + t.Cr[cr].v[lane];
    v = v < 255.0f ? v : 255.0f;
    v = v > 0.0f ? v : 0.0f;
    return roundNearestEven(v);
}

// One component of the float encode: the R, G, B entries of the even
// pixel summed in order, offset, limited, rounded.
int floatEncode(const EncodeTableSet<256>& t, int lane, int r, int g, int b) {
    const bool luma = lane == kEncY0;
    float v = ((t.R0[r].v[lane] + t.G0[g].v[lane]) + t.B0[b].v[lane]) + (luma ? 16.0f : 128.0f);
    v = v > 16.0f ? v : 16.0f;
    v = v < (luma ? 235.0f : 240.0f) ? v : (luma ? 235.0f : 240.0f);
    return roundNearestEven(v);
}

struct Tally {
    long long values = 0, differ = 0;
    int worst = 0;
    void add(int got, int want) {
        ++values;
        const int d = std::abs(got - want);
        if (d) ++differ;
        if (d > worst) worst = d;
    }
};

// n + 1 BGRA pixels: pixel i has B = i & 255, G = i >> 8 and the row's R, so
// a row and its one-pixel shift meet every (B, G) pair as even and odd pixel.
void FillBgraRow(std::vector<uint8_t>& src, int r, int n) {
    for (int i = 0; i <= n; ++i) {
        uint8_t* p = src.data() + 4 * i;
        p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(i >> 8), p[2] = static_cast<uint8_t>(r);
        p[3] = 0;
    }
}

class FixedPointTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SSE_Initialize(), 1); }
};

// Rows of 256 pairs with one (Cb, Cr): the even pixel of pair i has Y = i
// and the pair's own chroma (the odd ones, between equal neighbours, too).
TEST_F(FixedPointTest, TwoVuyDecodeWithinOneCodeOfTheFloatTables) {
    const struct {
        int id;
        const DecodeTableSet<256>& t;
    } cases[] = {{k_SSE_CbYCrY8_601_To_BGRA8, Decode8Tables}, {k_SSE_CbYCrY8_709_To_BGRA8, Decode8Tables709}};
    for (const auto& c : cases) {
        std::vector<uint8_t> src(256 * 4), out(512 * 4);
        Tally tally;
        for (int cb = 0; cb < 256; ++cb)
            for (int cr = 0; cr < 256; ++cr) {
                for (int y = 0; y < 256; ++y) {
                    uint8_t* p = src.data() + 4 * y;
                    p[0] = static_cast<uint8_t>(cb), p[1] = static_cast<uint8_t>(y);
                    p[2] = static_cast<uint8_t>(cr), p[3] = static_cast<uint8_t>(y);
                }
                kReferenceKernels[c.id](out.data(), src.data(), 512);
                for (int y = 0; y < 256; ++y)
                    for (int half = 0; half < 2; ++half) {
                        const uint8_t* q = out.data() + 8 * y + 4 * half;
                        tally.add(q[0], floatDecode(c.t, kDecB, y, cb, cr));
                        tally.add(q[1], floatDecode(c.t, kDecG, y, cb, cr));
                        tally.add(q[2], floatDecode(c.t, kDecR, y, cb, cr));
                        ASSERT_EQ(q[3], 255);
                    }
            }
        EXPECT_LE(tally.worst, 1) << c.id;
        // About 0.5% differ (near the float results' rounding ties).
        EXPECT_LT(tally.differ * 100, tally.values) << c.id << ": " << tally.differ << " of " << tally.values;
    }
}

// Rows of 65536 pixels with one R and every (G, B); run once from pixel 0
// and once from pixel 1, so every triple is an even pixel (Y0, Cb, Cr)
// once and an odd one (Y1) once.
TEST_F(FixedPointTest, TwoVuyEncodeWithinOneCodeOfTheFloatTables) {
    const struct {
        int id;
        const EncodeTableSet<256>& t;
    } cases[] = {{k_SSE_BGRA8_To_CbYCrY8_601, Encode8Tables601}, {k_SSE_BGRA8_To_CbYCrY8_709, Encode8Tables709}};
    const int n = 65536;
    for (const auto& c : cases) {
        std::vector<uint8_t> src(4 * (n + 1)), out(2 * n);
        Tally tally;
        for (int r = 0; r < 256; ++r) {
            FillBgraRow(src, r, n);
            for (int shift = 0; shift < 2; ++shift) {
                kReferenceKernels[c.id](out.data(), src.data() + 4 * shift, n);
                for (int k = 0; k < n / 2; ++k) {
                    const int e = (2 * k + shift) & 0xFFFF, o = (2 * k + 1 + shift) & 0xFFFF;
                    const uint8_t* q = out.data() + 4 * k;
                    tally.add(q[0], floatEncode(c.t, kEncCb, r, e >> 8, e & 255));
                    tally.add(q[1], floatEncode(c.t, kEncY0, r, e >> 8, e & 255));
                    tally.add(q[2], floatEncode(c.t, kEncCr, r, e >> 8, e & 255));
                    tally.add(q[3], floatEncode(c.t, kEncY0, r, o >> 8, o & 255));
                }
            }
        }
        EXPECT_LE(tally.worst, 1) << c.id;
        EXPECT_LT(tally.differ * 100, tally.values) << c.id << ": " << tally.differ << " of " << tally.values;
    }
}

// One component of the float 10-bit encode from 10-bit indexes: the even
// pixel's entries summed in order, offset, limited, rounded.
int floatEncode10(const EncodeTableSet<1024>& t, int lane, int r, int g, int b) {
    const bool luma = lane == kEncY0;
    float v = ((t.R0[r].v[lane] + t.G0[g].v[lane]) + t.B0[b].v[lane]) + (luma ? 64.0f : 512.0f);
    v = v > 64.0f ? v : 64.0f;
    v = v < (luma ? 940.0f : 960.0f) ? v : (luma ? 940.0f : 960.0f);
    return roundNearestEven(v);
}

// The 10-bit samples of a v210 row in stream order (Cb Y0 Cr Y1 per pair),
// into a buffer the caller keeps (the exhaustive test unpacks 2^25 rows'
// worth of samples).
void v210Samples(const std::vector<uint8_t>& row, std::vector<int>& s) {
    s.resize(row.size() / 4 * 3);
    for (size_t i = 0; i + 4 <= row.size(); i += 4) {
        uint32_t w;
        std::memcpy(&w, row.data() + i, 4);
        for (int f = 0; f < 3; ++f) s[i / 4 * 3 + f] = static_cast<int>(w >> (10 * f) & 1023);
    }
}
std::vector<int> v210Samples(const std::vector<uint8_t>& row) {
    std::vector<int> s;
    v210Samples(row, s);
    return s;
}

// The 8-bit RGB encoders to v210 over every (R, G, B) triple, as even
// pixel (Y0, Cb, Cr) and as odd one (Y1), as for the 2vuy encoders; the
// tables are indexed by code << 2 as the converters do.
TEST_F(FixedPointTest, V210EncodeWithinOneCodeOfTheFloatTables) {
    const struct {
        int id;
        const EncodeTableSet<1024>& t;
    } cases[] = {{k_SSE_BGRA8_To_v210_601, Encode10Tables601}, {k_SSE_BGRA8_To_v210_709, Encode10Tables709}};
    const int n = 65536;
    for (const auto& c : cases) {
        std::vector<uint8_t> src(4 * (n + 1)), out(static_cast<size_t>((n + 5) / 6) * 16);
        std::vector<int> q, want[3];
        for (auto& w : want) w.resize(n);
        Tally tally;
        for (int r = 0; r < 256; ++r) {
            FillBgraRow(src, r, n);
            // The float results of every (G, B) with this R, for both shifts.
            for (int e = 0; e < n; ++e) {
                const int g = (e >> 8) << 2, b = (e & 255) << 2;
                want[0][e] = floatEncode10(c.t, kEncCb, r << 2, g, b);
                want[1][e] = floatEncode10(c.t, kEncY0, r << 2, g, b);
                want[2][e] = floatEncode10(c.t, kEncCr, r << 2, g, b);
            }
            for (int shift = 0; shift < 2; ++shift) {
                kReferenceKernels[c.id](out.data(), src.data() + 4 * shift, n);
                v210Samples(out, q);
                for (int k = 0; k < n / 2; ++k) {
                    const int e = (2 * k + shift) & 0xFFFF, o = (2 * k + 1 + shift) & 0xFFFF;
                    tally.add(q[4 * k + 0], want[0][e]);
                    tally.add(q[4 * k + 1], want[1][e]);
                    tally.add(q[4 * k + 2], want[2][e]);
                    tally.add(q[4 * k + 3], want[1][o]);
                }
            }
        }
        EXPECT_LE(tally.worst, 1) << c.id;
        // Only results next to a rounding tie can differ: about 0.3%.
        EXPECT_LT(tally.differ * 200, tally.values) << c.id << ": " << tally.differ << " of " << tally.values;
    }
}

// The 16-bit, float and 10-bit word inputs reach the same arithmetic as
// 10-bit indexes (2^30 triples): each factor's rounding moves a term by at
// most 1023 x 2^-15 x 0.6 and each float entry and sum is off by a
// rounding, so the fixed and float sums are far less than one apart and
// the rounded results differ by at most one code for every triple; a
// million random triples show it, and a 16-bit row through the RGB48
// converter agrees.
TEST_F(FixedPointTest, V210EncodeOfTenBitIndexesWithinOneCode) {
    const struct {
        const EncodeFixed10& f;
        const EncodeTableSet<1024>& t;
    } cases[] = {{kEncodeFixed10_601, Encode10Tables601}, {kEncodeFixed10_709, Encode10Tables709}};
    const int lanes[3] = {kEncY0, kEncCb, kEncCr};
    for (const auto& c : cases) {
        for (int row = 0; row < 3; ++row) {
            double bound = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const Lanes* e = ch == 0 ? c.t.R0 : ch == 1 ? c.t.G0 : c.t.B0;
                double worst = 0;
                for (int v = 0; v < 1024; ++v)
                    worst = std::max(worst, std::fabs(static_cast<double>(c.f.k[row][ch]) * v /
                                                          (1 << EncodeFixed10Bits(row)) -
                                                      e[v].v[lanes[row]]));
                bound += worst;
            }
            // Three float additions of sums below 1024 round by 2^-14 each.
            EXPECT_LT(bound + 3.0 / 16384, 0.06) << row;
        }
        std::mt19937 rng(23);
        Tally tally;
        for (int i = 0; i < 1000000; ++i) {
            const int r = static_cast<int>(rng() & 1023), g = static_cast<int>(rng() & 1023),
                      b = static_cast<int>(rng() & 1023);
            for (int row = 0; row < 3; ++row) tally.add(encodeFixed10(c.f, row, r, g, b), floatEncode10(c.t, lanes[row], r, g, b));
        }
        EXPECT_LE(tally.worst, 1);
        EXPECT_LT(tally.differ * 100, tally.values) << tally.differ << " of " << tally.values;
    }
    // Full-range 16-bit words index by their top ten bits.
    std::mt19937 rng(24);
    const int w = 600;
    std::vector<uint16_t> rgb48(3 * w);
    for (auto& x : rgb48) x = static_cast<uint16_t>(rng());
    std::vector<uint8_t> out(static_cast<size_t>(w / 6) * 16);
    SSE_RGB48_LE_To_v210_709(out.data(), rgb48.data(), w);
    const std::vector<int> q = v210Samples(out);
    Tally tally;
    for (int k = 0; k < w / 2; ++k) {
        const uint16_t* e = &rgb48[6 * k];
        const uint16_t* o = e + 3;
        tally.add(q[4 * k + 0], floatEncode10(Encode10Tables709, kEncCb, e[0] >> 6, e[1] >> 6, e[2] >> 6));
        tally.add(q[4 * k + 1], floatEncode10(Encode10Tables709, kEncY0, e[0] >> 6, e[1] >> 6, e[2] >> 6));
        tally.add(q[4 * k + 2], floatEncode10(Encode10Tables709, kEncCr, e[0] >> 6, e[1] >> 6, e[2] >> 6));
        tally.add(q[4 * k + 3], floatEncode10(Encode10Tables709, kEncY0, o[0] >> 6, o[1] >> 6, o[2] >> 6));
    }
    EXPECT_LE(tally.worst, 1);
}

// One channel of the float 10-bit decode: the entries' sum, limited,
// truncated.
int floatDecode10(const DecodeTableSet<1024>& t, int lane, int y, int cb, int cr) {
    float v = t.Y[y].v[lane] + t.Cb[cb].v[lane] + t.Cr[cr].v[lane];
    v = v < 255.0f ? v : 255.0f;
    v = v > 0.0f ? v : 0.0f;
    return static_cast<int>(v);
}

TEST_F(FixedPointTest, V210DecodeWithinOneCodeOfTheFloatTables) {
    const struct {
        const DecodeFixed& f;
        const DecodeTableSet<1024>& t;
    } cases[] = {{kDecodeFixed601_10, Decode10Tables601}, {kDecodeFixed709_10, Decode10Tables709}};
    for (const auto& c : cases) {
        // Blue depends on (Y, Cb) alone, red on (Y, Cr): every pair.
        Tally blue, red;
        for (int y = 0; y < 1024; ++y)
            for (int v = 0; v < 1024; ++v) {
                int a[3], b[3];
                decodePixelFixed10(c.f, y, v, 512, a);
                decodePixelFixed10(c.f, y, 512, v, b);
                blue.add(a[0], floatDecode10(c.t, kDecB, y, v, 512));
                red.add(b[2], floatDecode10(c.t, kDecR, y, 512, v));
            }
        EXPECT_LE(blue.worst, 1);
        EXPECT_LE(red.worst, 1);
        EXPECT_LT(blue.differ * 100, blue.values);
        EXPECT_LT(red.differ * 100, red.values);
        // Green: the fixed-point sum over 64 is off the exact sum of the
        // three float entries by at most the sum of each term's largest
        // error, and the float sum off that by two roundings (below 2^-14
        // for sums under 512). Below one in all, the truncated results
        // differ by at most one code for every triple.
        double eY = 0, eCb = 0, eCr = 0;
        int maxY = 0, maxC = 0;
        for (int v = 64; v <= 960; ++v) {
            if (v <= 940) {
                const int yq = mulhrs16(v * 32, c.f.y) + c.f.yOffset - 32;
                eY = std::max(eY, std::fabs(yq / 64.0 - c.t.Y[v].v[kDecG]));
                maxY = std::max(maxY, std::abs(yq));
            }
            const int gb = mulhrs16((v - 512) * 64, c.f.gFromCb), gr = mulhrs16((v - 512) * 64, c.f.gFromCr);
            eCb = std::max(eCb, std::fabs(gb / 64.0 - c.t.Cb[v].v[kDecG]));
            eCr = std::max(eCr, std::fabs(gr / 64.0 - c.t.Cr[v].v[kDecG]));
            maxC = std::max(maxC, std::abs(gb) + std::abs(gr));
        }
        EXPECT_LT(eY + eCb + eCr + 1.0 / 16384, 1.0);
        EXPECT_LT(maxY + maxC, 32767) << "the green sums never saturate";
        // And a million random triples agree the same way.
        std::mt19937 rng(21);
        Tally green;
        for (int i = 0; i < 1000000; ++i) {
            const int y = static_cast<int>(rng() & 1023), cb = static_cast<int>(rng() & 1023),
                      cr = static_cast<int>(rng() & 1023);
            int g[3];
            decodePixelFixed10(c.f, y, cb, cr, g);
            green.add(g[1], floatDecode10(c.t, kDecG, y, cb, cr));
        }
        EXPECT_LE(green.worst, 1);
        EXPECT_LT(green.differ * 100, green.values);
    }
}

// The fixed-point coefficients are the float ones rounded to their units.
TEST_F(FixedPointTest, Coefficients) {
    EXPECT_EQ(kDecodeFixed601.y, 19077);   // 1.1643835 x 2^14
    EXPECT_EQ(kDecodeFixed601.b, 16525);   // 2.0172 x 2^13
    EXPECT_EQ(kDecodeFixed709.r, 14686);   // 1.7927 x 2^13
    EXPECT_EQ(kDecodeFixed709.gFromCb, -1747);
    EXPECT_EQ(kEncodeFixed601.k[0][1], 16519);   // 0.5041294 x 2^15
    EXPECT_EQ(kEncodeFixed709.k[2][1], -13073);  // -0.39894119 x 2^15
    EXPECT_EQ(kEncodeFixed10_601.k[0][1], 16519);    // 0.5041294 x 2^15 = 16519.3
    EXPECT_EQ(kEncodeFixed10_601.k[0][0], 8415);     // 0.2567882 x 2^15 = 8414.4, moved up for the row's sum
    EXPECT_EQ(kEncodeFixed10_709.k[2][1], -26145);   // -0.39894119 x 2^16 = -26145.01
    EXPECT_EQ(kEncodeFixed10_709.k[1][2], 28785);    // 0.4392157 x 2^16 = 28784.44, moved up for the row's sum
    EXPECT_EQ(kEncodeFixed10_709.k[2][0], 28784);    // the same factor in the Cr row, whose sum needs no move
}

// Each 'v210' encode factor is within one unit of its exact value, and
// each row's factors sum to the row's exact sum rounded (largest
// remainder), so a grey keeps its exact luma and zero chroma.
TEST_F(FixedPointTest, V210EncodeFactorsKeepTheirRowSums) {
    for (const auto& m : {std::make_pair(&kEncode601, &kEncodeFixed10_601), std::make_pair(&kEncode709, &kEncodeFixed10_709)}) {
        const EncodeCoefs& c = *m.first;
        const float f[3][3] = {{c.yR, c.yG, c.yB}, {c.cbR, c.cbG, c.cbB}, {c.crR, c.crG, c.crB}};
        for (int row = 0; row < 3; ++row) {
            double exact = 0;
            int sum = 0;
            for (int i = 0; i < 3; ++i) {
                const double x = static_cast<double>(f[row][i]) * (1 << EncodeFixed10Bits(row));
                EXPECT_LT(std::fabs(m.second->k[row][i] - x), 1.0) << row << "," << i;
                exact += x;
                sum += m.second->k[row][i];
            }
            EXPECT_EQ(sum, static_cast<int>(std::lround(exact))) << row;
        }
        // Greys: luma 64 + v times the exact sum of the luma factors, rounded and limited; chroma 512.
        const double ySum = static_cast<double>(c.yR) + static_cast<double>(c.yG) + static_cast<double>(c.yB);
        for (int v = 0; v < 1024; ++v) {
            EXPECT_EQ(encodeFixed10(*m.second, 0, v, v, v), std::min(940, static_cast<int>(std::floor(64 + ySum * v + 0.5))))
                << v;
            EXPECT_EQ(encodeFixed10(*m.second, 1, v, v, v), 512) << v;
            EXPECT_EQ(encodeFixed10(*m.second, 2, v, v, v), 512) << v;
        }
    }
}

}  // namespace
