// The SDK's pixel utilities that now run through vector kernels, against
// their scalar results bit for bit: the 10-bit packers against a plain
// scalar pack, and the full-range 8-bit RGB line (vector interior) against
// the same line converted pixel by pixel (the alpha-from-luma form, whose
// colour bytes come from the scalar loop alone).
#include "sdk/src/VRDPixelConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<uint32_t> widths()
{
    std::vector<uint32_t> w;
    for (uint32_t i = 1; i <= 100; ++i)
        w.push_back(i);
    for (uint32_t i : {719u, 720u, 1279u, 1280u, 1920u, 3840u, 4096u})
        w.push_back(i);
    return w;
}

TEST(VRDPixelConversionVector, PackersMatchTheScalarPack)
{
    std::mt19937 rng(8);
    for (uint32_t n : widths()) {
        const size_t count = 2 * size_t(n), groups = (count + 11) / 12;
        std::vector<uint16_t> c16(count);
        std::vector<uint8_t> c8(count);
        for (auto& v : c16)
            v = uint16_t(rng());
        for (auto& v : c8)
            v = uint8_t(rng());
        std::vector<uint32_t> want16(4 * groups), want8(4 * groups);
        for (size_t g = 0; g < groups; ++g)
            for (int k = 0; k < 4; ++k)
                for (int f = 0; f < 3; ++f) {
                    const size_t i = 12 * g + 3 * k + f;
                    if (i < count) {
                        want16[4 * g + k] |= uint32_t(c16[i] & 0x3FF) << (10 * f);
                        want8[4 * g + k] |= uint32_t(c8[i]) << (10 * f + 2);
                    }
                }
        std::vector<uint32_t> got16(want16.size() + 4, 0xA5A5A5A5u), got8(want8.size() + 4, 0xA5A5A5A5u);
        Pack16BitYCbCrTo10BitWords(c16.data(), got16.data(), n);
        ASSERT_TRUE(Convert8BitYCbCrTo10BitWords(c8.data(), got8.data(), n));
        ASSERT_EQ(std::vector<uint32_t>(got16.begin(), got16.end() - 4), want16) << n;
        ASSERT_EQ(std::vector<uint32_t>(got8.begin(), got8.end() - 4), want8) << n;
        ASSERT_EQ(got16[want16.size()], 0xA5A5A5A5u);
        ASSERT_EQ(got8[want8.size()], 0xA5A5A5A5u);
    }
}

TEST(VRDPixelConversionVector, FullRangeRGB8LineMatchesThePixelLoop)
{
    std::mt19937 rng(6);
    for (uint32_t n : widths())
        for (bool rec601 : {false, true}) {
            std::vector<uint16_t> line(2 * size_t(n));
            for (auto& v : line)
                v = uint16_t(rng() % 3 ? rng() & 0x3FF : rng());
            std::vector<VRDRGB8Pixel> fast(n + 2, {0xA5, 0xA5, 0xA5, 0xA5}), slow(n + 2);
            ConvertLineYCbCr10ToRGB8(line.data(), fast.data(), n, rec601, false, false);
            ConvertLineYCbCr10ToRGB8(line.data(), slow.data(), n, rec601, false, true);
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(fast[i].blue, slow[i].blue) << n << " " << i;
                ASSERT_EQ(fast[i].green, slow[i].green) << n << " " << i;
                ASSERT_EQ(fast[i].red, slow[i].red) << n << " " << i;
                ASSERT_EQ(fast[i].alpha, 0);
            }
            ASSERT_EQ(fast[n].blue, 0xA5);
        }
}

}  // namespace
