// Audio level meter. Each channel's level is the largest mean square over
// 64-frame windows, as decibels with 3 dB added so that a full-scale sine
// reads about 0 dB. Blocks shorter than a window are measured as one window
// over the frames they have, so nothing past the block is ever read.
#include "media/processing/RynAudioAnalyze.h"

#include "base/system/ZAVAutoLock.h"
#include "media/core/data/RynDataBlip.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

RynAudioAnalyze::RynAudioAnalyze()
{
    SetName("RynAudioAnalyze");
}

RynAudioAnalyze::~RynAudioAnalyze() = default;

int RynAudioAnalyze::Query(RynData* data)
{
    if (!data || !data->IsName("RynDataAnalyze"))
        return kRynNotSupported;
    ZAVAutoLock guard(&m_resultLock);
    return m_latest.Copy(&m_latest, data);
}

int RynAudioAnalyze::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataBlip"))
        return RynLib::Write(data);
    RynDataAnalyze fresh;
    const int result = Analyze(data, &fresh);
    if (result != 0)
        return result;   // a block that cannot be measured keeps the last levels
    ZAVAutoLock guard(&m_resultLock);
    const int64_t channels = fresh.Get64(RynDataAnalyze::kChannels);
    m_latest.SetType64(RynDataAnalyze::kChannels, channels);
    for (int64_t c = 0; c < channels; ++c) {
        float level = 0.0f;
        fresh.QueryTypeFloatN(RynDataAnalyze::kLevel, &level, static_cast<unsigned>(c));
        m_latest.SetTypeFloatN(RynDataAnalyze::kLevel, level, static_cast<unsigned>(c));
    }
    return kRynOk;
}

int RynAudioAnalyze::Do(RynData* source, RynData* target)
{
    if (!source || !target || !source->IsName("RynDataBlip") || !target->IsName("RynDataAnalyze"))
        return kRynNotSupported;
    auto* result = dynamic_cast<RynDataAnalyze*>(target);
    return result ? Analyze(source, result) : kRynNotSupported;
}

namespace {

inline float DecodeRow(int row, const uint8_t* p)
{
    switch (row) {
    case 1: return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) * (1.0f / 32768.0f);
    case 2: return static_cast<float>(static_cast<int16_t>(p[1] | p[0] << 8)) * (1.0f / 32768.0f);
    case 3: {
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
        return static_cast<float>(v) * 1.1920930e-7f;
    }
    case 4: {
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[2] | p[1] << 8 | p[0] << 16) << 8) >> 8;
        return static_cast<float>(v) * 1.1920930e-7f;
    }
    case 5: {
        const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return static_cast<float>(static_cast<int32_t>(u)) * (1.0f / 2147483648.0f);
    }
    case 6: {
        const uint32_t u = uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
        return static_cast<float>(static_cast<int32_t>(u)) * (1.0f / 2147483648.0f);
    }
    case 7: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case 8: {
        const uint8_t s[4] = {p[3], p[2], p[1], p[0]};
        float f;
        std::memcpy(&f, s, 4);
        return f;
    }
    default: return 0.0f;
    }
}

// The largest sum of squares over the windows of every channel, for one
// sample format: its decoding inlined in the loop rather than chosen anew
// for every sample (the meters of a 16-channel frame: a tenth of the
// preview thread's time before).
template <int Row>
void LargestWindows(const uint8_t* base, int64_t frames, int64_t channels, int64_t window, int64_t sampleStride,
                    int64_t channelStride, float* largest)
{
    for (int64_t start = 0; start + window <= frames; start += RynAudioAnalyze::kWindowFrames) {
        for (int64_t c = 0; c < channels; ++c) {
            const uint8_t* p = base + c * channelStride + start * sampleStride;
            float sum = 0.0f;
            for (int64_t i = 0; i < window; ++i, p += sampleStride) {
                const float v = DecodeRow(Row, p);
                sum += v * v;
            }
            if (sum > largest[c])
                largest[c] = sum;
        }
    }
}

using WindowsRoutine = void (*)(const uint8_t*, int64_t, int64_t, int64_t, int64_t, int64_t, float*);
// By sample format row, 1 to 8.
constexpr WindowsRoutine kWindows[] = {nullptr,           LargestWindows<1>, LargestWindows<2>, LargestWindows<3>,
                                       LargestWindows<4>, LargestWindows<5>, LargestWindows<6>, LargestWindows<7>,
                                       LargestWindows<8>};

}  // namespace

float RynAudioAnalyze::DecodeSample(int row, const uint8_t* p)
{
    return DecodeRow(row, p);
}

int RynAudioAnalyze::Analyze(RynData* block, RynDataAnalyze* result)
{
    if (!block || !result)
        return 3;
    ZAVAudioBase format;
    int64_t used = 0, address = 0;
    if (block->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &format) != 0 ||
        block->QueryType64(RynDataBlip::kSampleBytes, &used) != 0 ||
        block->QueryType64(RynDataBlip::kSampleAddress, &address) != 0)
        return 3;
    const int64_t channels = format.GetChannels();
    const int64_t bytes = format.GetBytesPerSample();
    if (used <= 0 || address == 0 || bytes <= 0 || channels <= 0)
        return 3;
    const int row = format.GetFormatIndex();
    if (row < 1 || row > 8)
        return 3;
    const int64_t frames = used / (channels * bytes);
    if (frames <= 0)
        return 3;
    const auto* base = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
    const bool interleaved = format.GetInterleaved() != 0;
    const int64_t sampleStride = interleaved ? channels * bytes : bytes;
    const int64_t channelStride = interleaved ? bytes : frames * bytes;
    // Blocks shorter than a window are one window over what they hold.
    const int64_t window = frames < kWindowFrames ? frames : kWindowFrames;

    std::vector<float> largest(static_cast<size_t>(channels), 0.0f);
    kWindows[row](base, frames, channels, window, sampleStride, channelStride, largest.data());
    result->SetType64(RynDataAnalyze::kChannels, channels);
    for (int64_t c = 0; c < channels; ++c) {
        const float sum = largest[static_cast<size_t>(c)];
        const float level = sum > 0.0f
                                ? 20.0f * std::log10(std::sqrt(sum / static_cast<float>(window))) + 3.0f
                                : -std::numeric_limits<float>::infinity();
        result->SetTypeFloatN(RynDataAnalyze::kLevel, level, static_cast<unsigned>(c));
    }
    return 0;
}
