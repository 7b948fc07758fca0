// The 'v210' <-> planes row kernels: the AVX2 set against the scalar
// reference bit for bit (every width up to 100 and the long rows of real
// rasters, unaligned rows allocated to their exact length, so that
// AddressSanitizer catches a read past a row, and guard bytes after each
// output); the reference against ffmpeg, whose v210 decoder and encoder
// make the same planes and words, and whose scaler narrows 10-bit planes to
// 8 bits with the same dither.
#include "media/processing/converters/planes/V210Planes.h"

#include "base/tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
constexpr uint8_t kGuard = 0xA5;

std::vector<int> widths()
{
    std::vector<int> w;
    for (int i = 0; i <= 100; ++i)
        w.push_back(i);
    for (int i : {127, 143, 144, 719, 720, 1279, 1280, 1281, 1919, 1920, 2048, 3840, 4096})
        w.push_back(i);
    return w;
}

int groupBytes(int width) { return (width + 5) / 6 * 16; }

// A row of `count` values at `offset` elements into an exact-length buffer.
template <typename T>
std::vector<T> randomRow(int count, int offset, uint32_t limit, std::mt19937& rng)
{
    std::vector<T> row(size_t(offset + count));
    for (auto& v : row)
        v = T(limit ? rng() % limit : rng());
    return row;
}

struct PlaneRows {
    std::vector<uint16_t> y, cb, cr;
    explicit PlaneRows(int width)
        : y(size_t(width) + 16, 0xBEEF), cb(size_t(width + 1) / 2 + 16, 0xBEEF), cr(size_t(width + 1) / 2 + 16, 0xBEEF)
    {
    }
    bool operator==(const PlaneRows& o) const { return y == o.y && cb == o.cb && cr == o.cr; }
};

class V210PlanesAvx2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        vec_ = V210PlanesAvx2();
        if (!vec_)
            GTEST_SKIP() << "no AVX2 on this processor";
    }
    const V210PlaneKernels* vec_ = nullptr;
    const V210PlaneKernels& ref_ = V210PlanesReference();
};

} // namespace

TEST_F(V210PlanesAvx2Test, ToPlanesMatchesTheReference)
{
    std::mt19937 rng(7);
    for (int w : widths()) {
        const int off = int(rng() % 4);
        const Bytes src = randomRow<uint8_t>(groupBytes(w), off, 0, rng);   // bits 30 and 31 set too
        PlaneRows a(w), b(w);
        const int yo = int(rng() % 3), co = int(rng() % 3);
        ref_.toPlanes(src.data() + off, w, a.y.data() + yo, a.cb.data() + co, a.cr.data() + co);
        vec_->toPlanes(src.data() + off, w, b.y.data() + yo, b.cb.data() + co, b.cr.data() + co);
        EXPECT_TRUE(a == b) << "width " << w;
    }
}

TEST_F(V210PlanesAvx2Test, FromPlanesMatchesTheReference)
{
    std::mt19937 rng(8);
    for (int w : widths()) {
        for (bool eight : {false, true}) {
            const int off = int(rng() % 3);
            const auto y = randomRow<uint16_t>(w, off, 0, rng);   // bits above ten set too
            const auto cb = randomRow<uint16_t>((w + 1) / 2, off, 0, rng), cr = randomRow<uint16_t>((w + 1) / 2, off, 0, rng);
            const auto y8 = randomRow<uint8_t>(w, off, 0, rng);
            const auto cb8 = randomRow<uint8_t>((w + 1) / 2, off, 0, rng), cr8 = randomRow<uint8_t>((w + 1) / 2, off, 0, rng);
            const size_t need = size_t(V210SampleBytes(w));
            Bytes a(need + 64, kGuard), b(need + 64, kGuard);
            if (eight) {
                ref_.fromPlanes8(y8.data() + off, cb8.data() + off, cr8.data() + off, w, a.data() + 1);
                vec_->fromPlanes8(y8.data() + off, cb8.data() + off, cr8.data() + off, w, b.data() + 1);
            } else {
                ref_.fromPlanes(y.data() + off, cb.data() + off, cr.data() + off, w, a.data() + 1);
                vec_->fromPlanes(y.data() + off, cb.data() + off, cr.data() + off, w, b.data() + 1);
            }
            EXPECT_EQ(a, b) << "width " << w << (eight ? " from 8 bits" : "");
            for (size_t i = need + 1; i < a.size(); ++i)
                ASSERT_EQ(a[i], kGuard) << "width " << w << ": written past the row";
        }
    }
}

TEST_F(V210PlanesAvx2Test, NarrowTo8MatchesTheReferenceOnEveryRowParity)
{
    std::mt19937 rng(9);
    for (int n : widths())
        for (int row = 0; row < 4; ++row) {
            const auto src = randomRow<uint16_t>(n, 1, 1024, rng);
            Bytes a(size_t(n) + 32, kGuard), b(size_t(n) + 32, kGuard);
            ref_.narrowTo8(src.data() + 1, n, row, a.data());
            vec_->narrowTo8(src.data() + 1, n, row, b.data());
            EXPECT_EQ(a, b) << "count " << n << " row " << row;
        }
}

// Every sample value at every dither position, and the active set is the
// widest one the processor has.
TEST_F(V210PlanesAvx2Test, NarrowTo8OverEveryValue)
{
    std::vector<uint16_t> all(1024 * 2);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = uint16_t(i / 2);
    for (int row : {0, 1}) {
        Bytes a(all.size()), b(all.size());
        ref_.narrowTo8(all.data(), int(all.size()), row, a.data());
        vec_->narrowTo8(all.data(), int(all.size()), row, b.data());
        EXPECT_EQ(a, b) << row;
    }
    EXPECT_EQ(&V210Planes(), vec_);
}

// One group by hand: the stream Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5,
// three samples to a little-endian word from the low bits up.
TEST(V210Planes, ReferenceReadsAndWritesTheStreamOrder)
{
    const uint16_t y[6] = {101, 102, 103, 104, 105, 106}, cb[3] = {201, 202, 203}, cr[3] = {301, 302, 303};
    const uint32_t words[4] = {201u | 101u << 10 | 301u << 20, 102u | 202u << 10 | 103u << 20,
                               302u | 104u << 10 | 203u << 20, 105u | 303u << 10 | 106u << 20};
    Bytes group(16);
    std::memcpy(group.data(), words, 16);
    const V210PlaneKernels& k = V210PlanesReference();
    Bytes out(16, 0);
    k.fromPlanes(y, cb, cr, 6, out.data());
    EXPECT_EQ(out, group);
    PlaneRows p(6);
    k.toPlanes(group.data(), 6, p.y.data(), p.cb.data(), p.cr.data());
    EXPECT_EQ(std::vector<uint16_t>(p.y.begin(), p.y.begin() + 6), std::vector<uint16_t>(y, y + 6));
    EXPECT_EQ(std::vector<uint16_t>(p.cb.begin(), p.cb.begin() + 3), std::vector<uint16_t>(cb, cb + 3));
    EXPECT_EQ(std::vector<uint16_t>(p.cr.begin(), p.cr.begin() + 3), std::vector<uint16_t>(cr, cr + 3));
    // Three pixels: Cb0 Y0 Cr0 | Y1 Cb1 Y2; the pair of the odd last pixel
    // keeps its Cr from the next word, and only the two words are written.
    Bytes three(16, kGuard);
    k.fromPlanes(y, cb, cr, 3, three.data());
    EXPECT_EQ(Bytes(three.begin(), three.begin() + 8), Bytes(group.begin(), group.begin() + 8));
    EXPECT_EQ(three[8], kGuard);
    PlaneRows q(3);
    k.toPlanes(group.data(), 3, q.y.data(), q.cb.data(), q.cr.data());
    EXPECT_EQ(q.cr[1], 302);
    EXPECT_EQ(q.y[3], 0xBEEF);
    // From 8 bits, four times each sample.
    const uint8_t y8[2] = {16, 235}, c8[1] = {128};
    Bytes eight(8, 0);
    k.fromPlanes8(y8, c8, c8, 2, eight.data());
    uint32_t w[2];
    std::memcpy(w, eight.data(), 8);
    EXPECT_EQ(w[0], 512u | 64u << 10 | 512u << 20);
    EXPECT_EQ(w[1], 940u);
}

TEST(V210Planes, NarrowTo8Formula)
{
    struct {
        uint16_t v;
        int index, row;
        uint8_t expect;
    } const cases[] = {
        {1, 0, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 0}, {2, 1, 0, 1}, {2, 0, 0, 0}, {3, 0, 0, 1},
        {1023, 0, 1, 255}, {1022, 1, 0, 255}, {1020, 1, 1, 255}, {513, 0, 0, 128}, {514, 0, 0, 128},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> src(size_t(c.index) + 1, 0);
        src[size_t(c.index)] = c.v;
        Bytes out(src.size());
        V210PlanesReference().narrowTo8(src.data(), int(src.size()), c.row, out.data());
        EXPECT_EQ(out[size_t(c.index)], c.expect) << c.v << " at " << c.index << " row " << c.row;
    }
}

namespace {

class V210PlanesFfmpegTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_NEED_TOOLS("ffmpeg");
        dir_ = std::string(ZAV_TEST_OUT) + "/v210-planes-" + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p " + dir_).c_str()), 0);
    }
    void TearDown() override
    {
        if (!dir_.empty())
            std::system(("rm -rf " + dir_).c_str());
    }
    Bytes ffmpeg(const Bytes& in, const std::string& input, const std::string& args)
    {
        {
            std::ofstream f(dir_ + "/in.raw", std::ios::binary);
            f.write(reinterpret_cast<const char*>(in.data()), std::streamsize(in.size()));
        }
        const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y " + input + " -i " + dir_ +
                                "/in.raw " + args + " " + dir_ + "/out.raw";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream f(dir_ + "/out.raw", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    std::string dir_;
};

constexpr int kW = 1280, kH = 6;
const int kStride = (kW + 47) / 48 * 128;

// Planar yuv422p10le: the Y plane, then Cb, then Cr.
Bytes planarFile(const std::vector<uint16_t>& y, const std::vector<uint16_t>& cb, const std::vector<uint16_t>& cr)
{
    Bytes out;
    for (const auto* p : {&y, &cb, &cr})
        for (uint16_t v : *p) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
    return out;
}

} // namespace

// ffmpeg's v210 encoder (which keeps codes 4 to 1019) packs the same words,
// and its decoder reads the same planes back.
TEST_F(V210PlanesFfmpegTest, MatchesFfmpegsV210Codec)
{
    std::mt19937 rng(21);
    std::vector<uint16_t> y(size_t(kW) * kH), cb(size_t(kW / 2) * kH), cr(size_t(kW / 2) * kH);
    for (auto* p : {&y, &cb, &cr})
        for (auto& v : *p)
            v = uint16_t(4 + rng() % 1016);
    const std::string size = " -s " + std::to_string(kW) + "x" + std::to_string(kH);
    const Bytes v210 = ffmpeg(planarFile(y, cb, cr), "-f rawvideo -pix_fmt yuv422p10le" + size, "-c:v v210 -f rawvideo");
    ASSERT_EQ(v210.size(), size_t(kStride) * kH);
    const V210PlaneKernels& k = V210Planes();
    Bytes ours(v210.size(), 0);
    for (int r = 0; r < kH; ++r)
        k.fromPlanes(&y[size_t(r) * kW], &cb[size_t(r) * kW / 2], &cr[size_t(r) * kW / 2], kW,
                     ours.data() + size_t(r) * kStride);
    EXPECT_EQ(ours, v210);

    const Bytes planes = ffmpeg(v210, "-f v210" + size, "-f rawvideo -pix_fmt yuv422p10le");
    std::vector<uint16_t> y2(y.size()), cb2(cb.size()), cr2(cr.size());
    for (int r = 0; r < kH; ++r)
        k.toPlanes(v210.data() + size_t(r) * kStride, kW, &y2[size_t(r) * kW], &cb2[size_t(r) * kW / 2],
                   &cr2[size_t(r) * kW / 2]);
    EXPECT_EQ(planarFile(y2, cb2, cr2), planes);
}

// ffmpeg's scaler narrows 10-bit planes to 8 bits with the same dither, and
// widens 8-bit ones by four, as the 8-bit kernels do.
TEST_F(V210PlanesFfmpegTest, NarrowsAndWidensAsFfmpegsScaler)
{
    std::mt19937 rng(22);
    std::vector<uint16_t> y(size_t(kW) * kH), cb(size_t(kW / 2) * kH), cr(size_t(kW / 2) * kH);
    for (auto* p : {&y, &cb, &cr})
        for (auto& v : *p)
            v = uint16_t(rng() % 1024);
    const std::string size = " -s " + std::to_string(kW) + "x" + std::to_string(kH);
    const Bytes eight = ffmpeg(planarFile(y, cb, cr), "-f rawvideo -pix_fmt yuv422p10le" + size,
                               "-f rawvideo -pix_fmt yuv422p");
    ASSERT_EQ(eight.size(), size_t(2 * kW) * kH);
    const V210PlaneKernels& k = V210Planes();
    Bytes ours;
    for (const auto* p : {&y, &cb, &cr}) {
        const int n = p == &y ? kW : kW / 2;
        for (int r = 0; r < kH; ++r) {
            Bytes row(static_cast<size_t>(n), 0);
            k.narrowTo8(p->data() + size_t(r) * n, n, r, row.data());
            ours.insert(ours.end(), row.begin(), row.end());
        }
    }
    EXPECT_EQ(ours, eight);

    // 8-bit planes to v210 as ffmpeg widens them (its 8-bit v210 path
    // keeps codes 1 to 254, so those are the samples here).
    Bytes planes8(eight.size());
    for (auto& b : planes8)
        b = uint8_t(1 + rng() % 254);
    const Bytes v210 = ffmpeg(planes8, "-f rawvideo -pix_fmt yuv422p" + size, "-c:v v210 -f rawvideo");
    ASSERT_EQ(v210.size(), size_t(kStride) * kH);
    Bytes packed(v210.size(), 0);
    const uint8_t* py = planes8.data();
    const uint8_t* pb = py + size_t(kW) * kH;
    const uint8_t* pr = pb + size_t(kW / 2) * kH;
    for (int r = 0; r < kH; ++r)
        k.fromPlanes8(py + size_t(r) * kW, pb + size_t(r) * kW / 2, pr + size_t(r) * kW / 2, kW,
                      packed.data() + size_t(r) * kStride);
    EXPECT_EQ(packed, v210);
}
