// Fixed-point separable resampling of 8-bit images, the fast path of the
// resize primitives. Each output row is first blended vertically from its
// source rows into a row of 16-bit values (6 fraction bits), which is then
// extended by its edge pixels on both sides so that the horizontal taps
// read neighbouring elements without clamping, and filtered horizontally
// into the output. Weights have 14 fraction bits and sum to exactly one,
// so flat areas stay exact; the result is within one level of the float
// reference (Resampler), which stays as the reference the tests use.
#ifndef IMAGEPRIMS_FIXEDRESAMPLER_H
#define IMAGEPRIMS_FIXEDRESAMPLER_H

#include "imageprims/ResampleAxis.h"
#include "imageprims/RowKernels.h"

#include <cstdint>
#include <vector>

namespace imp {

// One axis in fixed point: an even number of taps per position, the first
// (unclamped) source position relative to an extended row, and weights.
class FixedAxis {
 public:
  explicit FixedAxis(const ResampleAxis& axis, int count);
  int taps() const { return taps_; }
  int count() const { return static_cast<int>(start_.size()); }
  // Pixels before the first used source pixel in the extended row.
  int padLeft() const { return padLeft_; }
  // Pixels of the extended row: left pad, used span, right pad and spare.
  int extendedPixels() const { return extended_; }
  int first() const { return first_; }  // first used source pixel
  int last() const { return last_; }    // last used source pixel
  const int32_t* start() const { return start_.data(); }
  const int16_t* weights() const { return weights_.data(); }
  // Clamped source index of tap k of position i (padding taps repeat tap 0).
  int index(int i, int k) const { return index_[static_cast<size_t>(i) * taps_ + k]; }
  // Two taps of one half each, position i starting two source pixels after
  // position i - 1: an exact reduction by two.
  bool halving() const { return halving_; }

 private:
  int taps_ = 0, padLeft_ = 0, extended_ = 0, first_ = 0, last_ = 0;
  bool halving_ = false;
  std::vector<int32_t> start_;
  std::vector<int16_t> weights_;
  std::vector<int> index_;
};

class FixedResampler {
 public:
  // Resamples outW x outH pixels of bpp bytes (channels 0..nch-1, the rest
  // of a pixel untouched) into dst, its first written pixel. Source
  // indices of the axes are absolute pixel positions from src. False when
  // scratch memory ran out.
  static bool runPixels(const RowKernels& k, const uint8_t* src, int srcStep, int bpp, int nch, uint8_t* dst,
                        int dstStep, const ResampleAxis& ax, const ResampleAxis& ay, int outW, int outH);
  // Packed 4:2:2 in Y0 Cb Y1 Cr order: luma on the pixel axis, chroma on
  // the pair axis, the same rows. outW is even; source pixels [x0, x1]
  // are whole pairs.
  static bool run422(const RowKernels& k, const uint8_t* src, int srcStep, int x0, int x1, uint8_t* dst, int dstStep,
                     const ResampleAxis& axLuma, const ResampleAxis& axChroma, const ResampleAxis& ay, int outW,
                     int outH);

 private:
  // run422 when luma and chroma both have two taps: one horizontal pass
  // over the packed row. boxFrom: first source pixel of the one-pass 2 x 2
  // mean for rows that halve exactly, or -1.
  static bool linear422(const RowKernels& k, const uint8_t* src, int srcStep, int x0, int x1, uint8_t* dst,
                        int dstStep, const FixedAxis& fl, const FixedAxis& fc, const FixedAxis& fy, int boxFrom,
                        int outW, int outH);
};

}  // namespace imp

#endif
