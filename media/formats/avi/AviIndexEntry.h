// One entry of the AVI module's rebuilt data index: where a video or audio
// chunk lies and which frame or audio bytes it holds.
#pragma once
#include <cstdint>

struct AviIndexEntry {
    // Writing: the chunk header's position; reading: the payload's.
    uint64_t position = 0;
    uint32_t size = 0;
    // Video: the frame number. Audio: reading, the byte position of the
    // chunk's first byte in the audio stream (64-bit: long files pass 4 GiB
    // of audio); writing, the stream length in sample blocks before it.
    uint64_t number = 0;
};
