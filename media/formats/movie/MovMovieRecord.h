// The movie-wide record of the movie file module: the movie header, the
// movie's metadata, the writer's queues of audio blocks and caption records
// waiting to be written, and the writer's running counts.
#pragma once
#include "media/formats/movie/MovTypes.h"

#include <cstdint>
#include <vector>

class RynDataAncillary;
class RynDataBlip;

class MovMovieRecord {
public:
    MovMovieRecord();
    ~MovMovieRecord();
    MovMovieRecord(const MovMovieRecord&) = delete;
    MovMovieRecord& operator=(const MovMovieRecord&) = delete;

    // Zeroes the movie-header fields.
    void Clear();
    // Destroys the queued copies and empties both queues.
    void ClearAudioQueue();
    void ClearAncillaryQueue();

    // Movie header ('mvhd').
    uint32_t versionFlags;
    uint32_t timeScale;
    uint32_t preferredRate;   // 16.16
    uint64_t creationTime;
    uint64_t modificationTime;
    uint64_t duration;
    uint16_t preferredVolume;   // 8.8
    uint8_t reserved[10];
    uint8_t matrix[36];
    uint32_t previewTime;
    uint32_t previewDuration;
    uint32_t posterTime;
    uint32_t selectionTime;
    uint32_t selectionDuration;
    uint32_t currentTime;
    uint32_t nextTrackId;

    uint32_t metadataVersionFlags;
    std::vector<MovMetadataItem> metadata;

    std::vector<RynDataBlip*> audioQueue;
    std::vector<RynDataAncillary*> ancillaryQueue;

    uint64_t audioSampleFrames;
    uint64_t captionSamples;
};
