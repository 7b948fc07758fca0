/*
 * Converts between frame counts and time code as text, hour-minute-second-frame numbers, SMPTE
 * bytes and RP188 words, mostly checking that both directions agree. ZAVTimeCode stores a frame
 * count, and the time base and drop-frame choice are passed to the conversions. The object also
 * carries a counting mode for high rates: either two frames share one label, or single frames are
 * numbered. That mode has to be set before a label is read or written, because it changes what the
 * frame number means.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/common/ZAVTimeCode.h"

namespace {

// Formats a frame count in one step. With stdTc true, rates such as 50 and 60 fps are labelled in
// frame pairs.
std::string Text(uint32_t frame, const ZAVTimeBase& tb, bool drop, bool stdTc = true) {
  ZAVTimeCode tc(frame);
  tc.SetStdTcForHighRates(stdTc);
  std::string s;
  tc.QueryString(s, tb, drop);
  return s;
}

// Rates shared by the tests below; the case tables hold pointers to them, so they must outlive
// those tables.
const ZAVTimeBase k2997(30000, 1001);
const ZAVTimeBase k5994(60000, 1001);
const ZAVTimeBase k25(25000, 1000);
const ZAVTimeBase k50(50000, 1000);
const ZAVTimeBase k60(60000, 1000);
const ZAVTimeBase k48(48000, 1000);
const ZAVTimeBase k4795(48000, 1001);
const ZAVTimeBase k11988(120000, 1001);
const ZAVTimeBase k120(120000, 1000);

}  // namespace

TEST(ZAVTimeCode, DropFrameExamples) {
  // Drop frame skips two labels a minute except in minutes divisible by ten. Ten minutes hold
  // 18000 - 9 x 2 = 17982 frames, and an hour holds six times that, 107892.
  struct Case {
    uint32_t frame;
    const char* text;
  } cases[] = {{0, "00:00:00;00"},    {1799, "00:00:59;29"}, {1800, "00:01:00;02"},
               {17982, "00:10:00;00"}, {17981, "00:09:59;29"}, {107892, "01:00:00;00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.frame, k2997, true), c.text);
    // The semicolon in the text selects drop frame, as no flag is passed.
    EXPECT_EQ(ZAVTimeCode(c.text, k2997).GetFrame(), c.frame) << c.text;
  }
}

TEST(ZAVTimeCode, DroppedFrameNumbersAreRaised) {
  // Labels ;00 and ;01 don't exist at the start of minute 1, so ;00 gives the same frame as ;02,
  // the first real label.
  EXPECT_EQ(ZAVTimeCode("00:01:00;00", k2997).GetFrame(), 1800u);
  EXPECT_EQ(ZAVTimeCode("00:01:00;02", k2997).GetFrame(), 1800u);
}

TEST(ZAVTimeCode, HighRatePairs) {
  ZAVTimeCode tc;
  // In pairs, ;02 is label 1802; less the two dropped labels that is pair 1800, or frame 3600.
  tc.SetHmsf(0, 1, 0, 2, k5994, true);
  EXPECT_EQ(tc.GetFrame(), 3600u);
  ZAVTimeCode single;
  single.SetStdTcForHighRates(false);
  single.SetHmsf(0, 1, 0, 2, k5994, true);
  EXPECT_EQ(single.GetFrame(), 3600u);  // ;02 does not exist singly: raised to ;04
  // Both frames of a pair show the same label, so text alone can't tell them apart in this mode.
  EXPECT_EQ(Text(3600, k5994, true), Text(3601, k5994, true));
  EXPECT_EQ(Text(3600, k5994, true), "00:01:00;02");
}

TEST(ZAVTimeCode, NonDropAndWrap) {
  // A full day of frames wraps to midnight when formatted.
  EXPECT_EQ(Text(25 * 86400, k25, false), "00:00:00:00");
  EXPECT_EQ(Text(25 * 3661 + 7, k25, false), "01:01:01:07");
  EXPECT_EQ(ZAVTimeCode("01:01:01:07", k25).GetFrame(), 25u * 3661 + 7);
}

TEST(ZAVTimeCode, TextParsing) {
  struct Case {
    const char* text;
    // Fields fill from the right: a bare 230 is a frame count, and "5:" is five seconds and no
    // frames, 125 at 25 fps. Empty fields count as zero, and a fifth field doesn't change the
    // result of the other four.
    uint32_t frame;
  } cases[] = {{"::::", 0},       {"", 0},          {"230", 230},  {"5:", 125},
               {"1:02:03:04", 25 * 3723 + 4},      {"9:9:9:9:9", 25 * (9 * 3600 + 9 * 60 + 9) + 9}};
  for (const Case& c : cases) EXPECT_EQ(ZAVTimeCode(c.text, k25, false, true).GetFrame(), c.frame) << c.text;
  EXPECT_EQ(ZAVTimeCode(nullptr, k25).GetFrame(), 0u);
}

TEST(ZAVTimeCode, DotsSelectDropFrameOnlyWhenParsing) {
  // The static query looks for a semicolon and rejects dots, while Set without a flag treats dots
  // as drop frame. The two must not be used interchangeably.
  EXPECT_FALSE(ZAVTimeCode::QueryIsDropFrame("00.01.00.00"));
  EXPECT_TRUE(ZAVTimeCode::QueryIsDropFrame("00:01:00;00"));
  ZAVTimeCode tc;
  tc.Set("00.01.00.00", k2997);
  EXPECT_EQ(tc.GetFrame(), 1800u);  // drop frame: 00:01:00;00 is raised to ;02
  tc.Set("00.01.00.00", k2997, false);
  EXPECT_EQ(tc.GetFrame(), 1800u);  // 60 x 30 without drop
  // Labels are dropped at the start of a minute, so second 1 is still plain frame 30.
  tc.SetWide(L"00:00:01;00", k2997);
  EXPECT_EQ(tc.GetFrame(), 30u);
}

TEST(ZAVTimeCode, Arithmetic) {
  ZAVTimeCode five(5), nine(9);
  // Subtraction stops at zero, but addition wraps at 32 bits: 0xFFFFFFFF + 2 is 1.
  EXPECT_EQ((five - nine).GetFrame(), 0u);
  EXPECT_EQ((nine - five).GetFrame(), 4u);
  EXPECT_EQ((five - 9u).GetFrame(), 0u);
  EXPECT_EQ((ZAVTimeCode(0xFFFFFFFFu) + 2u).GetFrame(), 1u);
  five += 3;
  EXPECT_EQ(five.GetFrame(), 8u);
  ZAVTimeCode target;
  target.SetStdTcForHighRates(false);
  // Assignment takes over the frame count and leaves the target's own counting mode as it was.
  target = nine;
  EXPECT_EQ(target.GetFrame(), 9u);
  EXPECT_FALSE(target.GetStdTcForHighRates());
}

TEST(ZAVTimeCode, SmpteBytes) {
  ZAVTimeCode tc("12:34:56;17", k2997);
  uint8_t bytes[4];
  tc.QuerySMPTEBytes(bytes, k2997, true);
  // Bytes run frames, seconds, minutes, hours in BCD, with bit 6 of the first marking drop frame:
  // frame 17 becomes 0x57.
  EXPECT_EQ(bytes[0], 0x17 | 0x40);
  EXPECT_EQ(bytes[1], 0x56);
  EXPECT_EQ(bytes[2], 0x34);
  EXPECT_EQ(bytes[3], 0x12);
  ZAVTimeCode back;
  // No drop flag is passed here; the decoder takes it from bit 6.
  back.SetSMPTEBytes(bytes, k2997);
  EXPECT_EQ(back.GetFrame(), tc.GetFrame());
}

TEST(ZAVTimeCode, WideString) {
  std::wstring w;
  ZAVTimeCode(1800).QueryWideString(w, k2997, true);
  EXPECT_EQ(w, L"00:01:00;02");
}

namespace {

// RP188 words for h:m:s:pairFrames with drop frame and the field bit.
void Rp188Words(uint32_t h, uint32_t m, uint32_t s, uint32_t f, bool drop, bool field, bool fieldInHigh,
                uint32_t& low, uint32_t& high) {
  // BCD digits sit in separate nibbles: units at bits 0 and 16, tens at bits 8 and 24. For
  // 01:23:45;17 with drop frame, low is 0x04050507 and high is 0x00010203.
  low = (f % 10) | ((f / 10) << 8) | ((s % 10) << 16) | ((s / 10) << 24);
  high = (m % 10) | ((m / 10) << 8) | ((h % 10) << 16) | ((h / 10) << 24);
  if (drop) low |= 0x400;
  // Bit 27 is free because the tens of seconds and hours need no more than three bits above bit
  // 24.
  if (field) (fieldInHigh ? high : low) |= 1u << 27;
}

}  // namespace

// The words carry frame pairs plus a field bit at 47.95, 48, 50, 59.94 and
// 60 fps; the decoded count is the single frame they name, whatever the
// counting mode.
TEST(ZAVTimeCode, Rp188HighRatesDecodeTheCarriedTimeCode) {
  // At 50 fps the field bit travels in the high word, at the other rates in the low one.
  struct Case {
    const ZAVTimeBase* tb;
    bool drop;
    bool fieldInHigh;
  } cases[] = {{&k50, false, true},   {&k60, false, false}, {&k5994, true, false},
               {&k48, false, false}, {&k4795, false, false}};
  for (const Case& c : cases) {
    for (bool field : {false, true}) {
      uint32_t low, high;
      Rp188Words(1, 23, 45, 17, c.drop, field, c.fieldInHigh, low, high);
      ZAVTimeCode pairs;
      pairs.SetRP188(0, low, high, *c.tb);
      ZAVTimeCode reference;
      reference.SetHmsf(1, 23, 45, 17, *c.tb, c.drop);
      // The field bit selects the second frame of the pair, so it adds exactly one to the count
      // while the pair label stays the same.
      EXPECT_EQ(pairs.GetFrame(), reference.GetFrame() + (field ? 1 : 0));
      std::string text;
      pairs.QueryString(text, *c.tb, c.drop);
      EXPECT_EQ(text, c.drop ? "01:23:45;17" : "01:23:45:17");

      ZAVTimeCode single;
      single.SetStdTcForHighRates(false);
      single.SetRP188(0, low, high, *c.tb);
      single.QueryString(text, *c.tb, c.drop);
      // Counted singly, pair 17 covers frames 34 and 35, and the field bit picks between them.
      EXPECT_EQ(text, std::string(c.drop ? "01:23:45;" : "01:23:45:") + (field ? "35" : "34"));
      EXPECT_EQ(single.GetFrame(), pairs.GetFrame());
    }
  }
  EXPECT_TRUE(ZAVTimeCode::QueryIsRP188DropFrame(0, 0x400, 0));
}

TEST(ZAVTimeCode, Rp188StandardRate) {
  uint32_t low, high;
  // Ten hours puts a digit in the tens nibble of the hours; at 29.97 no field bit is set.
  Rp188Words(10, 0, 0, 0, true, false, false, low, high);
  ZAVTimeCode tc;
  tc.SetRP188(0, low, high, k2997);
  std::string text;
  tc.QueryString(text, k2997, true);
  EXPECT_EQ(text, "10:00:00;00");
}

TEST(ZAVTimeCode, ZeroRates) {
  ZAVTimeCode tc(1234);
  tc.SetHmsf(1, 2, 3, 4, ZAVTimeBase(0, 1000), false);
  // A zero rate resets the count to 0 and doesn't keep the earlier 1234.
  EXPECT_EQ(tc.GetFrame(), 0u);
  // Starting from 9 proves that the query writes the outputs. The rate used is half a frame per
  // second, which also counts as zero.
  uint32_t h = 9, m = 9, s = 9, f = 9;
  ZAVTimeCode(1234).QueryHmsf(h, m, s, f, ZAVTimeBase(1000, 2000), false);
  EXPECT_EQ(h + m + s + f, 0u);
}

// Single frames above 30 fps reach frame numbers the SMPTE frame byte cannot
// carry (two tens bits; bit 6 is drop frame): those are refused, never sent as
// another frame. Everything below 40 goes out and comes back unchanged.
TEST(ZAVTimeCode, SmpteBytesRefuseFramesTheByteCannotCarry) {
  struct Case {
    const ZAVTimeBase* tb;
    bool drop;
  } cases[] = {{&k50, false}, {&k60, false}, {&k5994, true}, {&k120, false}};
  for (const Case& c : cases) {
    // Rounding turns 59.94 into 60, the number of labels in a second.
    const uint32_t fps = static_cast<uint32_t>(c.tb->GetFramesPerSecondDouble() + 0.5);
    for (uint32_t f = 0; f < fps; ++f) {
      ZAVTimeCode tc;
      tc.SetStdTcForHighRates(false);
      // Second 5 has no dropped labels, so even at 59.94 drop frame f names an existing frame.
      tc.SetHmsf(1, 10, 5, f, *c.tb, c.drop);
      // The filler shows that a refusal leaves the first byte unwritten.
      uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
      const bool ok = tc.QuerySMPTEBytes(bytes, *c.tb, c.drop);
      // Two tens bits reach 3, so 39 is the highest frame number the byte can hold.
      if (f >= 40) {
        EXPECT_FALSE(ok) << f;
        EXPECT_EQ(bytes[0], 0xEE) << f;
        continue;
      }
      ASSERT_TRUE(ok) << f;
      EXPECT_EQ(bytes[0] & 0x3F, ((f / 10) << 4) | (f % 10)) << f;
      EXPECT_EQ((bytes[0] & 0x40) != 0, c.drop);
      ZAVTimeCode back;
      // The decoder must count singly as well, or it would read the number as a pair label and
      // double it.
      back.SetStdTcForHighRates(false);
      back.SetSMPTEBytes(bytes, *c.tb);
      EXPECT_EQ(back.GetFrame(), tc.GetFrame()) << f;
    }
    // Counted in pairs the same rates always fit.
    ZAVTimeCode pairs;
    pairs.SetHmsf(1, 10, 5, 29, *c.tb, c.drop);
    uint8_t bytes[4];
    EXPECT_TRUE(pairs.QuerySMPTEBytes(bytes, *c.tb, c.drop));
  }
  uint8_t bytes[4];
  // A null buffer is reported as failure and not written through.
  EXPECT_FALSE(ZAVTimeCode(5).QuerySMPTEBytes(nullptr, k25, false));
  EXPECT_TRUE(ZAVTimeCode(5).QuerySMPTEBytes(bytes, k25, false));
}

// 59.94 drop frame counted singly drops four frame numbers a minute: the
// missing labels ;00 to ;03 are raised to ;04, the minute's first frame,
// never placed in the minute before.
TEST(ZAVTimeCode, SingleFrame5994DroppedLabelsAreRaised) {
  ZAVTimeCode first;
  first.SetStdTcForHighRates(false);
  // Label 3604 less the four dropped ones is frame 3600.
  first.SetHmsf(0, 1, 0, 4, k5994, true);
  EXPECT_EQ(first.GetFrame(), 3600u);
  for (uint32_t f = 0; f < 4; ++f) {
    ZAVTimeCode tc;
    tc.SetStdTcForHighRates(false);
    tc.SetHmsf(0, 1, 0, f, k5994, true);
    EXPECT_EQ(tc.GetFrame(), first.GetFrame()) << f;
    // The text route must raise missing labels in the same way as the numeric one.
    tc.Set(("00:01:00;0" + std::to_string(f)).c_str(), k5994, true);
    EXPECT_EQ(tc.GetFrame(), first.GetFrame()) << f;
  }
  // Neighbouring frames 3599 and 3600 go from ;59 straight to ;04, so the gap is in the labels and
  // not in the count.
  EXPECT_EQ(Text(3600, k5994, true, false), "00:01:00;04");
  EXPECT_EQ(Text(3599, k5994, true, false), "00:00:59;59");
}

// At 119.88 and 120 fps counted singly frame numbers have three digits.
TEST(ZAVTimeCode, ThreeDigitFramesAtHighestRates) {
  EXPECT_EQ(Text(102, k120, false, false), "00:00:00:102");
  EXPECT_EQ(Text(120 * 3600 + 119, k120, false, false), "01:00:00:119");
  EXPECT_EQ(Text(110, k11988, true, false), "00:00:00;110");
  // The last argument picks single counting before the text is parsed, so 102 is taken as a frame
  // number.
  EXPECT_EQ(ZAVTimeCode("00:00:00:102", k120, false, false).GetFrame(), 102u);
  std::wstring wide;
  ZAVTimeCode single(102);
  single.SetStdTcForHighRates(false);
  single.QueryWideString(wide, k120, false);
  EXPECT_EQ(wide, L"00:00:00:102");
  // Counted in pairs the frame number stays within two digits.
  EXPECT_EQ(Text(102, k120, false, true), "00:00:00:51");
}

// A negative time base counts nothing and reads as zero.
TEST(ZAVTimeCode, NegativeTimeBasesAreRefused) {
  // Covers a negative scale, a negative duration and both together. The last two divide to a
  // positive rate, yet they are refused as well, so checking the quotient alone wouldn't be
  // enough.
  const ZAVTimeBase bases[] = {ZAVTimeBase(-30000, 1001), ZAVTimeBase(30000, -1001), ZAVTimeBase(-60000, -1001),
                               ZAVTimeBase(-48000, -1000)};
  for (const ZAVTimeBase& tb : bases) {
    for (bool stdTc : {false, true}) {
      // The nonzero start makes the expected zero a written result.
      ZAVTimeCode tc(77);
      tc.SetStdTcForHighRates(stdTc);
      tc.SetHmsf(1, 2, 3, 4, tb, false);
      EXPECT_EQ(tc.GetFrame(), 0u);
      tc.SetHmsf(1, 2, 3, 4, tb, true);
      EXPECT_EQ(tc.GetFrame(), 0u);
      tc.SetRP188(0, 0x08000001u, 0x08000001u, tb);
      EXPECT_EQ(tc.GetFrame(), 0u);
      // Restores a nonzero count, so the zeros below come from the rejected time base and not from
      // the earlier resets.
      tc.SetFrame(12345);
      uint32_t h = 9, m = 9, s = 9, f = 9;
      tc.QueryHmsf(h, m, s, f, tb, true);
      EXPECT_EQ(h + m + s + f, 0u);
      std::string text;
      tc.QueryString(text, tb, false);
      EXPECT_EQ(text, "00:00:00:00");
    }
  }
}
