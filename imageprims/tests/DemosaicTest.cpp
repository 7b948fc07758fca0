// Bayer demosaicing against the float64 reference (all grids, ROIs, both
// sample sizes) and OpenCV's bilinear demosaic away from the image border,
// where OpenCV fills its own way.
#include "TestSupport.h"

#include <cstring>

using namespace imptest;

TEST(Demosaic, MatchesReferenceAndOpenCv) {
  Oracle o("cfa");
  std::mt19937 rng(71);
  const struct {
    ImpSize size;
    ImpRect roi;
  } geos[] = {
      {{16, 12}, {0, 0, 16, 12}},
      {{17, 13}, {0, 0, 17, 13}},  // odd sizes
      {{20, 14}, {3, 5, 17, 9}},   // ROI at odd origin, touching the far edges
      {{2, 2}, {0, 0, 2, 2}},
  };
  // The reference runs once, after the last case is queued, so each result waits here under the id
  // that fetches its expected bytes. The ROI and image size are kept to work out later which
  // pixels lie on the image border.
  struct Pending {
    int id;
    std::vector<uint8_t> got;
    bool u16;
    ImpRect roi;
    ImpSize size;
  };
  std::vector<Pending> pend;
  for (bool u16 : {false, true})
    for (const auto& g : geos)
      for (int grid = 0; grid < 4; ++grid) {
        const int sb = u16 ? 2 : 1;
        Img src(g.size.width, g.size.height, sb, 2 * sb);  // even padding keeps 16-bit rows aligned
        src.fillRandom(rng);
        Img dst(g.roi.width, g.roi.height, 3 * sb, 2 * sb);
        ImpStatus st;
        if (u16)
          st = CFAToRGB_16u_C1C3R(reinterpret_cast<const uint16_t*>(src.data()), g.roi, g.size, src.step,
                                  reinterpret_cast<uint16_t*>(dst.data()), dst.step, grid, 0);
        else
          st = CFAToRGB_8u_C1C3R(src.data(), g.roi, g.size, src.step, dst.data(), dst.step, grid, 0);
        ASSERT_EQ(st, impStsNoErr);
        EXPECT_TRUE(dst.guardsIntact());
        // The reference receives the whole image plus the ROI, as the primitive does, so pixels at
        // the ROI edge can be computed from neighbours outside it.
        const std::string in = "[" + o.input(src.compact(), g.size.width, g.size.height, 1, u16) + "]";
        const int id = o.add(Json().s("op", "demosaic").raw("in", in).i("grid", grid)
                                 .raw("srcRoi", "[" + std::to_string(g.roi.x) + "," + std::to_string(g.roi.y) + "," +
                                                    std::to_string(g.roi.width) + "," + std::to_string(g.roi.height) + "]"));
        pend.push_back({id, dst.compact(), u16, g.roi, g.size});
      }
  o.run();
  int cvCompared = 0;
  for (const auto& p : pend) {
    // Tolerance 0: both sample sizes must match the reference byte for byte.
    EXPECT_TRUE(near(p.got, o.out(p.id), 0)) << "case " << p.id;
    const auto cv = o.out(p.id, ".cv");
    if (p.u16 || cv.empty()) continue;
    std::vector<uint8_t> skip(p.got.size(), 0);
    for (int y = 0; y < p.roi.height; ++y)
      for (int x = 0; x < p.roi.width; ++x) {
        // The border test needs image coordinates, not ROI ones. With ROI 3,5,17,9 in the 20x14
        // image, x = 16 gives ax = 19, the last column, which is skipped, while x = 0 gives ax =
        // 3, which is compared.
        const int ax = p.roi.x + x, ay = p.roi.y + y;
        const bool border = ax == 0 || ay == 0 || ax == p.size.width - 1 || ay == p.size.height - 1;
        if (border) std::memset(&skip[(static_cast<size_t>(y) * p.roi.width + x) * 3], 1, 3);
      }
    EXPECT_TRUE(near(p.got, cv, 1, &skip)) << "case " << p.id << " vs OpenCV";
    ++cvCompared;
  }
  // Fails if no case had an OpenCV result, since the loop above skips those silently.
  EXPECT_GT(cvCompared, 0);
}
