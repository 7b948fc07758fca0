// A parser's toolkit text.
#pragma once

#include "media/core/RynPath.h"

// Pairs a parser with its toolkit text as a plain value that can be copied freely.
class toolkitEntry {
public:
    toolkitEntry() = default;
    toolkitEntry(const toolkitEntry&) = default;
    toolkitEntry& operator=(const toolkitEntry&) = default;
    virtual ~toolkitEntry() = default;

    RynPath parser;    // key 7
    RynPath toolkit;   // key 8
};
