/*
 * Turns a frame count into BCD time-code words and back. Words takes its digits from ToHMSF and
 * packs them, and CountFromWords unpacks them and takes the dropped numbers out again. Both
 * directions derive the nominal rate, drop-frame mode and field-mark place from num and den, so
 * they must be given the same rate. Counts wrap after 24 hours.
 */
#include "simboard/ZAVSimTimecode.h"

uint32_t ZAVSimTimecode::NominalFps(uint32_t num, uint32_t den) {
  if (den == 0) return 30;
  // Rounds up: 30000/1001 gives 31000 / 1001 = 30. The 64-bit sum cannot overflow.
  return static_cast<uint32_t>((static_cast<uint64_t>(num) + den - 1) / den);
}

bool ZAVSimTimecode::FieldMarkInHighWord(uint32_t num, uint32_t den) { return NominalFps(num, den) == 50; }

bool ZAVSimTimecode::IsDropFrame(uint32_t num, uint32_t den) {
  uint32_t fps = NominalFps(num, den);
  return den == 1001 && (fps == 30 || fps == 60);
}

void ZAVSimTimecode::ToHMSF(uint64_t count, uint32_t num, uint32_t den, uint32_t* h, uint32_t* m, uint32_t* s,
                            uint32_t* f) {
  const uint64_t fps = NominalFps(num, den);
  if (IsDropFrame(num, den)) {
    // Drop 2 (4 at 59.94) frame numbers at the start of every minute except
    // every tenth.
    const uint64_t d = fps == 60 ? 4 : 2;
    const uint64_t perTen = fps * 600 - 9 * d;
    const uint64_t perMinute = fps * 60 - d;
    count %= perTen * 6 * 24;
    uint64_t tens = count / perTen, r = count % perTen;
    // At 29.97, count 1799 adds nothing (00:00:59;29), while 1800 adds 2 * (1798 / 1798) = 2 and
    // becomes 1802, 00:01:00;02. The test on r keeps r - d from wrapping below zero.
    if (r > d) count += 9 * d * tens + d * ((r - d) / perMinute);
    else count += 9 * d * tens;
  } else {
    count %= fps * 86400;
  }
  *f = static_cast<uint32_t>(count % fps);
  *s = static_cast<uint32_t>((count / fps) % 60);
  *m = static_cast<uint32_t>((count / (fps * 60)) % 60);
  *h = static_cast<uint32_t>((count / (fps * 3600)) % 24);
}

void ZAVSimTimecode::Words(uint64_t count, uint32_t num, uint32_t den, uint32_t dbbSource, uint32_t words[3]) {
  uint32_t h, m, s, f;
  ToHMSF(count, num, den, &h, &m, &s, &f);
  const bool high = NominalFps(num, den) > 30;
  uint32_t field = 0;
  if (high) {  // above 30 fps the frame digits count frame pairs, the field mark tells the two apart
    field = f & 1;
    f /= 2;
  }
  uint32_t low = (f % 10) | ((f / 10) << 8) | ((s % 10) << 16) | ((s / 10) << 24);
  if (IsDropFrame(num, den)) low |= 1u << 10;
  uint32_t hi = (m % 10) | ((m / 10) << 8) | ((h % 10) << 16) | ((h / 10) << 24);
  // The field mark is bit 27 at 48 and 60, bit 59 (the high word's 27) in
  // the 25-frame family, where bit 27 is a binary group flag.
  if (field) (FieldMarkInHighWord(num, den) ? hi : low) |= 1u << 27;
  words[0] = kReceived | (dbbSource & 0xFF);
  words[1] = low;
  words[2] = hi;
}

uint64_t ZAVSimTimecode::CountFromWords(const uint32_t w[3], uint32_t num, uint32_t den) {
  const uint64_t fps = NominalFps(num, den);
  uint64_t f = (w[1] & 0xF) + 10 * ((w[1] >> 8) & 3);
  if (fps > 30) f = 2 * f + ((w[FieldMarkInHighWord(num, den) ? 2 : 1] >> 27) & 1);
  // Three bits for the tens keep the field mark in bit 27 out of the seconds.
  uint64_t s = ((w[1] >> 16) & 0xF) + 10 * ((w[1] >> 24) & 7);
  uint64_t m = (w[2] & 0xF) + 10 * ((w[2] >> 8) & 7);
  uint64_t h = ((w[2] >> 16) & 0xF) + 10 * ((w[2] >> 24) & 3);
  uint64_t total = ((h * 60 + m) * 60 + s) * fps + f;
  if (IsDropFrame(num, den)) {
    const uint64_t d = fps == 60 ? 4 : 2;
    uint64_t minutes = h * 60 + m;
    // Undoes the skip: 00:01:00;02 is 1802 - 2 * (1 - 0) = 1800.
    total -= d * (minutes - minutes / 10);
  }
  return total;
}
