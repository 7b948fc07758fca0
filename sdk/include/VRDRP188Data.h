// One channel's RP-188 words as the card holds them: the DBB word (source
// code and flags) and the low and high time-code words.
#ifndef VRDRP188DATA_H
#define VRDRP188DATA_H

#include <cstdint>

struct VRDRP188Data {
    uint32_t dbb;
    uint32_t low;
    uint32_t high;
};

#endif
