// Test images and the quality index against the float64 reference.
#include "TestSupport.h"

#include <cmath>
#include <cstring>

using namespace imptest;

TEST(TestImages, JaehneAndRampLeaveAlpha) {
  Oracle o("images");
  std::mt19937 rng(41);
  struct Pending {
    int id;
    std::vector<uint8_t> got;
  };
  std::vector<Pending> pend;
  for (ImpSize s : {sz(1, 1), sz(7, 3), sz(64, 48), sz(101, 37)}) {
    Img img(s.width, s.height, 4);
    img.fillRandom(rng);
    // The primitive overwrites this buffer, so the input must be recorded before the call. Its
    // random alpha goes along, which lets the reference predict the bytes that have to stay as
    // they were.
    const std::string in = "[" + o.input(img, 4) + "]";
    ASSERT_EQ(ImageJaehne_8u_AC4R(img.data(), img.step, s), impStsNoErr);
    EXPECT_TRUE(img.guardsIntact());
    pend.push_back({o.add(Json().s("op", "jaehne").raw("in", in)), img.compact()});
    // The third ramp starts below 0 and the last above 255, so results outside the 8-bit range
    // occur at both ends. On the 101-pixel row the last one falls from 300 to 200 and enters the
    // range at x = 45.
    struct {
      float off, slope;
      int axis;
    } ramps[] = {{0.f, 2.5f, 0}, {10.f, 0.333f, 1}, {-20.f, 0.75f, 2}, {300.f, -1.f, 0}};
    for (const auto& r : ramps) {
      Img ramp(s.width, s.height, 4);
      ramp.fillRandom(rng);
      const std::string rin = "[" + o.input(ramp, 4) + "]";
      ASSERT_EQ(ImageRamp_8u_AC4R(ramp.data(), ramp.step, s, r.off, r.slope, r.axis), impStsNoErr);
      EXPECT_TRUE(ramp.guardsIntact());
      pend.push_back({o.add(Json().s("op", "ramp").raw("in", rin).d("offset", r.off).d("slope", r.slope).i("axis", r.axis)),
                      ramp.compact()});
    }
  }
  o.run();
  for (const auto& p : pend) EXPECT_TRUE(near(p.got, o.out(p.id), 1)) << "case " << p.id;
}

TEST(TestImages, RampAlongEachAxis) {
  // The wide row gives rounding error room to build up: pixel 1000 must be 0.1 * 1000 = 100 and
  // pixel 2000 must be 200.
  Img img(2001, 3, 4);
  ASSERT_EQ(ImageRamp_8u_AC4R(img.data(), img.step, sz(2001, 3), 0.0f, 0.1f, impAxsHorizontal), impStsNoErr);
  EXPECT_EQ(img.at(1000, 2)[0], 100);
  EXPECT_EQ(img.at(2000, 0)[1], 200);
  // The value now depends on the row alone: 5 + 100 * y gives 5, 105 and 205 at the same x.
  ASSERT_EQ(ImageRamp_8u_AC4R(img.data(), img.step, sz(2001, 3), 5.0f, 100.0f, impAxsVertical), impStsNoErr);
  EXPECT_EQ(img.at(7, 0)[2], 5);
  EXPECT_EQ(img.at(7, 1)[2], 105);
  EXPECT_EQ(img.at(7, 2)[2], 205);
}

TEST(QualityIndex, MatchesFormula) {
  Oracle o("quality");
  std::mt19937 rng(42);
  struct Pending {
    int id, channels;
    std::vector<float> got;
  };
  std::vector<Pending> pend;
  for (ImpSize s : {sz(2, 1), sz(9, 7), sz(200, 150)})
    for (int kind = 0; kind < 3; ++kind) {
      const int bpp = kind == 0 ? 1 : (kind == 1 ? 3 : 4);
      Img a(s.width, s.height, bpp), b(s.width, s.height, bpp);
      // The largest value is 255 * 3 / 4 + 39 = 191 + 39 = 230, so the sum stays within a byte.
      a.fillRandom(rng);
      // b: a noisy, scaled copy of a, so the index is neither 0 nor 1.
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width * bpp; ++x)
          b.row(y)[x] = static_cast<uint8_t>(std::min(255, a.row(y)[x] * 3 / 4 + static_cast<int>(rng() % 40)));
      // Starts at a value far from the expected results, so a channel the call fails to write
      // shows up in the comparison. The one-channel form is compared on q[0] only.
      float q[3] = {-9, -9, -9};
      ImpStatus st = kind == 0   ? QualityIndex_8u32f_C1R(a.data(), a.step, b.data(), b.step, s, q)
                     : kind == 1 ? QualityIndex_8u32f_C3R(a.data(), a.step, b.data(), b.step, s, q)
                                 : QualityIndex_8u32f_AC4R(a.data(), a.step, b.data(), b.step, s, q);
      ASSERT_EQ(st, impStsNoErr);
      // The AC4 form yields three results for four-byte pixels, so the reference is told to use 3
      // channels there too.
      const int ch = kind == 0 ? 1 : 3;
      const std::string in = "[" + o.input(a, bpp) + "," + o.input(b, bpp) + "]";
      pend.push_back({o.add(Json().s("op", "quality").raw("in", in).i("channels", ch)), ch, {q[0], q[1], q[2]}});
    }
  o.run();
  for (const auto& p : pend) {
    const auto raw = o.out(p.id);
    // This output holds raw float64 values, one per channel, instead of pixels. The size is
    // asserted first because the memcpy below reads that many bytes.
    ASSERT_EQ(raw.size(), sizeof(double) * p.channels);
    for (int c = 0; c < p.channels; ++c) {
      double want;
      std::memcpy(&want, raw.data() + sizeof(double) * c, sizeof want);
      // The tolerance is absolute, 1e-5, for values up to 1 in magnitude and relative above that.
      EXPECT_NEAR(p.got[c], want, 1e-5 * std::max(1.0, std::fabs(want))) << "case " << p.id << " channel " << c;
    }
  }
}

TEST(QualityIndex, IdenticalImagesGiveOne) {
  std::mt19937 rng(43);
  Img a(31, 17, 3);
  a.fillRandom(rng);
  float q[3];
  // One buffer serves as both inputs, so each channel is compared with itself.
  ASSERT_EQ(QualityIndex_8u32f_C3R(a.data(), a.step, a.data(), a.step, sz(31, 17), q), impStsNoErr);
  for (float v : q) EXPECT_NEAR(v, 1.0f, 1e-6);
}
