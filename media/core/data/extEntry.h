// One file extension a parser handles, with its stream flags (0x01 writable,
// 0x02 readable, 0x04 frames, 0x08 audio, 0x10 side audio, 0x20 captions,
// 0x40 still image, 0x80 one file per frame).
#pragma once

#include "media/core/RynPath.h"

#include <cstdint>

class extEntry {
public:
    extEntry() = default;
    extEntry(const extEntry&) = default;
    extEntry& operator=(const extEntry&) = default;
    virtual ~extEntry() = default;

    RynPath extension;      // key 2, with or without a leading "."
    RynPath description;    // key 3
    int32_t flags = 0;      // key 4
    RynPath parser;         // key 1, the parser module's type name
    RynPath sideAudio;      // key 5, extension of the audio side file
};
