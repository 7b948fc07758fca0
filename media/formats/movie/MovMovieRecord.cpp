// The movie-wide record: construction, header reset and queue ownership.
#include "media/formats/movie/MovMovieRecord.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"

#include <cstring>

// Builds, resets and tears down the movie-wide record, which owns the audio and caption blocks
// queued in it through plain pointers and deletes them when a queue is cleared or the record dies.
MovMovieRecord::MovMovieRecord() : metadataVersionFlags(0), audioSampleFrames(0), captionSamples(0)
{
    Clear();
}

MovMovieRecord::~MovMovieRecord()
{
    ClearAudioQueue();
    ClearAncillaryQueue();
}

// Metadata, queues and running counts are left alone, so the constructor sets its three integers
// itself.
void MovMovieRecord::Clear()
{
    versionFlags = 0;
    timeScale = 0;
    preferredRate = 0;
    creationTime = 0;
    modificationTime = 0;
    duration = 0;
    preferredVolume = 0;
    memset(reserved, 0, sizeof reserved);
    memset(matrix, 0, sizeof matrix);
    previewTime = previewDuration = posterTime = 0;
    selectionTime = selectionDuration = currentTime = 0;
    nextTrackId = 0;
}

void MovMovieRecord::ClearAudioQueue()
{
    for (RynDataBlip* b : audioQueue)
        delete b;
    // The loop leaves dangling pointers, which a second call or the destructor would delete again.
    audioQueue.clear();
}

void MovMovieRecord::ClearAncillaryQueue()
{
    for (RynDataAncillary* a : ancillaryQueue)
        delete a;
    ancillaryQueue.clear();
}
