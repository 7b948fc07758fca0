// Frame-rate arithmetic. Rates are looked up with a 0.01 % tolerance so that
// equivalent rationals (60000/2002 and 30000/1001) meet, while 29.97 and 30
// stay apart.
#include "base/common/ZAVTimeBase.h"

#include "base/common/ZAVTime.h"

namespace {

// Holds a frame rate as time scale over frame duration and converts frame counts to time with it.
// A fixed table links ids and rates in both directions: setting by id copies a row's exact terms,
// while finding an id compares ratios through RatiosClose. The setters store their arguments
// unchecked, so the frames-per-second getters test for a zero duration themselves. Microsecond
// conversion runs in integers through ConvertRate.
struct FrameRateRow {
  int32_t id;
  int64_t timeScale;
  int64_t frameDuration;
};

// Ids rise with the rate. Time code relies on this when it compares an id with
// kFirstHighFrameRateId, so a new row must keep the order.
constexpr FrameRateRow kFrameRates[ZAVTimeBase::kFrameRateCount] = {
    {1, 15000, 1001},   {2, 15000, 1000},   {3, 18000, 1001},   {4, 18000, 1000},
    {5, 19000, 1001},   {6, 19000, 1000},   {7, 24000, 1001},   {8, 24000, 1000},
    {9, 25000, 1000},   {10, 30000, 1001},  {11, 30000, 1000},  {12, 48000, 1001},
    {13, 48000, 1000},  {14, 50000, 1000},  {15, 60000, 1001},  {16, 60000, 1000},
    {17, 100000, 1000}, {18, 120000, 1001}, {19, 120000, 1000},
};

constexpr int64_t kDefaultScale = 30000;
constexpr int64_t kDefaultDuration = 1001;
constexpr int64_t kDefaultAudioRate = 48000;

// (d1 / s1) / (d2 / s2) within 0.9999 .. 1.0001 inclusive.
bool RatiosClose(int64_t s1, int64_t d1, int64_t s2, int64_t d2) {
  // A zero in any of the four terms gives 0, infinity or NaN here, and each of these fails the
  // range test, so a zero rate matches nothing.
  const double ratio = (static_cast<double>(d1) / static_cast<double>(s1)) /
                       (static_cast<double>(d2) / static_cast<double>(s2));
  return ratio >= 0.9999 && ratio <= 1.0001;
}

}  // namespace

ZAVTimeBase::ZAVTimeBase()
    : m_timeScale(kDefaultScale),
      m_frameDuration(kDefaultDuration),
      m_audioRate(kDefaultAudioRate),
      m_tickRate(ZAVTime::GetSystemFrequency()) {}

// Delegating first fills in the audio rate and counter frequency, which an id does not carry.
ZAVTimeBase::ZAVTimeBase(int32_t frameRateId) : ZAVTimeBase() { SetFromFrameRateId(frameRateId); }

ZAVTimeBase::ZAVTimeBase(int64_t timeScale, int64_t frameDuration) : ZAVTimeBase() {
  SetFrameTime(timeScale, frameDuration);
}

ZAVTimeBase& ZAVTimeBase::operator=(const ZAVTimeBase& other) {
  if (this != &other) {
    m_timeScale = other.m_timeScale;
    m_frameDuration = other.m_frameDuration;
    m_audioRate = other.m_audioRate;
    m_tickRate = other.m_tickRate;
  }
  return *this;
}

// Compares the stored terms, not the ratio: 60000/2002 and 30000/1001 differ here although
// IsCloseTo accepts them.
bool ZAVTimeBase::operator!=(const ZAVTimeBase& other) const {
  return m_timeScale != other.m_timeScale || m_frameDuration != other.m_frameDuration ||
         m_audioRate != other.m_audioRate || m_tickRate != other.m_tickRate;
}

void ZAVTimeBase::GetFrameTime(int64_t& timeScale, int64_t& frameDuration) const {
  timeScale = m_timeScale;
  frameDuration = m_frameDuration;
}

void ZAVTimeBase::SetFrameTime(int64_t timeScale, int64_t frameDuration) {
  m_timeScale = timeScale;
  m_frameDuration = frameDuration;
}

void ZAVTimeBase::SetToDefault() {
  m_timeScale = kDefaultScale;
  m_frameDuration = kDefaultDuration;
  m_audioRate = kDefaultAudioRate;
  m_tickRate = ZAVTime::GetSystemFrequency();
}

void ZAVTimeBase::SetFrameRateId(int32_t frameRateId) { SetFromFrameRateId(frameRateId); }

void ZAVTimeBase::SetFromFrameRateId(int32_t frameRateId) {
  // Set before the search, so an unknown id leaves 30000/1001 rather than the previous rate.
  SetFrameTime(kDefaultScale, kDefaultDuration);
  for (const FrameRateRow& row : kFrameRates) {
    if (row.id == frameRateId) {
      SetFrameTime(row.timeScale, row.frameDuration);
      return;
    }
  }
}

int32_t ZAVTimeBase::GetFrameRateId() const {
  for (const FrameRateRow& row : kFrameRates) {
    // Neighbouring rows lie at least about 0.1 % apart, well beyond the tolerance, so no rate can
    // match two rows.
    if (RatiosClose(m_timeScale, m_frameDuration, row.timeScale, row.frameDuration)) return row.id;
  }
  return 0;
}

float ZAVTimeBase::GetFramesPerSecond() const {
  if (m_frameDuration == 0) return 0.0f;
  return static_cast<float>(m_timeScale) / static_cast<float>(m_frameDuration);
}

double ZAVTimeBase::GetFramesPerSecondDouble() const {
  if (m_frameDuration == 0) return 0.0;
  return static_cast<double>(m_timeScale) / static_cast<double>(m_frameDuration);
}

bool ZAVTimeBase::IsCloseTo(const ZAVTimeBase& other) const {
  return IsCloseTo(other.m_timeScale, other.m_frameDuration);
}

bool ZAVTimeBase::IsCloseTo(int64_t timeScale, int64_t frameDuration) const {
  return RatiosClose(m_timeScale, m_frameDuration, timeScale, frameDuration);
}

bool ZAVTimeBase::IsNonIntegerRate() const {
  if (m_frameDuration == 0) return false;
  // 30000 % 1001 leaves 971, a fractional rate; 25000 % 1000 leaves 0.
  return m_timeScale % m_frameDuration != 0;
}

double ZAVTimeBase::FramesToSeconds(int64_t frames) const {
  return static_cast<double>(frames) * static_cast<double>(m_frameDuration) / static_cast<double>(m_timeScale);
}

int64_t ZAVTimeBase::FramesToMicroseconds(int64_t frames, bool round) const {
  // An output rate of 1000000 over 1 makes one output unit a microsecond.
  return ConvertRate(frames, m_timeScale, m_frameDuration, 1000000, 1, round, true);
}

int64_t ZAVTimeBase::ConvertRate(int64_t value, int64_t inScale, int64_t inDuration, int64_t outScale,
                                 int64_t outDuration, bool round, bool split) {
  const int64_t a = inScale * outDuration;
  const int64_t b = inDuration * outScale;
  // A zero or unrepresentable rate has no conversion.
  if (a == 0 || (round && b == 0)) return 0;
  if (round) {
    const int64_t half = a / (2 * b);
    value = value > 0 ? value + half : value - half;
  }
  if (!split) return (b * value) / a;
  // Dividing first keeps the products small, since r stays below a in magnitude. For 30001 frames
  // at 30000/1001 in microseconds, a is 30000 and b is 1001000000; q = 1 and r = 1 give 1001000000
  // + 33366 = 1001033366, the same as the direct form.
  const int64_t q = value / a;
  const int64_t r = value % a;
  return q * b + (r * b) / a;
}
