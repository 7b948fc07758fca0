// The AVX2 paths of the working-line converters against their scalar loops,
// bit for bit: every width up to 100 and the raster widths, samples in and
// out of the 10-bit range (the loops mask them), guard bytes after the
// output, and a dense grid of (Y, Cb, Cr) triples; the record packers
// against their formulas.
#include "base/common/ZAVLineConvertAvx2.h"
#include "base/common/ZAVLinePacking.h"
#include "base/common/ZAVVideoBufferUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr uint8_t kGuard = 0xA5;

std::vector<int32_t> Widths()
{
    std::vector<int32_t> w;
    for (int32_t i = 0; i <= 100; ++i)
        w.push_back(i);
    for (int32_t i : {719, 720, 1279, 1280, 1281, 1920, 2048, 3840, 4096})
        w.push_back(i);
    return w;
}

std::vector<uint16_t> RandomLine(int32_t width, std::mt19937& rng, bool tenBit)
{
    std::vector<uint16_t> line(ZAVWorkingLineSamples(width));
    for (auto& s : line)
        s = uint16_t(tenBit ? rng() & 0x3FF : rng());
    return line;
}

TEST(LineConvertVector, RGBA8MatchesTheScalarLoop)
{
    if (!ZAVLineConvertAvx2::Available())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(9);
    for (int32_t w : Widths())
        for (bool ten : {true, false})
        {
            const auto line = RandomLine(w, rng, ten);
            std::vector<uint8_t> a(4 * size_t(w) + 32, kGuard), b(a.size(), kGuard);
            ConvertYCbCr422LineToRGBA8(line.data(), a.data(), w);
            ConvertYCbCr422LineToRGBA8Reference(line.data(), b.data(), w);
            ASSERT_EQ(a, b) << "width " << w;
            for (size_t i = 4 * size_t(w); i < a.size(); ++i)
                ASSERT_EQ(a[i], kGuard);
        }
}

TEST(LineConvertVector, RGBA16MatchesTheScalarLoop)
{
    if (!ZAVLineConvertAvx2::Available())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(10);
    for (int32_t w : Widths())
        for (bool ten : {true, false})
        {
            const auto line = RandomLine(w, rng, ten);
            std::vector<uint16_t> a(4 * size_t(w) + 16, 0xA5A5), b(a.size(), 0xA5A5);
            ConvertYCbCr422LineToRGBA16(line.data(), a.data(), w);
            ConvertYCbCr422LineToRGBA16Reference(line.data(), b.data(), w);
            ASSERT_EQ(a, b) << "width " << w;
            for (size_t i = 4 * size_t(w); i < a.size(); ++i)
                ASSERT_EQ(a[i], 0xA5A5);
        }
}

// Every Y with a grid of chroma pairs, through both matrices.
TEST(LineConvertVector, RGBA8OverATripleGrid)
{
    if (!ZAVLineConvertAvx2::Available())
        GTEST_SKIP() << "no AVX2";
    for (int32_t w : {1024, 1280})  // SD and HD matrices
    {
        std::vector<uint16_t> line(ZAVWorkingLineSamples(2048));
        std::vector<uint8_t> a(4 * 2048), b(4 * 2048);
        std::vector<uint16_t> a16(4 * 2048), b16(4 * 2048);
        for (int cb = 0; cb < 1024; cb += 7)
            for (int cr = 0; cr < 1024; cr += 7)
            {
                for (int k = 0; k < 1024; ++k)
                {
                    uint16_t* p = line.data() + 4 * k;
                    p[0] = uint16_t(cb), p[1] = uint16_t(k), p[2] = uint16_t(cr), p[3] = uint16_t(1023 - k);
                }
                ConvertYCbCr422LineToRGBA8(line.data(), a.data(), w);
                ConvertYCbCr422LineToRGBA8Reference(line.data(), b.data(), w);
                ASSERT_EQ(a, b) << cb << " " << cr;
                ConvertYCbCr422LineToRGBA16(line.data(), a16.data(), w);
                ConvertYCbCr422LineToRGBA16Reference(line.data(), b16.data(), w);
                ASSERT_EQ(a16, b16) << cb << " " << cr;
            }
    }
}

// The packers against a plain scalar pack of their documented layout.
TEST(LineConvertVector, PackersMatchTheScalarPack)
{
    std::mt19937 rng(4);
    for (int32_t w : Widths())
    {
        const int64_t count = 2 * int64_t(w);
        std::vector<uint16_t> c16{};
        c16.resize(size_t(count));
        std::vector<uint8_t> c8{};
        c8.resize(size_t(count));
        for (auto& v : c16)
            v = uint16_t(rng());
        for (auto& v : c8)
            v = uint8_t(rng());
        const size_t groups = size_t((count + 11) / 12);
        std::vector<uint8_t> want(16 * groups), want8(16 * groups);
        for (size_t g = 0; g < groups; ++g)
            for (int k = 0; k < 4; ++k)
            {
                uint32_t word = 0, word8 = 0;
                for (int f = 0; f < 3; ++f)
                {
                    const size_t i = 12 * g + 3 * k + f;
                    if (int64_t(i) < count)
                    {
                        word |= uint32_t(c16[i] & 0x3FF) << (10 * f);
                        word8 |= uint32_t(c8[i]) << (10 * f + 2);
                    }
                }
                std::memcpy(&want[16 * g + 4 * k], &word, 4);
                std::memcpy(&want8[16 * g + 4 * k], &word8, 4);
            }
        std::vector<uint8_t> got(want.size() + 16, kGuard);
        ZAVLinePacking::Pack16BitYCbCrTo10BitWords(c16.data(), got.data(), w);
        ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + want.size()), want) << w;
        ASSERT_EQ(got[want.size()], kGuard);
        if (ZAVLineConvertAvx2::Available() && w > 0)
        {
            std::vector<uint8_t> v16(want.size(), 0), v8(want.size(), 0);
            const int64_t g16 = ZAVLineConvertAvx2::PackGroups(c16.data(), v16.data(), count);
            const int64_t g8 = ZAVLineConvertAvx2::WidenGroups(c8.data(), v8.data(), count);
            EXPECT_LE(12 * g16, count);
            EXPECT_LE(12 * g8 + 4, std::max<int64_t>(count, 4));
            ASSERT_EQ(0, std::memcmp(v16.data(), want.data(), size_t(16 * g16))) << w;
            ASSERT_EQ(0, std::memcmp(v8.data(), want8.data(), size_t(16 * g8))) << w;
            if (count >= 64)
            {
                EXPECT_GT(g16 * g8, 0) << "the vector kernels did the work";
            }
        }
    }
}
// The in-place record packers (vector part, then scalar) against the
// words computed here from the same records, odd widths included.
TEST(LineConvertVector, RecordPackersMatchTheWordFormula)
{
    std::mt19937 rng(30);
    for (int32_t n = 0; n <= 70; ++n)
        for (int form = 0; form < 3; ++form)
        {
            std::vector<uint16_t> rec(4 * size_t(n));
            for (auto& v : rec)
                v = uint16_t(rng());
            std::vector<uint32_t> want(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
            {
                const uint32_t b = rec[4 * i] & 0x3FF, g = rec[4 * i + 1] & 0x3FF, r = rec[4 * i + 2] & 0x3FF;
                uint32_t w = form == 2 ? (b << 20) | (g << 10) | r : (r << 22) | (g << 12) | (b << 2);
                if (form == 1)
                    w = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
                want[size_t(i)] = w;
            }
            std::vector<uint16_t> buf(rec);
            buf.push_back(0xA5A5);
            if (form == 2)
                PackRGBA16ToRGB10(buf.data(), n);
            else
                ZAVLinePacking::PackRGB10ToDPX(reinterpret_cast<uint8_t*>(buf.data()), n, form == 1);
            std::vector<uint32_t> got(static_cast<size_t>(n));
            if (n > 0)
                std::memcpy(got.data(), buf.data(), 4 * size_t(n));
            ASSERT_EQ(got, want) << n << " " << form;
            ASSERT_EQ(buf.back(), 0xA5A5);
        }
}

// The split-low bytes and the RGB48 triples, written out from their
// definitions, against the packers at every width up to 100 and the raster
// widths: separate buffers, in place, and the output a little before the
// records; guard values after the output.
TEST(LineConvertVector, SplitLowAndRGB48MatchTheirFormulas)
{
    std::mt19937 rng(31);
    for (int32_t n : Widths())
    {
        std::vector<uint16_t> rec(4 * size_t(n));
        for (auto& v : rec)
            v = uint16_t(rng());
        std::vector<uint8_t> split(4 * size_t(n));
        std::vector<uint16_t> rgb(3 * size_t(n));
        for (int32_t i = 0; i < n; ++i)
        {
            const uint32_t b = rec[4 * i] & 0x3FF, g = rec[4 * i + 1] & 0x3FF, r = rec[4 * i + 2] & 0x3FF;
            split[4 * i] = uint8_t(b >> 2);
            split[4 * i + 1] = uint8_t(g >> 2);
            split[4 * i + 2] = uint8_t(r >> 2);
            split[4 * i + 3] = uint8_t((b & 3) | ((g & 3) << 2) | ((r & 3) << 4));
            rgb[3 * i] = rec[4 * i + 2];
            rgb[3 * i + 1] = rec[4 * i + 1];
            rgb[3 * i + 2] = rec[4 * i];
        }

        std::vector<uint16_t> buf(rec);
        buf.push_back(0xA5A5);
        ZAVLinePacking::PackRGB10ToSplitLow(reinterpret_cast<uint8_t*>(buf.data()), n);
        ASSERT_EQ(0, n == 0 ? 0 : std::memcmp(buf.data(), split.data(), split.size())) << "split low, width " << n;
        ASSERT_EQ(buf.back(), 0xA5A5);

        // Separate output, in place, and the output four bytes before the records.
        for (int place = 0; place < 3; ++place)
        {
            std::vector<uint16_t> area(2 + 4 * size_t(n) + 1, 0xA5A5);
            std::vector<uint16_t> out(3 * size_t(n) + 1, 0xA5A5);
            if (n > 0)
                std::memcpy(area.data() + 2, rec.data(), rec.size() * 2);
            const uint8_t* in = reinterpret_cast<const uint8_t*>(area.data() + 2);
            uint8_t* dst = place == 0 ? reinterpret_cast<uint8_t*>(out.data())
                                      : reinterpret_cast<uint8_t*>(area.data() + (place == 1 ? 2 : 0));
            ZAVLinePacking::RGBAlpha16ToRGB48(in, dst, n);
            ASSERT_EQ(0, n == 0 ? 0 : std::memcmp(dst, rgb.data(), rgb.size() * 2)) << "rgb48, width " << n << " " << place;
            if (place == 0)
            {
                ASSERT_EQ(out.back(), 0xA5A5);
            }
        }
    }
}


// 12-bit RGB: pairs of records to 9 bytes, written here bit by bit (R, G, B
// of each pixel, 12 bits each, least significant bit first), a trailing
// single pixel to 5 bytes with its last nibble zero.
std::vector<uint8_t> PackedRGB12(const std::vector<uint16_t>& rec, int32_t n)
{
    std::vector<uint8_t> out(size_t(n) / 2 * 9 + (n % 2 ? 5 : 0), 0);
    size_t bit = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        for (int c : {2, 1, 0})
        {
            const uint32_t v = rec[4 * size_t(i) + size_t(c)] >> 4;
            for (int b = 0; b < 12; ++b, ++bit)
                if (v & (1u << b))
                    out[bit / 8] |= uint8_t(1u << (bit % 8));
        }
        if (i % 2 == 1)
            bit = size_t(i + 1) / 2 * 72;
    }
    return out;
}

TEST(LineConvertVector, RGB12PairsMatchTheBitLayout)
{
    std::mt19937 rng(47);
    for (int32_t n : Widths())
    {
        std::vector<uint16_t> rec(4 * size_t(n));
        for (auto& v : rec)
            v = uint16_t(rng());
        const std::vector<uint8_t> want = PackedRGB12(rec, n);

        // Through the line packer (vector part when available, scalar tail).
        std::vector<uint16_t> buf(rec);
        buf.push_back(0xA5A5);
        PackRGBA16ToRGB12(buf.data(), n);
        ASSERT_EQ(0, n == 0 ? 0 : std::memcmp(buf.data(), want.data(), want.size())) << "width " << n;
        ASSERT_EQ(buf.back(), 0xA5A5) << "width " << n;

        // The kernel alone: whole pairs only, and exactly the bytes of the pairs it did.
        if (ZAVLineConvertAvx2::Available())
        {
            std::vector<uint16_t> k(rec);
            const int32_t done = ZAVLineConvertAvx2::PackRecordPairsTo12Bit(reinterpret_cast<uint8_t*>(k.data()), n);
            ASSERT_EQ(0, done % 2);
            ASSERT_LE(done, n);
            ASSERT_GE(done, n - 7);
            ASSERT_EQ(0, done == 0 ? 0 : std::memcmp(k.data(), want.data(), size_t(done) / 2 * 9)) << "width " << n;
        }
    }
}

} // namespace
