// Embedded audio of the board's generated input signal: 48 kHz, 32-bit
// samples (24 significant bits at the top), the channels of one sample frame
// one after another. Each channel pair carries a sine whose pitch names the
// pair: 500 Hz x (pair + 1), left and right alike. Samples are counted from
// the start of the channel's clock, so a frame's audio continues the last
// one's, and the samples of frame n are those from Start(n) to Start(n + 1):
// at 29.97 that is the 1601/1602 cadence (8008 samples in 5 frames).
#pragma once

#include <cstdint>

class ZAVSimAudioTone {
public:
  static constexpr uint32_t kSampleRate = 48000;
  // First sample of frame `tick` at rateNum/rateDen frames per second.
  static uint64_t Start(uint64_t tick, uint32_t rateNum, uint32_t rateDen);
  static uint32_t SamplesOfFrame(uint64_t tick, uint32_t rateNum, uint32_t rateDen);
  static uint32_t PairFrequency(uint32_t pair) { return 500u * (pair + 1); }
  // Writes `samples` sample frames of `channels` channels from `first` on.
  static void Fill(int32_t* out, uint64_t first, uint32_t samples, uint32_t channels);
};
