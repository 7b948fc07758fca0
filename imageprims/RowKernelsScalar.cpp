// The scalar row kernels: the reference the vector kernels must match bit
// for bit, and what runs on processors without AVX2.
#include "imageprims/PrimCommon.h"
#include "imageprims/RowKernels.h"

#include "base/common/ZAVCacheSize.h"
#include "base/common/ZAVKernelSet.h"

#include <cstring>

namespace imp {

namespace {

// Builds each destination pixel from spec.order: an entry of 0 or more picks that source byte,
// kFill writes spec.fill, and other negative entries leave the destination byte alone. With order
// {2, 1, 0} a pixel B, G, R becomes R, G, B.
void swapRow(const uint8_t* src, uint8_t* dst, int width, const SwapSpec& spec) {
  const int sb = spec.srcBpp, db = spec.dstBpp;
  for (int x = 0; x < width; ++x) {
    // The whole source pixel is read before the destination is written.
    uint8_t px[4] = {0, 0, 0, 0};
    // Only srcBpp bytes are read, so a three-byte source is not overread on its last pixel; px[3]
    // then stays 0.
    for (int c = 0; c < sb; ++c) px[c] = src[c];
    for (int c = 0; c < db; ++c) {
      const int o = spec.order[c];
      if (o >= 0) dst[c] = px[o];
      else if (o == kFill) dst[c] = spec.fill;
    }
    src += sb;
    dst += db;
  }
}

// Converts pixel pairs to packed 4:2:2, with luma per pixel and one chroma pair from the sum of
// both pixels. The template arguments make the byte offsets compile-time constants, so the inner
// loop has no branch. A fourth source byte is skipped.
template <int SrcBpp, bool CbFirst>
void to422Fixed(const uint8_t* __restrict row, uint8_t* __restrict out, int pairs, const YccMatrix& matrix) {
  constexpr int y0 = CbFirst ? 1 : 0, cb = CbFirst ? 0 : 1, y1 = CbFirst ? 3 : 2, cr = CbFirst ? 2 : 3;
  constexpr int sh = YccMatrix::kShift;
  // The offset joins the luma base of 16 with half a unit for rounding. A black pixel gives yOff
  // >> 16 = 16, and BT.601 white gives (56284 * 255 + yOff) >> 16 = 235.
  constexpr int yOff = (16 << sh) + (1 << (sh - 1));
  // Chroma works on the sum of two pixels, so its scale is one bit larger: the extra shift halves
  // the sum, and both 128 and the rounding half are doubled to match. Two grey pixels give 128.
  constexpr int cOff = (128 << (sh + 1)) + (1 << sh);
  const YccMatrix m = matrix;  // a local: byte stores cannot alias it
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* s = row + 2 * SrcBpp * i;
    uint8_t* d = out + 4 * i;
    const int b0 = s[0], g0 = s[1], r0 = s[2];
    const int b1 = s[SrcBpp], g1 = s[SrcBpp + 1], r1 = s[SrcBpp + 2];
    const int rs = r0 + r1, gs = g0 + g1, bs = b0 + b1;
    d[y0] = static_cast<uint8_t>((m.yr * r0 + m.yg * g0 + m.yb * b0 + yOff) >> sh);
    d[y1] = static_cast<uint8_t>((m.yr * r1 + m.yg * g1 + m.yb * b1 + yOff) >> sh);
    d[cb] = satInt8((m.cbr * rs + m.cbg * gs + m.cbb * bs + cOff) >> (sh + 1));
    d[cr] = satInt8((m.crr * rs + m.crg * gs + m.crb * bs + cOff) >> (sh + 1));
  }
}

// Picks the instantiation once per row, outside the pixel loop. A srcBpp other than 4 is handled
// as 3, so callers must pass 3 or 4.
void to422Row(const uint8_t* src, uint8_t* dst, int pairs, int srcBpp, bool cbFirst, const YccMatrix& m) {
  if (srcBpp == 4)
    return cbFirst ? to422Fixed<4, true>(src, dst, pairs, m) : to422Fixed<4, false>(src, dst, pairs, m);
  return cbFirst ? to422Fixed<3, true>(src, dst, pairs, m) : to422Fixed<3, false>(src, dst, pairs, m);
}

// Rows are handled top to bottom with ordinary stores; spec.stream is not looked at here.
void swapScalar(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int rows,
                const SwapSpec& spec) {
  for (int y = 0; y < rows; ++y) swapRow(rowAt(src, srcStep, y), rowAt(dst, dstStep, y), width, spec);
}

void to422Scalar(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int srcBpp,
                 bool cbFirst, const YccMatrix& m) {
  for (int y = 0; y < rows; ++y) to422Row(rowAt(src, srcStep, y), rowAt(dst, dstStep, y), pairs, srcBpp, cbFirst, m);
}

// First pass of a separable filter: column j is the weighted sum of byte j of each tap row. rows
// is a table of pointers, so taps can name the same line more than once.
void verticalScalar(const uint8_t* const* rows, const int16_t* w, int taps, int n, int16_t* dst) {
  for (int j = 0; j < n; ++j) {
    int acc = 0;
    for (int k = 0; k < taps; ++k) acc += w[k] * rows[k][j];
    // Drops all but kMidBits of the weights' fraction bits, rounding to nearest. horizontalScalar
    // removes the rest, so both must use the same constants.
    dst[j] = static_cast<int16_t>((acc + (1 << (kWeightBits - kMidBits - 1))) >> (kWeightBits - kMidBits));
  }
}

// Second pass: output pixel x has its own taps weights and begins at source pixel h.start[x].
// Source pixels are h.elems values apart and output pixels h.outBytes apart; output bytes from nch
// up are not written.
void horizontalScalar(const int16_t* row, const HorizontalSpec& h, uint8_t* dst) {
  constexpr int shift = kWeightBits + kMidBits;
  for (int x = 0; x < h.outW; ++x) {
    const int16_t* w = h.w + static_cast<size_t>(x) * h.taps;
    const int16_t* p = row + static_cast<size_t>(h.start[x]) * h.elems;
    for (int c = 0; c < h.nch; ++c) {
      int acc = 0;
      for (int k = 0; k < h.taps; ++k) acc += w[k] * p[k * h.elems + c];
      // The shift removes the fraction bits of both passes at once. Negative weights can push the
      // sum outside a byte, hence the clamp.
      dst[static_cast<size_t>(x) * h.outBytes + c] = satInt8((acc + (1 << (shift - 1))) >> shift);
    }
  }
}

// Averages 2x2 blocks, taking 8 bytes of each row to 4 output bytes. L.a[i] and L.b[i] are the two
// byte offsets averaged for output i; a negative L.a[i] leaves that byte as it is. The + 2 rounds:
// 1, 2, 2, 2 gives 9 >> 2 = 2.
void box2x2Scalar(const uint8_t* r0, const uint8_t* r1, int groups, const BoxLayout& L, uint8_t* dst) {
  for (int g = 0; g < groups; ++g, r0 += 8, r1 += 8, dst += 4)
    for (int i = 0; i < 4; ++i)
      if (L.a[i] >= 0) dst[i] = static_cast<uint8_t>((r0[L.a[i]] + r0[L.b[i]] + r1[L.a[i]] + r1[L.b[i]] + 2) >> 2);
}

// The same average for packed three-byte pixels, whose horizontal neighbour is always 3 bytes on,
// so no layout table is needed.
void box2x2Px3Scalar(const uint8_t* r0, const uint8_t* r1, int pixels, uint8_t* dst) {
  for (int i = 0; i < pixels; ++i, r0 += 6, r1 += 6, dst += 3)
    for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((r0[c] + r0[c + 3] + r1[c] + r1[c + 3] + 2) >> 2);
}

// Two-tap horizontal interpolation of 4:2:2 lines with luma in the even places. Each output pair
// uses 4 entries of spec.at and 8 weights, two per output byte.
void linear422Scalar(const int16_t* row, const Linear422Spec& spec, uint8_t* dst) {
  constexpr int shift = kWeightBits + kMidBits;
  for (int q = 0; q < spec.pairs; ++q, dst += 4) {
    const int32_t* at = spec.at + 4 * static_cast<size_t>(q);
    const int16_t* w = spec.w + 8 * static_cast<size_t>(q);
    // The second chroma sample sits two places after the first, so its position is derived from
    // at[1]; at[3] is not read.
    const int32_t first[4] = {at[0], at[1], at[2], at[1] + 2};
    for (int i = 0; i < 4; ++i) {
      // Neighbouring luma samples are 2 apart, but samples of the same chroma channel are 4 apart.
      const int d = i % 2 ? 4 : 2;
      const int acc = w[2 * i] * row[first[i]] + w[2 * i + 1] * row[first[i] + d];
      dst[i] = satInt8((acc + (1 << (shift - 1))) >> shift);
    }
  }
}

// at[i] counts four-byte groups, not bytes. memcpy keeps the copy valid for unaligned pointers.
void pick4Scalar(const uint8_t* src, const int32_t* at, int n, uint8_t* dst) {
  for (int i = 0; i < n; ++i) std::memcpy(dst + 4 * static_cast<size_t>(i), src + 4 * static_cast<size_t>(at[i]), 4);
}

// The 16-bit lane operations of the vector kernels, written out.
inline int sat16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
// Rounded high half of a signed 16-bit product, as a multiply-high with
// rounding gives it.
inline int mulRound15(int a, int b) { return (a * b + (1 << 14)) >> 15; }

// Inverse of the 4:2:2 conversion, saturating at the same points as 16-bit lanes would, because
// moving a clamp would change extreme results. Both pixels of a pair share the chroma terms,
// computed once.
void from422Scalar(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int dstBpp,
                   bool cbFirst, uint8_t alpha, const YccMatrix& matrix, bool /*stream*/) {
  const YccMatrix m = matrix;  // a local: byte stores cannot alias it
  const int iy0 = cbFirst ? 1 : 0, icb = cbFirst ? 0 : 1, iy1 = cbFirst ? 3 : 2, icr = cbFirst ? 2 : 3;
  const int db = dstBpp;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* s = rowAt(src, srcStep, y);
    uint8_t* d = rowAt(dst, dstStep, y);
    for (int i = 0; i < pairs; ++i) {
      const uint8_t* p = s + 4 * i;
      uint8_t* q = d + 2 * db * i;
      // Centred chroma times 256 spans -32768 to 32512, so it just fits a signed 16-bit lane.
      const int cb = (p[icb] - 128) * 256, cr = (p[icr] - 128) * 256;
      const int tb = mulRound15(cb, m.db), tr = mulRound15(cr, m.dr);
      const int tgb = mulRound15(cb, m.dgb), tgr = mulRound15(cr, m.dgr);
      for (int k = 0; k < 2; ++k, q += db) {
        // Luma with 6 fraction bits. In BT.601 and BT.709 alike, Y = 235 gives (60160 * 19077 >>
        // 16) - 1160 = 16352, and 16352 >> 6 = 255; Y = 16 gives 32, which becomes 0.
        const int yq = ((p[k ? iy1 : iy0] << 8) * m.dy >> 16) + m.dyOff;
        q[0] = satInt8(sat16(yq + tb) >> 6);
        // Green adds its two chroma terms one by one with a clamp after each, so their order
        // matters when the first sum saturates.
        q[1] = satInt8(sat16(sat16(yq + tgb) + tgr) >> 6);
        q[2] = satInt8(sat16(yq + tr) >> 6);
        if (db == 4) q[3] = alpha;
      }
    }
  }
}

// Splits two packed lines into two luma lines and one line each of Cb and Cr. Luma is copied;
// chroma is the average of both lines, halves rounded up: 100 and 101 give 101.
void to420Scalar(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, int pairs,
                 bool cbFirst) {
  const int iy0 = cbFirst ? 1 : 0, icb = cbFirst ? 0 : 1, iy1 = cbFirst ? 3 : 2, icr = cbFirst ? 2 : 3;
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* a = s0 + 4 * i;
    const uint8_t* b = s1 + 4 * i;
    y0[2 * i] = a[iy0];
    y0[2 * i + 1] = a[iy1];
    y1[2 * i] = b[iy0];
    y1[2 * i + 1] = b[iy1];
    cb[i] = static_cast<uint8_t>((a[icb] + b[icb] + 1) >> 1);
    cr[i] = static_cast<uint8_t>((a[icr] + b[icr] + 1) >> 1);
  }
}

// Packs one line from three planes. Chroma is copied without vertical filtering, and the caller
// chooses which chroma line goes with ys.
void from420Scalar(const uint8_t* ys, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int pairs, bool cbFirst,
                   bool /*stream*/) {
  const int iy0 = cbFirst ? 1 : 0, icb = cbFirst ? 0 : 1, iy1 = cbFirst ? 3 : 2, icr = cbFirst ? 2 : 3;
  for (int i = 0; i < pairs; ++i) {
    uint8_t* q = dst + 4 * i;
    q[iy0] = ys[2 * i];
    q[iy1] = ys[2 * i + 1];
    q[icb] = cb[i];
    q[icr] = cr[i];
  }
}

void exchangeScalar(uint8_t* a, uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Keeps every second value. Reads stay at or ahead of writes, so src and dst may be the same
// array.
void evensScalar(const int16_t* src, int n, int16_t* dst) {
  for (int i = 0; i < n; ++i) dst[i] = src[2 * i];
}

// Interleaves two rows into 2 * n bytes: a goes to even places, b to odd ones.
void zipScalar(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst) {
  for (int i = 0; i < n; ++i) {
    dst[2 * i] = a[i];
    dst[2 * i + 1] = b[i];
  }
}

}  // namespace

// The initialiser is positional, so the entries must stay in the field order of RowKernels.
const RowKernels& scalarKernels() {
  static const RowKernels k{swapScalar,   to422Scalar,    verticalScalar, horizontalScalar,
                            box2x2Scalar, from422Scalar, evensScalar,    zipScalar,
                            box2x2Px3Scalar, linear422Scalar, pick4Scalar,
                            to420Scalar,  from420Scalar, exchangeScalar};
  return k;
}

// Says whether cache-bypassing stores suit this destination: source and destination bytes together
// must exceed the threshold. The product is taken in 64 bits so large images do not overflow int.
bool streamingRows(const void* dst, int step, int rows, int64_t srcBytes) {
  constexpr uintptr_t kLine = 32;
  // Base and step must both be multiples of 32 so that each row starts aligned, as aligned
  // streaming stores need. A step of 64 passes, one of 100 does not.
  return static_cast<int64_t>(step) * rows + srcBytes > ZAVCacheSize::StreamingThresholdBytes() &&
         reinterpret_cast<uintptr_t>(dst) % kLine == 0 && static_cast<uintptr_t>(step) % kLine == 0;
}

// The choice is made on the first call and kept in a static, so later calls use the same table. A
// null vector table tells Choose that the level is unavailable.
const RowKernels& activeKernels() {
  static const RowKernels& k = []() -> const RowKernels& {
    switch (ZAVKernelSet::Choose(avx2Kernels() != nullptr, avx512Kernels() != nullptr)) {
      case ZAVKernelSet::kAvx512: return *avx512Kernels();
      case ZAVKernelSet::kAvx2: return *avx2Kernels();
      case ZAVKernelSet::kReference: break;
    }
    return scalarKernels();
  }();
  return k;
}

}  // namespace imp
