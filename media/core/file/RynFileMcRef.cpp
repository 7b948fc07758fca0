// The media-reference parser that refuses every file.
#include "media/core/file/RynFileMcRef.h"
#include "media/core/data/RynDataFile.h"

RynMcRefInit::RynMcRefInit() : mediaReferences(false) {}
RynMcRefInit::~RynMcRefInit() = default;

RynMcRefInit& McRefInit()
{
    // Built on the first call and shared by all parsers of this class, so setting the flag affects
    // each later Open.
    static RynMcRefInit init;
    return init;
}

RynFileMcRef::RynFileMcRef()
{
    SetName("RynFileMcRef");
}

RynFileMcRef::~RynFileMcRef()
{
    RynFileMcRef::Close();
}

int RynFileMcRef::Open()
{
    if (const int status = BeginOpen())
        return status;
    if (!McRefInit().mediaReferences)
        return kRynNotSupported;
    // Even with the flag set, a write request ends in 5 from OpenWrite, and a read request alone
    // in 3 from the inherited OpenRead.
    return OpenWriteAndRead(OpenBoth::kReadAnyway);
}

int RynFileMcRef::Close()
{
    // The destructor calls this too, so closing an unopened or already closed parser must do
    // nothing.
    if (!m_open)
        return kRynNotOpen;
    if (m_file.GetBool(RynDataFile::kWrite))
        CloseWrite();
    if (m_file.GetBool(RynDataFile::kRead))
        CloseRead();
    Message("Close: %s\n", m_typeName);
    m_open = 0;
    return kRynOk;
}

int RynFileMcRef::OpenWrite() { return 5; }
int RynFileMcRef::CloseRead() { return 0; }
int RynFileMcRef::CloseWrite() { return 0; }
int RynFileMcRef::Read(RynData*) { return kRynNotSupported; }
int RynFileMcRef::Write(RynData*) { return kRynNotSupported; }
