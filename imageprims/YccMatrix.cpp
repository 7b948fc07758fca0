/*
 * Turns the red and blue luma weights of a standard into the integer coefficients that the row
 * kernels multiply with. The green weight is what the other two leave of 1, and both conversion
 * directions come from the same three weights, so they stay matched. Each matrix is built on first
 * use and kept in a function-local static, so the returned reference stays valid.
 */
#include "imageprims/YccMatrix.h"

#include <cmath>

namespace imp {

namespace {

// Rounds to nearest, halves away from zero: 0.5 becomes 32768.
int fix(double v) { return static_cast<int>(std::lround(v * (1 << YccMatrix::kShift))); }

YccMatrix make(double kr, double kb) {
  const double kg = 1.0 - kr - kb;
  const double ys = 219.0 / 255.0;
  const double cs = 224.0 / 255.0;
  const double cbDen = 2.0 * (1.0 - kb);
  const double crDen = 2.0 * (1.0 - kr);
  YccMatrix m{};
  m.yr = fix(ys * kr);
  m.yg = fix(ys * kg);
  m.yb = fix(ys * kb);
  m.cbr = fix(-cs * kr / cbDen);
  m.cbg = fix(-cs * kg / cbDen);
  m.cbb = fix(cs * (1.0 - kb) / cbDen);
  m.crr = fix(cs * (1.0 - kr) / crDen);
  m.crg = fix(-cs * kg / crDen);
  m.crb = fix(-cs * kb / crDen);
  const double ky = 255.0 / 219.0;
  m.dy = static_cast<int>(std::lround(ky * (1 << 14)));
  // The luma product is truncated, not rounded: this offset (found best
  // over all inputs of both matrices) balances that with the final half.
  m.dyOff = static_cast<int>(std::lround(32.0 - 16.0 * ky * 64.0));
  auto chroma = [](double k) { return static_cast<int>(std::lround(k * (1 << 13))); };
  m.dr = chroma(255.0 / 224.0 * crDen);
  m.db = chroma(255.0 / 224.0 * cbDen);
  m.dgb = chroma(-255.0 / 224.0 * cbDen * kb / kg);
  m.dgr = chroma(-255.0 / 224.0 * crDen * kr / kg);
  return m;
}

}  // namespace

const YccMatrix& YccMatrix::bt601() {
  static const YccMatrix m = make(0.299, 0.114);
  return m;
}

const YccMatrix& YccMatrix::bt709() {
  static const YccMatrix m = make(0.2126, 0.0722);
  return m;
}

}  // namespace imp
