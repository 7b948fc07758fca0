/*
 * Implements an audio format value: copying and comparing it, guarded access to its channel map,
 * and conversions between samples, video frames and bytes. In the conversions a video rate is
 * given as scale over duration, so 30000 and 1001 mean 29.97 frames a second. Copy and comparison
 * look only at the map entries below the channel count. The table in the unnamed namespace turns
 * byte order, sample size and float flag into a format index.
 */
#include "media/core/ZAVAudioBase.h"

namespace {

struct AudioFormatRow {
    int32_t bigEndian;
    int32_t bytesPerSample;
    int32_t isFloat;
};

// Row 0 is the unknown format.
const AudioFormatRow kAudioFormats[] = {
    {0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {0, 3, 0}, {1, 3, 0},
    {0, 4, 0}, {1, 4, 0}, {0, 4, 1}, {1, 4, 1},
};

// Caps the upper end only; a negative count passes through, which is why MapCount exists.
int32_t ClampChannels(int32_t n)
{
    return n > ZAVAudioBase::kMaxChannels ? ZAVAudioBase::kMaxChannels : n;
}

// A negative channel count copies and compares no map entries.
int MapCount(int32_t n)
{
    return n < 0 ? 0 : n;
}

} // namespace

ZAVAudioBase::ZAVAudioBase()
    : m_rate(48000), m_bytesPerSample(2), m_channels(0), m_bigEndian(0), m_float(0), m_interleaved(0)
{
}

ZAVAudioBase::ZAVAudioBase(int32_t rate, int32_t bytesPerSample, int32_t channels, int32_t bigEndian,
                           int32_t isFloat, int32_t interleaved)
    : m_rate(rate),
      m_bytesPerSample(bytesPerSample),
      m_channels(ClampChannels(channels)),
      m_bigEndian(bigEndian ? 1 : 0),
      m_float(isFloat ? 1 : 0),
      m_interleaved(interleaved ? 1 : 0)
{
}

// Starting from the defaults leaves the map entries above the copied channel count at their
// default values.
ZAVAudioBase::ZAVAudioBase(const ZAVAudioBase& other) : ZAVAudioBase()
{
    *this = other;
}

ZAVAudioBase& ZAVAudioBase::operator=(const ZAVAudioBase& other)
{
    if (this == &other)
        return *this;
    m_rate = other.m_rate;
    m_bytesPerSample = other.m_bytesPerSample;
    m_channels = other.m_channels;
    m_bigEndian = other.m_bigEndian;
    m_float = other.m_float;
    m_interleaved = other.m_interleaved;
    // Entries at and above the new channel count keep what this object held before.
    for (int i = 0; i < MapCount(m_channels); ++i)
        m_map[i] = other.m_map[i];
    return *this;
}

ZAVAudioBase::~ZAVAudioBase() = default;

bool ZAVAudioBase::operator==(const ZAVAudioBase& o) const
{
    if (m_rate != o.m_rate || m_bytesPerSample != o.m_bytesPerSample || m_channels != o.m_channels ||
        m_bigEndian != o.m_bigEndian || m_float != o.m_float || m_interleaved != o.m_interleaved)
        return false;
    for (int i = 0; i < MapCount(m_channels); ++i) {
        const Channel& a = m_map[i];
        const Channel& b = o.m_map[i];
        if (a.enabled != b.enabled || a.paired != b.paired || a.third != b.third)
            return false;
    }
    return true;
}

void ZAVAudioBase::SetChannels(int32_t channels)
{
    // The map is left alone, so entries set earlier count again when the channel count grows back.
    m_channels = ClampChannels(channels);
}

void ZAVAudioBase::SetChannelEnabled(int channel, int32_t value)
{
    if (channel >= 0 && channel < kMaxChannels)
        m_map[channel].enabled = value;
}

void ZAVAudioBase::SetChannelPaired(int channel, int32_t value)
{
    if (channel >= 0 && channel < kMaxChannels)
        m_map[channel].paired = value;
}

int32_t ZAVAudioBase::GetChannelEnabled(int channel) const
{
    // A channel outside the map reads as 0, although an untouched entry inside it reads as 1.
    return (channel >= 0 && channel < kMaxChannels) ? m_map[channel].enabled : 0;
}

int32_t ZAVAudioBase::GetChannelPaired(int channel) const
{
    return (channel >= 0 && channel < kMaxChannels) ? m_map[channel].paired : 0;
}

int32_t ZAVAudioBase::GetChannelThird(int channel) const
{
    return (channel >= 0 && channel < kMaxChannels) ? m_map[channel].third : -1;
}

uint64_t ZAVAudioBase::SamplesToFrames(uint64_t samples, int64_t scale, int64_t duration) const
{
    if (m_rate == 0 || duration == 0)
        return 0;
    // The rate goes through an unsigned type, so its bits count as a non-negative number.
    double rate = static_cast<double>(static_cast<uint32_t>(m_rate));
    double frames = static_cast<double>(samples) / rate *
                    (static_cast<double>(static_cast<uint64_t>(scale)) /
                     static_cast<double>(static_cast<uint64_t>(duration)));
    // The fraction is dropped: 48000 samples at 48000 Hz and 30000/1001 are 29.97 frames and give
    // 29.
    return static_cast<uint64_t>(frames);
}

uint32_t ZAVAudioBase::FramesToBytes(int64_t frames, int64_t scale, int64_t duration) const
{
    if (scale == 0)
        return 0;
    // Multiplying before dividing keeps the precision, and the division rounds down to whole
    // samples. One frame at 48000 Hz and 30000/1001 is 1601.6 samples, so 1601, or 6404 bytes for
    // two channels of two bytes.
    uint64_t samples = static_cast<uint64_t>(static_cast<uint32_t>(m_rate)) *
                       static_cast<uint64_t>(frames) * static_cast<uint64_t>(duration) /
                       static_cast<uint64_t>(scale);
    uint64_t bytes = static_cast<uint64_t>(static_cast<int64_t>(m_channels)) *
                     static_cast<uint64_t>(static_cast<int64_t>(m_bytesPerSample)) * samples;
    return static_cast<uint32_t>(bytes);
}

uint64_t ZAVAudioBase::SamplesInFrame(int64_t frame, int64_t scale, int64_t duration) const
{
    if (scale == 0)
        return 0;
    const uint64_t d = static_cast<uint64_t>(duration);
    const uint64_t r = static_cast<uint64_t>(static_cast<uint32_t>(m_rate));
    const uint64_t s = static_cast<uint64_t>(scale);
    // Counts the samples up to a frame's start. Taking differences of these rounded totals keeps a
    // run of frames from drifting: at 48000 Hz and 30000/1001 frames 0 to 4 get 1601, 1602, 1601,
    // 1602 and 1602, exactly 8008 together.
    auto at = [&](uint64_t x) { return x * d * r / s; };
    uint64_t f = static_cast<uint64_t>(frame);
    return at(f + 1) - at(f);
}

int ZAVAudioBase::GetFormatIndex() const
{
    // The search starts at 1 because 0 is the answer for no match. Big-endian three-byte integers
    // give 4.
    for (int i = 1; i < static_cast<int>(sizeof kAudioFormats / sizeof kAudioFormats[0]); ++i) {
        const AudioFormatRow& row = kAudioFormats[i];
        if (row.bigEndian == m_bigEndian && row.bytesPerSample == m_bytesPerSample && row.isFloat == m_float)
            return i;
    }
    return 0;
}
