// Images large enough to be split over threads give the same result as the
// same primitive run line by line (too small to be split), and match the
// reference where the lines depend on each other.
#include "TestSupport.h"

#include <cstring>
#include <functional>

using namespace imptest;

namespace {

// Both are even because the 4:2:2 formats share chroma between two pixels and the 4:2:0 planes
// below are W / 2 by H / 2.
constexpr int W = 640, H = 240;  // well above the size that turns threads on

using RowFn = std::function<ImpStatus(const uint8_t*, int, uint8_t*, int, ImpSize)>;

// Runs fn once on the whole image and once per row with a height of 1, then compares the pixels.
// sb and db are the bytes per pixel of source and destination. It fits only primitives whose
// output row depends on the same source row alone. A failed ASSERT leaves this helper but not the
// test, so the remaining primitives are still tried.
void sameAsLineByLine(const char* name, RowFn fn, int sb, int db) {
  std::mt19937 rng(91);
  Img src(W, H, sb), whole(W, H, db), lines(W, H, db);
  src.fillRandom(rng);
  ASSERT_EQ(fn(src.data(), src.step, whole.data(), whole.step, sz(W, H)), impStsNoErr) << name;
  for (int y = 0; y < H; ++y) ASSERT_EQ(fn(src.row(y), src.step, lines.row(y), lines.step, sz(W, 1)), impStsNoErr);
  EXPECT_EQ(whole.compact(), lines.compact()) << name;
  EXPECT_TRUE(whole.guardsIntact()) << name;
}

}  // namespace

TEST(Threaded, RowWisePrimitivesMatchLineByLine) {
  // Static storage lets the lambdas below use these arrays without a capture; the lambdas supply
  // the extra arguments that RowFn has no place for.
  static const int o3[3] = {2, 0, 1}, o4[4] = {2, 1, 0, 3};
  sameAsLineByLine("BGRToCbYCr422_8u_AC4C2R", BGRToCbYCr422_8u_AC4C2R, 4, 2);
  sameAsLineByLine("BGRToYCbCr422_8u_C3C2R", BGRToYCbCr422_8u_C3C2R, 3, 2);
  sameAsLineByLine("CbYCr422ToBGR_709HDTV_8u_C2C3R", CbYCr422ToBGR_709HDTV_8u_C2C3R, 2, 3);
  sameAsLineByLine("YCbCr422ToBGR_8u_C2C4R",
                   [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return YCbCr422ToBGR_8u_C2C4R(s, ss, d, ds, r, 9); },
                   2, 4);
  sameAsLineByLine("SwapChannels_8u_C3C4R",
                   [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return SwapChannels_8u_C3C4R(s, ss, d, ds, r, o4, 255); },
                   3, 4);
  sameAsLineByLine("SwapChannels_8u_C3R",
                   [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return SwapChannels_8u_C3R(s, ss, d, ds, r, o3); },
                   3, 3);
  sameAsLineByLine("GammaFwd_8u_C3R", GammaFwd_8u_C3R, 3, 3);
  sameAsLineByLine("GammaInv_8u_AC4R", GammaInv_8u_AC4R, 4, 4);
  sameAsLineByLine("CopyManaged_8u_C1R",
                   [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return CopyManaged_8u_C1R(s, ss, d, ds, r, 1); },
                   1, 1);
}

TEST(Threaded, MirrorAndPlanarMatchTheirDefinition) {
  std::mt19937 rng(92);
  Img img(W, H, 4), flipped(W, H, 4);
  img.fillRandom(rng);
  const auto before = img.compact();
  for (int axis : {0, 1, 2}) {
    ASSERT_EQ(Mirror_8u_C4R(img.data(), img.step, flipped.data(), flipped.step, sz(W, H), axis), impStsNoErr);
    // The steps 37 and 41 sample the image instead of checking each pixel, and being odd they
    // reach both even and odd rows and columns.
    for (int y = 0; y < H; y += 37)
      for (int x = 0; x < W; x += 41) {
        // Axis 0 swaps top and bottom, axis 1 left and right, and axis 2 both. For axis 1, x = 41
        // must come from column 640 - 1 - 41 = 598 of the same row.
        const int sx = axis == 0 ? x : W - 1 - x, sy = axis == 1 ? y : H - 1 - y;
        ASSERT_EQ(std::memcmp(flipped.at(x, y), img.at(sx, sy), 4), 0) << axis;
      }
    // Each axis starts from a fresh copy of the source, as the in-place call overwrites it. The
    // result is compared in full with the out-of-place one, which also covers the pixels the
    // sampling skipped.
    Img inPlace(W, H, 4);
    inPlace.setCompact(before);
    ASSERT_EQ(Mirror_8u_C4IR(inPlace.data(), inPlace.step, sz(W, H), axis), impStsNoErr);
    EXPECT_EQ(inPlace.compact(), flipped.compact()) << axis;
  }
  // 4:2:2 -> 4:2:0 -> 4:2:2 keeps luma and gives each line pair its mean chroma.
  Img packed(W, H, 2), back(W, H, 2);
  packed.fillRandom(rng);
  std::vector<uint8_t> Y(W * H), Cr(W / 2 * H / 2), Cb(W / 2 * H / 2);
  // Both conversions take the planes in the order Y, Cr, Cb, so the two arrays must agree or the
  // chroma would come back swapped.
  uint8_t* planes[3] = {Y.data(), Cr.data(), Cb.data()};
  int steps[3] = {W, W / 2, W / 2};
  ASSERT_EQ(CbYCr422ToYCrCb420_8u_C2P3R(packed.data(), packed.step, planes, steps, sz(W, H)), impStsNoErr);
  const uint8_t* cplanes[3] = {Y.data(), Cr.data(), Cb.data()};
  ASSERT_EQ(YCrCb420ToCbYCr422_8u_P3C2R(cplanes, steps, back.data(), back.step, sz(W, H)), impStsNoErr);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; x += 2) {
      const uint8_t* p = packed.at(x, y);
      const uint8_t* q = back.at(x, y);
      // y ^ 1 is the other row of the pair: 4 gives 5 and 5 gives 4. Both rows of a pair must
      // therefore come back with the same chroma.
      const uint8_t* p2 = packed.at(x, y ^ 1);
      ASSERT_EQ(q[1], p[1]);
      ASSERT_EQ(q[3], p[3]);
      // The mean rounds halves up: 10 and 13 give (10 + 13 + 1) / 2 = 12.
      ASSERT_EQ(q[0], (p[0] + p2[0] + 1) / 2);
      ASSERT_EQ(q[2], (p[2] + p2[2] + 1) / 2);
    }
}

TEST(Threaded, ResampleWarpDemosaicQualityMatchReference) {
  Oracle o("threaded");
  std::mt19937 rng(93);
  struct Pending {
    int id;
    std::vector<uint8_t> got;
    int tol;
  };
  // Results are copied here because the reference runs once, after all cases are added, when the
  // images of the inner blocks are gone. tol is the largest difference allowed per byte.
  std::vector<Pending> pend;
  Img src(320, 240, 4);
  src.fillRandom(rng);
  // The source is written once and its description is reused by the resize, warp and quality
  // cases.
  const std::string in = o.input(src, 4);
  {
    Img dst(480, 300, 4);
    std::vector<uint8_t> buf(1 << 16);
    // The factors match the regions: 320 * 1.5 = 480 and 240 * 1.25 = 300. The JSON below repeats
    // regions and factors by hand, so change both together.
    ASSERT_EQ(ResizeSqrPixel_8u_C4R(src.data(), sz(320, 240), src.step, rc(0, 0, 320, 240), dst.data(), dst.step,
                                    rc(0, 0, 480, 300), 1.5, 1.25, 0, 0, impInterLinear, buf.data()),
              impStsNoErr);
    pend.push_back({o.add(Json().s("op", "resize_sqr").raw("in", "[" + in + "," + o.input(dst, 4) + "]")
                              .raw("srcRoi", "[0,0,320,240]").raw("dstRoi", "[0,0,480,300]").d("fx", 1.5)
                              .d("fy", 1.25).d("sx", 0).d("sy", 0).i("interp", impInterLinear).i("channels", 4)),
                    dst.compact(), 1});
  }
  {
    Img dst(320, 240, 4);
    // The nonzero last row makes the divisor vary from pixel to pixel, so this is a true
    // perspective warp and not an affine one. The coeffs text below must hold the same numbers.
    const double m[3][3] = {{0.9, 0.1, 5}, {-0.05, 1.05, 3}, {0.0002, 0.0001, 1}};
    ASSERT_EQ(WarpPerspective_8u_C4R(src.data(), sz(320, 240), src.step, rc(0, 0, 320, 240), dst.data(), dst.step,
                                     rc(0, 0, 320, 240), m, impInterLinear),
              impStsNoErr);
    pend.push_back({o.add(Json().s("op", "warp").raw("in", "[" + in + "," + o.input(dst, 4) + "]")
                              .raw("srcRoi", "[0,0,320,240]").raw("dstRoi", "[0,0,320,240]")
                              .raw("coeffs", "[[0.9,0.1,5],[-0.05,1.05,3],[0.0002,0.0001,1]]").i("interp", 2)),
                    dst.compact(), 1});
  }
  {
    Img raw(320, 240, 1), rgb(320, 240, 3);
    raw.fillRandom(rng);
    ASSERT_EQ(CFAToRGB_8u_C1C3R(raw.data(), rc(0, 0, 320, 240), sz(320, 240), raw.step, rgb.data(), rgb.step,
                                impBayerGRBG, 0),
              impStsNoErr);
    // Tolerance 0 asks for the same bytes as the reference, while resize and warp may differ by 1.
    pend.push_back({o.add(Json().s("op", "demosaic").raw("in", "[" + o.input(raw, 1) + "]").i("grid", 3)
                              .raw("srcRoi", "[0,0,320,240]")),
                    rgb.compact(), 0});
  }
  Img other(320, 240, 4);
  // Makes an image related to src but not equal to it. The sum cannot wrap: the largest value is
  // 255 / 2 + 63 = 127 + 63 = 190.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320 * 4; ++x) other.row(y)[x] = static_cast<uint8_t>(src.row(y)[x] / 2 + rng() % 64);
  float q[3];
  ASSERT_EQ(QualityIndex_8u32f_AC4R(src.data(), src.step, other.data(), other.step, sz(320, 240), q), impStsNoErr);
  const int qid = o.add(Json().s("op", "quality").raw("in", "[" + in + "," + o.input(other, 4) + "]").i("channels", 3));
  // The outputs exist only after this call, so comparisons must follow it. If it fails, a missing
  // output reads as empty and the size checks below report it.
  o.run();
  for (const auto& p : pend) EXPECT_TRUE(near(p.got, o.out(p.id), p.tol)) << "case " << p.id;
  const auto raw = o.out(qid);
  // The reference gives this result as three raw doubles, not pixels. Checking the size first
  // keeps the copies below inside the buffer.
  ASSERT_EQ(raw.size(), 3 * sizeof(double));
  for (int c = 0; c < 3; ++c) {
    double want;
    std::memcpy(&want, raw.data() + c * sizeof(double), sizeof want);
    EXPECT_NEAR(q[c], want, 1e-5);
  }
}
