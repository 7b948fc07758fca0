/*
 * Checks rational frame rates, unit conversion between frames and time, and the system clocks that
 * time measurement rests on. The rate tests read a text table and require that id, scale and
 * duration lead back to one another. Conversion tests pin down truncation, rounding away from zero
 * and large values. The clock tests sleep between two readings, so they depend on real elapsed
 * time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/common/ZAVTime.h"
#include "base/common/ZAVTimeBase.h"

namespace {

// A row of the rate table; frames per second is scale divided by duration, as in 30000 / 1001.
struct RateRow {
  int32_t id;
  int64_t scale;
  int64_t duration;
};

// A missing file gives no rows, which the caller's check on the row count turns into a failure.
std::vector<RateRow> LoadRates() {
  std::vector<RateRow> rows;
  std::ifstream in(std::string(ZAV_TEST_DIR) + "/frame_rates.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    RateRow r{};
    fields >> r.id >> r.scale >> r.duration;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

TEST(ZAVTimeBase, FrameRateTableRoundTrips) {
  const std::vector<RateRow> rows = LoadRates();
  ASSERT_EQ(rows.size(), 19u);
  for (const RateRow& r : rows) {
    ZAVTimeBase tb(r.id);
    EXPECT_EQ(tb.GetFrameTimeScale(), r.scale) << r.id;
    EXPECT_EQ(tb.GetFrameDuration(), r.duration) << r.id;
    EXPECT_EQ(tb.GetFrameRateId(), r.id);
    // An equivalent rational finds the same row.
    EXPECT_EQ(ZAVTimeBase(r.scale * 2, r.duration * 2).GetFrameRateId(), r.id);
    // In this table the fractional rates are exactly the rows with duration 1001.
    EXPECT_EQ(tb.IsNonIntegerRate(), r.duration == 1001) << r.id;
  }
}

TEST(ZAVTimeBase, Defaults) {
  ZAVTimeBase tb;
  EXPECT_EQ(tb.GetFrameTimeScale(), 30000);
  EXPECT_EQ(tb.GetFrameDuration(), 1001);
  EXPECT_EQ(tb.GetAudioRate(), 48000);
  EXPECT_EQ(tb.GetSystemTickRate(), ZAVTime::GetSystemFrequency());
  EXPECT_GT(ZAVTime::GetSystemFrequency(), 0);
}

TEST(ZAVTimeBase, RateLookupTolerance) {
  // Matching works on the ratio, not the raw numbers: 25025 / 1001 is exactly 25. By contrast
  // 23.98 is about 0.004 away from 24000 / 1001, which is too far, and yields id 0.
  EXPECT_EQ(ZAVTimeBase(25025, 1001).GetFrameRateId(), 9);
  EXPECT_EQ(ZAVTimeBase(2398, 100).GetFrameRateId(), 0);
  EXPECT_EQ(ZAVTimeBase(60000, 2002).GetFrameRateId(), 10);
  EXPECT_TRUE(ZAVTimeBase(30000, 1001).IsCloseTo(ZAVTimeBase(60000, 2002)));
  EXPECT_FALSE(ZAVTimeBase(30000, 1001).IsCloseTo(30000, 1000));
}

TEST(ZAVTimeBase, UnknownIdsLeaveDefault) {
  for (int32_t id : {0, 20, -1}) {
    // Starts from 25 fps to show that an unknown id overwrites the current rate with 30000 / 1001
    // and doesn't keep it.
    ZAVTimeBase tb(25000, 1000);
    tb.SetFromFrameRateId(id);
    EXPECT_EQ(tb.GetFrameTimeScale(), 30000);
    EXPECT_EQ(tb.GetFrameDuration(), 1001);
  }
}

TEST(ZAVTimeBase, ConvertRate) {
  ZAVTimeBase tb(10);
  // 7 x 1001 x 1e6 / 30000 = 233,566.67
  EXPECT_EQ(tb.FramesToMicroseconds(7, false), 233566);
  // The half unit is A / 2B in input units: below one frame here, so no change.
  EXPECT_EQ(tb.FramesToMicroseconds(7, true), 233566);
  // Truncation goes toward zero for both signs; a floor would give -233567.
  EXPECT_EQ(tb.FramesToMicroseconds(-7, true), -233566);
  // Microseconds to frames: half a frame (16,683 us; 50,100 us is 1.503 frames) is added away from zero.
  EXPECT_EQ(ZAVTimeBase::ConvertRate(50100, 1000000, 1, 30000, 1001, false, false), 1);
  // Adding half a frame, 16,683 us, makes 66,783 us, just over two frames of 33,366.67 us. Without
  // it the same input stays at 1.
  EXPECT_EQ(ZAVTimeBase::ConvertRate(50100, 1000000, 1, 30000, 1001, true, false), 2);
  EXPECT_EQ(ZAVTimeBase::ConvertRate(-50100, 1000000, 1, 30000, 1001, true, true), -2);
  EXPECT_EQ(tb.FramesToMicroseconds(0, true), 0);
  EXPECT_EQ(ZAVTimeBase::ConvertRate(7, 30000, 1001, 1000000, 1, false, false), 233566);
  // Split avoids overflow: a day of frames in nanoseconds.
  EXPECT_EQ(ZAVTimeBase::ConvertRate(2160000, 25000, 1000, 1000000000, 1, false, true), 86400000000000LL);
  EXPECT_DOUBLE_EQ(tb.FramesToSeconds(30000), 1001.0);
}

TEST(ZAVTimeBase, FramesPerSecond) {
  EXPECT_FLOAT_EQ(ZAVTimeBase(25000, 1000).GetFramesPerSecond(), 25.0f);
  EXPECT_DOUBLE_EQ(ZAVTimeBase(30000, 1001).GetFramesPerSecondDouble(), 30000.0 / 1001.0);
  // A zero duration reads as 0 fps in both precisions, so nothing divides by it.
  EXPECT_EQ(ZAVTimeBase(25000, 0).GetFramesPerSecond(), 0.0f);
  EXPECT_EQ(ZAVTimeBase(25000, 0).GetFramesPerSecondDouble(), 0.0);
  EXPECT_FALSE(ZAVTimeBase(25000, 0).IsNonIntegerRate());
}

TEST(ZAVTimeBase, CopyAndCompare) {
  ZAVTimeBase a(30000, 1001), b(25000, 1000);
  EXPECT_TRUE(a != b);
  b = a;
  EXPECT_FALSE(a != b);
  // The audio rate takes part in the comparison, so equal video rates alone don't make two time
  // bases equal.
  b.SetAudioRate(44100);
  EXPECT_TRUE(a != b);
}

TEST(ZAVTime, ClocksAdvance) {
  const uint64_t us = ZAVTime::GetSystemMicroseconds();
  const int64_t c = ZAVTime::GetSystemCounter();
  // Sleep counts milliseconds, hence the 2000 us expected below.
  ZAVTime::Sleep(2);
  EXPECT_GT(ZAVTime::GetSystemCounter(), c);
  EXPECT_GE(ZAVTime::GetSystemMicroseconds(), us + 2000);
  EXPECT_LE(ZAVTime::GetSystemTime(), 0xFFFFFFFFull);
  // Negative delays must return and not turn into a huge unsigned wait.
  ZAVTime::Sleep(-5);
  ZAVTime::SleepInMicroseconds(-5);
}

#include "base/system/ZAVLog.h"
#include "base/system/ZAVTimeLog.h"

TEST(ZAVTimeLog, StartsNowAndResets) {
  const int64_t before = static_cast<int64_t>(ZAVTime::GetSystemMicroseconds());
  ZAVTimeLog log("DoWriteThread");
  // The log's start time is on the same microsecond clock as GetSystemMicroseconds, which makes
  // the two comparable.
  EXPECT_GE(log.GetStartTime(), before);
  const int64_t first = log.GetStartTime();
  // Separates the two readings by at least one tick, so the strict comparison after Reset holds.
  ZAVTime::Sleep(1);
  log.Reset();
  EXPECT_GT(log.GetStartTime(), first);
  ZAVTimeLog unnamed;
  EXPECT_GE(unnamed.GetStartTime(), first);
  ZAVLog handle;
  (void)handle;
}
