// One row of the codec-preference list: the codec preferred for one
// four-character code.
#pragma once

#include <cstdint>

class RynDataPackPreferred {
public:
    virtual ~RynDataPackPreferred() = default;

    int64_t codec = -1;    // key 1; -1 names no codec
    uint32_t code = 0;     // key 2
};
