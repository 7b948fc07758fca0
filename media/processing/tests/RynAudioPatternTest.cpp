// The tone generator: a 1 kHz tone measured by sox, out-of-order frames,
// silence in the default format, the two period forms, and the links that
// convert and receive the generated blocks.
#include "media/core/data/RynDataAnalyze.h"
#include "media/processing/RynAudioPattern.h"

#include "AudioTestSupport.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataWave.h"
#include "media/processing/RynAudioAnalyze.h"
#include "media/processing/RynAudioConv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace audiotest;

namespace {

void UseFloats(RynAudioPattern& gen, int channels = 2)
{
    RynDataMedia media;
    ASSERT_EQ(gen.Query(&media), 0);
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 4, channels, 0, 1, 1));
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
    ASSERT_EQ(gen.Set(&media), 0);
}

void Request(RynAudioPattern& gen, int64_t waveform, int64_t level, int64_t period)
{
    RynDataWave wave;
    wave.SetType64(RynDataWave::kWaveform, waveform);
    wave.SetType64(RynDataWave::kLevel, level);
    wave.SetType64(RynDataWave::kPeriod, period);
    ASSERT_EQ(gen.Set(&wave), 0);
}

std::vector<float> Frame(RynAudioPattern& gen, int64_t n)
{
    RynDataBlip block;
    block.SetType64(RynDataBlip::kFrameNumber, n);
    EXPECT_EQ(gen.Read(&block), 0);
    const auto bytes = Bytes(block);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

// A sink at link 6 that keeps what it is written.
class Sink : public RynLib {
public:
    int Write(RynData* data) override
    {
        ++writes;
        int64_t used = 0;
        data->QueryType64(RynDataBlip::kSampleBytes, &used);
        lastUsed = used;
        return 0;
    }
    int writes = 0;
    int64_t lastUsed = -1;
};

// A converter at link 4 that asks for 16-bit integers.
class ToSixteenBits : public RynLib {
public:
    int Do(RynData* source, RynData* target) override
    {
        target->SetTypeAudioBase(4, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
        return conv.Do(source, target);
    }
    RynAudioConv conv;
};

} // namespace

TEST(RynAudioPattern, OneKilohertzToneMeasuredBySox) {
    RynAudioPattern gen;
    ASSERT_EQ(gen.Open(), 0);
    UseFloats(gen);
    Request(gen, 2, 32768, 48);   // half scale: RMS 0.5 / sqrt(2)
    std::vector<float> all;
    for (int64_t n = 0; n < 60; ++n) {
        const auto v = Frame(gen, n);
        all.insert(all.end(), v.begin(), v.end());
    }
    ASSERT_EQ(all.size(), 2u * 48000 * 1001 / 500);   // two seconds at 29.97
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string file = dir.path + "/tone.f32";
    WriteFile(file, all.data(), all.size() * 4);
    // sox measures the first channel after remixing to it alone.
    const std::string report =
        RunCommand("sox -t f32 -r 48000 -c 2 -L '" + file + "' -n remix 1 stat");
    EXPECT_NEAR(SoxStat(report, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 1e-3) << report;
    EXPECT_NEAR(SoxStat(report, "Rough   frequency"), 1000.0, 10.0) << report;
    EXPECT_NEAR(SoxStat(report, "Maximum amplitude"), 0.5, 1e-3) << report;
}

TEST(RynAudioPattern, FramesOutOfOrderEqualFramesInOrder) {
    for (int64_t waveform : {1, 2}) {
        RynAudioPattern gen;
        ASSERT_EQ(gen.Open(), 0);
        UseFloats(gen);
        Request(gen, waveform, 40000, waveform == 1 ? 37 * 65536 + 1234 : 37);
        std::vector<std::vector<float>> inOrder;
        for (int64_t n = 0; n < 7; ++n) inOrder.push_back(Frame(gen, n));
        for (int64_t n : {5, 4, 6, 0, 3, 1, 2}) EXPECT_EQ(Frame(gen, n), inOrder[static_cast<size_t>(n)]) << n;
        // And they join: frame 1 continues frame 0's phase.
        const float period = 37.0f;
        const size_t last = inOrder[0].size() / 2 - 1;
        const double phase = std::fmod(static_cast<double>(last + 1), period) / period;
        EXPECT_NEAR(inOrder[1][0], std::sin(2 * M_PI * phase) * 40000 / 65536.0, 1e-5);
    }
}

TEST(RynAudioPattern, DefaultIntegerFormatGivesSilenceOnlyForWaveformZero) {
    RynAudioPattern gen;
    ASSERT_EQ(gen.Open(), 0);
    RynDataMedia media;
    ASSERT_EQ(gen.Query(&media), 0);
    ZAVAudioBase f;
    ASSERT_EQ(media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &f), 0);
    EXPECT_EQ(f, ZAVAudioBase(48000, 4, 2, 0, 0, 1));
    EXPECT_EQ(media.Get64(RynDataMedia::kFlag16), 1);
    EXPECT_TRUE(gen.IsOpen());
    RynDataBlip block;
    EXPECT_EQ(gen.Read(&block), 3);   // a sine needs floats

    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
    ASSERT_EQ(gen.Set(&media), 0);
    Request(gen, 0, 128, 48000);
    ASSERT_EQ(gen.Read(&block), 0);
    const auto bytes = Bytes(block);
    ASSERT_EQ(bytes.size(), 12808u);
    EXPECT_EQ(bytes, std::vector<uint8_t>(12808, 0));
    ZAVAudioBase written;
    block.QueryTypeAudioBase(RynDataBlip::kAudioFormat, &written);
    EXPECT_EQ(written, f);
    EXPECT_EQ(gen.Close(), 0);
    EXPECT_FALSE(gen.IsOpen());
}

TEST(RynAudioPattern, PeriodInWholeSamplesAndInFixedPoint) {
    RynAudioPattern gen;
    ASSERT_EQ(gen.Open(), 0);
    UseFloats(gen);
    Request(gen, 2, 65536, 48);
    auto v = Frame(gen, 0);
    EXPECT_FLOAT_EQ(v[2 * 12], 1.0f);
    EXPECT_FLOAT_EQ(v[2 * 12 + 1], 1.0f);
    EXPECT_FLOAT_EQ(v[2 * 36], -1.0f);

    Request(gen, 1, 65536, 48000);   // below one sample: a period of 2
    v = Frame(gen, 0);
    EXPECT_NEAR(v[0], 0.0f, 1e-6);
    EXPECT_NEAR(v[2], std::sin(M_PI), 1e-6);
    EXPECT_NEAR(v[4], 0.0f, 1e-6);

    Request(gen, 1, 65536, 48 * 65536 + 30000);   // 48.46 samples: 48 used
    v = Frame(gen, 0);
    EXPECT_FLOAT_EQ(v[2 * 12], 1.0f);
    EXPECT_NEAR(v[2 * 48], 0.0f, 1e-6);

    Request(gen, 0, 65536, 48);   // float silence
    v = Frame(gen, 3);
    EXPECT_EQ(v, std::vector<float>(v.size(), 0.0f));
}

TEST(RynAudioPattern, OnlyAudioBlocksAreRead) {
    RynAudioPattern gen;
    RynDataWave wave;
    EXPECT_EQ(gen.Read(&wave), 3);
    RynDataBlip block;
    EXPECT_EQ(gen.Set(&block), 3);
    EXPECT_EQ(gen.Query(&block), 3);
    EXPECT_EQ(gen.Do(&block, &block), 3);
    ASSERT_EQ(gen.Query(&wave), 0);
    EXPECT_EQ(wave.Get64(RynDataWave::kWaveform), 1);
    EXPECT_EQ(wave.Get64(RynDataWave::kLevel), 128);
    EXPECT_EQ(wave.Get64(RynDataWave::kPeriod), 48000);
}

TEST(RynAudioPattern, LinkedConverterAndSinkSeeTheBlock) {
    RynAudioPattern gen;
    ASSERT_EQ(gen.Open(), 0);
    UseFloats(gen);
    Request(gen, 2, 65536, 64);   // whole periods in the meter's windows
    Sink sink;
    ASSERT_EQ(gen.AttachLib(&sink, 6), 0);
    RynDataBlip block;
    ASSERT_EQ(gen.Read(&block), 0);
    EXPECT_EQ(sink.writes, 1);
    EXPECT_EQ(sink.lastUsed, 1601 * 8);

    // The generated floats measured by the level meter read 0 dB.
    RynAudioAnalyze meter;
    RynDataAnalyze levels;
    ASSERT_EQ(meter.Do(&block, &levels), 0);
    float level = 0;
    levels.QueryTypeFloatN(RynDataAnalyze::kLevel, &level, 0);
    EXPECT_NEAR(level, 0.0f, 0.05);

    // A converter at link 4 replaces the block with its own (16-bit here).
    ToSixteenBits conv;
    ASSERT_EQ(gen.AttachLib(&conv, 4), 0);
    ASSERT_EQ(gen.Read(&block), 0);
    EXPECT_EQ(sink.writes, 2);
    EXPECT_EQ(sink.lastUsed, 1601 * 4);
    ZAVAudioBase f;
    block.QueryTypeAudioBase(RynDataBlip::kAudioFormat, &f);
    EXPECT_EQ(f, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
    const auto bytes = Bytes(block);
    EXPECT_EQ(bytes[2 * 16 * 2 + 1], 0x7F);   // the peak at frame 16, high byte
    // A refused conversion is the answer, the block stays as generated.
    RynAudioConv plain;   // a default target has no channels: nothing to write into
    ASSERT_EQ(gen.AttachLib(&plain, 4), 0);
    EXPECT_EQ(gen.Read(&block), 0);   // the sink's answer comes last
    EXPECT_EQ(sink.lastUsed, 1601 * 8);
}
