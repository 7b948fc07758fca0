// Tone generator. The request (waveform, level, period) and the output
// description (audio format and frame rate) are copied under the module's
// lock; generation works on those copies, so a request may change between
// frames but never inside one.
#include "media/processing/RynAudioPattern.h"

#include "base/system/ZAVAutoLock.h"
#include "media/core/data/RynDataBlip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

RynAudioPattern::RynAudioPattern()
{
    SetName("RynAudioPattern");
}

RynAudioPattern::~RynAudioPattern() = default;

// Puts a default audio format into m_media, replacing one that an earlier Set gave, so a caller's
// own format has to be set after Open. The tone request is not touched.
int RynAudioPattern::Open()
{
    ZAVAudioBase format(48000, 4, 2, 0, 0, 1);
    for (int c = 0; c < ZAVAudioBase::kMaxChannels; ++c) {
        format.SetChannelEnabled(c, 1);
        format.SetChannelPaired(c, 0);
    }
    ZAVAutoLock guard(&m_dataLock);
    m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, format);
    m_media.SetType64(RynDataMedia::kFlag16, 1);
    m_open = true;
    return kRynOk;
}

int RynAudioPattern::Close()
{
    m_open = false;
    return kRynOk;
}

bool RynAudioPattern::IsOpen()
{
    return m_open;
}

// The object's type name decides which copy it replaces. Copy takes the source first and the
// destination second, so data is the source here and the destination in Query.
int RynAudioPattern::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    ZAVAutoLock guard(&m_dataLock);
    if (data->IsName("RynDataWave"))
        return m_request.Copy(data, &m_request);
    if (data->IsName("RynDataMedia"))
        return m_media.Copy(data, &m_media);
    return kRynNotSupported;
}

int RynAudioPattern::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    ZAVAutoLock guard(&m_dataLock);
    if (data->IsName("RynDataWave"))
        return m_request.Copy(&m_request, data);
    if (data->IsName("RynDataMedia"))
        return m_media.Copy(&m_media, data);
    return kRynNotSupported;
}

// phase counts whole turns, not radians: 0.25 gives the positive peak, which is amplitude itself.
float RynAudioPattern::SampleAt(double phase, float amplitude)
{
    return static_cast<float>(std::sin(2.0 * M_PI * phase) * amplitude);
}

// One value is computed per frame and repeated for each interleaved channel. The index within the
// period comes from the absolute position: with a period of 48 samples (3145728 in 16.16),
// position 100 starts at index 4.
int RynAudioPattern::FillSineFixed(float* samples, int channels, uint64_t frames, uint64_t position,
                                   float amplitude, int64_t period)
{
    // The period is 16.16 fixed point; only whole samples are used.
    uint64_t whole = static_cast<uint64_t>(period) >> 16;
    // A period below one sample (65536) shifts down to 0, which cannot be used as a divisor.
    if (whole == 0)
        whole = 2;
    uint64_t index = position % whole;
    for (uint64_t f = 0; f < frames; ++f) {
        float v = SampleAt(static_cast<double>(index) / static_cast<double>(whole), amplitude);
        // The finished sample is clamped, so an amplitude of 2.0 gives a sine with flattened
        // peaks; FillSineWhole clamps the amplitude instead and keeps the shape.
        v = std::min(std::max(v, -1.0f), 1.0f);
        for (int c = 0; c < channels; ++c)
            *samples++ = v;
        if (++index == whole)
            index = 0;
    }
    return 0;
}

int RynAudioPattern::FillSineWhole(float* samples, int channels, uint64_t frames, uint64_t position,
                                   float amplitude, int64_t period)
{
    amplitude = std::min(std::max(amplitude, -1.0f), 1.0f);
    // Here the period is a plain sample count, 48 meaning 48 samples. The lower bound of 1 keeps
    // the modulo and the division from a zero divisor.
    const uint64_t whole = static_cast<uint64_t>(std::max<int64_t>(period, 1));
    uint64_t index = position % whole;
    for (uint64_t f = 0; f < frames; ++f) {
        const float v = SampleAt(static_cast<double>(index) / static_cast<double>(whole), amplitude);
        for (int c = 0; c < channels; ++c)
            *samples++ = v;
        if (++index == whole)
            index = 0;
    }
    return 0;
}

int RynAudioPattern::FillSilence(float* samples, int channels, uint64_t frames)
{
    std::fill(samples, samples + frames * static_cast<uint64_t>(channels), 0.0f);
    return 0;
}

int RynAudioPattern::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataBlip"))
        return kRynNotSupported;
    // Query takes and releases m_dataLock itself, so the request and the media description are
    // copied in two separate lock periods.
    RynDataWave request;
    Query(&request);
    const int64_t waveform = request.Get64(RynDataWave::kWaveform);
    ZAVAudioBase format;
    ZAVTimeBase rate;
    {
        // The media object is not safe to read while Set replaces it.
        ZAVAutoLock guard(&m_dataLock);
        m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
        m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &rate);
    }
    // The sine fills write interleaved floats, so other formats are refused for them. Silence is
    // let through because zero samples have the same bytes in either byte order and either channel
    // arrangement.
    if (waveform != RynDataWave::kSilence && (!format.GetFloat() || format.GetBigEndian() || !format.GetInterleaved()))
        return kRynNotSupported;
    // The fills write 32-bit floats: a float format of another size would
    // overrun the block.
    if (format.GetChannels() < 0 || format.GetBytesPerSample() < 0 ||
        (format.GetFloat() && format.GetBytesPerSample() != 4))
        return kRynNotSupported;
    const int64_t scale = rate.GetFrameTimeScale(), duration = rate.GetFrameDuration();
    int64_t frame = 0;
    data->QueryType64(RynDataBlip::kFrameNumber, &frame);
    // Index of the frame's first sample. The product is formed before the one division, so
    // rounding does not add up over the frames. At 48,000 Hz with scale 30000 and duration 1001,
    // frame 1 starts at 1601 and frame 10 at 16016.
    const uint64_t position =
        scale == 0 ? 0
                   : static_cast<uint64_t>(frame) * static_cast<uint64_t>(static_cast<uint32_t>(format.GetSampleRate())) *
                         static_cast<uint64_t>(duration) / static_cast<uint64_t>(scale);
    const uint64_t frames = format.SamplesInFrame(frame, scale, duration);
    const int64_t used =
        static_cast<int64_t>(frames) * format.GetChannels() * static_cast<int64_t>(format.GetBytesPerSample());
    int result = data->SetType64(RynDataBlip::kSampleBytes, used);
    if (result != 0)
        return result;
    data->SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
    data->SetTypeTimeBase(RynDataBlip::kFrameRate, rate);
    int64_t address = 0;
    data->QueryType64(RynDataBlip::kSampleAddress, &address);
    if (waveform == RynDataWave::kSilence && !format.GetFloat()) {
        // Integer silence is already in the output format: no link sees it.
        if (used > 0) {
            if (!address)
                return kRynNotSupported;
            std::memset(reinterpret_cast<void*>(static_cast<intptr_t>(address)), 0, static_cast<size_t>(used));
        }
        return kRynOk;
    }
    if (!address)
        return kRynNotSupported;
    auto* samples = reinterpret_cast<float*>(static_cast<intptr_t>(address));
    // The level is 16.16 fixed point, so 32768 is an amplitude of 0.5.
    const float amplitude = static_cast<float>(request.Get64(RynDataWave::kLevel)) / 65536.0f;
    // For FillSineFixed this raw minimum is still less than one sample, and its own fallback
    // applies.
    const int64_t period = std::max<int64_t>(request.Get64(RynDataWave::kPeriod), 2);
    const int channels = format.GetChannels();
    if (waveform == RynDataWave::kSilence)
        result = FillSilence(samples, channels, frames);
    else if (waveform == RynDataWave::kSineFixed)
        result = FillSineFixed(samples, channels, frames, position, amplitude, period);
    else
        result = FillSineWhole(samples, channels, frames, position, amplitude, period);
    if (result != 0)
        return result;
    // The converter writes to a block of its own; data takes over the result only when Do reports
    // success.
    if (RynLib* converter = GetLib(4)) {
        RynDataBlip converted;
        converted.CopyMainKey(data, &converted);
        result = converter->Do(data, &converted);
        if (result == 0)
            data->Copy(&converted, data);
    }
    if (RynLib* sink = GetLib(6))
        result = sink->Write(data);
    return result;
}
