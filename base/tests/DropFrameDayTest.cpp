// Every frame of a day: count -> text -> count, against an independent
// drop-frame reference computed in Python.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/common/ZAVTimeCode.h"

namespace {

// Runs the Python script, reads its output whole and removes the file. A failing script gives an
// empty vector, which CheckDay reports as a failure.
std::vector<char> Reference(int fps, int drop) {
  const std::string out = std::string(ZAV_TEST_OUT) + "/dropframe-" + std::to_string(fps) + "-" +
                          std::to_string(getpid()) + ".bin";
  const std::string cmd = std::string(ZAV_PYTHON) + " " + ZAV_TEST_DIR + "/dropframe_reference.py " +
                          std::to_string(fps) + " " + std::to_string(drop) + " " + out;
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(out.c_str());
  return data;
}

// Checks counts [0, frames) where count c shows record c / perRecord.
void CheckDay(const ZAVTimeBase& tb, bool stdTc, int fps, int drop, uint32_t perRecord) {
  const std::vector<char> ref = Reference(fps, drop);
  ASSERT_FALSE(ref.empty());
  ASSERT_EQ(ref.size() % 11, 0u);
  const uint32_t records = static_cast<uint32_t>(ref.size() / 11);
  // Each ten minutes lose drop labels in nine of them, and a day has 144 such blocks. For 30 and 2
  // that is (18000 - 18) * 144 = 2589408 records of 11 characters, with no terminator.
  ASSERT_EQ(records, static_cast<uint32_t>((fps * 600 - drop * 9) * 144));
  ZAVTimeCode tc, back;
  tc.SetStdTcForHighRates(stdTc);
  back.SetStdTcForHighRates(stdTc);
  std::string text;
  // Stops after ten mismatches, since one wrong rule could otherwise report millions of lines.
  int failures = 0;
  for (uint32_t count = 0; count < records * perRecord && failures < 10; ++count) {
    tc.SetFrame(count);
    tc.QueryString(text, tb, true);
    const char* expected = &ref[static_cast<size_t>(count / perRecord) * 11];
    if (text.size() != 11 || std::memcmp(text.data(), expected, 11) != 0) {
      ADD_FAILURE() << "count " << count << ": " << text << " expected " << std::string(expected, 11);
      ++failures;
      continue;
    }
    if (count % perRecord != 0) continue;  // the second frame of a pair shows the same text
    // Text parses to the first count that shows it, so with perRecord 2 only even counts can come
    // back unchanged.
    back.Set(text.c_str(), tb);
    if (back.GetFrame() != count) {
      ADD_FAILURE() << text << " parsed to " << back.GetFrame() << " not " << count;
      ++failures;
    }
  }
  // One day later the count wraps to midnight.
  tc.SetFrame(records * perRecord);
  tc.QueryString(text, tb, true);
  EXPECT_EQ(text, "00:00:00;00");
}

}  // namespace

TEST(DropFrameDay, At2997) { CheckDay(ZAVTimeBase(30000, 1001), true, 30, 2, 1); }

// Same time base as the next test, but with the flag set the labels follow the 30-frame reference
// and each covers two counts: 0 and 1 both show frame 00.
TEST(DropFrameDay, At5994FramePairs) { CheckDay(ZAVTimeBase(60000, 1001), true, 30, 2, 2); }

// With the flag off, every count has its own label, so the reference runs at 60 frames with four
// labels dropped.
TEST(DropFrameDay, At5994SingleFrames) { CheckDay(ZAVTimeBase(60000, 1001), false, 60, 4, 1); }
