// One edit-list format: its file extension, description and two values.
#pragma once

#include "media/core/RynPath.h"
#include "media/core/data/extEntry.h"

#include <cstdint>

class extEdlEntry {
public:
    extEdlEntry() = default;
    extEdlEntry(const extEdlEntry&) = default;
    extEdlEntry& operator=(const extEdlEntry&) = default;
    // From a media-format row: its extension, description and flags (the
    // media row has no second value, so value 4 stays 0).
    explicit extEdlEntry(const extEntry& media)
        : text1(media.extension), text2(media.description), value3(media.flags) {}
    virtual ~extEdlEntry() = default;

    RynPath text1;       // key 1, the file extension
    RynPath text2;       // key 2, the description
    int64_t value3 = 0;  // key 3
    int64_t value4 = 0;  // key 4
};
