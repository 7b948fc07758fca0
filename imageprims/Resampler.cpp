/*
 * Resamples in two float passes: a source row is first widened and filtered along x, then the
 * filtered rows are blended along y and saturated into the destination. The output rows are split
 * into bands that may run on several threads. Bands share the read-only source and tables and one
 * success flag; each has its own scratch memory and writes its own rows, so the split does not
 * change the result.
 */
#include "imageprims/Resampler.h"

#include "imageprims/PrimCommon.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace imp {

namespace {

// Horizontal pass of one source row: the used span of the row is first
// widened to floats, nch per pixel, so that the taps read whole pixels from
// a compact array; loop sizes are compile-time constants in the common
// cases so that the compiler vectorises across channels.
template <int Taps, int Nch>
void tapsFixed(const float* f, int base, const ResampleAxis& ax, int outW, float* __restrict out) {
  for (int x = 0; x < outW; ++x) {
    const int* ix = ax.index(x);
    const float* wx = ax.weight(x);
    float s[Nch] = {};
    for (int k = 0; k < Taps; ++k) {
      // f starts at source pixel base, not at pixel 0: with base 10, index 12 and three channels,
      // the tap reads from float 6.
      const float* p = f + static_cast<size_t>(ix[k] - base) * Nch;
      for (int c = 0; c < Nch; ++c) s[c] += wx[k] * p[c];
    }
    for (int c = 0; c < Nch; ++c) out[x * Nch + c] = s[c];
  }
}

// The fixed counts cover nearest, linear, cubic and Lanczos. An area average may have another
// count, such as 3 at factor 0.5, and then takes the general loop below.
template <int Nch>
void tapsAny(const float* f, int base, const ResampleAxis& ax, int outW, float* __restrict out) {
  switch (ax.taps()) {
    case 1: return tapsFixed<1, Nch>(f, base, ax, outW, out);
    case 2: return tapsFixed<2, Nch>(f, base, ax, outW, out);
    case 4: return tapsFixed<4, Nch>(f, base, ax, outW, out);
    case 6: return tapsFixed<6, Nch>(f, base, ax, outW, out);
    default: break;
  }
  const int taps = ax.taps();
  for (int x = 0; x < outW; ++x) {
    const int* ix = ax.index(x);
    const float* wx = ax.weight(x);
    float s[Nch] = {};
    for (int k = 0; k < taps; ++k) {
      const float* p = f + static_cast<size_t>(ix[k] - base) * Nch;
      for (int c = 0; c < Nch; ++c) s[c] += wx[k] * p[c];
    }
    for (int c = 0; c < Nch; ++c) out[x * Nch + c] = s[c];
  }
}

template <int Nch>
void widen(const uint8_t* __restrict row, const PlaneLayout& L, int first, int count, float* __restrict f) {
  const int pb = L.pixelBytes;
  int off[Nch];
  for (int c = 0; c < Nch; ++c) off[c] = L.offset[c];
  const uint8_t* p = row + static_cast<size_t>(first) * pb;
  // Both the pixel size and the channel order must match: three channels out of four-byte pixels
  // take the slower loop, which skips the fourth byte.
  bool packed = pb == Nch;
  for (int c = 0; c < Nch; ++c) packed = packed && off[c] == c;
  if (packed) {  // plain bytes to floats, which vectorises
    const int n = count * Nch;
    for (int i = 0; i < n; ++i) f[i] = p[i];
    return;
  }
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < Nch; ++c) f[i * Nch + c] = p[i * pb + off[c]];
}

template <int Nch>
void resampleRowN(const uint8_t* row, const PlaneLayout& L, const ResampleAxis& ax, int outW, float* widened,
                  float* out) {
  // The same first pixel must go to both calls, since tapsAny subtracts it from the table's
  // indices.
  const int first = ax.minIndex();
  widen<Nch>(row, L, first, ax.maxIndex() - first + 1, widened);
  tapsAny<Nch>(widened, first, ax, outW, out);
}

// Turns the run-time channel count into a template argument; a count outside 1 to 3 is handled as
// 4.
void resampleRow(const uint8_t* row, const PlaneLayout& L, const ResampleAxis& ax, int outW, float* widened,
                 float* out) {
  switch (L.channels) {
    case 1: return resampleRowN<1>(row, L, ax, outW, widened, out);
    case 2: return resampleRowN<2>(row, L, ax, outW, widened, out);
    case 3: return resampleRowN<3>(row, L, ax, outW, widened, out);
    default: return resampleRowN<4>(row, L, ax, outW, widened, out);
  }
}

// Rows of one band, with a small cache of horizontally resampled source
// rows: consecutive output rows mostly share their source rows.
void resampleBand(const uint8_t* src, int srcStep, const PlaneLayout& SL, uint8_t* dst, int dstStep,
                  const PlaneLayout& DL, const ResampleAxis& ax, const ResampleAxis& ay, int outW, int y0, int y1) {
  const int taps = ay.taps();
  const size_t rowFloats = static_cast<size_t>(outW) * SL.channels;
  std::vector<float> slots(rowFloats * taps);
  // -1 marks an empty slot, so the tables must hold no negative row. Being lower than any real
  // row, empty slots are also filled first.
  std::vector<int> slotRow(taps, -1);
  std::vector<float> acc(rowFloats);
  std::vector<float> widened(static_cast<size_t>(ax.maxIndex() - ax.minIndex() + 1) * SL.channels);
  for (int y = y0; y < y1; ++y) {
    const int* iy = ay.index(y);
    const float* wy = ay.weight(y);
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int k = 0; k < taps; ++k) {
      int slot = -1;
      for (int s = 0; s < taps; ++s)
        if (slotRow[s] == iy[k]) slot = s;
      // A free slot is sure to exist: a row is loaded only when absent, so no row sits in two
      // slots, and with iy[k] missing at most taps - 1 slots hold needed rows. With two taps and
      // rows 4 and 5 cached, an output row needing 5 and 6 reuses 5 and replaces 4.
      if (slot < 0) {
        // Evict the lowest row that this output row does not need.
        for (int s = 0; s < taps; ++s) {
          bool needed = false;
          for (int j = 0; j < taps; ++j) needed = needed || slotRow[s] == iy[j];
          if (!needed && (slot < 0 || slotRow[s] < slotRow[slot])) slot = s;
        }
        resampleRow(rowAt(src, srcStep, iy[k]), SL, ax, outW, widened.data(), &slots[rowFloats * slot]);
        slotRow[slot] = iy[k];
      }
      const float w = wy[k];
      const float* r = &slots[rowFloats * slot];
      for (size_t i = 0; i < rowFloats; ++i) acc[i] += w * r[i];
    }
    uint8_t* d = rowAt(dst, dstStep, y);
    const int nch = SL.channels;
    // The source layout sets the channel count for both sides, so the two layouts must agree on
    // it. Cubic and Lanczos weights can be negative, so sums may leave 0..255 until sat8f clamps
    // them.
    for (int x = 0; x < outW; ++x)
      for (int c = 0; c < nch; ++c) d[x * DL.pixelBytes + DL.offset[c]] = sat8f(acc[x * nch + c]);
  }
}

}  // namespace

bool Resampler::run(const uint8_t* src, int srcStep, const PlaneLayout& SL, uint8_t* dst, int dstStep,
                    const PlaneLayout& DL, const ResampleAxis& ax, const ResampleAxis& ay, int outW, int outH) {
  std::atomic<bool> ok{true};
  auto band = [&](int y0, int y1) {
    // Catching here keeps the exception from leaving the band's body on a pool thread. The scratch
    // is allocated before the first write, so a failed band leaves its rows untouched while other
    // bands may still write theirs.
    try {
      resampleBand(src, srcStep, SL, dst, dstStep, DL, ax, ay, outW, y0, y1);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  };
  // Each band starts with an empty row cache, so source rows at a band's border may be filtered
  // twice.
  forBands(outH, outW, band);
  return ok;
}

}  // namespace imp
