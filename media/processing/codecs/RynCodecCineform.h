// CineForm codec module: compresses 2vuy frames into CineForm samples and
// decodes them to 2vuy through the CineForm encoder and decoder libraries.
// Both libraries are shared by every instance in the process, counted by
// use and guarded by one lock, so one frame is coded at a time.
#pragma once

#include "media/processing/codecs/RynCodec.h"

class RynCodecCineform : public RynCodec {
public:
    RynCodecCineform();
    ~RynCodecCineform() override;

    int Open() override;
    int Close() override;
    int Compress(RynData* source, RynData* target) override;
    int Decompress(RynData* source, RynData* target) override;

    // Flags the encoder is prepared with: 1 interlaced, 4 for 625 lines or fewer.
    static int EncodeFlags(int64_t fieldOrder, int64_t height);
    // Process-wide use counts of the two libraries (for tests).
    static int DecoderUses();
    static int EncoderUses();

private:
    bool m_open;
};
