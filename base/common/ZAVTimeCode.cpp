// Time-code arithmetic. Drop frame skips the first frame numbers of every
// minute except each tenth; at high rates standard time code counts pairs.
#include "base/common/ZAVTimeCode.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

constexpr size_t kMaxTextChars = 255;
// Frame numbers the SMPTE frame byte can carry (tens 0-3).
constexpr uint32_t kMaxSmpteFrames = 40;

// Rates and drop counts shared by the HMSF conversions.
struct CountingRate {
  bool pairs = false;
  int64_t scale = 0;      // possibly halved for pairs
  int64_t rawScale = 0;   // as in the time base
  int64_t duration = 0;
  uint32_t fps = 0;
  uint32_t drop = 0;
};

CountingRate MakeCountingRate(const ZAVTimeBase& timeBase, bool stdTcForHighRates) {
  CountingRate r;
  timeBase.GetFrameTime(r.rawScale, r.duration);
  // A negative or zero time base counts nothing: every field stays zero.
  if (r.rawScale <= 0 || r.duration <= 0) {
    r.rawScale = r.duration = 0;
    return r;
  }
  r.pairs = stdTcForHighRates && timeBase.GetFrameRateId() >= ZAVTimeBase::kFirstHighFrameRateId;
  r.scale = r.pairs ? r.rawScale / 2 : r.rawScale;
  if (r.duration != 0) {
    const double fpsExact = static_cast<double>(r.scale) / static_cast<double>(r.duration);
    r.fps = static_cast<uint32_t>(fpsExact + 0.5);
    r.drop = static_cast<uint32_t>(fpsExact * 0.066666 + 0.5);
  }
  return r;
}

// Field values walked from the last character: frames, seconds, minutes, hours.
void ParseFields(const wchar_t* text, size_t length, uint32_t fields[4]) {
  fields[0] = fields[1] = fields[2] = fields[3] = 0;
  size_t field = 0;
  uint32_t place = 1;
  for (size_t i = length; i > 0 && field < 4; --i) {
    const wchar_t c = text[i - 1];
    if (c >= L'0' && c <= L'9') {
      fields[field] += static_cast<uint32_t>(c - L'0') * place;
      place *= 10;
    } else {
      ++field;
      place = 1;
    }
  }
}

bool TextSelectsDropFrame(const wchar_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == L';' || text[i] == L'.') return true;
  }
  return false;
}

// Narrow text becomes wide text (at most 255 characters) before parsing, so
// a multi-byte character separates fields once, as one character.
struct WideText {
  wchar_t chars[kMaxTextChars + 1];
  size_t length = 0;
};

void Widen(const char* text, WideText& wide) {
  wide.length = 0;
  if (text != nullptr) {
    std::mbstate_t state{};
    const char* p = text;
    size_t left = std::strlen(text);
    while (left > 0 && wide.length < kMaxTextChars) {
      wchar_t wc;
      size_t n;
      if (static_cast<unsigned char>(*p) < 0x80) {
        wc = static_cast<wchar_t>(*p);
        n = 1;
      } else {
        n = std::mbrtowc(&wc, p, left, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
          // Undecodable bytes still separate fields.
          wc = L'?';
          n = 1;
          state = std::mbstate_t{};
        }
      }
      wide.chars[wide.length++] = wc;
      p += n;
      left -= n;
    }
  }
  wide.chars[wide.length] = L'\0';
}

size_t WideLength(const wchar_t* text) {
  if (text == nullptr) return 0;
  size_t n = std::wcslen(text);
  return n < kMaxTextChars ? n : kMaxTextChars;
}

// At most this many characters of "hh:mm:ss:fff" are kept: frame numbers
// reach three digits at 100 fps and above counted in single frames.
constexpr size_t kTextLimit = 12;

// "%02u:%02u:%02u:%02u" (';' before the frames for drop frame), cut to
// kTextLimit characters; written by hand because it runs once per frame shown.
void FormatHmsf(char* out, uint32_t h, uint32_t m, uint32_t s, uint32_t f, bool dropFrame) {
  const uint32_t fields[4] = {h, m, s, f};
  char text[64];
  size_t n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text[n++] = (i == 3 && dropFrame) ? ';' : ':';
    char digits[10];
    size_t d = 0;
    uint32_t v = fields[i];
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (d < 2) digits[d++] = '0';
    while (d > 0) text[n++] = digits[--d];
  }
  if (n > kTextLimit) n = kTextLimit;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

uint8_t ToBcd(uint32_t value) { return static_cast<uint8_t>((value / 10) * 16 + value % 10); }

}  // namespace

ZAVTimeCode::ZAVTimeCode(const char* text, const ZAVTimeBase& timeBase) { Set(text, timeBase); }

ZAVTimeCode::ZAVTimeCode(const char* text, const ZAVTimeBase& timeBase, bool dropFrame, bool stdTcForHighRates)
    : m_stdTcForHighRates(stdTcForHighRates) {
  Set(text, timeBase, dropFrame);
}

ZAVTimeCode& ZAVTimeCode::operator=(const ZAVTimeCode& other) {
  m_frame = other.m_frame;
  return *this;
}

ZAVTimeCode ZAVTimeCode::operator-(const ZAVTimeCode& other) const { return *this - other.m_frame; }

ZAVTimeCode ZAVTimeCode::operator-(uint32_t frames) const {
  ZAVTimeCode result(*this);
  result.m_frame = frames > m_frame ? 0 : m_frame - frames;
  return result;
}

ZAVTimeCode ZAVTimeCode::operator+(const ZAVTimeCode& other) const { return *this + other.m_frame; }

ZAVTimeCode ZAVTimeCode::operator+(uint32_t frames) const {
  ZAVTimeCode result(*this);
  result.m_frame = m_frame + frames;
  return result;
}

ZAVTimeCode& ZAVTimeCode::operator+=(uint32_t frames) {
  m_frame += frames;
  return *this;
}

void ZAVTimeCode::QueryHmsf(uint32_t& hours, uint32_t& minutes, uint32_t& seconds, uint32_t& frames,
                            const ZAVTimeBase& timeBase, bool dropFrame) const {
  hours = minutes = seconds = frames = 0;
  const CountingRate r = MakeCountingRate(timeBase, m_stdTcForHighRates);
  if (r.scale == 0 || r.duration == 0 || r.scale < r.duration || r.fps == 0) return;
  uint64_t n = r.pairs ? m_frame / 2 : m_frame;
  const uint64_t fps = r.fps;
  if (!dropFrame) {
    const uint64_t perMinute = 60 * fps;
    const uint64_t perHour = 3600 * fps;
    n %= 24 * perHour;
    hours = static_cast<uint32_t>(n / perHour);
    n %= perHour;
    minutes = static_cast<uint32_t>(n / perMinute);
    n %= perMinute;
    seconds = static_cast<uint32_t>(n / fps);
    frames = static_cast<uint32_t>(n % fps);
    return;
  }
  const uint64_t drop = r.drop;
  const uint64_t perDropMinute = 60 * fps - drop;
  const uint64_t perTenMinutes = 60 * fps + 9 * perDropMinute;
  const uint64_t perHour = 6 * perTenMinutes;
  n %= 24 * perHour;
  hours = static_cast<uint32_t>(n / perHour);
  n %= perHour;
  uint64_t m = 10 * (n / perTenMinutes);
  n %= perTenMinutes;
  if (n >= 60 * fps) {
    n -= 60 * fps;
    m += n / perDropMinute + 1;
    n %= perDropMinute;
  }
  minutes = static_cast<uint32_t>(m);
  if (m % 10 == 0) {
    seconds = static_cast<uint32_t>(n / fps);
    frames = static_cast<uint32_t>(n % fps);
  } else if (n >= fps - drop) {
    n -= fps - drop;
    seconds = static_cast<uint32_t>(n / fps + 1);
    frames = static_cast<uint32_t>(n % fps);
  } else {
    seconds = 0;
    frames = static_cast<uint32_t>(n + drop);
  }
}

void ZAVTimeCode::QueryString(std::string& text, const ZAVTimeBase& timeBase, bool dropFrame) const {
  uint32_t h, m, s, f;
  QueryHmsf(h, m, s, f, timeBase, dropFrame);
  char buffer[kTextLimit + 1];
  FormatHmsf(buffer, h, m, s, f, dropFrame);
  text = buffer;
}

void ZAVTimeCode::QueryWideString(std::wstring& text, const ZAVTimeBase& timeBase, bool dropFrame) const {
  uint32_t h, m, s, f;
  QueryHmsf(h, m, s, f, timeBase, dropFrame);
  char buffer[kTextLimit + 1];
  FormatHmsf(buffer, h, m, s, f, dropFrame);
  text.assign(buffer, buffer + std::strlen(buffer));
}

bool ZAVTimeCode::QuerySMPTEBytes(uint8_t bytes[4], const ZAVTimeBase& timeBase, bool dropFrame) const {
  if (bytes == nullptr) return false;
  uint32_t h, m, s, f;
  QueryHmsf(h, m, s, f, timeBase, dropFrame);
  // The frame tens field has two bits (bit 6 is the drop-frame flag), so
  // frame numbers from 40 on, counted singly above 30 fps, have no BCD form.
  if (f >= kMaxSmpteFrames) return false;
  bytes[0] = ToBcd(f);
  bytes[1] = ToBcd(s);
  bytes[2] = ToBcd(m);
  bytes[3] = ToBcd(h);
  if (dropFrame) bytes[0] |= 0x40;
  return true;
}

bool ZAVTimeCode::QueryIsDropFrame(const char* text) {
  return text != nullptr && std::strchr(text, ';') != nullptr;
}

bool ZAVTimeCode::QueryIsRP188DropFrame(uint32_t, uint32_t lowWord, uint32_t) { return (lowWord & 0x400) != 0; }

void ZAVTimeCode::Set(const char* text, const ZAVTimeBase& timeBase) {
  WideText wide;
  Widen(text, wide);
  SetWide(wide.chars, timeBase);
}

void ZAVTimeCode::Set(const char* text, const ZAVTimeBase& timeBase, bool dropFrame) {
  WideText wide;
  Widen(text, wide);
  SetWide(wide.chars, timeBase, dropFrame);
}

void ZAVTimeCode::SetWide(const wchar_t* text, const ZAVTimeBase& timeBase) {
  SetWide(text, timeBase, TextSelectsDropFrame(text, WideLength(text)));
}

void ZAVTimeCode::SetWide(const wchar_t* text, const ZAVTimeBase& timeBase, bool dropFrame) {
  uint32_t fields[4];
  ParseFields(text, WideLength(text), fields);
  SetHmsf(fields[3], fields[2], fields[1], fields[0], timeBase, dropFrame);
}

void ZAVTimeCode::SetHmsf(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames,
                          const ZAVTimeBase& timeBase, bool dropFrame) {
  const CountingRate r = MakeCountingRate(timeBase, m_stdTcForHighRates);
  if (r.rawScale == 0 || r.duration == 0 || r.fps == 0) {
    m_frame = 0;
    return;
  }
  const uint32_t fps = r.fps;
  uint32_t count;
  if (!dropFrame) {
    count = fps * (seconds + 60 * (minutes + 60 * hours)) + frames;
  } else {
    const uint32_t totalMinutes = 60 * hours + minutes;
    // The first frame numbers of a dropped minute (two at 29.97, four at
    // 59.94 counted singly) do not exist: they are raised to the first that does.
    if (seconds == 0 && minutes % 10 != 0 && frames < r.drop) frames = r.drop;
    count = 3600 * fps * hours + 60 * fps * minutes + fps * seconds + frames -
            r.drop * (totalMinutes - totalMinutes / 10);
  }
  m_frame = r.pairs ? 2 * count : count;
}

void ZAVTimeCode::SetSMPTEBytes(const uint8_t bytes[4], const ZAVTimeBase& timeBase) {
  if (bytes == nullptr) return;
  const bool dropFrame = (bytes[0] & 0x40) != 0;
  const uint32_t frames = (bytes[0] & 0x0F) + 10u * ((bytes[0] >> 4) & 3);
  const uint32_t seconds = (bytes[1] & 0x0F) + 10u * ((bytes[1] >> 4) & 7);
  const uint32_t minutes = (bytes[2] & 0x0F) + 10u * ((bytes[2] >> 4) & 7);
  const uint32_t hours = (bytes[3] & 0x0F) + 10u * ((bytes[3] >> 4) & 3);
  SetHmsf(hours, minutes, seconds, frames, timeBase, dropFrame);
}

void ZAVTimeCode::SetRP188(uint32_t, uint32_t lowWord, uint32_t highWord, const ZAVTimeBase& timeBase) {
  // 48, 50 and 60 fps (and their 1000/1001 rates) carry frame pairs.
  const bool high = timeBase.IsCloseTo(48000, 1000) || timeBase.IsCloseTo(48000, 1001) ||
                    timeBase.IsCloseTo(50000, 1000) || timeBase.IsCloseTo(60000, 1000) ||
                    timeBase.IsCloseTo(60000, 1001);
  const uint32_t pairFrames = (lowWord & 0xF) + 10 * ((lowWord >> 8) & 0x3);
  const uint32_t seconds = ((lowWord >> 16) & 0xF) + 10 * ((lowWord >> 24) & 0x7);
  const uint32_t minutes = (highWord & 0xF) + 10 * ((highWord >> 8) & 0x7);
  const uint32_t hours = ((highWord >> 16) & 0xF) + 10 * ((highWord >> 24) & 0x3);
  const bool dropFrame = (lowWord & 0x400) != 0;
  if (!high) {
    SetHmsf(hours, minutes, seconds, pairFrames, timeBase, dropFrame);
    return;
  }
  // At 50 fps the field bit sits in the high word, at 48, 59.94 and 60 in the low.
  const bool is50 = timeBase.IsCloseTo(50000, 1000);
  const uint32_t field = ((is50 ? highWord : lowWord) >> 27) & 1;
  const bool pairs = m_stdTcForHighRates && timeBase.GetFrameRateId() >= ZAVTimeBase::kFirstHighFrameRateId;
  if (pairs) {
    // The words carry a pair count; the field bit picks the frame of the pair.
    SetHmsf(hours, minutes, seconds, pairFrames, timeBase, dropFrame);
    if (timeBase.GetFrameTimeScale() > 0 && timeBase.GetFrameDuration() > 0) m_frame += field;
  } else {
    SetHmsf(hours, minutes, seconds, 2 * pairFrames + field, timeBase, dropFrame);
  }
}
