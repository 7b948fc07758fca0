// The framework's raw audio side file: a fixed 1,024-byte header with the
// audio format, frame rate and start time code, a "zavd" data chunk header,
// then the samples exactly as captured, one block per video frame. It keeps
// any sample format (big-endian and floating point too) beside a video file
// and gives frame-by-frame random access in both directions.
#pragma once
#include "media/formats/rawvideo/RynFileRaw.h"
#include <cstdint>

class RynFileRawA : public RynFileRaw {
public:
    RynFileRawA();
    ~RynFileRawA() override;

    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

private:
    // Byte position of frame n's first sample; false when it cannot be
    // represented (a frame number or format far outside any real file).
    bool FramePosition(int64_t frame, uint64_t* position);

    uint32_t m_nextFrame;
};
