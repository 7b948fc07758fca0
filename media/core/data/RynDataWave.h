// A request to the tone generator: waveform, level and period. Clamped
// values answer 0.
#pragma once

#include "media/core/RynData.h"

class RynDataWave : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kWaveform = 1,   // Waveform; clamped to 0..2
        kLevel = 2,      // 65536 full scale (clamped to 0..65536)
        kPeriod = 3,     // values below 1 become 1
    };
    enum Waveform : int64_t {
        kSilence = 0,
        kSineFixed = 1,     // the period in 16.16 fixed point
        kSineSamples = 2,   // the period in whole samples
    };

    RynDataWave();

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    // Waveform, level and period; the time stamp stays.
    int Copy(RynData* source, RynData* target) override;

private:
    int64_t m_waveform = 1;
    int64_t m_level = 128;
    int64_t m_period = 48000;
};
