// Caption data of the board's generated input signal: one CEA-708 caption
// distribution packet per frame, carried in an SMPTE 334 ancillary packet
// (DID 0x61, SDID 0x01, line 9, field 1) in the card's raw ancillary form
// (0xFF, location/flags and line bytes, DID, SDID, data count, payload,
// 8-bit sum of the payload). The packet's sequence counter is the low 16
// bits of the frame count, and its field-1 608 pair spells a fixed text two
// characters a frame, so a reader can check that every frame's captions came.
#pragma once

#include <cstddef>
#include <cstdint>

class ZAVSimCaptionPacket {
public:
  static constexpr uint8_t kDID = 0x61;
  static constexpr uint8_t kSDID = 0x01;
  static constexpr uint16_t kLine = 9;
  // The text the 608 pairs repeat.
  static const char* Text();

  // Writes the raw ancillary packet of frame `count` into `out` (at most
  // `capacity` bytes) and returns its size, 0 when it does not fit.
  static size_t Build(uint64_t count, uint32_t rateNum, uint32_t rateDen, uint8_t* out, size_t capacity);
  // CEA-708 frame-rate code and caption triples per frame of a rate.
  static uint8_t RateCode(uint32_t rateNum, uint32_t rateDen);
  static uint8_t CCCount(uint32_t rateNum, uint32_t rateDen);
};
