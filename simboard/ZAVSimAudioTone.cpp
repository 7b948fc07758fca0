#include "simboard/ZAVSimAudioTone.h"

#include <cmath>
#include <vector>

uint64_t ZAVSimAudioTone::Start(uint64_t tick, uint32_t num, uint32_t den) {
  if (num == 0) return 0;
  return static_cast<uint64_t>((static_cast<unsigned __int128>(tick) * kSampleRate * den) / num);
}

uint32_t ZAVSimAudioTone::SamplesOfFrame(uint64_t tick, uint32_t num, uint32_t den) {
  return static_cast<uint32_t>(Start(tick + 1, num, den) - Start(tick, num, den));
}

namespace {

// One second of a 1 Hz sine at 48 kHz, as samples: a tone of f Hz at sample
// n is entry (n x f) mod 48000, so every pair's tone is a look-up.
// Never destroyed, so that a thread still filling audio while the process
// exits finds it whole.
const std::vector<int32_t>& SineTable() {
  static const std::vector<int32_t>& table = *new std::vector<int32_t>([] {
    const double kTwoPi = 6.283185307179586;
    const double amplitude = 0.1 * 8388607.0;  // -20 dBFS of 24 bits
    std::vector<int32_t> t(ZAVSimAudioTone::kSampleRate);
    for (uint32_t k = 0; k < ZAVSimAudioTone::kSampleRate; ++k)
      t[k] = static_cast<int32_t>(std::lround(amplitude * std::sin(kTwoPi * static_cast<double>(k) /
                                                                   ZAVSimAudioTone::kSampleRate))) *
             256;
    return t;
  }());
  return table;
}

}  // namespace

void ZAVSimAudioTone::Fill(int32_t* out, uint64_t first, uint32_t samples, uint32_t channels) {
  const int32_t* sine = SineTable().data();
  for (uint32_t pair = 0; pair * 2 < channels; ++pair) {
    const uint64_t f = PairFrequency(pair);
    // Phase from the sample number modulo one second keeps it exact.
    uint64_t phase = ((first % kSampleRate) * f) % kSampleRate;
    for (uint32_t i = 0; i < samples; ++i) {
      const int32_t s = sine[phase];
      int32_t* frame = out + static_cast<uint64_t>(i) * channels;
      frame[2 * pair] = s;
      if (2 * pair + 1 < channels) frame[2 * pair + 1] = s;
      phase += f;
      if (phase >= kSampleRate) phase -= kSampleRate;
    }
  }
}
