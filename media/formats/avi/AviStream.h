// One stream of an AVI file ("LIST" "strl"): its stream header, its video
// or audio format, and its OpenDML index header with the entries read or
// collected for it. The fields mirror the file's records one for one.
#pragma once
#include "media/formats/avi/AviSuperIndexEntry.h"
#include <cstdint>
#include <vector>

struct AviStream {
    // "strh", 56 bytes.
    struct Header {
        uint32_t fccType = 0;
        uint32_t fccHandler = 0;
        uint32_t dwFlags = 0;
        uint16_t wPriority = 0;
        uint16_t wLanguage = 0;
        uint32_t dwInitialFrames = 0;
        uint32_t dwScale = 0;
        uint32_t dwRate = 0;
        uint32_t dwStart = 0;
        uint32_t dwLength = 0;
        uint32_t dwSuggestedBufferSize = 0;
        uint32_t dwQuality = 0;
        uint32_t dwSampleSize = 0;
        int16_t rcFrame[4] = {0, 0, 0, 0};
    };
    // "strf" of a video stream, 40 bytes.
    struct VideoFormat {
        uint32_t biSize = 0;
        int32_t biWidth = 0;
        int32_t biHeight = 0;
        uint16_t biPlanes = 0;
        uint16_t biBitCount = 0;
        uint32_t biCompression = 0;
        uint32_t biSizeImage = 0;
        int32_t biXPelsPerMeter = 0;
        int32_t biYPelsPerMeter = 0;
        uint32_t biClrUsed = 0;
        uint32_t biClrImportant = 0;
    };
    // "strf" of an audio stream (16 bytes written, up to 18 read, plus the
    // extensible sub-format when there is one).
    struct AudioFormat {
        uint16_t wFormatTag = 0;
        uint16_t nChannels = 0;
        uint32_t nSamplesPerSec = 0;
        uint32_t nAvgBytesPerSec = 0;
        uint16_t nBlockAlign = 0;
        uint16_t wBitsPerSample = 0;
        uint16_t cbSize = 0;
        // Extensible only: the sub-format names integer PCM.
        bool pcmSubFormat = false;
    };
    // "indx" header.
    struct IndexHeader {
        uint16_t wLongsPerEntry = 0;
        uint8_t bIndexSubType = 0;
        uint8_t bIndexType = 0;
        uint32_t nEntriesInUse = 0;
        uint32_t dwChunkId = 0;
    };
    struct StandardEntry {
        uint32_t dwOffset = 0;
        uint32_t dwSize = 0;
    };
    struct FieldEntry {
        uint32_t dwOffset = 0;
        uint32_t dwSize = 0;
        uint32_t dwOffsetField2 = 0;
    };

    Header header;
    VideoFormat video;
    AudioFormat audio;
    IndexHeader index;
    uint64_t qwBaseOffset = 0;
    std::vector<StandardEntry> standardEntries;
    std::vector<AviSuperIndexEntry> superEntries;
    std::vector<FieldEntry> fieldEntries;
};
