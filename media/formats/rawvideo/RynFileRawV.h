// The framework's raw video file: uncompressed frames of one fixed size
// back to back after a 1,024-byte header of our own ("zyvh") and a "zyvd"
// chunk header. Frames keep the pixel code they were captured in, and any
// frame is one seek away, so a file is usable at every moment of a capture
// (its frame count comes from its length).
#pragma once
#include "media/core/file/RynFile.h"
#include <cstdint>

class RynFileRawV : public RynFile {
public:
    static constexpr uint32_t kHeaderSize = 1024;
    // Header plus the 12-byte "zyvd" chunk header of a written file.
    static constexpr uint64_t kDataStart = 1036;

    RynFileRawV();
    ~RynFileRawV() override;

    int Open() override;
    int Close() override;
    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    int64_t DataStart() const { return m_dataStart; }

private:
    // Bytes of one stored frame: media height x media line bytes.
    uint64_t FrameBytes();
    // File position of frame n; false for a negative frame or one whose
    // position no file can have.
    bool FramePosition(int64_t frame, uint64_t* position);

    int64_t m_dataStart;
};
