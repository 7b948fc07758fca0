#include "imageprims/Resampler.h"

#include "imageprims/PrimCommon.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace imp {

namespace {

// Horizontal pass of one source row into floats; the common two-tap
// (linear) case has its loop sizes fixed at compile time.
template <int Taps, int Nch>
void resampleRowFixed(const uint8_t* row, const PlaneLayout& L, const ResampleAxis& ax, int outW, float* out) {
  const int pb = L.pixelBytes;
  int off[Nch];
  for (int c = 0; c < Nch; ++c) off[c] = L.offset[c];
  for (int x = 0; x < outW; ++x) {
    const int* ix = ax.index(x);
    const float* wx = ax.weight(x);
    for (int c = 0; c < Nch; ++c) {
      float s = 0.0f;
      for (int k = 0; k < Taps; ++k) s += wx[k] * row[ix[k] * pb + off[c]];
      out[x * Nch + c] = s;
    }
  }
}

void resampleRow(const uint8_t* row, const PlaneLayout& L, const ResampleAxis& ax, int outW, float* out) {
  const int taps = ax.taps();
  const int nch = L.channels;
  if (taps == 2) {
    switch (nch) {
      case 1: return resampleRowFixed<2, 1>(row, L, ax, outW, out);
      case 2: return resampleRowFixed<2, 2>(row, L, ax, outW, out);
      case 3: return resampleRowFixed<2, 3>(row, L, ax, outW, out);
      case 4: return resampleRowFixed<2, 4>(row, L, ax, outW, out);
      default: break;
    }
  }
  for (int x = 0; x < outW; ++x) {
    const int* ix = ax.index(x);
    const float* wx = ax.weight(x);
    for (int c = 0; c < nch; ++c) {
      const uint8_t* p = row + L.offset[c];
      float s = 0.0f;
      for (int k = 0; k < taps; ++k) s += wx[k] * p[ix[k] * L.pixelBytes];
      out[x * nch + c] = s;
    }
  }
}

// Rows of one band, with a small cache of horizontally resampled source
// rows: consecutive output rows mostly share their source rows.
void resampleBand(const uint8_t* src, int srcStep, const PlaneLayout& SL, uint8_t* dst, int dstStep,
                  const PlaneLayout& DL, const ResampleAxis& ax, const ResampleAxis& ay, int outW, int y0, int y1) {
  const int taps = ay.taps();
  const size_t rowFloats = static_cast<size_t>(outW) * SL.channels;
  std::vector<float> slots(rowFloats * taps);
  std::vector<int> slotRow(taps, -1);
  std::vector<float> acc(rowFloats);
  for (int y = y0; y < y1; ++y) {
    const int* iy = ay.index(y);
    const float* wy = ay.weight(y);
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int k = 0; k < taps; ++k) {
      int slot = -1;
      for (int s = 0; s < taps; ++s)
        if (slotRow[s] == iy[k]) slot = s;
      if (slot < 0) {
        // Evict the lowest row that this output row does not need.
        for (int s = 0; s < taps; ++s) {
          bool needed = false;
          for (int j = 0; j < taps; ++j) needed = needed || slotRow[s] == iy[j];
          if (!needed && (slot < 0 || slotRow[s] < slotRow[slot])) slot = s;
        }
        resampleRow(rowAt(src, srcStep, iy[k]), SL, ax, outW, &slots[rowFloats * slot]);
        slotRow[slot] = iy[k];
      }
      const float w = wy[k];
      const float* r = &slots[rowFloats * slot];
      for (size_t i = 0; i < rowFloats; ++i) acc[i] += w * r[i];
    }
    uint8_t* d = rowAt(dst, dstStep, y);
    const int nch = SL.channels;
    for (int x = 0; x < outW; ++x)
      for (int c = 0; c < nch; ++c) d[x * DL.pixelBytes + DL.offset[c]] = sat8f(acc[x * nch + c]);
  }
}

}  // namespace

bool Resampler::run(const uint8_t* src, int srcStep, const PlaneLayout& SL, uint8_t* dst, int dstStep,
                    const PlaneLayout& DL, const ResampleAxis& ax, const ResampleAxis& ay, int outW, int outH) {
  std::atomic<bool> ok{true};
  auto band = [&](int y0, int y1) {
    try {
      resampleBand(src, srcStep, SL, dst, dstStep, DL, ax, ay, outW, y0, y1);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  };
  if (static_cast<long>(outW) * outH < kParallelPixels || outH < 2) {
    band(0, outH);
    return ok;
  }
#pragma omp parallel
  {
    const int n = omp_get_num_threads();
    const int t = omp_get_thread_num();
    const int y0 = static_cast<int>(static_cast<long>(outH) * t / n);
    const int y1 = static_cast<int>(static_cast<long>(outH) * (t + 1) / n);
    if (y1 > y0) band(y0, y1);
  }
  return ok;
}

}  // namespace imp
