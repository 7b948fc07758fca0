// Tone generator: fills audio blocks with silence or a sine tone, frame by
// frame. Every frame's samples are computed from their absolute position,
// so consecutive frames, and frames read out of order, join without a
// phase jump. The playback engine uses it for clips that have no audio.
#pragma once

#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataWave.h"
#include "media/processing/RynAudio.h"

#include <cstdint>

class RynAudioPattern : public RynAudio {
public:
    RynAudioPattern();
    ~RynAudioPattern() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;

    virtual bool IsOpen();
    virtual float SampleAt(double phase, float amplitude);
    virtual int FillSineFixed(float* samples, int channels, uint64_t frames, uint64_t position, float amplitude,
                              int64_t period);
    virtual int FillSineWhole(float* samples, int channels, uint64_t frames, uint64_t position, float amplitude,
                              int64_t period);
    virtual int FillSilence(float* samples, int channels, uint64_t frames);

private:
    RynDataWave m_request;
    RynDataMedia m_media;
    ZAVLock m_dataLock;
    bool m_open = false;
};
