// The meter levels the video screen measures in each audio block and hands
// to the mode settings' meters. A plain value so that it can cross threads
// through queued signals; only the first channelCount levels carry meaning.
#pragma once

#include <QMetaType>

#include <cstdint>

struct AudioMeterData {
    static constexpr int kMaxChannels = 16;

    int32_t channelCount = 0;
    float levels[kMaxChannels] = {};
};

Q_DECLARE_METATYPE(AudioMeterData)

// Registers the record (as "AudioMeterData") for queued connections; call
// once before the first one. Returns the meta-type id.
int registerAudioMeterData();
