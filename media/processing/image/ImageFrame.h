// Small helpers the image modules share for reading and sizing the pixel
// memory of a video image (keys 8 and 10 of RynDataVideoImage).
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/RynDataVideoImage.h"

#include <cstdint>

namespace imageframe {

// The image's pixel address (key 8), or null.
inline uint8_t* Address(RynData* image)
{
    int64_t a = 0;
    if (!image || image->QueryType64(RynDataVideoImage::kPixelAddress, &a) != 0)
        return nullptr;
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(a));
}

// Sizes the pixel memory to `bytes` (key 10). True only when the image now
// holds exactly that many bytes: an image that refuses the size keeps its
// old buffer, which nobody may then write `bytes` into.
inline bool SizeBuffer(RynData* image, int64_t bytes)
{
    if (!image || bytes < 0 || image->SetType64(RynDataVideoImage::kPixelBytes, bytes) != 0)
        return false;
    int64_t used = -1;
    if (image->QueryType64(RynDataVideoImage::kPixelBytes, &used) != 0 || used != bytes)
        return false;
    return bytes == 0 || Address(image) != nullptr;
}

inline int64_t Value(RynData* image, int key)
{
    int64_t v = 0;
    image->QueryType64(key, &v);
    return v;
}

}  // namespace imageframe
