// Pixel conversions: the matrices, line walkers, packers (checked bit for bit
// against ffmpeg's v210 and 4:2:2 codecs), DPX packing, scaling and copies.
#include "sdk/src/VRDPixelConversion.h"

#include "base/common/ZAVVideoBufferUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Reference form of the per-pixel matrices: real arithmetic, then rounding
// half away from zero.
struct MatrixRow {
    // Coefficients are fixed point, scaled by 65536: a luma gain of 76495 means about 1.167. kGb
    // and kGr are stored as positive magnitudes, and ReferenceRGB subtracts them.
    double kY, kR, kB, kGb, kGr;
    // Offsets taken from the inputs before multiplying: o from luma, c from both chroma
    // components. They follow the input depth, 64 and 512 for 10-bit samples, 16 and 128 for 8-bit
    // ones.
    int o, c;
    int range;  // 0 full 10-bit, 1 video 10-bit, 2 video 8-bit
};

// Turns one scaled sum into a channel value: divide by 65536, round, then clamp for the output
// form. The video forms add their black offset after rounding, so v is still relative to black
// when it is tested.
int Reference(double sum, int range)
{
    // The sums are whole numbers far below 2^53 and the divisor is a power of two, so the double
    // holds the quotient exactly and ties are real ties.
    const double q = sum / 65536.0;
    // Negative values are mirrored so that they round like positive ones: -2.5 becomes -3, where
    // floor(q + 0.5) alone would give -2.
    const int v = int(q >= 0 ? std::floor(q + 0.5) : -std::floor(-q + 0.5));
    if (range == 0)
        return std::min(std::max(v, 0), 1023);
    // 960 is the first value whose offset result, 1024, no longer fits in ten bits, and -64 is the
    // last that lands on 0. The 8-bit line below follows the same pattern: 240 + 16 = 256.
    if (range == 1)
        return v >= 960 ? 1023 : v < -64 ? 0 : v + 64;
    return v >= 240 ? 255 : v < -16 ? 0 : v + 16;
}

// Fills rgb in the order red, green, blue. Inputs need not be in legal range: luma below the
// offset makes the shared term negative, and Reference clamps the result.
void ReferenceRGB(const MatrixRow& m, int y, int cb, int cr, int rgb[3])
{
    const double t = m.kY * (y - m.o);
    rgb[0] = Reference(t + m.kR * (cr - m.c), m.range);
    rgb[1] = Reference(t - m.kGb * (cb - m.c) - m.kGr * (cr - m.c), m.range);
    rgb[2] = Reference(t + m.kB * (cb - m.c), m.range);
}

std::string OutDir()
{
    // The lambda runs once per process, on first use, so later calls return the same directory.
    // The process id in the name keeps concurrent runs from overwriting each other's files.
    // ZAV_TEST_OUT must already exist, since mkdir creates only the last path component.
    static const std::string dir = [] {
        const std::string d = std::string(ZAV_TEST_OUT) + "/pixels-" + std::to_string(getpid());
        ::mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

// Dumps the elements as they lie in memory, so multi-byte samples take the host's byte order. The
// ffmpeg comparisons rely on that being little-endian, as yuv422p10le and v210 are.
template <typename T>
void WriteFile(const std::string& path, const std::vector<T>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(T)));
}

// A file that cannot be opened gives an empty vector, which then fails the caller's size or
// content comparison. Trailing bytes that do not fill a whole T are dropped.
template <typename T>
std::vector<T> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<T> out(bytes.size() / sizeof(T));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// Runs ffmpeg through the shell, which is why callers quote their paths. ASSERT_EQ needs a void
// function and returns only from this one: after a failure the calling test carries on to its own
// comparison.
void Ffmpeg(const std::string& args)
{
    // -nostdin keeps ffmpeg from waiting on or consuming the terminal, and -y lets it replace an
    // output file without asking.
    const std::string cmd = "ffmpeg -nostdin -v error -y " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

const uint32_t kWidth = 1920;
const uint32_t kHeight = 4;
// 1920 is already a multiple of 48, so a row has no padding words: 320 groups of 6 pixels at 4
// words each give exactly 1280. Whole-file comparisons depend on this.
const uint32_t kRowWords = 1280;  // 5120 bytes: 1920 pixels rounded up to 48, x 8 / 3

// A random 4:2:2 frame of 10-bit components inside the legal 4-1019 range.
std::vector<uint16_t> RandomFrame(unsigned seed)
{
    // The standard fixes the output of mt19937 for a given seed, so a failing frame can be
    // reproduced on any platform.
    std::mt19937 rng(seed);
    std::vector<uint16_t> frame(size_t(kWidth) * 2 * kHeight);
    for (uint16_t& s : frame)
        s = uint16_t(4 + rng() % 1016);
    return frame;
}

// Planar Y, Cb, Cr of a 4:2:2 component frame, as ffmpeg's yuv422p* hold them.
template <typename T>
std::vector<T> Planar(const std::vector<uint16_t>& frame, int shift)
{
    // The input is interleaved Cb Y Cr Y, and its size must be a multiple of four. A shift of 0
    // keeps the 10-bit values; a shift of 2 cuts them to the 8-bit ones that the byte packers
    // produce.
    std::vector<T> y, cb, cr;
    for (size_t i = 0; i < frame.size(); i += 4) {
        cb.push_back(T(frame[i] >> shift));
        y.push_back(T(frame[i + 1] >> shift));
        cr.push_back(T(frame[i + 2] >> shift));
        y.push_back(T(frame[i + 3] >> shift));
    }
    // The three planes cover the whole frame, not a row at a time: the full luma plane first, then
    // Cb, then Cr.
    y.insert(y.end(), cb.begin(), cb.end());
    y.insert(y.end(), cr.begin(), cr.end());
    return y;
}

std::string Size()
{
    return std::to_string(kWidth) + "x" + std::to_string(kHeight);
}

}  // namespace

TEST(PixelConversion, MatrixEdgeCases)
{
    // The fields initialise in the order alpha, Cb, Y, Cr, so this is black with neutral chroma
    // and an alpha of 7, which must pass through unchanged.
    VRDYCbCr16Pixel in = {7, 512, 64, 512};
    VRDRGB16Pixel out;
    YCbCr10ToRGB10Pixel(&in, &out);
    EXPECT_EQ(out.red | out.green | out.blue, 0);
    EXPECT_EQ(out.alpha, 7);
    in.y = 940;
    YCbCr10ToRGB10Pixel(&in, &out);
    // Peak luma stops one short of full scale: 76495 * (940 - 64) / 65536 is about 1022.49, which
    // rounds down to 1022.
    EXPECT_EQ(out.red, 1022);
    EXPECT_EQ(out.green, 1022);
    EXPECT_EQ(out.blue, 1022);
    in.y = 64;
    YCbCr10ToRGB10PixelVideoRange(&in, &out);
    // With y at the offset and neutral chroma the sum is zero, so only the video-range black
    // offset of 64 remains.
    EXPECT_EQ(out.red, 64);
    EXPECT_EQ(out.green, 64);
    EXPECT_EQ(out.blue, 64);
}

// Compares the integer matrices with the floating-point reference on a coarse grid. The grid runs
// over the whole 10-bit cube, far outside legal video levels, so the clamps at both ends are
// exercised as well as the rounding.
TEST(PixelConversion, MatricesOverAGridOfInputs)
{
    const MatrixRow r709Full10 = {76495, 122737, 141958, 14342, 35890, 64, 512, 0};
    const MatrixRow r709Video10 = {65503, 105100, 121559, 12281, 30733, 64, 512, 1};
    const MatrixRow r601Video10 = {65344, 89567, 113204, 21985, 45623, 64, 512, 1};
    // These two take 10-bit input but give 8-bit output. Their coefficients are about a quarter of
    // the 10-bit ones (65503 / 4 is about 16375), so depth reduction and matrix share a single
    // rounding step.
    const MatrixRow r709Video8 = {16375, 26275, 30389, 3070, 7683, 64, 512, 2};
    const MatrixRow r601Video8 = {16337, 22392, 28302, 5497, 11406, 64, 512, 2};
    // Same gains as the 10-bit Rec. 601 row, but with 8-bit offsets, for the converter that takes
    // 8-bit samples.
    const MatrixRow r601From8 = {65344, 89567, 113204, 21985, 45623, 16, 128, 2};
    for (int y = 0; y < 1024; y += 31) {
        for (int cb = 0; cb < 1024; cb += 37) {
            for (int cr = 0; cr < 1024; cr += 41) {
                const VRDYCbCr16Pixel in = {940, uint16_t(cb), uint16_t(y), uint16_t(cr)};
                int want[3];
                VRDRGB16Pixel o16;
                VRDRGB8Pixel o8;
                // The number paired with each matrix selects the converter in the switch below.
                // Numbers under 3 must stay with the converters that fill o16, because the
                // read-back picks its source by that limit.
                const struct {
                    const MatrixRow& m;
                    int which;
                } rows[] = {{r709Full10, 0}, {r709Video10, 1}, {r601Video10, 2}, {r709Video8, 3}, {r601Video8, 4}};
                for (const auto& row : rows) {
                    ReferenceRGB(row.m, y, cb, cr, want);
                    int got[3];
                    switch (row.which) {
                    case 0: YCbCr10ToRGB10Pixel(&in, &o16); break;
                    case 1: YCbCr10ToRGB10PixelVideoRange(&in, &o16); break;
                    case 2: YCbCr10ToRGB10Pixel601VideoRange(&in, &o16); break;
                    case 3: YCbCr10ToRGB8PixelVideoRange(&in, &o8); break;
                    default: YCbCr10ToRGB8Pixel601VideoRange(&in, &o8); break;
                    }
                    if (row.which < 3) {
                        got[0] = o16.red, got[1] = o16.green, got[2] = o16.blue;
                    } else {
                        got[0] = o8.red, got[1] = o8.green, got[2] = o8.blue;
                    }
                    ASSERT_EQ(got[0], want[0]) << row.which << " " << y << "/" << cb << "/" << cr;
                    ASSERT_EQ(got[1], want[1]) << row.which << " " << y << "/" << cb << "/" << cr;
                    ASSERT_EQ(got[2], want[2]) << row.which << " " << y << "/" << cb << "/" << cr;
                }
                // The 8-bit converter can only be compared where the three grid coordinates fit in
                // a byte.
                if (y < 256 && cb < 256 && cr < 256) {
                    // The byte layout here is alpha, Cr, Y, Cb, with the chroma samples the other
                    // way round from the 16-bit pixel struct.
                    const uint8_t in8[4] = {33, uint8_t(cr), uint8_t(y), uint8_t(cb)};
                    YCbCr8ToRGB8Pixel(in8, &o8);
                    ReferenceRGB(r601From8, y, cb, cr, want);
                    EXPECT_EQ(o8.red, want[0]);
                    EXPECT_EQ(o8.green, want[1]);
                    EXPECT_EQ(o8.blue, want[2]);
                    EXPECT_EQ(o8.alpha, 33);
                }
            }
        }
    }
}

TEST(PixelConversion, LineConvertersShareAndAverageChroma)
{
    // Two pixels: the same chroma for both.
    std::vector<uint16_t> two = {300, 500, 700, 600};
    std::vector<VRDRGB16Pixel> out(2);
    // The two flags select Rec. 601 and video range, so this is Rec. 709 video range. With a
    // single pair there is no following chroma to average, and the odd pixel keeps its own pair's
    // 300 and 700.
    ConvertLineYCbCr10ToRGB10(two.data(), out.data(), 2, false, true);
    VRDYCbCr16Pixel p0 = {0, 300, 500, 700}, p1 = {0, 300, 600, 700};
    VRDRGB16Pixel e0, e1;
    YCbCr10ToRGB10PixelVideoRange(&p0, &e0);
    YCbCr10ToRGB10PixelVideoRange(&p1, &e1);
    EXPECT_EQ(out[0].red, e0.red);
    EXPECT_EQ(out[0].blue, e0.blue);
    EXPECT_EQ(out[1].green, e1.green);
    EXPECT_EQ(out[0].alpha, 0);

    // Four pixels: the odd pixel of the first pair averages with the next pair.
    std::vector<uint16_t> four = {300, 500, 700, 600, 401, 520, 600, 530};
    out.resize(4);
    // Pixel 1 has luma 600 and takes its chroma halfway to the next pair: Cb (300 + 401) >> 1 =
    // 350, the half dropped, and Cr 650.
    ConvertLineYCbCr10ToRGB10(four.data(), out.data(), 4, true, true);
    VRDYCbCr16Pixel mid = {0, (300 + 401) >> 1, 600, (700 + 600) >> 1};
    YCbCr10ToRGB10Pixel601VideoRange(&mid, &e1);
    EXPECT_EQ(out[1].red, e1.red);
    EXPECT_EQ(out[1].green, e1.green);
    EXPECT_EQ(out[1].blue, e1.blue);

    std::vector<VRDRGB16Pixel> out16(4);
    // The 16-bit line is the 10-bit result shifted up by six with the low bits left at zero, so
    // 1023 becomes 65472 and not 65535.
    ConvertLineYCbCr10ToRGB16(four.data(), out16.data(), 4, true, true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out16[i].red, uint16_t(out[i].red << 6));
        EXPECT_EQ(out16[i].blue, uint16_t(out[i].blue << 6));
        EXPECT_EQ(out16[i].alpha, 0);
    }

    // 8-bit line, alpha from the even pixel's luma.
    std::vector<VRDRGB8Pixel> out8(4);
    // The last flag turns on alpha from luma. Both pixels of a pair take the even one's value: 500
    // >> 2 = 125 for the first pair, 520 >> 2 = 130 for the second.
    ConvertLineYCbCr10ToRGB8(four.data(), out8.data(), 4, false, false, true);
    EXPECT_EQ(out8[0].alpha, 500 >> 2);
    EXPECT_EQ(out8[1].alpha, 500 >> 2);
    EXPECT_EQ(out8[3].alpha, 520 >> 2);
    ConvertLineYCbCr10ToRGB8(four.data(), out8.data(), 4, false, true, false);
    EXPECT_EQ(out8[2].alpha, 0);
    VRDRGB8Pixel e8;
    const VRDYCbCr16Pixel last = {0, 401, 530, 600};  // last pair: its own chroma
    YCbCr10ToRGB8PixelVideoRange(&last, &e8);
    EXPECT_EQ(out8[3].red, e8.red);
    EXPECT_EQ(out8[3].green, e8.green);
}

TEST(PixelConversion, FullRangeLineMatrices)
{
    // Full-range lines use the base library's full-range pixel conversions
    // (Rec. 601 10-bit and 8-bit, Rec. 709 8-bit) and Rec. 709 10-bit here.
    const std::vector<uint16_t> line = {300, 64, 700, 940, 600, 500, 200, 400};
    std::vector<VRDRGB16Pixel> out(4);
    std::vector<VRDRGB8Pixel> out8(4);
    // The Cb, Y, Cr expected for each pixel after the chroma rule. Pixel 1 averages the pairs,
    // (300 + 600) >> 1 = 450 and (700 + 200) >> 1 = 450; pixel 3 has no next pair and keeps 600
    // and 200.
    const uint16_t pix[4][3] = {{300, 64, 700}, {450, 940, 450}, {600, 500, 200}, {600, 400, 200}};
    ConvertLineYCbCr10ToRGB10(line.data(), out.data(), 4, true, false);
    for (int i = 0; i < 4; ++i) {
        uint16_t bgra[4];
        // The base library writes blue first, hence the index order in the checks below.
        ConvertYCbCr10ToRGB10SD(pix[i][0], pix[i][1], pix[i][2], bgra);
        EXPECT_EQ(out[i].blue, bgra[0]) << i;
        EXPECT_EQ(out[i].green, bgra[1]) << i;
        EXPECT_EQ(out[i].red, bgra[2]) << i;
        EXPECT_EQ(out[i].alpha, 0);
    }
    ConvertLineYCbCr10ToRGB10(line.data(), out.data(), 4, false, false);
    for (int i = 0; i < 4; ++i) {
        const VRDYCbCr16Pixel p = {0, pix[i][0], pix[i][1], pix[i][2]};
        VRDRGB16Pixel e;
        YCbCr10ToRGB10Pixel(&p, &e);
        EXPECT_EQ(out[i].red, e.red) << i;
        EXPECT_EQ(out[i].blue, e.blue) << i;
    }
    for (bool rec601 : {false, true}) {
        ConvertLineYCbCr10ToRGB8(line.data(), out8.data(), 4, rec601, false, true);
        for (int i = 0; i < 4; ++i) {
            uint8_t bgra[4];
            if (rec601)
                ConvertYCbCr10ToRGB8SD(pix[i][0], pix[i][1], pix[i][2], bgra);
            else
                ConvertYCbCr10ToRGB8HD(pix[i][0], pix[i][1], pix[i][2], bgra);
            EXPECT_EQ(out8[i].blue, bgra[0]) << i;
            EXPECT_EQ(out8[i].green, bgra[1]) << i;
            EXPECT_EQ(out8[i].red, bgra[2]) << i;
            EXPECT_EQ(out8[i].alpha, i < 2 ? 64 >> 2 : 500 >> 2) << i;
        }
    }
}

TEST(PixelConversion, OddWidthLinesStayInsideTheirSource)
{
    // Exact-size buffers: the sanitizer flags any read past them.
    for (uint32_t n : {1u, 3u, 5u, 7u, 13u}) {
        // An odd width ends in a half pair: a Cb and a Y, with no Cr behind them. The converters
        // must cope with that without reading the missing sample.
        std::vector<uint16_t> line(2 * n);
        for (uint32_t i = 0; i < 2 * n; ++i)
            line[i] = uint16_t(64 + 7 * i);
        std::vector<VRDRGB16Pixel> out(n);
        std::vector<VRDRGB8Pixel> out8(n);
        ConvertLineYCbCr10ToRGB10(line.data(), out.data(), n, false, true);
        ConvertLineYCbCr10ToRGB16(line.data(), out.data(), n, true, false);
        ConvertLineYCbCr10ToRGB8(line.data(), out8.data(), n, true, true, true);

        // The packer writes whole groups of four words for twelve components, so the buffer is
        // rounded up. At n = 7 there are 14 components, which need two groups, or 8 words.
        std::vector<uint32_t> words(((2 * n - 1) / 12 + 1) * 4);
        Pack16BitYCbCrTo10BitWords(line.data(), words.data(), n);
        // Unpacking yields three components per word, so the output is rounded up to whole words:
        // 14 components at n = 7 occupy 5 words and give 15 values, one of them padding.
        std::vector<uint16_t> back(((2 * n - 1) / 3 + 1) * 3);
        // Copies only the words that hold real components, 5 of the 8 at n = 7, so that reading on
        // to the end of the group would run off the buffer.
        std::vector<uint32_t> exactWords(words.begin(), words.begin() + (2 * n - 1) / 3 + 1);
        Unpack10BitWordsTo16Bit(exactWords.data(), back.data(), n);
        for (uint32_t i = 0; i < 2 * n; ++i)
            EXPECT_EQ(back[i], line[i]) << n;
        for (size_t i = 2 * n; i < back.size(); ++i)
            EXPECT_EQ(back[i], 0) << n;  // the padding of the last group is zero

        std::vector<uint8_t> bytes(2 * n);
        for (uint32_t i = 0; i < 2 * n; ++i)
            bytes[i] = uint8_t(line[i] >> 2);
        std::vector<uint32_t> words8(((2 * n + 11) / 12) * 4);
        ASSERT_TRUE(Convert8BitYCbCrTo10BitWords(bytes.data(), words8.data(), n));
        std::vector<uint8_t> bytesBack(((2 * n - 1) / 3 + 1) * 3);
        ASSERT_TRUE(Convert10BitWordsTo8BitYCbCr(words8.data(), bytesBack.data(), n));
        for (uint32_t i = 0; i < 2 * n; ++i)
            EXPECT_EQ(bytesBack[i], bytes[i]) << n;

        std::vector<uint8_t> swap(bytes);
        // The swap works in place on n pixels of two bytes. Exchanging neighbours is its own
        // inverse, so one function serves both directions, and i ^ 1 below names the partner of
        // byte i.
        SwapYUYVAndUYVY(swap.data(), n);
        for (uint32_t i = 0; i < 2 * n; ++i)
            EXPECT_EQ(swap[i], bytes[i ^ 1u]);
    }
}

TEST(PixelConversion, PackerArguments)
{
    // Six pixels are the smallest exact group: 12 bytes fill 4 words with no padding.
    uint8_t b[12] = {};
    uint32_t w[4] = {};
    EXPECT_FALSE(Convert8BitYCbCrTo10BitWords(b, w, 0));
    EXPECT_FALSE(Convert8BitYCbCrTo10BitWords(nullptr, w, 6));
    EXPECT_FALSE(Convert8BitYCbCrTo10BitWords(b, nullptr, 6));
    EXPECT_FALSE(Convert10BitWordsTo8BitYCbCr(w, b, 0));
    EXPECT_FALSE(Convert10BitWordsTo8BitYCbCr(nullptr, b, 6));
    const uint8_t in[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
    ASSERT_TRUE(Convert8BitYCbCrTo10BitWords(in, w, 6));
    // A byte moves up by two into its 10-bit field, and fields fill from the low end of the word:
    // 1, 2, 3 become 4, 8, 12 at bits 0, 10 and 20. Full-scale 255 becomes 1020, not 1023.
    EXPECT_EQ(w[0], (4u) | (8u << 10) | (12u << 20));
    EXPECT_EQ(w[3], (40u) | (44u << 10) | (1020u << 20));
}

TEST(PixelConversion, VectorPathsEqualScalar)
{
    std::mt19937 rng(5);
    // Running through consecutive widths covers lines shorter than a vector as well as the
    // different leftover lengths after the last full one.
    for (uint32_t n = 1; n < 40; ++n) {
        std::vector<uint16_t> in(2 * n);
        for (uint16_t& s : in)
            s = uint16_t(rng());  // full 16-bit values: truncation, not saturation
        std::vector<uint8_t> out(2 * n + 1);
        Convert10BitTo8BitComponents(in.data(), out.data(), n);
        // Bits above the tenth are discarded: 0x0400 >> 2 is 0x100, which must come out as 0,
        // where a saturating narrow would give 255.
        for (uint32_t i = 0; i < 2 * n; ++i)
            ASSERT_EQ(out[i], uint8_t(in[i] >> 2)) << n;
        // In place (the buffers overlap): the scalar path, same result.
        std::vector<uint16_t> inPlace(in);
        Convert10BitTo8BitComponents(inPlace.data(), reinterpret_cast<uint8_t*>(inPlace.data()), n);
        EXPECT_EQ(0, std::memcmp(inPlace.data(), out.data(), 2 * n)) << n;

        std::vector<uint32_t> words(n);
        // Only the low 30 bits of a packed word carry components, so the two unused top bits are
        // kept clear.
        for (uint32_t& w : words)
            w = rng() & 0x3fffffff;
        std::vector<uint32_t> dpx(words);
        PackYCbCr10WordsToDPX(dpx.data(), n);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(dpx[i], __builtin_bswap32(words[i] << 2)) << n << " " << i;
    }
}

TEST(PixelConversion, RgbPacking)
{
    // The fields initialise as blue, green, red, alpha, so the first pixel has red 3. The alpha of
    // 9 in the second must not show up in any packed form.
    std::vector<VRDRGB16Pixel> px = {{1, 2, 3, 0}, {1023, 512, 5, 9}};
    std::vector<VRDRGB16Pixel> copy(px);
    // Packs in place: 8-byte pixels shrink to 4-byte words at the front of the same buffer, so two
    // pixels leave 8 bytes to read. Red sits at the top, green in the middle, blue above two spare
    // bits. The flag chooses byte-swapped words.
    PackRGB10ToDPX(copy.data(), 2, false);
    uint32_t w[2];
    std::memcpy(w, copy.data(), 8);
    EXPECT_EQ(w[0], (3u << 22) | (2u << 12) | (1u << 2));
    EXPECT_EQ(w[1], (5u << 22) | (512u << 12) | (1023u << 2));
    copy = px;
    PackRGB10ToDPX(copy.data(), 2, true);
    std::memcpy(w, copy.data(), 8);
    EXPECT_EQ(w[0], __builtin_bswap32((3u << 22) | (2u << 12) | (1u << 2)));

    copy = px;
    // Three bytes hold the upper eight bits of blue, green and red; the fourth gathers their low
    // two bits, blue lowest. For 1023, 512 and 5 that gives 255, 128, 1 and then 3 | 0 | 16 = 19.
    PackRGB10ToSplitLow(copy.data(), 2);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(copy.data());
    EXPECT_EQ(b[0], 0);  // B 1 >> 2
    EXPECT_EQ(b[3], 1 | (2 << 2) | (3 << 4));
    EXPECT_EQ(b[4], 255);
    EXPECT_EQ(b[5], 128);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(b[7], 3 | (0 << 2) | (1 << 4));

    uint16_t rgb48[6];
    // The return value points just past the last component written, so a caller can carry on from
    // there. The output order is red, green, blue, the reverse of the source struct, with values
    // unscaled.
    EXPECT_EQ(RGBAlpha16ToRGB48(px.data(), rgb48, 2), rgb48 + 6);
    EXPECT_EQ(rgb48[0], 3);
    EXPECT_EQ(rgb48[2], 1);
    EXPECT_EQ(rgb48[3], 5);

    const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t o[6];
    ConvertRGBA8ToRGB24(rgba, o, 2);
    EXPECT_EQ(std::vector<uint8_t>(o, o + 6), std::vector<uint8_t>({1, 2, 3, 5, 6, 7}));
    ConvertRGBA8ToBGR24(rgba, o, 2);
    EXPECT_EQ(std::vector<uint8_t>(o, o + 6), std::vector<uint8_t>({3, 2, 1, 7, 6, 5}));

    const uint16_t pairs[4] = {100, 200, 300, 400};
    uint32_t pw[2];
    // The count is in pairs, one word each. The second value of a pair goes into the low ten bits,
    // the first into the middle, and the constant 940 into the top.
    PackPairTo10BitWordWithWhite(pairs, pw, 2);
    EXPECT_EQ(pw[0], 200u | (100u << 10) | (940u << 20));
    EXPECT_EQ(pw[1], 400u | (300u << 10) | (940u << 20));
}

TEST(PixelConversion, Fills)
{
    // The 7 marks untouched components, so the checks also show where a fill stops.
    std::vector<uint16_t> line(12, 7);
    FillYCbCr16Black(line.data(), 3);
    EXPECT_EQ(std::vector<uint16_t>(line.begin(), line.begin() + 7),
              std::vector<uint16_t>({512, 64, 512, 64, 512, 64, 7}));
    FillYCbCr16Black(line.data(), 0x10000);  // taken as 16-bit: nothing
    line.assign(12, 7);
    // The arguments after the buffer are Y, Cb, Cr and a pixel count. An odd count rounds up to a
    // whole Cb Y Cr Y group, so 3 pixels write 8 components and the buffer must have room for
    // them.
    FillYCbCr16Line(line.data(), 940, 300, 700, 3);  // two groups
    EXPECT_EQ(line, std::vector<uint16_t>({300, 940, 700, 940, 300, 940, 700, 940, 7, 7, 7, 7}));
}

TEST(PixelConversion, ScaleLine)
{
    std::vector<uint16_t> src(2 * 1920), dst(2 * 2048);
    // A flat line must stay flat at whatever phase the scaler uses, which holds only if the filter
    // weights add up to 65536, as -4096 + 36864 + 36864 - 4096 does.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = i % 2 ? 502 : 512;
    ScaleLineYCbCr16(src.data(), dst.data(), 1920, 2048);
    for (size_t i = 0; i < dst.size(); ++i)
        ASSERT_EQ(dst[i], i % 2 ? 502 : 512) << i;
    for (size_t i = 1; i < src.size(); i += 2)
        src[i] = 1023;
    ScaleLineYCbCr16(src.data(), dst.data(), 1920, 2048);
    // The scaler clamps to the legal 10-bit maximum of 1019, even when its input is a flat 1023.
    for (size_t i = 1; i < dst.size(); i += 2)
        ASSERT_EQ(dst[i], 1019) << i;
    // Same width: phase 0 everywhere, the line comes back (inside the clamp).
    std::mt19937 rng(9);
    for (uint16_t& s : src)
        s = uint16_t(4 + rng() % 1016);
    std::vector<uint16_t> same(src.size());
    ScaleLineYCbCr16(src.data(), same.data(), 1920, 1920);
    EXPECT_EQ(same, src);
    // Half-way phase: {-4096, 36864, 36864, -4096} over a ramp 100, 200, 300, 400.
    std::vector<uint16_t> ramp = {512, 100, 512, 200, 512, 300, 512, 400};
    std::vector<uint16_t> up(16);
    ScaleLineYCbCr16(ramp.data(), up.data(), 4, 8);
    EXPECT_EQ(up[1], 100);
    // Output pixel 1 lies halfway between source pixels 0 and 1. There is nothing left of pixel 0,
    // so the edge value 100 is repeated for the outer tap. The sum is 9420800 / 65536 = 143.75,
    // cut to 143.
    EXPECT_EQ(up[3], (-4096 * 100 + 36864 * 100 + 36864 * 200 - 4096 * 300) >> 16);
    // Odd and tiny widths stay inside their buffers.
    std::vector<uint16_t> tiny = {512, 300};
    std::vector<uint16_t> wide(2 * 7);
    // With one source pixel, the filter taps can only come from that pixel repeated, and the
    // source has no Cr at all.
    ScaleLineYCbCr16(tiny.data(), wide.data(), 1, 7);
    EXPECT_EQ(wide[1], 300);
    std::vector<uint16_t> odd(2 * 5, 400), narrow(2 * 3);
    ScaleLineYCbCr16(odd.data(), narrow.data(), 5, 3);
    EXPECT_EQ(narrow[1], 400);
}

TEST(PixelConversion, CopyRasterCentered)
{
    // 2x2 into 4x3: one column of margin before, one after; the odd spare
    // row goes after (floor of half the difference before).
    const std::vector<uint32_t> src = {1, 2, 3, 4};
    // The 99 filler shows that margins are actively cleared to zero and not just left alone.
    std::vector<uint32_t> dst(12, 99);
    CopyRasterCentered32(src.data(), 2, 2, dst.data(), 4, 3);
    EXPECT_EQ(dst, std::vector<uint32_t>({0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}));
    std::vector<uint32_t> tall(2 * 4, 99);
    CopyRasterCentered32(src.data(), 2, 2, tall.data(), 2, 4);
    EXPECT_EQ(tall, std::vector<uint32_t>({0, 0, 1, 2, 3, 4, 0, 0}));
    // 5x3 into 3x1: cropped by one column and one row at the start.
    const std::vector<uint32_t> big = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<uint32_t> small(3, 99);
    // The crop starts at column (5 - 3) / 2 = 1 and row (3 - 1) / 2 = 1, so the first value copied
    // is at index 5 + 1 = 6, which holds 7.
    CopyRasterCentered32(big.data(), 5, 3, small.data(), 3, 1);
    EXPECT_EQ(small, std::vector<uint32_t>({7, 8, 9}));
    // Wider but shorter.
    std::vector<uint32_t> mixed(4, 99);
    // Both axes are handled independently: the width is cropped from column 2, giving 3, 8, 13,
    // while the one spare row goes below and is cleared.
    CopyRasterCentered32(big.data(), 5, 3, mixed.data(), 1, 4);
    EXPECT_EQ(mixed, std::vector<uint32_t>({3, 8, 13, 0}));
}

TEST(PixelConversion, V210PackedByUsDecodesWithFfmpeg)
{
    const std::vector<uint16_t> frame = RandomFrame(1);
    std::vector<uint32_t> packed(size_t(kRowWords) * kHeight);
    for (uint32_t row = 0; row < kHeight; ++row)
        Pack16BitYCbCrTo10BitWords(frame.data() + size_t(row) * kWidth * 2, packed.data() + size_t(row) * kRowWords,
                                   kWidth);
    const std::string in = OutDir() + "/ours.v210", out = OutDir() + "/ours.yuv";
    WriteFile(in, packed);
    // Raw video has no header, so the format and size must come before -i, where they describe the
    // input.
    Ffmpeg("-f v210 -s " + Size() + " -i '" + in + "' -f rawvideo -pix_fmt yuv422p10le '" + out + "'");
    EXPECT_EQ(ReadFile<uint16_t>(out), Planar<uint16_t>(frame, 0));
}

TEST(PixelConversion, FfmpegV210UnpacksToItsSamples)
{
    const std::vector<uint16_t> frame = RandomFrame(2);
    const std::string in = OutDir() + "/known.yuv", out = OutDir() + "/theirs.v210";
    WriteFile(in, Planar<uint16_t>(frame, 0));
    Ffmpeg("-f rawvideo -pix_fmt yuv422p10le -s " + Size() + " -i '" + in + "' -c:v v210 -f rawvideo '" + out + "'");
    const std::vector<uint32_t> theirs = ReadFile<uint32_t>(out);
    // Besides pinning ffmpeg's row length to ours, this stops the test before the loop would index
    // past a shorter file.
    ASSERT_EQ(theirs.size(), size_t(kRowWords) * kHeight);
    std::vector<uint16_t> unpacked(frame.size());
    std::vector<uint8_t> eight(frame.size());
    for (uint32_t row = 0; row < kHeight; ++row) {
        Unpack10BitWordsTo16Bit(theirs.data() + size_t(row) * kRowWords, unpacked.data() + size_t(row) * kWidth * 2,
                                kWidth);
        ASSERT_TRUE(Convert10BitWordsTo8BitYCbCr(theirs.data() + size_t(row) * kRowWords,
                                                 eight.data() + size_t(row) * kWidth * 2, kWidth));
    }
    EXPECT_EQ(unpacked, frame);
    // Reduction to eight bits truncates: 1019 becomes 254, where rounding would give 255.
    for (size_t i = 0; i < frame.size(); ++i)
        ASSERT_EQ(eight[i], frame[i] >> 2) << i;
}

TEST(PixelConversion, EightBitPackersAgreeWithFfmpeg)
{
    const std::vector<uint16_t> frame = RandomFrame(3);
    // 10-bit components to 8-bit UYVY, and its byte-swapped YUY2 twin.
    std::vector<uint8_t> uyvy(frame.size());
    // The count is in pixels. Rows follow each other without gaps, so the whole frame converts as
    // a single line of 7680 pixels.
    Convert10BitTo8BitComponents(frame.data(), uyvy.data(), uint32_t(frame.size() / 2));
    std::vector<uint8_t> yuy2(uyvy);
    SwapYUYVAndUYVY(yuy2.data(), uint32_t(frame.size() / 2));
    const std::string dir = OutDir();
    WriteFile(dir + "/ours.uyvy", uyvy);
    WriteFile(dir + "/ours.yuy2", yuy2);
    Ffmpeg("-f rawvideo -pix_fmt uyvy422 -s " + Size() + " -i '" + dir + "/ours.uyvy' -f rawvideo -pix_fmt yuv422p '" +
           dir + "/uyvy.yuv'");
    Ffmpeg("-f rawvideo -pix_fmt yuyv422 -s " + Size() + " -i '" + dir + "/ours.yuy2' -f rawvideo -pix_fmt yuv422p '" +
           dir + "/yuy2.yuv'");
    // Going from packed to planar at the same depth and subsampling only moves bytes, so both
    // files must match the shifted samples exactly.
    const std::vector<uint8_t> want = Planar<uint8_t>(frame, 2);
    EXPECT_EQ(ReadFile<uint8_t>(dir + "/uyvy.yuv"), want);
    EXPECT_EQ(ReadFile<uint8_t>(dir + "/yuy2.yuv"), want);

    // 8-bit UYVY to v210 words: ffmpeg reads back the 8-bit values x 4.
    std::vector<uint32_t> packed(size_t(kRowWords) * kHeight);
    for (uint32_t row = 0; row < kHeight; ++row)
        ASSERT_TRUE(Convert8BitYCbCrTo10BitWords(uyvy.data() + size_t(row) * kWidth * 2,
                                                 packed.data() + size_t(row) * kRowWords, kWidth));
    WriteFile(dir + "/eight.v210", packed);
    Ffmpeg("-f v210 -s " + Size() + " -i '" + dir + "/eight.v210' -f rawvideo -pix_fmt yuv422p10le '" +
           dir + "/eight.yuv'");
    // Clearing the two low bits models the trip through eight bits: 1019 becomes 254 and comes
    // back as 1016.
    std::vector<uint16_t> scaled(frame.size());
    for (size_t i = 0; i < frame.size(); ++i)
        scaled[i] = uint16_t((frame[i] >> 2) << 2);
    EXPECT_EQ(ReadFile<uint16_t>(dir + "/eight.yuv"), Planar<uint16_t>(scaled, 0));
}

// The 8-bit line is exactly 2n bytes, whatever the width: nothing is written
// past it (at 1280 wide a whole last word would add two bytes).
TEST(PixelConversion, TenBitWordsTo8BitWriteExactlyTheLine)
{
    std::vector<uint32_t> widths;
    for (uint32_t n = 1; n <= 40; ++n)
        widths.push_back(n);
    widths.push_back(1280);
    widths.push_back(1920);
    for (uint32_t n : widths) {
        // The words needed for 2n components, rounded up. At n = 1280 that is 854 words for 2560
        // components, and the last word has two fields beyond the line.
        const uint32_t wordCount = (2 * n - 1) / 3 + 1;
        std::vector<uint32_t> words(wordCount);
        // Component i carries i modulo 1024, so a shifted or misordered field shows up as a wrong
        // byte.
        for (uint32_t i = 0; i < wordCount; ++i)
            words[i] = (((3 * i) % 1024) << 0) | (((3 * i + 1) % 1024) << 10) | (((3 * i + 2) % 1024) << 20);
        // Eight guard bytes follow the line; the last loop checks that they keep their 0xEE.
        std::vector<uint8_t> out(2 * n + 8, 0xEE);
        ASSERT_TRUE(Convert10BitWordsTo8BitYCbCr(words.data(), out.data(), n));
        for (uint32_t i = 0; i < 2 * n; ++i)
            ASSERT_EQ(out[i], uint8_t((i % 1024) >> 2)) << n << " byte " << i;
        for (uint32_t i = 2 * n; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << "written past the line: width " << n << " byte " << i;
    }
}
