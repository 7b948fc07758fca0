// The platform movie module without its platform: no registration, and
// every open refused with "not supported" after the base open.
#include "media/formats/movie/RynFileQt.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataFile.h"
#include "media/formats/movie/RynQtInit.h"

QtMovieState::~QtMovieState()
{
    for (RynDataBlip* b : audioQueue)
        delete b;
}

RynFileQt::RynFileQt() : m_state(new QtMovieState)
{
    SetName("RynFileQt");
    // Registration happens only with the platform, which this system lacks.
    if (RynQtInit::IsAvailable()) {
        AddExtension("mov", "MOV File", 14, nullptr);
        AddToolkit("QuickTime MOV File Parser");
    }
}

RynFileQt::~RynFileQt()
{
    delete m_state;
}

int RynFileQt::Open()
{
    if (const int status = BeginOpen())
        return status;
    if (!RynQtInit::IsAvailable())
        return kRynNotSupported;
    return OpenWriteAndRead(OpenBoth::kReadAnyway);
}

int RynFileQt::Close()
{
    if (!m_open)
        return kRynNotOpen;
    if (m_file.GetBool(RynDataFile::kWrite))
        CloseWrite();
    Message("Close: %s\n", m_typeName);
    m_open = 0;
    return kRynOk;
}

int RynFileQt::OpenRead() { return 3; }
int RynFileQt::OpenWrite() { return 3; }
int RynFileQt::CloseWrite() { return WriteQueuedAudio(); }
int RynFileQt::Read(RynData*) { return kRynNotSupported; }
int RynFileQt::Write(RynData*) { return kRynNotSupported; }

int RynFileQt::ReadTrackSamples(void*, int64_t, void* destination, int64_t bytes, int track)
{
    if (!destination || bytes <= 0)
        return 4;
    if (track < 0 || static_cast<size_t>(track) >= m_state->channelCounts.size())
        return 3;
    return 5;   // no platform to read from
}

int RynFileQt::WriteQueuedAudio()
{
    for (RynDataBlip* b : m_state->audioQueue)
        delete b;
    m_state->audioQueue.clear();
    return 0;
}
