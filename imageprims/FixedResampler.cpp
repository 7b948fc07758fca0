#include "imageprims/FixedResampler.h"

#include "imageprims/PrimCommon.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace imp {

namespace {

// Output rows are handed to threads in chunks of this many.
constexpr int kRowChunk = 8;
// Threads pay for their start from about this many output pixels each.
constexpr long kPixelsPerThread = 1L << 17;

// Runs row(scratch, y) for every output row, in chunks of rows spread over
// the work pool for large outputs. Each chunk has its own scratch; when
// memory for it runs out the rest of the chunk is skipped and the call
// answers false.
template <typename Scratch, typename Make, typename Row>
bool overRows(int outH, long outPixels, Make make, Row row) {
  std::atomic<bool> ok{true};
  const long want = outPixels / kPixelsPerThread;
  const int threads = static_cast<int>(std::min<long>(want, threadLimit()));
  const int chunks = (outH + kRowChunk - 1) / kRowChunk;
  ZAVWorkPool::Run(chunks, threads - 1, [&](int c) {
    try {
      Scratch s = make();
      const int y1 = std::min(outH, (c + 1) * kRowChunk);
      for (int y = c * kRowChunk; y < y1; ++y) row(s, y);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  });
  return ok;
}

// Repeats the edge pixels of an extended row (elems values per pixel)
// into its pads: [0, left) from pixel left, and from pixel left + used on.
void extendEdges(int16_t* ext, int elems, int left, int used, int total) {
  for (int i = 0; i < left; ++i) std::memcpy(ext + i * elems, ext + left * elems, sizeof(int16_t) * elems);
  const int16_t* lastPx = ext + (left + used - 1) * elems;
  for (int i = left + used; i < total; ++i) std::memcpy(ext + i * elems, lastPx, sizeof(int16_t) * elems);
}

// Two taps of one half each at position y.
bool halves(const FixedAxis& a, int y) {
  constexpr int half = 1 << (kWeightBits - 1);
  return a.taps() == 2 && a.weights()[2 * static_cast<size_t>(y)] == half &&
         a.weights()[2 * static_cast<size_t>(y) + 1] == half;
}

}  // namespace

FixedAxis::FixedAxis(const ResampleAxis& axis, int count) {
  constexpr int one = 1 << kWeightBits;
  // Trailing taps whose weights round to zero everywhere are dropped (an
  // exact 2:1 area reduction has a third, empty tap); the sums are the same.
  int t = 1;
  for (int i = 0; i < count; ++i)
    for (int k = t; k < axis.taps(); ++k)
      if (std::lround(static_cast<double>(axis.weight(i)[k]) * one) != 0) t = k + 1;
  taps_ = t + (t & 1);
  start_.resize(static_cast<size_t>(count));
  weights_.assign(static_cast<size_t>(count) * taps_, 0);
  index_.resize(static_cast<size_t>(count) * taps_);
  first_ = axis.minIndex();
  last_ = axis.maxIndex();
  int lowest = first_, highest = last_;
  for (int i = 0; i < count; ++i) {
    lowest = std::min(lowest, axis.first(i));
    highest = std::max(highest, axis.first(i) + taps_ - 1);
  }
  padLeft_ = first_ - lowest;
  // A spare of 8 pixels: the vector kernels read whole 16-byte groups.
  extended_ = padLeft_ + (highest - lowest + 1) - (first_ - lowest) + 8;
  for (int i = 0; i < count; ++i) {
    const float* wf = axis.weight(i);
    int16_t* w = &weights_[static_cast<size_t>(i) * taps_];
    int* idx = &index_[static_cast<size_t>(i) * taps_];
    int sum = 0, biggest = 0;
    for (int k = 0; k < t; ++k) {
      w[k] = static_cast<int16_t>(std::lround(static_cast<double>(wf[k]) * one));
      sum += w[k];
      if (std::abs(w[k]) > std::abs(w[biggest])) biggest = k;
      idx[k] = axis.index(i)[k];
    }
    // The rounding error goes to the largest weight: the sum is exactly one.
    w[biggest] = static_cast<int16_t>(w[biggest] + one - sum);
    for (int k = t; k < taps_; ++k) idx[k] = idx[0];
    start_[static_cast<size_t>(i)] = axis.first(i) - first_ + padLeft_;
  }
  halving_ = taps_ == 2 && count > 0;
  for (int i = 0; i < count && halving_; ++i)
    halving_ = weights_[2 * static_cast<size_t>(i)] == one / 2 && weights_[2 * static_cast<size_t>(i) + 1] == one / 2 &&
               start_[static_cast<size_t>(i)] == start_[0] + 2 * i;
}

bool FixedResampler::runPixels(const RowKernels& kern, const uint8_t* src, int srcStep, int bpp, int nch,
                               uint8_t* dst, int dstStep, const ResampleAxis& ax, const ResampleAxis& ay, int outW,
                               int outH) {
  const long outPixels = static_cast<long>(outW) * outH;
  if (ax.taps() == 1 && ay.taps() == 1) {
    // Nearest neighbour: a copy of the chosen pixels.
    struct None {};
    std::vector<int32_t> at(static_cast<size_t>(outW));
    for (int x = 0; x < outW; ++x) at[static_cast<size_t>(x)] = ax.index(x)[0];
    const int32_t* __restrict xs = at.data();
    return overRows<None>(outH, outPixels, [] { return None{}; }, [&](None&, int y) {
      const uint8_t* __restrict s = rowAt(src, srcStep, ay.index(y)[0]);
      uint8_t* __restrict d = rowAt(dst, dstStep, y);
      const int w = outW;
      if (bpp == 4 && nch == 4) {
        kern.pick4(s, xs, w, d);
      } else if (bpp == 3) {
        for (int x = 0; x < w; ++x) std::memcpy(d + 3 * x, s + 3 * static_cast<size_t>(xs[x]), 3);
      } else {
        for (int x = 0; x < w; ++x) std::memcpy(d + 4 * x, s + 4 * static_cast<size_t>(xs[x]), 3);
      }
    });
  }
  const FixedAxis fx(ax, outW), fy(ay, outH);
  const int used = fx.last() - fx.first() + 1;
  const HorizontalSpec spec{bpp, nch, bpp, fx.taps(), outW, fx.start(), fx.weights(), fx.halving()};
  // An exact reduction by two in x, inside the source, and in y on a row
  // whose two weights are halves: the two passes reduce to one 2 x 2 mean.
  const int px0 = fx.first() + (outW > 0 ? fx.start()[0] : 0) - fx.padLeft();
  const bool boxX = (bpp == 4 || (bpp == 3 && nch == 3)) && fx.halving() && px0 >= fx.first() && px0 + 2 * outW - 1 <= fx.last();
  const BoxLayout& box = nch == 4 ? kBoxPixels4 : kBoxPixels3of4;
  struct Scratch {
    std::vector<int16_t> ext;
    std::vector<const uint8_t*> rows;
  };
  // Scratch rows are made on a chunk's first row that needs them: the 2 x 2
  // mean needs none, and at 2160p making them for every chunk cost a few
  // percent of the frame.
  return overRows<Scratch>(
      outH, outPixels, [] { return Scratch{}; },
      [&](Scratch& s, int y) {
        if (boxX && halves(fy, y)) {
          const uint8_t* r0 = rowAt(src, srcStep, fy.index(y, 0)) + static_cast<size_t>(px0) * bpp;
          const uint8_t* r1 = rowAt(src, srcStep, fy.index(y, 1)) + static_cast<size_t>(px0) * bpp;
          if (bpp == 4) kern.box2x2(r0, r1, outW, box, rowAt(dst, dstStep, y));
          else kern.box2x2Px3(r0, r1, outW, rowAt(dst, dstStep, y));
          return;
        }
        if (s.ext.empty()) {
          s.ext.resize(static_cast<size_t>(fx.extendedPixels()) * bpp);
          s.rows.resize(static_cast<size_t>(fy.taps()));
        }
        for (int k = 0; k < fy.taps(); ++k)
          s.rows[k] = rowAt(src, srcStep, fy.index(y, k)) + static_cast<size_t>(fx.first()) * bpp;
        int16_t* ext = s.ext.data();
        kern.vertical(s.rows.data(), fy.weights() + static_cast<size_t>(y) * fy.taps(), fy.taps(), used * bpp,
                      ext + static_cast<size_t>(fx.padLeft()) * bpp);
        extendEdges(ext, bpp, fx.padLeft(), used, fx.extendedPixels());
        kern.horizontal(ext, spec, rowAt(dst, dstStep, y));
      });
}

bool FixedResampler::linear422(const RowKernels& kern, const uint8_t* src, int srcStep, int x0, int x1,
                               uint8_t* dst, int dstStep, const FixedAxis& fl, const FixedAxis& fc,
                               const FixedAxis& fy, int boxFrom, int outW, int outH) {
  const int pairsOut = outW / 2;
  // Absolute first source pixel of output pixel x's luma taps, and first
  // source pair of output pair q's chroma taps.
  auto lumaAt = [&](int x) { return fl.start()[x] - fl.padLeft() + fl.first(); };
  auto chromaAt = [&](int q) { return fc.start()[q] - fc.padLeft() + fc.first(); };
  // The packed row spans whole pairs [e0, e1] that hold every tap.
  int low = x0, high = x1;
  for (int x = 0; x < 2 * pairsOut; ++x) low = std::min(low, lumaAt(x)), high = std::max(high, lumaAt(x) + 1);
  for (int q = 0; q < pairsOut; ++q)
    low = std::min(low, 2 * chromaAt(q)), high = std::max(high, 2 * chromaAt(q) + 3);
  const int e0 = low & ~1, e1 = high | 1, r0 = e0 / 2, r1 = e1 / 2;
  std::vector<int32_t> at(static_cast<size_t>(pairsOut) * 4, 0);
  std::vector<int16_t> w(static_cast<size_t>(pairsOut) * 8);
  for (int q = 0; q < pairsOut; ++q) {
    int32_t* a = &at[4 * static_cast<size_t>(q)];
    int16_t* wq = &w[8 * static_cast<size_t>(q)];
    a[0] = 2 * (lumaAt(2 * q) - e0);
    a[1] = 4 * (chromaAt(q) - r0) + 1;
    a[2] = 2 * (lumaAt(2 * q + 1) - e0);
    for (int k = 0; k < 2; ++k) {
      wq[k] = fl.weights()[4 * static_cast<size_t>(q) + k];
      wq[2 + k] = wq[6 + k] = fc.weights()[2 * static_cast<size_t>(q) + k];
      wq[4 + k] = fl.weights()[4 * static_cast<size_t>(q) + 2 + k];
    }
  }
  const Linear422Spec spec{pairsOut, at.data(), w.data()};
  const size_t extElems = 2 * static_cast<size_t>(e1 - e0 + 1) + 16;
  const int rowElems = (x1 - x0 + 1) * 2;
  struct Scratch {
    std::vector<int16_t> ext;
    std::vector<const uint8_t*> rows;
  };
  // Scratch made lazily, as in runPixels.
  return overRows<Scratch>(
      outH, static_cast<long>(outW) * outH, [] { return Scratch{}; },
      [&](Scratch& s, int y) {
        if (boxFrom >= 0 && halves(fy, y)) {
          kern.box2x2(rowAt(src, srcStep, fy.index(y, 0)) + static_cast<size_t>(boxFrom) * 2,
                      rowAt(src, srcStep, fy.index(y, 1)) + static_cast<size_t>(boxFrom) * 2, pairsOut, kBox422,
                      rowAt(dst, dstStep, y));
          return;
        }
        if (s.ext.empty()) {
          s.ext.resize(extElems);
          s.rows.resize(static_cast<size_t>(fy.taps()));
        }
        for (int k = 0; k < fy.taps(); ++k)
          s.rows[k] = rowAt(src, srcStep, fy.index(y, k)) + static_cast<size_t>(x0) * 2;
        int16_t* e = s.ext.data();
        kern.vertical(s.rows.data(), fy.weights() + static_cast<size_t>(y) * fy.taps(), fy.taps(), rowElems,
                      e + 2 * (x0 - e0));
        // Outside the used pixels and pairs the taps read the edge values,
        // as the clamped source positions do.
        const int16_t yl = e[2 * (fl.first() - e0)], yr = e[2 * (fl.last() - e0)];
        for (int p = e0; p < fl.first(); ++p) e[2 * (p - e0)] = yl;
        for (int p = fl.last() + 1; p <= e1; ++p) e[2 * (p - e0)] = yr;
        for (int c = 1; c <= 3; c += 2) {
          const int16_t cl = e[4 * (fc.first() - r0) + c], cr = e[4 * (fc.last() - r0) + c];
          for (int r = r0; r < fc.first(); ++r) e[4 * (r - r0) + c] = cl;
          for (int r = fc.last() + 1; r <= r1; ++r) e[4 * (r - r0) + c] = cr;
        }
        kern.linear422(e, spec, rowAt(dst, dstStep, y));
      });
}

bool FixedResampler::run422(const RowKernels& kern, const uint8_t* src, int srcStep, int x0, int x1, uint8_t* dst,
                            int dstStep, const ResampleAxis& axLuma, const ResampleAxis& axChroma,
                            const ResampleAxis& ay, int outW, int outH) {
  const int pairsOut = outW / 2;
  const FixedAxis fl(axLuma, outW), fc(axChroma, pairsOut), fy(ay, outH);
  const int rowElems = (x1 - x0 + 1) * 2;
  const int usedL = fl.last() - fl.first() + 1, usedC = fc.last() - fc.first() + 1;
  const HorizontalSpec lumaSpec{1, 1, 1, fl.taps(), outW, fl.start(), fl.weights(), fl.halving()};
  const HorizontalSpec chromaSpec{2, 2, 2, fc.taps(), pairsOut, fc.start(), fc.weights(), fc.halving()};
  // Luma and chroma both halve exactly from the same even pixel, inside
  // the source: see runPixels.
  const int px0 = fl.first() + (outW > 0 ? fl.start()[0] : 0) - fl.padLeft();
  const int pair0 = fc.first() + (pairsOut > 0 ? fc.start()[0] : 0) - fc.padLeft();
  const bool boxX = fl.halving() && fc.halving() && px0 % 2 == 0 && 2 * pair0 == px0 && px0 >= fl.first() &&
                    px0 + 2 * outW - 1 <= fl.last() && pair0 >= fc.first() && pair0 + 2 * pairsOut - 1 <= fc.last();
  if (fl.taps() == 2 && fc.taps() == 2 && pairsOut > 0)
    return linear422(kern, src, srcStep, x0, x1, dst, dstStep, fl, fc, fy, boxX ? px0 : -1, outW, outH);
  struct Scratch {
    std::vector<int16_t> mid, luma, chroma;
    std::vector<uint8_t> outLuma, outChroma;
    std::vector<const uint8_t*> rows;
  };
  return overRows<Scratch>(
      outH, static_cast<long>(outW) * outH,
      [&] {
        Scratch s;
        s.mid.resize(static_cast<size_t>(rowElems));
        s.luma.resize(static_cast<size_t>(fl.extendedPixels()));
        s.chroma.resize(static_cast<size_t>(fc.extendedPixels()) * 2);
        s.outLuma.resize(static_cast<size_t>(outW));
        s.outChroma.resize(static_cast<size_t>(pairsOut) * 2);
        s.rows.resize(static_cast<size_t>(fy.taps()));
        return s;
      },
      [&](Scratch& s, int y) {
        if (boxX && halves(fy, y)) {
          kern.box2x2(rowAt(src, srcStep, fy.index(y, 0)) + static_cast<size_t>(px0) * 2,
                      rowAt(src, srcStep, fy.index(y, 1)) + static_cast<size_t>(px0) * 2, pairsOut, kBox422,
                      rowAt(dst, dstStep, y));
          return;
        }
        for (int k = 0; k < fy.taps(); ++k)
          s.rows[k] = rowAt(src, srcStep, fy.index(y, k)) + static_cast<size_t>(x0) * 2;
        const int16_t* mid = s.mid.data();
        kern.vertical(s.rows.data(), fy.weights() + static_cast<size_t>(y) * fy.taps(), fy.taps(), rowElems,
                      s.mid.data());
        // Luma of pixel p is element 2 (p - x0); the odd elements are Cb and
        // Cr in turn, pair q's at 4 (q - x0 / 2) + 1 and + 3.
        kern.evens(mid + 2 * (fl.first() - x0), usedL, s.luma.data() + fl.padLeft());
        kern.evens(mid + 4 * (fc.first() - x0 / 2) + 1, 2 * usedC, s.chroma.data() + 2 * fc.padLeft());
        extendEdges(s.luma.data(), 1, fl.padLeft(), usedL, fl.extendedPixels());
        extendEdges(s.chroma.data(), 2, fc.padLeft(), usedC, fc.extendedPixels());
        kern.horizontal(s.luma.data(), lumaSpec, s.outLuma.data());
        kern.horizontal(s.chroma.data(), chromaSpec, s.outChroma.data());
        // Y0 Cb Y1 Cr: luma bytes and chroma bytes (Cb, Cr in turn) alternate.
        kern.zip(s.outLuma.data(), s.outChroma.data(), 2 * pairsOut, rowAt(dst, dstStep, y));
      });
}

}  // namespace imp
