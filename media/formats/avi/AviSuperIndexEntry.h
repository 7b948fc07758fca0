// One entry of an OpenDML super index ("indx" of type 0): where one RIFF
// segment's standard index chunk ("ix00"/"ix01") lies and how large it is.
#pragma once
#include <cstdint>

struct AviSuperIndexEntry {
    uint64_t qwOffset = 0;
    uint32_t dwSize = 0;
    uint32_t dwDuration = 0;
};
