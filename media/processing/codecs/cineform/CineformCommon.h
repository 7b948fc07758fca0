// Shared by the stand-in CineForm encoder and decoder libraries: export
// macro, status codes, the 2vuy format code and the metadata handle.
#pragma once

#include "../standin/StandinFrames.h"

#include <string>
#include <vector>

#define CFHD_EXPORT extern "C" __attribute__((visibility("default")))

namespace cfstandin {

enum Status { kOk = 0, kBadArgument = 1, kUnsupported = 2, kCodecFailure = 3, kNotFound = 4 };

// The pixel format "2vuy" as a four-character code, first character most significant.
constexpr uint32_t kFormat2vuy = 0x32767579;

struct Item {
    uint32_t tag;
    uint32_t type;
    std::vector<uint8_t> bytes;
};

// A list of tagged values, read back one at a time.
struct Metadata {
    std::vector<Item> items;
    size_t next = 0;
};

} // namespace cfstandin
