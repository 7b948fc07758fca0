// Audio sample converter: turns one audio block into another of a different
// channel count, interleaving, number kind, sample size or byte order, at
// the same sample rate. The capture and playback engines use it between a
// device's audio and a file's.
#pragma once

#include "media/core/ZAVAudioBase.h"
#include "media/processing/RynAudio.h"

#include <cstdint>

class RynAudioConv : public RynAudio {
public:
    RynAudioConv();

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    // Converts frames sample frames from format a at p to format b at q
    // (both buffers sized for their format); false when no rule makes it.
    static bool Convert(const ZAVAudioBase& a, const uint8_t* p, const ZAVAudioBase& b, uint8_t* q,
                        uint64_t frames);
};
