// The vector kernels against the scalar reference, bit for bit: every
// converter over many widths (odd, tails of every length, the long rows of
// real rasters), unaligned source and destination, sources allocated to
// the exact row length (so AddressSanitizer catches any read past the row)
// and guard bytes after the destination row. The hot YCbCr kernels are
// also run over every 8-bit input they can see.
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace zavconv;

namespace {

constexpr uint8_t kGuard = 0xA5;

bool isFloat(RowFormat f) { return f == RowFormat::Frgb || f == RowFormat::Bgrf; }

// Random source bytes; float sources get mostly in-range values, with a
// few out-of-range, infinite and NaN ones.
std::vector<uint8_t> makeSource(RowFormat f, int width, int offset, std::mt19937& rng) {
    const size_t n = static_cast<size_t>(RowBytes(f, width));
    std::vector<uint8_t> buf(offset + n);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    if (isFloat(f)) {
        std::uniform_real_distribution<float> u(-0.25f, 1.25f);
        for (size_t i = 0; i + 4 <= n; i += 4) {
            float v = u(rng);
            if (rng() % 64 == 0) v = (rng() & 1) ? 1e30f : -1e30f;
            if (rng() % 128 == 0) v = std::numeric_limits<float>::quiet_NaN();
            std::memcpy(buf.data() + offset + i, &v, 4);
        }
    }
    return buf;
}

std::vector<uint8_t> runKernel(SSE_RowConverter fn, const ConverterInfo& c, const std::vector<uint8_t>& src,
                               int srcOff, int width, int dstOff) {
    const size_t need = static_cast<size_t>(RowBytes(c.dst, width));
    std::vector<uint8_t> dst(dstOff + need + 64, kGuard);
    fn(dst.data() + dstOff, src.data() + srcOff, width);
    return dst;
}

std::vector<int> widths() {
    std::vector<int> w;
    for (int i = 0; i <= 100; ++i) w.push_back(i);
    for (int i : {127, 128, 255, 719, 720, 1279, 1280, 1919, 1920, 2047, 2048, 2050, 4095, 4096, 4097}) w.push_back(i);
    return w;
}

// Each vector kernel set the processor can run; the others are skipped.
class KernelsTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_EQ(SSE_Initialize(), 1);
        vec_ = GetParam() == "avx512" ? Avx512Kernels() : Avx2Kernels();
        if (!vec_) GTEST_SKIP() << "no " << GetParam() << " on this processor";
    }
    const SSE_RowConverter* vec_ = nullptr;
};

TEST_P(KernelsTest, EveryConverterMatchesTheReferenceAtEveryWidthAndAlignment) {
    int count = 0;
    const ConverterInfo* all = AllConverters(count);
    ASSERT_EQ(count, kConvCount);
    std::mt19937 rng(2024);
    for (int id = 0; id < count; ++id) {
        const ConverterInfo& c = all[id];
        for (int w : widths()) {
            const int srcOff = static_cast<int>(rng() % 4), dstOff = static_cast<int>(rng() % 4);
            const auto src = makeSource(c.src, w, srcOff, rng);
            const auto ref = runKernel(kReferenceKernels[id], c, src, srcOff, w, dstOff);
            const auto got = runKernel(vec_[id], c, src, srcOff, w, dstOff);
            ASSERT_EQ(ref, got) << c.name << " width " << w << " offsets " << srcOff << "," << dstOff;
            const size_t end = dstOff + static_cast<size_t>(RowBytes(c.dst, w));
            for (size_t i = end; i < ref.size(); ++i) ASSERT_EQ(ref[i], kGuard) << c.name << " wrote past its row at width " << w;
            for (int i = 0; i < dstOff; ++i) ASSERT_EQ(ref[i], kGuard) << c.name << " wrote before its row";
        }
    }
}

// The exported names run the widest set the processor has, or the one
// ZAV_KERNEL_SET allows (the tests run again with it set to avx2, so that a
// processor with AVX-512 also runs the frame runner on the AVX2 set).
TEST_P(KernelsTest, ExportsRunTheChosenKernels) {
    const char* cap = std::getenv("ZAV_KERNEL_SET");
    const std::string want = cap ? cap : "";
    const bool wide = Avx512Kernels() != nullptr && want != "avx2" && want != "reference";
    if (want == "reference") {
        EXPECT_STREQ(ActiveKernelSetName(), "reference");
        EXPECT_EQ(ActiveKernels(), kReferenceKernels);
        return;
    }
    EXPECT_STREQ(ActiveKernelSetName(), wide ? "avx512" : "avx2") << "ZAV_KERNEL_SET=" << want;
    EXPECT_EQ(ActiveKernels(), wide ? Avx512Kernels() : Avx2Kernels());
}

// The 2vuy decoders over rows whose neighbouring pairs differ at random:
// every odd pixel takes the mean of two different chroma pairs, at every
// position of a vector step and in the row's last steps.
TEST_P(KernelsTest, TwoVuyDecodeOverRandomNeighbours) {
    std::mt19937 rng(11);
    for (int w : {64, 66, 94, 96, 98, 1920, 1922}) {
        std::vector<uint8_t> src(2 * static_cast<size_t>(w)), ref(4 * static_cast<size_t>(w)), got(ref.size());
        for (int round = 0; round < 200; ++round) {
            for (auto& b : src) b = static_cast<uint8_t>(rng());
            for (int id : {k_SSE_CbYCrY8_601_To_BGRA8, k_SSE_CbYCrY8_709_To_BGRA8, k_SSE_CbYCrY8_601_To_RGBA8}) {
                kReferenceKernels[id](ref.data(), src.data(), w);
                vec_[id](got.data(), src.data(), w);
                ASSERT_EQ(ref, got) << id << " width " << w;
            }
        }
    }
}

// Every (Y, Cb, Cr) triple, at even pixels and (through equal neighbours)
// odd ones.
TEST_P(KernelsTest, TwoVuyDecodeOverEveryTriple) {
    for (int id : {k_SSE_CbYCrY8_601_To_BGRA8, k_SSE_CbYCrY8_709_To_BGRA8, k_SSE_CbYCrY8_601_To_RGBA8}) {
        std::vector<uint8_t> src(256 * 4), ref(512 * 4), got(512 * 4);
        for (int cb = 0; cb < 256; ++cb)
            for (int cr = 0; cr < 256; ++cr) {
                for (int y = 0; y < 256; ++y) {
                    uint8_t* p = src.data() + 4 * y;
                    p[0] = static_cast<uint8_t>(cb), p[1] = static_cast<uint8_t>(y);
                    p[2] = static_cast<uint8_t>(cr), p[3] = static_cast<uint8_t>(255 - y);
                }
                kReferenceKernels[id](ref.data(), src.data(), 512);
                vec_[id](got.data(), src.data(), 512);
                ASSERT_EQ(ref, got) << "Cb " << cb << " Cr " << cr;
            }
    }
}

// Every RGB triple as the even pixel (which gives Y0, Cb and Cr) and as
// the odd one (Y1): the row of every (G, B) runs from pixel 0 and from
// pixel 1.
TEST_P(KernelsTest, RgbEncodeOverEveryTriple) {
    for (int id : {k_SSE_BGRA8_To_CbYCrY8_601, k_SSE_BGRA8_To_CbYCrY8_709, k_SSE_BGRA8_To_v210_601,
                   k_SSE_BGRA8_To_v210_709}) {
        int n = 0;
        const ConverterInfo& c = AllConverters(n)[id];
        const int w = 65536;
        std::vector<uint8_t> src(4 * (w + 1));
        std::vector<uint8_t> ref(RowBytes(c.dst, w)), got(ref.size());
        for (int r = 0; r < 256; ++r) {
            for (int i = 0; i <= w; ++i) {
                uint8_t* p = src.data() + 4 * i;
                p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(i >> 8), p[2] = static_cast<uint8_t>(r);
                p[3] = static_cast<uint8_t>(i * 7);
            }
            for (int shift = 0; shift < 2; ++shift) {
                kReferenceKernels[id](ref.data(), src.data() + 4 * shift, w);
                vec_[id](got.data(), src.data() + 4 * shift, w);
                ASSERT_EQ(ref, got) << c.name << " R " << r << " from pixel " << shift;
            }
        }
    }
}

// v210 decodes over random groups with every sample value in every
// position (far too many triples to visit all).
TEST_P(KernelsTest, V210DecodeOverRandomSamples) {
    std::mt19937 rng(7);
    const int w = 1920;
    std::vector<uint8_t> src(RowBytes(RowFormat::V210, w)), ref(4 * w), got(4 * w);
    for (int round = 0; round < 400; ++round) {
        for (size_t i = 0; i < src.size(); i += 4) {
            const uint32_t v = (rng() & 1023) | (rng() & 1023) << 10 | (rng() & 1023) << 20;
            std::memcpy(src.data() + i, &v, 4);
        }
        for (int id : {k_SSE_v210_601_To_BGRA8, k_SSE_v210_709_To_ARGB8, k_SSE_v210_709_To_BGRA8}) {
            kReferenceKernels[id](ref.data(), src.data(), w);
            vec_[id](got.data(), src.data(), w);
            ASSERT_EQ(ref, got) << id;
        }
    }
}

constexpr int kV210Decoders[] = {k_SSE_v210_601_To_ARGB8, k_SSE_v210_601_To_BGRA8, k_SSE_v210_601_To_RGBA8,
                                  k_SSE_v210_709_To_ARGB8, k_SSE_v210_709_To_BGRA8, k_SSE_v210_709_To_RGBA8};

// The v210 decoders over random bytes (every sample value, the unused top
// bits set) at widths around the vector steps (16 and 96 pixels, one, two
// and three steps, with every partial last group), from unaligned sources
// of exactly the row's size into unaligned rows followed by guard bytes.
TEST_P(KernelsTest, V210DecodeAroundTheStepSizes) {
    std::mt19937 rng(5);
    std::vector<int> ws;
    for (int base : {0, 48, 96, 192, 288, 1920, 3840})
        for (int d = -7; d <= 13; ++d)
            if (base + d > 0) ws.push_back(base + d);
    for (int w : ws)
        for (int off = 0; off < 4; ++off) {
            const size_t n = static_cast<size_t>(RowBytes(RowFormat::V210, w)), out = 4 * static_cast<size_t>(w);
            std::vector<uint8_t> src(n + off);
            for (auto& b : src) b = static_cast<uint8_t>(rng());
            std::vector<uint8_t> exact(src.begin() + off, src.end());
            for (int id : kV210Decoders) {
                std::vector<uint8_t> ref(out + 3 + 16, kGuard), got(ref.size(), kGuard);
                kReferenceKernels[id](ref.data() + 3 - off, exact.data(), w);
                vec_[id](got.data() + 3 - off, exact.data(), w);
                ASSERT_EQ(ref, got) << id << " width " << w << " offset " << off;
            }
        }
}

// Every (Cb, Cr) code pair, 0 to 1023 (out of range included), as an even
// pixel's chroma and through the mean with the next pair's, with random Y.
TEST_P(KernelsTest, V210DecodeOverEveryChromaPair) {
    std::mt19937 rng(9);
    const int w = 6 * 1024;  // 1024 groups, 3072 chroma pairs a row
    std::vector<uint32_t> g(4 * (w / 6));
    std::vector<uint8_t> src(RowBytes(RowFormat::V210, w)), ref(4 * w), got(4 * w);
    ASSERT_EQ(src.size(), 4 * g.size());
    for (int row = 0; row < 1024 * 1024 / 3072 + 1; ++row) {
        for (int k = 0; k < w / 2; ++k) {
            const uint32_t pair = static_cast<uint32_t>(row * 3072 + k) % (1024 * 1024);
            const uint32_t cb = pair & 1023, cr = pair >> 10, y0 = rng() & 1023, y1 = rng() & 1023;
            // Pair k % 3 of group k / 3; a group's words hold
            // (Cb0 Y0 Cr0) (Y1 Cb2 Y2) (Cr2 Y3 Cb4) (Y4 Cr4 Y5), low bits first.
            uint32_t* q = g.data() + 4 * (k / 3);
            switch (k % 3) {
            case 0: q[0] = cb | y0 << 10 | cr << 20, q[1] = (q[1] & ~1023u) | y1; break;
            case 1: q[1] = (q[1] & 1023u) | cb << 10 | y0 << 20, q[2] = cr | y1 << 10 | (q[2] & (1023u << 20)); break;
            default: q[2] = (q[2] & 0xFFFFFu) | cb << 20, q[3] = y0 | cr << 10 | y1 << 20; break;
            }
        }
        std::memcpy(src.data(), g.data(), src.size());
        for (int id : kV210Decoders) {
            kReferenceKernels[id](ref.data(), src.data(), w);
            vec_[id](got.data(), src.data(), w);
            ASSERT_EQ(ref, got) << id << " row " << row;
        }
    }
}

// The streaming forms (non-temporal stores, which the frame runner uses for
// frames larger than the last-level cache) against the reference: every
// width, rows starting at every 8-byte step of a 64-byte line (0, 8, 16
// or 24 bytes before a 32-byte boundary: an ordinary first step, then
// streaming) and at offsets no pair can align (the ordinary form), with
// guard bytes on both sides of the row.
TEST_P(KernelsTest, StreamingFormsMatchTheReferenceAtEveryWidthAndAlignment) {
    if (GetParam() != "avx2") GTEST_SKIP() << "only the AVX2 set has streaming forms";
    const SSE_RowConverter* streaming = Avx2StreamingKernels();
    ASSERT_NE(streaming, nullptr);
    int count = 0;
    const ConverterInfo* all = AllConverters(count);
    std::mt19937 rng(31);
    std::vector<int> withForm;
    for (int id = 0; id < count; ++id) {
        if (!streaming[id]) continue;
        withForm.push_back(id);
        const ConverterInfo& c = all[id];
        for (int w : widths())
            for (int dstOff : {0, 1, 2, 3, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 56}) {
                const int srcOff = static_cast<int>(rng() % 4);
                const auto src = makeSource(c.src, w, srcOff, rng);
                const size_t need = static_cast<size_t>(RowBytes(c.dst, w));
                std::vector<uint8_t> ref(64 + need + 64, kGuard), got(need + 3 * 64, kGuard);
                kReferenceKernels[id](ref.data() + dstOff, src.data() + srcOff, w);
                // got's row at the same offset from a 64-byte boundary.
                uint8_t* line = got.data() + (64 - reinterpret_cast<uintptr_t>(got.data()) % 64) % 64;
                streaming[id](line + dstOff, src.data() + srcOff, w);
                ASSERT_EQ(0, std::memcmp(ref.data(), line, ref.size()))
                    << c.name << " width " << w << " offsets " << srcOff << "," << dstOff;
            }
    }
    EXPECT_EQ(withForm, (std::vector<int>{k_SSE_CbYCrY8_601_To_BGRA8, k_SSE_CbYCrY8_601_To_RGBA8,
                                          k_SSE_CbYCrY8_709_To_BGRA8}));
}

// The forms for runs of rows (ordinary and streaming) against the
// reference row by row: widths around the step sizes and the short rows
// they hand to the row form, row steps that move each row's start to
// every 8-byte offset of a 32-byte line and to odd addresses, the first
// row at 8-byte and odd offsets from a 64-byte boundary; guard bytes
// between the rows and after the last stay.
TEST_P(KernelsTest, RowsFormsMatchTheReferenceRowByRow) {
    if (GetParam() != "avx2") GTEST_SKIP() << "only the AVX2 set has forms for runs of rows";
    int count = 0;
    const ConverterInfo* all = AllConverters(count);
    std::mt19937 rng(53);
    const std::vector<int> decoders = {k_SSE_CbYCrY8_601_To_BGRA8, k_SSE_CbYCrY8_601_To_RGBA8,
                                       k_SSE_CbYCrY8_709_To_BGRA8};
    for (bool streaming : {false, true}) {
        const RowsConverter* rows = Avx2RowsKernels(streaming);
        ASSERT_NE(rows, nullptr);
        std::vector<int> withForm;
        for (int id = 0; id < count; ++id)
            if (rows[id]) withForm.push_back(id);
        EXPECT_EQ(withForm, decoders);
        for (int id : withForm) {
            const ConverterInfo& c = all[id];
            for (int w : {0, 1, 2, 17, 18, 23, 24, 25, 26, 34, 35, 64, 100, 1919, 1920, 1922})
                for (int pad : {0, 3, 8, 12, 36})
                    for (int first : {0, 1, 8, 16, 24}) {
                        const int n = 3;
                        const size_t sStep = static_cast<size_t>(RowBytes(c.src, w)) + pad % 5;
                        const size_t dStep = static_cast<size_t>(RowBytes(c.dst, w)) + pad;
                        std::vector<uint8_t> src(sStep * n);
                        for (auto& b : src) b = static_cast<uint8_t>(rng());
                        std::vector<uint8_t> ref(first + dStep * n + 64, kGuard), got(ref.size() + 64, kGuard);
                        for (int r = 0; r < n; ++r)
                            kReferenceKernels[id](ref.data() + first + r * dStep, src.data() + r * sStep, w);
                        uint8_t* line = got.data() + (64 - reinterpret_cast<uintptr_t>(got.data()) % 64) % 64;
                        rows[id](line + first, static_cast<ptrdiff_t>(dStep), src.data(), static_cast<ptrdiff_t>(sStep),
                                 w, n);
                        ASSERT_EQ(0, std::memcmp(ref.data(), line, ref.size()))
                            << c.name << (streaming ? " streaming" : "") << " width " << w << " pad " << pad
                            << " first " << first;
                    }
        }
    }
}

// The frame runner finds the streaming form and the forms for runs of
// rows of an exported converter in the chosen set: the 2vuy decoders' when
// the AVX2 set runs, none for other converters, other functions or the
// AVX-512 set.
TEST_P(KernelsTest, StreamingKernelOfTheChosenSet) {
    const bool avx2Runs = std::string(ActiveKernelSetName()) == "avx2";
    if ((GetParam() == "avx2") != avx2Runs) GTEST_SKIP() << GetParam() << " is not the chosen set";
    int count = 0;
    const ConverterInfo* all = AllConverters(count);
    for (int id = 0; id < count; ++id) {
        EXPECT_EQ(StreamingKernel(all[id].fn), avx2Runs ? Avx2StreamingKernels()[id] : nullptr) << all[id].name;
        for (bool streaming : {false, true})
            EXPECT_EQ(RowsKernel(all[id].fn, streaming), avx2Runs ? Avx2RowsKernels(streaming)[id] : nullptr)
                << all[id].name;
    }
    EXPECT_EQ(StreamingKernel(vec_[k_SSE_CbYCrY8_601_To_BGRA8]), nullptr) << "a kernel is not an export";
    EXPECT_EQ(StreamingKernel(nullptr), nullptr);
    EXPECT_EQ(RowsKernel(vec_[k_SSE_CbYCrY8_601_To_BGRA8], false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sets, KernelsTest, ::testing::Values(std::string("avx2"), std::string("avx512")),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
