// AVI file module: registration, the open and close sequence, dispatch of
// reads and writes, stream lookup and the INFO <-> metadata exchange. The
// writing side is in RynFileAviWrite.cpp, the reading side in
// RynFileAviRead.cpp.
#include "media/formats/avi/RynFileAvi.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynMetadata.h"
#include "media/core/RynFourcc.h"

#include <cstring>

namespace {
constexpr uint32_t kIart = RynFourcc::Code("IART");
constexpr uint32_t kIcop = RynFourcc::Code("ICOP");
constexpr uint32_t kIsft = RynFourcc::Code("ISFT");
// INFO texts are cut to this many characters when written.
constexpr size_t kMaxInfoText = 2047;
} // namespace

RynFileAvi::RynFileAvi()
    : m_streamCount(0), m_openDml(0), m_videoStream(nullptr), m_audioStream(nullptr), m_videoSlot(-1),
      m_audioSlot(-1), m_fileSize(0), m_finalRewrite(false), m_segmentLimit(kSegmentLimit)
{
    SetName("RynFileAvi");
    AddExtension("avi", "AVI File", 15, nullptr);
    AddToolkit("ZAV AVI File Parser");
    AddFourcc(true, "avi", RynFourcc::Code("CONT"));
    AddFourcc(false, "avi", RynFourcc::Code("sowt"));
    AddFourcc(false, "avi", RynFourcc::Code("42ni"));
    AddFourcc(false, "avi", RynFourcc::Code("23ni"));
}

RynFileAvi::~RynFileAvi() = default;

void RynFileAvi::DeleteRecords()
{
    for (auto& s : m_streams)
        s.reset();
    m_state.reset();
    m_streamCount = 0;
    m_videoStream = nullptr;
    m_audioStream = nullptr;
    m_videoSlot = -1;
    m_audioSlot = -1;
}

int RynFileAvi::Open()
{
    if (const int status = BeginOpen())
        return status;
    const int result = OpenWriteAndRead(OpenBoth::kReadAfterWrite);
    if (result != 0)
        DeleteRecords();
    return result;
}

int RynFileAvi::Close()
{
    if (!m_open)
        return kRynNotOpen;
    // A written file whose final headers did not reach the disk is not a
    // usable file; the caller must learn of it.
    int result = 0;
    if (m_file.GetBool(RynDataFile::kWrite))
        result = CloseWrite();
    m_keeper.reset();
    m_reserves.clear();
    m_snapshotTaken = false;
    DeleteRecords();
    RynLib::Close();
    m_open = 0;
    return result;
}

int RynFileAvi::Read(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataVideoImage"))
        return ReadVideo(data);
    if (data->IsName("RynDataBlip"))
        return ReadAudio(data);
    return kRynNotSupported;
}

int RynFileAvi::Write(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    int status = 3;
    if (data->IsName("RynDataVideoImage"))
        status = WriteVideo(data);
    else if (data->IsName("RynDataBlip"))
        status = WriteAudio(data);
    else
        return kRynNotSupported;
    // The index on the disk follows the chunks every few seconds.
    if (m_keeper)
        m_keeper->Tick([this] { return SnapshotIndex(); }, [this] { return CommitIndex(); });
    return status;
}

AviStream* RynFileAvi::FindStreamEntry(int n, uint32_t fccType)
{
    for (auto& s : m_streams) {
        if (s && s->header.fccType == fccType && n-- == 0)
            return s.get();
    }
    return nullptr;
}

int RynFileAvi::CountStreamEntries(uint32_t fccType)
{
    int count = 0;
    for (auto& s : m_streams)
        count += (s && s->header.fccType == fccType) ? 1 : 0;
    return count;
}

int RynFileAvi::InfoFromMetadata()
{
    if (!m_state)
        return 4;
    m_state->info.clear();
    m_state->info.push_back({kIsft, "ZAV AVI Writer 1.0"});
    RynMetadata metadata;
    if (m_media.QueryTypeMetadata(RynDataMedia::kMetadata, &metadata) != 0)
        return 0;
    // Copyright first, then the author, each only when there is one.
    const std::pair<uint32_t, int> fields[] = {{kIcop, 2}, {kIart, 1}};
    for (const auto& f : fields) {
        char text[kMaxInfoText + 1] = {};
        if (metadata.GetField(text, sizeof text, f.second) && text[0] != '\0')
            m_state->info.push_back({f.first, text});
    }
    return 0;
}

int RynFileAvi::MetadataFromInfo()
{
    if (!m_state)
        return 4;
    RynMetadata metadata;
    bool found = false;
    for (const AviInfoEntry& e : m_state->info) {
        if (e.tag != kIart && e.tag != kIcop)
            continue;
        metadata.SetField(e.text.c_str(), e.tag == kIart ? 1 : 2);
        found = true;
    }
    if (found)
        m_media.SetTypeMetadata(RynDataMedia::kMetadata, &metadata);
    return 0;
}
