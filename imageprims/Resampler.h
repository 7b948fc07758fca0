// Separable resampling of one plane of interleaved 8-bit samples, given the
// per-axis tables. A plane is described by its rows, the byte distance
// between pixels and the byte offsets of the channels inside a pixel, so the
// same code serves BGR, BGRA (alpha untouched) and the luma and chroma of
// packed 4:2:2.
#ifndef IMAGEPRIMS_RESAMPLER_H
#define IMAGEPRIMS_RESAMPLER_H

#include "imageprims/ResampleAxis.h"

#include <cstdint>

namespace imp {

struct PlaneLayout {
  int pixelBytes;   // distance between pixels
  int channels;     // channels resampled (at most 4)
  int offset[4];    // byte offset of each channel inside a pixel
};

class Resampler {
 public:
  // Writes outW x outH pixels at dst (its first written pixel); source
  // indices in the tables are absolute pixel positions from src. False when
  // scratch memory ran out.
  static bool run(const uint8_t* src, int srcStep, const PlaneLayout& srcLayout, uint8_t* dst, int dstStep,
                  const PlaneLayout& dstLayout, const ResampleAxis& ax, const ResampleAxis& ay, int outW, int outH);
};

}  // namespace imp

#endif
