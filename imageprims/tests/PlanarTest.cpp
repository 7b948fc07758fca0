// Packed 4:2:2 <-> planar 4:2:0 (planes Y, Cr, Cb) against the formula and
// libyuv, which decimates and repeats chroma lines the same way.
#include "TestSupport.h"

#include <libyuv.h>

using namespace imptest;

namespace {

// Converts random images between packed 4:2:2 and three-plane 4:2:0 in both directions and
// compares the bytes exactly. Planes owns the three buffers, and bind must run before a
// conversion, since the pointer and step arrays hold no values until then. The first test queues
// each case with the oracle beside the primitive's output, runs the oracle once and compares by
// case id; the second compares directly with libyuv.
struct Planes {
  Img y, cr, cb;
  Planes(int w, int h) : y(w, h, 1, 3), cr(w / 2, h / 2, 1, 7), cb(w / 2, h / 2, 1, 2) {}
  uint8_t* ptr[3];
  int step[3];
  // The pointers aim into this object's own buffers, so a copy made after bind would still point
  // at the original's planes.
  void bind() {
    ptr[0] = y.data(), ptr[1] = cr.data(), ptr[2] = cb.data();
    step[0] = y.step, step[1] = cr.step, step[2] = cb.step;
  }
  std::vector<uint8_t> concat() const {
    auto v = y.compact();
    auto a = cr.compact(), b = cb.compact();
    v.insert(v.end(), a.begin(), a.end());
    v.insert(v.end(), b.begin(), b.end());
    return v;
  }
  bool guards() const { return y.guardsIntact() && cr.guardsIntact() && cb.guardsIntact(); }
};

using To420 = ImpStatus (*)(const uint8_t*, int, uint8_t* [3], int[3], ImpSize);
using From420 = ImpStatus (*)(const uint8_t* [3], int[3], uint8_t*, int, ImpSize);

const ImpSize kSizes[] = {{2, 2}, {4, 3}, {5, 6}, {34, 10}, {101, 17}};

}  // namespace

TEST(Planar, ToAndFrom420MatchFormula) {
  Oracle o("planar");
  std::mt19937 rng(21);
  struct Pending {
    int id;
    std::vector<uint8_t> got;
  };
  std::vector<Pending> pend;
  const struct {
    To420 to;
    From420 from;
    const char* order;
  } kinds[] = {{CbYCr422ToYCrCb420_8u_C2P3R, YCrCb420ToCbYCr422_8u_P3C2R, "uyvy"},
               {YCbCr422ToYCrCb420_8u_C2P3R, YCrCb420ToYCbCr422_8u_P3C2R, "yuy2"}};
  for (const auto& k : kinds) {
    for (ImpSize s : kSizes) {
      // Or-ing the sides tests both low bits at once: 5 | 6 is 7, odd, while 34 | 10 is 42, even.
      // Rounding down turns 101 x 17 into 100 x 16 of luma and 50 x 8 of each chroma.
      const bool odd = (s.width | s.height) & 1;
      const int w = s.width & ~1, h = s.height & ~1;
      Img packed(s.width, s.height, 2);
      packed.fillRandom(rng);
      Planes p(w, h);
      p.bind();
      EXPECT_EQ(k.to(packed.data(), packed.step, p.ptr, p.step, s), odd ? impStsDoubleSize : impStsNoErr);
      EXPECT_TRUE(p.guards());
      // Drops only an odd last column, so a row of 5 pixels passes on 8 of its 10 bytes; an odd
      // last row still goes to the oracle.
      Img evenPacked(w, s.height, 2);
      for (int y = 0; y < s.height; ++y) std::copy(packed.row(y), packed.row(y) + 2 * w, evenPacked.row(y));
      pend.push_back({o.add(Json().s("op", "to_420").raw("in", "[" + o.input(evenPacked, 2) + "]").s("order", k.order)),
                      p.concat()});
      // And back, from fresh random planes.
      Planes q(w, h);
      q.y.fillRandom(rng), q.cr.fillRandom(rng), q.cb.fillRandom(rng);
      q.bind();
      Img out(w, h, 2);
      const uint8_t* cp[3] = {q.ptr[0], q.ptr[1], q.ptr[2]};
      // The call gets the unrounded size while out holds only the even part, so a write for the
      // odd column or row would fall outside the image.
      EXPECT_EQ(k.from(cp, q.step, out.data(), out.step, s), odd ? impStsDoubleSize : impStsNoErr);
      EXPECT_TRUE(out.guardsIntact());
      const std::string in = "[" + o.input(q.y, 1) + "," + o.input(q.cr, 1) + "," + o.input(q.cb, 1) + "]";
      pend.push_back({o.add(Json().s("op", "from_420").raw("in", in).s("order", k.order)), out.compact()});
    }
  }
  o.run();
  for (const auto& p : pend) EXPECT_TRUE(near(p.got, o.out(p.id), 0)) << "case " << p.id;
}

TEST(Planar, AgreesWithLibyuvExactly) {
  std::mt19937 rng(22);
  const int w = 64, h = 12;
  Img packed(w, h, 2);
  packed.fillRandom(rng);
  Planes p(w, h);
  p.bind();
  ASSERT_EQ(CbYCr422ToYCrCb420_8u_C2P3R(packed.data(), packed.step, p.ptr, p.step, sz(w, h)), impStsNoErr);
  Planes r(w, h);
  // libyuv takes Cb before Cr, the reverse of the plane order here, hence the swapped arguments.
  ASSERT_EQ(libyuv::UYVYToI420(packed.data(), packed.step, r.y.data(), r.y.step, r.cb.data(), r.cb.step, r.cr.data(),
                               r.cr.step, w, h),
            0);
  EXPECT_TRUE(near(p.concat(), r.concat(), 0));
  Img ours(w, h, 2), ref(w, h, 2);
  const uint8_t* cp[3] = {p.ptr[0], p.ptr[1], p.ptr[2]};
  ASSERT_EQ(YCrCb420ToYCbCr422_8u_P3C2R(cp, p.step, ours.data(), ours.step, sz(w, h)), impStsNoErr);
  ASSERT_EQ(libyuv::I420ToYUY2(p.y.data(), p.y.step, p.cb.data(), p.cb.step, p.cr.data(), p.cr.step, ref.data(),
                               ref.step, w, h),
            0);
  EXPECT_TRUE(near(ours.compact(), ref.compact(), 0));
}
