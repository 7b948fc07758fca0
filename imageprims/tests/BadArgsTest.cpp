// Bad arguments give the standard status and write nothing: one table over
// all the primitives.
#include "TestSupport.h"

#include <cstring>
#include <functional>

using namespace imptest;

namespace {

// STEP is larger than a full row in the formats tested; the widest, 16-bit RGB, takes 8 * 6 = 48
// bytes. A case that keeps STEP therefore cannot fail on its step by accident.
constexpr int W = 8, H = 4, STEP = 64;

// Holds all the memory a case may touch, so one byte comparison of the whole struct finds a stray
// write. q and size start at values that a result or a cleared output would be unlikely to match.
struct Bufs {
  uint8_t src[STEP * 16];
  uint8_t dst[STEP * 16];
  uint8_t p0[STEP * 16], p1[STEP * 16], p2[STEP * 16];
  float q[3] = {7, 7, 7};
  int size = -7;
};

// One row of the table. The call receives its buffers as an argument, so the table can be built
// before they exist and each case can run on fresh ones.
struct Bad {
  std::string what;
  std::function<ImpStatus(Bufs&)> call;
  ImpStatus want;
};

using SD = std::function<ImpStatus(const uint8_t*, int, uint8_t*, int, ImpSize)>;
using IP = std::function<ImpStatus(uint8_t*, int, ImpSize)>;

// Adds the seven checks shared by source-to-destination primitives, each spoiling one argument of
// an otherwise valid call. sb and db are the bytes per pixel of source and destination. The
// lambdas capture by value because they run after this function has returned.
void addSD(std::vector<Bad>& t, const std::string& n, SD f, int sb, int db) {
  t.push_back({n + " null src", [=](Bufs& b) { return f(nullptr, STEP, b.dst, STEP, sz(W, H)); }, impStsNullPtrErr});
  t.push_back({n + " null dst", [=](Bufs& b) { return f(b.src, STEP, nullptr, STEP, sz(W, H)); }, impStsNullPtrErr});
  t.push_back({n + " zero width", [=](Bufs& b) { return f(b.src, STEP, b.dst, STEP, sz(0, H)); }, impStsSizeErr});
  t.push_back({n + " negative height", [=](Bufs& b) { return f(b.src, STEP, b.dst, STEP, sz(W, -1)); }, impStsSizeErr});
  // One byte less than a full row, the largest step that must still be refused: 8 * 3 - 1 = 23 for
  // three-byte pixels.
  t.push_back({n + " short src step", [=](Bufs& b) { return f(b.src, W * sb - 1, b.dst, STEP, sz(W, H)); }, impStsStepErr});
  t.push_back({n + " short dst step", [=](Bufs& b) { return f(b.src, STEP, b.dst, W * db - 1, sz(W, H)); }, impStsStepErr});
  t.push_back({n + " zero step", [=](Bufs& b) { return f(b.src, 0, b.dst, STEP, sz(W, H)); }, impStsStepErr});
}

// The counterpart for primitives with a single image. It passes dst, which the test fills with
// guard bytes, so a write before the check shows up.
void addIP(std::vector<Bad>& t, const std::string& n, IP f, int bpp) {
  t.push_back({n + " null", [=](Bufs&) { return f(nullptr, STEP, sz(W, H)); }, impStsNullPtrErr});
  t.push_back({n + " zero height", [=](Bufs& b) { return f(b.dst, STEP, sz(W, 0)); }, impStsSizeErr});
  t.push_back({n + " short step", [=](Bufs& b) { return f(b.dst, W * bpp - 1, sz(W, H)); }, impStsStepErr});
}

// Collects the cases by family: shared checks through addSD and addIP, then rows for the arguments
// that only some primitives have.
std::vector<Bad> table() {
  std::vector<Bad> t;
  addSD(t, "BGRToCbYCr422_709HDTV_8u_AC4C2R", BGRToCbYCr422_709HDTV_8u_AC4C2R, 4, 2);
  addSD(t, "BGRToCbYCr422_709HDTV_8u_C3C2R", BGRToCbYCr422_709HDTV_8u_C3C2R, 3, 2);
  addSD(t, "BGRToCbYCr422_8u_AC4C2R", BGRToCbYCr422_8u_AC4C2R, 4, 2);
  addSD(t, "BGRToYCbCr422_8u_AC4C2R", BGRToYCbCr422_8u_AC4C2R, 4, 2);
  addSD(t, "BGRToYCbCr422_8u_C3C2R", BGRToYCbCr422_8u_C3C2R, 3, 2);
  // Width 1 holds no complete pixel pair, so it is an error, unlike width 3, which the second test
  // expects to be partly converted.
  t.push_back({"BGRToYCbCr422 width 1", [](Bufs& b) { return BGRToYCbCr422_8u_C3C2R(b.src, STEP, b.dst, STEP, sz(1, H)); },
               impStsSizeErr});
  addSD(t, "CbYCr422ToBGR_709HDTV_8u_C2C3R", CbYCr422ToBGR_709HDTV_8u_C2C3R, 2, 3);
  // This function takes an alpha value as well; the lambda fixes it at 1 to fit the common
  // signature.
  addSD(t, "CbYCr422ToBGR_709HDTV_8u_C2C4R",
        [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return CbYCr422ToBGR_709HDTV_8u_C2C4R(s, ss, d, ds, r, 1); }, 2, 4);
  addSD(t, "CbYCr422ToBGR_8u_C2C4R",
        [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return CbYCr422ToBGR_8u_C2C4R(s, ss, d, ds, r, 1); }, 2, 4);
  addSD(t, "YCbCr422ToBGR_8u_C2C3R", YCbCr422ToBGR_8u_C2C3R, 2, 3);
  addSD(t, "YCbCr422ToBGR_8u_C2C4R",
        [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return YCbCr422ToBGR_8u_C2C4R(s, ss, d, ds, r, 1); }, 2, 4);
  // Flags of 0 are the valid setting for the shared checks; the next row then spoils only the
  // flags.
  addSD(t, "CopyManaged_8u_C1R",
        [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return CopyManaged_8u_C1R(s, ss, d, ds, r, 0); }, 1, 1);
  t.push_back({"CopyManaged bad flags", [](Bufs& b) { return CopyManaged_8u_C1R(b.src, STEP, b.dst, STEP, sz(W, H), 8); },
               impStsBadArgErr});
  addSD(t, "GammaFwd_8u_AC4R", GammaFwd_8u_AC4R, 4, 4);
  addSD(t, "GammaFwd_8u_C3R", GammaFwd_8u_C3R, 3, 3);
  addSD(t, "GammaInv_8u_AC4R", GammaInv_8u_AC4R, 4, 4);
  addSD(t, "GammaInv_8u_C3R", GammaInv_8u_C3R, 3, 3);
  addIP(t, "GammaFwd_8u_AC4IR", GammaFwd_8u_AC4IR, 4);
  addIP(t, "GammaFwd_8u_C3IR", GammaFwd_8u_C3IR, 3);
  addIP(t, "GammaInv_8u_AC4IR", GammaInv_8u_AC4IR, 4);
  addIP(t, "GammaInv_8u_C3IR", GammaInv_8u_C3IR, 3);
  addIP(t, "ImageJaehne_8u_AC4R", ImageJaehne_8u_AC4R, 4);
  // Axis 0 is valid, so the shared failures come from pointer, size or step alone.
  addIP(t, "ImageRamp_8u_AC4R", [](uint8_t* p, int s, ImpSize r) { return ImageRamp_8u_AC4R(p, s, r, 1.f, 1.f, 0); }, 4);
  // The valid axes are 0 to 2, so 3 is the first value past the range.
  t.push_back({"ImageRamp bad axis", [](Bufs& b) { return ImageRamp_8u_AC4R(b.dst, STEP, sz(W, H), 0.f, 1.f, 3); },
               impStsBadArgErr});
  for (int bpp : {3, 4}) {
    const std::string n = bpp == 3 ? "Mirror_8u_C3" : "Mirror_8u_C4";
    // Both variants have the same signature, so one function pointer serves either pixel size. It
    // is a loop local and must be captured by value.
    auto mr = bpp == 3 ? Mirror_8u_C3R : Mirror_8u_C4R;
    auto mi = bpp == 3 ? Mirror_8u_C3IR : Mirror_8u_C4IR;
    addSD(t, n + "R", [mr](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return mr(s, ss, d, ds, r, 0); }, bpp, bpp);
    addIP(t, n + "IR", [mi](uint8_t* p, int s, ImpSize r) { return mi(p, s, r, 1); }, bpp);
    // The bad axis values lie on both sides of the range: 3 for the copying form and -1 for the
    // in-place one.
    t.push_back({n + "R bad axis", [mr](Bufs& b) { return mr(b.src, STEP, b.dst, STEP, sz(W, H), 3); }, impStsMirrorFlipErr});
    t.push_back({n + "IR bad axis", [mi](Bufs& b) { return mi(b.dst, STEP, sz(W, H), -1); }, impStsMirrorFlipErr});
  }
  // Swaps: the common checks, then the order.
  static const int o3[3] = {2, 1, 0}, o4[4] = {2, 1, 0, 3}, bad3[3] = {0, 3, 1}, neg4[4] = {0, 1, -1, 2};
  // The order arrays are static, so these lambdas can use them without a capture and still find
  // them after table() has returned.
  addSD(t, "SwapChannels_8u_AC4R", [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return SwapChannels_8u_AC4R(s, ss, d, ds, r, o3); }, 4, 4);
  addSD(t, "SwapChannels_8u_C3R", [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return SwapChannels_8u_C3R(s, ss, d, ds, r, o3); }, 3, 3);
  addSD(t, "SwapChannels_8u_C4C3R", [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return SwapChannels_8u_C4C3R(s, ss, d, ds, r, o3); }, 4, 3);
  // Entry 3 of o4 is valid here: with a three-byte source it names the fill value.
  addSD(t, "SwapChannels_8u_C3C4R", [](const uint8_t* s, int ss, uint8_t* d, int ds, ImpSize r) { return SwapChannels_8u_C3C4R(s, ss, d, ds, r, o4, 0); }, 3, 4);
  // bad3 has its faulty entry in the middle, so checking just the first entry would miss it. For
  // C3R and AC4R the highest legal index is 2.
  t.push_back({"SwapChannels C3R order 3", [](Bufs& b) { return SwapChannels_8u_C3R(b.src, STEP, b.dst, STEP, sz(W, H), bad3); }, impStsChannelOrderErr});
  t.push_back({"SwapChannels AC4R order 3", [](Bufs& b) { return SwapChannels_8u_AC4R(b.src, STEP, b.dst, STEP, sz(W, H), bad3); }, impStsChannelOrderErr});
  // In C3C4R large entries mean "keep", so a negative one is the only kind that can be refused.
  t.push_back({"SwapChannels C3C4R negative", [](Bufs& b) { return SwapChannels_8u_C3C4R(b.src, STEP, b.dst, STEP, sz(W, H), neg4, 0); }, impStsChannelOrderErr});
  t.push_back({"SwapChannels null order", [](Bufs& b) { return SwapChannels_8u_C3R(b.src, STEP, b.dst, STEP, sz(W, H), nullptr); }, impStsNullPtrErr});
  // Quality index: the common checks and constant images.
  for (int bpp : {1, 3, 4}) {
    // The three variants share a signature; bpp is needed later only to work out the short step.
    auto qf = bpp == 1 ? QualityIndex_8u32f_C1R : (bpp == 3 ? QualityIndex_8u32f_C3R : QualityIndex_8u32f_AC4R);
    const std::string n = "QualityIndex bpp " + std::to_string(bpp);
    t.push_back({n + " null", [qf](Bufs& b) { return qf(nullptr, STEP, b.src, STEP, sz(W, H), b.q); }, impStsNullPtrErr});
    // The images are valid and identical here, so the null result pointer is the one thing to
    // refuse.
    t.push_back({n + " null result", [qf](Bufs& b) { return qf(b.src, STEP, b.src, STEP, sz(W, H), nullptr); }, impStsNullPtrErr});
    t.push_back({n + " size", [qf](Bufs& b) { return qf(b.src, STEP, b.src, STEP, sz(W, 0), b.q); }, impStsSizeErr});
    t.push_back({n + " step", [qf, bpp](Bufs& b) { return qf(b.src, STEP, b.src, W * bpp - 1, sz(W, H), b.q); }, impStsStepErr});
    // p0 is filled with a single value by the test, so one image has no variance. The call must
    // report that and leave q as it was.
    t.push_back({n + " constant", [qf](Bufs& b) { return qf(b.p0, STEP, b.src, STEP, sz(W, H), b.q); }, impStsQualityIndexErr});
  }
  // 4:2:0 conversions.
  auto planes = [](Bufs& b, uint8_t** p, int* s) {
    // Sets up three valid planes; each case then spoils one pointer or step. STEP is more than the
    // chroma planes need.
    p[0] = b.p0, p[1] = b.p1, p[2] = b.p2;
    s[0] = s[1] = s[2] = STEP;
  };
  using To = ImpStatus (*)(const uint8_t*, int, uint8_t*[3], int[3], ImpSize);
  using From = ImpStatus (*)(const uint8_t*[3], int[3], uint8_t*, int, ImpSize);
  for (To f : {CbYCr422ToYCrCb420_8u_C2P3R, YCbCr422ToYCrCb420_8u_C2P3R}) {
    // The last plane is the null one, so a check that stops at the first pointer would not pass.
    t.push_back({"to420 null plane", [f, planes](Bufs& b) { uint8_t* p[3]; int s[3]; planes(b, p, s); p[2] = nullptr; return f(b.src, STEP, p, s, sz(W, H)); }, impStsNullPtrErr});
    t.push_back({"to420 null array", [f](Bufs& b) { int s[3] = {STEP, STEP, STEP}; return f(b.src, STEP, nullptr, s, sz(W, H)); }, impStsNullPtrErr});
    // One line cannot form the pair of lines that a 4:2:0 chroma line is made from.
    t.push_back({"to420 height 1", [f, planes](Bufs& b) { uint8_t* p[3]; int s[3]; planes(b, p, s); return f(b.src, STEP, p, s, sz(W, 1)); }, impStsSizeErr});
    // A chroma row is half as wide as the luma row, 4 bytes here, so a step of 3 is too short
    // while the luma step stays valid.
    t.push_back({"to420 short chroma step", [f, planes](Bufs& b) { uint8_t* p[3]; int s[3]; planes(b, p, s); s[1] = W / 2 - 1; return f(b.src, STEP, p, s, sz(W, H)); }, impStsStepErr});
    t.push_back({"to420 short src step", [f, planes](Bufs& b) { uint8_t* p[3]; int s[3]; planes(b, p, s); return f(b.src, 2 * W - 1, p, s, sz(W, H)); }, impStsStepErr});
  }
  for (From f : {YCrCb420ToCbYCr422_8u_P3C2R, YCrCb420ToYCbCr422_8u_P3C2R}) {
    // The planes are copied into an array of const pointers because C++ does not convert uint8_t**
    // to const uint8_t** implicitly. The null is in the middle plane this time.
    t.push_back({"from420 null plane", [f, planes](Bufs& b) { uint8_t* p[3]; int s[3]; planes(b, p, s); const uint8_t* c[3] = {p[0], nullptr, p[2]}; return f(c, s, b.dst, STEP, sz(W, H)); }, impStsNullPtrErr});
    t.push_back({"from420 width 0", [f, planes](Bufs& b) { uint8_t* p[3]; int s[3]; planes(b, p, s); const uint8_t* c[3] = {p[0], p[1], p[2]}; return f(c, s, b.dst, STEP, sz(0, H)); }, impStsSizeErr});
    // Luma needs 8 bytes per row and gets 7; the chroma steps stay valid.
    t.push_back({"from420 short luma step", [f, planes](Bufs& b) { uint8_t* p[3]; int s[3]; planes(b, p, s); s[0] = W - 1; const uint8_t* c[3] = {p[0], p[1], p[2]}; return f(c, s, b.dst, STEP, sz(W, H)); }, impStsStepErr});
  }
  // Demosaic.
  for (int grid : {-1, 4})
    t.push_back({"CFA bad grid", [grid](Bufs& b) { return CFAToRGB_8u_C1C3R(b.src, rc(0, 0, W, H), sz(W, H), STEP, b.dst, STEP, grid, 0); }, impStsBadArgErr});
  t.push_back({"CFA bad interpolation", [](Bufs& b) { return CFAToRGB_8u_C1C3R(b.src, rc(0, 0, W, H), sz(W, H), STEP, b.dst, STEP, 0, 9); }, impStsBadArgErr});
  // The ROI ends at column 9 of an 8-column image. An ROI that sticks out is an error here,
  // whereas the warp clips it.
  t.push_back({"CFA ROI outside", [](Bufs& b) { return CFAToRGB_8u_C1C3R(b.src, rc(1, 0, W, H), sz(W, H), STEP, b.dst, STEP, 0, 0); }, impStsSizeErr});
  t.push_back({"CFA null", [](Bufs& b) { return CFAToRGB_16u_C1C3R(nullptr, rc(0, 0, W, H), sz(W, H), STEP, reinterpret_cast<uint16_t*>(b.dst), STEP, 0, 0); }, impStsNullPtrErr});
  // Steps count bytes even for 16-bit samples: a row of 8 RGB pixels takes 48 bytes, so 47 must
  // fail.
  t.push_back({"CFA16 short dst step", [](Bufs& b) { return CFAToRGB_16u_C1C3R(reinterpret_cast<const uint16_t*>(b.src), rc(0, 0, W, H), sz(W, H), STEP, reinterpret_cast<uint16_t*>(b.dst), 6 * W - 1, 0, 0); }, impStsStepErr});
  t.push_back({"CFA16 short src step", [](Bufs& b) { return CFAToRGB_16u_C1C3R(reinterpret_cast<const uint16_t*>(b.src), rc(0, 0, W, H), sz(W, H), 2 * W - 1, reinterpret_cast<uint16_t*>(b.dst), STEP, 0, 0); }, impStsStepErr});
  // ROI, image and steps agree with each other, so the refusal can only come from the image being
  // too small.
  t.push_back({"CFA 1-pixel image", [](Bufs& b) { return CFAToRGB_8u_C1C3R(b.src, rc(0, 0, 1, 1), sz(1, 1), STEP, b.dst, STEP, 0, 0); }, impStsSizeErr});
  // Resize.
  t.push_back({"GetBufSize null", [](Bufs&) { return ResizeGetBufSize(rc(0, 0, W, H), rc(0, 0, W, H), 3, 2, nullptr); }, impStsNullPtrErr});
  // Passing the address of b.size puts the output inside the compared struct, so a size stored
  // despite the error is noticed.
  t.push_back({"GetBufSize channels", [](Bufs& b) { return ResizeGetBufSize(rc(0, 0, W, H), rc(0, 0, W, H), 2, 2, &b.size); }, impStsNumChannelsErr});
  t.push_back({"GetBufSize interpolation", [](Bufs& b) { return ResizeGetBufSize(rc(0, 0, W, H), rc(0, 0, W, H), 3, 3, &b.size); }, impStsInterpolationErr});
  t.push_back({"GetBufSize size", [](Bufs& b) { return ResizeGetBufSize(rc(0, 0, 0, H), rc(0, 0, W, H), 3, 2, &b.size); }, impStsSizeErr});
  using Sqr = ImpStatus (*)(const uint8_t*, ImpSize, int, ImpRect, uint8_t*, int, ImpRect, double, double, double, double, int, uint8_t*);
  // The three variants take the same arguments and must report the same statuses, so they share
  // one set of cases.
  for (Sqr f : {ResizeSqrPixel_8u_C3R, ResizeSqrPixel_8u_C4R, ResizeSqrPixel_8u_AC4R}) {
    // Narrows the long argument list to what the cases vary. Image size, vertical factor 1 and
    // both shifts of 0 stay fixed. The helper is copied into each case together with f.
    auto call = [f](Bufs&, const uint8_t* s, uint8_t* d, uint8_t* buf, ImpRect sr, ImpRect dr, double fx, int interp, int sstep, int dstep) {
      return f(s, sz(W, H), sstep, sr, d, dstep, dr, fx, 1.0, 0.0, 0.0, interp, buf);
    };
    const ImpRect R = rc(0, 0, W, H);
    t.push_back({"Sqr null src", [=](Bufs& b) { return call(b, nullptr, b.dst, b.p0, R, R, 1.0, 2, STEP, STEP); }, impStsNullPtrErr});
    t.push_back({"Sqr null buffer", [=](Bufs& b) { return call(b, b.src, b.dst, nullptr, R, R, 1.0, 2, STEP, STEP); }, impStsNullPtrErr});
    t.push_back({"Sqr empty dst ROI", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, rc(0, 0, 0, H), 1.0, 2, STEP, STEP); }, impStsSizeErr});
    t.push_back({"Sqr negative dst ROI", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, rc(-1, 0, W, H), 1.0, 2, STEP, STEP); }, impStsSizeErr});
    // 23 bytes are too few for 8 pixels of either three or four bytes, so one value serves all the
    // variants.
    t.push_back({"Sqr short src step", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, R, 1.0, 2, 3 * W - 1, STEP); }, impStsStepErr});
    // The ROI would end at pixel 68, which is 204 bytes even with three-byte pixels, well past the
    // step of 64.
    t.push_back({"Sqr dst ROI past step", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, rc(60, 0, W, H), 1.0, 2, STEP, STEP); }, impStsStepErr});
    t.push_back({"Sqr interpolation 3", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, R, 1.0, 3, STEP, STEP); }, impStsInterpolationErr});
    t.push_back({"Sqr factor 0", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, R, 0.0, 2, STEP, STEP); }, impStsResizeFactorErr});
    t.push_back({"Sqr factor -1", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, R, -1.0, 2, STEP, STEP); }, impStsResizeFactorErr});
    // Interpolation 8 must refuse a factor above 1, though 1.5 is positive and so differs from the
    // two cases before it.
    t.push_back({"Sqr super enlarging", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, R, R, 1.5, 8, STEP, STEP); }, impStsResizeFactorErr});
    // The source ROI starts at column 8, the first one past the image, so nothing of it overlaps.
    t.push_back({"Sqr ROI outside image", [=](Bufs& b) { return call(b, b.src, b.dst, b.p0, rc(W, 0, 4, 4), R, 1.0, 2, STEP, STEP); }, impStsWrongIntersectROI});
  }
  t.push_back({"YUV422 null", [](Bufs& b) { return ResizeYUV422_8u_C2R(nullptr, sz(W, H), STEP, rc(0, 0, W, H), b.dst, STEP, sz(W, H), 1, 1, 2); }, impStsNullPtrErr});
  // A destination one pixel wide has no room for a 4:2:2 pair.
  t.push_back({"YUV422 dst width 1", [](Bufs& b) { return ResizeYUV422_8u_C2R(b.src, sz(W, H), STEP, rc(0, 0, W, H), b.dst, STEP, sz(1, H), 1, 1, 2); }, impStsSizeErr});
  t.push_back({"YUV422 short dst step", [](Bufs& b) { return ResizeYUV422_8u_C2R(b.src, sz(W, H), STEP, rc(0, 0, W, H), b.dst, 2 * W - 1, sz(W, H), 1, 1, 2); }, impStsStepErr});
  t.push_back({"YUV422 cubic", [](Bufs& b) { return ResizeYUV422_8u_C2R(b.src, sz(W, H), STEP, rc(0, 0, W, H), b.dst, STEP, sz(W, H), 1, 1, 4); }, impStsInterpolationErr});
  // Only the vertical factor is 0, so a check of the horizontal one alone would not be enough.
  t.push_back({"YUV422 factor", [](Bufs& b) { return ResizeYUV422_8u_C2R(b.src, sz(W, H), STEP, rc(0, 0, W, H), b.dst, STEP, sz(W, H), 1, 0, 2); }, impStsResizeFactorErr});
  // Warp.
  static const double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The second row is twice the first, so the determinant is 0 although the entries are not. The
  // matrices are static because the cases keep using them after table() has returned.
  static const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}};
  // With no entry other than 0 there is no scale to measure the determinant against, the other way
  // for invert to fail.
  static const double zero[3][3] = {};
  using Wp = ImpStatus (*)(const uint8_t*, ImpSize, int, ImpRect, uint8_t*, int, ImpRect, const double[3][3], int);
  for (Wp f : {WarpPerspective_8u_C3R, WarpPerspective_8u_C4R}) {
    const ImpRect R = rc(0, 0, W, H);
    t.push_back({"Warp null coeffs", [f, R](Bufs& b) { return f(b.src, sz(W, H), STEP, R, b.dst, STEP, R, nullptr, 1); }, impStsNullPtrErr});
    t.push_back({"Warp null dst", [f, R](Bufs& b) { return f(b.src, sz(W, H), STEP, R, nullptr, STEP, R, id, 1); }, impStsNullPtrErr});
    t.push_back({"Warp singular", [f, R](Bufs& b) { return f(b.src, sz(W, H), STEP, R, b.dst, STEP, R, singular, 1); }, impStsCoeffErr});
    t.push_back({"Warp zero matrix", [f, R](Bufs& b) { return f(b.src, sz(W, H), STEP, R, b.dst, STEP, R, zero, 2); }, impStsCoeffErr});
    // 8 is used with the resize functions above but is not among the three modes the warp accepts.
    // The matrix is valid, so it cannot cause the failure.
    t.push_back({"Warp interpolation", [f, R](Bufs& b) { return f(b.src, sz(W, H), STEP, R, b.dst, STEP, R, id, 8); }, impStsInterpolationErr});
    // The ROIs stay valid while the image width is 0, so the status has to come from the image
    // size.
    t.push_back({"Warp size", [f, R](Bufs& b) { return f(b.src, sz(0, H), STEP, R, b.dst, STEP, R, id, 1); }, impStsSizeErr});
    t.push_back({"Warp short src step", [f, R](Bufs& b) { return f(b.src, sz(W, H), 2, R, b.dst, STEP, R, id, 1); }, impStsStepErr});
  }
  return t;
}

}  // namespace

// Runs each case on newly filled buffers and checks two things: the status, and that no byte
// changed. The fixed seed makes a failure repeatable.
TEST(BadArgs, StandardStatusAndNothingWritten) {
  std::mt19937 rng(81);
  const auto t = table();
  // A lower limit on the number of cases, so a helper that stops adding rows fails the test
  // instead of quietly testing less.
  EXPECT_GT(t.size(), 200u);
  for (const auto& c : t) {
    Bufs b;
    // Random source bytes make accidental copies into the guarded buffers visible.
    for (auto& v : b.src) v = static_cast<uint8_t>(rng());
    std::memset(b.dst, kGuard, sizeof b.dst);
    std::memset(b.p0, 0x40, sizeof b.p0);  // constant image for the quality index
    std::memset(b.p1, kGuard, sizeof b.p1);
    std::memset(b.p2, kGuard, sizeof b.p2);
    // The snapshot must come after all the fills and before the call, or the fills themselves
    // would count as writes.
    const Bufs before = b;
    EXPECT_EQ(c.call(b), c.want) << c.what;
    // Comparing the whole struct also covers the source image, q and size, not just the
    // destinations.
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << c.what << ": wrote despite the error";
  }
}

// An odd width is no failure: the whole pairs are converted and the status tells the caller that a
// pixel was left out. Three pixels give one pair, 4 bytes, and leave the last 2 bytes of the row
// untouched.
TEST(BadArgs, OddSizesAreWarningsWithPartialWork) {
  uint8_t src[4 * 3 * 3] = {}, dst[64] = {};
  std::memset(dst, kGuard, sizeof dst);
  // Both steps are exact, 3 * 3 and 3 * 2 bytes, so the odd width is the only thing to report.
  EXPECT_EQ(BGRToYCbCr422_8u_C3C2R(src, 9, dst, 6, sz(3, 1)), impStsDoubleSize);
  // The source is black, so chroma comes out at its neutral value of 128; byte 3 is the last byte
  // of the pair.
  EXPECT_EQ(dst[3], 128);       // the pair was written
  EXPECT_EQ(dst[4], kGuard);    // the odd pixel was not
}
