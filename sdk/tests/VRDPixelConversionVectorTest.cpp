// The SDK's pixel utilities that now run through vector kernels, against
// their scalar results bit for bit: the 10-bit packers against a plain
// scalar pack, and the full-range 8-bit RGB line (vector interior) against
// the same line converted pixel by pixel (the alpha-from-luma form, whose
// colour bytes come from the scalar loop alone), and the 10/16-bit RGB lines
// against the per-pixel conversions.
#include "sdk/src/VRDPixelConversion.h"

#include "base/common/ZAVVideoBufferUtils.h"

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

// The video-range 8-bit line (vector interior) against the SDK's own
// per-pixel video-range conversions with the line's chroma rule (even
// pixels their pair's chroma, odd ones the mean with the next pair's).
TEST(VRDPixelConversionVector, VideoRangeRGB8LineMatchesThePixelConversions)
{
    std::mt19937 rng(12);
    for (uint32_t n : widths()) {
        if (n % 2)
            continue;  // odd lines end in a Cb-only pair, covered by the scalar tests
        for (bool rec601 : {false, true})
            for (bool alpha : {false, true}) {
                std::vector<uint16_t> line(2 * size_t(n));
                for (auto& v : line)
                    v = uint16_t(rng() % 50 ? rng() & 0x3FF : rng());  // now and then a sample above 10 bits
                std::vector<VRDRGB8Pixel> got(n + 1, {0xA5, 0xA5, 0xA5, 0xA5});
                ConvertLineYCbCr10ToRGB8(line.data(), got.data(), n, rec601, true, alpha);
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t k = i / 2, pairs = n / 2;
                    const bool odd = i % 2, next = k + 1 < pairs;
                    const int32_t cb = line[4 * k], cr = line[4 * k + 2];
                    VRDYCbCr16Pixel px{};
                    px.y = line[4 * k + 1 + (odd ? 2 : 0)];
                    px.cb = uint16_t(odd ? (cb + (next ? line[4 * k + 4] : cb)) >> 1 : cb);
                    px.cr = uint16_t(odd ? (cr + (next ? line[4 * k + 6] : cr)) >> 1 : cr);
                    VRDRGB8Pixel want{};
                    if (rec601)
                        YCbCr10ToRGB8Pixel601VideoRange(&px, &want);
                    else
                        YCbCr10ToRGB8PixelVideoRange(&px, &want);
                    ASSERT_EQ(got[i].blue, want.blue) << n << " " << i;
                    ASSERT_EQ(got[i].green, want.green) << n << " " << i;
                    ASSERT_EQ(got[i].red, want.red) << n << " " << i;
                    ASSERT_EQ(got[i].alpha, alpha ? uint8_t(line[4 * k + 1] >> 2) : 0) << n << " " << i;
                }
                ASSERT_EQ(got[n].blue, 0xA5);
            }
    }
}

// The 10- and 16-bit RGB lines (vector interior) against the per-pixel
// conversions with the line's chroma rule, odd widths included: even pixels
// their pair's chroma, odd ones the mean with the next pair's; an odd line's
// last pair has no Cr and borrows the previous one (or 512).
TEST(VRDPixelConversionVector, RGB10And16LinesMatchThePixelConversions)
{
    std::mt19937 rng(21);
    for (uint32_t n : widths())
        for (bool rec601 : {false, true})
            for (bool video : {false, true}) {
                std::vector<uint16_t> line(2 * size_t(n));
                for (auto& v : line)
                    v = uint16_t(rng() % 50 ? rng() & 0x3FF : rng());  // now and then a sample above 10 bits
                auto crOf = [&](uint32_t k) -> int32_t {
                    if (4 * k + 2 < 2 * n)
                        return line[4 * k + 2];
                    return k > 0 ? line[4 * k - 2] : 512;
                };
                std::vector<VRDRGB16Pixel> got10(n + 1, {0xA5A5, 0xA5A5, 0xA5A5, 0xA5A5}), got16(got10);
                ConvertLineYCbCr10ToRGB10(line.data(), got10.data(), n, rec601, video);
                ConvertLineYCbCr10ToRGB16(line.data(), got16.data(), n, rec601, video);
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t k = i / 2;
                    const int32_t cb = line[4 * k], cr = crOf(k);
                    VRDYCbCr16Pixel px{};
                    if (i % 2 == 0) {
                        px = {0, uint16_t(cb), line[4 * k + 1], uint16_t(cr)};
                    } else {
                        const bool next = 2 * (k + 1) < n;
                        const int32_t cbN = next ? line[4 * k + 4] : cb, crN = next ? crOf(k + 1) : cr;
                        px = {0, uint16_t((cb + cbN) >> 1), line[4 * k + 3], uint16_t((cr + crN) >> 1)};
                    }
                    VRDRGB16Pixel want{};
                    if (rec601 && !video) {
                        uint16_t bgra[4];
                        ConvertYCbCr10ToRGB10SD(px.cb, px.y, px.cr, bgra);
                        want = {bgra[0], bgra[1], bgra[2], 0};
                    } else if (!video) {
                        YCbCr10ToRGB10Pixel(&px, &want);
                    } else if (rec601) {
                        YCbCr10ToRGB10Pixel601VideoRange(&px, &want);
                    } else {
                        YCbCr10ToRGB10PixelVideoRange(&px, &want);
                    }
                    ASSERT_EQ(got10[i].blue, want.blue) << n << " " << i << " " << rec601 << video;
                    ASSERT_EQ(got10[i].green, want.green) << n << " " << i << " " << rec601 << video;
                    ASSERT_EQ(got10[i].red, want.red) << n << " " << i << " " << rec601 << video;
                    ASSERT_EQ(got10[i].alpha, 0);
                    ASSERT_EQ(got16[i].blue, uint16_t(want.blue << 6)) << n << " " << i;
                    ASSERT_EQ(got16[i].green, uint16_t(want.green << 6)) << n << " " << i;
                    ASSERT_EQ(got16[i].red, uint16_t(want.red << 6)) << n << " " << i;
                    ASSERT_EQ(got16[i].alpha, 0);
                }
                ASSERT_EQ(got10[n].blue, 0xA5A5);
                ASSERT_EQ(got16[n].alpha, 0xA5A5);
            }
}

}  // namespace
