// A request to the tone generator: waveform, level and period.
//
// Keys: 0 time stamp; 1 waveform (0 silence, 1 sine with the period in
// 16.16 fixed point, 2 sine with the period in whole samples; clamped to
// 0..2); 2 level, 65536 full scale (clamped to 0..65536); 3 period (values
// below 1 become 1). Clamped values answer 0.
#pragma once

#include "media/core/RynData.h"

class RynDataWave : public RynData {
public:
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
