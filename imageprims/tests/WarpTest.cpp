// Perspective warp against the float64 reference.
#include "TestSupport.h"

using namespace imptest;

namespace {

// Checks the perspective warp over combinations of pixel size, image geometry, matrix and
// interpolation mode. Each case hands its images and parameters to an Oracle as JSON, for which
// the helpers here write rectangles and matrices, and keeps the library's own output beside the id
// it gets back. The Oracle runs once after the loops, and a second pass then looks up each result
// by that id. The identity test needs no Oracle: it compares the output with its source directly.
std::string rectJson(ImpRect r) { return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                                         std::to_string(r.width) + "," + std::to_string(r.height) + "]"; }

std::string matJson(const double m[3][3]) {
  std::string s = "[";
  for (int i = 0; i < 3; ++i) {
    s += i ? ",[" : "[";
    for (int j = 0; j < 3; ++j) {
      char b[40];
      // Seventeen significant digits are enough to restore a double exactly, so both sides work
      // from the same coefficients.
      std::snprintf(b, sizeof b, "%s%.17g", j ? "," : "", m[i][j]);
      s += b;
    }
    s += "]";
  }
  return s + "]";
}

}  // namespace

TEST(Warp, PerspectiveMatchesReference) {
  Oracle o("warp");
  std::mt19937 rng(61);
  const double mats[][3][3] = {
      {{1.1, 0.2, 3.0}, {-0.1, 0.9, 2.0}, {0.001, 0.002, 1.0}},
      {{0.7, -0.3, 12.5}, {0.25, 0.8, -1.5}, {-0.004, 0.003, 1.1}},
      {{1.0, 0.0, 0.5}, {0.0, 1.0, -0.25}, {0.0, 0.0, 1.0}},  // sub-pixel shift
  };
  // In the last geometry the source ROI spans x from -4 to 16 and y from -4 to 46, so only columns
  // 0 to 15 and rows 0 to 22 lie inside the 31x23 image.
  const struct {
    ImpSize src;
    ImpRect srcRoi;
    ImpSize dst;
    ImpRect dstRoi;
  } geos[] = {
      {{31, 23}, {0, 0, 31, 23}, {40, 30}, {0, 0, 40, 30}},
      {{31, 23}, {5, 4, 26, 19}, {40, 30}, {3, 2, 30, 25}},   // ROIs touching the far edges
      {{31, 23}, {-4, -4, 20, 50}, {24, 24}, {0, 0, 24, 24}},  // source ROI clipped by the image
  };
  struct Pending {
    int id;
    std::vector<uint8_t> got;
    int bpp;
  };
  std::vector<Pending> pend;
  for (int bpp : {3, 4})
    for (const auto& g : geos)
      for (const auto& m : mats)
        for (int interp : {impInterNN, impInterLinear, impInterCubic}) {
          Img src(g.src.width, g.src.height, bpp), dst(g.dst.width, g.dst.height, bpp);
          src.fillRandom(rng);
          // The destination starts as noise and is also sent as an input, so pixels the warp
          // leaves alone can be compared too.
          dst.fillRandom(rng);
          const std::string in = "[" + o.input(src, bpp) + "," + o.input(dst, bpp) + "]";
          const ImpStatus st =
              (bpp == 3 ? WarpPerspective_8u_C3R : WarpPerspective_8u_C4R)(src.data(), g.src, src.step, g.srcRoi,
                                                                          dst.data(), dst.step, g.dstRoi, m, interp);
          ASSERT_EQ(st, impStsNoErr);
          EXPECT_TRUE(dst.guardsIntact());
          pend.push_back({o.add(Json().s("op", "warp").raw("in", in).raw("srcRoi", rectJson(g.srcRoi))
                                    .raw("dstRoi", rectJson(g.dstRoi)).raw("coeffs", matJson(m)).i("interp", interp)),
                          dst.compact(), bpp});
        }
  o.run();
  for (const auto& p : pend) {
    // Pixels a hair from the ROI's edge may land either side of it.
    const auto margin = o.out(p.id, ".margin");
    std::vector<uint8_t> skip;
    // The margin holds one value per pixel while the images hold bpp bytes per pixel, so each
    // value is repeated: 1,0 becomes 1,1,1,0,0,0 for three channels.
    for (uint8_t v : margin) skip.insert(skip.end(), p.bpp, v);
    EXPECT_TRUE(near(p.got, o.out(p.id), 1, &skip)) << "case " << p.id;
  }
}

TEST(Warp, IdentityCopiesTheRoi) {
  std::mt19937 rng(62);
  Img src(17, 9, 4), dst(17, 9, 4);
  src.fillRandom(rng);
  const double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int interp : {impInterNN, impInterLinear, impInterCubic}) {
    ASSERT_EQ(WarpPerspective_8u_C4R(src.data(), sz(17, 9), src.step, rc(0, 0, 17, 9), dst.data(), dst.step,
                                     rc(0, 0, 17, 9), id, interp),
              impStsNoErr);
    EXPECT_EQ(src.compact(), dst.compact());
  }
}
