/*
 * Checks the line-level video helpers: row sizes, the Cb Y Cr Y working line, the colour matrices,
 * the packers, the resampler and the Bayer writer. Most tests build a small line in memory, run
 * one helper on it and compare samples, bytes or bit fields with literal values or with a second
 * calculation, such as the floating-point ReferenceRGB8. Row sizes come from a data file read by
 * ReadNumbers, while BayerLine and Bits serve the two Bayer tests. The tests share no mutable
 * state, so they may run in any order. Several buffers end exactly at the expected line end so
 * that a memory checker can see an overrun.
 */
#include "base/common/ZAVVideoBufferUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A file that can't be opened gives no rows rather than an error, so a caller has to check the
// count. Parsing of a line ends at the first token that isn't a number, and the row keeps what
// came before it, so rows may be short or even empty.
std::vector<std::vector<long>> ReadNumbers(const char* file)
{
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/" + file);
    std::vector<std::vector<long>> rows;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::vector<long> row;
        long v;
        while (s >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Rec. 601 / 709 video-range 10-bit YCbCr to full-range 8-bit RGB in floating point.
void ReferenceRGB8(double kr, double kb, int y, int cb, int cr, double rgb[3])
{
    const double kg = 1 - kr - kb;
    // In 10-bit video range luma runs from 64 to 940, a span of 876, and chroma from 64 to 960
    // around 512, a span of 896. So yy goes from 0 to 1 and pb and pr from -0.5 to 0.5: y = 940
    // with neutral chroma gives yy = 1 and 255 in all three channels.
    const double yy = (y - 64) / 876.0, pb = (cb - 512) / 896.0, pr = (cr - 512) / 896.0;
    const double r = yy + 2 * (1 - kr) * pr, b = yy + 2 * (1 - kb) * pb;
    // Green has no colour-difference sample of its own; it is what remains of yy = kr * r + kg * g
    // + kb * b once red and blue are known. Nothing is clamped here, so strong chroma can give
    // results below 0 or above 255.
    const double g = (yy - kr * r - kb * b) / kg;
    rgb[0] = r * 255, rgb[1] = g * 255, rgb[2] = b * 255;
}

const int kAllFormats[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                           14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                           28, 29, 30, 31, 32, 33, 34, 35, 36};
} // namespace

TEST(VideoBufferUtils, RowBytes)
{
    // Each row holds a format, a width and the expected byte count. The row check must abort the
    // test: with an unreadable file the loop would have nothing to compare and would pass. The
    // loop indexes r[0] to r[2] unchecked, so every data line needs three numbers.
    const auto rows = ReadNumbers("row_bytes.txt");
    ASSERT_GT(rows.size(), 30u);
    for (const auto& r : rows)
        EXPECT_EQ(RowBytesForPixelFormat(int32_t(r[0]), int32_t(r[1])), r[2])
            << "format " << r[0] << " width " << r[1];
    // A width without pixels, zero or negative, must give 0 and not a negative size that a caller
    // could turn into a huge allocation.
    EXPECT_EQ(RowBytesForPixelFormat(24, 0), 0);
    EXPECT_EQ(RowBytesForPixelFormat(24, -5), 0);
    EXPECT_EQ(RowBytesForPixelFormat(24, 0x7FFFFFFF), 0); // does not fit the answer
}

TEST(VideoBufferUtils, FillWritesWholePairs)
{
    // Two pixels share one Cb Y Cr Y group of four samples, so 3 pixels round up to two groups, or
    // 8 samples.
    std::vector<uint16_t> line(ZAVWorkingLineSamples(3));
    ASSERT_EQ(line.size(), 8u);
    // The arguments come as Y, Cb, Cr but are stored as Cb, Y, Cr, Y, which puts 940 at the odd
    // indexes. The fourth pixel lies past the width and is filled all the same, so the last pair
    // is complete.
    FillYCbCr422Line(line.data(), 940, 500, 600, 3);
    EXPECT_EQ(line, (std::vector<uint16_t>{500, 940, 600, 940, 500, 940, 600, 940}));
}

TEST(VideoBufferUtils, MaskKeepsTheSelectedComponents)
{
    // mask: Cb Y0 Cr Y1 after masking the pair (100, 200, 300, 400)
    const uint16_t expected[8][4] = {{512, 64, 512, 64},   {512, 200, 512, 400},
                                     {100, 64, 512, 64},   {100, 200, 512, 400},
                                     {512, 64, 300, 64},   {512, 200, 300, 400},
                                     {100, 64, 300, 64},   {100, 200, 300, 400}};
    // Bit 0 of the mask keeps Y, bit 1 keeps Cb and bit 2 keeps Cr. A dropped component becomes
    // its neutral value, 64 for luma and 512 for chroma: mask 5 keeps Y and Cr and turns (100,
    // 200, 300, 400) into (512, 200, 300, 400).
    for (int mask = 0; mask < 8; ++mask)
    {
        std::vector<uint16_t> line = {100, 200, 300, 400, 100, 200, 300, 400};
        MaskYCbCr10Line(line.data(), mask, 4);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(line[i], expected[mask][i % 4]) << "mask " << mask << " sample " << i;
    }
}

TEST(VideoBufferUtils, UnpackStopsAtTheLineEnd)
{
    // 2 pixels = 4 samples need two words; the second word's last two fields
    // lie beyond the line and must not be written.
    const uint32_t words[2] = {1u | (2u << 10) | (3u << 20), 4u | (1000u << 10) | (1001u << 20)};
    // The vector ends right after the fourth sample, so storing 1000 or 1001 would write outside
    // its memory.
    std::vector<uint16_t> line(4);
    Unpack10BitWords(words, line.data(), 2);
    EXPECT_EQ(line, (std::vector<uint16_t>{1, 2, 3, 4}));

    // 2048 pixels: 1366 words carry 4098 samples; the line holds 4096.
    std::vector<uint32_t> packed(1366);
    // The fields count upwards modulo 1024 across word borders, lowest field first; word 341, for
    // example, holds 1023, 0 and 1. A skipped, repeated or swapped field therefore shows up as a
    // sample that differs from its own index.
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = uint32_t((3 * i) % 1024) | (uint32_t((3 * i + 1) % 1024) << 10) |
                    (uint32_t((3 * i + 2) % 1024) << 20);
    std::vector<uint16_t> wide(4096);
    Unpack10BitWords(packed.data(), wide.data(), 2048);
    for (size_t s = 0; s < wide.size(); ++s)
        ASSERT_EQ(wide[s], s % 1024) << s;
}

TEST(VideoBufferUtils, PixelMatricesFollowRec601AndNearRec709)
{
    // Black, white and three coloured points. The chroma is strong enough to leave the RGB range:
    // (300, 200, 800) gives a Rec. 601 blue of about -89, which is why the reference is clamped to
    // 0..255 before the comparison.
    struct Case { int y, cb, cr; } cases[] = {
        {64, 512, 512}, {940, 512, 512}, {502, 600, 400}, {300, 200, 800}, {700, 900, 100}};
    for (const Case& c : cases)
    {
        uint8_t sd[4], hd[4];
        // The converters take Cb, Y, Cr, the order of the working line, while ReferenceRGB8 takes
        // Y, Cb, Cr. All are plain integers, so a mix-up would compile.
        ConvertYCbCr10ToRGB8SD(uint16_t(c.cb), uint16_t(c.y), uint16_t(c.cr), sd);
        ConvertYCbCr10ToRGB8HD(uint16_t(c.cb), uint16_t(c.y), uint16_t(c.cr), hd);
        double ref601[3], ref709[3];
        ReferenceRGB8(0.299, 0.114, c.y, c.cb, c.cr, ref601);
        ReferenceRGB8(0.2126, 0.0722, c.y, c.cb, c.cr, ref709);
        for (int i = 0; i < 3; ++i)
        {
            // sd/hd are B, G, R
            const double want601 = std::min(255.0, std::max(0.0, ref601[2 - i]));
            const double want709 = std::min(255.0, std::max(0.0, ref709[2 - i]));
            EXPECT_NEAR(sd[i], want601, 1.0) << c.y << " " << c.cb << " " << c.cr << " ch " << i;
            // The HD constants run slightly hotter than textbook Rec. 709 chroma.
            EXPECT_NEAR(hd[i], want709, 8.0) << c.y << " " << c.cb << " " << c.cr << " ch " << i;
        }
        // The fourth byte is a constant that doesn't depend on the colour. 172 equals the low
        // eight bits of 940, the value the 10-bit converter puts in the same place (940 - 3 * 256
        // = 172).
        EXPECT_EQ(sd[3], 172);
        EXPECT_EQ(hd[3], 172);
    }
    uint16_t rgb10[4];
    // White comes out as 1020, which is 4 * 255, and not as the 10-bit maximum 1023.
    ConvertYCbCr10ToRGB10SD(512, 940, 512, rgb10);
    EXPECT_EQ(rgb10[0], 1020);
    EXPECT_EQ(rgb10[1], 1020);
    EXPECT_EQ(rgb10[2], 1020);
    EXPECT_EQ(rgb10[3], 940);
    ConvertYCbCr10ToRGB10SD(512, 64, 512, rgb10);
    EXPECT_EQ(rgb10[0], 0);
}

TEST(VideoBufferUtils, LineConverterPicksTheMatrixByWidth)
{
    // One coloured pair followed by black; the first pixel shows the matrix.
    for (int32_t width : {720, 1280})
    {
        std::vector<uint16_t> line(ZAVWorkingLineSamples(width));
        FillYCbCr422Line(line.data(), 64, 512, 512, width);
        // Both pixels of the pair get luma 502 with Cb 600 and Cr 400. Only pixel 0 can be
        // compared with a single matrix call, since pixel 1 mixes its chroma with the black pair
        // that follows.
        line[0] = 600, line[1] = 502, line[2] = 400, line[3] = 502;
        std::vector<uint8_t> out(8 * size_t(width));
        ConvertYCbCr422LineToPixelFormat(line.data(), out.data(), width, 3);
        uint8_t want[4];
        // Width 1280 must already use the HD matrix and 720 still the SD one. Both results come
        // from the same samples, so a wrong choice changes the bytes.
        if (width < 1280)
            ConvertYCbCr10ToRGB8SD(600, 502, 400, want);
        else
            ConvertYCbCr10ToRGB8HD(600, 502, 400, want);
        EXPECT_EQ(0, std::memcmp(out.data(), want, 4)) << width;
    }
}

TEST(VideoBufferUtils, SecondPixelAveragesChromaWithTheNextPair)
{
    const std::vector<uint16_t> line = {600, 500, 400, 510, 700, 520, 300, 530};
    std::vector<uint16_t> out(4 * 4);
    ConvertYCbCr422LineToRGBA16(line.data(), out.data(), 4);
    uint16_t want[4][4];
    ConvertYCbCr10ToRGB10SD(600, 500, 400, want[0]);
    // Pixel 1 lies between two chroma samples and takes their mean: Cb (600 + 700) >> 1 = 650 and
    // Cr (400 + 300) >> 1 = 350. Both sums are even, so this case doesn't show how an odd sum is
    // rounded.
    ConvertYCbCr10ToRGB10SD((600 + 700) >> 1, 510, (400 + 300) >> 1, want[1]);
    ConvertYCbCr10ToRGB10SD(700, 520, 300, want[2]);
    ConvertYCbCr10ToRGB10SD(700, 530, 300, want[3]); // last pair: its own chroma
    EXPECT_EQ(0, std::memcmp(out.data(), want, sizeof(want)));

    std::vector<uint16_t> full(4 * 4);
    ConvertYCbCr422LineToRGBA16Full(line.data(), full.data(), 4);
    for (int p = 0; p < 4; ++p)
    {
        // The full form moves the 10-bit colour to the top of the 16-bit word, so 1020 would
        // become 65280. The fourth value is not shifted and stays 940.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(full[4 * p + c], uint16_t(want[p][c] << 6));
        EXPECT_EQ(full[4 * p + 3], 940);
    }
}

TEST(VideoBufferUtils, ByteOrderAndPackingSteps)
{
    uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ConvertRGBAToBGRA(px, 2);
    EXPECT_EQ(0, std::memcmp(px, "\x03\x02\x01\x04\x07\x06\x05\x08", 8));
    // Works on the result of the previous step, not on the original bytes: 3 2 1 4 is reversed as
    // a whole to 4 1 2 3.
    ConvertRGBAToABGR(px, 2);
    EXPECT_EQ(0, std::memcmp(px, "\x04\x01\x02\x03\x08\x05\x06\x07", 8));

    uint16_t rec[8] = {1, 2, 3, 940, 1023, 0, 512, 940};
    // Packs in place, so two 8-byte records shrink to two 32-bit words at the start of the buffer.
    // The first component goes to bit 20, the second to bit 10 and the third to bit 0; the fourth,
    // 940, is dropped.
    PackRGBA16ToRGB10(rec, 2);
    uint32_t words[2];
    std::memcpy(words, rec, 8);
    EXPECT_EQ(words[0], (1u << 20) | (2u << 10) | 3u);
    EXPECT_EQ(words[1], (1023u << 20) | 512u);

    // 12-bit stream R0 G0 B0 R1 G1 B1, first value lowest.
    uint16_t rgb16[8] = {0x0010 << 4, 0x0020 << 4, 0x0ABC << 4, 0, 0x0FFF << 4, 0x0001 << 4,
                         0x0123 << 4, 0};
    // The 12-bit values sit in the upper bits of each 16-bit sample, hence the shifts by 4 above.
    // Two pixels of 36 bits fill exactly 9 bytes, and each record's third component leads the
    // stream, which is why 0xABC is expected first.
    PackRGBA16ToRGB12(rgb16, 2);
    uint8_t bytes[9];
    std::memcpy(bytes, rgb16, 9);
    const uint32_t values[6] = {0xABC, 0x020, 0x010, 0x123, 0x001, 0xFFF};
    for (int i = 0; i < 6; ++i)
    {
        // Value i starts at bit 12 * i, on a byte border or in the middle of a byte. For i = 5
        // that is bit 60: bytes 7 and 8 are read and shifted by 4, so the read ends with the ninth
        // and last byte.
        const int bit = 12 * i;
        const uint32_t v = ((bytes[bit / 8] | (bytes[bit / 8 + 1] << 8)) >> (bit % 8)) & 0xFFF;
        EXPECT_EQ(v, values[i]) << i;
    }

    const uint16_t samples[4] = {64, 940, 512, 1023};
    uint32_t dpx[2] = {0, 0};
    // Each word takes three samples from the top down, at bits 22, 12 and 2, and leaves the lowest
    // two bits zero. Two pixels are four samples, so the second word holds just one.
    PackYCbCr16ToDPX10(samples, dpx, 2, false);
    EXPECT_EQ(dpx[0], (64u << 22) | (940u << 12) | (512u << 2));
    EXPECT_EQ(dpx[1], 1023u << 22); // the last word is padded with zeros
    // With the flag set the same word is stored with its bytes reversed, seen from a little-endian
    // host.
    PackYCbCr16ToDPX10(samples, dpx, 2, true);
    EXPECT_EQ(dpx[0], __builtin_bswap32((64u << 22) | (940u << 12) | (512u << 2)));
}

// Every format at awkward widths: the working line and the converted line are
// allocated to their exact sizes, so the sanitizer catches any overrun.
// Formats without a line conversion write nothing.
TEST(VideoBufferUtils, ConvertersStayInsideTheirLines)
{
    for (int format : kAllFormats)
        for (int32_t width : {1, 2, 3, 4, 5, 6, 7, 11, 13, 47, 48, 49, 720, 721, 1279, 1281})
        {
            std::vector<uint16_t> line(ZAVWorkingLineSamples(width));
            // The samples vary but stay between 64 and 939, inside the luma video range.
            for (size_t i = 0; i < line.size(); ++i)
                line[i] = uint16_t(64 + (i * 37) % 876);
            std::vector<uint8_t> out(8 * size_t(width), 0xAB);
            ConvertYCbCr422LineToPixelFormat(line.data(), out.data(), width, format);
            const size_t produced = ConvertedLineBytes(format, width);
            EXPECT_LE(produced, std::max<size_t>(out.size(), 16));
            // Counts bytes that differ from the 0xAB filler. A converted byte may happen to be
            // 0xAB as well, so the test can ask for more than zero changes but not for an exact
            // number.
            size_t changed = 0;
            for (uint8_t b : out)
                changed += b != 0xAB;
            if (produced == 0)
                EXPECT_EQ(changed, 0u) << "format " << format << " width " << width;
            else
                EXPECT_GT(changed, 0u) << "format " << format << " width " << width;
        }
}

TEST(VideoBufferUtils, PackedYCbCrPadsTheLastGroupWithZeros)
{
    // 1280 pixels end two thirds into a six-pixel group.
    const int32_t width = 1282;
    std::vector<uint16_t> line(ZAVWorkingLineSamples(width), 700);
    std::vector<uint8_t> out(8 * size_t(width), 0xAB);
    ConvertYCbCr422LineToPixelFormat(line.data(), out.data(), width, 1);
    // Six pixels are 12 samples, packed into four words or 16 bytes, and a partial group counts as
    // whole: (2564 + 11) / 12 = 214. The first 213 groups take 2556 samples, which leaves 8 for
    // the last.
    const size_t groups = (2 * size_t(width) + 11) / 12;
    uint32_t last[4];
    std::memcpy(last, out.data() + (groups - 1) * 16, 16);
    // 2564 samples: the last group holds 8 real samples and 4 zeros.
    EXPECT_EQ(last[0], 700u | (700u << 10) | (700u << 20));
    EXPECT_EQ(last[1], 700u | (700u << 10) | (700u << 20));
    // The 8 remaining samples fill the words as 3 + 3 + 2, so the top field here and the whole
    // next word are padding. As the buffer was filled with 0xAB, zeros prove that the padding is
    // written and not just left alone.
    EXPECT_EQ(last[2], 700u | (700u << 10));
    EXPECT_EQ(last[3], 0u);
}

TEST(VideoBufferUtils, ResampleKeepsFlatLinesAndClamps)
{
    // A flat line must keep its level at every sample, edges included, so the filter may neither
    // gain nor lose. Level 502 comes back as 502, while 1023 lies above the output limit and comes
    // back as 1019.
    for (uint16_t level : {uint16_t(502), uint16_t(1023)})
    {
        std::vector<uint16_t> in(ZAVWorkingLineSamples(1920));
        FillYCbCr422Line(in.data(), level, level, level, 1920);
        std::vector<uint16_t> out(ZAVWorkingLineSamples(2048));
        ResampleYCbCr422Line(in.data(), out.data(), 1920, 2048);
        const uint16_t want = level > 1019 ? 1019 : level;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], want) << "level " << level << " sample " << i;
    }
    // Same width: phase 0 everywhere, so the line is copied.
    std::vector<uint16_t> in(ZAVWorkingLineSamples(720));
    // These values stay at or below 939, so the clamp can't alter them and an exact copy can be
    // expected.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint16_t(64 + (i * 13) % 876);
    std::vector<uint16_t> out(in.size());
    ResampleYCbCr422Line(in.data(), out.data(), 720, 720);
    EXPECT_EQ(in, out);
    // Odd destination width stays inside its working line.
    std::vector<uint16_t> odd(ZAVWorkingLineSamples(1001));
    // No result is compared here; the call is made for its memory accesses, which a sanitizer can
    // check against the exact size of odd.
    ResampleYCbCr422Line(in.data(), odd.data(), 720, 1001);
}

namespace
{
// A Bayer source line: pixel x has B = 1000 + x, G = 2000 + x, R = 3000 + x (x 16).
std::vector<uint8_t> BayerLine(int32_t width)
{
    std::vector<uint8_t> line(8 * size_t(width));
    for (int32_t x = 0; x < width; ++x)
    {
        // The value tells both component and pixel: 2003 * 16 can only be G of pixel 3. The
        // largest term must fit 16 bits, (3000 + x) * 16 <= 65535, so widths up to 1096 work.
        const uint16_t v[4] = {uint16_t((1000 + x) * 16), uint16_t((2000 + x) * 16),
                               uint16_t((3000 + x) * 16), 940};
        std::memcpy(&line[8 * size_t(x)], v, 8);
    }
    return line;
}

// Reads a bit field whose lowest bit comes first in the stream. It always loads 8 bytes from the
// field's first byte on, even for a short field, so the buffer needs spare bytes behind the last
// field. Up to 7 bits are shifted out, which leaves ample room for the 10 and 12 bits used here.
uint32_t Bits(const uint8_t* p, size_t bit, int count)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(p[bit / 8 + i]) << (8 * i);
    return uint32_t((v >> (bit % 8)) & ((1u << count) - 1));
}
} // namespace

TEST(VideoBufferUtils, BayerPhasesPickOneComponentPerPixel)
{
    // component picked for (phase, line parity, pixel parity); 0 B, 1 G, 2 R
    struct Case { int phase; int odd[2]; int even[2]; } cases[] = {
        {2, {0, 1}, {1, 2}}, {3, {1, 2}, {0, 1}}, {4, {2, 1}, {1, 0}}, {1, {1, 0}, {2, 1}},
        {0, {1, 0}, {2, 1}}, {7, {1, 0}, {2, 1}}};
    const int32_t width = 6;
    const std::vector<uint8_t> line = BayerLine(width);
    for (const Case& c : cases)
        for (int32_t y : {0, 1})
        {
            const int32_t rowBytes = RowBytesForPixelFormat(27, width);
            std::vector<uint8_t> frame(size_t(rowBytes) * 2);
            WriteLineToFrame(27, c.phase, y, width, rowBytes, frame.data(), line.data());
            // A Bayer line carries one component per pixel instead of three, so lines lie a third
            // of rowBytes apart, though the writer is given the full rowBytes.
            const uint8_t* row = frame.data() + size_t(y) * (rowBytes / 3);
            for (int32_t x = 0; x < width; ++x)
            {
                const int comp = (y & 1) ? c.odd[x & 1] : c.even[x & 1];
                uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                // Component 0, 1 or 2 maps to the 1000, 2000 or 3000 range of BayerLine. With G
                // picked at pixel 3 the expected value is (1000 * 2 + 3) * 16 = 32048.
                EXPECT_EQ(v, uint16_t((1000 * (comp + 1) + x) * 16))
                    << "phase " << c.phase << " line " << y << " pixel " << x;
            }
        }
}

TEST(VideoBufferUtils, BayerPackings)
{
    const int32_t width = 7, height = 3;
    const std::vector<uint8_t> line = BayerLine(width);
    // Phase 2, line 1: B, G, B, G ...
    auto value = [](int32_t x) { return uint32_t((x % 2 ? 2000 : 1000) + x) * 16; };
    for (int format : {26, 28, 29})
    {
        const int32_t rowBytes = RowBytesForPixelFormat(format, width);
        // The 8 extra bytes are for Bits, which may read past the last field.
        std::vector<uint8_t> frame(size_t(rowBytes) * height + 8);
        WriteLineToFrame(format, 2, 1, width, rowBytes, frame.data(), line.data());
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t got = 0, want = 0;
            if (format == 26)
            {
                const uint8_t* row = frame.data() + size_t((width + 2) / 3) * 4;
                // Three pixels share a 32-bit word, first pixel lowest, above two unused bits.
                // Pixel 4 is field 1 of word 1 and starts at bit 32 + 2 + 10 = 44.
                got = Bits(row, size_t(x / 3) * 32 + 2 + 10 * (x % 3), 10);
                want = value(x) >> 6;
            }
            else if (format == 28)
            {
                // Here the 10-bit values follow each other without gaps, so pixel 3 starts at bit
                // 30 and crosses the word border. The line start is still rounded to whole words
                // of three pixels: 12 bytes for width 7, although 70 bits would fit in 9.
                got = Bits(frame.data() + size_t((width + 2) / 3) * 4, size_t(x) * 10, 10);
                want = value(x) >> 6;
            }
            else
            {
                got = Bits(frame.data() + size_t(rowBytes / 4), size_t(x) * 12, 12);
                // Twelve bits keep the whole number from BayerLine (2001 for pixel 1), while the
                // 10-bit formats drop its two lowest bits and keep 500.
                want = value(x) >> 4;
            }
            EXPECT_EQ(got, want & (format == 29 ? 0xFFF : 0x3FF)) << "format " << format << " x " << x;
        }
    }
}
