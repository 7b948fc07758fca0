// An audio four-character code a parser carries.
#pragma once

#include "media/core/RynPath.h"

#include <cstdint>

class audioEntry {
public:
    audioEntry() = default;
    audioEntry(const audioEntry&) = default;
    audioEntry& operator=(const audioEntry&) = default;
    virtual ~audioEntry() = default;

    uint32_t code = 0;    // key 17
    RynPath name;         // key 18, printable name of the code
    RynPath extension;    // key 16
    RynPath parser;       // key 15
};
