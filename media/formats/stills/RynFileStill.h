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
    // The largest width or height the modules take.
    static constexpr uint32_t kMaxSide = 16384;

    // The raster an image item brings for writing.
    struct ImageRaster {
        int64_t width = 0, height = 0, pitch = 0;
        uint64_t lineBytes = 0, imageBytes = 0;  // in the item's pixel code
    };

    // headerBytes: the size of the header buffer, a power of two.
    explicit RynFileStill(uint32_t headerBytes);

    // Reads the raster of `image` in pixel code `code`: false when its
    // width or height lies outside 1..kMaxSide.
    static bool ReadImageRaster(RynData* image, int64_t code, ImageRaster* raster);
    // Restamps an image item for a read, keeping its frame number (key 6),
    // which it returns.
    static int64_t RestampImage(RynData* image);

    // Writes `height` lines of `lineBytes` from image item `image` (address
    // key 8, bytes key 10), `pitch` bytes apart: 3 for a missing or short
    // buffer, 5 for a failed write.
    int WriteImageLines(RynData* image, uint64_t lineBytes, int64_t height, int64_t pitch);

    uint8_t* m_header = nullptr;

private:
    uint32_t m_headerBytes;
};
