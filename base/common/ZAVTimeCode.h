// A time-code position held as a frame count, converted for a given time base
// to and from hours-minutes-seconds-frames, text, SMPTE BCD bytes and RP188.
#pragma once

#include <cstdint>
#include <string>

#include "base/common/ZAVTimeBase.h"

class ZAVTimeCode {
 public:
  ZAVTimeCode() = default;
  explicit ZAVTimeCode(uint32_t frame) : m_frame(frame) {}
  // Drop frame is read from the text (';' or '.').
  ZAVTimeCode(const char* text, const ZAVTimeBase& timeBase);
  ZAVTimeCode(const char* text, const ZAVTimeBase& timeBase, bool dropFrame, bool stdTcForHighRates);
  ZAVTimeCode(const ZAVTimeCode& other) = default;
  virtual ~ZAVTimeCode() = default;

  // Copies the frame count only; the target keeps its high-rate flag.
  ZAVTimeCode& operator=(const ZAVTimeCode& other);
  // Differences saturate at 0; sums wrap modulo 2^32.
  ZAVTimeCode operator-(const ZAVTimeCode& other) const;
  ZAVTimeCode operator-(uint32_t frames) const;
  ZAVTimeCode operator+(const ZAVTimeCode& other) const;
  ZAVTimeCode operator+(uint32_t frames) const;
  ZAVTimeCode& operator+=(uint32_t frames);
  bool operator==(const ZAVTimeCode& other) const { return m_frame == other.m_frame; }
  bool operator!=(const ZAVTimeCode& other) const { return m_frame != other.m_frame; }

  uint32_t GetFrame() const { return m_frame; }
  void SetFrame(uint32_t frame) { m_frame = frame; }
  // When set (the default), rates of 47.952 fps and above count frame pairs.
  bool GetStdTcForHighRates() const { return m_stdTcForHighRates; }
  void SetStdTcForHighRates(bool enable) { m_stdTcForHighRates = enable; }

  void QueryHmsf(uint32_t& hours, uint32_t& minutes, uint32_t& seconds, uint32_t& frames,
                 const ZAVTimeBase& timeBase, bool dropFrame) const;
  // "hh:mm:ss:ff", or "hh:mm:ss;ff" for drop frame; three frame digits at
  // 100 fps and above counted singly, so at most 12 characters.
  void QueryString(std::string& text, const ZAVTimeBase& timeBase, bool dropFrame) const;
  void QueryWideString(std::wstring& text, const ZAVTimeBase& timeBase, bool dropFrame) const;
  // Byte 0 frames, 1 seconds, 2 minutes, 3 hours, BCD; bit 0x40 of byte 0 is drop frame.
  // False, with the bytes untouched, for a frame number of 40 or more (single
  // frames above 30 fps), which the two-bit tens field cannot carry.
  bool QuerySMPTEBytes(uint8_t bytes[4], const ZAVTimeBase& timeBase, bool dropFrame) const;
  static bool QueryIsDropFrame(const char* text);
  static bool QueryIsRP188DropFrame(uint32_t firstWord, uint32_t lowWord, uint32_t highWord);

  void Set(const char* text, const ZAVTimeBase& timeBase);
  void Set(const char* text, const ZAVTimeBase& timeBase, bool dropFrame);
  void SetWide(const wchar_t* text, const ZAVTimeBase& timeBase);
  void SetWide(const wchar_t* text, const ZAVTimeBase& timeBase, bool dropFrame);
  void SetHmsf(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames, const ZAVTimeBase& timeBase,
               bool dropFrame);
  void SetSMPTEBytes(const uint8_t bytes[4], const ZAVTimeBase& timeBase);
  // Decodes the words a device delivers with each frame; the first is unused.
  // At 48, 50 and 60 fps the words carry frame pairs plus a field bit.
  void SetRP188(uint32_t firstWord, uint32_t lowWord, uint32_t highWord, const ZAVTimeBase& timeBase);

 private:
  uint32_t m_frame = 0;
  bool m_stdTcForHighRates = true;
};
