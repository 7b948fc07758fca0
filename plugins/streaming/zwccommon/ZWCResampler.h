// The capture path's audio resampler: one channel of 16-bit samples from the
// card's 48 kHz to the host's 44.1 kHz with a four-tap Catmull-Rom
// interpolator in fixed point (32 phases, weights in 1/65536), gain 0.98.
#pragma once

#include <cstdint>

// Weights of phase 0-31 for the samples at -1, 0, +1 and +2.
const int32_t* CubicPhaseWeights(uint32_t phase);

// Writes destination indices f .. e-1 (f and e scaled from the first and end
// source index) every `stride` elements. Taps that fall before the first or
// after the last source sample read the edge sample, so nothing outside the
// source block is ever touched.
void ResampleCubic(const int16_t* source, int16_t* destination, uint16_t firstSource, uint16_t endSource,
                   int32_t sourceCount, int32_t destinationCount, int16_t stride);
