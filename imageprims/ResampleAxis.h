// One axis of a separable resampling: for every destination position the
// source indices and weights that make it.
//
// Geometry (pixel centres): destination pixel d samples the source at
//   c = (d + 0.5 - shift) / factor - 0.5
// in source pixel coordinates. Indices are clamped into the source ROI
// [lo, hi], so the ROI's edge pixels are repeated past it.
#ifndef IMAGEPRIMS_RESAMPLEAXIS_H
#define IMAGEPRIMS_RESAMPLEAXIS_H

#include <cstddef>
#include <vector>

namespace imp {

class ResampleAxis {
 public:
  // True for an interpolation this code offers (see ImagePrims.h).
  static bool supported(int interpolation);
  // Taps per destination position; SUPER depends on the factor.
  static int taps(int interpolation, double factor);

  // Builds the table for destination positions [first, first + count).
  ResampleAxis(int interpolation, double factor, double shift, int lo, int hi, int first, int count);

  int taps() const { return taps_; }
  const int* index(int i) const { return &index_[static_cast<size_t>(i) * taps_]; }
  const float* weight(int i) const { return &weight_[static_cast<size_t>(i) * taps_]; }
  // Source position of tap 0 before clamping: tap k reads position
  // first(i) + k, whose clamped value is index(i)[k]. The fixed-point path
  // extends its rows by the edge pixels and reads unclamped positions.
  int first(int i) const { return first_[static_cast<size_t>(i)]; }
  // Lowest and highest source index the table uses.
  int minIndex() const { return minIndex_; }
  int maxIndex() const { return maxIndex_; }

 private:
  int taps_;
  int minIndex_ = 0, maxIndex_ = 0;
  std::vector<int> index_;
  std::vector<float> weight_;
  std::vector<int> first_;
};

}  // namespace imp

#endif
