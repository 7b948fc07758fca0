// The small value records of the movie file module: metadata items, edit
// entries, time-code descriptions and the per-chunk index built at open,
// plus the four-character codes both the reader and the writer use.
#pragma once
#include "media/core/RynFourcc.h"

#include <cstdint>
#include <string>

namespace mov {
constexpr uint32_t Code(const char (&s)[5]) { return RynFourcc::Code(s); }
}

// One metadata item; its place in the owning list is its 1-based key index.
struct MovMetadataItem {
    uint32_t nameSpace = 0;
    uint32_t typeIndicator = 0;
    uint32_t locale = 0;
    std::string key;
    std::string value;
};

struct MovEditEntry {
    uint64_t trackDuration = 0;
    uint64_t mediaTime = 0;
    uint32_t mediaRate = 0;   // 16.16
};

struct MovTimecodeDescription {
    uint32_t reserved1 = 0;
    uint32_t dataReferenceIndex = 0;
    uint32_t reserved2 = 0;
    uint32_t flags = 0;   // bit 0: drop frame
    uint32_t timeScale = 0;
    uint32_t frameDuration = 0;
    uint8_t numberOfFrames = 0;
    uint8_t reserved3 = 0;
    std::string reelName;   // at most 255 characters
};

// Built by the reader, never stored: for a sound track the chunk's byte
// count and its first byte in the track's continuous samples; for the
// time-code track the chunk's first sample value and its file offset.
struct MovChunkEntry {
    uint32_t value = 0;
    uint32_t descriptionId = 0;
    uint64_t position = 0;
};

struct MovTimeToSample {
    uint32_t count = 0;
    uint32_t duration = 0;
};

struct MovSampleToChunk {
    uint32_t firstChunk = 0;   // 1-based
    uint32_t samplesPerChunk = 0;
    uint32_t descriptionId = 0;
};

struct MovProfileEntry {
    uint32_t reserved = 0;
    uint32_t partId = 0;
    uint32_t featureCode = 0;
    uint32_t featureValue = 0;
};

struct MovAperture {
    uint32_t versionFlags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
