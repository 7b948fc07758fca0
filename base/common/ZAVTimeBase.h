// A video frame rate as an exact rational (time scale over frame duration),
// with an audio sample rate and the counter frequency it was made under.
// Frame rates travel through the whole system as these values.
#pragma once

#include <cstdint>

class ZAVTimeBase {
 public:
  ZAVTimeBase();
  explicit ZAVTimeBase(int32_t frameRateId);
  ZAVTimeBase(int64_t timeScale, int64_t frameDuration);
  ZAVTimeBase(const ZAVTimeBase& other) = default;
  virtual ~ZAVTimeBase() = default;

  ZAVTimeBase& operator=(const ZAVTimeBase& other);
  // Compares all four members, the counter frequency included.
  bool operator!=(const ZAVTimeBase& other) const;
  bool operator==(const ZAVTimeBase& other) const { return !(*this != other); }

  int64_t GetFrameTimeScale() const { return m_timeScale; }
  int64_t GetFrameDuration() const { return m_frameDuration; }
  int64_t GetAudioRate() const { return m_audioRate; }
  int64_t GetSystemTickRate() const { return m_tickRate; }
  void GetFrameTime(int64_t& timeScale, int64_t& frameDuration) const;
  void SetFrameTimeScale(int64_t timeScale) { m_timeScale = timeScale; }
  void SetFrameTime(int64_t timeScale, int64_t frameDuration);
  void SetAudioRate(int64_t audioRate) { m_audioRate = audioRate; }

  void SetToDefault();
  void SetFrameRateId(int32_t frameRateId);
  void SetFromFrameRateId(int32_t frameRateId);
  // Id of the table rate within 0.01 %, or 0.
  int32_t GetFrameRateId() const;

  float GetFramesPerSecond() const;
  double GetFramesPerSecondDouble() const;
  bool IsCloseTo(const ZAVTimeBase& other) const;
  bool IsCloseTo(int64_t timeScale, int64_t frameDuration) const;
  bool IsNonIntegerRate() const;

  double FramesToSeconds(int64_t frames) const;
  int64_t FramesToMicroseconds(int64_t frames, bool round) const;

  // value x (inDuration x outScale) / (inScale x outDuration). Rounding is
  // half away from zero; split avoids overflowing the intermediate product.
  static int64_t ConvertRate(int64_t value, int64_t inScale, int64_t inDuration, int64_t outScale,
                             int64_t outDuration, bool round, bool split);

  // Number of rows in the frame-rate table; ids run from 1 to this value.
  static constexpr int32_t kFrameRateCount = 19;
  // First id at which time code counts frame pairs.
  static constexpr int32_t kFirstHighFrameRateId = 12;

 private:
  int64_t m_timeScale;
  int64_t m_frameDuration;
  int64_t m_audioRate;
  int64_t m_tickRate;
};
