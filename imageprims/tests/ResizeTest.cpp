// Resizing against the float64 reference (every interpolation), and against
// OpenCV's bilinear and area resize where the geometry is the same.
#include "TestSupport.h"

#include <cmath>

using namespace imptest;

namespace {

using SqrFn = ImpStatus (*)(const uint8_t*, ImpSize, int, ImpRect, uint8_t*, int, ImpRect, double, double, double,
                            double, int, uint8_t*);

// Resizes images over fixed geometries and checks the destination bytes. The two reference tests
// share one path: fill a source, call the primitive, queue the same parameters with the oracle,
// and after a single run compare by case id within one level. Where the geometry allows it, the
// square-pixel test also compares with a second, OpenCV output of the same case. The last two
// tests need no oracle: they check a plain copy at factor one and the clamping at extreme factors.
struct Kind {
  const char* name;
  SqrFn fn;
  int bpp, channels;
};
const Kind kKinds[] = {{"C3", ResizeSqrPixel_8u_C3R, 3, 3},
                       {"C4", ResizeSqrPixel_8u_C4R, 4, 4},
                       {"AC4", ResizeSqrPixel_8u_AC4R, 4, 3}};

// The shift is added after scaling: with a source ROI at x = 25 and fx = 2.0, sx = -50.0 brings
// the ROI's left edge to destination 0. The reduces flag is set by hand, true where both factors
// are below one, and decides whether the area mode runs.
struct Geo {
  ImpSize src;
  ImpRect srcRoi;
  ImpSize dst;
  ImpRect dstRoi;
  double fx, fy, sx, sy;
  bool reduces;
};

std::string rectJson(ImpRect r) { return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                                         std::to_string(r.width) + "," + std::to_string(r.height) + "]"; }

// Smooth content (random corners, bilinear in between) plus noise, so
// that both the reference and OpenCV's fixed point stay well conditioned.
void fillSmooth(Img& img, std::mt19937& rng) {
  // The noise goes in first because the loop below reads it back from each byte.
  img.fillRandom(rng);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      for (int c = 0; c < img.bpp; ++c) {
        // The max avoids dividing by zero on an image one pixel wide or high. The sum wraps: the
        // bottom right corner of channel 0 has 255 + 97 = 352, which becomes 96.
        const int base = (x * 255 / std::max(1, img.w - 1) + y * 97 / std::max(1, img.h - 1) + 60 * c) % 256;
        img.at(x, y)[c] = static_cast<uint8_t>((base * 3 + img.at(x, y)[c]) / 4);
      }
}

}  // namespace

TEST(Resize, SqrPixelMatchesReference) {
  Oracle o("resize");
  std::mt19937 rng(51);
  const Geo geos[] = {
      // whole image, enlarge x, reduce y
      {{37, 23}, {0, 0, 37, 23}, {63, 14}, {0, 0, 63, 14}, 1.7, 0.6, 0, 0, false},
      // ROI against the right and bottom edges, aligned for OpenCV
      {{40, 30}, {25, 18, 15, 12}, {40, 30}, {0, 0, 30, 24}, 2.0, 2.0, -50.0, -36.0, false},
      {{40, 30}, {9, 3, 30, 27}, {20, 20}, {0, 0, 15, 14}, 0.5, 0.5, -4.5, -1.5, true},
      // destination ROI inside a larger destination, shifted
      {{16, 12}, {0, 0, 16, 12}, {50, 40}, {5, 7, 30, 20}, 1.5, 1.25, 6.0, 9.0, false},
      // source ROI partly outside the image: clipped
      {{20, 15}, {-3, -2, 14, 30}, {40, 40}, {0, 0, 40, 40}, 1.3, 0.9, 2.0, 1.0, false},
      // shift leaves part of the destination ROI unwritten
      {{12, 10}, {0, 0, 12, 10}, {30, 30}, {0, 0, 30, 30}, 0.8, 0.7, 9.5, 3.25, true},
      // odd reduction for the area mode
      {{45, 33}, {0, 0, 45, 33}, {17, 13}, {0, 0, 17, 13}, 0.37, 0.4, 0, 0, true},
  };
  const int interps[] = {impInterNN, impInterLinear, impInterCubic, impInterCubic2pBSpline,
                         impInterCubic2pCatmullRom, impInterCubic2pB05C03, impInterSuper, impInterLanczos};
  struct Pending {
    int id;
    std::vector<uint8_t> got;
    std::string what;
    bool cv;
    ImpRect cvRegion;  // width/height: the part whose centres map inside the ROI
    int bpp, dstW, cvW;
  };
  std::vector<Pending> pend;
  int casesWritten = 0;
  for (const auto& k : kKinds)
    for (const auto& g : geos)
      for (int interp : interps) {
        if (interp == impInterSuper && !g.reduces) continue;
        Img src(g.src.width, g.src.height, k.bpp);
        fillSmooth(src, rng);
        Img dst(g.dst.width, g.dst.height, k.bpp);
        dst.fillRandom(rng);
        // dst is handed over while it still holds its random fill, so this has to come before the
        // resize: pixels the primitive leaves alone are then compared against the same starting
        // bytes.
        const std::string in = "[" + o.input(src, k.bpp) + "," + o.input(dst, k.bpp) + "]";
        int bufSize = 0;
        ASSERT_EQ(ResizeGetBufSize(g.srcRoi, g.dstRoi, k.channels == 3 && k.bpp == 3 ? 3 : 4, interp, &bufSize),
                  impStsNoErr);
        ASSERT_GT(bufSize, 0);
        std::vector<uint8_t> buf(bufSize);
        const ImpStatus st = k.fn(src.data(), g.src, src.step, g.srcRoi, dst.data(), dst.step, g.dstRoi, g.fx, g.fy,
                                  g.sx, g.sy, interp, buf.data());
        // impStsWrongIntersectROI is accepted too and its case is still compared; the count
        // checked after the loop makes sure that not every case ended that way.
        ASSERT_TRUE(st == impStsNoErr || st == impStsWrongIntersectROI) << st;
        casesWritten += st == impStsNoErr;
        EXPECT_TRUE(dst.guardsIntact());
        const std::string what = std::string(k.name) + " interp " + std::to_string(interp) + " geo " +
                                 std::to_string(&g - geos);
        const int id = o.add(Json().s("op", "resize_sqr").raw("in", in).raw("srcRoi", rectJson(g.srcRoi))
                                 .raw("dstRoi", rectJson(g.dstRoi)).d("fx", g.fx).d("fy", g.fy).d("sx", g.sx)
                                 .d("sy", g.sy).i("interp", interp).i("channels", k.channels));
        // OpenCV's output starts at the destination origin, so it is comparable only where the
        // shift cancels the scaled ROI corner, as -50.0 does 25 * 2.0. A ROI that starts left of
        // or above the image is left out.
        const bool cv = (interp == impInterLinear || interp == impInterSuper) && g.sx == -g.srcRoi.x * g.fx &&
                        g.sy == -g.srcRoi.y * g.fy && g.srcRoi.x >= 0 && g.srcRoi.y >= 0;
        // For 37 x 23 at 1.7 and 0.6 the products are 62.9 and 13.8, so 62 x 13 pixels are
        // compared although OpenCV's rows are 63 wide. The 1e-9 keeps a product that rounding left
        // just under a whole number from losing a pixel.
        const ImpRect inside{0, 0, static_cast<int>(std::floor(g.srcRoi.width * g.fx + 1e-9)),
                             static_cast<int>(std::floor(g.srcRoi.height * g.fy + 1e-9))};
        // OpenCV sizes its output round-half-even(ROI size x factor).
        const int cvW = static_cast<int>(std::nearbyint(g.srcRoi.width * g.fx));
        pend.push_back({id, dst.compact(), what, cv, inside, k.bpp, g.dst.width, cvW});
      }
  EXPECT_GT(casesWritten, 0);
  o.run();
  int cvCompared = 0;
  for (const auto& p : pend) {
    EXPECT_TRUE(near(p.got, o.out(p.id), 1)) << p.what;
    if (!p.cv) continue;
    const auto cv = o.out(p.id, ".cv");
    ASSERT_FALSE(cv.empty()) << p.what;
    // OpenCV's output is the ROI's resize at the destination origin, all channels.
    const int dw = p.cvRegion.width, dh = p.cvRegion.height;
    const int cvW = p.cvW;
    // The row count follows from the byte count: 2646 bytes at 63 pixels of 3 bytes are 14 rows.
    const int cvH = static_cast<int>(cv.size() / (static_cast<size_t>(cvW) * p.bpp));
    std::vector<uint8_t> ours, theirs;
    const int W = p.dstW;
    // The two buffers differ in row length, W against cvW, so each is indexed with its own. The
    // text in what begins with the kind's name, so an 'A' means AC4, whose fourth byte is skipped.
    for (int y = 0; y < std::min(dh, cvH); ++y)
      for (int x = 0; x < std::min(dw, cvW); ++x)
        for (int c = 0; c < (p.what[0] == 'A' ? 3 : p.bpp); ++c) {
          ours.push_back(p.got[(static_cast<size_t>(y) * W + x) * p.bpp + c]);
          theirs.push_back(cv[(static_cast<size_t>(y) * cvW + x) * p.bpp + c]);
        }
    EXPECT_TRUE(near(ours, theirs, 1)) << p.what << " vs OpenCV";
    ++cvCompared;
  }
  EXPECT_GT(cvCompared, 0);
}

TEST(Resize, Yuv422MatchesReference) {
  Oracle o("resize422");
  std::mt19937 rng(52);
  struct G {
    ImpSize src;
    ImpRect roi;
    ImpSize dst;
    double fx, fy;
  } geos[] = {
      {{32, 10}, {0, 0, 32, 10}, {48, 15}, 1.5, 1.5},
      {{32, 10}, {0, 0, 32, 10}, {17, 7}, 0.53, 0.7},   // odd destination width
      {{40, 20}, {10, 4, 20, 12}, {40, 24}, 2.0, 2.0},  // ROI inside
      {{40, 20}, {29, 13, 11, 7}, {9, 9}, 0.75, 1.2},   // odd ROI at the edges
  };
  struct Pending {
    int id;
    std::vector<uint8_t> got;
  };
  std::vector<Pending> pend;
  for (const auto& g : geos)
    for (int interp : {impInterNN, impInterLinear}) {
      Img src(g.src.width, g.src.height, 2);
      fillSmooth(src, rng);
      // For a width of 17 the image holds 16 pixels, whole pairs only, while the call still gets
      // 17; the guards catch a write of the odd pixel.
      Img dst(g.dst.width / 2 * 2, g.dst.height, 2);
      const ImpStatus st = ResizeYUV422_8u_C2R(src.data(), g.src, src.step, g.roi, dst.data(), dst.step, g.dst, g.fx,
                                               g.fy, interp);
      EXPECT_EQ(st, (g.dst.width & 1) ? impStsDoubleSize : impStsNoErr);
      EXPECT_TRUE(dst.guardsIntact());
      pend.push_back({o.add(Json().s("op", "resize_yuv").raw("in", "[" + o.input(src, 2) + "]")
                                .raw("srcRoi", rectJson(g.roi)).i("dw", g.dst.width).i("dh", g.dst.height)
                                .d("fx", g.fx).d("fy", g.fy).i("interp", interp)),
                      dst.compact()});
    }
  o.run();
  for (const auto& p : pend) EXPECT_TRUE(near(p.got, o.out(p.id), 1)) << "case " << p.id;
}

TEST(Resize, IdentityIsACopy) {
  std::mt19937 rng(53);
  Img src(19, 11, 4), dst(19, 11, 4);
  src.fillRandom(rng);
  std::vector<uint8_t> buf(4096);
  // With factor one and no shift each sample falls on a source pixel, where these kernels give
  // that pixel the whole weight. A B-spline cubic would blur even here.
  for (int interp : {impInterNN, impInterLinear, impInterCubic, impInterLanczos}) {
    ASSERT_EQ(ResizeSqrPixel_8u_C4R(src.data(), sz(19, 11), src.step, rc(0, 0, 19, 11), dst.data(), dst.step,
                                    rc(0, 0, 19, 11), 1.0, 1.0, 0.0, 0.0, interp, buf.data()),
              impStsNoErr);
    EXPECT_EQ(src.compact(), dst.compact()) << interp;
  }
}

// Extreme factors map far outside the source ROI; the edge pixel repeats.
TEST(Resize, ExtremeFactorsStayInsideTheSource) {
  // Two rows of four pixels with luma in the even bytes: the first luma is 10 and the last, at
  // offset 14, is 150.
  uint8_t src[2 * 4 * 2] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
  std::vector<uint8_t> dst(8 * 2 * 2, 0);
  // Dividing by 1e-300 gives positions far beyond the range of int, so they must be clamped to the
  // ROI before they become an index.
  ASSERT_EQ(ResizeYUV422_8u_C2R(src, sz(4, 2), 8, rc(0, 0, 4, 2), dst.data(), 16, sz(8, 2), 1e-300, 1e-300,
                                impInterLinear),
            impStsNoErr);
  EXPECT_EQ(dst[0], 150);  // everything samples the last luma of the ROI
  ASSERT_EQ(ResizeYUV422_8u_C2R(src, sz(4, 2), 8, rc(0, 0, 4, 2), dst.data(), 16, sz(8, 2), 1e300, 1e300,
                                impInterNN),
            impStsNoErr);
  EXPECT_EQ(dst[0], 10);
  int size = 0;
  // The widest ROI an int can describe, reduced to one pixel: the size must still come back as a
  // positive int.
  EXPECT_EQ(ResizeGetBufSize(rc(0, 0, 0x7fffffff, 1), rc(0, 0, 1, 1), 4, impInterSuper, &size), impStsNoErr);
  EXPECT_GT(size, 0);
}
