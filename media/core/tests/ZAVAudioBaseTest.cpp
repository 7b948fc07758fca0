/*
 * Checks how an audio format object clamps its settings, copies and compares its channels, and
 * converts between video frames, samples and bytes. The conversions take a frame rate as a time
 * scale and a frame duration, so 30000 and 1001 mean 29.97 frames per second. The cadence tests
 * first pin one known sequence and then prove for the format table that rounding never gains or
 * loses a sample over a period. Each test builds its own objects, so the tests can run in any
 * order.
 */
#include "media/core/ZAVAudioBase.h"
#include "media/core/ZAVVideoFormat.h"

#include "base/common/ZAVTimeBase.h"

#include <gtest/gtest.h>

#include <numeric>

TEST(ZAVAudioBase, DefaultsAndClamping)
{
    ZAVAudioBase a;
    EXPECT_EQ(a.GetSampleRate(), 48000);
    EXPECT_EQ(a.GetBytesPerSample(), 2);
    EXPECT_EQ(a.GetChannels(), 0);
    EXPECT_EQ(a.GetBigEndian(), 0);
    EXPECT_EQ(a.GetFloat(), 0);
    EXPECT_EQ(a.GetInterleaved(), 0);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(a.GetChannelEnabled(c), 1);
        EXPECT_EQ(a.GetChannelPaired(c), 0);
        EXPECT_EQ(a.GetChannelThird(c), -1);
    }
    // The constructor must limit 20 channels to 16 and reduce the nonzero flags 5 and 7 to 1.
    ZAVAudioBase b(48000, 2, 20, 5, 0, 7);
    EXPECT_EQ(b.GetChannels(), 16);
    EXPECT_EQ(b.GetBigEndian(), 1);
    EXPECT_EQ(b.GetInterleaved(), 1);
    // Channel indexes run from 0 to 15, so these two calls must change nothing. Comparing with a
    // freshly built object shows that no used channel was touched.
    b.SetChannelEnabled(16, 0);
    b.SetChannelPaired(-1, 1);
    EXPECT_EQ(b, ZAVAudioBase(48000, 2, 16, 1, 0, 1));
    b.SetChannels(99);
    EXPECT_EQ(b.GetChannels(), 16);
    b.SetFloat(3);
    EXPECT_EQ(b.GetFloat(), 1);
}

TEST(ZAVAudioBase, CopyAndEqualityCoverTheUsedChannels)
{
    ZAVAudioBase a(44100, 3, 2, 0, 0, 1);
    a.SetChannelEnabled(0, 0);
    a.SetChannelPaired(1, 1);
    a.SetChannelEnabled(5, 0);   // beyond the channel count
    ZAVAudioBase b(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.GetChannelEnabled(0), 0);
    EXPECT_EQ(b.GetChannelPaired(1), 1);
    // The copy carries over only the two channels in use, so channel 5 has its default 1 here and
    // not the 0 set on the source.
    EXPECT_EQ(b.GetChannelEnabled(5), 1);
    ZAVAudioBase c;
    c = a;
    EXPECT_EQ(c, a);
    c.SetChannelPaired(0, 1);
    EXPECT_NE(c, a);
    c = a;
    c.SetChannelEnabled(7, 0);
    EXPECT_EQ(c, a);   // an unused channel is not compared
}

TEST(ZAVAudioBase, SamplesInFrameCadence)
{
    ZAVAudioBase a;
    // One frame lasts 48000 * 1001 / 30000 = 1601.6 samples. Running totals rounded down are 1601,
    // 3203, 4804, 6406 and 8008, and their differences are these five values.
    const uint64_t expected[] = {1601, 1602, 1601, 1602, 1602};
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(a.SamplesInFrame(f, 30000, 1001), expected[f]) << f;
    EXPECT_EQ(a.SamplesInFrame(3, 0, 1001), 0u);
}

// Over one cadence period the samples of the frames add up to the exact
// number of samples in that time, for every rate of the video-format table
// and the usual audio rates; each frame holds the floor or ceiling of the
// average.
TEST(ZAVAudioBase, CadencePeriodSumsExactlyForEveryRate)
{
    const int32_t audioRates[] = {48000, 44100, 96000, 32000};
    for (int index = 1; index < ZAVVideoFormat::kCount; ++index) {
        ZAVVideoFormat format(index);
        // The names cross over here: GetRate is the time scale, such as 30000, and GetScale is the
        // frame duration, such as 1001.
        const uint64_t scale = static_cast<uint64_t>(format.GetRate());
        const uint64_t duration = static_cast<uint64_t>(format.GetScale());
        for (int32_t rate : audioRates) {
            ZAVAudioBase a(rate, 2, 2, 0, 0, 1);
            const uint64_t perPeriod = duration * rate;
            // At 48000 Hz and 30000/1001 the product is 48048000, its gcd with 30000 is 6000, and
            // the cadence repeats after 5 frames holding 8008 samples.
            const uint64_t period = scale / std::gcd(perPeriod, scale);   // frames until the cadence repeats
            const uint64_t exact = period * duration * rate / scale;
            ASSERT_EQ(exact * scale, period * duration * rate);
            const uint64_t low = duration * rate / scale;
            // The second start lies seven whole periods in, to show that the sum does not depend
            // on counting from frame 0.
            for (uint64_t start : {uint64_t(0), period * 7}) {
                uint64_t sum = 0;
                for (uint64_t f = start; f < start + period; ++f) {
                    uint64_t n = a.SamplesInFrame(static_cast<int64_t>(f), static_cast<int64_t>(scale),
                                                  static_cast<int64_t>(duration));
                    // When the average is a whole number, low + 1 still passes here, but the sum
                    // below then comes out too large.
                    EXPECT_TRUE(n == low || n == low + 1) << format.GetName() << " at " << rate << " frame " << f;
                    sum += n;
                }
                EXPECT_EQ(sum, exact) << format.GetName() << " at " << rate << " Hz";
            }
        }
    }
}

TEST(ZAVAudioBase, Conversions)
{
    ZAVAudioBase a(48000, 2, 2, 0, 0, 1);
    EXPECT_EQ(a.FramesToBytes(1, 25, 1), 7680u);
    // Five frames must be counted along the cadence: 5 * 1601 would give 8005 samples and lose
    // three.
    EXPECT_EQ(a.FramesToBytes(5, 30000, 1001), 8008u * 2 * 2);
    EXPECT_EQ(a.FramesToBytes(5, 0, 1001), 0u);
    EXPECT_EQ(a.SamplesToFrames(48000, 25, 1), 25u);
    EXPECT_EQ(a.SamplesToFrames(8007, 30000, 1001), 4u);   // 4.9993... truncated
    EXPECT_EQ(a.SamplesToFrames(8008, 30000, 1001), 5u);
    // A sample rate of 0, like the duration of 0 below, would make the divisor zero, so the answer
    // must be 0.
    ZAVAudioBase silent(0, 2, 2, 0, 0, 1);
    EXPECT_EQ(silent.SamplesToFrames(100, 25, 1), 0u);
    EXPECT_EQ(a.SamplesToFrames(100, 25, 0), 0u);
}

TEST(ZAVAudioBase, FormatIndex)
{
    // Little endian takes the odd index and big endian the next even one, for 2, 3 and 4 byte
    // integers and then 4 byte floats. Other sizes must give 0.
    struct Case {
        int bytes, bigEndian, isFloat, index;
    } cases[] = {
        {2, 0, 0, 1}, {2, 1, 0, 2}, {3, 0, 0, 3}, {3, 1, 0, 4}, {4, 0, 0, 5},
        {4, 1, 0, 6}, {4, 0, 1, 7}, {4, 1, 1, 8}, {8, 0, 1, 0}, {1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZAVAudioBase(48000, c.bytes, 2, c.bigEndian, c.isFloat, 1).GetFormatIndex(), c.index)
            << c.bytes << " bytes, be " << c.bigEndian << ", float " << c.isFloat;
}
