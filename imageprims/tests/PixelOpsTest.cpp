// Channel swaps, mirrors, gamma tables and the managed copy: exact against
// the reference (and OpenCV's flip), including in-place forms, ROIs inside
// larger images and odd sizes.
#include "TestSupport.h"

#include <cstring>

using namespace imptest;

namespace {

// Widths are odd so that loops working on blocks of pixels have a remainder: 33 leaves one pixel
// after blocks of 8, 16 or 32, and 1x1 has no full block at all.
const ImpSize kSizes[] = {{1, 1}, {3, 2}, {7, 5}, {33, 4}};

// A result taken right after its call, waiting for the reference. The label in what names the case
// when a comparison fails.
struct Pending {
  int id;
  std::vector<uint8_t> got;
  std::string what;
};

// Runs the reference for everything queued in o, then demands exact equality, so a test must add
// all its cases before calling this. Set withCv only for operations whose reference also produces
// a .cv output, because a missing one is not skipped here.
void check(Oracle& o, const std::vector<Pending>& pend, bool withCv = false) {
  o.run();
  for (const auto& p : pend) {
    EXPECT_TRUE(near(p.got, o.out(p.id), 0)) << p.what;
    if (withCv) {
      EXPECT_TRUE(near(p.got, o.out(p.id, ".cv"), 0)) << p.what << " vs OpenCV";
    }
  }
}

}  // namespace

TEST(PixelOps, SwapChannels) {
  Oracle o("swap");
  std::mt19937 rng(31);
  std::vector<Pending> pend;
  for (ImpSize s : kSizes) {
    // An order need not be a permutation: 0, 0, 1 uses source channel 0 twice and drops channel 2.
    const std::vector<int> orders3[] = {{2, 1, 0}, {0, 0, 1}, {1, 2, 0}};
    for (const auto& ord : orders3) {
      struct {
        const char* kind;
        int sb, db;
      } kinds[] = {{"C3", 3, 3}, {"AC4", 4, 4}, {"C4C3", 4, 3}};
      for (const auto& k : kinds) {
        Img src(s.width, s.height, k.sb), dst(s.width, s.height, k.db);
        src.fillRandom(rng);
        // The destination starts random and is recorded as a second input, because some forms
        // leave a channel untouched and the reference has to know what was there before.
        dst.fillRandom(rng);
        const std::string in = "[" + o.input(src, k.sb) + "," + o.input(dst, k.db) + "]";
        ImpStatus st;
        if (k.sb == 3)
          st = SwapChannels_8u_C3R(src.data(), src.step, dst.data(), dst.step, s, ord.data());
        else if (k.db == 4)
          st = SwapChannels_8u_AC4R(src.data(), src.step, dst.data(), dst.step, s, ord.data());
        else
          st = SwapChannels_8u_C4C3R(src.data(), src.step, dst.data(), dst.step, s, ord.data());
        EXPECT_EQ(st, impStsNoErr);
        EXPECT_TRUE(dst.guardsIntact());
        pend.push_back({o.add(Json().s("op", "swap").s("kind", k.kind).raw("in", in).ints("order", ord)),
                        dst.compact(), k.kind});
      }
    }
    // C3C4: 3 writes the value, above 3 leaves the channel.
    const std::vector<int> orders4[] = {{2, 1, 0, 3}, {3, 0, 1, 2}, {0, 7, 2, 3}};
    // With 3, 0, 1, 2 the first destination channel becomes 0xEE and the others take source
    // channels 0, 1 and 2. With 0, 7, 2, 3 the second channel keeps its random byte and the last
    // becomes 0xEE.
    for (const auto& ord : orders4) {
      Img src(s.width, s.height, 3), dst(s.width, s.height, 4);
      src.fillRandom(rng);
      dst.fillRandom(rng);
      const std::string in = "[" + o.input(src, 3) + "," + o.input(dst, 4) + "]";
      EXPECT_EQ(SwapChannels_8u_C3C4R(src.data(), src.step, dst.data(), dst.step, s, ord.data(), 0xEE), impStsNoErr);
      pend.push_back({o.add(Json().s("op", "swap").s("kind", "C3C4").raw("in", in).ints("order", ord).i("fill", 0xEE)),
                      dst.compact(), "C3C4"});
    }
  }
  // In place (same buffer as source and destination).
  Img img(9, 3, 3);
  img.fillRandom(rng);
  // A cyclic order shows whether a pixel is read completely before it is written. Pixel a, b, c
  // must become c, a, b; storing channel by channel straight into the same buffer would give c, c,
  // c.
  const int ord[3] = {2, 0, 1};
  // Source and destination are the same bytes, so the image is passed twice, and before the call
  // changes it.
  const std::string in = "[" + o.input(img, 3) + "," + o.input(img, 3) + "]";
  EXPECT_EQ(SwapChannels_8u_C3R(img.data(), img.step, img.data(), img.step, sz(9, 3), ord), impStsNoErr);
  pend.push_back({o.add(Json().s("op", "swap").s("kind", "C3").raw("in", in).ints("order", {2, 0, 1})), img.compact(),
                  "C3 in place"});
  check(o, pend);
}

TEST(PixelOps, Mirror) {
  Oracle o("mirror");
  std::mt19937 rng(32);
  std::vector<Pending> pend;
  for (ImpSize s : kSizes)
    for (int bpp : {3, 4})
      for (int axis : {0, 1, 2})
        for (bool inPlace : {false, true}) {
          Img src(s.width, s.height, bpp);
          src.fillRandom(rng);
          // Recorded before the call, since the in-place form replaces src with the result.
          const std::string in = "[" + o.input(src, bpp) + "]";
          Img dst(s.width, s.height, bpp);
          ImpStatus st;
          if (inPlace) {
            st = bpp == 3 ? Mirror_8u_C3IR(src.data(), src.step, s, axis) : Mirror_8u_C4IR(src.data(), src.step, s, axis);
          } else {
            st = bpp == 3 ? Mirror_8u_C3R(src.data(), src.step, dst.data(), dst.step, s, axis)
                          : Mirror_8u_C4R(src.data(), src.step, dst.data(), dst.step, s, axis);
          }
          EXPECT_EQ(st, impStsNoErr);
          // The in-place form leaves its result in src and does not touch dst, so the checks below
          // must look at the buffer that was written.
          Img& res = inPlace ? src : dst;
          EXPECT_TRUE(res.guardsIntact());
          pend.push_back({o.add(Json().s("op", "mirror").raw("in", in).i("axis", axis)), res.compact(),
                          "bpp " + std::to_string(bpp) + " axis " + std::to_string(axis) + (inPlace ? " I" : "")});
        }
  check(o, pend, true);
}

TEST(PixelOps, GammaTables) {
  Oracle o("gamma");
  std::vector<Pending> pend;
  // Every input value appears, so the whole table is checked.
  for (int bpp : {3, 4})
    for (bool fwd : {true, false})
      for (bool inPlace : {false, true}) {
        Img src(256, 2, bpp);
        // Row 0 rises and row 1 holds the same pixels in reverse. The offset of 17 per channel
        // wraps modulo 256, for example x = 250 in channel 1 gives 267 - 256 = 11, so each channel
        // still covers all 256 values but differs from its neighbours at the same pixel.
        for (int x = 0; x < 256; ++x)
          for (int c = 0; c < bpp; ++c) src.at(x, 0)[c] = src.at(255 - x, 1)[c] = static_cast<uint8_t>(x + 17 * c);
        const std::string in = "[" + o.input(src, bpp) + "]";
        // The reference is given the source only, so its expected alpha is the source's. A form
        // that skips alpha can match that only if dst already holds the same bytes.
        Img dst(256, 2, bpp);
        std::memcpy(dst.data(), src.data(), static_cast<size_t>(src.step) * 2);  // alpha must survive
        ImpStatus st;
        const ImpSize s = sz(256, 2);
        if (bpp == 3)
          st = inPlace ? (fwd ? GammaFwd_8u_C3IR : GammaInv_8u_C3IR)(src.data(), src.step, s)
                       : (fwd ? GammaFwd_8u_C3R : GammaInv_8u_C3R)(src.data(), src.step, dst.data(), dst.step, s);
        else
          st = inPlace ? (fwd ? GammaFwd_8u_AC4IR : GammaInv_8u_AC4IR)(src.data(), src.step, s)
                       : (fwd ? GammaFwd_8u_AC4R : GammaInv_8u_AC4R)(src.data(), src.step, dst.data(), dst.step, s);
        EXPECT_EQ(st, impStsNoErr);
        Img& res = inPlace ? src : dst;
        EXPECT_TRUE(res.guardsIntact());
        pend.push_back({o.add(Json().s("op", "gamma").raw("in", in).i("fwd", fwd)), res.compact(),
                        std::string(fwd ? "fwd" : "inv") + " bpp " + std::to_string(bpp)});
      }
  check(o, pend);
}

TEST(PixelOps, CopyManagedCopiesRoiOnly) {
  std::mt19937 rng(33);
  // The flags may change how the bytes are moved, but the copied pixels must be the same for each
  // value.
  for (int flags : {int(impTemporalCopy), int(impNonTemporalStore), int(impNonTemporalLoad), 3}) {
    // Paddings of 9 and 2 bytes give the two images different steps, so the copy has to advance
    // each by its own step. One block copy over all rows would misplace every row after the first.
    Img src(13, 7, 1, 9), dst(13, 7, 1, 2);
    src.fillRandom(rng);
    ASSERT_EQ(CopyManaged_8u_C1R(src.data(), src.step, dst.data(), dst.step, sz(13, 7), flags), impStsNoErr);
    // Only pixel bytes are compared here; the guard check then shows that the copy did not spill
    // past the ROI.
    EXPECT_EQ(src.compact(), dst.compact());
    EXPECT_TRUE(dst.guardsIntact());
  }
}
