// Row kernels behind the hot primitives (channel swaps, the 4:2:2 encode
// and the two passes of the fixed-point resize), as a table of function
// pointers. The scalar table is the reference; the AVX2 and AVX-512 tables
// are used only when the processor has those sets, and the tests hold every
// one of their kernels to the scalar result bit for bit.
#ifndef IMAGEPRIMS_ROWKERNELS_H
#define IMAGEPRIMS_ROWKERNELS_H

#include "imageprims/YccMatrix.h"

#include <cstddef>
#include <cstdint>

namespace imp {

// Destination channel c of a swap takes source channel order[c], or the
// fill value (kFill), or keeps the destination's byte (kKeep). A 3-byte
// destination ignores order[3].
constexpr int8_t kFill = -1;
constexpr int8_t kKeep = -2;
struct SwapSpec {
  int srcBpp, dstBpp;  // 3 or 4
  int8_t order[4];
  uint8_t fill;
  // Streaming (non-temporal) stores where the kernel has them: see
  // streamingRows.
  bool stream = false;
};

// Whether a primitive writes `rows` rows at `step` from `dst` with
// streaming stores: when the destination (rows x step bytes) and the
// `srcBytes` it is made from are together larger than the streaming
// threshold (half the last-level cache, see base/common/ZAVCacheSize.h), so
// that the destination would not stay in the cache for its reader anyway,
// and every row starts on a 32-byte boundary, as frame buffers do.
// Streaming stores then spare the read of every destination line before it
// is written and leave the source in the cache (the channel swaps and the
// 4:2:0 to 4:2:2 repack and the 4:2:2 decodes to four-byte pixels have
// them). The source counts: a
// 2160p repack writes 16.6 MB, just under the threshold, from 12.4 MB of
// planes, and measured about 0.7 of its time with them. Their caller fences
// them (_mm_sfence) on the thread that made them before it reports its rows
// done.
bool streamingRows(const void* dst, int step, int rows, int64_t srcBytes);

// Fixed point of the resize: weights of 14 fraction bits (each position's
// weights sum to exactly 1 << 14), intermediate rows of 6 fraction bits.
constexpr int kWeightBits = 14;
constexpr int kMidBits = 6;

// Horizontal pass of one intermediate row: output pixel x, channel c < nch:
//   sum over k < taps of w[x * taps + k] * row[(start[x] + k) * elems + c]
// rounded off the 20 fraction bits and saturated into dst[x * outBytes + c].
// taps is even; the row holds 8 spare elements after the last one read.
struct HorizontalSpec {
  int elems;     // int16 elements per pixel of the row: 1 to 4
  int nch;       // channels computed, at most elems
  int outBytes;  // bytes per output pixel, at least nch
  int taps;
  int outW;
  const int32_t* start;
  const int16_t* w;
  // A hint for the vector kernels, the same result: two taps of one half
  // each and start[x] = start[0] + 2 x (an exact reduction by two).
  bool halving;
};

// Byte pairs of an exact 2 x 2 reduction: output byte i of a 4-byte group
// is the rounded mean of input bytes a[i] and b[i] of an 8-byte group, in
// two rows; a negative a[i] keeps the output byte.
struct BoxLayout {
  int8_t a[4], b[4];
};
constexpr BoxLayout kBoxPixels4{{0, 1, 2, 3}, {4, 5, 6, 7}};      // 4-byte pixels
constexpr BoxLayout kBoxPixels3of4{{0, 1, 2, -1}, {4, 5, 6, -1}};  // the same, alpha kept
constexpr BoxLayout kBox422{{0, 1, 4, 3}, {2, 5, 6, 7}};           // Y0 Cb Y1 Cr pairs

// One horizontal pass of two taps over a packed 4:2:2 row of 16-bit values
// (Y0 Cb Y1 Cr, luma at even elements, pair r's Cb and Cr at 4r + 1 and
// 4r + 3 from the row's first pair), straight into packed output. Pair q
// has at[4q] = element of Y0's first tap, at[4q + 1] = of Cb's first tap,
// at[4q + 2] = of Y1's first tap, and eight weights w[8q..]: Y0, Cb, Y1,
// Cr, two each. Output pair q, channel i (Y0, Cb, Y1, Cr):
//   sum over k < 2 of w[8q + 2i + k] * row[e + k * d]
// with e the channel's first tap (Cr: Cb's + 2) and d = 2 for luma, 4 for
// chroma, rounded off the 20 fraction bits and saturated. The row holds
// 16 spare elements after the last one read.
struct Linear422Spec {
  int pairs;
  const int32_t* at;
  const int16_t* w;
};

struct RowKernels {
  // rows of 3/4-byte pixels to 3/4-byte pixels; src and dst may be the
  // same rows when the pixel sizes are. Several rows a call, so that the
  // set-up is paid once per band.
  void (*swap)(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int rows,
               const SwapSpec& spec);
  // Rows of pairs of 3/4-byte B, G, R pixels to packed 4:2:2 (Cb Y0 Cr Y1
  // when cbFirst, else Y0 Cb Y1 Cr).
  void (*to422)(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int srcBpp,
                bool cbFirst, const YccMatrix& m);
  // Vertical pass: dst[j] = (sum over k < taps of w[k] * rows[k][j] + 128) >> 8
  // for j < n (taps even).
  void (*vertical)(const uint8_t* const* rows, const int16_t* w, int taps, int n, int16_t* dst);
  void (*horizontal)(const int16_t* row, const HorizontalSpec& spec, uint8_t* dst);
  // Exact 2 x 2 reduction: dst byte i of group g is
  //   (r0[8g + a[i]] + r0[8g + b[i]] + r1[8g + a[i]] + r1[8g + b[i]] + 2) >> 2,
  // which is what the two passes give when both halve exactly.
  void (*box2x2)(const uint8_t* r0, const uint8_t* r1, int groups, const BoxLayout& layout, uint8_t* dst);
  // Rows of packed 4:2:2 pairs (Cb Y0 Cr Y1 when cbFirst, else Y0 Cb Y1 Cr)
  // to B, G, R pixels (dstBpp 3) or B, G, R, alpha (dstBpp 4), both pixels
  // of a pair with the pair's chroma, in YccMatrix's 16-bit arithmetic.
  // Stream: streaming stores for the four-byte pixels where the kernel has
  // them (dst and dstStep on 32-byte boundaries, see streamingRows).
  void (*from422)(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int pairs, int rows, int dstBpp,
                  bool cbFirst, uint8_t alpha, const YccMatrix& m, bool stream);
  // dst[i] = src[2 i] for i < n (the luma or chroma of a packed 4:2:2 row).
  void (*evens)(const int16_t* src, int n, int16_t* dst);
  // dst[2 i] = a[i], dst[2 i + 1] = b[i] for i < n.
  void (*zip)(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst);
  // Exact 2 x 2 reduction of 3-byte pixels: byte c of output pixel i is
  //   (r0[6i + c] + r0[6i + 3 + c] + r1[6i + c] + r1[6i + 3 + c] + 2) >> 2.
  void (*box2x2Px3)(const uint8_t* r0, const uint8_t* r1, int pixels, uint8_t* dst);
  void (*linear422)(const int16_t* row, const Linear422Spec& spec, uint8_t* dst);
  // Nearest neighbour of 4-byte pixels: dst pixel i = src pixel at[i], i < n.
  void (*pick4)(const uint8_t* src, const int32_t* at, int n, uint8_t* dst);
  // Two rows s0, s1 of packed 4:2:2 pairs (Cb Y0 Cr Y1 when cbFirst, else
  // Y0 Cb Y1 Cr) to their luma rows y0, y1 and one row of each chroma
  // plane, the rounded mean of the two rows: cb[i] = (s0's + s1's + 1) >> 1.
  void (*to420)(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, int pairs,
                bool cbFirst);
  // One luma row and its chroma rows to one row of packed pairs; streaming
  // stores as from422.
  void (*from420)(const uint8_t* ys, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int pairs, bool cbFirst,
                  bool stream);
  // Exchanges the first n bytes of two rows that do not overlap.
  void (*exchange)(uint8_t* a, uint8_t* b, size_t n);
};

// The scalar reference.
const RowKernels& scalarKernels();
// The AVX2 kernels, or null without AVX2.
const RowKernels* avx2Kernels();
// The AVX-512 kernels (AVX2 where a kernel has no wider form), or null
// without AVX-512 BW and VBMI.
const RowKernels* avx512Kernels();
// What the primitives run: the widest set the processor has, or the
// narrower one ZAV_KERNEL_SET names (base/common/ZAVKernelSet.h).
const RowKernels& activeKernels();

}  // namespace imp

#endif
