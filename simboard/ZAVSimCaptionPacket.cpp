/*
 * Builds a frame's caption packet from the frame count and rate alone; no state is kept between
 * calls. Build assembles the payload in a local buffer, with the rate deciding how many caption
 * triples it holds, then wraps it in the ancillary header and sum. The caller's buffer is written
 * only once the whole packet is known to fit.
 */
#include "simboard/ZAVSimCaptionPacket.h"

#include <cstring>

namespace {

// Bit 7 makes the number of ones odd: 'Z' (0x5A, four ones) becomes 0xDA.
uint8_t OddParity(uint8_t c) {
  c &= 0x7F;
  uint8_t bits = 0;
  for (int i = 0; i < 7; ++i) bits ^= (c >> i) & 1;
  return bits ? c : static_cast<uint8_t>(c | 0x80);
}

}  // namespace

const char* ZAVSimCaptionPacket::Text() { return "ZAV SIMULATED CAPTIONS "; }

uint8_t ZAVSimCaptionPacket::RateCode(uint32_t num, uint32_t den) {
  if (den == 1001) return num == 24000 ? 1 : num == 30000 ? 4 : 7;
  // A zero denominator ends in the default code instead of dividing.
  switch (den ? num / den : 0) {
    case 24: return 2;
    case 25: return 3;
    case 30: return 5;
    case 50: return 6;
    case 60: return 8;
    default: return 4;
  }
}

uint8_t ZAVSimCaptionPacket::CCCount(uint32_t num, uint32_t den) {
  switch (RateCode(num, den)) {
    case 1: case 2: return 25;
    case 3: return 24;
    case 6: return 12;
    case 7: case 8: return 10;
    default: return 20;
  }
}

size_t ZAVSimCaptionPacket::Build(uint64_t count, uint32_t num, uint32_t den, uint8_t* out, size_t capacity) {
  // The longest payload is 9 header bytes, 25 triples and 4 closing bytes, 88 in all.
  uint8_t cdp[128];
  size_t n = 0;
  const uint8_t ccCount = CCCount(num, den);
  const uint16_t sequence = static_cast<uint16_t>(count & 0xFFFF);
  cdp[n++] = 0x96;
  cdp[n++] = 0x69;
  const size_t lengthAt = n++;
  cdp[n++] = static_cast<uint8_t>((RateCode(num, den) << 4) | 0x0F);
  cdp[n++] = 0x43;  // ccdata present, caption service active, reserved bit
  cdp[n++] = static_cast<uint8_t>(sequence >> 8);
  cdp[n++] = static_cast<uint8_t>(sequence & 0xFF);
  cdp[n++] = 0x72;
  cdp[n++] = static_cast<uint8_t>(0xE0 | ccCount);
  const char* text = Text();
  const size_t len = std::strlen(text);
  // The text has 23 characters, so a pair can wrap: frame 11 sends the last space, then 'Z'.
  const size_t at = static_cast<size_t>((count * 2) % len);
  cdp[n++] = 0xFC;  // field 1 608 pair
  cdp[n++] = OddParity(static_cast<uint8_t>(text[at]));
  cdp[n++] = OddParity(static_cast<uint8_t>(text[(at + 1) % len]));
  cdp[n++] = 0xFD;  // field 2: null pair
  cdp[n++] = 0x80;
  cdp[n++] = 0x80;
  for (uint8_t i = 2; i < ccCount; ++i) {  // DTVCC padding
    cdp[n++] = 0xFA;
    cdp[n++] = 0x00;
    cdp[n++] = 0x00;
  }
  cdp[n++] = 0x74;
  cdp[n++] = static_cast<uint8_t>(sequence >> 8);
  cdp[n++] = static_cast<uint8_t>(sequence & 0xFF);
  // The extra one counts the checksum byte, which is appended below.
  cdp[lengthAt] = static_cast<uint8_t>(n + 1);
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + cdp[i]);
  // Brings the sum of the whole payload to 0 modulo 256, so it must come after the length is
  // filled in.
  cdp[n++] = static_cast<uint8_t>(0x100 - sum);

  const size_t raw = n + 7;
  if (!out || capacity < raw) return 0;
  out[0] = 0xFF;
  out[1] = static_cast<uint8_t>(0x80 | 0x20 | ((kLine >> 7) & 0x0F));  // located, digital, luma, VANC
  out[2] = static_cast<uint8_t>(kLine & 0x7F);
  out[3] = kDID;
  out[4] = kSDID;
  out[5] = static_cast<uint8_t>(n);
  std::memcpy(out + 6, cdp, n);
  uint8_t check = 0;
  for (size_t i = 0; i < n; ++i) check = static_cast<uint8_t>(check + cdp[i]);
  out[6 + n] = check;
  return raw;
}
