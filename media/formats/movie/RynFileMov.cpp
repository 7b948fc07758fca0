// The movie module as a whole: registration, open and close, Query and Set,
// and the dispatch of Read and Write by data-object type. The reading side
// is in RynFileMovRead.cpp, the writing side in RynFileMovWrite.cpp.
#include "media/formats/movie/RynFileMov.h"

#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataVideoImage.h"

RynFileMov::RynFileMov()
    : m_tracks{}, m_trackCount(0), m_movie(new MovMovieRecord), m_read(false), m_fileSize(0), m_soundUsed{}
{
    SetName("RynFileMov");
    AddExtension("mov", "MOV File", 0x2F, nullptr);
    AddToolkit("ZAV MOV File Parser");
    AddFourcc(true, "mov", mov::Code("CONT"));
    static const uint32_t kAudio[] = {mov::Code("sowt"), mov::Code("twos"), mov::Code("42ni"), mov::Code("in24"),
                                      mov::Code("23ni"), mov::Code("in32"), mov::Code("23lf"), mov::Code("fl32"),
                                      mov::Code("46lf"), mov::Code("fl64")};
    for (uint32_t code : kAudio)
        AddFourcc(false, "mov", code);
}

RynFileMov::~RynFileMov()
{
    ReleaseRecords();
    delete m_movie;
}

void RynFileMov::ReleaseRecords()
{
    for (MovTrackRecord*& t : m_tracks) {
        delete t;
        t = nullptr;
    }
    m_trackCount = 0;
    for (bool& used : m_soundUsed)
        used = false;
    m_timecodeRuns.clear();
}

int RynFileMov::Query(RynData* data) { return RynFile::Query(data); }
int RynFileMov::Set(RynData* data) { return RynFile::Set(data); }

int RynFileMov::Open()
{
    if (const int status = BeginOpen())
        return status;
    return OpenWriteAndRead(OpenBoth::kReadAnyway);
}

int RynFileMov::Close()
{
    if (!m_open)
        return kRynNotOpen;
    // A capture whose last samples or whose 'moov' could not be written is
    // an unplayable file: the caller must hear of it.
    int result = 0;
    if (m_file.GetBool(RynDataFile::kWrite))
        result = CloseWrite();
    ReleaseRecords();
    m_keeper.reset();
    delete m_movie;
    m_movie = new MovMovieRecord;   // a later open starts fresh
    m_read = false;
    Message("Close: %s\n", m_typeName);
    m_open = 0;
    return result;
}

int RynFileMov::Read(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataVideoImage"))
        return ReadFrame(static_cast<RynDataVideoImage*>(data));
    if (data->IsName("RynDataBlip"))
        return ReadBlock(static_cast<RynDataBlip*>(data));
    if (data->IsName("RynDataAncillary"))
        return ReadCaption(static_cast<RynDataAncillary*>(data));
    return kRynNotSupported;
}

int RynFileMov::Write(RynData* data)
{
    if (!data)
        return kRynOk;
    int status = 0;
    if (data->IsName("RynDataVideoImage")) {
        status = WriteFrame(static_cast<RynDataVideoImage*>(data));
    } else if (data->IsName("RynDataBlip")) {
        auto* copy = new RynDataBlip;
        if (copy->Copy(data, copy) != 0) {
            delete copy;   // no memory for the samples: the block is not taken
            return kRynNoMemory;
        }
        m_movie->audioQueue.push_back(copy);
        status = m_movie->audioQueue.size() >= kAudioQueueLength ? FlushSound() : 0;
    } else if (data->IsName("RynDataAncillary")) {
        m_movie->ancillaryQueue.push_back(new RynDataAncillary(*static_cast<RynDataAncillary*>(data)));
        status = m_movie->ancillaryQueue.size() >= kAncillaryQueueLength ? FlushCaptions() : 0;
    } else {
        return kRynOk;
    }
    // The index on the disk follows the samples every few seconds.
    if (m_keeper)
        m_keeper->Tick([this] { return SnapshotIndex(); }, [this] { return CommitIndex(); });
    return status;
}

MovTrackRecord* RynFileMov::FindTrack(int n, uint32_t handlerType) const
{
    for (int i = 0; i < m_trackCount; ++i) {
        if (m_tracks[i] && m_tracks[i]->handlerType == handlerType && n-- == 0)
            return m_tracks[i];
    }
    return nullptr;
}

int RynFileMov::CountTracks(uint32_t handlerType) const
{
    int n = 0;
    for (int i = 0; i < m_trackCount; ++i)
        n += (m_tracks[i] && m_tracks[i]->handlerType == handlerType) ? 1 : 0;
    return n;
}

bool RynFileMov::IsSoundTrackUsed(const MovTrackRecord* track) const
{
    for (int i = 0; i < m_trackCount; ++i) {
        if (m_tracks[i] == track)
            return m_soundUsed[i];
    }
    return false;
}
