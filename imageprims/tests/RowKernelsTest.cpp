// The AVX2 and AVX-512 row kernels against the scalar reference, bit for bit, over
// random rows of every length around the vector step (so that the vector
// loop, its row-end hand-over and rows too short for it all run); the
// fixed-point resampler against the float one (within one level).
#include "imageprims/FixedResampler.h"
#include "imageprims/ImagePrims.h"
#include "imageprims/ResampleAxis.h"
#include "imageprims/Resampler.h"
#include "imageprims/RowKernels.h"
#include "base/common/ZAVCacheSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <xmmintrin.h>

namespace {

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  // A third of the rows use only the extremes, which find saturation faults.
  const bool extremes = rng() % 3 == 0;
  for (auto& b : v) b = extremes ? (rng() & 1 ? 255 : 0) : static_cast<uint8_t>(rng());
  return v;
}

// Every vector set the processor has, each held to the scalar kernels:
// a test's body runs once per set with vec_ pointing at it.
class VectorKernels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!imp::avx2Kernels()) GTEST_SKIP() << "no AVX2 on this processor: only the scalar kernels run";
  }
  template <typename Body>
  void eachSet(Body body) {
    const std::pair<const char*, const imp::RowKernels*> sets[] = {{"AVX2", imp::avx2Kernels()},
                                                                   {"AVX-512", imp::avx512Kernels()}};
    for (const auto& s : sets) {
      if (!s.second) continue;
      SCOPED_TRACE(s.first);
      vec_ = s.second;
      body();
    }
  }
  const imp::RowKernels& ref_ = imp::scalarKernels();
  const imp::RowKernels* vec_ = nullptr;
  std::mt19937 rng_{71};
};

TEST_F(VectorKernels, SwapMatchesScalar) {
  eachSet([&] {
    struct Case {
      int sb, db;
      int8_t order[4];
    } cases[] = {
        {3, 4, {2, 1, 0, imp::kFill}}, {3, 4, {0, 1, 2, imp::kKeep}}, {3, 4, {1, imp::kFill, 2, 0}},
        {4, 3, {2, 1, 0, 0}},           {4, 3, {3, 0, 1, 0}},          {3, 3, {2, 1, 0, 0}},
        {3, 3, {0, 0, 2, 0}},           {4, 4, {2, 1, 0, imp::kKeep}}, {4, 4, {3, 2, 1, 0}},
    };
    for (const auto& c : cases)
      for (int width = 0; width < 70; ++width) {
        const imp::SwapSpec spec{c.sb, c.db, {c.order[0], c.order[1], c.order[2], c.order[3]}, 0x5A};
        const auto src = randomBytes(rng_, static_cast<size_t>(width) * c.sb);
        const auto before = randomBytes(rng_, static_cast<size_t>(width) * c.db);
        auto a = before, b = before;
        ref_.swap(src.data(), 0, a.data(), 0, width, 1, spec);
        vec_->swap(src.data(), 0, b.data(), 0, width, 1, spec);
        ASSERT_EQ(a, b) << c.sb << "->" << c.db << " width " << width;
        if (c.sb == c.db) {  // in place
          auto in = src;
          vec_->swap(in.data(), 0, in.data(), 0, width, 1, spec);
          auto expect = src;
          ref_.swap(src.data(), 0, expect.data(), 0, width, 1, spec);
          ASSERT_EQ(in, expect) << "in place, width " << width;
        }
      }
  });
}

// Several rows a call, with steps longer than the rows.
TEST_F(VectorKernels, BandsOfRowsMatchScalar) {
  eachSet([&] {
    const int width = 37, rows = 5, srcStep = width * 4 + 9, dstStep = width * 4 + 3;
    const auto src = randomBytes(rng_, static_cast<size_t>(srcStep) * rows);
    const auto before = randomBytes(rng_, static_cast<size_t>(dstStep) * rows);
    const imp::SwapSpec spec{4, 3, {2, 1, 0, 0}, 0};
    auto a = before, b = before;
    ref_.swap(src.data(), srcStep, a.data(), dstStep, width, rows, spec);
    vec_->swap(src.data(), srcStep, b.data(), dstStep, width, rows, spec);
    EXPECT_EQ(a, b);
    a = b = before;
    ref_.to422(src.data(), srcStep, a.data(), dstStep, width / 2, rows, 4, true, imp::YccMatrix::bt601());
    vec_->to422(src.data(), srcStep, b.data(), dstStep, width / 2, rows, 4, true, imp::YccMatrix::bt601());
    EXPECT_EQ(a, b);
  });
}

// Rows of every length around both vector steps (8 and 16 pairs), exact
// size (ASan finds a write past the row), and bands of rows with steps.
TEST_F(VectorKernels, From422MatchesScalar) {
  eachSet([&] {
    for (const imp::YccMatrix* m : {&imp::YccMatrix::bt601(), &imp::YccMatrix::bt709()})
      for (int db : {3, 4})
        for (bool cbFirst : {false, true}) {
          for (int pairs = 0; pairs < 70; ++pairs) {
            const auto src = randomBytes(rng_, static_cast<size_t>(pairs) * 4);
            std::vector<uint8_t> a(static_cast<size_t>(pairs) * 2 * db, 1), b(a.size(), 2);
            ref_.from422(src.data(), 0, a.data(), 0, pairs, 1, db, cbFirst, 0x77, *m, false);
            vec_->from422(src.data(), 0, b.data(), 0, pairs, 1, db, cbFirst, 0x77, *m, false);
            ASSERT_EQ(a, b) << "pairs " << pairs << " bytes " << db << " cbFirst " << cbFirst;
          }
          const int pairs = 37, rows = 4, srcStep = pairs * 4 + 5, dstStep = pairs * 2 * db + 7;
          const auto src = randomBytes(rng_, static_cast<size_t>(srcStep) * rows);
          const auto before = randomBytes(rng_, static_cast<size_t>(dstStep) * rows);
          auto a = before, b = before;
          ref_.from422(src.data(), srcStep, a.data(), dstStep, pairs, rows, db, cbFirst, 0xC3, *m, false);
          vec_->from422(src.data(), srcStep, b.data(), dstStep, pairs, rows, db, cbFirst, 0xC3, *m, false);
          ASSERT_EQ(a, b) << "bands, bytes " << db << " cbFirst " << cbFirst;
        }
  });
}

// Every (Y, Cb, Cr) code triple, for both matrices and byte orders: the
// sums that the AVX2 kernel adds without saturation (where the matrix keeps
// them within 16 bits) and those it saturates, at their extremes.
TEST_F(VectorKernels, From422OverEveryTriple) {
  eachSet([&] {
    const int pairs = 256;
    std::vector<uint8_t> src(4 * pairs), a(8 * pairs), b(a.size());
    for (const imp::YccMatrix* m : {&imp::YccMatrix::bt601(), &imp::YccMatrix::bt709()})
      for (bool cbFirst : {false, true})
        for (int cb = 0; cb < 256; ++cb)
          for (int cr = 0; cr < 256; ++cr) {
            for (int y = 0; y < pairs; ++y) {
              uint8_t* p = src.data() + 4 * y;
              p[cbFirst ? 0 : 1] = static_cast<uint8_t>(cb), p[cbFirst ? 2 : 3] = static_cast<uint8_t>(cr);
              p[cbFirst ? 1 : 0] = static_cast<uint8_t>(y), p[cbFirst ? 3 : 2] = static_cast<uint8_t>(255 - y);
            }
            ref_.from422(src.data(), 0, a.data(), 0, pairs, 1, 4, cbFirst, 0xFF, *m, false);
            vec_->from422(src.data(), 0, b.data(), 0, pairs, 1, 4, cbFirst, 0xFF, *m, false);
            ASSERT_EQ(a, b) << "Cb " << cb << " Cr " << cr << " cbFirst " << cbFirst;
          }
  });
}

// Rows on 32-byte boundaries, as streamingRows asks of its destinations:
// `rows` rows of `step` bytes, filled with `fill`.
struct AlignedRows {
  AlignedRows(size_t step, int rows, uint8_t fill) : bytes(step * rows + 64, fill) {}
  uint8_t* at(size_t offset) {
    uint8_t* base = bytes.data() + (32 - reinterpret_cast<uintptr_t>(bytes.data()) % 32) % 32;
    return base + offset;
  }
  std::vector<uint8_t> bytes;
};

// Widths whose rows the streaming stores cover whole (multiples of 32
// pixels, 1920 and 3840 among them) and others that end in ordinary
// stores, several rows a call, rows on 32-byte boundaries.
const int kStreamWidths[] = {32, 64, 96, 100, 128, 131, 1920, 1923, 3840};

TEST_F(VectorKernels, StreamingFormsMatchScalar) {
  eachSet([&] {
    const int rows = 3;
    for (int width : kStreamWidths) {
      const int pairs = width / 2;
      struct Shape {
        int sb, db;
        int8_t order[4];
      } shapes[] = {{3, 4, {2, 1, 0, imp::kFill}}, {4, 3, {2, 1, 0, 0}}, {3, 3, {2, 1, 0, 0}},
                    {4, 4, {3, 2, 1, 0}},          {3, 4, {0, 1, 2, 1}},  {4, 4, {2, 1, 0, imp::kFill}}};
      for (const auto& c : shapes) {
        imp::SwapSpec spec{c.sb, c.db, {c.order[0], c.order[1], c.order[2], c.order[3]}, 0x3B};
        const int srcStep = width * c.sb, dstStep = (width * c.db + 31) / 32 * 32;
        const auto src = randomBytes(rng_, static_cast<size_t>(srcStep) * rows);
        AlignedRows a(dstStep, rows, 7), b(dstStep, rows, 7);
        ref_.swap(src.data(), srcStep, a.at(0), dstStep, width, rows, spec);
        spec.stream = true;
        vec_->swap(src.data(), srcStep, b.at(0), dstStep, width, rows, spec);
        _mm_sfence();
        ASSERT_EQ(a.bytes, b.bytes) << "swap " << c.sb << "->" << c.db << " width " << width;
      }
      // The 4:2:2 decodes to four-byte pixels, both matrices.
      for (const imp::YccMatrix* m : {&imp::YccMatrix::bt601(), &imp::YccMatrix::bt709()})
        for (bool cbFirst : {false, true}) {
          const int srcStep = 4 * pairs + 2, dstStep = (8 * pairs + 31) / 32 * 32;
          const auto src = randomBytes(rng_, static_cast<size_t>(srcStep) * rows);
          AlignedRows a(dstStep, rows, 5), b(dstStep, rows, 5);
          ref_.from422(src.data(), srcStep, a.at(0), dstStep, pairs, rows, 4, cbFirst, 0x6A, *m, false);
          vec_->from422(src.data(), srcStep, b.at(0), dstStep, pairs, rows, 4, cbFirst, 0x6A, *m, true);
          _mm_sfence();
          ASSERT_EQ(a.bytes, b.bytes) << "4:2:2 decode width " << width << " cbFirst " << cbFirst;
        }
      for (bool cbFirst : {false, true}) {
        const auto ys = randomBytes(rng_, static_cast<size_t>(width)), cb = randomBytes(rng_, pairs),
                   cr = randomBytes(rng_, pairs);
        AlignedRows a(4 * pairs, 1, 9), b(4 * pairs, 1, 9);
        ref_.from420(ys.data(), cb.data(), cr.data(), a.at(0), pairs, cbFirst, false);
        vec_->from420(ys.data(), cb.data(), cr.data(), b.at(0), pairs, cbFirst, true);
        _mm_sfence();
        ASSERT_EQ(a.bytes, b.bytes) << "4:2:0 width " << width << " cbFirst " << cbFirst;
      }
    }
  });
}

// Streaming stores only for destinations that with their source are larger
// than the threshold and whose rows all start on 32-byte boundaries.
TEST(StreamingRows, LargeAlignedDestinationsOnly) {
  const int64_t threshold = ZAVCacheSize::StreamingThresholdBytes();
  const int step = 7680;
  const int over = static_cast<int>(threshold / step) + 1, under = static_cast<int>(threshold / step);
  alignas(32) static uint8_t line[64];
  EXPECT_TRUE(imp::streamingRows(line, step, over, 0));
  EXPECT_FALSE(imp::streamingRows(line, step, under, 0));
  EXPECT_FALSE(imp::streamingRows(line + 16, step, over, 0)) << "a first row off a 32-byte boundary";
  EXPECT_FALSE(imp::streamingRows(line, step + 16, over, 0)) << "later rows off a 32-byte boundary";
  // A 2160p 4:2:0 to 4:2:2 repack: 16.6 MB written from 12.4 MB of planes.
  EXPECT_TRUE(imp::streamingRows(line, step, under, int64_t{step} * under * 3 / 4)) << "the source counts";
  EXPECT_FALSE(imp::streamingRows(line, step, under / 2, int64_t{step} * under / 4)) << "both under the threshold";
}

// Frames larger than the streaming threshold through the primitives (the
// set they run writes them with streaming stores, from every thread of the
// pool) against the scalar kernels: BGR to RGB, BGR to BGRA, 4:2:0 to 2vuy
// and 2vuy to BGRA, on page-aligned frames as the framework's buffers are.
TEST(StreamingRows, LargeFramesThroughThePrimitivesMatchTheScalarKernels) {
  const int64_t threshold = ZAVCacheSize::StreamingThresholdBytes();
  if (threshold > (int64_t{96} << 20)) GTEST_SKIP() << "a last-level cache of " << 2 * threshold << " bytes";
  const int w = 3840, h = static_cast<int>(threshold / (2 * w) + 2) & ~1;
  struct Page {
    explicit Page(size_t n) : p(static_cast<uint8_t*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096))) {}
    ~Page() { std::free(p); }
    uint8_t* p;
  };
  std::mt19937 rng(5);
  const size_t packed = size_t{2} * w * h, bgra = size_t{4} * w * h;
  Page src(packed * 2), got(bgra), want(bgra);
  for (size_t i = 0; i < packed * 2; ++i) src.p[i] = static_cast<uint8_t>(rng());
  ASSERT_TRUE(imp::streamingRows(got.p, 4 * w, h, 0));
  const int order4[4] = {2, 1, 0, 3};
  ASSERT_EQ(SwapChannels_8u_C3C4R(src.p, 3 * w, got.p, 4 * w, ImpSize{w, h}, order4, 0xFF), impStsNoErr);
  imp::scalarKernels().swap(src.p, 3 * w, want.p, 4 * w, w, h, imp::SwapSpec{3, 4, {2, 1, 0, imp::kFill}, 0xFF});
  ASSERT_EQ(std::memcmp(got.p, want.p, bgra), 0) << "BGR to BGRA";
  const int order[3] = {2, 1, 0};
  const int h3 = static_cast<int>(threshold / (3 * w) + 2);
  ASSERT_EQ(SwapChannels_8u_C3R(src.p, 3 * w, got.p, 3 * w, ImpSize{w, h3}, order), impStsNoErr);
  imp::scalarKernels().swap(src.p, 3 * w, want.p, 3 * w, w, h3, imp::SwapSpec{3, 3, {2, 1, 0, 0}, 0});
  ASSERT_EQ(std::memcmp(got.p, want.p, size_t{3} * w * h3), 0) << "BGR to RGB";
  const uint8_t* planes[3] = {src.p, src.p + size_t{w} * h, src.p + size_t{w} * h * 5 / 4};
  int steps[3] = {w, w / 2, w / 2};
  ASSERT_EQ(YCrCb420ToCbYCr422_8u_P3C2R(planes, steps, got.p, 2 * w, ImpSize{w, h}), impStsNoErr);
  for (int y = 0; y < h; ++y)
    imp::scalarKernels().from420(planes[0] + size_t{w} * y, planes[2] + size_t{w / 2} * (y / 2),
                                 planes[1] + size_t{w / 2} * (y / 2), want.p + size_t{2} * w * y, w / 2, true, false);
  ASSERT_EQ(std::memcmp(got.p, want.p, packed), 0) << "4:2:0 to 2vuy";
  ASSERT_EQ(CbYCr422ToBGR_8u_C2C4R(src.p, 2 * w, got.p, 4 * w, ImpSize{w, h}, 0xFF), impStsNoErr);
  imp::scalarKernels().from422(src.p, 2 * w, want.p, 4 * w, w / 2, h, 4, true, 0xFF, imp::YccMatrix::bt601(), false);
  ASSERT_EQ(std::memcmp(got.p, want.p, bgra), 0) << "2vuy to BGRA";
}

// The primitives run the set that ZAV_KERNEL_SET allows (the test runs again
// with it set to avx2): the widest the processor has when it is unset.
TEST(ActiveKernels, FollowTheKernelSetVariable) {
  const char* cap = std::getenv("ZAV_KERNEL_SET");
  const std::string want = cap ? cap : "";
  const imp::RowKernels* expected = imp::avx512Kernels() ? imp::avx512Kernels() : imp::avx2Kernels();
  if (want == "avx2") expected = imp::avx2Kernels();
  if (want == "reference" || !expected) expected = &imp::scalarKernels();
  EXPECT_EQ(&imp::activeKernels(), expected) << "ZAV_KERNEL_SET=" << want;
}

// Pair counts around the AVX2 (32) and AVX-512 (64) steps, every buffer
// exactly as long as the row, so that ASan finds any access past it.
const int kPairCounts[] = {0, 1, 7, 31, 32, 33, 63, 64, 65, 95, 96, 127, 128, 129, 191, 200};

TEST_F(VectorKernels, To420MatchesScalar) {
  eachSet([&] {
    for (bool cbFirst : {false, true})
      for (int pairs : kPairCounts) {
        const auto s0 = randomBytes(rng_, static_cast<size_t>(pairs) * 4);
        const auto s1 = randomBytes(rng_, static_cast<size_t>(pairs) * 4);
        std::vector<uint8_t> out[2][4];
        for (auto& o : out)
          for (int k = 0; k < 4; ++k) o[k].assign(static_cast<size_t>(pairs) * (k < 2 ? 2 : 1), static_cast<uint8_t>(k));
        ref_.to420(s0.data(), s1.data(), out[0][0].data(), out[0][1].data(), out[0][2].data(), out[0][3].data(), pairs,
                   cbFirst);
        vec_->to420(s0.data(), s1.data(), out[1][0].data(), out[1][1].data(), out[1][2].data(), out[1][3].data(), pairs,
                    cbFirst);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(out[0][k], out[1][k]) << "plane " << k << " pairs " << pairs;
      }
  });
}

TEST_F(VectorKernels, From420MatchesScalar) {
  eachSet([&] {
    for (bool cbFirst : {false, true})
      for (int pairs : kPairCounts) {
        const auto ys = randomBytes(rng_, static_cast<size_t>(pairs) * 2);
        const auto cb = randomBytes(rng_, static_cast<size_t>(pairs));
        const auto cr = randomBytes(rng_, static_cast<size_t>(pairs));
        std::vector<uint8_t> a(static_cast<size_t>(pairs) * 4, 1), b(a.size(), 2);
        ref_.from420(ys.data(), cb.data(), cr.data(), a.data(), pairs, cbFirst, false);
        vec_->from420(ys.data(), cb.data(), cr.data(), b.data(), pairs, cbFirst, false);
        ASSERT_EQ(a, b) << "pairs " << pairs << " cbFirst " << cbFirst;
      }
  });
}

TEST_F(VectorKernels, ExchangeMatchesScalar) {
  eachSet([&] {
    for (int n : {0, 1, 31, 63, 64, 65, 127, 128, 129, 255, 300}) {
      const auto a0 = randomBytes(rng_, static_cast<size_t>(n)), b0 = randomBytes(rng_, static_cast<size_t>(n));
      auto a = a0, b = b0;
      vec_->exchange(a.data(), b.data(), static_cast<size_t>(n));
      ASSERT_EQ(a, b0) << n;
      ASSERT_EQ(b, a0) << n;
    }
  });
}

TEST_F(VectorKernels, To422MatchesScalar) {
  eachSet([&] {
    for (const imp::YccMatrix* m : {&imp::YccMatrix::bt601(), &imp::YccMatrix::bt709()})
      for (int sb : {3, 4})
        for (bool cbFirst : {false, true})
          for (int pairs = 0; pairs < 40; ++pairs) {
            const auto src = randomBytes(rng_, static_cast<size_t>(pairs) * 2 * sb);
            std::vector<uint8_t> a(static_cast<size_t>(pairs) * 4, 1), b(a.size(), 2);
            ref_.to422(src.data(), 0, a.data(), 0, pairs, 1, sb, cbFirst, *m);
            vec_->to422(src.data(), 0, b.data(), 0, pairs, 1, sb, cbFirst, *m);
            ASSERT_EQ(a, b) << sb << " bytes, pairs " << pairs << " cbFirst " << cbFirst;
          }
  });
}

// Weights summing to one (14 fraction bits), some negative as in the
// cubic and Lanczos kernels.
std::vector<int16_t> randomWeights(std::mt19937& rng, int taps) {
  std::vector<int16_t> w(static_cast<size_t>(taps));
  int sum = 0;
  for (int k = 1; k < taps; ++k) {
    w[k] = static_cast<int16_t>(static_cast<int>(rng() % 9000) - 2000);
    sum += w[k];
  }
  w[0] = static_cast<int16_t>((1 << imp::kWeightBits) - sum);
  return w;
}

TEST_F(VectorKernels, VerticalMatchesScalar) {
  eachSet([&] {
    for (int taps : {2, 4, 6, 8, 66})
      for (int n = 0; n < 100; n += 1 + n / 8) {
        std::vector<std::vector<uint8_t>> rows;
        std::vector<const uint8_t*> ptr;
        for (int k = 0; k < taps; ++k) rows.push_back(randomBytes(rng_, static_cast<size_t>(n)));
        for (auto& r : rows) ptr.push_back(r.data());
        const auto w = taps == 66 ? std::vector<int16_t>(66, 0) : randomWeights(rng_, taps);
        std::vector<int16_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n), 7);
        ref_.vertical(ptr.data(), w.data(), taps, n, a.data());
        vec_->vertical(ptr.data(), w.data(), taps, n, b.data());
        ASSERT_EQ(a, b) << taps << " taps, " << n << " bytes";
      }
  });
}

TEST_F(VectorKernels, HorizontalMatchesScalar) {
  eachSet([&] {
    struct Shape {
      int elems, nch, outBytes;
    } shapes[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {4, 3, 4}, {2, 1, 2}};
    for (const auto& s : shapes)
      for (int taps : {2, 4, 6})
        for (int outW = 0; outW < 40; ++outW) {
          const int inPixels = 64;
          std::vector<int16_t> row(static_cast<size_t>(inPixels + 8) * s.elems);
          // Intermediate values as the vertical pass makes them: about
          // -0.3 to 1.3 times 255 with 6 fraction bits.
          for (auto& v : row) v = static_cast<int16_t>(static_cast<int>(rng_() % 26000) - 5000);
          std::vector<int32_t> start(static_cast<size_t>(outW));
          for (auto& st : start) st = static_cast<int32_t>(rng_() % (inPixels - taps + 1));
          std::vector<int16_t> w;
          for (int x = 0; x < outW; ++x) {
            const auto wx = randomWeights(rng_, taps);
            w.insert(w.end(), wx.begin(), wx.end());
          }
          const imp::HorizontalSpec spec{s.elems, s.nch, s.outBytes, taps, outW, start.data(), w.data(), false};
          const auto before = randomBytes(rng_, static_cast<size_t>(outW) * s.outBytes);
          auto a = before, b = before;
          ref_.horizontal(row.data(), spec, a.data());
          vec_->horizontal(row.data(), spec, b.data());
          ASSERT_EQ(a, b) << s.elems << "/" << s.nch << "/" << s.outBytes << " taps " << taps << " width " << outW;
          if (taps != 2 || 2 * outW + 2 > inPixels) continue;
          // An exact reduction by two, which the vector kernels take apart.
          const int s0 = static_cast<int>(rng_() % (inPixels - 2 * outW));
          for (int x = 0; x < outW; ++x) {
            start[static_cast<size_t>(x)] = s0 + 2 * x;
            w[2 * static_cast<size_t>(x)] = w[2 * static_cast<size_t>(x) + 1] = 1 << (imp::kWeightBits - 1);
          }
          const imp::HorizontalSpec halving{s.elems, s.nch, s.outBytes, 2, outW, start.data(), w.data(), true};
          a = before;
          b = before;
          ref_.horizontal(row.data(), halving, a.data());
          vec_->horizontal(row.data(), halving, b.data());
          ASSERT_EQ(a, b) << "halving " << s.elems << "/" << s.nch << "/" << s.outBytes << " width " << outW;
        }
  });
}

TEST_F(VectorKernels, Box2x2MatchesScalar) {
  eachSet([&] {
    for (const imp::BoxLayout* L : {&imp::kBoxPixels4, &imp::kBoxPixels3of4, &imp::kBox422})
      for (int groups = 0; groups < 40; ++groups) {
        const auto r0 = randomBytes(rng_, 8 * static_cast<size_t>(groups));
        const auto r1 = randomBytes(rng_, 8 * static_cast<size_t>(groups));
        const auto before = randomBytes(rng_, 4 * static_cast<size_t>(groups));
        auto a = before, b = before;
        ref_.box2x2(r0.data(), r1.data(), groups, *L, a.data());
        vec_->box2x2(r0.data(), r1.data(), groups, *L, b.data());
        ASSERT_EQ(a, b) << groups << " groups";
      }
  });
}

TEST_F(VectorKernels, Box2x2Of3BytePixelsMatchesScalar) {
  eachSet([&] {
    // Every width around the vector step, from none to a few steps; the
    // buffers are exactly the row so that an overrun shows under ASan.
    for (int pixels = 0; pixels < 60; ++pixels) {
      const auto r0 = randomBytes(rng_, 6 * static_cast<size_t>(pixels));
      const auto r1 = randomBytes(rng_, 6 * static_cast<size_t>(pixels));
      std::vector<uint8_t> a(3 * static_cast<size_t>(pixels), 1), b(a.size(), 2);
      ref_.box2x2Px3(r0.data(), r1.data(), pixels, a.data());
      vec_->box2x2Px3(r0.data(), r1.data(), pixels, b.data());
      ASSERT_EQ(a, b) << pixels << " pixels";
      for (size_t i = 0; i < a.size(); ++i) {
        const size_t p = i / 3, c = i % 3;
        ASSERT_EQ(a[i], (r0[6 * p + c] + r0[6 * p + 3 + c] + r1[6 * p + c] + r1[6 * p + 3 + c] + 2) >> 2) << i;
      }
    }
  });
}

TEST_F(VectorKernels, Linear422MatchesScalar) {
  eachSet([&] {
    // Taps anywhere in a row with the 16 spare elements the kernel may read;
    // values of the intermediate rows' range, weights of either sign so that
    // both ends saturate.
    constexpr int kElems = 96;
    for (int pairs = 0; pairs < 40; ++pairs) {
      std::vector<int16_t> row(kElems + 16);
      for (auto& v : row) v = static_cast<int16_t>(rng_() % (255 * 64 + 1));
      std::vector<int32_t> at(4 * static_cast<size_t>(pairs), 0);
      std::vector<int16_t> w(8 * static_cast<size_t>(pairs));
      for (int q = 0; q < pairs; ++q) {
        at[4 * q] = static_cast<int32_t>(rng_() % (kElems - 2));
        at[4 * q + 1] = static_cast<int32_t>(rng_() % (kElems - 6));
        at[4 * q + 2] = static_cast<int32_t>(rng_() % (kElems - 2));
      }
      for (auto& v : w) v = static_cast<int16_t>(static_cast<int>(rng_() % 40000) - 20000);
      const imp::Linear422Spec spec{pairs, at.data(), w.data()};
      std::vector<uint8_t> a(4 * static_cast<size_t>(pairs), 1), b(a.size(), 2);
      ref_.linear422(row.data(), spec, a.data());
      vec_->linear422(row.data(), spec, b.data());
      ASSERT_EQ(a, b) << pairs << " pairs";
    }
  });
}

TEST_F(VectorKernels, Pick4MatchesScalar) {
  eachSet([&] {
    for (int n = 0; n < 60; ++n) {
      const int srcPixels = 1 + static_cast<int>(rng_() % 50);
      const auto src = randomBytes(rng_, 4 * static_cast<size_t>(srcPixels));
      std::vector<int32_t> at(static_cast<size_t>(n));
      // Rising like a resize's positions, and the last source pixel, whose
      // word ends the buffer.
      for (int i = 0; i < n; ++i) at[i] = i % 7 == 6 ? srcPixels - 1 : static_cast<int32_t>(rng_() % srcPixels);
      std::vector<uint8_t> a(4 * static_cast<size_t>(n), 1), b(a.size(), 2);
      ref_.pick4(src.data(), at.data(), n, a.data());
      vec_->pick4(src.data(), at.data(), n, b.data());
      ASSERT_EQ(a, b) << n << " pixels";
      for (int i = 0; i < n; ++i) ASSERT_EQ(0, std::memcmp(&a[4 * i], &src[4 * static_cast<size_t>(at[i])], 4));
    }
  });
}

// Positions of resizes by a table of ratios (the windowed path and, near
// the row start or for larger steps, the gathers), from row ends of exact
// size so that a read past the row shows under ASan.
TEST_F(VectorKernels, Pick4OnResizePositionsMatchesScalar) {
  eachSet([&] {
    for (double step : {0.3, 0.5, 1.0, 1.5, 1.875, 2.0, 2.5, 3.0})
      for (int n : {1, 7, 8, 9, 17, 40, 83}) {
        const int srcPixels = static_cast<int>((n - 1) * step) + 1;
        const auto src = randomBytes(rng_, 4 * static_cast<size_t>(srcPixels));
        std::vector<int32_t> at(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) at[i] = std::min(srcPixels - 1, static_cast<int>(i * step));
        std::vector<uint8_t> a(4 * static_cast<size_t>(n), 1), b(a.size(), 2);
        ref_.pick4(src.data(), at.data(), n, a.data());
        vec_->pick4(src.data(), at.data(), n, b.data());
        ASSERT_EQ(a, b) << "step " << step << ", " << n << " pixels";
      }
  });
}

TEST_F(VectorKernels, EvensAndZipMatchScalar) {
  eachSet([&] {
    for (int n = 0; n < 80; ++n) {
      std::vector<int16_t> src(2 * static_cast<size_t>(n));
      for (auto& v : src) v = static_cast<int16_t>(rng_());
      std::vector<int16_t> a(static_cast<size_t>(n), 1), b(static_cast<size_t>(n), 2);
      ref_.evens(src.data(), n, a.data());
      vec_->evens(src.data(), n, b.data());
      ASSERT_EQ(a, b) << n;
      const auto x = randomBytes(rng_, static_cast<size_t>(n)), y = randomBytes(rng_, static_cast<size_t>(n));
      std::vector<uint8_t> za(2 * static_cast<size_t>(n), 1), zb(za.size(), 2);
      ref_.zip(x.data(), y.data(), n, za.data());
      vec_->zip(x.data(), y.data(), n, zb.data());
      ASSERT_EQ(za, zb) << n;
    }
  });
}

// An exact reduction by two of 3- and 4-byte pixels (the one-pass 2 x 2
// mean) gives exactly the rounded mean of each 2 x 2 block, on odd sizes
// too (whose last column or row no block takes).
TEST(FixedResampler, ExactHalvesAreTheRoundedBlockMean) {
  std::mt19937 rng(73);
  struct Case {
    int sw, sh;
  } cases[] = {{2, 2}, {3, 5}, {17, 4}, {40, 9}, {101, 6}, {64, 64}};
  for (const Case& c : cases)
    for (int bpp : {3, 4})
      for (int interp : {impInterLinear, impInterSuper}) {
        std::vector<uint8_t> src(static_cast<size_t>(c.sw) * c.sh * bpp);
        for (auto& v : src) v = static_cast<uint8_t>(rng());
        const int ow = c.sw / 2, oh = c.sh / 2;
        const imp::ResampleAxis ax(interp, 0.5, 0, 0, c.sw - 1, 0, ow), ay(interp, 0.5, 0, 0, c.sh - 1, 0, oh);
        for (const imp::RowKernels* k : {&imp::scalarKernels(), &imp::activeKernels()}) {
          std::vector<uint8_t> got(static_cast<size_t>(ow) * oh * bpp, 7);
          ASSERT_TRUE(imp::FixedResampler::runPixels(*k, src.data(), c.sw * bpp, bpp, bpp, got.data(), ow * bpp, ax,
                                                     ay, ow, oh));
          for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x)
              for (int ch = 0; ch < bpp; ++ch) {
                auto at = [&](int sx, int sy) { return src[(static_cast<size_t>(sy) * c.sw + sx) * bpp + ch]; };
                const int want = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                  at(2 * x + 1, 2 * y + 1) + 2) >> 2;
                ASSERT_EQ(got[(static_cast<size_t>(y) * ow + x) * bpp + ch], want)
                    << c.sw << "x" << c.sh << " bpp " << bpp << " interp " << interp << " at " << x << "," << y;
              }
        }
      }
}

// The 4:2:2 resize with two taps (one horizontal pass over the packed row)
// gives bit for bit what the planar resize gives for the luma plane and for
// the plane of chroma pairs on the same axes, edges and clamping included.
TEST(FixedResampler, Linear422EqualsThePlanarPath) {
  std::mt19937 rng(74);
  for (int round = 0; round < 40; ++round) {
    const int sw = 2 * (1 + static_cast<int>(rng() % 60)), sh = 1 + static_cast<int>(rng() % 20);
    const int ow = 2 * (1 + static_cast<int>(rng() % 70)), oh = 1 + static_cast<int>(rng() % 20);
    const double fx = 0.2 + (rng() % 300) / 100.0, fy = 0.2 + (rng() % 300) / 100.0;
    const double shx = static_cast<double>(rng() % 9) - 4.0, shy = static_cast<double>(rng() % 5) - 2.0;
    const int interp = round % 4 == 3 ? impInterSuper : impInterLinear;
    const double ffx = interp == impInterSuper ? 0.5 + (rng() % 50) / 100.0 : fx;
    const double ffy = interp == impInterSuper ? 0.5 + (rng() % 50) / 100.0 : fy;
    // Pixels [x0, x1] of a wider source row: whole pairs.
    const int x0 = 2 * static_cast<int>(rng() % 3), x1 = x0 + sw - 1, stride = (x1 + 5) * 2;
    std::vector<uint8_t> src(static_cast<size_t>(stride) * sh);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    const imp::ResampleAxis axY(interp, ffx, shx, x0, x1, 0, ow), axC(interp, ffx, shx / 2, x0 / 2, x1 / 2, 0, ow / 2);
    const imp::ResampleAxis ay(interp, ffy, shy, 0, sh - 1, 0, oh);
    if (imp::FixedAxis(axY, ow).taps() != 2 || imp::FixedAxis(axC, ow / 2).taps() != 2) continue;
    // The planes: luma (1 byte a pixel) and chroma pairs (Cb Cr, 2 bytes).
    std::vector<uint8_t> luma(static_cast<size_t>(stride / 2) * sh), chroma(static_cast<size_t>(stride / 2) * sh);
    for (int y = 0; y < sh; ++y)
      for (int p = 0; p < stride / 2; ++p) {
        luma[static_cast<size_t>(y) * (stride / 2) + p] = src[static_cast<size_t>(y) * stride + 2 * p];
        chroma[static_cast<size_t>(y) * (stride / 2) + p] = src[static_cast<size_t>(y) * stride + 2 * p + 1];
      }
    std::vector<uint8_t> wantY(static_cast<size_t>(ow) * oh), wantC(static_cast<size_t>(ow) * oh);
    for (const imp::RowKernels* k : {&imp::scalarKernels(), &imp::activeKernels()}) {
      ASSERT_TRUE(imp::FixedResampler::runPixels(*k, luma.data(), stride / 2, 1, 1, wantY.data(), ow, axY, ay, ow, oh));
      ASSERT_TRUE(imp::FixedResampler::runPixels(*k, chroma.data(), stride / 2, 2, 2, wantC.data(), ow, axC, ay,
                                                 ow / 2, oh));
      std::vector<uint8_t> got(static_cast<size_t>(ow) * oh * 2, 7);
      ASSERT_TRUE(imp::FixedResampler::run422(*k, src.data(), stride, x0, x1, got.data(), ow * 2, axY, axC, ay, ow, oh));
      for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
          const size_t o = static_cast<size_t>(y) * ow + x;
          ASSERT_EQ(got[2 * o], wantY[o]) << "round " << round << " luma " << x << "," << y;
          ASSERT_EQ(got[2 * o + 1], wantC[o]) << "round " << round << " chroma " << x << "," << y;
        }
    }
  }
}

// The fixed-point resampler within one level of the float one, over random
// geometries (enlarging, reducing, shifted, clamped at every edge) and every
// interpolation, on the scalar kernels and on the active ones.
TEST(FixedResampler, WithinOneLevelOfTheFloatPath) {
  std::mt19937 rng(72);
  const int interps[] = {impInterNN, impInterLinear, impInterCubic, impInterCubic2pBSpline,
                         impInterCubic2pB05C03, impInterSuper, impInterLanczos};
  int worst = 0;
  for (int round = 0; round < 60; ++round) {
    const int interp = interps[round % 7];
    const int bpp = 3 + (round / 7) % 2, nch = round % 3 == 0 ? 3 : bpp;
    const int sw = 1 + static_cast<int>(rng() % 90), sh = 1 + static_cast<int>(rng() % 40);
    double fx = interp == impInterSuper ? 0.2 + (rng() % 80) / 100.0 : 0.2 + (rng() % 300) / 100.0;
    double fy = interp == impInterSuper ? 0.2 + (rng() % 80) / 100.0 : 0.2 + (rng() % 300) / 100.0;
    double shx = static_cast<double>(rng() % 7) - 3.0, shy = static_cast<double>(rng() % 7) - 3.0;
    int ow = 1 + static_cast<int>(rng() % 120), oh = 1 + static_cast<int>(rng() % 50);
    if (round % 5 == 1) {  // exact halving, where the 2 x 2 mean takes over
      fx = fy = 0.5;
      shx = shy = 0;
      ow = sw / 2 + static_cast<int>(rng() % 3);  // sometimes past the source's edge
      oh = sh / 2 + 1;
    }
    if (ow < 1 || oh < 1) continue;
    std::vector<uint8_t> src(static_cast<size_t>(sw) * sh * bpp);
    for (size_t i = 0; i < src.size(); ++i)  // smooth with sharp steps
      src[i] = static_cast<uint8_t>((i % 7 == 0) ? rng() : (i * 5) & 255);
    const imp::ResampleAxis ax(interp, fx, shx, 0, sw - 1, 0, ow), ay(interp, fy, shy, 0, sh - 1, 0, oh);
    std::vector<uint8_t> want(static_cast<size_t>(ow) * oh * bpp, 9);
    const imp::PlaneLayout layout{bpp, nch, {0, 1, 2, 3}};
    ASSERT_TRUE(imp::Resampler::run(src.data(), sw * bpp, layout, want.data(), ow * bpp, layout, ax, ay, ow, oh));
    for (const imp::RowKernels* k : {&imp::scalarKernels(), &imp::activeKernels()}) {
      std::vector<uint8_t> got(want.size(), 9);
      ASSERT_TRUE(imp::FixedResampler::runPixels(*k, src.data(), sw * bpp, bpp, nch, got.data(), ow * bpp, ax, ay,
                                                 ow, oh));
      for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(got[i] - want[i]);
        worst = std::max(worst, d);
        ASSERT_LE(d, 1) << "interp " << interp << " bpp " << bpp << " nch " << nch << " byte " << i;
      }
    }
  }
  // NN and flat weights come out exact; the rest differ at most by one.
  EXPECT_LE(worst, 1);
}

TEST(FixedResampler, Packed422WithinOneLevelOfTheFloatPath) {
  std::mt19937 rng(73);
  for (int round = 0; round < 30; ++round) {
    const int interp = round % 2 ? impInterLinear : impInterNN;
    const int sw = 2 * (1 + static_cast<int>(rng() % 50)), sh = 1 + static_cast<int>(rng() % 30);
    int ow = 2 * (1 + static_cast<int>(rng() % 60)), oh = 1 + static_cast<int>(rng() % 40);
    if (round % 3 == 1) {  // exact halving
      ow = sw / 2 + (sw / 2) % 2;
      oh = std::max(1, sh / 2);
    }
    const double fx = round % 3 == 1 ? 0.5 : double(ow) / sw, fy = round % 3 == 1 ? 0.5 : double(oh) / sh;
    std::vector<uint8_t> src(static_cast<size_t>(sw) * sh * 2);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    const imp::ResampleAxis ay(interp, fy, 0, 0, sh - 1, 0, oh);
    const imp::ResampleAxis axY(interp, fx, 0, 0, sw - 1, 0, ow);
    const imp::ResampleAxis axC(interp, fx, 0, 0, sw / 2 - 1, 0, ow / 2);
    std::vector<uint8_t> want(static_cast<size_t>(ow) * oh * 2, 0);
    const imp::PlaneLayout luma{2, 1, {0}}, chroma{4, 2, {1, 3}};
    ASSERT_TRUE(imp::Resampler::run(src.data(), sw * 2, luma, want.data(), ow * 2, luma, axY, ay, ow, oh));
    ASSERT_TRUE(imp::Resampler::run(src.data(), sw * 2, chroma, want.data(), ow * 2, chroma, axC, ay, ow / 2, oh));
    for (const imp::RowKernels* k : {&imp::scalarKernels(), &imp::activeKernels()}) {
      std::vector<uint8_t> got(want.size(), 0);
      ASSERT_TRUE(imp::FixedResampler::run422(*k, src.data(), sw * 2, 0, sw - 1, got.data(), ow * 2, axY, axC, ay,
                                              ow, oh));
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::abs(got[i] - want[i]), 1) << "round " << round << " byte " << i;
    }
  }
}

}  // namespace
