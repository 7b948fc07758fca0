// Audio level meter: measures one level in decibels per channel of each
// audio block written to it and keeps the latest result for the meters'
// timer, which queries it without waiting for an analysis in progress.
#pragma once

#include "media/core/data/RynDataAnalyze.h"
#include "media/processing/RynAudio.h"

#include <cstdint>

class RynAudioAnalyze : public RynAudio {
public:
    static constexpr int64_t kWindowFrames = 64;

    RynAudioAnalyze();
    ~RynAudioAnalyze() override;

    int Query(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    // Analyses one audio block into result; 3 leaves result unchanged.
    static int Analyze(RynData* block, RynDataAnalyze* result);
    // One sample of audio-format row 1..8 as a float (16-bit full scale
    // is 1.0, like the other widths).
    static float DecodeSample(int formatRow, const uint8_t* p);

private:
    RynDataAnalyze m_latest;
    ZAVLock m_resultLock;
};
