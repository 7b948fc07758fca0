// Time code of the board's generated input signal: a frame count at a frame
// rate turned into the three words of an RP-188 record (DBB, SMPTE 12M bits
// 0-31, bits 32-63). 29.97 and 59.94 count in drop frame. The board cannot
// use the SDK's time-code object (it sits below the SDK), so it keeps this
// small encoder of its own.
#pragma once

#include <cstdint>

class ZAVSimTimecode {
public:
  // DBB bit that says a time code was received with the frame.
  static constexpr uint32_t kReceived = 1u << 17;

  // Hours, minutes, seconds and frames of frame `count` at rateNum/rateDen
  // frames per second.
  static void ToHMSF(uint64_t count, uint32_t rateNum, uint32_t rateDen, uint32_t* h, uint32_t* m, uint32_t* s,
                     uint32_t* f);
  // The three RP-188 words of frame `count`; `dbbSource` goes into the DBB's
  // low byte (0 embedded VITC/RP-188, 1 LTC) beside the received bit.
  static void Words(uint64_t count, uint32_t rateNum, uint32_t rateDen, uint32_t dbbSource, uint32_t words[3]);
  // Frame count back from the words (for checks); drop frame as above.
  static uint64_t CountFromWords(const uint32_t words[3], uint32_t rateNum, uint32_t rateDen);
  // Nominal frames per second (30 for 29.97) and whether it drops frames.
  static uint32_t NominalFps(uint32_t rateNum, uint32_t rateDen);
  static bool IsDropFrame(uint32_t rateNum, uint32_t rateDen);
  // Above 30 fps: whether the field mark of a frame pair's second frame
  // sits in the high word (50 fps) rather than the low word (48, 60).
  static bool FieldMarkInHighWord(uint32_t rateNum, uint32_t rateDen);
};
