#include "simboard/ZAVSimLineCounter.h"

uint32_t ZAVSimLineCount(const zavsim::ChannelClock& clock, uint32_t globalControl, int64_t now) {
  // Total lines of a frame by standard (1080i, 720p, 525, 625, 1080p, 2K).
  static const uint32_t kLines[8] = {1125, 750, 525, 625, 1125, 1650, 1125, 1125};
  const uint32_t lines = kLines[(globalControl >> 7) & 7];
  if (clock.rateNum == 0 || clock.rateDen == 0) return 1;
  const __int128 elapsed = now > clock.baseNs ? now - clock.baseNs : 0;
  const __int128 interruptsPerFrame = clock.fieldBased ? 2 : 1;
  // Lines scanned since the clock's base: elapsed * frames per second * lines.
  const __int128 scanned = elapsed * clock.rateNum * lines /
                           (static_cast<__int128>(clock.rateDen) * 1000000000 * interruptsPerFrame);
  return static_cast<uint32_t>(scanned % lines) + 1;
}
