// One event of an edit list: its texts, time codes (as text) and flags.
#pragma once

#include "media/core/RynPath.h"

#include <cstdint>

class cmdEntry {
public:
    cmdEntry() = default;
    cmdEntry(const cmdEntry&) = default;
    cmdEntry& operator=(const cmdEntry&) = default;
    virtual ~cmdEntry() = default;

    RynPath eventNumber;    // key 3
    RynPath clipName;       // key 4
    RynPath text17;         // key 17
    RynPath recordIn;       // key 10
    RynPath recordOut;      // key 11
    RynPath duration;       // key 12
    int64_t trackFlags = 0; // key 13
    RynPath sourceIn;       // key 14
    RynPath sourceOut;      // key 15
    RynPath description;    // key 5
    RynPath comments;       // key 6
    RynPath take;           // key 7
    RynPath scene;          // key 8
    RynPath reel;           // key 9
    int32_t rateCode = 0;   // key 16, 0..19
    RynPath text18;         // key 18
    bool incomplete = false;// key 19
};
