// The base of the still-image modules that keep a fixed header in memory
// (Cineon, DPX, DNG): the header buffer's life, the open and close steps and
// the writing of an image's lines are the same for each and live here once.
#pragma once

#include "media/core/file/RynFile.h"

#include <cstdint>

class RynFileStill : public RynFile {
public:
    ~RynFileStill() override;

    // Makes the zeroed header buffer, then opens for writing or reading.
    int Open() override;
    int Close() override;

protected:
    // headerBytes: the size of the header buffer, a power of two.
    explicit RynFileStill(uint32_t headerBytes);

    // Writes `height` lines of `lineBytes` from image item `image` (address
    // key 8, bytes key 10), `pitch` bytes apart: 3 for a missing or short
    // buffer, 5 for a failed write.
    int WriteImageLines(RynData* image, uint64_t lineBytes, int64_t height, int64_t pitch);

    uint8_t* m_header = nullptr;

private:
    uint32_t m_headerBytes;
};
