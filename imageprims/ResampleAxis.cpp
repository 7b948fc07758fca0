/*
 * Builds flat tables that give, for each destination position, the source pixels to read and their
 * weights. The constructor takes the table width from taps(), then follows one of three paths:
 * overlap areas for SUPER, a single pixel for NN, kernel values for the rest. Each path keeps the
 * unclamped first position beside the clamped indices, and a last scan records the span of source
 * pixels used.
 */
#include "imageprims/ResampleAxis.h"

#include "imageprims/ImagePrims.h"

#include <algorithm>
#include <cmath>

namespace imp {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two-parameter cubic family of Mitchell and Netravali.
double bcCubic(double t, double B, double C) {
  t = std::fabs(t);
  if (t < 1.0)
    return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B)) / 6.0;
  if (t < 2.0)
    return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t + (8 * B + 24 * C)) / 6.0;
  return 0.0;
}

double sinc(double t) { return t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t); }

// Kernel value and support radius of the point-sampling interpolations.
double kernel(int interpolation, double t) {
  switch (interpolation) {
    case impInterLinear: return std::max(0.0, 1.0 - std::fabs(t));
    case impInterCubic:
    case impInterCubic2pCatmullRom: return bcCubic(t, 0.0, 0.5);
    case impInterCubic2pBSpline: return bcCubic(t, 1.0, 0.0);
    case impInterCubic2pB05C03: return bcCubic(t, 0.5, 0.3);
    case impInterLanczos: return std::fabs(t) < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
    default: return 0.0;
  }
}

int radius(int interpolation) {
  switch (interpolation) {
    case impInterLinear: return 1;
    case impInterLanczos: return 3;
    default: return 2;
  }
}

}  // namespace

bool ResampleAxis::supported(int interpolation) {
  switch (interpolation) {
    case impInterNN:
    case impInterLinear:
    case impInterCubic:
    case impInterCubic2pBSpline:
    case impInterCubic2pCatmullRom:
    case impInterCubic2pB05C03:
    case impInterSuper:
    case impInterLanczos: return true;
    default: return false;
  }
}

int ResampleAxis::taps(int interpolation, double factor) {
  if (interpolation == impInterNN) return 1;
  // A destination pixel covers 1 / factor source pixels, touching at most
  // that many plus one.
  if (interpolation == impInterSuper) return static_cast<int>(std::ceil(std::min(1.0 / factor, 64.0))) + 1;
  return 2 * radius(interpolation);
}

// index_ and weight_ are sized from taps_, so taps_ must stay declared before them in the class.
// Callers check supported() first: an unknown interpolation gets all-zero kernel values, which
// cannot be normalised.
ResampleAxis::ResampleAxis(int interpolation, double factor, double shift, int lo, int hi, int first, int count)
    : taps_(taps(interpolation, factor)),
      index_(static_cast<size_t>(count) * taps_),
      weight_(static_cast<size_t>(count) * taps_),
      first_(static_cast<size_t>(count > 0 ? count : 0)) {
  for (int i = 0; i < count; ++i) {
    int* idx = &index_[static_cast<size_t>(i) * taps_];
    float* w = &weight_[static_cast<size_t>(i) * taps_];
    const double d = first + i;
    if (interpolation == impInterSuper) {
      // Area average: the destination pixel's footprint [a, b) in source
      // pixel edges, weighted by its overlap with each source pixel.
      // Clamped near the ROI: positions beyond it read the edge pixel
      // anyway, and the integer conversions below stay in range.
      const double a = std::clamp((d - shift) / factor, lo - 2.0, hi + 2.0);
      const double b = std::clamp((d + 1.0 - shift) / factor, lo - 2.0, hi + 2.0);
      // Away from the clamps, factor 0.4, shift 0 and d = 1 give [2.5, 5): k0 is 2, the overlaps
      // are 0.5, 1, 1, 0 and the weights 0.2, 0.4, 0.4, 0.
      const int k0 = static_cast<int>(std::floor(a));
      double sum = 0.0;
      double ws[64];
      for (int k = 0; k < taps_; ++k) {
        const double lo2 = std::max(a, static_cast<double>(k0 + k));
        const double hi2 = std::min(b, static_cast<double>(k0 + k + 1));
        ws[k] = hi2 > lo2 ? hi2 - lo2 : 0.0;
        sum += ws[k];
      }
      first_[static_cast<size_t>(i)] = k0;
      for (int k = 0; k < taps_; ++k) {
        idx[k] = std::clamp(k0 + k, lo, hi);
        // The sum is zero when a and b clamp to the same limit; tap 0 then carries the whole
        // weight on an edge pixel.
        w[k] = static_cast<float>(sum > 0 ? ws[k] / sum : (k == 0 ? 1.0 : 0.0));
      }
      continue;
    }
    // Clamped near the ROI for the same reason.
    const double c = std::clamp((d + 0.5 - shift) / factor - 0.5, lo - 4.0, hi + 4.0);
    if (interpolation == impInterNN) {
      // Halves go to the higher pixel: factor 0.5, shift 0 and d = 0 give c = 0.5 and so source
      // pixel 1.
      first_[static_cast<size_t>(i)] = static_cast<int>(std::floor(c + 0.5));
      idx[0] = std::clamp(first_[static_cast<size_t>(i)], lo, hi);
      w[0] = 1.0f;
      continue;
    }
    const int r = radius(interpolation);
    // Leftmost of the 2r taps around c: for c = 2.25, linear reads pixels 2 and 3, cubic 1 to 4,
    // Lanczos 0 to 5.
    const int base = static_cast<int>(std::floor(c)) - r + 1;
    double ws[8];
    double sum = 0.0;
    for (int k = 0; k < taps_; ++k) {
      ws[k] = kernel(interpolation, c - (base + k));
      sum += ws[k];
    }
    first_[static_cast<size_t>(i)] = base;
    for (int k = 0; k < taps_; ++k) {
      idx[k] = std::clamp(base + k, lo, hi);
      // Sampled Lanczos values do not add up to exactly one; dividing by the sum keeps a flat area
      // at its own level.
      w[k] = static_cast<float>(ws[k] / sum);
    }
  }
  // With no positions there is no element to point at, so both bounds stay 0.
  if (!index_.empty()) {
    const auto mm = std::minmax_element(index_.begin(), index_.end());
    minIndex_ = *mm.first;
    maxIndex_ = *mm.second;
  }
}

}  // namespace imp
