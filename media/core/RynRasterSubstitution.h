// Which device format may show material of another raster or rate: the
// device auto-configuration accepts a device format for a clip when the
// clip matches an entry's source and the device format its target.
#pragma once

#include "base/common/ZAVTimeBase.h"
#include "media/core/RynRect.h"

#include <cstddef>
#include <cstdint>

struct RynRasterSubstitution {
    RynRect sourceRaster;
    ZAVTimeBase sourceRate;
    RynRect targetRaster;
    ZAVTimeBase targetRate;
    uint8_t restricted;   // set only for the 4096 x 2304 entries

    // The process-wide table (19 entries, built once, read-only afterwards).
    static size_t Count();
    static const RynRasterSubstitution& Get(size_t index);   // index below Count()
};
