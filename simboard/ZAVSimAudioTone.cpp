#include "simboard/ZAVSimAudioTone.h"

#include <cmath>

uint64_t ZAVSimAudioTone::Start(uint64_t tick, uint32_t num, uint32_t den) {
  if (num == 0) return 0;
  return static_cast<uint64_t>((static_cast<unsigned __int128>(tick) * kSampleRate * den) / num);
}

uint32_t ZAVSimAudioTone::SamplesOfFrame(uint64_t tick, uint32_t num, uint32_t den) {
  return static_cast<uint32_t>(Start(tick + 1, num, den) - Start(tick, num, den));
}

void ZAVSimAudioTone::Fill(int32_t* out, uint64_t first, uint32_t samples, uint32_t channels) {
  const double kTwoPi = 6.283185307179586;
  const double amplitude = 0.1 * 8388607.0;  // -20 dBFS of 24 bits
  for (uint32_t pair = 0; pair * 2 < channels; ++pair) {
    const uint64_t f = PairFrequency(pair);
    for (uint32_t i = 0; i < samples; ++i) {
      // Phase from the sample number modulo one second keeps it exact.
      const uint64_t n = (first + i) % kSampleRate;
      const double v = amplitude * std::sin(kTwoPi * static_cast<double>((n * f) % kSampleRate) / kSampleRate);
      const int32_t s = static_cast<int32_t>(std::lround(v)) * 256;
      int32_t* frame = out + static_cast<uint64_t>(i) * channels;
      frame[2 * pair] = s;
      if (2 * pair + 1 < channels) frame[2 * pair + 1] = s;
    }
  }
}
