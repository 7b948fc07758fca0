// A video four-character code a parser carries.
#pragma once

#include "media/core/RynPath.h"

#include <cstdint>

class videoEntry {
public:
    videoEntry() = default;
    videoEntry(const videoEntry&) = default;
    videoEntry& operator=(const videoEntry&) = default;
    virtual ~videoEntry() = default;

    uint32_t code = 0;    // key 12
    RynPath name;         // key 13, printable name of the code
    RynPath extension;    // key 11
    RynPath parser;       // key 10
};
