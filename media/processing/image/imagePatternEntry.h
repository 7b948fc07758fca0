// One pattern the pattern generator offers: format, raster, name, id and
// five flags. Copied member by member.
#pragma once

#include "media/core/RynPath.h"

#include <cstdint>

class imagePatternEntry {
public:
    imagePatternEntry() = default;
    imagePatternEntry(const imagePatternEntry&) = default;
    imagePatternEntry& operator=(const imagePatternEntry&) = default;
    virtual ~imagePatternEntry() = default;

    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    RynPath name;
    int32_t pattern = 0;
    uint8_t flags[5] = {};
};
