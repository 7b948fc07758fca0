// An audio sample format: rate, sample size, channels, byte order, float and
// interleaving, with a map of up to 16 channels (enabled, paired with the
// next, a third value the framework carries untouched).
#pragma once

#include <cstdint>

// Stores the format as plain integers next to a fixed channel map, so a copy needs no allocation.
// The setters for byte order, float and interleaving reduce their argument to 0 or 1, which lets
// equality and the format table compare them directly. Rate and sample size are stored unchecked,
// while the channel count is capped at the map size.
class ZAVAudioBase {
public:
    static constexpr int kMaxChannels = 16;

    struct Channel {
        // Entries start as enabled and unpaired, before any setter is called.
        int32_t enabled = 1;
        int32_t paired = 0;
        int32_t third = -1;
    };

    ZAVAudioBase();
    ZAVAudioBase(int32_t rate, int32_t bytesPerSample, int32_t channels, int32_t bigEndian,
                 int32_t isFloat, int32_t interleaved);
    ZAVAudioBase(const ZAVAudioBase& other);
    ZAVAudioBase& operator=(const ZAVAudioBase& other);
    virtual ~ZAVAudioBase();

    bool operator==(const ZAVAudioBase& other) const;
    bool operator!=(const ZAVAudioBase& other) const { return !(*this == other); }

    void SetSampleRate(int32_t rate) { m_rate = rate; }
    int32_t GetSampleRate() const { return m_rate; }
    void SetBytesPerSample(int32_t bytes) { m_bytesPerSample = bytes; }
    int32_t GetBytesPerSample() const { return m_bytesPerSample; }
    void SetChannels(int32_t channels);
    int32_t GetChannels() const { return m_channels; }
    void SetBigEndian(int32_t on) { m_bigEndian = on ? 1 : 0; }
    int32_t GetBigEndian() const { return m_bigEndian; }
    void SetFloat(int32_t on) { m_float = on ? 1 : 0; }
    int32_t GetFloat() const { return m_float; }
    void SetInterleaved(int32_t on) { m_interleaved = on ? 1 : 0; }
    int32_t GetInterleaved() const { return m_interleaved; }

    // The channel number may be any map slot, even one at or above the current channel count;
    // numbers outside the map are ignored.
    void SetChannelEnabled(int channel, int32_t value);
    void SetChannelPaired(int channel, int32_t value);
    int32_t GetChannelEnabled(int channel) const;
    int32_t GetChannelPaired(int channel) const;
    int32_t GetChannelThird(int channel) const;

    uint64_t SamplesToFrames(uint64_t samples, int64_t scale, int64_t duration) const;
    uint32_t FramesToBytes(int64_t frames, int64_t scale, int64_t duration) const;
    uint64_t SamplesInFrame(int64_t frame, int64_t scale, int64_t duration) const;
    int GetFormatIndex() const;

private:
    int32_t m_rate;
    int32_t m_bytesPerSample;
    // May be negative but does not exceed kMaxChannels, so loops bounded by it stay inside the
    // map.
    int32_t m_channels;
    int32_t m_bigEndian;
    int32_t m_float;
    int32_t m_interleaved;
    Channel m_map[kMaxChannels];
};
