// Windows bitmap still images with 24-bit BGR or 32-bit BGRA pixels. A read
// delivers the whole file into the image's buffer and points the image at
// the pixels inside it, so no pixel is copied twice.
#pragma once

#include "media/core/file/RynFileSeq.h"

#include <cstdint>

class RynFileBmp : public RynFileSeq {
public:
    static constexpr uint32_t kHeaderBytes = 54;
    static constexpr uint32_t kProbeBytes = 512;

    RynFileBmp();
    ~RynFileBmp() override;

    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // Rows of a bitmap file start on 4-byte boundaries.
    static uint64_t RowStride(uint64_t lineBytes) { return (lineBytes + 3) & ~uint64_t(3); }

private:
    int m_bottomUp;
    uint32_t m_dataOffset;
};
