// The media-reference parser: a format this system does not read or write.
// It registers nothing and refuses every file, so that the registry can
// create it by name and a preference naming it fails cleanly.
#pragma once

#include "media/core/file/RynFile.h"

// Whether media references are enabled; nothing in the system sets it.
class RynMcRefInit {
public:
    RynMcRefInit();
    virtual ~RynMcRefInit();
    bool mediaReferences;
};

RynMcRefInit& McRefInit();

class RynFileMcRef : public RynFile {
public:
    RynFileMcRef();
    ~RynFileMcRef() override;

    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int OpenWrite() override;
    virtual int CloseRead();
    virtual int CloseWrite();
};
