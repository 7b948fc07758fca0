// The converters against ffmpeg where it does the same thing: its v210
// encoder (from 8-bit 4:2:2 and from 10-bit planes, whose output our
// decoders then read), its r10k and dpx encoders (the 10-bit RGB word) and
// swscale's accurate RGB to YCbCr 4:4:4 (within one code).
#include "base/tests/support/OutsideTools.h"
#include "media/processing/converters/ConverterRegistry.h"
#include "media/processing/converters/ConverterTables.h"
#include "media/processing/converters/PixelConverters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace zavconv;

namespace {

using Bytes = std::vector<uint8_t>;

std::string outDir() { return std::string(ZAV_TEST_OUT) + "/ffmpeg-conv-" + std::to_string(getpid()); }

void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

class FfmpegTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZAV_NEED_TOOLS("ffmpeg");
        ASSERT_EQ(SSE_Initialize(), 1);
        dir_ = outDir();
        ASSERT_EQ(std::system(("mkdir -p " + dir_).c_str()), 0);
    }
    void TearDown() override {
        if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    }
    // ffmpeg on raw frames: input format and size, extra arguments, output.
    Bytes ffmpeg(const Bytes& in, const std::string& inFmt, int w, int h, const std::string& args) {
        writeFile(dir_ + "/in.raw", in);
        const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt " + inFmt + " -s " +
                                std::to_string(w) + "x" + std::to_string(h) + " -i " + dir_ + "/in.raw " + args +
                                " " + dir_ + "/out.raw";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return readFile(dir_ + "/out.raw");
    }
    std::string dir_;
};

int v210Stride(int w) { return (w + 47) / 48 * 128; }

TEST_F(FfmpegTest, TwoVuyToV210MatchesTheV210Encoder) {
    for (int w : {1920, 1280, 1282}) {
        const int h = 4;
        std::mt19937 rng(w);
        Bytes uyvy(2 * w * h);
        // ffmpeg's 8-bit v210 path keeps codes 1 to 254.
        for (auto& b : uyvy) b = static_cast<uint8_t>(1 + rng() % 254);
        const Bytes ref = ffmpeg(uyvy, "uyvy422", w, h, "-pix_fmt yuv422p -c:v v210 -f rawvideo");
        ASSERT_EQ(ref.size(), static_cast<size_t>(v210Stride(w) * h));
        Bytes ours(ref.size(), 0);
        SSE_Frame(SSE_CbYCrY8_To_v210, ours.data(), v210Stride(w), uyvy.data(), 2 * w, w, h);
        EXPECT_EQ(ours, ref) << w;
    }
}

TEST_F(FfmpegTest, TenBitRgbWordMatchesR10kAndDpx) {
    const int w = 333, h = 5;
    std::mt19937 rng(3);
    Bytes rgba(4 * w * h), rgb48(6 * w * h);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c) {
            rgba[4 * i + c] = static_cast<uint8_t>(rng());
            if (c < 3) {  // the same codes as 16-bit words: 10-bit value 4v in the top bits
                rgb48[6 * i + 2 * c] = 0;
                rgb48[6 * i + 2 * c + 1] = rgba[4 * i + c];
            }
        }
    Bytes ours(4 * w * h);
    SSE_Frame(SSE_RGBA8_To_DPX_BE, ours.data(), 4 * w, rgba.data(), 4 * w, w, h);
    const Bytes r10k = ffmpeg(rgb48, "rgb48le", w, h, "-c:v r10k -f rawvideo");
    EXPECT_EQ(ours, r10k);
    // The dpx encoder writes the same words after its header, in the
    // byte order its magic number announces ("SDPX" big-endian, "XPDS"
    // little-endian); the image data offset is header bytes 4 to 7.
    const Bytes dpx = ffmpeg(rgb48, "rgb48le", w, h, "-pix_fmt gbrp10 -c:v dpx -f image2");
    ASSERT_GT(dpx.size(), 8u);
    const bool be = std::memcmp(dpx.data(), "SDPX", 4) == 0;
    ASSERT_TRUE(be || std::memcmp(dpx.data(), "XPDS", 4) == 0);
    size_t off = 0;
    for (int i = 0; i < 4; ++i) off |= static_cast<size_t>(dpx[4 + i]) << (be ? 24 - 8 * i : 8 * i);
    ASSERT_GE(dpx.size(), off + ours.size());
    Bytes le(ours.size());
    SSE_Frame(SSE_RGBA8_To_DPX_LE, le.data(), 4 * w, rgba.data(), 4 * w, w, h);
    EXPECT_EQ(Bytes(dpx.begin() + off, dpx.begin() + off + ours.size()), be ? ours : le);
    // The little-endian form is the same words byte-swapped.
    for (size_t i = 0; i < le.size(); i += 4)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(le[i + k], ours[i + 3 - k]);
}

// Y of every pixel and Cb, Cr of the even pixels against swscale's
// accurate-rounding 4:4:4 output.
TEST_F(FfmpegTest, RgbToYCbCrWithinOneCodeOfSwscale) {
    const int w = 256, h = 64;
    std::mt19937 rng(11);
    Bytes bgra(4 * w * h);
    for (auto& b : bgra) b = static_cast<uint8_t>(rng());
    struct Case {
        SSE_RowConverter fn;
        const char* matrix;
        bool ten;
    } cases[] = {{SSE_BGRA8_To_CbYCrY8_601, "bt601", false},
                 {SSE_BGRA8_To_CbYCrY8_709, "bt709", false},
                 {SSE_BGRA8_To_v210_601, "bt601", true},
                 {SSE_BGRA8_To_v210_709, "bt709", true}};
    for (const Case& c : cases) {
        const std::string fmt = c.ten ? "yuv444p10le" : "yuv444p";
        const Bytes ref = ffmpeg(bgra, "bgra", w, h,
                                 std::string("-vf scale=out_color_matrix=") + c.matrix +
                                     ":out_range=tv:flags=accurate_rnd+full_chroma_int+bitexact -pix_fmt " + fmt +
                                     " -f rawvideo");
        const int bps = c.ten ? 2 : 1;
        ASSERT_EQ(ref.size(), static_cast<size_t>(3 * w * h * bps));
        auto plane = [&](int p, int x, int y) {
            const size_t i = (static_cast<size_t>(p) * w * h + static_cast<size_t>(y) * w + x) * bps;
            return c.ten ? ref[i] | ref[i + 1] << 8 : ref[i];
        };
        const int rowBytes = c.ten ? static_cast<int>(RowBytes(RowFormat::V210, w)) : 2 * w;
        Bytes ours(static_cast<size_t>(rowBytes) * h);
        SSE_Frame(c.fn, ours.data(), rowBytes, bgra.data(), 4 * w, w, h);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int Y, Cb = -1, Cr = -1;
                if (c.ten) {
                    // Sample n of the row's 2vuy-order stream.
                    auto smp = [&](int n) {
                        uint32_t wd;
                        std::memcpy(&wd, ours.data() + static_cast<size_t>(y) * rowBytes + 4 * (n / 3), 4);
                        return static_cast<int>((wd >> (10 * (n % 3))) & 1023);
                    };
                    Y = smp(2 * x + 1);
                    if (x % 2 == 0) Cb = smp(2 * x), Cr = smp(2 * x + 2);
                } else {
                    const uint8_t* p = ours.data() + static_cast<size_t>(y) * rowBytes + 4 * (x / 2);
                    Y = p[x % 2 ? 3 : 1];
                    if (x % 2 == 0) Cb = p[0], Cr = p[2];
                }
                worst = std::max(worst, std::abs(Y - plane(0, x, y)));
                if (Cb >= 0) {
                    worst = std::max(worst, std::abs(Cb - plane(1, x, y)));
                    worst = std::max(worst, std::abs(Cr - plane(2, x, y)));
                }
            }
        EXPECT_LE(worst, 1) << c.matrix << (c.ten ? " 10-bit" : " 8-bit");
    }
}

// v210 written by ffmpeg from 10-bit planes decodes to within one code of
// what the decode tables give for those planes' samples (the decoders are
// 16-bit fixed point), nearly all exactly.
TEST_F(FfmpegTest, DecodesFfmpegMadeV210) {
    const int w = 1920, h = 3;
    std::mt19937 rng(5);
    std::vector<uint16_t> Y(w * h), U(w / 2 * h), V(w / 2 * h);
    for (auto& v : Y) v = static_cast<uint16_t>(64 + rng() % 877);
    for (auto& v : U) v = static_cast<uint16_t>(64 + rng() % 897);
    for (auto& v : V) v = static_cast<uint16_t>(64 + rng() % 897);
    Bytes planes;
    for (auto* p : {&Y, &U, &V})
        for (uint16_t v : *p) planes.push_back(static_cast<uint8_t>(v)), planes.push_back(static_cast<uint8_t>(v >> 8));
    const Bytes v210 = ffmpeg(planes, "yuv422p10le", w, h, "-c:v v210 -f rawvideo");
    ASSERT_EQ(v210.size(), static_cast<size_t>(v210Stride(w) * h));
    Bytes ours(4 * w * h);
    SSE_Frame(SSE_v210_709_To_BGRA8, ours.data(), 4 * w, v210.data(), v210Stride(w), w, h);
    const auto& t = Decode10Tables709;
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = y * (w / 2) + x / 2;
            // The row's last odd pixel means with its own group's first
            // chroma (w is a multiple of 6 here).
            const int last = x / 2 == w / 2 - 1;
            const int cb = x % 2 == 0 ? U[k] : (U[k] + U[last ? k - 2 : k + 1]) >> 1;
            const int cr = x % 2 == 0 ? V[k] : (V[k] + V[last ? k - 2 : k + 1]) >> 1;
            const Lanes &ly = t.Y[Y[y * w + x]], &lb = t.Cb[cb], &lr = t.Cr[cr];
            for (int lane : {kDecB, kDecG, kDecR}) {
                float v = ly.v[lane] + lb.v[lane] + lr.v[lane];
                v = v < 255.0f ? v : 255.0f;
                v = v > 0.0f ? v : 0.0f;
                const int want = static_cast<int>(v);
                const int at = 4 * (y * w + x) + (lane == kDecB ? 0 : lane == kDecG ? 1 : 2);
                ASSERT_LE(std::abs(ours[at] - want), 1) << x << "," << y;
                differ += ours[at] != want;
            }
            ASSERT_EQ(ours[4 * (y * w + x) + 3], 255);
        }
    EXPECT_LT(differ * 100, 3 * w * h);
}

}  // namespace
