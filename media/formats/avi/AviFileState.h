// What the AVI module keeps about the whole file: the main header, the old
// "idx1" index, the INFO texts, the OpenDML frame total, the rebuilt video
// and audio data indexes, the position and byte count of the "movi" list
// being written, the time-code texts, the video properties, the audio
// blocks waiting to be written and the start of the RIFF segment being
// written.
#pragma once
#include "media/core/data/RynDataBlip.h"
#include "media/formats/avi/AviIndexEntry.h"
#include "media/formats/avi/AviInfoEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AviFileState {
    // "avih", 56 bytes.
    struct MainHeader {
        uint32_t dwMicroSecPerFrame = 0;
        uint32_t dwMaxBytesPerSec = 0;
        uint32_t dwPaddingGranularity = 0;
        uint32_t dwFlags = 0;
        uint32_t dwTotalFrames = 0;
        uint32_t dwInitialFrames = 0;
        uint32_t dwStreams = 0;
        uint32_t dwSuggestedBufferSize = 0;
        uint32_t dwWidth = 0;
        uint32_t dwHeight = 0;
        uint32_t dwReserved[4] = {0, 0, 0, 0};
    };
    // One 16-byte "idx1" entry. The id is kept as the file's bytes read
    // little-endian (its first character lowest).
    struct OldIndexEntry {
        uint32_t chunkId = 0;
        uint32_t flags = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    // "vprp": nine values and up to two field descriptions.
    struct VideoProperties {
        uint32_t values[9] = {};
        uint32_t fields[2][8] = {};
    };

    MainHeader main;
    std::vector<OldIndexEntry> idx1;
    std::vector<AviInfoEntry> info;
    uint32_t dmlhTotalFrames = 0;
    std::vector<AviIndexEntry> videoIndex;
    std::vector<AviIndexEntry> audioIndex;
    uint64_t moviPosition = 0;
    uint64_t moviEnd = 0;   // end of the first "movi" list as its header gives it
    uint32_t moviBytes = 0;
    uint32_t firstSegmentMoviBytes = 0;
    std::string startTimeCode;
    std::string secondTimeCode;
    VideoProperties vprp;
    bool haveVprp = false;
    std::vector<std::unique_ptr<RynDataBlip>> audioQueue;
    uint64_t segmentStart = 0;
};
