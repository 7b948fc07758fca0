// The movie module that works through the platform media library. The platform
// is not part of this system: without it the module registers no
// extension, toolkit or code (so no file is routed to it) and refuses to
// open; the framework's own RynFileMov owns ".mov".
#pragma once
#include "media/core/file/RynFile.h"

#include <cstdint>
#include <vector>

class RynDataBlip;

// The platform objects of one open movie; empty while the platform is absent.
struct QtMovieState {
    void* movie = nullptr;
    void* videoTrack = nullptr;
    void* storage = nullptr;
    void* soundTracks[16] = {};
    void* timecodeTrack = nullptr;
    void* timecodeMedia = nullptr;
    void* timecodeHandler = nullptr;
    std::vector<int32_t> channelCounts;
    std::vector<uint8_t> videoDescription;
    std::vector<RynDataBlip*> audioQueue;
    bool monoTracks = false;
    ~QtMovieState();
};

class RynFileQt : public RynFile {
public:
    RynFileQt();
    ~RynFileQt() override;

    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int OpenRead() override;
    int OpenWrite() override;
    virtual int CloseWrite();
    virtual int ReadTrackSamples(void* media, int64_t position, void* destination, int64_t bytes, int track);
    virtual int WriteQueuedAudio();

private:
    QtMovieState* m_state;
};
