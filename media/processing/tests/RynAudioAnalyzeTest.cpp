// The level meter: full-scale sines made by sox in every sample format read
// 0 dB, the 64-frame windows, silence, refused blocks and the locked result.
#include "media/processing/RynAudioAnalyze.h"

#include "AudioTestSupport.h"
#include "media/core/data/RynDataAnalyze.h"
#include "media/core/data/RynDataBlip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace audiotest;

namespace {

// Uses EXPECT because an ASSERT cannot return from a function that yields a float. If the query
// fails, v stays 0.0, which looks like a full-scale sine, but the failure is already recorded by
// then.
float Level(RynDataAnalyze& r, unsigned channel)
{
    float v = 0.0f;
    EXPECT_EQ(r.QueryTypeFloatN(RynDataAnalyze::kLevel, &v, channel), 0);
    return v;
}

// Copies the floats in the host's own byte order, so the formats paired with it here all have the
// big-endian flag at 0, which suits a little-endian host.
std::vector<uint8_t> FloatBytes(const std::vector<float>& v)
{
    std::vector<uint8_t> b(v.size() * 4);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

} // namespace

// The expected readings rest on a scale of 20 * log10(RMS) + 3. A full-scale sine has an RMS of
// 0.7071, or -3.01 dB, and so reads about -0.01, well inside the 0.05 tolerance.
TEST(RynAudioAnalyze, FullScaleSineOfEverySampleFormatReadsZeroDecibels) {
    struct Case {
        int bytes;
        bool big, isFloat;
        const char* soxArgs;
    } cases[] = {
        {2, false, false, "-b 16 -e signed-integer -L"}, {2, true, false, "-b 16 -e signed-integer -B"},
        {3, false, false, "-b 24 -e signed-integer -L"}, {3, true, false, "-b 24 -e signed-integer -B"},
        {4, false, false, "-b 32 -e signed-integer -L"}, {4, true, false, "-b 32 -e signed-integer -B"},
        {4, false, true, "-b 32 -e floating-point -L"},  {4, true, true, "-b 32 -e floating-point -B"},
    };
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    for (const Case& c : cases) {
        // A gain of -6.0206 dB halves the amplitude (20 * log10(0.5)), so the second pass shows
        // that the reading follows the level and is not merely pinned at 0.
        for (double gain : {0.0, -6.0206}) {
            SCOPED_TRACE(std::string(c.soxArgs) + " gain " + std::to_string(gain));
            const std::string file = dir.path + "/sine.raw";
            // 1,601 stereo frames of a 750 Hz sine (a whole period in each
            // 64-frame window), peak at full scale (sox clips +1.0 to the
            // largest positive integer).
            const std::string cmd = "sox -V1 -D -n -r 48000 -c 2 " + std::string(c.soxArgs) + " -t raw '" + file +
                                    "' synth 1601s sine 750 gain " + std::to_string(gain);
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            const std::vector<uint8_t> bytes = ReadFile(file);
            // Makes sure sox wrote bare stereo samples of the expected width before any level is
            // judged: 24-bit samples, for example, give 1601 * 2 * 3 = 9606 bytes.
            ASSERT_EQ(bytes.size(), 1601u * 2 * c.bytes);
            RynDataBlip block;
            // The format arguments are rate, bytes per sample, channels, big-endian, float and
            // interleaved, in that order. The last four are plain flags or small numbers, so a
            // swapped pair still compiles.
            Fill(block, ZAVAudioBase(48000, c.bytes, 2, c.big, c.isFloat, 1), bytes);
            RynDataAnalyze result;
            RynAudioAnalyze meter;
            ASSERT_EQ(meter.Do(&block, &result), 0);
            ASSERT_EQ(result.Get64(RynDataAnalyze::kChannels), 2);
            EXPECT_NEAR(Level(result, 0), gain, 0.05);
            EXPECT_NEAR(Level(result, 1), gain, 0.05);
        }
    }
}

TEST(RynAudioAnalyze, BlockOrderedChannelsAreMeasuredApart) {
    // 128 frames: channel 0 a full-scale square (3 dB over a sine), channel 1 at 0.25.
    std::vector<float> v(256);
    for (int i = 0; i < 128; ++i) {
        // The square wave has an RMS of 1 and reads 0 + 3 = 3 dB. The constant 0.25 reads -12.04 +
        // 3 = -9.04 dB. Read as interleaved, the first 64 frames would take both channels from the
        // square wave, so channel 1 could not come out that low.
        v[i] = (i & 1) ? 1.0f : -1.0f;
        v[128 + i] = 0.25f;
    }
    RynDataBlip block;
    Fill(block, ZAVAudioBase(48000, 4, 2, 0, 1, 0), FloatBytes(v));
    RynDataAnalyze result;
    RynAudioAnalyze meter;
    ASSERT_EQ(meter.Do(&block, &result), 0);
    EXPECT_NEAR(Level(result, 0), 3.0f, 1e-3);
    EXPECT_NEAR(Level(result, 1), 20 * std::log10(0.25) + 3, 1e-3);
}

TEST(RynAudioAnalyze, OnlyWholeWindowsFromFrameZeroAreMeasured) {
    // Mono floats, 1,601 frames; a burst in the last whole window counts,
    // one in frame 1,600 does not.
    for (int burstAt : {1536, 1599, 1600}) {
        // 1,601 frames hold 25 windows of 64, which end at frame 1599. The last window starts at
        // 24 * 64 = 1536, so the first two bursts sit on its two edges.
        std::vector<float> v(1601, 0.0f);
        v[burstAt] = 1.0f;
        RynDataBlip block;
        Fill(block, ZAVAudioBase(48000, 4, 1, 0, 1, 1), FloatBytes(v));
        RynDataAnalyze result;
        RynAudioAnalyze meter;
        ASSERT_EQ(meter.Do(&block, &result), 0);
        // One sample of 1.0 among 64 gives an RMS of sqrt(1/64) = 0.125, or -18.06 + 3 = -15.06
        // dB. The 24 silent windows must not dilute that figure. The burst in frame 1600 lies
        // outside the windows, so the block counts as pure silence.
        if (burstAt < 1600)
            EXPECT_NEAR(Level(result, 0), 20 * std::log10(std::sqrt(1.0 / 64)) + 3, 1e-3) << burstAt;
        else
            EXPECT_EQ(Level(result, 0), -std::numeric_limits<float>::infinity());
    }
}

// The mean is taken over the 10 frames present, giving -6.02 + 3 = -3.02 dB. Dividing by the full
// 64 would give about -11.08 dB instead.
TEST(RynAudioAnalyze, ShortBlockIsOneWindowOverWhatItHolds) {
    std::vector<float> v(10, 0.5f);
    RynDataBlip block;
    Fill(block, ZAVAudioBase(48000, 4, 1, 0, 1, 1), FloatBytes(v));
    RynDataAnalyze result;
    RynAudioAnalyze meter;
    ASSERT_EQ(meter.Do(&block, &result), 0);
    EXPECT_NEAR(Level(result, 0), 20 * std::log10(0.5) + 3, 1e-3);
}

TEST(RynAudioAnalyze, SilenceReadsMinusInfinity) {
    RynDataBlip block;
    Fill(block, ZAVAudioBase(48000, 2, 2, 0, 0, 1), std::vector<uint8_t>(1601 * 4, 0));
    RynDataAnalyze result;
    RynAudioAnalyze meter;
    ASSERT_EQ(meter.Do(&block, &result), 0);
    // Needs exact equality: infinity equals itself, but the difference EXPECT_NEAR works with
    // would be infinity minus infinity, which is NaN.
    EXPECT_EQ(Level(result, 0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Level(result, 1), -std::numeric_limits<float>::infinity());
}

// The first argument picks the table row: 1 and 2 are 16-bit, 3 and 4 are 24-bit, 5 and 6 are
// 32-bit integers, each pair little-endian first, and 8 is the big-endian float. Integers are
// divided by half their range, so the most negative value gives exactly -1.
TEST(RynAudioAnalyze, DecodesEveryRowWithItsScale) {
    const uint8_t be16[] = {0xFF, 0xFE};
    EXPECT_FLOAT_EQ(RynAudioAnalyze::DecodeSample(2, be16), -2.0f / 32768.0f);
    const uint8_t le16[] = {0x00, 0x80};
    EXPECT_FLOAT_EQ(RynAudioAnalyze::DecodeSample(1, le16), -1.0f);
    // The little-endian bytes make 0x7FFFFF, and 8388607 / 8388608 falls just short of 1, hence
    // the tolerance. The big-endian bytes make the most negative 24-bit value, so its sign bit has
    // to be extended.
    const uint8_t le24[] = {0xFF, 0xFF, 0x7F}, be24[] = {0x80, 0x00, 0x00};
    EXPECT_NEAR(RynAudioAnalyze::DecodeSample(3, le24), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(RynAudioAnalyze::DecodeSample(4, be24), -8388608.0f * 1.1920930e-7f);
    // 0xC0000000 is -2^30 and 0x40000000 is 2^30; over 2^31 they give -0.5 and 0.5.
    const uint8_t le32[] = {0, 0, 0, 0xC0}, be32[] = {0x40, 0, 0, 0};
    EXPECT_FLOAT_EQ(RynAudioAnalyze::DecodeSample(5, le32), -0.5f);
    EXPECT_FLOAT_EQ(RynAudioAnalyze::DecodeSample(6, be32), 0.5f);
    const uint8_t bef[] = {0x3F, 0x80, 0, 0};   // 1.0f big-endian
    EXPECT_FLOAT_EQ(RynAudioAnalyze::DecodeSample(8, bef), 1.0f);
}

TEST(RynAudioAnalyze, UnmeasurableBlocksAnswerThreeAndKeepTheLastResult) {
    RynAudioAnalyze meter;
    std::vector<float> v(64, 0.5f);
    RynDataBlip good;
    Fill(good, ZAVAudioBase(48000, 4, 1, 0, 1, 1), FloatBytes(v));
    // Leaves one channel at -3.02 dB in the meter, the result that each refused block below must
    // leave untouched.
    ASSERT_EQ(meter.Write(&good), 0);

    RynDataBlip noChannels, empty, oddSize;
    Fill(noChannels, ZAVAudioBase(48000, 4, 0, 0, 1, 1), FloatBytes(v));
    Fill(empty, ZAVAudioBase(48000, 4, 1, 0, 1, 1), {});
    Fill(oddSize, ZAVAudioBase(48000, 5, 1, 0, 0, 1), std::vector<uint8_t>(320, 1));   // no table row
    // The same meter takes all three blocks in turn, so a refusal that cleared or partly overwrote
    // the levels would show in the query straight after it.
    for (RynDataBlip* b : {&noChannels, &empty, &oddSize}) {
        EXPECT_EQ(meter.Write(b), 3);
        RynDataAnalyze latest;
        ASSERT_EQ(meter.Query(&latest), 0);
        ASSERT_EQ(latest.Get64(RynDataAnalyze::kChannels), 1);
        EXPECT_NEAR(Level(latest, 0), 20 * std::log10(0.5) + 3, 1e-3);
    }
}

TEST(RynAudioAnalyze, QueryAndWriteRecogniseTheirTypes) {
    RynAudioAnalyze meter;
    RynDataBlip block;
    EXPECT_EQ(meter.Query(&block), 3);
    RynDataAnalyze result;
    EXPECT_EQ(meter.Write(&result), 3);
    // Do takes the block first and the result second, so the swapped pair is refused.
    EXPECT_EQ(meter.Do(&result, &block), 3);
    EXPECT_EQ(meter.Set(&result), 3);
    EXPECT_EQ(meter.Read(&result), 3);
    EXPECT_EQ(meter.Open(), 0);
    EXPECT_EQ(meter.Close(), 0);
}

TEST(RynAudioAnalyze, WriteReplacesTheLevelsButNotTheTimeStamp) {
    RynAudioAnalyze meter;
    RynDataAnalyze before;
    // A query before the first Write already succeeds, and it supplies the time stamp to compare
    // with later.
    ASSERT_EQ(meter.Query(&before), 0);
    const int64_t stamp = before.Get64(RynDataAnalyze::kTimeStamp);
    std::vector<float> v(2 * 64);
    for (int i = 0; i < 64; ++i) {
        v[2 * i] = 1.0f;
        v[2 * i + 1] = 0.5f;
    }
    RynDataBlip block;
    Fill(block, ZAVAudioBase(48000, 4, 2, 0, 1, 1), FloatBytes(v));
    ASSERT_EQ(meter.Write(&block), 0);
    RynDataAnalyze after;
    ASSERT_EQ(meter.Query(&after), 0);
    EXPECT_EQ(after.Get64(RynDataAnalyze::kTimeStamp), stamp);
    ASSERT_EQ(after.Get64(RynDataAnalyze::kChannels), 2);
    // Constant samples have an RMS equal to their value, so 1.0 reads 3 dB and 0.5 reads -3.02 dB.
    EXPECT_NEAR(Level(after, 0), 3.0f, 1e-3);
    EXPECT_NEAR(Level(after, 1), 20 * std::log10(0.5) + 3, 1e-3);
}
