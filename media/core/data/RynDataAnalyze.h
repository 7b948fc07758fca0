// The result of the level analysis: one level in decibels per channel. At
// most 1,024 channels.
#pragma once

#include "media/core/RynData.h"

#include <vector>

class RynDataAnalyze : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kLevel = 1,      // by channel (SetTypeFloatN/QueryTypeFloatN)
        kChannels = 2,   // setting it resizes, new levels 0.0
    };

    static constexpr unsigned kMaxChannels = 1024;

    RynDataAnalyze();

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    // Key 0 stores the value, truncated toward zero, as the time stamp.
    int SetTypeFloatN(int key, float value, unsigned index) override;
    // Key 0 gives the time stamp as a float and changes nothing.
    int QueryTypeFloatN(int key, float* value, unsigned index) override;
    int Copy(RynData* source, RynData* target) override;

    // Type name and an empty list.
    void Init();

private:
    std::vector<float> m_levels;
};
