// One conversion a codec offers.
#pragma once

#include "media/core/RynInterlace.h"
#include "media/core/RynPath.h"

#include <cstdint>

class codecEntry {
public:
    codecEntry() { fieldOrder.mode = 3; }
    codecEntry(const codecEntry&) = default;
    codecEntry& operator=(const codecEntry&) = default;
    virtual ~codecEntry() = default;

    // Keys 1 to 6: input code, output code, width limit, height limit,
    // display width, display height.
    uint32_t values[6] = {};
    RynInterlace fieldOrder;   // key 7
    RynPath name;              // key 8, the display name
    int32_t direction = 0;     // key 9: 1 compresses, 2 decompresses
    int32_t position = -1;     // key 14: the codec's place in the collection
    RynPath family;            // key 15, the codec family id
    bool hasConfig = false;    // key 10
    bool hasAbout = false;     // key 11
    int64_t value12 = 0;
    int64_t value13 = 0;
};
