// The framework's raw video file: uncompressed frames of one fixed size
// back to back after a 1,024-byte header of our own ("zyvh") and a "zyvd"
// chunk header. Frames keep the pixel code they were captured in, and any
// frame is one seek away, so a file is usable at every moment of a capture
// (its frame count comes from its length).
#pragma once
#include "media/formats/rawvideo/RynFileRaw.h"
#include <cstdint>

class RynFileRawV : public RynFileRaw {
public:
    RynFileRawV();
    ~RynFileRawV() override;

    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

private:
    // Bytes of one stored frame: media height x media line bytes.
    uint64_t FrameBytes();
    // File position of frame n; false for a negative frame or one whose
    // position no file can have.
    bool FramePosition(int64_t frame, uint64_t* position);
};
