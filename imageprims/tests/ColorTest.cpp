// BGR/BGRA <-> packed 4:2:2 against the float64 formula, OpenCV (BT.601
// decoding) and libyuv.
#include "TestSupport.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

using namespace imptest;

namespace {

using Conv = std::function<ImpStatus(const uint8_t*, int, uint8_t*, int, ImpSize)>;

struct ToCase {
  const char* name;
  Conv fn;
  int srcBpp;
  const char* std;
  const char* order;
};

const ToCase kTo[] = {
    {"BGRToCbYCr422_709HDTV_8u_AC4C2R", BGRToCbYCr422_709HDTV_8u_AC4C2R, 4, "709", "uyvy"},
    {"BGRToCbYCr422_709HDTV_8u_C3C2R", BGRToCbYCr422_709HDTV_8u_C3C2R, 3, "709", "uyvy"},
    {"BGRToCbYCr422_8u_AC4C2R", BGRToCbYCr422_8u_AC4C2R, 4, "601", "uyvy"},
    {"BGRToYCbCr422_8u_AC4C2R", BGRToYCbCr422_8u_AC4C2R, 4, "601", "yuy2"},
    {"BGRToYCbCr422_8u_C3C2R", BGRToYCbCr422_8u_C3C2R, 3, "601", "yuy2"},
};

struct FromCase {
  const char* name;
  Conv fn;
  int dstBpp;
  const char* std;
  const char* order;
};

const uint8_t kAlpha = 0x3c;
const FromCase kFrom[] = {
    {"CbYCr422ToBGR_709HDTV_8u_C2C3R", CbYCr422ToBGR_709HDTV_8u_C2C3R, 3, "709", "uyvy"},
    {"CbYCr422ToBGR_709HDTV_8u_C2C4R",
     [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) {
       return CbYCr422ToBGR_709HDTV_8u_C2C4R(s, ss, d, ds, r, kAlpha);
     },
     4, "709", "uyvy"},
    {"CbYCr422ToBGR_8u_C2C4R",
     [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return CbYCr422ToBGR_8u_C2C4R(s, ss, d, ds, r, kAlpha); },
     4, "601", "uyvy"},
    {"YCbCr422ToBGR_8u_C2C3R", YCbCr422ToBGR_8u_C2C3R, 3, "601", "yuy2"},
    {"YCbCr422ToBGR_8u_C2C4R",
     [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return YCbCr422ToBGR_8u_C2C4R(s, ss, d, ds, r, kAlpha); },
     4, "601", "yuy2"},
};

const ImpSize kSizes[] = {{2, 1}, {3, 2}, {17, 5}, {64, 9}, {321, 7}};

// Luma and chroma codes inside 16..235.
void legalize(Img& img) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w * img.bpp; ++x) img.row(y)[x] = static_cast<uint8_t>(16 + img.row(y)[x] % 220);
}

}  // namespace

TEST(Color, BgrTo422MatchesFormula) {
  Oracle o("color-to");
  std::mt19937 rng(11);
  std::vector<std::pair<int, std::vector<uint8_t>>> results;
  for (const auto& c : kTo) {
    for (ImpSize s : kSizes) {
      Img src(s.width, s.height, c.srcBpp);
      src.fillRandom(rng);
      Img dst(s.width / 2 * 2, s.height, 2);
      const ImpStatus st = c.fn(src.data(), src.step, dst.data(), dst.step, s);
      EXPECT_EQ(st, (s.width & 1) ? impStsDoubleSize : impStsNoErr) << c.name;
      EXPECT_TRUE(dst.guardsIntact()) << c.name << " wrote outside " << s.width << "x" << s.height;
      EXPECT_TRUE(src.guardsIntact());
      const int id = o.add(Json().s("op", "bgr_to_422").raw("in", "[" + o.input(src, c.srcBpp) + "]")
                               .s("std", c.std).s("order", c.order));
      results.emplace_back(id, dst.compact());
    }
  }
  o.run();
  size_t n = 0;
  for (const auto& c : kTo)
    for (ImpSize s : kSizes) {
      const auto& r = results[n++];
      EXPECT_TRUE(near(r.second, o.out(r.first), 1)) << c.name << " " << s.width << "x" << s.height;
    }
}

TEST(Color, From422MatchesFormulaAndOpenCv) {
  Oracle o("color-from");
  std::mt19937 rng(12);
  std::vector<std::pair<int, std::vector<uint8_t>>> results;
  for (const auto& c : kFrom) {
    for (ImpSize s : kSizes) {
      Img src(s.width, s.height, 2);
      src.fillRandom(rng);
      // Video levels except in the largest case, which also exercises the
      // saturation of out-of-range codes (OpenCV clamps those differently).
      if (s.width != kSizes[4].width) legalize(src);
      Img dst(s.width / 2 * 2, s.height, c.dstBpp);
      const ImpStatus st = c.fn(src.data(), src.step, dst.data(), dst.step, s);
      EXPECT_EQ(st, (s.width & 1) ? impStsDoubleSize : impStsNoErr) << c.name;
      EXPECT_TRUE(dst.guardsIntact()) << c.name;
      Img even(s.width / 2 * 2, s.height, 2);
      for (int y = 0; y < s.height; ++y) std::copy(src.row(y), src.row(y) + even.w * 2, even.row(y));
      const int id = o.add(Json().s("op", "from_422").raw("in", "[" + o.input(even, 2) + "]").s("std", c.std)
                               .s("order", c.order).i("channels", c.dstBpp).i("alpha", kAlpha));
      results.emplace_back(id, dst.compact());
    }
  }
  o.run();
  size_t n = 0;
  int cvCompared = 0;
  for (const auto& c : kFrom)
    for (ImpSize s : kSizes) {
      const auto& r = results[n++];
      EXPECT_TRUE(near(r.second, o.out(r.first), 1)) << c.name << " " << s.width << "x" << s.height;
      auto cv = o.out(r.first, ".cv");
      if (cv.empty() || s.width == kSizes[4].width) continue;
      // OpenCV writes BGR; compare colour channels only.
      std::vector<uint8_t> bgr;
      for (size_t i = 0; i < r.second.size(); i += c.dstBpp) bgr.insert(bgr.end(), &r.second[i], &r.second[i] + 3);
      EXPECT_TRUE(near(bgr, cv, 1)) << c.name << " vs OpenCV " << s.width << "x" << s.height;
      ++cvCompared;
    }
  EXPECT_GT(cvCompared, 0);
}

// Every Y, Cb, Cr triple of both matrices against the exact formula: each
// code within one of the rounded result, and only a small share off by one
// at all (a wrong rounding offset would still be within one, but for many
// more codes).
TEST(Color, From422WithinOneCodeOfTheFormulaForEveryTriple) {
  struct Std {
    double kr, kb;
    ImpStatus (*fn)(const uint8_t*, int, uint8_t*, int, ImpSize, uint8_t);
  } stds[] = {{0.299, 0.114, CbYCr422ToBGR_8u_C2C4R}, {0.2126, 0.0722, CbYCr422ToBGR_709HDTV_8u_C2C4R}};
  for (const auto& s : stds) {
    const double kg = 1 - s.kr - s.kb;
    // One image per Cb: row Cr, pixel x has Y = x.
    const int w = 256, h = 256;
    std::vector<uint8_t> packed(static_cast<size_t>(w) * 2 * h), out(static_cast<size_t>(w) * 4 * h);
    long off = 0, worst = 0;
    for (int cb = 0; cb < 256; ++cb) {
      for (int cr = 0; cr < h; ++cr)
        for (int p = 0; p < w / 2; ++p) {
          uint8_t* q = &packed[static_cast<size_t>(cr) * w * 2 + 4 * p];
          q[0] = static_cast<uint8_t>(cb);
          q[1] = static_cast<uint8_t>(2 * p);
          q[2] = static_cast<uint8_t>(cr);
          q[3] = static_cast<uint8_t>(2 * p + 1);
        }
      ASSERT_EQ(s.fn(packed.data(), w * 2, out.data(), w * 4, sz(w, h), 255), impStsNoErr);
      for (int cr = 0; cr < h; ++cr)
        for (int y = 0; y < w; ++y) {
          const double yn = (y - 16) / 219.0, pb = (cb - 128) / 224.0, pr = (cr - 128) / 224.0;
          const double r = yn + 2 * (1 - s.kr) * pr, b = yn + 2 * (1 - s.kb) * pb;
          const double g = (yn - s.kr * r - s.kb * b) / kg;
          const double exact[3] = {b, g, r};
          const uint8_t* px = &out[(static_cast<size_t>(cr) * w + y) * 4];
          for (int c = 0; c < 3; ++c) {
            const long want = std::lround(std::min(255.0, std::max(0.0, std::floor(exact[c] * 255 + 0.5))));
            const long d = std::labs(px[c] - want);
            off += d != 0;
            worst = std::max(worst, d);
          }
        }
    }
    EXPECT_LE(worst, 1) << "kr " << s.kr;
    EXPECT_LT(off, 3L * 256 * 256 * 256 / 200) << "kr " << s.kr << ": codes off by one";
  }
}

// libyuv's "ARGB" is B, G, R, A in memory, the layout of BGRA here. Its
// BT.601 coefficients have 6 to 8 fractional bits, which costs it up to one
// more code than our rounding, hence the tolerance of 2. (Its BT.709 blue
// coefficient saturates at 2.0 instead of 2.112, so it is no reference for
// BT.709; the float64 reference covers that matrix.)
TEST(Color, AgreesWithLibyuv) {
  std::mt19937 rng(13);
  const int w = 96, h = 8;
  Img bgra(w, h, 4);
  bgra.fillRandom(rng);
  struct Enc {
    Conv ours;
    int (*yuv)(const uint8_t*, int, uint8_t*, int, int, int);
  } encs[] = {{BGRToCbYCr422_8u_AC4C2R, libyuv::ARGBToUYVY}, {BGRToYCbCr422_8u_AC4C2R, libyuv::ARGBToYUY2}};
  for (const auto& e : encs) {
    Img a(w, h, 2), b(w, h, 2);
    ASSERT_EQ(e.ours(bgra.data(), bgra.step, a.data(), a.step, sz(w, h)), impStsNoErr);
    ASSERT_EQ(e.yuv(bgra.data(), bgra.step, b.data(), b.step, w, h), 0);
    EXPECT_TRUE(near(a.compact(), b.compact(), 2));
  }
  Img packed(w, h, 2);
  packed.fillRandom(rng);
  legalize(packed);
  Img ours(w, h, 4), ref(w, h, 4);
  ASSERT_EQ(CbYCr422ToBGR_8u_C2C4R(packed.data(), packed.step, ours.data(), ours.step, sz(w, h), 255), impStsNoErr);
  ASSERT_EQ(libyuv::UYVYToARGB(packed.data(), packed.step, ref.data(), ref.step, w, h), 0);
  EXPECT_TRUE(near(ours.compact(), ref.compact(), 2)) << "601";
}

// Pure colours of the 75% bars land on their textbook code values.
TEST(Color, KnownBarValues) {
  struct Bar {
    uint8_t b, g, r, y601, y709;
  } bars[] = {{191, 191, 191, 180, 180}, {16, 16, 16, 30, 30}, {0, 0, 0, 16, 16}, {255, 255, 255, 235, 235}};
  for (const auto& bar : bars) {
    uint8_t px[8] = {bar.b, bar.g, bar.r, 0, bar.b, bar.g, bar.r, 0};
    uint8_t out[4];
    ASSERT_EQ(BGRToCbYCr422_8u_AC4C2R(px, 8, out, 4, sz(2, 1)), impStsNoErr);
    EXPECT_EQ(out[1], bar.y601);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[2], 128);
    ASSERT_EQ(BGRToCbYCr422_709HDTV_8u_AC4C2R(px, 8, out, 4, sz(2, 1)), impStsNoErr);
    EXPECT_EQ(out[1], bar.y709);
  }
}
