// Caption bytes of one frame as playback keeps them: two fields of a flag
// byte and two data bytes; a data byte of 0xFF means no data.
#pragma once

#include <cstdint>

struct CaptionBytePairs {
    uint8_t bytes[6] = {0, 0xFF, 0xFF, 0, 0xFF, 0xFF};

    bool IsUnset() const
    {
        return bytes[1] == 0xFF && bytes[2] == 0xFF && bytes[4] == 0xFF && bytes[5] == 0xFF;
    }
};
